#pragma once

#include "client/workspace/PnCtrl.h"

class TRecObj;

// The controls of the object card over an object record (TRecObj). "С иерархией" can be set only for a reference
// book and never for the users object; the rule follows "Справочник" as it changes and is applied after loading.
// The panel reports a modification also when only the value-template list changed.
class TPnCtrlObj : public TPnCtrl
{
    Q_OBJECT
public:
    using TPnCtrl::TPnCtrl;

    TRecObj *RecObj() const;
    void SetRecId(qint64 AId) override;
    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;
    bool Modified() const override;

protected:
    std::unique_ptr<TRec> CreateRec() override;
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl) override;

private:
    void ApplyRules();
};
