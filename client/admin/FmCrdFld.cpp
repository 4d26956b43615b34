#include "client/admin/FmCrdFld.h"

#include "client/admin/PnCtrlFld.h"
#include "client/engine/FldSave.h"
#include "client/engine/RecFld.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"

void TFmCrdFld::CreatePnCtrl()
{
    auto *pn = new TPnCtrlFld(this);
    FPnCtrl = pn;
    pn->SetAlign(TAlign::alTop);
    pn->Init(FCrd.get());
}

TPnCtrlFld *TFmCrdFld::PnCtrlFld() const { return static_cast<TPnCtrlFld *>(FPnCtrl); }

void TFmCrdFld::Save()
{
    if (NoPost)
        return;
    TRecFld *rec = PnCtrlFld()->RecFld();
    const bool isNew = rec->New;
    FPnCtrl->CheckMand();
    try {
        SaveFld(*rec, [this] { FPnCtrl->Post(); });
    } catch (const ERecItemException &e) {
        // A check of the save names its item: the message appears at that item's control.
        TWinCtrl *w = e.RecItem ? FPnCtrl->GetWinCtrlByFld(e.RecItem->Fld) : nullptr;
        if (!w || !w->WinControl())
            throw;
        w->ShowWC();
        throw ExceptionPos(e.message(), w->WinControl(), e.inner());
    }
    rec->New = false;
    rec->SetModifiedFalse();
    rec->FrmlModified = false;
    if (OnCrdChange)
        OnCrdChange(rec->RecId(), isNew);
}
