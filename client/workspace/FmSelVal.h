#pragma once

#include "client/workspace/Form.h"
#include "foundation/Variant.h"

class TDep;
class TObj;
class TPnBotBtns;
class TPnGrpTbl;

// The dialog that picks one record of an object from its grid (with the group tree when it has one): OK or a
// double click in the grid takes the focused row's key into Value. Closing stores the user's columns.
//
//   TFmSelVal dlg;
//   dlg.Init(obj, nullptr, QString(), QString());
//   dlg.Value = currentKey;            // shown first and focused
//   if (dlg.Execute(button)) use(dlg.Value);
class TFmSelVal : public TForm
{
    Q_OBJECT
public:
    TFmSelVal();
    ~TFmSelVal() override;

    // Caption AFormCapt (the object's name when empty); the view by SId when given, else the user's.
    void Init(TObj *AObj, TDep *ADep, const QString &ATblSId, const QString &AFormCapt);
    Variant Value = Variant::null();
    // Opens the grid with Value selected, centres the dialog over AParentPosition and runs it; true on OK.
    bool Execute(QWidget *AParentPosition);
    TPnGrpTbl *PnGrpTbl() const { return m_pnGrpTbl; }
    TPnBotBtns *PnBotBtns() const { return m_pnBotBtns; }

protected:
    void done(int r) override;

private:
    TPnBotBtns *m_pnBotBtns = nullptr;
    TPnGrpTbl *m_pnGrpTbl = nullptr;
    TObj *FObj = nullptr;
};
