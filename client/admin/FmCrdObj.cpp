/*
 * Uses the object control panel, in filter mode when the card is opened as cmFltr. Save goes
 * through SaveObj, which posts the panel through a callback and is handed OnDropTree. After a
 * successful save, the record's and template list's modified flags are cleared.
 */
#include "client/admin/FmCrdObj.h"

#include "client/admin/PnCtrlObj.h"
#include "client/engine/ObjSave.h"
#include "client/engine/RecObj.h"

void TFmCrdObj::CreatePnCtrl()
{
    auto *pn = new TPnCtrlObj(this);
    pn->FltrMode = CardMode() == cmFltr;
    FPnCtrl = pn;
    pn->SetAlign(TAlign::alTop);
    pn->Init(FCrd.get());
}

TPnCtrlObj *TFmCrdObj::PnCtrlObj() const { return static_cast<TPnCtrlObj *>(FPnCtrl); }

void TFmCrdObj::Save()
{
    if (NoPost)
        return;
    TRecObj *rec = PnCtrlObj()->RecObj();
    const bool isNew = rec->New;
    FPnCtrl->CheckMand();
    SaveObj(*rec, [this] { FPnCtrl->Post(); }, OnDropTree);
    rec->New = false;
    rec->SetModifiedFalse();
    rec->TmplFldList.Modified = false;
    if (OnCrdChange)
        OnCrdChange(rec->RecId(), isNew);
}
