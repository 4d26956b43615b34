#include "client/workspace/WheelToGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWheelEvent>

bool TWheelToGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || FRedirecting || !watched->isWidgetType())
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // Find the grid under the pointer (the pointer may be over its viewport or a cell editor).
    QAbstractItemView *view = nullptr;
    for (QWidget *w = QApplication::widgetAt(wheel->globalPosition().toPoint()); w; w = w->parentWidget())
        if ((view = qobject_cast<QAbstractItemView *>(w)))
            break;
    if (!view)
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    QWidget *target = view->viewport();
    // The viewport handles its own events; the grid itself and its parents get only what the viewport passed on.
    if (receiver == target || receiver == view || receiver->isAncestorOf(view) || receiver->window() != target->window())
        return false;
    QWheelEvent copy(target->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                     wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
    FRedirecting = true;
    QApplication::sendEvent(target, &copy);
    FRedirecting = false;
    return true;
}
