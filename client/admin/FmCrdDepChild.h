#pragma once

#include "client/workspace/FmCrd.h"

class TPnCtrlDep;

// The link card (opened from the parent object's links): saving a new link creates its link field in the child
// object, the column and the foreign key; a changed delete trigger flag makes or drops the parent's trigger; all in
// one transaction, then the in-memory catalog follows (SaveDep).
class TFmCrdDepChild : public TFmCrd
{
    Q_OBJECT
public:
    using TFmCrd::TFmCrd;

    TPnCtrlDep *PnCtrlDep() const;
    void Save() override;

protected:
    void CreatePnCtrl() override;
};
