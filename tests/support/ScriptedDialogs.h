#pragma once

#include "foundation/MsgDlg.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers message boxes without a person: records every box shown and answers from a queue (mrYes when empty for
// a yes/no question, otherwise mrOk), and counts the beeps. Installed for its lifetime.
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
    void Beep() override { ++beeps; }
    // The texts of the boxes shown, in order.
    QStringList Messages() const;

    QList<int> answers;
    QList<Shown> shown;
    int beeps = 0;

private:
    TMsgDlgHandler *m_previous;
};
