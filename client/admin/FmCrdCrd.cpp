#include "client/admin/FmCrdCrd.h"

#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/PnCtrl.h"

#include <QApplication>

void TFmCrdCrd::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    TFmCrd::SetDefaultValues(ADep, AParentId);
    TRec *rec = FPnCtrl->Rec();
    rec->RecItemByField(QStringLiteral("CRD_WIDTH"))->SetValue(360);
    rec->RecItemByField(QStringLiteral("CRD_CTRLHEIGHT"))->SetValue(200);
    rec->RecItemByField(QStringLiteral("CRD_DETHEIGHT"))->SetValue(200);
}

void TFmCrdCrd::Save()
{
    FPnCtrl->CommitTyped();
    if (NoPost)
        return;
    TRec *rec = FPnCtrl->Rec();
    const bool isNew = rec->New;
    if (isNew || rec->CanAcc(aEdit)) {
        FPnCtrl->CheckMand();
        TDB &db = DB();
        db.StartTransaction();
        try {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            FPnCtrl->Post();
            if (isNew)
                db.InsRow(QStringLiteral("CTRL"),
                          {QStringLiteral("CRD_ID"), QStringLiteral("CTRLTYPE_ID"), QStringLiteral("CTRL_LFT"),
                           QStringLiteral("CTRL_RGT")},
                          {rec->RecId(), db.CtrlTypeToCode(ctRoot), 1, 2});
            db.CommitTransaction();
            QApplication::restoreOverrideCursor();
        } catch (...) {
            QApplication::restoreOverrideCursor();
            db.RollbackTransaction();
            throw;
        }
    }
    rec->New = false;
    rec->SetModifiedFalse();
    if (OnCrdChange)
        OnCrdChange(rec->RecId(), isNew);
}
