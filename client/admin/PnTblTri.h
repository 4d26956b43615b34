#pragma once

#include "client/engine/TriSave.h"
#include "client/workspace/PnTbl.h"

class TFld;

// The grid of the summary triggers of one field in one role (destination, first or second source), opened from the
// field card's counts. Adding opens the trigger card ("All") for the field in its role; deleting refuses built-in
// triggers and, while another program is attached, any trigger; asks with the confirmation card whether to
// recalculate, then drops the database triggers, clears a replacing trigger's destination mark and deletes the row
// in one transaction; the fields' counts in memory follow.
class TPnTblTri : public TPnTbl
{
    Q_OBJECT
public:
    using TPnTbl::TPnTbl;

    TTriRole FldTri = TTriRole::Dst;
    // The field card's field.
    TFld *Fld = nullptr;
    // The answer of the delete confirmation.
    bool Recalc = true;
    // The rule being deleted (its type and fields).
    TTriRow Row;

protected:
    std::unique_ptr<TFmCrd> CreateCrd(TCardMode ACardMode) override;
    void CheckDelete() override;
    bool ConfirmDelete() override;
    void DoDelete() override;
    void AfterDelete() override;
};
