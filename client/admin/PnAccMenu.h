#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

class QStandardItem;
class TObj;
class TVT;
class TVTTreeModel;

// The menus of one user (the "Главное меню" tab of the rights window): under "Данные" the objects of the user's
// data menu (UOA_MENU of the user's UOA row for the object), under "Отчеты" and "Настройки" the user's menu
// columns of USR.
//
//   TPnAccMenu pn(parent);
//   pn.Init();
//   pn.SetUsrId(userId);   // saves the previous user's changes first
//
// Changes are written when the user changes (or Save is called), in one transaction; a failed save rolls back,
// raises, and leaves the panel on its user with its checks. An object checked for a user without UOA row gets a
// new row (no levels, default flags). UI thread only.
class TPnAccMenu : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnAccMenu(QWidget *AOwner);
    ~TPnAccMenu() override;

    void Init();
    void Save();
    const Variant &UsrId() const { return FUsrId; }
    void SetUsrId(const Variant &AUsrId);

    TVT *vt() const { return Fvt; }
    TVTTreeModel *Model() const { return FModel; }
    QStandardItem *DataNode = nullptr, *RepNode = nullptr, *SetNode = nullptr;
    // The node of an object or of a USR column (null when none).
    QStandardItem *ObjNode(const TObj *AObj) const;
    QStandardItem *FieldNode(const QString &AField) const;
    // What a click on a node's check box does.
    void SetNodeChecked(QStandardItem *ANode, bool AChecked);

private:
    void ForEachNode(const std::function<void(QStandardItem *)> &AFn) const;

    TVT *Fvt = nullptr;
    TVTTreeModel *FModel = nullptr;
    Variant FUsrId = Variant::null();
};
