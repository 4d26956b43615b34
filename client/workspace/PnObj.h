#pragma once

#include "client/workspace/SPanel.h"

#include <QModelIndex>

#include <functional>

class QStandardItemModel;
class TDep;
class TObj;
class TSObj;
class TVT;
class TWinTitle;

// The tree of the user's objects (catalog objects left out) for windows that work per object, optionally with
// each object's child links below it. The focused node is either an object (Obj) or a link (Dep); OnChange follows
// the focus.
//
//   TPnObj pn(parent);
//   pn.ShowChilds = true;
//   pn.Init();
//   pn.OnChange = [&] { show(pn.ObjOrDep()); };
//
// Holds references into the catalog only. UI thread only.
class TPnObj : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnObj(QWidget *AParent);
    ~TPnObj() override;

    // Fills the tree from the catalog and titles the panel with the plural name of the object of table "OBJ".
    void Init();

    TObj *Obj() const { return FObj; }
    TDep *Dep() const { return FDep; }
    // The focused object, else the focused link (null when none).
    TSObj *ObjOrDep() const;

    std::function<void()> OnChange;
    // Also show each object's child links (set before Init).
    bool ShowChilds = false;

    TVT *vt() const { return Fvt; }
    TWinTitle *WinTitle() const { return FWinTitle; }
    // The node of an object or a link; invalid when not shown.
    QModelIndex NodeOf(const TSObj *AItem) const;

private:
    void FocusChanged(const QModelIndex &AIndex);

    TWinTitle *FWinTitle = nullptr;
    TVT *Fvt = nullptr;
    QStandardItemModel *FModel = nullptr;
    TObj *FObj = nullptr;
    TDep *FDep = nullptr;
};
