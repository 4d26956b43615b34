#pragma once

#include "client/engine/TriSave.h"
#include "client/workspace/WinCtrlObjEditBtn.h"

#include <memory>

class TFld;
class TFltr;

// The type of a summary trigger: the counting types are left out in the source roles, and in the destination role
// unless the destination is an integer field (a count needs an integer destination). The filter button is off.
class TWinCtrlTriTypeSD : public TWinCtrlObjEditBtn
{
public:
    explicit TWinCtrlTriTypeSD(TCtrl *ACtrl);
    ~TWinCtrlTriTypeSD() override;

    TTriRole FldTri = TTriRole::Dst;
    // The card's field.
    TFld *Fld = nullptr;
    // The type list offers the counting types.
    bool OffersCounts() const;

protected:
    void InitSelVal(TFmSelVal *AFmSelVal) override;

private:
    std::unique_ptr<TFltr> FFltr;
};
