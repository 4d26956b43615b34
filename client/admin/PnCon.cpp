/*
 * Shows a filter's condition tree in a tree view and edits it by drag-and-drop and deletion. Each
 * model item stores the address of its TFltrIt under FltrItRole: FltrItOf reads that address back,
 * and IndexOf searches the whole model for it. An edit first changes the filter through
 * FltrDropField or FltrDeleteNode, and then the model is patched in place, while ShowFltr rebuilds
 * the model from scratch. Event filters on the view, its viewport and the hint label send the
 * Delete key and drags to DeleteFocused and DropField. OnChange follows focus and structure
 * changes, and OnDrop follows a drop.
 */
#include "client/admin/PnCon.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/engine/FldTmpl.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrEdit.h"
#include "client/engine/FltrIt.h"
#include "client/workspace/Align.h"
#include "client/workspace/App.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QDateTime>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStandardItem>

namespace {

// The role one above Qt::UserRole under which AddNode stores each item's condition address as a
// quintptr.
constexpr int FltrItRole = Qt::UserRole + 1;

} // namespace

TPnCon::TPnCon(QWidget *AOwner) : TSPanel(AOwner), FFltr(std::make_unique<TFltr>())
{
    TWinTitle::CreateAll(this, QStringLiteral("Условия"));
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new TVTTreeModel(this);
    FModel->TextOf = [this](const QModelIndex &AIndex) { return vtGetText(AIndex); };
    Fvt->setModel(FModel);
    // Drops are enabled on the view and on its viewport, because item views receive drag events
    // through the viewport; DropOnly keeps nodes from being dragged out.
    Fvt->setAcceptDrops(true);
    Fvt->viewport()->setAcceptDrops(true);
    Fvt->setDragDropMode(QAbstractItemView::DropOnly);
    // The viewport's filter sees the drag events and the view's filter sees the key presses; both
    // are handled in eventFilter.
    Fvt->viewport()->installEventFilter(this);
    Fvt->installEventFilter(this);
    Fvt->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Fvt->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (OnChange)
            OnChange();
    });

    FPM = new QMenu(this);
    FPM->addAction(QStringLiteral("Удалить"), this, [this] {
        try {
            DeleteFocused();
        } catch (...) {
            ShowCurrentException(Fvt);
        }
    });
    connect(Fvt, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // The menu opens only over a focused node, since its one action deletes that node.
        if (FltrIt())
            FPM->popup(Fvt->viewport()->mapToGlobal(APos));
    });

    // The label is a child of the viewport so that it lies over the empty tree; it accepts drops
    // and is filtered too, so dropping on it works like dropping on empty space.
    FHint = new QLabel(QStringLiteral("Перетащите сюда поля"), Fvt->viewport());
    FHint->setAutoFillBackground(true);
    QPalette pal = FHint->palette();
    // The background takes the base colour so the label covers the view cleanly; only the text is
    // grey.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    pal.setColor(QPalette::WindowText, Qt::gray);
    FHint->setPalette(pal);
    FHint->adjustSize();
    FHint->move(112, 104);
    FHint->setAcceptDrops(true);
    FHint->installEventFilter(this);
    ShowHint();
}

TPnCon::~TPnCon()
{
    // Signals and filters are detached before the view is deleted, so its teardown calls nothing
    // back in this panel.
    Fvt->selectionModel()->disconnect(this);
    Fvt->viewport()->removeEventFilter(this);
    Fvt->removeEventFilter(this);
    FHint->removeEventFilter(this);
    // The tree goes before the filter whose nodes it refers to.
    delete Fvt;
}

TFltrIt *TPnCon::FltrItOf(const QModelIndex &AIndex)
{
    // An index without the role yields 0 and therefore null; otherwise this is the address that
    // AddNode stored.
    return AIndex.isValid() ? reinterpret_cast<TFltrIt *>(AIndex.data(FltrItRole).value<quintptr>()) : nullptr;
}

QModelIndex TPnCon::IndexOf(const TFltrIt *AFltrIt) const
{
    // With no rows, index(0, 0) would be invalid, so the search is skipped.
    if (!AFltrIt || FModel->rowCount() == 0)
        return {};
    // The search starts at the first top row and is recursive, so it covers the whole tree; the
    // hit limit of 1 stops at the first match.
    const QModelIndexList found = FModel->match(FModel->index(0, 0), FltrItRole,
                                                QVariant::fromValue(quintptr(AFltrIt)), 1,
                                                Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

TFltrIt *TPnCon::FltrIt() const
{
    return FltrItOf(Fvt->currentIndex());
}

bool TPnCon::DragMode() const { return Fvt->acceptDrops(); }

void TPnCon::SetDragMode(bool AOn)
{
    Fvt->setAcceptDrops(AOn);
    Fvt->viewport()->setAcceptDrops(AOn);
}

void TPnCon::ShowHint()
{
    // The hint is visible exactly while the model has no top-level row.
    FHint->setVisible(FModel->rowCount() == 0);
}

QStandardItem *TPnCon::AddNode(QStandardItem *AParent, TFltrIt *AFltrIt, bool ADeep)
{
    // Items are neither editable nor draggable, which keeps the view drop-only.
    auto *item = new QStandardItem;
    item->setData(QVariant::fromValue(quintptr(AFltrIt)), FltrItRole);
    item->setEditable(false);
    item->setDragEnabled(false);
    AParent->appendRow(item);
    // A non-root parent is expanded when it gets its first child, so a new group shows its
    // contents.
    if (AParent != FModel->invisibleRootItem() && AParent->rowCount() == 1)
        Fvt->expand(AParent->index());
    // A deep add mirrors the condition's whole subtree, in FltrItList order.
    if (ADeep)
        for (TFltrIt *child : AFltrIt->FltrItList)
            AddNode(item, child, true);
    return item;
}

void TPnCon::Clear()
{
    // Whether a node was focused is read first, because clearing the model loses the focus;
    // OnChange then fires once, and only if focus was actually lost.
    const bool hadFocus = Fvt->currentIndex().isValid();
    {
        // Selection signals are blocked so that clearing does not fire OnChange midway.
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->clear();
    }
    FFltr->Clear();
    ShowHint();
    if (hadFocus && OnChange)
        OnChange();
}

void TPnCon::ShowFltr()
{
    {
        // The model is rebuilt with selection signals blocked; OnChange then fires unconditionally
        // at the end.
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->clear();
    }
    // Painting is suspended while the tree is rebuilt.
    Fvt->setUpdatesEnabled(false);
    if (TFltrIt *root = FFltr->Root())
        AddNode(FModel->invisibleRootItem(), root, true);
    Fvt->expandAll();
    Fvt->setUpdatesEnabled(true);
    ShowHint();
    if (OnChange)
        OnChange();
}

void TPnCon::LoadFltr(qint64 AId)
{
    // Clear runs first, so a failed load leaves an empty tree and an empty filter.
    Clear();
    FFltr->LoadById(AId);
    // The display texts of the links' values.
    if (TFltrIt *root = FFltr->Root())
        root->ForEach([](TFltrIt *it) {
            // Only link conditions with a non-empty value and a known linked object get their
            // display text from the database.
            if (it->Fld() && it->Fld()->FldType() == ftFK && !it->Value().isEmpty() && it->Fld()->FKObj())
                it->RefValue = GetValueById(it->Fld()->FKObj(), it->Value());
        });
    ShowFltr();
}

void TPnCon::SetFocusFltrIt(TFltrIt *AFltrIt)
{
    const QModelIndex idx = IndexOf(AFltrIt);
    // A condition that has no node raises an error instead of moving the focus.
    if (!idx.isValid())
        RaiseErr(QStringLiteral("TPnCon.SetFltrIt: Условие фильтра не найдено."), this);
    Fvt->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    Fvt->scrollTo(idx);
}

void TPnCon::UpdateCurrent()
{
    const QModelIndex idx = Fvt->currentIndex();
    // Only the focused row is repainted; with no focus nothing happens.
    if (idx.isValid())
        FModel->Repaint(idx);
}

QString TPnCon::vtGetText(const QModelIndex &AIndex) const
{
    const TFltrIt *it = FltrItOf(AIndex);
    return it ? FltrItText(*it) : QString();
}

bool TPnCon::CanDrop(const QObject *ASource, const QMimeData *AData) const
{
    // The drag must come from PnFld's tree, either its view or its own drag data, and PnFld must
    // have a focused field.
    if (!PnFld || !(PnFld->SelfVT(ASource) || PnFld->DragFromHere(AData)) || !PnFld->Fld())
        return false;
    const TFld *fld = PnFld->Fld();
    // A link field whose target object is a tree is refused.
    return !(fld->FldType() == ftFK && fld->FKObj() && fld->FKObj()->Tree());
}

void TPnCon::DropField(const QModelIndex &ATarget)
{
    if (!PnFld || !PnFld->Fld())
        return;
    Fvt->setUpdatesEnabled(false);
    // The guard turns painting back on at every exit, exceptions included.
    struct Resume
    {
        TVT *vt;
        ~Resume() { vt->setUpdatesEnabled(true); }
    } resume{Fvt};
    TFltrIt *target = FltrItOf(ATarget);
    // Read before the drop, because the drop may turn this condition into a group.
    const bool wasCondition = target && target->Type_() != fitAnd && target->Type_() != fitOr;
    // Read before the drop, because the drop may create the root; with no root before, the new
    // node goes at the model's top.
    const bool hadRoot = FFltr->Root() != nullptr;
    TFltrIt *parent = nullptr;
    TFltrIt *added = FltrDropField(*FFltr, target, PnFld->Fld(), PnFld->Path(), QDateTime::currentDateTime(), &parent);
    QStandardItem *parentItem = FModel->invisibleRootItem();
    if (hadRoot) {
        // The item of the group that received the new node, found by the address returned through
        // parent.
        parentItem = FModel->itemFromIndex(IndexOf(parent));
        // If the group now holds 2 conditions but its item has no rows, it was a plain condition
        // until now. Example: dropping onto condition C gives C's item the copy as row 0 and the
        // new node as row 1.
        if ((wasCondition || !target) && parent->FltrItList.Count() == 2 && parentItem->rowCount() == 0) {
            // The condition became a group: its copy is the group's first child.
            AddNode(parentItem, parent->FltrItList[0], true);
            // Repainted because the node now shows a group instead of a condition.
            FModel->Repaint(parentItem->index());
        }
    }
    // The new node is added shallow: it is a fresh leaf.
    QStandardItem *item = AddNode(parentItem, added, false);
    Fvt->expand(parentItem->index());
    ShowHint();
    // Focusing the new node emits currentChanged, which runs OnChange before OnDrop.
    Fvt->selectionModel()->setCurrentIndex(item->index(), QItemSelectionModel::ClearAndSelect);
    if (OnDrop)
        OnDrop();
}

void TPnCon::DeleteFocused()
{
    TFltrIt *it = FltrIt();
    if (!it)
        return;
    // Deleting the root empties everything through Clear.
    if (it == FFltr->Root()) {
        Clear();
        return;
    }
    const QModelIndex idx = Fvt->currentIndex();
    const QModelIndex parentIdx = idx.parent();
    // The filter is changed first; the returned node is the group whose contents changed, or null.
    TFltrIt *changed = FltrDeleteNode(*FFltr, it);
    {
        // The row is removed with selection signals blocked; the focus is set explicitly below.
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->removeRow(idx.row(), parentIdx);
    }
    QStandardItem *parentItem = FModel->itemFromIndex(parentIdx);
    // If the group's list no longer matches its item's rows, the rows are rebuilt from the list.
    // Example: the list holds 2 conditions while the item kept 1 row, so both are re-added deep.
    if (changed && parentItem && changed->FltrItList.Count() != parentItem->rowCount()) {
        // The group took its only child's place: show its new children.
        parentItem->removeRows(0, parentItem->rowCount());
        for (TFltrIt *child : changed->FltrItList)
            AddNode(parentItem, child, true);
        Fvt->expand(parentIdx);
    }
    // A top-level parent index is invalid and has nothing to repaint.
    if (parentIdx.isValid())
        FModel->Repaint(parentIdx);
    // Focus moves to the parent; at top level the invalid index clears the focus.
    Fvt->selectionModel()->setCurrentIndex(parentIdx, QItemSelectionModel::ClearAndSelect);
    if (OnChange)
        OnChange();
}

bool TPnCon::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Delete acts only when a node is focused; the key is consumed even if deletion fails.
    if (AWatched == Fvt && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete && FltrIt()) {
        try {
            DeleteFocused();
        } catch (...) {
            ShowCurrentException(Fvt);
        }
        return true;
    }
    // Drag events from both the viewport and the hint label are judged by CanDrop and accepted as
    // a copy.
    if ((AWatched == Fvt->viewport() || AWatched == FHint) &&
        (AEvent->type() == QEvent::DragEnter || AEvent->type() == QEvent::DragMove || AEvent->type() == QEvent::Drop)) {
        auto *e = static_cast<QDropEvent *>(AEvent);
        if (!CanDrop(e->source(), e->mimeData())) {
            e->ignore();
            // A refused drag is consumed after ignore, so the view's own drop handling never runs.
            return true;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (AEvent->type() == QEvent::Drop) {
            // Positions on the hint are mapped into viewport coordinates. Empty space gives an
            // invalid index, which means dropping at the root.
            const QPoint pos = AWatched == FHint ? FHint->mapToParent(e->position().toPoint())
                                                 : e->position().toPoint();
            try {
                DropField(Fvt->indexAt(pos));
            } catch (...) {
                ShowCurrentException(Fvt);
            }
        }
        // Handled drag events are consumed so the view does not process them itself.
        return true;
    }
    return TSPanel::eventFilter(AWatched, AEvent);
}
