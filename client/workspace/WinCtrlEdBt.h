#pragma once

#include "client/workspace/WinCtrl.h"

// An edit box whose right button is shown; the button (or F2) calls ButtonClick, which focuses the edit box.
class TWinCtrlEdBt : public TWinCtrl
{
public:
    using TWinCtrl::TWinCtrl;

    // The button was clicked (public so that code-built panels and tests can press it).
    void ButtonClick() override;

protected:
    void CreateControl(QWidget *AParent) override;
};
