#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Message boxes and yes/no questions. Every caller goes through MsgDlg; what actually shows the box is the
// installed TMsgDlgHandler: the desktop program installs one built on QMessageBox, tests install one that answers
// from a script, and tools without a screen install one that prints.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
    mbClose = 1u << 11,
};
using TMsgDlgButtons = unsigned;

enum TModalResult { mrNone = 0, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo, mrClose, mrHelp, mrAll,
                    mrNoToAll, mrYesToAll };

class TMsgDlgHandler
{
public:
    virtual ~TMsgDlgHandler() = default;
    // Shows the box modally and returns the button chosen as a modal result.
    virtual int Show(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent) = 0;
    // Sounds the system's default beep (the "OK" message beep).
    virtual void Beep() = 0;
};

// Shows a message box through the installed handler. Without a handler it raises ExceptionPos, because a question
// nobody can answer must not be taken as answered.
int MsgDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent = nullptr);

// The default beep through the installed handler (for instance when a formula reads a value that is being computed
// during a record's recalculation). Without a handler nobody can hear it and nothing happens.
void MessageBeep();

// Installs the handler (not owned); returns the previous one.
TMsgDlgHandler *SetMsgDlgHandler(TMsgDlgHandler *handler);
TMsgDlgHandler *MsgDlgHandler();

// The window title of a box of this type: "Внимание", "Ошибка", "Подтверждение"; empty for information and custom
// boxes, which keep the platform's default title.
QString MsgDlgTitle(TMsgDlgType type);
// The caption of a button: "&Да", "&Нет", "&Отмена", "Да всем"; others keep their usual English caption ("OK").
QString MsgDlgButtonCaption(TMsgDlgBtn button);
// The modal result a button gives.
TModalResult MsgDlgButtonResult(TMsgDlgBtn button);

// Shows the error currently described by `e` the way the application's exception handler does: an error box with
// OK, the message and the inner messages one per line, centred over the control the error names.
void ShowException(std::exception_ptr e, QObject *fallbackParent = nullptr);
