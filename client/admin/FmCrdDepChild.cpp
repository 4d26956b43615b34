/*
 * Uses the link control panel. Save runs the mandatory check, then SaveDep, which calls back to
 * post the panel's record. New is read beforehand so OnCrdChange can tell an added link from an
 * edited one.
 */
#include "client/admin/FmCrdDepChild.h"

#include "client/admin/PnCtrlDep.h"
#include "client/engine/DepSave.h"
#include "client/engine/RecDep.h"

void TFmCrdDepChild::CreatePnCtrl()
{
    auto *pn = new TPnCtrlDep(this);
    FPnCtrl = pn;
    pn->SetAlign(TAlign::alTop);
    pn->Init(FCrd.get());
}

TPnCtrlDep *TFmCrdDepChild::PnCtrlDep() const { return static_cast<TPnCtrlDep *>(FPnCtrl); }

void TFmCrdDepChild::Save()
{
    if (NoPost)
        return;
    TRecDep *rec = PnCtrlDep()->RecDep();
    const bool isNew = rec->New;
    FPnCtrl->CheckMand();
    SaveDep(*rec, [this] { FPnCtrl->Post(); });
    rec->New = false;
    rec->SetModifiedFalse();
    if (OnCrdChange)
        OnCrdChange(rec->RecId(), isNew);
}
