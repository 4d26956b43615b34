/*
 * Builds a field tree in a TVTTreeModel in which each item keeps its TFld pointer under FldRole.
 * Only non-link fields are checkable, and link fields open into the fields of their target object.
 * Levels load lazily: PrepareLevel gives each link child its target's fields one level ahead,
 * first in SetObj and then on every expand. AddFields leaves out virtual fields, fields hidden
 * from tables, secret fields, and any link already on the way down, which keeps self-referencing
 * objects from recursing. Focus changes rebuild FFld and FPath from the node's ancestors, and
 * PathText renders them. FindNode and FocusNode locate and select a node by its field chain.
 * Dragging stays off until SetDragMode.
 */
#include "client/workspace/PnObjTree.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/engine/SecretFld.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"

#include <QStandardItem>

namespace {

constexpr int FldRole = Qt::UserRole + 1;

} // namespace

TPnObjTree::TPnObjTree(QWidget *AParent) : TSPanel(AParent)
{
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new TVTTreeModel(this);
    // The model asks the panel for every node's text, so a subclass overriding vtGetText changes
    // what all nodes show.
    FModel->TextOf = [this](const QModelIndex &AIndex) { return vtGetText(AIndex); };
    Fvt->setModel(FModel);
    Fvt->setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(Fvt->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &ACurrent) { vtFocusChanged(ACurrent); });
    // Expanding a node loads the next level below it: its link children receive their target's
    // fields now, so they already show an expander before they are opened.
    connect(Fvt, &QTreeView::expanded, this, [this](const QModelIndex &AIndex) {
        if (QStandardItem *item = ItemOf(AIndex))
            PrepareLevel(item);
    });
    connect(Fvt, &QTreeView::doubleClicked, this, [this](const QModelIndex &) {
        if (OnDblClick)
            OnDblClick();
    });
}

TPnObjTree::~TPnObjTree()
{
    // The view's signals must not reach the handlers while the panel goes.
    Fvt->selectionModel()->disconnect(this);
    Fvt->disconnect(this);
}

QStandardItemModel *TPnObjTree::Model() const { return FModel; }

QStandardItem *TPnObjTree::ItemOf(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? FModel->itemFromIndex(AIndex) : nullptr;
}

TFld *TPnObjTree::NodeFld(const QStandardItem *AItem)
{
    return AItem ? reinterpret_cast<TFld *>(AItem->data(FldRole).value<quintptr>()) : nullptr;
}

TFld *TPnObjTree::NodeFld(const QModelIndex &AIndex)
{
    return AIndex.isValid() ? reinterpret_cast<TFld *>(AIndex.data(FldRole).value<quintptr>()) : nullptr;
}

bool TPnObjTree::IsLink(const QModelIndex &AIndex)
{
    const TFld *fld = NodeFld(AIndex);
    return fld && fld->FldType() == ftFK;
}

void TPnObjTree::SetObj(TObj *AObj)
{
    {
        // Clearing moves the current index. Blocking the selection model keeps vtFocusChanged from
        // running mid-reset; FFld and FPath are reset by hand instead.
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->clear();
    }
    FFld = nullptr;
    FPath.Clear();
    if (AObj) {
        Fvt->setUpdatesEnabled(false);
        AddFields(FModel->invisibleRootItem(), AObj);
        // The first level is filled and then its links are prepared, so top-level link nodes can
        // be expanded at once.
        PrepareLevel(FModel->invisibleRootItem());
        Fvt->setUpdatesEnabled(true);
    }
    FObj = AObj;
}

void TPnObjTree::AddFields(QStandardItem *ANode, TObj *AObj)
{
    // The link fields on the way from the first level down to ANode: a link back to one of them is not offered.
    TFldList chain;
    // Walks up to the invisible root collecting the fields of ANode and its ancestors. Example: a
    // Клиент object with link Родитель back to Клиент shows Родитель at level one. Under that node
    // the chain is {Родитель}, so Родитель is not added again and the nesting stops.
    for (QStandardItem *n = ANode; n && n != FModel->invisibleRootItem(); n = n->parent())
        chain.Add(NodeFld(n));
    for (TFld *fld : AObj->FldList) {
        // A password hash is offered nowhere: not as a column, a filter condition, a report axis or a placeholder.
        if (fld->Virt() || fld->NoTbl() || IsSecretFld(fld))
            continue;
        // Only link fields are tested against the chain; ordinary fields appear at every level.
        if (fld->FldType() == ftFK && chain.IndexOf(fld) >= 0)
            continue;
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue(quintptr(fld)), FldRole);
        // Link nodes get no check box; they are only steps toward the fields below.
        item->setData(fld->FldType() != ftFK, TVTTreeModel::CheckableRole);
        item->setEditable(false);
        item->setDropEnabled(false);
        ANode->appendRow(item);
    }
}

void TPnObjTree::PrepareLevel(QStandardItem *ANode)
{
    for (int i = 0; i < ANode->rowCount(); ++i) {
        QStandardItem *child = ANode->child(i);
        TFld *fld = NodeFld(child);
        // The rowCount() == 0 test keeps repeated expands from adding the fields twice. A link
        // without FKObj stays a leaf.
        if (fld && fld->FldType() == ftFK && child->rowCount() == 0 && fld->FKObj())
            AddFields(child, fld->FKObj());
    }
}

QString TPnObjTree::vtGetText(const QModelIndex &AIndex) const
{
    const TFld *fld = NodeFld(AIndex);
    return fld ? fld->Name() : QString();
}

void TPnObjTree::vtFocusChanged(const QModelIndex &AIndex)
{
    FFld = NodeFld(AIndex);
    FPath.Clear();
    if (!FFld)
        return;
    QList<TFld *> up;
    // Ancestors are prepended, so FPath runs from the first level down. The focused field itself
    // is kept only in FFld, not in FPath.
    for (QModelIndex p = AIndex.parent(); p.isValid(); p = p.parent())
        up.prepend(NodeFld(p));
    for (TFld *f : up)
        FPath.Add(f);
}

QString TPnObjTree::PathText() const
{
    // Example: with Path {Клиент, Город} and field Название, the text is "Клиент>Город>Название".
    return FFld ? FPath.TextPath() + FFld->Name() : QString();
}

bool TPnObjTree::SelfVT(const QObject *AObject) const
{
    // The viewport counts too, because mouse and drop events arrive at the viewport rather than at
    // the view.
    return AObject && (AObject == Fvt || AObject == Fvt->viewport());
}

bool TPnObjTree::DragFromHere(const QMimeData *AData) const
{
    return FModel->IsFrom(AData);
}

bool TPnObjTree::DragMode() const { return Fvt->dragEnabled(); }

void TPnObjTree::SetDragMode(bool AOn)
{
    Fvt->setDragEnabled(AOn);
    // DragOnly lets nodes leave the tree but never accepts drops into it.
    Fvt->setDragDropMode(AOn ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

QModelIndex TPnObjTree::FindNode(const QList<TFld *> &AChain) const
{
    QModelIndex parent;
    for (TFld *fld : AChain) {
        QModelIndex found;
        // Descends one level per field, taking the first child with that field. An empty chain
        // leaves parent invalid, so the result is invalid.
        for (int i = 0; i < FModel->rowCount(parent); ++i) {
            const QModelIndex child = FModel->index(i, 0, parent);
            if (NodeFld(child) == fld) {
                found = child;
                break;
            }
        }
        if (!found.isValid())
            return {};
        parent = found;
    }
    return parent;
}

void TPnObjTree::FocusNode(const QModelIndex &AIndex)
{
    // Setting the current index emits currentChanged, so vtFocusChanged updates Fld and Path as
    // for a user click.
    Fvt->selectionModel()->setCurrentIndex(AIndex, QItemSelectionModel::ClearAndSelect);
    Fvt->scrollTo(AIndex);
}

void TPnObjTree::Repaint(const QModelIndex &AIndex) { FModel->Repaint(AIndex); }
