#pragma once

#include "foundation/MsgDlg.h"

class QMessageBox;

// The desktop's message boxes: QMessageBox with the system's captions and titles, centred over the parent.
class TMsgDlgBox : public TMsgDlgHandler
{
public:
    int Show(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent) override;
    void Beep() override;

    // Builds the box without showing it (the caller owns it); used by Show and by tests that look at it. A box is
    // never narrower than its title needs beside the window system's buttons, so that the title is not cut.
    static QMessageBox *Build(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QWidget *parent);

    // The title of information boxes and of boxes without a type: the desktop's "Информация" and the product's name.
    static QString Title(TMsgDlgType type);
    // The product's name, set by the program entry (boxes of a custom type are titled with it).
    static QString &ProgramTitle();
};
