#pragma once

#include "client/workspace/SPanel.h"

#include <QModelIndex>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QMimeData;
class QStandardItem;
class TFltr;
class TFltrIt;
class TPnObjTree;
class TVT;
class TVTTreeModel;

// The condition tree of the filter editor: the edited filter (Fltr, owned) shown as a tree whose nodes refer to
// its conditions. Fields dragged from the field tree PnFld are dropped onto it (FltrDropField: onto empty space of
// an empty tree, onto a condition, which becomes a group, or onto a group); Delete or the popup menu's "Удалить"
// deletes the focused node (FltrDeleteNode). The hint "Перетащите сюда поля" shows while the tree is empty. UI
// thread only.
class TPnCon : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnCon(QWidget *AOwner);
    ~TPnCon() override;

    TFltr &Fltr() const { return *FFltr; }
    // The field tree drops come from (not owned).
    TPnObjTree *PnFld = nullptr;
    // The focused condition changed.
    std::function<void()> OnChange;
    // A field was dropped.
    std::function<void()> OnDrop;

    // Empties the tree and the filter and shows the hint.
    void Clear();
    // Loads a saved filter and shows it.
    void LoadFltr(qint64 AId);
    // Shows the filter as it is now (after it was changed in code).
    void ShowFltr();
    // Focuses the node of that condition; raises "TPnCon.SetFltrIt: Условие фильтра не найдено." when absent.
    void SetFocusFltrIt(TFltrIt *AFltrIt);
    // Repaints the focused node.
    void UpdateCurrent();
    // The focused node's condition, or null.
    TFltrIt *FltrIt() const;
    bool DragMode() const;
    void SetDragMode(bool AOn);

    // Whether a drag from ASource with AData may be dropped: it comes from PnFld's tree and its field is not a link
    // to a hierarchical object.
    bool CanDrop(const QObject *ASource, const QMimeData *AData) const;
    // Drops PnFld's focused field onto the node at ATarget (invalid: the root).
    void DropField(const QModelIndex &ATarget);
    // Deletes the focused node.
    void DeleteFocused();

    TVT *vt() const { return Fvt; }
    QLabel *Hint() const { return FHint; }
    QMenu *PopupMenu() const { return FPM; }
    QModelIndex IndexOf(const TFltrIt *AFltrIt) const;
    static TFltrIt *FltrItOf(const QModelIndex &AIndex);

protected:
    // The node's text.
    virtual QString vtGetText(const QModelIndex &AIndex) const;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QStandardItem *AddNode(QStandardItem *AParent, TFltrIt *AFltrIt, bool ADeep);
    void ShowHint();

    std::unique_ptr<TFltr> FFltr;
    TVT *Fvt = nullptr;
    TVTTreeModel *FModel = nullptr;
    QLabel *FHint = nullptr;
    QMenu *FPM = nullptr;
};
