#pragma once

#include "client/workspace/FmCrd.h"

// The card of a card definition (a CRD row): a new card starts 360 wide with a control area and a detail area of
// 200 each, and saving it also inserts its root control, in the same transaction.
class TFmCrdCrd : public TFmCrd
{
    Q_OBJECT
public:
    using TFmCrd::TFmCrd;

    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;

protected:
    void PostRecord(bool AIsNew) override;
};
