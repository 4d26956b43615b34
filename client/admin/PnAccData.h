#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <QModelIndex>

#include <memory>
#include <vector>

class QMenu;
class QStandardItem;
class TGrpUsrNode;
class TObj;
class TUOA;
class TVT;
class TVTTreeModel;
class TWinTitle;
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
class TPnAccData : public TSPanel
{
    Q_OBJECT
public:
    enum class TNodeType { ntSome, ntGrpUsr };
    enum class TCheckType { ctNone, ctCheckBox, ctRadio, ctButton };
    // What a node of the tree stands for; owned by the panel.
    struct TNodeClass
    {
        TNodeType NodeType = TNodeType::ntSome;
        TCheckType CheckType = TCheckType::ctNone;
        TAcc Acc;
        TGrpUsrNode *GrpUsrNode = nullptr;
        bool Modified = false;
        Variant RecId = Variant::null();
        QString ObjFld; // the UOA column the node edits
        QString Capt;
    };

    explicit TPnAccData(QWidget *AOwner);
    ~TPnAccData() override;

    // Builds the nodes; ARootGrpUsrNode is the user tree's root group (the tree is copied under the detailed level).
    void Init(TGrpUsrNode *ARootGrpUsrNode);
    void Save();

    const Variant &UsrId() const { return FUsrId; }
    void SetUsrId(const Variant &AUsrId);
    TObj *Obj() const { return FObj; }
    void SetObj(TObj *AObj);
    bool Modified() const;
    void SetModified(bool AOn);
    void SetCheckSupport(bool AOn);

    TUOA &UOA() const { return *m_uoa; }
    TVT *vt() const { return Fvt; }
    TVTTreeModel *Model() const { return FModel; }
    TWinTitle *WinTitle() const { return FWinTitle; }
    QMenu *pmGrp = nullptr;
    QMenu *pmUsr = nullptr;

    // The fixed nodes.
    QStandardItem *AddNode = nullptr, *NoOwnNode = nullptr, *OwnNode = nullptr, *OwnDetailNode = nullptr,
                  *TreeNode = nullptr, *AdvFltrNode = nullptr, *AdvFltrSetNode = nullptr, *ImportNode = nullptr,
                  *ExportNode = nullptr, *TmplDocNode = nullptr, *DoubleNode = nullptr;
    // The radio node of a level under NoOwnNode or OwnNode (null when none).
    QStandardItem *LevelNode(QStandardItem *AParent, TAcc AAcc) const;
    // The node of a group or user under OwnDetailNode (null when none).
    QStandardItem *GrpUsrItem(const TGrpUsrNode *AGrpUsrNode) const;
    TNodeClass *NodeClass(const QModelIndex &AIndex) const;
    // The text a node shows.
    QString NodeText(const QModelIndex &AIndex) const;
    // What a level menu's item does to the node whose button was pressed: the node takes the level, is marked
    // modified, and the level on owned rows becomes the detailed one.
    void SetGrpUsrLevel(QStandardItem *ANode, TAcc AAcc);
    // A click on a node's check mark (what the tree does when the user clicks it).
    void vtChecked(const QModelIndex &AIndex, bool AChecked);

private:
    QStandardItem *NewNode(QStandardItem *AParent, TCheckType ACheckType, TAcc AAcc, const QString &AObjFld,
                           const QString &ACapt = QString());
    void CopyGrpUsr(QStandardItem *AParent, TGrpUsrNode *ANode);
    void Reset();
    void Load();
    void Show();
    void ForEachGrpUsr(const std::function<void(QStandardItem *, TNodeClass *)> &AFn) const;
    void PopupLevelMenu(const QModelIndex &AIndex);

    TWinTitle *FWinTitle = nullptr;
    TVT *Fvt = nullptr;
    TVTTreeModel *FModel = nullptr;
    Variant FUsrId = Variant::null();
    TObj *FObj = nullptr;
    TGrpUsrNode *FRootGrpUsrNode = nullptr;
    QStandardItem *CheckedButtonNode = nullptr;
    std::unique_ptr<TUOA> m_uoa;
    std::vector<std::unique_ptr<TNodeClass>> m_nodeClasses;
};
