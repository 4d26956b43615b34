/*
 * Mirrors a borrowed TTblTree as a tree of checkable fields and edits it as the boxes change.
 * Build fills the nodes and sets their check states from the existing columns; m_loading keeps
 * those programmatic changes from reaching ItemChanged. Afterwards every user check or uncheck
 * goes through ItemChanged to AddColumn or RemoveColumn. FindItem is the shared lookup that keeps
 * a column from being added twice. Columns reached through a link sit under one link-step item
 * beneath the root.
 */
#include "client/output/TmplFldTree.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/core/CodeEnums.h"

#include <QHeaderView>

namespace {

// Each node stores its TFld pointer under this role; FldOf reads it back.
constexpr int FldRole = Qt::UserRole + 1;

bool Shown(const TFld *AFld)
{
    // Virtual fields and primary keys are never offered as columns.
    return !AFld->Virt() && AFld->FldType() != ftPK;
}

} // namespace

TTmplFldTree::TTmplFldTree(QWidget *AParent) : QTreeWidget(AParent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Every check-state change, including those made by Build and CheckFocused, arrives here;
    // ItemChanged decides whether it should edit the column tree.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *AItem, int) { ItemChanged(AItem); });
}

TFld *TTmplFldTree::FldOf(const QTreeWidgetItem *AItem)
{
    return AItem ? static_cast<TFld *>(AItem->data(0, FldRole).value<void *>()) : nullptr;
}

void TTmplFldTree::Build(TObj *AObj, TTblTree *ATblTree)
{
    // Suppresses ItemChanged while setCheckState marks the existing columns, so that building does
    // not add or remove any.
    m_loading = true;
    clear();
    m_tree = ATblTree;
    if (AObj && ATblTree) {
        auto addNode = [&](QTreeWidgetItem *AParent, TFld *AFld, TFld *ALink) {
            auto *node = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(this);
            node->setText(0, AFld->Name());
            node->setData(0, FldRole, QVariant::fromValue<void *>(AFld));
            // A top-level link gets no check box, whether or not it points to an object. Fields
            // under a link are never links themselves, so every child node is checkable.
            const bool link = AFld->FldType() == ftFK && !ALink;
            if (!link) {
                node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
                node->setCheckState(0, FindItem(ALink, AFld) ? Qt::Checked : Qt::Unchecked);
            }
            return node;
        };
        for (TFld *fld : AObj->FldList) {
            if (!Shown(fld))
                continue;
            QTreeWidgetItem *node = addNode(nullptr, fld, nullptr);
            if (fld->FldType() == ftFK && fld->FKObj()) {
                bool any = false;
                for (TFld *sub : fld->FKObj()->FldList)
                    if (Shown(sub) && sub->FldType() != ftFK) {
                        QTreeWidgetItem *child = addNode(node, sub, fld);
                        any = any || child->checkState(0) == Qt::Checked;
                    }
                // A link opens only when one of its fields is already a column.
                node->setExpanded(any);
            }
        }
    }
    m_loading = false;
}

TTblIt *TTmplFldTree::FindItem(TFld *ALink, TFld *AFld) const
{
    if (!m_tree || !m_tree->Root)
        return nullptr;
    for (TTblIt *it : m_tree->Root->TblItList) {
        // A direct column is a root item with no children. This tells it apart from a link step
        // that has the same field.
        if (!ALink && it->Fld() == AFld && it->TblItList.IsEmpty())
            return it;
        if (ALink && it->Fld() == ALink)
            for (TTblIt *sub : it->TblItList)
                if (sub->Fld() == AFld)
                    return sub;
    }
    return nullptr;
}

TTblIt *TTmplFldTree::AddColumn(TFld *ALink, TFld *AFld)
{
    if (TTblIt *found = FindItem(ALink, AFld))
        return found;
    if (!m_tree->Root)
        m_tree->Root = std::make_unique<TTblIt>(ObjList());
    TTblIt *under = m_tree->Root.get();
    if (ALink) {
        TTblIt *step = nullptr;
        // Reuses the link step that already holds columns. Otherwise a new step for ALink is
        // created under the root.
        for (TTblIt *it : m_tree->Root->TblItList)
            if (it->Fld() == ALink && !it->TblItList.IsEmpty())
                step = it;
        if (!step) {
            step = m_tree->Root->TblItList.Add(std::make_unique<TTblIt>(ObjList()));
            step->Parent = m_tree->Root.get();
            step->SetFld(ALink);
        }
        under = step;
    }
    TTblIt *item = under->TblItList.Add(std::make_unique<TTblIt>(ObjList()));
    item->Parent = under;
    item->SetFld(AFld);
    return item;
}

void TTmplFldTree::RemoveColumn(TFld *ALink, TFld *AFld)
{
    TTblIt *item = FindItem(ALink, AFld);
    if (!item)
        return;
    // A link step left without columns goes too.
    TTblIt *parent = item->Parent;
    parent->TblItList.Delete(item);
    if (parent != m_tree->Root.get() && parent->TblItList.IsEmpty())
        m_tree->Root->TblItList.Delete(parent);
    if (m_tree->Root->TblItList.IsEmpty())
        m_tree->Root.reset();
}

void TTmplFldTree::ItemChanged(QTreeWidgetItem *AItem)
{
    if (m_loading || !m_tree || !(AItem->flags() & Qt::ItemIsUserCheckable))
        return;
    TFld *fld = FldOf(AItem);
    // A top-level node has no parent, and FldOf returns null for it, so the column is looked up
    // and added without a link.
    TFld *link = FldOf(AItem->parent());
    if (AItem->checkState(0) == Qt::Checked)
        AddColumn(link, fld);
    else
        RemoveColumn(link, fld);
}

bool TTmplFldTree::FocusedCheckable() const
{
    const QTreeWidgetItem *node = currentItem();
    return m_tree && node && (node->flags() & Qt::ItemIsUserCheckable);
}

TTblIt *TTmplFldTree::CheckFocused()
{
    if (!FocusedCheckable())
        return nullptr;
    QTreeWidgetItem *node = currentItem();
    // Checking fires itemChanged, which adds the column, so the lookup below finds it. An already
    // checked node simply returns its existing column.
    if (node->checkState(0) != Qt::Checked)
        node->setCheckState(0, Qt::Checked);
    return FindItem(FldOf(node->parent()), FldOf(node));
}
