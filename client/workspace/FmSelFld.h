#pragma once

#include "client/workspace/Form.h"

class TFld;
class TFldList;
class TObj;
class TPnBotBtns;
class TPnObjTree;

// The small dialog that picks one field of an object, also a field reached through links: the field tree, "ОК" and
// "Отмена". OK without a focused field raises "Нужно выделить поле." and the dialog stays open; a double click on a
// field is OK.
//
//   TFmSelFld dlg;
//   dlg.Init(orders);
//   if (dlg.Execute(button)) use(dlg.Fld(), dlg.Path());
//
// Path is the tree's own list, valid while the dialog lives. UI thread only.
class TFmSelFld : public TForm
{
    Q_OBJECT
public:
    TFmSelFld();
    ~TFmSelFld() override;

    void Init(TObj *AObj);
    // Centred over AParentPosition, modal; true on OK with Fld and Path set.
    bool Execute(QWidget *AParentPosition);

    TFld *Fld() const { return FFld; }
    const TFldList &Path() const;
    TPnObjTree *PnObjTree() const { return FPnObjTree; }
    TPnBotBtns *PnBotBtns() const { return FPnBotBtns; }

private:
    void Ok();

    TPnObjTree *FPnObjTree = nullptr;
    TPnBotBtns *FPnBotBtns = nullptr;
    TFld *FFld = nullptr;
};
