/*
 * Shows a group tree (TTreeGrp) as a Qt tree and edits it: add, rename and delete from tool bar
 * buttons or Insert, F2 and Delete, reload on F5, and grid rows dropped onto a group. Init loads
 * the tree for an object, and Fill mirrors it into a QStandardItemModel whose items carry pointers
 * back to their tree items, so focus, search and edits go from model item to tree item. Each edit
 * is made in the tree first and then copied into the model without a full refill. Focus changes
 * reach OnChange; counting rows and deciding and handling drops are left to the OnCountRows,
 * OnDragOver and OnDragDrop callbacks.
 */
#include "client/workspace/PnTreeGrp.h"

#include "client/engine/TreeGrp.h"
#include "client/workspace/EditStrDlg.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/TblModel.h"
#include "client/workspace/VT.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStandardItemModel>

namespace {
// Each model item stores its TTreeGrpItem pointer as an integer under this role; ItemOf turns it
// back, and gives null for a null item.
constexpr int ItemRole = Qt::UserRole + 1;

TTreeGrpItem *ItemOf(const QStandardItem *AItem)
{
    return AItem ? reinterpret_cast<TTreeGrpItem *>(AItem->data(ItemRole).value<quintptr>()) : nullptr;
}
} // namespace

TPnTreeGrp::TPnTreeGrp(QWidget *AParent) : TSPanel(AParent), m_tree(std::make_unique<TTreeGrp>())
{
    m_toolBar = new TMyToolBar(this);
    // This runs on every button click and returns the keyboard to the tree.
    m_toolBar->OnBtnClick = [this](QObject *) { m_vt->setFocus(); };
    m_toolBar->AddBtn(TBtnType::btAdd, QStringLiteral("Добавить"), [this](QObject *) { AddGrp(); });
    m_toolBar->AddBtn(TBtnType::btEdit, QStringLiteral("Изменить"), [this](QObject *) { EditGrp(); });
    m_toolBar->AddBtn(TBtnType::btDel, QStringLiteral("Удалить"), [this](QObject *) { DeleteGrp(); });

    m_vt = VTCreate(this, TVT::vkTree, TAlign::alClient, beTop);
    m_model = new QStandardItemModel(this);
    m_vt->setModel(m_model);
    m_vt->setAcceptDrops(true);
    m_vt->setDropIndicatorShown(true);
    // Drag events arrive at the viewport and key events at the view, so the filter is installed on
    // both.
    m_vt->viewport()->setAcceptDrops(true);
    m_vt->installEventFilter(this);
    m_vt->viewport()->installEventFilter(this);
    // Captions change only through EditGrp, which also writes them to the tree.
    m_vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_vt->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
    m_tree->OnBeforeDelete = [this](TTreeGrpItem *it) {
        if (OnBeforeDelete)
            OnBeforeDelete(it);
    };
}

TPnTreeGrp::~TPnTreeGrp()
{
    // The view's signals must not reach OnChange while the panel goes.
    m_vt->selectionModel()->disconnect(this);
}

void TPnTreeGrp::Init(TObj *AObj)
{
    FObj = AObj;
    m_tree->Load(AObj);
    Fill();
}

void TPnTreeGrp::Fill(const Variant &AFocusId)
{
    // With the selection model's signals blocked, clearing and refocusing do not fire OnChange;
    // Reload calls it once afterwards.
    const QSignalBlocker block(m_vt->selectionModel());
    m_model->clear();
    if (TTreeGrpItem *root = m_tree->RootTreeItem()) {
        AddItems(m_model->invisibleRootItem(), root);
        // Row 0 of the model is the root group; expanding it shows the first level.
        m_vt->expand(m_model->index(0, 0));
        // A group is always focused, the root unless another is asked for: the grid beside shows its rows.
        QStandardItem *focus = AFocusId.isEmpty() ? nullptr : FindItem(m_model->invisibleRootItem(), AFocusId);
        FocusItem(focus ? focus : m_model->item(0));
    }
}

// Builds the model depth first, with children in the order Children() gives them.
void TPnTreeGrp::AddItems(QStandardItem *AParent, TTreeGrpItem *AItem)
{
    auto *item = new QStandardItem(AItem->Capt());
    item->setData(QVariant::fromValue(quintptr(AItem)), ItemRole);
    item->setEditable(false);
    item->setDropEnabled(true);
    AParent->appendRow(item);
    for (TTreeGrpItem *child : AItem->Children())
        AddItems(item, child);
}

TTreeGrpItem *TPnTreeGrp::FocusedItem() const
{
    return ItemOf(m_model->itemFromIndex(m_vt->currentIndex()));
}

Variant TPnTreeGrp::RecId() const
{
    TTreeGrpItem *it = FocusedItem();
    return it ? it->Id() : Variant::null();
}

// Depth-first search that returns the first item whose id equals AId; the root group is found as
// well, since it is a child of the invisible root.
QStandardItem *TPnTreeGrp::FindItem(QStandardItem *AFrom, const Variant &AId) const
{
    for (int i = 0; i < AFrom->rowCount(); ++i) {
        QStandardItem *child = AFrom->child(i);
        if (TTreeGrpItem *it = ItemOf(child); it && it->Id() == AId)
            return child;
        if (QStandardItem *found = FindItem(child, AId))
            return found;
    }
    return nullptr;
}

void TPnTreeGrp::FocusItem(QStandardItem *AItem)
{
    const QModelIndex idx = m_model->indexFromItem(AItem);
    m_vt->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    m_vt->scrollTo(idx);
}

bool TPnTreeGrp::SetFocusRecId(const Variant &AGrpId)
{
    // An empty id or an id not in the tree leaves the focus where it is and returns false.
    if (AGrpId.isEmpty())
        return false;
    QStandardItem *item = FindItem(m_model->invisibleRootItem(), AGrpId);
    if (!item)
        return false;
    FocusItem(item);
    return true;
}

void TPnTreeGrp::SetReadOnly(bool AOn)
{
    m_readOnly = AOn;
    // Besides the buttons, the Insert, Delete and F2 keys check m_readOnly in eventFilter.
    m_toolBar->SetEnabled(!AOn);
}

void TPnTreeGrp::AddGrp()
{
    // With no focused group the new group goes under the root; with no root nothing is added.
    TTreeGrpItem *parent = FocusedItem();
    if (!parent)
        parent = m_tree->RootTreeItem();
    if (!parent)
        return;
    QString name;
    if (!EditStrDlg(QStringLiteral("Добавление группы"), name, this))
        return;
    auto fresh = m_tree->CreateTreeItem();
    fresh->SetCapt(name);
    TTreeGrpItem *added = m_tree->Add(parent, std::move(fresh));
    // The root's model item is row 0; any other parent is looked up by id. AddItems appends, so
    // the new group is the parent's last child.
    QStandardItem *parentItem = parent == m_tree->RootTreeItem() ? m_model->item(0)
                                                                 : FindItem(m_model->invisibleRootItem(), parent->Id());
    AddItems(parentItem, added);
    m_vt->expand(m_model->indexFromItem(parentItem));
    FocusItem(parentItem->child(parentItem->rowCount() - 1));
}

void TPnTreeGrp::EditGrp()
{
    TTreeGrpItem *it = FocusedItem();
    if (!it)
        return;
    // The root cannot be renamed; the command stops with an error.
    if (it == m_tree->RootTreeItem())
        RaiseErr(QStringLiteral("Корневой элемент изменить нельзя."), this);
    QString name = it->Capt();
    if (!EditStrDlg(QStringLiteral("Изменение группы"), name, this))
        return;
    const QString old = it->Capt();
    it->SetCapt(name);
    // The caption is put back if the tree's update fails, so the tree item and the model still
    // agree; the model's text changes only after success.
    try {
        m_tree->Update(it);
    } catch (...) {
        it->SetCapt(old);
        throw;
    }
    m_model->itemFromIndex(m_vt->currentIndex())->setText(name);
}

void TPnTreeGrp::DeleteGrp()
{
    TTreeGrpItem *it = FocusedItem();
    if (!it)
        return;
    if (it == m_tree->RootTreeItem())
        RaiseErr(QStringLiteral("Корневой элемент удалить нельзя."), this);
    // The rows of the group and of its subgroups stay, without a group (they are shown under the root).
    const qint64 released = OnCountRows ? OnCountRows(it) : 0;
    const QString question = released > 0
                                 ? Format(QStringLiteral("Удалить группу?\r\nЗаписей, которые останутся без группы: %d."),
                                          {released})
                                 : QStringLiteral("Удалить группу?");
    if (MsgDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    QStandardItem *item = m_model->itemFromIndex(m_vt->currentIndex());
    QStandardItem *parent = item->parent();
    const int row = item->row();
    m_tree->Delete(it);
    // The focus goes to the next sibling, else the previous one, else the parent; for example,
    // deleting the second of four children focuses the third. It moves before removeRow, so the
    // current index never points at the removed item.
    QStandardItem *next = row + 1 < parent->rowCount() ? parent->child(row + 1)
                          : row > 0                    ? parent->child(row - 1)
                                                       : parent;
    FocusItem(next);
    parent->removeRow(row);
}

void TPnTreeGrp::Reload()
{
    // The focus is kept by id; when that group is gone, Fill focuses the root.
    const Variant focused = RecId();
    m_tree->Load(FObj);
    Fill(focused);
    if (OnChange)
        OnChange();
}

bool TPnTreeGrp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_vt && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        TBtnType type;
        // Insert, Delete and F2 click the matching button only when it is enabled and the panel is
        // not read-only; these keys are consumed either way, and other keys pass on.
        switch (ke->key()) {
        case Qt::Key_Insert: type = TBtnType::btAdd; break;
        case Qt::Key_Delete: type = TBtnType::btDel; break;
        case Qt::Key_F2: type = TBtnType::btEdit; break;
        case Qt::Key_F5:
            // Errors are shown here, so none leaves the key event handler.
            try {
                Reload();
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
            return true;
        default: return false;
        }
        TMyToolBtn *btn = m_toolBar->GetByBtnType(type);
        if (btn && btn->isEnabled() && !m_readOnly)
            btn->Click();
        return true;
    }
    if (watched == m_vt->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *de = static_cast<QDropEvent *>(event);
            // A drag is accepted only over a row, carrying grid rows (TTblModel's mime type), and
            // when OnDragOver agrees.
            const bool over = m_vt->indexAt(de->position().toPoint()).isValid();
            const bool ok = over && de->mimeData()->hasFormat(TTblModel::RowsMimeType()) && OnDragOver &&
                            OnDragOver(de->source(), de->mimeData());
            if (ok)
                de->acceptProposedAction();
            else
                de->ignore();
            // An ignored DragEnter would stop Qt from sending the DragMove events that decide row
            // by row, so entering between rows is accepted when OnDragOver agrees.
            if (event->type() == QEvent::DragEnter && !over && OnDragOver && OnDragOver(de->source(), de->mimeData()))
                de->acceptProposedAction(); // entering between rows: decided on move
            return true;
        }
        case QEvent::Drop: {
            auto *de = static_cast<QDropEvent *>(event);
            QStandardItem *target = m_model->itemFromIndex(m_vt->indexAt(de->position().toPoint()));
            // A drop needs a target row and OnDragOver's consent; otherwise it is refused.
            if (!target || !OnDragOver || !OnDragOver(de->source(), de->mimeData())) {
                de->ignore();
                return true;
            }
            de->acceptProposedAction();
            try {
                // OnDragDrop receives the focused group's id and the id of the group dropped onto;
                // its errors are shown, not passed out of the event.
                if (OnDragDrop)
                    OnDragDrop(RecId(), ItemOf(target)->Id());
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
            return true;
        }
        default:
            break;
        }
    }
    return TSPanel::eventFilter(watched, event);
}
