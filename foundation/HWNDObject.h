#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

// A message posted to a THWNDObject: its number and two parameters, as the message queue of the owning thread
// delivers it.
struct TMessage
{
    int Msg = 0;
    QPointer<QObject> WParam;
    qintptr LParam = 0;
};

// An object that receives numbered messages through the event queue of the thread it lives in, one at a time and
// in the order posted. Handlers are registered per message number. An error escaping a handler goes to the
// application's exception handler (HandleException), never into the event loop.
class THWNDObject : public QObject
{
    Q_OBJECT
public:
    static constexpr int WM_USER = 1024;

    explicit THWNDObject(QObject *parent = nullptr);
    ~THWNDObject() override;

    // Queues the message; it is handled later by the event loop of this object's thread.
    void PostMessage(int msg, QObject *wParam = nullptr, qintptr lParam = 0);

    // The application's exception handler. The default ignores a silent abort, shows the error through MsgDlg when
    // a dialog handler is installed, and otherwise writes it as a warning.
    static void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);
    static void HandleException(std::exception_ptr e);

protected:
    void SetMessageHandler(int msg, std::function<void(const TMessage &)> handler);
    bool event(QEvent *e) override;

private:
    QHash<int, std::function<void(const TMessage &)>> m_handlers;
};
