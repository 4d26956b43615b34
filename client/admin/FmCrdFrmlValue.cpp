/*
 * Uses the formula-value panel; a missing type is reported by CheckEmpty before the usual card
 * save runs.
 */
#include "client/admin/FmCrdFrmlValue.h"

#include "client/admin/PnCtrlFrmlValue.h"
#include "client/admin/WinCtrlFrmlFldType.h"

void TFmCrdFrmlValue::CreatePnCtrl()
{
    auto *pn = new TPnCtrlFrmlValue(this);
    FPnCtrl = pn;
    pn->SetAlign(TAlign::alTop);
    pn->Init(FCrd.get());
}

TPnCtrlFrmlValue *TFmCrdFrmlValue::PnCtrlFrmlValue() const { return static_cast<TPnCtrlFrmlValue *>(FPnCtrl); }

void TFmCrdFrmlValue::Save()
{
    // The check is skipped when the panel has no type control.
    if (TWinCtrlFrmlFldType *type = PnCtrlFrmlValue()->WinCtrlFldType())
        type->CheckEmpty();
    TFmCrd::Save();
}
