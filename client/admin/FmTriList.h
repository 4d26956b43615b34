#pragma once

#include "client/engine/TriSave.h"
#include "client/workspace/Form.h"

class TDep;
class TFld;
class TObj;
class TPnBotBtns;
class TPnTblTri;

// The list of the summary triggers in which a field has one role (destination, first or second source), opened
// from the field card's counts: add creates a trigger, delete drops it. Count is the number of rows when it closed.
//
//   TFmTriList fm(TTriRole::Dst, fld);
//   fm.Init();
//   fm.Execute(button);
//   item->InitValue(fm.Count, false);
class TFmTriList : public TForm
{
    Q_OBJECT
public:
    TFmTriList(TTriRole AFldTri, TFld *AFld);
    ~TFmTriList() override;

    void Init();
    void Execute(QWidget *AParentPosition);

    TFld *Fld;
    TTriRole FldTri;
    TPnTblTri *PnTblTri = nullptr;
    TPnBotBtns *PnBotBtns = nullptr;
    TObj *oTri = nullptr;
    // The link of TRI to FLD through the role's column.
    TDep *Dep = nullptr;
    int Count = 0;
};
