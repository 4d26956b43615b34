#pragma once

#include "foundation/MsgDlg.h"

class QMessageBox;

// The desktop's message boxes: QMessageBox with the system's captions and titles, centred over the parent.
class TMsgDlgBox : public TMsgDlgHandler
{
public:
    int Show(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent) override;
    void Beep() override;

    // Builds the box without showing it (the caller owns it); used by Show and by tests that look at it.
    static QMessageBox *Build(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QWidget *parent);
};
