/*
 * Builds the base edit box, then shows its right button; clicks defer to the base.
 */
#include "client/workspace/WinCtrlEdBt.h"

#include <QLineEdit>

void TWinCtrlEdBt::CreateControl(QWidget *AParent)
{
    TWinCtrl::CreateControl(AParent);
    ShowButton(true);
}

void TWinCtrlEdBt::ButtonClick() { TWinCtrl::ButtonClick(); }
