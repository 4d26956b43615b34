/*
 * Carries numbered messages through Qt's event queue. PostMessage wraps each message in a private
 * event type, and event() later runs the handler registered for that number on this object's
 * thread. A handler's exception never leaves event(): HandleException passes it to the single
 * process-wide handler, to ShowException when a dialog handler exists, or else to a warning.
 */
#include "foundation/HWNDObject.h"

#include "foundation/Abort.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Registered once during static initialisation, so the number differs from every other event type
// and event() can tell its own messages apart.
const QEvent::Type MessageEventType = QEvent::Type(QEvent::registerEventType());

class TMessageEvent : public QEvent
{
public:
    explicit TMessageEvent(TMessage m) : QEvent(MessageEventType), message(std::move(m)) {}
    TMessage message;
};

std::function<void(std::exception_ptr)> &exceptionHandler()
{
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}

} // namespace

THWNDObject::THWNDObject(QObject *parent) : QObject(parent) {}

THWNDObject::~THWNDObject() = default;

void THWNDObject::PostMessage(int msg, QObject *wParam, qintptr lParam)
{
    QCoreApplication::postEvent(this, new TMessageEvent(TMessage{msg, wParam, lParam}));
}

void THWNDObject::SetMessageHandler(int msg, std::function<void(const TMessage &)> handler)
{
    m_handlers.insert(msg, std::move(handler));
}

bool THWNDObject::event(QEvent *e)
{
    if (e->type() != MessageEventType)
        return QObject::event(e);
    const TMessage &m = static_cast<TMessageEvent *>(e)->message;
    const auto it = m_handlers.constFind(m.Msg);
    if (it != m_handlers.constEnd()) {
        try {
            (*it)(m);
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
    // A message with no registered handler is still consumed rather than passed on to
    // QObject::event.
    return true;
}

void THWNDObject::SetExceptionHandler(std::function<void(std::exception_ptr)> handler)
{
    exceptionHandler() = std::move(handler);
}

void THWNDObject::HandleException(std::exception_ptr e)
{
    if (!e || IsAbort(e))
        return;
    try {
        if (exceptionHandler())
            exceptionHandler()(e);
        else if (MsgDlgHandler())
            ShowException(e);
        else
            qWarning("%s", qUtf8Printable(ErrorText(e)));
    } catch (...) {
        // The chosen handler may itself throw; the error is then only logged, so nothing escapes
        // into the event loop.
        qWarning("%s", qUtf8Printable(ErrorText(e)));
    }
}
