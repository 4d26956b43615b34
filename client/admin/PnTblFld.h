#pragma once

#include "client/workspace/PnTbl.h"

class TFld;

// The grid of an object's fields: deleting checks where the field is still used (cards, pivot reports, views,
// filters, formulas, value templates, document templates, triggers) and refuses with the list, then drops its
// column and row and takes it out of the in-memory catalog. CurrentFld follows the focused row.
class TPnTblFld : public TPnTbl
{
    Q_OBJECT
public:
    using TPnTbl::TPnTbl;

    TFld *CurrentFld() const { return FCurrentFld; }
    // The object whose fields are listed (the grid's parent row), or null.
    TObj *ParentObj() const;

protected:
    void CheckDelete() override;
    void DoDelete() override;
    void AfterDelete() override;
    void RowFocusChanged() override;

private:
    TFld *FCurrentFld = nullptr;
};
