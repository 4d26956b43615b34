/*
 * The edit box never takes typing, so values come only from the button; SetReadOnly only toggles
 * that button and the flag.
 */
#include "client/workspace/WinCtrlEdBtVal.h"

#include <QLineEdit>

void TWinCtrlEdBtVal::CreateControl(QWidget *AParent)
{
    TWinCtrlEdBt::CreateControl(AParent);
    if (QLineEdit *e = Edit()) {
        e->setReadOnly(true);
        SetEditReadOnlyLook(e, true);
    }
}

void TWinCtrlEdBtVal::SetReadOnly(bool AValue)
{
    ShowButton(!AValue);
    FReadOnly = AValue;
}
