/*
 * A password edit that echoes masked characters; setting any non-empty value shows a random number
 * instead, and Text returns what was typed.
 */
#include "client/workspace/WinCtrlPas.h"

#include <QLineEdit>
#include <QRandomGenerator>

void TWinCtrlPas::CreateControl(QWidget *AParent)
{
    TWinCtrl::CreateControl(AParent);
    if (QLineEdit *e = Edit())
        e->setEchoMode(QLineEdit::Password);
}

void TWinCtrlPas::SetValue(const Variant &AValue)
{
    QLineEdit *e = Edit();
    const QString text =
        AValue.isEmpty() ? QString() : QString::number(QRandomGenerator::global()->bounded(1000000));
    // When the text is already equal, DoChange is still called.
    if (e->text() != text)
        e->setText(text);
    else
        DoChange();
}

QString TWinCtrlPas::Text() const { return Edit()->text(); }
