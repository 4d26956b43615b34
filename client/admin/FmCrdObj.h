#pragma once

#include "client/workspace/FmCrd.h"

#include <functional>

class TPnCtrlObj;

// The object card: saving writes the object's catalog rows and its table (for a new object also its key field), the
// value template and a switched hierarchy in one transaction, and brings the in-memory catalog up to date, so the
// new object can be opened at once (SaveObj). OnDropTree runs just before a hierarchy is dropped (the configurator
// lets go of the hierarchy's views there).
class TFmCrdObj : public TFmCrd
{
    Q_OBJECT
public:
    using TFmCrd::TFmCrd;

    TPnCtrlObj *PnCtrlObj() const;
    void Save() override;
    std::function<void()> OnDropTree;

protected:
    void CreatePnCtrl() override;
};
