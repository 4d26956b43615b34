/*
 * A grid of links with add, edit and delete disabled. Its Setup reroutes the parent filter node:
 * instead of comparing FLD_ID itself, the node follows the FLD_ID path and compares that field's
 * OBJ_ID with the parent.
 */
#include "client/admin/PnTblDepParent.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/FltrIt.h"
#include "foundation/ExceptionPos.h"

TPnTblDepParent::TPnTblDepParent(QWidget *AParent, TBevelEdges AVTBevelEdges) : TPnTbl(AParent, AVTBevelEdges)
{
    SetDisableAddEditDel(true);
}

void TPnTblDepParent::Setup()
{
    TPnTbl::Setup();
    TFltrIt *node = ParentFltrIt();
    // Setup fails unless the grid has a parent filter node whose field is FLD_ID referring to the
    // FLD object.
    if (!node)
        RaiseErr(QStringLiteral("TPnTblDepParent.Setup: Таблица должна быть таблицей связи."), this);
    TObj *fldObj = ObjList().GetObjByTable(QStringLiteral("FLD"));
    TFld *linkFld = node->Fld();
    if (!linkFld || linkFld->Field() != QLatin1String("FLD_ID") || linkFld->FKObj() != fldObj)
        RaiseErr(QStringLiteral("TPnTblDepParent.Setup: Таблица должна быть таблицей связи через поле FLD_ID."), this);
    // The link's field belongs to the object given as parent.
    node->Path.Clear();
    node->Path.Add(linkFld);
    node->SetHasPath(true);
    node->SetFld(fldObj->GetFldByField(QStringLiteral("OBJ_ID")));
}

void TPnTblDepParent::RowFocusChanged()
{
    FCurrentDep = nullptr;
    // Same lookup as in the child-link grid: if ids repeat, the last match wins.
    const Variant id = RecId();
    if (!id.isEmpty())
        for (TObj *o : ObjList())
            for (TDep *d : o->ChildList)
                if (d->Id() == id.toInt())
                    FCurrentDep = d;
    TPnTbl::RowFocusChanged();
}
