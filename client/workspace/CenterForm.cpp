#include "client/workspace/CenterForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void CenterForm(QWidget *over, QWidget *form)
{
    if (!form)
        return;
    if (!over) {
        over = form->parentWidget() ? form->parentWidget()->window() : nullptr;
        if (!over)
            return;
    }
    QWidget *overWindow = over->isWindow() ? over : over->window();
    QScreen *screen = overWindow->screen() ? overWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();

    // The window system's frame; before a window is first shown it is not known yet, and a guess from the style
    // keeps a tall dialog's bottom (its buttons) on the screen.
    QSize frame = form->frameGeometry().size() - form->size();
    if (form->isWindow() && frame.isNull()) {
        const int border = 4;
        frame = QSize(2 * border, form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form) + 2 * border);
    }
    QSize size = form->size() + frame;
    if (size.width() > area.width() || size.height() > area.height()) {
        size = size.boundedTo(area.size());
        form->resize(size - frame);
    }
    // The rectangle of `over` in screen coordinates.
    const QRect overRect = over->isWindow() ? over->frameGeometry()
                                            : QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    int left = overRect.left() + overRect.width() / 2 - size.width() / 2;
    int top = overRect.top() + overRect.height() / 2 - size.height() / 2;
    if (left + size.width() > area.right() + 1)
        left = area.right() + 1 - size.width();
    if (top + size.height() > area.bottom() + 1)
        top = area.bottom() + 1 - size.height();
    if (left < area.left())
        left = area.left();
    if (top < area.top())
        top = area.top();
    form->move(left, top);
}
