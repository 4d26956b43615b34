#pragma once

#include "client/catalog/ObjValueList.h"
#include "client/workspace/Form.h"

class QStandardItemModel;
class TMyToolBar;
class TObj;
class TObjValue;
class TPnBotBtns;
class TVT;

// The editor of an object's value template: the fields whose values make up the text that stands for a record of
// the object, each shown as its path (every link's name followed by ">") and its name. "Добавить" (Insert) picks a
// field, also one reached through links, and appends it; "Удалить" (Delete) takes the focused one out after
// "Удалить поле?". Works on its own list: the caller copies the object's list in and, on OK, back.
//
//   TWinObjValue dlg(obj);
//   dlg.List.Assign(rec.TmplFldList);
//   if (dlg.Execute(button)) { rec.TmplFldList.Assign(dlg.List); rec.TmplFldList.Modified = true; }
//
// UI thread only.
class TWinObjValue : public TForm
{
    Q_OBJECT
public:
    explicit TWinObjValue(TObj *AObj);
    ~TWinObjValue() override;

    // Centred over AParentPosition, modal; true on OK.
    bool Execute(QWidget *AParentPosition);

    // The template being edited.
    TObjValueList List;

    void Add();
    void Delete();
    // The text a template field is shown with: "Клиент>Название".
    static QString Text(const TObjValue &AValue);
    TObjValue *Focused() const;
    void Focus(int ARow);

    TVT *vt() const { return Fvt; }
    TMyToolBar *MyToolBar() const { return FMyToolBar; }
    TPnBotBtns *PnBotBtns() const { return FPnBotBtns; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ShowList();

    TObj *FObj;
    TMyToolBar *FMyToolBar = nullptr;
    TVT *Fvt = nullptr;
    QStandardItemModel *FModel = nullptr;
    TPnBotBtns *FPnBotBtns = nullptr;
};
