#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <QList>
#include <QModelIndex>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QStandardItem;
class TGrpUsrNode;
class TVT;
class TVTTreeModel;
class TWinTitle;
struct TGrpUsrRightTables;

// The tree of a rights panel: check boxes and radio levels, and under the detailed level a copy of the user tree in
// which every group and user has a level button (a menu of the group levels or of the user levels). Levels are the
// values of the panel's own level type (TAcc for rows of objects, TAccF for filters) kept as ints; a group's "no
// access" and a user's "as the group" are the defaults, stored as the absence of a row. The subclass builds its
// nodes, reads and writes its own record, and says what a click on a check does. UI thread only.
class TPnAccTree : public TSPanel
{
    Q_OBJECT
public:
    enum class TNodeType { ntSome, ntGrpUsr };
    enum class TCheckType { ctNone, ctCheckBox, ctRadio, ctButton };
    // What a node of the tree stands for; owned by the panel.
    struct TNode
    {
        TNodeType NodeType = TNodeType::ntSome;
        TCheckType CheckType = TCheckType::ctNone;
        int Level = 0;
        TGrpUsrNode *GrpUsrNode = nullptr;
        bool Modified = false;
        Variant RecId = Variant::null(); // the group's or user's row of the detailed level
        QString Field;                   // the column the node edits
        QString Capt;
    };

    ~TPnAccTree() override;

    TVT *vt() const { return Fvt; }
    TVTTreeModel *Model() const { return FModel; }
    TWinTitle *WinTitle() const { return FWinTitle; }
    QMenu *pmGrp = nullptr;
    QMenu *pmUsr = nullptr;

    TNode *Node(const QModelIndex &AIndex) const;
    // The text a node shows.
    QString NodeText(const QModelIndex &AIndex) const;
    // The node of a group or user under the detailed level (null when none).
    QStandardItem *GrpUsrItem(const TGrpUsrNode *AGrpUsrNode) const;
    // What a level menu's item does to the node whose button was pressed: the node takes the level, is marked
    // modified, and the detailed level is chosen.
    void SetGrpUsrLevel(QStandardItem *ANode, int ALevel);
    // A click on a node's check mark (what the tree does when the user clicks it).
    virtual void vtChecked(const QModelIndex &AIndex, bool AChecked) = 0;
    bool Modified() const;
    void SetModified(bool AOn);

protected:
    // AGrpLevels and AUsrLevels fill the two level menus (their first entries are the defaults), named by ALevelName.
    TPnAccTree(QWidget *AOwner, const QString &ACaption, const QList<int> &AGrpLevels, const QList<int> &AUsrLevels,
               std::function<QString(int)> ALevelName);

    // Whether the level buttons of groups and users are live.
    virtual bool LevelsEditable() const;
    // The caption of a node that edits AField (empty: none).
    virtual QString FieldCaption(const QString &AField) const;

    void ClearNodes();
    QStandardItem *NewNode(QStandardItem *AParent, TCheckType ACheckType, int ALevel, const QString &AField,
                           const QString &ACapt = QString());
    // The groups and users of ANode's tree under ADetailNode, each at its default level.
    void CopyGrpUsr(QStandardItem *ADetailNode, TGrpUsrNode *ANode);
    void ForEachGrpUsr(const std::function<void(QStandardItem *, TNode *)> &AFn) const;
    // Every group and user back at its default level without a row.
    void ResetGrpUsr();
    // The stored levels of the groups and users (ALevelOf turns a level code into a level).
    void LoadGrpUsr(const TGrpUsrRightTables &ATables, const Variant &AParentId,
                    const std::function<int(const Variant &)> &ALevelOf);
    // Writes the changed levels inside the caller's change transaction (ACodeOf turns a level into its code).
    void SaveGrpUsr(const TGrpUsrRightTables &ATables, const Variant &AParentId,
                    const std::function<Variant(int)> &ACodeOf);
    // The rows' keys, to be put back after a failed save.
    std::vector<std::pair<TNode *, Variant>> GrpUsrRecIds() const;
    static void RestoreRecIds(const std::vector<std::pair<TNode *, Variant>> &AIds);

    TWinTitle *FWinTitle = nullptr;
    TVT *Fvt = nullptr;
    TVTTreeModel *FModel = nullptr;
    // The detailed level's node, under which the groups and users are; set by the subclass.
    QStandardItem *DetailLevelNode = nullptr;

    // Opens the level menu of a group's or user's node (when the levels are editable).
    void PopupLevelMenu(const QModelIndex &AIndex);

private:
    bool IsDefault(const TNode *ANode) const;
    int DefaultLevel(const TGrpUsrNode *AGrpUsrNode) const;

    std::function<QString(int)> FLevelName;
    int FGrpDefault = 0;
    int FUsrDefault = 0;
    QStandardItem *CheckedButtonNode = nullptr;
    std::vector<std::unique_ptr<TNode>> m_nodes;
};
