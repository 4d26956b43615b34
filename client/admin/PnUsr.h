#pragma once

#include "client/engine/GrpUsrNode.h"
#include "client/workspace/SPanel.h"

#include <functional>
#include <memory>

class QMenu;
class QStandardItem;
class QStandardItemModel;
class TMyToolBar;
class TVT;
class TWinTitle;

// The tree of user groups with their visible users, from which the rights window and the filters window choose
// whose rights they edit. Owns the model (RootGrpUsrItem); each shown node refers to its TGrpUsrNode.
// With SetEditable (the rights window) a tool bar and the tree's context menu add, rename, move and delete groups
// and add, edit (the user card), move and delete users; the changes go through UsrAdmin and the user card's
// record, which keep the catalog sound. After a change the tree is loaded again: OnBeforeEdit runs before every
// change (raise to stop it), OnReloaded after the new tree is loaded and before the changed node is focused (the
// previous RootGrpUsrItem is still alive then).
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

    // Shows the tool bar and the context menu that change groups and users.
    void SetEditable();
    TMyToolBar *ToolBar() const { return FToolBar; }
    // The context menu's items for the focused node (the one menu of the tree).
    void FillMenu(QMenu *AMenu);
    std::function<void()> OnBeforeEdit;
    std::function<void()> OnReloaded;

    // The editing commands (also the items of the tool bar and the menu). Each asks what it needs, changes the
    // database and shows the new tree; errors are raised.
    void AddGrp();
    void AddUsr();
    // Renames the focused group or opens the focused user's card.
    void EditNode();
    // Deletes the focused group or user after a question.
    void DeleteNode();
    // Moves the focused group or user into that group.
    void MoveNode(qint64 AGrpId);
    // Loads the tree again and focuses that group or user (else the focused node's group, else the root).
    void Reload(TGrpUsrNodeType AType, const Variant &AId);

protected:
    // Insert, F2 and Delete on the editable tree.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    TGrpUsrNode *FocusedGrp() const;
    void FillMoveMenu(QMenu *AMenu);
    void EditUsr(TGrpUsrNode *ANode);
    void Run(const std::function<void()> &ACommand);
    void AddNode(QStandardItem *AParent, TGrpUsrNode *ANode);
    void FocusChanged(const QModelIndex &AIndex);

    TWinTitle *FWinTitle = nullptr;
    TMyToolBar *FToolBar = nullptr;
    TVT *Fvt = nullptr;
    QStandardItemModel *FModel = nullptr;
    TGrpUsrNode *FGrpUsrNode = nullptr;
    std::unique_ptr<TGrpUsrNode> m_root;
};
