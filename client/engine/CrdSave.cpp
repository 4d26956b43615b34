/*
 * Writes a card back from the card designer. SaveCrdTree clears the card's CTRL rows, renumbers
 * its control tree and re-inserts every control through one reused CTRL record, recursing over the
 * children. SaveCrd updates the sizes in the existing CRD row.
 */
#include "client/engine/CrdSave.h"

#include "client/catalog/Crd.h"
#include "client/catalog/NestedSet.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

namespace {

void insertCtrls(TRec &rec, TCtrl *ctrl, qint64 crdId)
{
    rec.SetDefaultValues();
    rec.CopyDataFrom(*ctrl);
    // The copied key is nulled so that each post takes a new CTRL key; the rows holding the old
    // keys were just deleted.
    rec.RecItemByField(QStringLiteral("CTRL_ID"))->SetValue(Variant::null());
    rec.RecItemByField(QStringLiteral("CRD_ID"))->SetValue(crdId);
    rec.Post();
    for (TCtrl *child : ctrl->Children())
        insertCtrls(rec, child, crdId);
}

} // namespace

void SaveCrdTree(TCrd &ACrd)
{
    auto del = DB().CreateIBSQLC();
    del->setSQL(QStringLiteral("delete from CTRL where CRD_ID = ") + QString::number(ACrd.Id()));
    del->execQuery();
    // A card without a root control is left with no CTRL rows at all.
    if (!ACrd.RootCtrl())
        return;
    qint64 counter = 0;
    NestedSetRenumber(ACrd.RootCtrl(), counter);
    TRec rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("CTRL")));
    insertCtrls(rec, ACrd.RootCtrl(), ACrd.Id());
}

void SaveCrd(TCrd &ACrd)
{
    TRec rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("CRD")));
    rec.NoSelect = true;
    rec.SetRecId(ACrd.Id());
    rec.RecItemByField(QStringLiteral("CRD_CTRLHEIGHT"))->SetValue(ACrd.HeightAtr());
    rec.RecItemByField(QStringLiteral("CRD_DETHEIGHT"))->SetValue(ACrd.HeightDet());
    rec.RecItemByField(QStringLiteral("CRD_WIDTH"))->SetValue(ACrd.Width());
    rec.Post();
}
