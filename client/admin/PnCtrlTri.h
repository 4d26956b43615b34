#pragma once

#include "client/engine/TriSave.h"
#include "client/workspace/PnCtrl.h"

class TDep;
class TFld;
class TWinCtrlDepSD;
class TWinCtrlFldSD;
class TWinCtrlTriTypeSD;

// The controls of the summary-trigger card, opened from one of the field card's counts: FldTri tells whether the
// card's field Fld is the destination or a source. The selectors follow each other: the link only for sums and
// counts, the sources (destination role) or the destination and the other source (source roles) only once a type
// is chosen, the order only for triggers without a link; the field selectors list the fields of the card field's
// object, or along the chosen link those of its parent or child object. Events are ignored while a record loads.
class TPnCtrlTri : public TPnCtrl
{
    Q_OBJECT
public:
    using TPnCtrl::TPnCtrl;

    TTriRole FldTri = TTriRole::Dst;
    TFld *Fld = nullptr;
    // The chosen link.
    TDep *Dep = nullptr;
    bool SettingRecId = false;

    TWinCtrlTriTypeSD *wcTriType = nullptr;
    TWinCtrlDepSD *wcDep = nullptr;
    TWinCtrlFldSD *wcDFld = nullptr, *wcSFld = nullptr, *wcS2Fld = nullptr;
    TWinCtrl *wcPos = nullptr;
    TWinCtrl *wcRecalc = nullptr;

    void SetRecId(qint64 AId) override;
    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;
    // The general mandatory check, then the trigger's own rule (TriMissing) at the selector concerned.
    void CheckMand() override;
    // What the card holds, the card's field in its role.
    TTriSpec Spec() const;
    // The chosen type, false when none.
    bool TriType(TTriType &AType) const;

protected:
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl) override;

private:
    void TypeChanged();
    void DepChanged();
    void ApplyRules();
    void Clear(TWinCtrl *AWinCtrl);
    TWinCtrl *Selector(const QString &AField) const;
};
