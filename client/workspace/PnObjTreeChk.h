#pragma once

#include "client/workspace/PnObjTree.h"
#include "foundation/Variant.h"

#include <memory>

class QMenu;
class TMyToolBar;
class TTblIt;
class TTblTree;

// The field tree with check boxes that builds and edits the column tree of a table view (TTblTree): checking a
// field adds its column (with the link steps leading to it), unchecking removes it (and the link steps left
// empty), "Изменить" (or F2) renames a column, the popup menu sorts by one column. Edits stay in TblTree in memory
// until the owner calls Save inside its transaction. Subclasses follow the user's edits through ItemChecked,
// ItemRenamed and SortChanged.
//
//   TPnObjTreeChk tree(parent);
//   tree.SetObj(orders);
//   tree.SetShowChecks(true);
//   tree.SetTblId(viewId);             // check marks from the stored view
//   ... the user edits ...
//   DB().StartTransaction(); tree.Save(); DB().CommitTransaction();
//
// Owns TblTree unless it was handed in. A stored view naming a field the tree does not offer raises
// "TPnObjTreeTbl.SetChecks: Не удалось найти узел для поля %s." (the marks set before stay). UI thread only.
class TPnObjTreeChk : public TPnObjTree
{
    Q_OBJECT
public:
    // With ATblTree null the panel keeps an empty column tree of its own.
    TPnObjTreeChk(QWidget *AParent, TTblTree *ATblTree = nullptr);
    ~TPnObjTreeChk() override;

    // Drops the view (SetTblId(Null)) and shows the fields of AObj.
    void SetObj(TObj *AObj) override;
    Variant TblId() const;
    // Loads the view's column tree (Null empties it) and sets the check marks from it.
    virtual void SetTblId(const Variant &AValue);
    // Writes the column tree (into view ATblId when given) in the caller's transaction.
    virtual void Save();
    void Save(const Variant &ATblId);

    void SetShowChecks(bool AOn);
    bool ShowChecks() const;
    // The tree no longer offers the sort menu.
    void DisablePMSort();
    // "Изменить" is enabled when a view is loaded and the focused node carries a check box.
    virtual void UpdateButtons();

    TTblTree *TblTree() const { return FTblTree; }
    TMyToolBar *MyToolBar() const { return FMyToolBar; }
    QMenu *PM() const { return Fpm; }
    bool Loading() const { return FLoading; }
    QModelIndex SortNode() const { return FSortNode; }
    // The column bound to the node (null when it has none).
    TTblIt *NodeItem(const QModelIndex &AIndex) const;
    bool NodeChecked(const QModelIndex &AIndex) const;

    // What the user does, callable from code: check or uncheck a node, rename the focused node's column (asks
    // with EditStrDlg), sort by the focused column (0 ascending, 1 descending, 2 no sort).
    void CheckNode(const QModelIndex &AIndex);
    void UncheckNode(const QModelIndex &AIndex);
    void Rename();
    void SortBy(int AHow);
    // The sort menu opens only with check support on and the focused node checked.
    bool PopupAllowed() const;

protected:
    QString vtGetText(const QModelIndex &AIndex) const override;
    void vtFocusChanged(const QModelIndex &AIndex) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // Notifications for subclasses; nothing here.
    virtual void ItemChecked(TTblIt *AItem, bool AChecked);
    virtual void ItemRenamed(TTblIt *AItem);
    virtual void SortChanged(const QModelIndex &ASortNode);

    // Binds the loaded column tree to the nodes.
    void SetChecks();

private:
    void SetNodeItem(const QModelIndex &AIndex, TTblIt *AItem);
    void ClearNodes(const QModelIndex &AParent);
    void MatchItems(TTblIt *AParentItem, const QModelIndex &AParentNode);
    void ShowPopup(const QPoint &APos);

    bool FExtTblTree = false;
    QMenu *Fpm = nullptr;
    TTblTree *FTblTree = nullptr;
    std::unique_ptr<TTblTree> FOwnTblTree;
    TMyToolBar *FMyToolBar = nullptr;
    bool FLoading = false;
    QPersistentModelIndex FSortNode;
    bool FPMSort = true;
};
