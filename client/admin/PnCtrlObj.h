#pragma once

#include "client/workspace/PnCtrl.h"

class TRecObj;
class TWinCtrlObjTmpl;

// The controls of the object card over an object record (TRecObj). "С иерархией" can be set only for a reference
// book and never for the users object; the rule follows "Справочник" as it changes and is applied after loading.
// The value template's control (TWinCtrlObjTmpl) edits the record's template list; the panel reports a modification
// also when only that list changed. In a filter card (FltrMode, set before Init) the template button is hidden.
class TPnCtrlObj : public TPnCtrl
{
    Q_OBJECT
public:
    using TPnCtrl::TPnCtrl;

    TRecObj *RecObj() const;
    void SetRecId(qint64 AId) override;
    void SetDefaultValues(TDep *ADep, const Variant &AParentId) override;
    bool Modified() const override;

    bool FltrMode = false;
    TWinCtrlObjTmpl *WinCtrlObjTmpl() const { return FWinCtrlObjTmpl; }

protected:
    std::unique_ptr<TRec> CreateRec() override;
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget *AParent, TCtrl *ACtrl) override;

private:
    void ApplyRules();

    TWinCtrlObjTmpl *FWinCtrlObjTmpl = nullptr;
};
