#pragma once

#include "client/workspace/SPanel.h"

#include <functional>
#include <memory>

class QStandardItem;
class QStandardItemModel;
class TGrpUsrNode;
class TVT;
class TWinTitle;

// The tree of user groups with their visible users, from which the rights window and the filters window choose
// whose rights they edit. Owns the model (RootGrpUsrItem); each shown node refers to its TGrpUsrNode.
//
//   TPnUsr pn(parent);
//   pn.Init();
//   pn.OnChange = [&] { show(pn.GrpUsrNode()); };
//
// UI thread only; Init raises the loading errors of the group hierarchy.
class TPnUsr : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnUsr(QWidget *AOwner);
    ~TPnUsr() override;

    // Titles the panel with the plural name of the users object, loads the groups and users and shows them.
    void Init();
    // Focuses the tree.
    void SetFocus2();

    // The focused node (null when none).
    TGrpUsrNode *GrpUsrNode() const { return FGrpUsrNode; }
    TGrpUsrNode *RootGrpUsrItem() const { return m_root.get(); }
    // Called after the focused node changed, with GrpUsrNode already set.
    std::function<void()> OnChange;

    TVT *vt() const { return Fvt; }
    TWinTitle *WinTitle() const { return FWinTitle; }
    // Focuses the node showing that group or user.
    void FocusNode(const TGrpUsrNode *ANode);

private:
    void AddNode(QStandardItem *AParent, TGrpUsrNode *ANode);
    void FocusChanged(const QModelIndex &AIndex);

    TWinTitle *FWinTitle = nullptr;
    TVT *Fvt = nullptr;
    QStandardItemModel *FModel = nullptr;
    TGrpUsrNode *FGrpUsrNode = nullptr;
    std::unique_ptr<TGrpUsrNode> m_root;
};
