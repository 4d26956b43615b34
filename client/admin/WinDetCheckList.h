#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TDep;
class TMyToolBar;
class TObj;
class TPageCon;
class TWinTitle;

// The editor of a detail book's tabs: the object's child links whose child object is not a catalog object, each
// with a check box (shown only with a detail book), and below them, titled "Порядок", one tab per checked link that
// the user can move. "Сохранить" rewrites the book's DETBKDEP rows in tab order (positions 0, 1, 2 ...) in one
// transaction.
class TWinDetCheckList : public TSPanel
{
    Q_OBJECT
public:
    TWinDetCheckList(QWidget *AOwner, QWidget *AParent);

    TObj *Obj() const { return FObj; }
    void SetObj(TObj *AObj);
    Variant DetBkId() const { return FDetBkId; }
    void SetDetBkId(const Variant &AValue);
    void SetTitle(const QString &ATitle);
    void Save();
    // The links of the tabs, in tab order.
    QList<TDep *> TabDeps() const;
    // Checks or unchecks the link's item (as a click does).
    void SetChecked(TDep *ADep, bool AChecked);

    TMyToolBar *MyToolBar = nullptr;
    QTreeWidget *vt = nullptr;
    TPageCon *pc = nullptr;
    TWinTitle *WinTitle = nullptr;
    TWinTitle *WinTitleTab = nullptr;

private:
    void ItemChanged(QTreeWidgetItem *AItem);
    void UpdateButtons();
    QTreeWidgetItem *ItemOf(TDep *ADep) const;

    TObj *FObj = nullptr;
    Variant FDetBkId = Variant::null();
    bool FLoading = false;
};
