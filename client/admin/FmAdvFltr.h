#pragma once

#include "client/workspace/Form.h"
#include "foundation/Variant.h"

#include <memory>

class TFld;
class TFltr;
class TFltrSaveList;
class TMyToolBar;
class TMyToolBtn;
class TObj;
class TPnBotBtns;
class TPnCon;
class TPnObjTree;
class TPnPar;

// The advanced filter editor: conditions built by dragging fields of Obj (also through links) from the field tree
// onto the condition tree, their parameters set below it, and the user's own saved filters of one grid opened,
// saved, saved under another name, renamed and deleted. The grid's saved filters are rows of FLTR whose column Fld
// (OBJ_ID, DEP_ID or ST_ID) holds FldValue. OK checks the filter ("Условие должно иметь значение." at the failing
// condition) and leaves it in Fltr for the caller.
//
//   TFmAdvFltr fm(obj, fltrObjIdFld);
//   fm.SetFldValue(obj->Id());
//   if (fm.Execute(grid)) userFltr.Assign(fm.Fltr());
//   if (fm.UpdatedFltrList) refillMenu();
//
// UI thread only.
class TFmAdvFltr : public TForm
{
    Q_OBJECT
public:
    TFmAdvFltr(TObj *AObj, TFld *AFld);
    ~TFmAdvFltr() override;

    // Centred over AParent, modal; true on OK.
    bool Execute(QWidget *AParent);

    TFltr &Fltr() const;
    Variant FldValue() const { return FFldValue; }
    // Stores the value and reads the saved filters again (UpdatedFltrList := false).
    void SetFldValue(const Variant &AValue);
    // The saved filters of this grid were changed in this run.
    bool UpdatedFltrList = false;

    // The commands of the tool bar.
    void New();
    void Open(qint64 AId);
    void Save();
    void SaveAs();
    void Rename();
    void Delete();

    TObj *Obj = nullptr;
    TFld *Fld = nullptr;
    TMyToolBar *MyToolBar = nullptr;
    TPnObjTree *PnFld = nullptr;
    TPnCon *PnCon = nullptr;
    TPnPar *PnPar = nullptr;
    TPnBotBtns *PnBotBtns = nullptr;
    TMyToolBtn *tbOpen = nullptr;
    TMyToolBtn *tbSave = nullptr;
    TFltrSaveList &FltrSaveList() const { return *FFltrSaveList; }

private:
    // Stores the edited filter as a new saved filter under AName (usable by its owner only), then shows it.
    void SaveNew(const QString &AName);
    void Ok();
    void ReloadList();
    void UpdateCaption();
    void CheckOpen();
    // The editor's own head values of a filter it saves: the grid's column, the owner.
    void SetHead(const QString &AName);

    std::unique_ptr<TFltrSaveList> FFltrSaveList;
    Variant FFldValue = Variant::null();
};
