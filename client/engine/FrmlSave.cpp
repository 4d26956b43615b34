/*
 * Writes a field's formula tree to FRMLIT and FRMLITPT. It first deletes the field's old rows,
 * then numbers the tree, then walks it, posting each node's row followed by that node's path rows.
 * Only two records are used for every row, each reset with SetDefaultValues before reuse.
 */
#include "client/engine/FrmlSave.h"

#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"

void SaveFrml(TFld &AFld)
{
    TDB &db = DB();
    // The delete comes before the early return, so a field whose formula was cleared ends up with
    // no rows at all.
    db.DelRows(QStringLiteral("FRMLIT"), {QStringLiteral("FLD_ID")}, {AFld.Id()});
    TFrmlIt *root = AFld.Frml.RootFrmlIt();
    if (!root)
        return;
    // Numbering runs before the walk, so the pairs copied from each node already carry the new
    // left and right values.
    AFld.Frml.SetLftRgt();
    TRec node;
    node.SetObj(ObjList().GetObjByTable(QStringLiteral("FRMLIT")));
    TRec path;
    path.SetObj(ObjList().GetObjByTable(QStringLiteral("FRMLITPT")));
    root->ForEach([&](TFrmlIt *AIt) {
        node.SetDefaultValues();
        node.CopyDataFrom(*AIt);
        node.RecItemByField(QStringLiteral("FRMLIT_VALUE"))->SetValue(db.VarToDBStrByFldType(AIt->Value(), AIt->FldType()));
        node.RecItemByField(QStringLiteral("FLD_ID"))->SetValue(AFld.Id());
        node.Post();
        // The node takes the key of its new row, and the path rows posted just below refer to that
        // key.
        AIt->SetId(node.RecId());
        for (TFld *f : AIt->Path) {
            path.SetDefaultValues();
            path.RecItemByField(QStringLiteral("FRMLIT_ID"))->SetValue(node.RecId());
            path.RecItemByField(QStringLiteral("FLD_ID"))->SetValue(f->Id());
            path.Post();
        }
    });
}
