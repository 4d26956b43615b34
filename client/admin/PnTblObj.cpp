/*
 * Keeps the object grid's CurrentObj in step with the focused row, sends the deletion of an object
 * through the object-saving engine, and hands OnDropTree to the object card it creates. Each
 * delete step acts on CurrentObj when the row matched an object. Otherwise DoDelete uses the base
 * panel's delete, and AfterDelete always drops the pointer.
 */
#include "client/admin/PnTblObj.h"

#include "client/admin/FmCrdObj.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/ObjSave.h"
#include "foundation/ExceptionPos.h"

void TPnTblObj::RowFocusChanged()
{
    FCurrentObj = nullptr;
    const Variant id = RecId();
    if (!id.isEmpty())
        for (TObj *o : ObjList())
            if (o->Id() == id.toInt()) {
                // Rows are matched to objects by the object's own key.
                FCurrentObj = o;
                break;
            }
    TPnTbl::RowFocusChanged();
}

void TPnTblObj::CheckDelete()
{
    if (FCurrentObj) {
        try {
            CheckDeleteObj(FCurrentObj);
        } catch (const ExceptionPos &e) {
            // The engine's usage error is raised again, tied to this panel, so the base checks are
            // skipped.
            RaiseErr(e.message(), this);
        }
    }
    TPnTbl::CheckDelete();
}

void TPnTblObj::DoDelete()
{
    if (!FCurrentObj)
        TPnTbl::DoDelete();
    else
        DeleteObj(FCurrentObj);
}

void TPnTblObj::AfterDelete()
{
    if (FCurrentObj)
        AfterDeleteObj(FCurrentObj);
    FCurrentObj = nullptr;
}

std::unique_ptr<TFmCrd> TPnTblObj::CreateCrd(TCardMode ACardMode)
{
    std::unique_ptr<TFmCrd> crd = TPnTbl::CreateCrd(ACardMode);
    // Only an object card gets the callback; any other card from the base factory is returned
    // untouched.
    if (auto *obj = dynamic_cast<TFmCrdObj *>(crd.get()))
        obj->OnDropTree = OnDropTree;
    return crd;
}
