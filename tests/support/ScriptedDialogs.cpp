/*
 * Installs itself as the message-box handler when constructed and puts back the handler it
 * replaced when destroyed; in between, Show records each box and answers it from the queue.
 */
#include "tests/support/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() : m_previous(SetMsgDlgHandler(this)) {}

ScriptedDialogs::~ScriptedDialogs()
{
    SetMsgDlgHandler(m_previous);
}

int ScriptedDialogs::Show(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent)
{
    shown.append({message, type, buttons, parent});
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With no scripted answer left, a box offering Yes gets mrYes and any other box gets mrOk.
    return (buttons & mbYes) ? mrYes : mrOk;
}

QStringList ScriptedDialogs::Messages() const
{
    QStringList r;
    for (const Shown &s : shown)
        r << s.message;
    return r;
}
