/*
 * Routes every message box through one process-wide handler pointer. MsgDlg throws when no handler
 * is set, while MessageBeep then silently does nothing. The mapping functions turn types and
 * buttons into titles, captions and modal results for a handler building its box. ShowException
 * turns a stored exception into an error box through MsgDlg.
 */
#include "foundation/MsgDlg.h"

#include "foundation/Abort.h"
#include "foundation/ExceptionPos.h"

namespace {
// Not owned; SetMsgDlgHandler swaps it and hands back the previous one so a caller can restore it.
TMsgDlgHandler *g_handler = nullptr;
}

int MsgDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent)
{
    if (!g_handler)
        throw ExceptionPos(QStringLiteral("MsgDlg: Нет обработчика диалогов для сообщения: ") + message);
    return g_handler->Show(message, type, buttons, parent);
}

void MessageBeep()
{
    if (g_handler)
        g_handler->Beep();
}

TMsgDlgHandler *SetMsgDlgHandler(TMsgDlgHandler *handler)
{
    TMsgDlgHandler *old = g_handler;
    g_handler = handler;
    return old;
}

TMsgDlgHandler *MsgDlgHandler()
{
    return g_handler;
}

QString MsgDlgTitle(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Внимание");
    case TMsgDlgType::mtError: return QStringLiteral("Ошибка");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Подтверждение");
    case TMsgDlgType::mtInformation:
    case TMsgDlgType::mtCustom: break;
    }
    return QString();
}

QString MsgDlgButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QStringLiteral("&Да");
    case mbNo: return QStringLiteral("&Нет");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("&Отмена");
    case mbAbort: return QStringLiteral("&Abort");
    case mbRetry: return QStringLiteral("&Retry");
    case mbIgnore: return QStringLiteral("&Ignore");
    case mbAll: return QStringLiteral("&All");
    case mbNoToAll: return QStringLiteral("N&o to All");
    case mbYesToAll: return QStringLiteral("Да всем");
    case mbHelp: return QStringLiteral("&Help");
    case mbClose: return QStringLiteral("&Close");
    }
    // Reached only for a value that is not a single button flag, such as mbYes | mbNo, which gives
    // an empty caption.
    return QString();
}

TModalResult MsgDlgButtonResult(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrHelp;
    case mbClose: return mrClose;
    }
    // Likewise, a value that is not a single button gives mrNone.
    return mrNone;
}

void ShowException(std::exception_ptr e, QObject *fallbackParent)
{
    // A silent abort ends an operation without a message.
    if (!e || IsAbort(e))
        return;
    // The error may name the control it concerns; fallbackParent is used only when it names none.
    QObject *parent = ErrorParent(e);
    MsgDlg(ErrorText(e), TMsgDlgType::mtError, mbOK, parent ? parent : fallbackParent);
}
