#pragma once

#include "client/workspace/FmCrd.h"

class TPnCtrlFld;

// The field card: saving writes the field's catalog row, adds or widens its column, makes the link of a link field
// with its foreign key and stores the formula, in one transaction, then brings the in-memory catalog up to date so
// the field is usable at once (SaveFld). Errors point at the control concerned (the length, the link target).
class TFmCrdFld : public TFmCrd
{
    Q_OBJECT
public:
    using TFmCrd::TFmCrd;

    TPnCtrlFld *PnCtrlFld() const;
    void Save() override;

protected:
    void CreatePnCtrl() override;
};
