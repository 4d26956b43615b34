#include "client/admin/FmCrdFld.h"

#include "client/admin/PnCtrlFld.h"
#include "client/catalog/Fld.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/DB.h"
#include "client/engine/AutoViewCrd.h"
#include "client/engine/FldSave.h"
#include "client/engine/RecFld.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"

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
    TFld *fld = nullptr;
    try {
        fld = SaveFld(*rec, [this] { FPnCtrl->Post(); });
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
    if (isNew && fld)
        OfferDefaults(fld);
    if (OnCrdChange)
        OnCrdChange(rec->RecId(), isNew);
}

void TFmCrdFld::OfferDefaults(TFld *AFld)
{
    // A field of an object whose view and card were made by hand shows nowhere until it is placed there.
    // The catalog is read on the change transaction, which sees what the save has just committed.
    AutoViewCrd::TDefaults missing;
    InChangeTransaction(DB(), [&] { missing = AutoViewCrd::MissingDefaults(AFld->Id()); });
    if (!missing.Any())
        return;
    if (MsgDlg(Format(QStringLiteral("Добавить поле \"%s\" в таблицу и карточку объекта по умолчанию?"), {AFld->Name()}),
               TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    InChangeTransaction(DB(), [&] { AutoViewCrd::AddToDefaults(AFld->Id(), missing, AFld->FKObj()); });
}
