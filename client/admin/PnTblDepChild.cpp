/*
 * Finds the focused row's link by scanning every object's ChildList for a matching id. The delete
 * steps then go to the link routines when a link is found, and to the base grid otherwise.
 */
#include "client/admin/PnTblDepChild.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/DepSave.h"
#include "foundation/ExceptionPos.h"

void TPnTblDepChild::RowFocusChanged()
{
    FCurrentDep = nullptr;
    const Variant id = RecId();
    if (!id.isEmpty())
        for (TObj *o : ObjList())
            for (TDep *d : o->ChildList)
                if (d->Id() == id.toInt())
                    FCurrentDep = d;
    TPnTbl::RowFocusChanged();
}

void TPnTblDepChild::CheckDelete()
{
    if (FCurrentDep) {
        try {
            CheckDeleteDep(FCurrentDep);
        } catch (const ExceptionPos &e) {
            // The ExceptionPos message is raised again, this time tied to this grid.
            RaiseErr(e.message(), this);
        }
    }
    TPnTbl::CheckDelete();
}

void TPnTblDepChild::DoDelete()
{
    if (FCurrentDep)
        DeleteDep(FCurrentDep);
    else
        TPnTbl::DoDelete();
}

void TPnTblDepChild::AfterDelete()
{
    if (FCurrentDep)
        AfterDeleteDep(FCurrentDep);
    // Reset after the delete, so it no longer points at the removed link.
    FCurrentDep = nullptr;
}
