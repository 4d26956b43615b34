#pragma once

#include "client/workspace/WinCtrlObjEditBtn.h"

#include <memory>

class TFltr;

// The type of a formula constant: a field type chosen among those marked usable for constants (FLDTYPE_FRML).
class TWinCtrlFrmlFldType : public TWinCtrlObjEditBtn
{
public:
    explicit TWinCtrlFrmlFldType(TCtrl *ACtrl);
    ~TWinCtrlFrmlFldType() override;

    // The condition "FLDTYPE_FRML = 1" that the selection grid gets; owned.
    TFltr *Fltr() const { return FFltr.get(); }

protected:
    void InitSelVal(TFmSelVal *AFmSelVal) override;

private:
    std::unique_ptr<TFltr> FFltr;
};
