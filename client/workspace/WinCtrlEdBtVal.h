#pragma once

#include "client/workspace/WinCtrlEdBt.h"

// An edit box the user cannot type into, with a button that chooses the value; ReadOnly only hides the button.
class TWinCtrlEdBtVal : public TWinCtrlEdBt
{
public:
    using TWinCtrlEdBt::TWinCtrlEdBt;

    void SetReadOnly(bool AValue) override;

protected:
    void CreateControl(QWidget *AParent) override;
};
