#pragma once

#include "client/workspace/FmCrd.h"

class TPnCtrlFrmlValue;

// The card of a formula constant (system card "Value" of the formula nodes): a type and a value that follows it.
// OK without a type raises the mandatory-field message and the card stays open; the card stores nothing, the
// formula editor reads the two controls.
class TFmCrdFrmlValue : public TFmCrd
{
    Q_OBJECT
public:
    using TFmCrd::TFmCrd;

    TPnCtrlFrmlValue *PnCtrlFrmlValue() const;
    void Save() override;

protected:
    void CreatePnCtrl() override;
};
