/*
 * Keeps the field grid's CurrentFld in step with the focused row and sends the deletion of a field
 * through the field-saving engine. RowFocusChanged finds the field by the row's key across every
 * object's field list. The delete steps then act on that field, and DoDelete falls back to the
 * base panel's delete when no field was found.
 */
#include "client/admin/PnTblFld.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/FldSave.h"
#include "foundation/ExceptionPos.h"

// Searches the catalog linearly for the grid's parent key. An empty parent key, or a key that no
// object has, gives null.
TObj *TPnTblFld::ParentObj() const
{
    const Variant id = ParentId();
    if (id.isEmpty())
        return nullptr;
    for (TObj *o : ObjList())
        if (o->Id() == id.toInt())
            return o;
    return nullptr;
}

void TPnTblFld::RowFocusChanged()
{
    FCurrentFld = nullptr;
    const Variant id = RecId();
    if (!id.isEmpty())
        for (TObj *o : ObjList())
            if (TFld *f = o->FldList.FindById(id.toInt())) {
                FCurrentFld = f;
                break;
            }
    // The base handler runs after CurrentFld is set, so whatever it does already sees the new
    // field.
    TPnTbl::RowFocusChanged();
}

void TPnTblFld::CheckDelete()
{
    if (FCurrentFld) {
        try {
            CheckDeleteFld(FCurrentFld);
        } catch (const ExceptionPos &e) {
            // The engine's usage error is raised again, tied to this panel, so the delete stops
            // before the base checks run.
            RaiseErr(e.message(), this);
        }
    }
    TPnTbl::CheckDelete();
}

void TPnTblFld::DoDelete()
{
    if (FCurrentFld)
        DeleteFld(FCurrentFld);
    else
        TPnTbl::DoDelete();
}

void TPnTblFld::AfterDelete()
{
    if (FCurrentFld)
        AfterDeleteFld(FCurrentFld);
    // Cleared after every delete, since the field it pointed to may have been taken out of the
    // catalog.
    FCurrentFld = nullptr;
}
