#pragma once

#include "client/workspace/WinCtrlObjEditBtn.h"

#include <memory>

class TFltr;

// A field of one object chosen for a summary trigger: the selection grid of fields lists only the fields of the
// object ObjId of the types a destination (integer, numeric) or a source (also Boolean) may have, and no virtual
// fields. ObjId is set by the trigger card before the dialog opens; without it the button says what to choose first.
class TWinCtrlFldSD : public TWinCtrlObjEditBtn
{
public:
    TWinCtrlFldSD(TCtrl *ACtrl, bool ADst);
    ~TWinCtrlFldSD() override;

    Variant ObjId = Variant::null();
    // The condition the grid got last; owned.
    TFltr *Fltr() const { return FFltr.get(); }

protected:
    void InitSelVal(TFmSelVal *AFmSelVal) override;

private:
    bool FDst;
    std::unique_ptr<TFltr> FFltr;
};
