/*
 * Builds the trigger card for the grid's field and role, and deletes a trigger in a fixed order:
 * usage checks, a confirmation that also asks about recalculation, removal through the
 * trigger-saving engine, then the in-memory update from the row read before deletion.
 */
#include "client/admin/PnTblTri.h"

#include "client/admin/FmCrdTri.h"
#include "client/admin/FmCrdTriDel.h"
#include "client/catalog/Obj.h"
#include "foundation/ExceptionPos.h"

std::unique_ptr<TFmCrd> TPnTblTri::CreateCrd(TCardMode ACardMode)
{
    // The card gets the grid's role and field, so a new trigger is set up for that field in that
    // role.
    auto crd = std::make_unique<TFmCrdTri>(Obj(), ACardMode, FldTri, Fld);
    crd->InitBySId(QStringLiteral("All"));
    return crd;
}

void TPnTblTri::CheckDelete()
{
    try {
        // Checks run in this order: the trigger's own rule, then the base checks, then the
        // single-attached check. Any engine error becomes an error on this panel.
        CheckDeleteTri(ReadTri(RecId().toInt()));
        TPnTbl::CheckDelete();
        CheckTriAlone(false);
    } catch (const ExceptionPos &e) {
        RaiseErr(e.message(), this);
    }
}

bool TPnTblTri::ConfirmDelete()
{
    TFmCrdTriDel crd(Obj());
    crd.Init();
    if (!crd.Execute(this))
        return false;
    // Kept for DoDelete, which passes it on to DeleteTri.
    Recalc = crd.Recalc();
    return true;
}

void TPnTblTri::DoDelete()
{
    // Read before deletion and kept in Row, because AfterDelete still needs the rule once the
    // record is gone.
    Row = ReadTri(RecId().toInt());
    DeleteTri(Row, Recalc, false);
    TPnTbl::DoDelete();
    // Somebody who attached meanwhile would still add through the old trigger until the commit.
    CheckTriAlone(false);
}

void TPnTblTri::AfterDelete() { AfterDeleteTri(Row); }
