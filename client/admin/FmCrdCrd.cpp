/*
 * Gives a new card definition its default sizes and, once the CRD row is posted, adds the card's
 * root CTRL row.
 */
#include "client/admin/FmCrdCrd.h"

#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/PnCtrl.h"

void TFmCrdCrd::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    // The base defaults are set first, so the three sizes below override whatever the base put
    // there.
    TFmCrd::SetDefaultValues(ADep, AParentId);
    TRec *rec = FPnCtrl->Rec();
    rec->RecItemByField(QStringLiteral("CRD_WIDTH"))->SetValue(360);
    rec->RecItemByField(QStringLiteral("CRD_CTRLHEIGHT"))->SetValue(200);
    rec->RecItemByField(QStringLiteral("CRD_DETHEIGHT"))->SetValue(200);
}

void TFmCrdCrd::PostRecord(bool AIsNew)
{
    TFmCrd::PostRecord(AIsNew);
    // A new card starts with its root control.
    if (AIsNew) {
        TDB &db = DB();
        // RecId is read after the base post, so the new card's id is available for the control
        // row.
        db.InsRow(QStringLiteral("CTRL"),
                  {QStringLiteral("CRD_ID"), QStringLiteral("CTRLTYPE_ID"), QStringLiteral("CTRL_LFT"),
                   QStringLiteral("CTRL_RGT")},
                  {FPnCtrl->Rec()->RecId(), db.CtrlTypeToCode(ctRoot), 1, 2});
    }
}
