#pragma once

#include "client/workspace/PnCtrl.h"

class TRecFld;
class TWinCtrlFrml;

// The controls of the field card over a field record (TRecFld): the formula opens the formula editor, the link
// target is chosen among the objects and the delete rule among the rules. What can be edited follows the type (link
// target and rule only for a link, length only for text, a formula for every type but none and the key, three
// states only for a nullable Boolean, the notice only for dates), the target (record owner only for a link to the
// users, copying children only with a target) and the formula (recomputing on change only with a formula). An
// existing field keeps its type, virtual flag and link: the column in the database would no longer match them.
class TPnCtrlFld : public TPnCtrl
{
    Q_OBJECT
public:
    using TPnCtrl::TPnCtrl;

    TRecFld *RecFld() const;
    TWinCtrlFrml *WinCtrlFrml() const { return FWinCtrlFrml; }
    void SetRecId(qint64 AId) override;
    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;

protected:
    std::unique_ptr<TRec> CreateRec() override;
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl) override;

private:
    void ApplyRules();

    TWinCtrlFrml *FWinCtrlFrml = nullptr;
};
