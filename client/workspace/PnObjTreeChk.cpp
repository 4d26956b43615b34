/*
 * Binds each field node to a column item (TTblIt) of a TTblTree by storing the column pointer
 * under ItemRole, next to the field pointer, and keeps nodes and columns in step. SetTblId drops
 * every binding and check mark, loads the column tree, and lets MatchItems walk it alongside the
 * model: it prepares and expands link nodes, checks leaf nodes and remembers the sort column.
 * CheckNode creates the missing column steps from the nearest bound ancestor, or the root, down to
 * the node. UncheckNode removes the column and prunes link steps that become empty. Renaming and
 * sorting edit the focused node's column and repaint it, and each change is reported to subclasses
 * through virtual hooks. The user's check-box clicks reach CheckNode and UncheckNode through the
 * model's OnUserCheck callback.
 */
#include "client/workspace/PnObjTreeChk.h"

#include "client/catalog/Fld.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Tbl.h"
#include "client/workspace/EditStrDlg.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "foundation/ExceptionPos.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStandardItem>

namespace {

// Distinct from the base's FldRole, which is UserRole + 1, so a node carries its field and its
// column side by side.
constexpr int ItemRole = Qt::UserRole + 2;

// Clears a flag for the lifetime of the guard, also when an error passes through.
class TFlagGuard
{
public:
    // Sets the flag on construction and resets it in the destructor. Loading() therefore stays
    // true exactly while SetTblId loads, and drops back even when MatchItems raises.
    explicit TFlagGuard(bool &AFlag) : m_flag(AFlag) { m_flag = true; }
    ~TFlagGuard() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

TPnObjTreeChk::TPnObjTreeChk(QWidget *AParent, TTblTree *ATblTree) : TPnObjTree(AParent)
{
    // When no tree is handed in, the panel creates and owns one, so FTblTree is never null
    // afterwards.
    FExtTblTree = ATblTree != nullptr;
    if (!ATblTree) {
        FOwnTblTree = std::make_unique<TTblTree>();
        ATblTree = FOwnTblTree.get();
    }
    FTblTree = ATblTree;

    Fpm = new QMenu(this);
    // The numbers passed to SortBy match its cases: 0 ascending, 1 descending, 2 no sort.
    Fpm->addAction(QStringLiteral("сортировка по возрастанию"), this, [this] { SortBy(0); });
    Fpm->addAction(QStringLiteral("сортировка по убыванию"), this, [this] { SortBy(1); });
    Fpm->addAction(QStringLiteral("убрать сортировку"), this, [this] { SortBy(2); });
    // The menu is shown only through ShowPopup, which checks PopupAllowed first.
    connect(Fvt, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) { ShowPopup(APos); });

    FMyToolBar = new TMyToolBar(this);
    // Every toolbar click gives focus back to the tree, so the current node and the F2 key act on
    // the tree again.
    FMyToolBar->OnBtnClick = [this](QObject *) { Fvt->setFocus(); };
    FMyToolBar->AddBtn(TBtnType::btEdit, QStringLiteral("Изменить"), [this](QObject *) { Rename(); });

    // User clicks on check boxes take the same path as calls from code, including the hooks and
    // the button update.
    FModel->OnUserCheck = [this](const QModelIndex &AIndex, bool AChecked) {
        if (AChecked)
            CheckNode(AIndex);
        else
            UncheckNode(AIndex);
    };
    // The filter sees key presses before the view does, so F2 can be taken for renaming.
    Fvt->installEventFilter(this);
    UpdateButtons();
}

TPnObjTreeChk::~TPnObjTreeChk()
{
    // The callback captures this. It is cleared here because the model is a child of the panel and
    // is destroyed only after this destructor has run.
    FModel->OnUserCheck = nullptr;
    Fvt->removeEventFilter(this);
}

void TPnObjTreeChk::SetObj(TObj *AObj)
{
    // The old nodes let go of their columns before the base class clears the model and rebuilds it
    // for AObj.
    SetTblId(Variant::null());
    TPnObjTree::SetObj(AObj);
    UpdateButtons();
}

Variant TPnObjTreeChk::TblId() const { return FTblTree->TblId; }

TTblIt *TPnObjTreeChk::NodeItem(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? reinterpret_cast<TTblIt *>(AIndex.data(ItemRole).value<quintptr>()) : nullptr;
}

void TPnObjTreeChk::SetNodeItem(const QModelIndex &AIndex, TTblIt *AItem)
{
    if (QStandardItem *item = ItemOf(AIndex))
        item->setData(QVariant::fromValue(quintptr(AItem)), ItemRole);
}

bool TPnObjTreeChk::NodeChecked(const QModelIndex &AIndex) const { return TVTTreeModel::Checked(AIndex); }

void TPnObjTreeChk::ClearNodes(const QModelIndex &AParent)
{
    for (int i = 0; i < FModel->rowCount(AParent); ++i) {
        const QModelIndex child = FModel->index(i, 0, AParent);
        SetNodeItem(child, nullptr);
        FModel->SetChecked(child, false);
        ClearNodes(child);
    }
}

void TPnObjTreeChk::SetTblId(const Variant &AValue)
{
    // The nodes let go of the columns before the column tree is read anew.
    ClearNodes(QModelIndex());
    // MatchItems expands exactly the link nodes that hold columns, so everything is collapsed
    // first. The sort node is forgotten because MatchItems sets it again.
    Fvt->collapseAll();
    FSortNode = QPersistentModelIndex();
    {
        TFlagGuard loading(FLoading);
        LoadTblTree(*FTblTree, AValue);
        SetChecks();
    }
    UpdateButtons();
}

void TPnObjTreeChk::SetChecks()
{
    if (!FTblTree->Root)
        return;
    MatchItems(FTblTree->Root.get(), QModelIndex());
    // The expansions may have scrolled the view, so it returns to the top.
    if (FModel->rowCount() > 0)
        Fvt->scrollTo(FModel->index(0, 0));
}

void TPnObjTreeChk::MatchItems(TTblIt *AParentItem, const QModelIndex &AParentNode)
{
    // Each column at this level is matched by field to a child of AParentNode. Those children
    // exist because the level was prepared before this recursion reached it.
    for (TTblIt *item : AParentItem->TblItList) {
        QModelIndex node;
        for (int i = 0; i < FModel->rowCount(AParentNode); ++i) {
            const QModelIndex child = FModel->index(i, 0, AParentNode);
            if (NodeFld(child) && NodeFld(child) == item->Fld()) {
                node = child;
                break;
            }
        }
        // RaiseErrFmt is expected to leave the function, so the columns bound and checked before
        // this point stay as they are.
        if (!node.isValid())
            RaiseErrFmt(QStringLiteral("TPnObjTreeTbl.SetChecks: Не удалось найти узел для поля %s."),
                        {item->Fld() ? item->Fld()->Name() : QString()}, this);
        SetNodeItem(node, item);
        // The node is already bound, so CheckNode adds no new column here; it only sets the mark,
        // repaints and calls ItemChecked, with Loading() true.
        if (!IsLink(node))
            CheckNode(node);
        // A column with a sort position becomes the sort node; when several have one, the last one
        // matched wins.
        if (!item->SortPos().isEmpty())
            FSortNode = node;
        if (IsLink(node)) {
            // Prepares the next level below the link node, so its own link children can be
            // expanded.
            PrepareLevel(ItemOf(node));
            MatchItems(item, node);
            Fvt->expand(node);
        }
    }
}

void TPnObjTreeChk::CheckNode(const QModelIndex &AIndex)
{
    if (!AIndex.isValid() || IsLink(AIndex) || !NodeFld(AIndex))
        return;
    // The nodes from AIndex up that have no column yet; the column above the topmost one receives them.
    QList<QModelIndex> chain;
    QModelIndex n = AIndex;
    for (; n.isValid() && !NodeItem(n); n = n.parent())
        chain.prepend(n);
    TTblIt *above = n.isValid() ? NodeItem(n) : nullptr;
    if (!above) {
        if (!FTblTree->Root)
            FTblTree->Root = std::make_unique<TTblIt>(ObjList());
        above = FTblTree->Root.get();
    }
    for (const QModelIndex &node : chain) {
        // Each step adds a child column under the previous one and binds it to its node, so later
        // checks below a bound link reuse it.
        above = above->AddChild(NodeFld(node));
        SetNodeItem(node, above);
    }
    FModel->SetChecked(AIndex, true);
    Repaint(AIndex);
    ItemChecked(NodeItem(AIndex), true);
    UpdateButtons();
}

void TPnObjTreeChk::UncheckNode(const QModelIndex &AIndex)
{
    // Only checked field nodes can be unchecked; link nodes and unchecked nodes are ignored.
    if (!AIndex.isValid() || IsLink(AIndex) || !NodeChecked(AIndex))
        return;
    TTblIt *item = NodeItem(AIndex);
    FModel->SetChecked(AIndex, false);
    // A checked node without a column only loses its mark.
    if (!item) {
        Repaint(AIndex);
        return;
    }
    ItemChecked(item, false);
    if (FSortNode == AIndex)
        FSortNode = QPersistentModelIndex();
    // The column goes, and so does every link step above it that is left without columns.
    QModelIndex node = AIndex;
    // Example: unchecking Название when it is Город's only column removes it from Город's list.
    // Город is then empty, so the loop moves up, unbinds Город and removes it from Клиент's list.
    // The loop stops at the first parent that still has columns, or at the root, which is reset
    // when it empties.
    while (node.isValid()) {
        TTblIt *it = NodeItem(node);
        TTblIt *parent = it ? it->Parent : nullptr;
        // Each visited node is unbound and repainted before the loop checks whether its parent is
        // still needed.
        SetNodeItem(node, nullptr);
        Repaint(node);
        if (!parent)
            break;
        parent->TblItList.Delete(it);
        if (parent == FTblTree->Root.get()) {
            if (parent->TblItList.IsEmpty())
                FTblTree->Root.reset();
            break;
        }
        if (!parent->TblItList.IsEmpty())
            break;
        node = node.parent();
    }
    UpdateButtons();
}

QString TPnObjTreeChk::vtGetText(const QModelIndex &AIndex) const
{
    QString text = TPnObjTree::vtGetText(AIndex);
    if (const TTblIt *item = NodeItem(AIndex)) {
        // Example: field Цена with column name Стоимость and a descending sort reads "Цена
        // (Стоимость) (сортировка по убыванию)".
        if (!item->Name().isEmpty())
            text = QStringLiteral("%1 (%2)").arg(text, item->Name());
        if (!item->SortPos().isEmpty())
            text = QStringLiteral("%1 (%2)").arg(text, item->Desc() ? QStringLiteral("сортировка по убыванию")
                                                                    : QStringLiteral("сортировка по возрастанию"));
    }
    return text;
}

void TPnObjTreeChk::vtFocusChanged(const QModelIndex &AIndex)
{
    TPnObjTree::vtFocusChanged(AIndex);
    UpdateButtons();
}

void TPnObjTreeChk::UpdateButtons()
{
    const QModelIndex cur = Fvt->currentIndex();
    // Any checkable node qualifies, checked or not: Rename checks an unchecked node before naming
    // it.
    if (TMyToolBtn *b = FMyToolBar->GetByBtnType(TBtnType::btEdit))
        b->setEnabled(!TblId().isEmpty() && cur.isValid() && TVTTreeModel::Checkable(cur));
}

void TPnObjTreeChk::Rename()
{
    TMyToolBtn *edit = FMyToolBar->GetByBtnType(TBtnType::btEdit);
    if (!edit || !edit->isEnabled())
        return;
    const QModelIndex cur = Fvt->currentIndex();
    TTblIt *item = NodeItem(cur);
    // The dialog starts with the column's caption, or with the path text when the node has no
    // column yet.
    QString text = item ? item->Capt() : PathText();
    if (!EditStrDlg(QStringLiteral("Переименование"), text, this))
        return;
    // Renaming an unchecked node checks it first, so there is a column to carry the name.
    if (!NodeChecked(cur))
        CheckNode(cur);
    item = NodeItem(cur);
    if (!item)
        return;
    item->SetName(text);
    Repaint(cur);
    ItemRenamed(item);
}

void TPnObjTreeChk::SortBy(int AHow)
{
    const QModelIndex cur = Fvt->currentIndex();
    TTblIt *item = NodeItem(cur);
    if (!item || !NodeChecked(cur))
        return;
    // There is only one sort column, so the previous sort node loses its position and is
    // repainted.
    if (FSortNode.isValid() && FSortNode != cur) {
        if (TTblIt *old = NodeItem(FSortNode))
            old->SetSortPos(Variant::null());
        Repaint(FSortNode);
    }
    switch (AHow) {
    case 0:
        // Position 0 is the only position used, because just one column sorts at a time.
        item->SetSortPos(0);
        item->SetDesc(false);
        break;
    case 1:
        item->SetSortPos(0);
        item->SetDesc(true);
        break;
    default: item->SetSortPos(Variant::null()); break;
    }
    // The focused node is remembered as the sort node even when option 2 has just cleared its
    // sort.
    FSortNode = cur;
    Repaint(cur);
    SortChanged(FSortNode);
}

bool TPnObjTreeChk::PopupAllowed() const
{
    // DisablePMSort clears FPMSort for good; no code here sets it back.
    return FPMSort && ShowChecks() && NodeChecked(Fvt->currentIndex());
}

void TPnObjTreeChk::ShowPopup(const QPoint &APos)
{
    if (PopupAllowed())
        Fpm->popup(Fvt->viewport()->mapToGlobal(APos));
}

bool TPnObjTreeChk::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // F2 is taken only when Изменить is enabled; otherwise the key passes on to the base filter
    // and the view.
    if (AWatched == Fvt && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_F2) {
        TMyToolBtn *edit = FMyToolBar->GetByBtnType(TBtnType::btEdit);
        if (edit && edit->isEnabled()) {
            Rename();
            return true;
        }
    }
    return TPnObjTree::eventFilter(AWatched, AEvent);
}

void TPnObjTreeChk::Save() { SaveTblTree(*FTblTree); }

void TPnObjTreeChk::Save(const Variant &ATblId) { SaveTblTree(*FTblTree, ATblId); }

void TPnObjTreeChk::SetShowChecks(bool AOn) { FModel->SetShowChecks(AOn); }

bool TPnObjTreeChk::ShowChecks() const { return FModel->ShowChecks(); }

void TPnObjTreeChk::DisablePMSort() { FPMSort = false; }

// Hooks for subclasses; the base class does nothing on check, rename or sort changes.
void TPnObjTreeChk::ItemChecked(TTblIt *, bool) {}

void TPnObjTreeChk::ItemRenamed(TTblIt *) {}

void TPnObjTreeChk::SortChanged(const QModelIndex &) {}
