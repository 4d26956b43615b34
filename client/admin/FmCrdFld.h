#pragma once

#include "client/workspace/FmCrd.h"

class TFld;
class TPnCtrlFld;

// The field card: saving writes the field's catalog row, adds or widens its column, makes the link of a link field
// with its foreign key and stores the formula, in one transaction, then brings the in-memory catalog up to date so
// the field is usable at once (SaveFld). Errors point at the control concerned (the length, the link target).
// A new field that the object's default view or card does not show yet is offered for them (a question, Yes
// adds a column at the end of the view and a control below the card's last one).
class TFmCrdFld : public TFmCrd
{
    Q_OBJECT
public:
    using TFmCrd::TFmCrd;

    TPnCtrlFld *PnCtrlFld() const;
    void Save() override;

protected:
    void CreatePnCtrl() override;

private:
    void OfferDefaults(TFld *AFld);
};
