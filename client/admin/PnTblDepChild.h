#pragma once

#include "client/workspace/PnTbl.h"

class TDep;

// The grid of an object's child links: deleting checks where the link is still used and refuses with the list,
// then drops the link's column, field and row and takes it out of the in-memory catalog. CurrentDep follows the
// focused row.
class TPnTblDepChild : public TPnTbl
{
    Q_OBJECT
public:
    using TPnTbl::TPnTbl;

    TDep *CurrentDep() const { return FCurrentDep; }

protected:
    void CheckDelete() override;
    void DoDelete() override;
    void AfterDelete() override;
    void RowFocusChanged() override;

private:
    TDep *FCurrentDep = nullptr;
};
