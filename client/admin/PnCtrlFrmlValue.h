#pragma once

#include "client/workspace/PnCtrl.h"

class TWinCtrlFrmlFldType;

// The controls of a formula constant: the type (only types usable for constants) and the value, whose control
// follows the chosen type (a number box for numbers, a date box for dates, a check box for Booleans ...). Without
// a type the value box is a read-only text box.
class TPnCtrlFrmlValue : public TPnCtrl
{
    Q_OBJECT
public:
    using TPnCtrl::TPnCtrl;

    TWinCtrlFrmlFldType *WinCtrlFldType() const { return FWinCtrlFldType; }
    TWinCtrl *WinCtrlValue() const { return FWinCtrlValue; }
    // The value control follows the type from the start.
    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;

protected:
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl) override;

private:
    // Builds the value control anew for the chosen type.
    void FldTypeChanged();

    TWinCtrlFrmlFldType *FWinCtrlFldType = nullptr;
    TWinCtrl *FWinCtrlValue = nullptr;
};
