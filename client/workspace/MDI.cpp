/*
 * TMDI is the base of the work windows and deletes itself on close, running FormClose before the
 * close goes on. A static hash keyed by TMDIType holds each kind's factory. MDIFactory gives a
 * plain TMDI for mtNone and an empty function for a kind that was never registered.
 */
#include "client/workspace/MDI.h"

#include <QCloseEvent>
#include <QHash>

TMDI::TMDI(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QString TMDI::LayoutKey() const
{
    // One key per kind, from the enum's number: mtData gives "Window1".
    return QStringLiteral("Window%1").arg(int(MDIType));
}

void TMDI::FocusWork()
{
    // Falls back to the window itself when none of its children has had focus.
    QWidget *last = focusWidget();
    (last ? last : this)->setFocus(Qt::OtherFocusReason);
}

void TMDI::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

namespace {
QHash<int, TMDIFactory> &factories()
{
    static QHash<int, TMDIFactory> f;
    return f;
}
} // namespace

void RegisterMDIFactory(TMDIType type, TMDIFactory factory)
{
    factories().insert(int(type), std::move(factory));
}

TMDIFactory MDIFactory(TMDIType type)
{
    if (type == TMDIType::mtNone)
        return [](TObj *) { return new TMDI; };
    // A type that was never registered gives an empty std::function, which callers must test
    // before calling.
    return factories().value(int(type));
}
