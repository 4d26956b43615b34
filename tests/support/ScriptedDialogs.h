#pragma once

#include "foundation/MsgDlg.h"

#include <QList>
#include <QString>

// Answers message boxes without a person: records every box shown and answers from a queue (mrYes when empty for
// a yes/no question, otherwise mrOk). Installed for its lifetime.
class ScriptedDialogs : public TMsgDlgHandler
{
public:
    struct Shown
    {
        QString message;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        QObject *parent;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    int Show(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent) override;

    QList<int> answers;
    QList<Shown> shown;

private:
    TMsgDlgHandler *m_previous;
};
