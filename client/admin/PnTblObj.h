#pragma once

#include "client/workspace/PnTbl.h"

#include <functional>

// The grid of objects: deleting checks where the object is still used (and refuses with the list), then removes
// its rows, its table and hierarchy, and takes it out of the in-memory catalog. CurrentObj follows the focused row.
class TPnTblObj : public TPnTbl
{
    Q_OBJECT
public:
    using TPnTbl::TPnTbl;

    TObj *CurrentObj() const { return FCurrentObj; }
    // Passed to the object card: runs before a hierarchy is dropped.
    std::function<void()> OnDropTree;

protected:
    void CheckDelete() override;
    void DoDelete() override;
    void AfterDelete() override;
    void RowFocusChanged() override;
    std::unique_ptr<TFmCrd> CreateCrd(TCardMode ACardMode) override;

private:
    TObj *FCurrentObj = nullptr;
};
