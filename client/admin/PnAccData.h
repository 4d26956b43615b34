#pragma once

#include "client/admin/PnAccTree.h"
#include "foundation/Variant.h"

#include <memory>

class QStandardItem;
class TGrpUsrNode;
class TObj;
class TUOA;
enum TAcc : int;

// The row rights of one user on one object (the "Данные" tab of the rights window): the level on rows without
// owner, the level on owned rows with, for the detailed level, one level per group and per user of the owner, and
// the object flags (adding, tree, advanced filter, import, export, document templates, duplicating). Edits a TUOA
// of its own and the UGA/UUA rows under it.
//
//   TPnAccData pn(parent);
//   pn.Init(pnUsr->RootGrpUsrItem());
//   pn.SetUsrId(userId);   // saves the previous selection's changes first
//   pn.SetObj(orders);
//
// Changes are kept until the user or the object changes (or Save is called): then they are written in one
// transaction. A failed save rolls back, raises, and leaves the panel on its selection with its marks. Saving the
// signed-in user's own rights updates that object's rights in the loaded catalog. UI thread only.
class TPnAccData : public TPnAccTree
{
    Q_OBJECT
public:
    explicit TPnAccData(QWidget *AOwner);
    ~TPnAccData() override;

    // Builds the nodes; ARootGrpUsrNode is the user tree's root group (the tree is copied under the detailed level).
    void Init(TGrpUsrNode *ARootGrpUsrNode);
    void Save();

    const Variant &UsrId() const { return FUsrId; }
    void SetUsrId(const Variant &AUsrId);
    TObj *Obj() const { return FObj; }
    void SetObj(TObj *AObj);
    void SetCheckSupport(bool AOn);

    TUOA &UOA() const { return *m_uoa; }

    // The fixed nodes.
    QStandardItem *AddNode = nullptr, *NoOwnNode = nullptr, *OwnNode = nullptr, *OwnDetailNode = nullptr,
                  *TreeNode = nullptr, *AdvFltrNode = nullptr, *AdvFltrSetNode = nullptr, *ImportNode = nullptr,
                  *ExportNode = nullptr, *TmplDocNode = nullptr, *DoubleNode = nullptr;
    // The radio node of a level under NoOwnNode or OwnNode (null when none).
    QStandardItem *LevelNode(QStandardItem *AParent, TAcc AAcc) const;
    void vtChecked(const QModelIndex &AIndex, bool AChecked) override;

protected:
    bool LevelsEditable() const override;
    QString FieldCaption(const QString &AField) const override;

private:
    void Reset();
    void Load();
    void Show();

    Variant FUsrId = Variant::null();
    TObj *FObj = nullptr;
    TGrpUsrNode *FRootGrpUsrNode = nullptr;
    std::unique_ptr<TUOA> m_uoa;
};
