#include "client/workspace/App.h"

#include "foundation/MsgDlg.h"

#include <QAbstractItemView>
#include <QWheelEvent>

TApp::TApp(int &argc, char **argv) : QApplication(argc, argv)
{
    installEventFilter(this);
}

void ShowCurrentException(QWidget *fallback)
{
    const std::exception_ptr e = std::current_exception();
    try {
        ShowException(e, fallback ? fallback : QApplication::activeWindow());
    } catch (...) {
        // Showing the error failed (no dialog handler): nothing better can be done here.
    }
}

bool TApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

bool TApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QApplication::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    QWidget *under = QApplication::widgetAt(wheel->globalPosition().toPoint());
    // Find the grid under the pointer (the pointer may be over its viewport or a cell editor).
    QAbstractItemView *view = nullptr;
    for (QWidget *w = under; w; w = w->parentWidget())
        if ((view = qobject_cast<QAbstractItemView *>(w)))
            break;
    if (!view || watched == view->viewport() || !watched->isWidgetType())
        return QApplication::eventFilter(watched, event);
    // Only the first delivery is redirected; the grid's own viewport handles it from there.
    QWidget *target = view->viewport();
    if (static_cast<QWidget *>(watched)->window() != target->window() || watched == target)
        return QApplication::eventFilter(watched, event);
    QWheelEvent copy(target->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                     wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
    QApplication::sendEvent(target, &copy);
    return true;
}
