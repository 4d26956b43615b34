/*
 * Edits a formula Frml shown both as a text line and as a tree whose items carry their TFrmlIt
 * pointer under FrmlItRole. Menu commands and drags change Frml's nodes directly, then patch the
 * model and repaint the ancestors whose collapsed text depends on them. Enter in the text line
 * parses it into a new formula and rebuilds the whole tree. After every edit the text line is
 * rewritten from Frml. OK checks validity and trigger-destination fields before SetLftRgt numbers
 * the nodes.
 */
#include "client/admin/FmFrml.h"

#include "client/admin/FmCrdFrmlValue.h"
#include "client/admin/PnCtrlFrmlValue.h"
#include "client/admin/WinCtrlFrmlFldType.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/FrmlParser.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/workspace/App.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/FmSelFld.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/Abort.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItem>

namespace {

// The item data holds the node address as a quintptr; FrmlItOf and IndexOf convert between that
// value and the node.
constexpr int FrmlItRole = Qt::UserRole + 1;

// A drop counts as onto a node unless it is this close to the node's top or bottom edge.
int dropMargin(const QRect &ARect) { return qBound(2, ARect.height() / 5, 12); }

} // namespace

// The answer of one kind's dialog. Members left at ffNone, nullptr or ftNone mark parts PutContent
// must not write.
struct TFmFrml::TNodeContent
{
    TFrmlFunc Func = ffNone;
    TFld *Fld = nullptr;
    TFldList Path;
    TFldType FldType = ftNone;
    Variant Value = Variant::null();
};

TFmFrml::TFmFrml(const QString &ACaption) : TForm(nullptr)
{
    FormInit(this, true);
    resize(300, 300);
    setWindowTitle(ACaption);
    FPanel = new TSPanel(this);
    ::SetAlign(FPanel, TAlign::alClient);

    FTextEdit = new QLineEdit(FPanel);
    FTextEdit->setPlaceholderText(QStringLiteral("Текст формулы"));
    ::SetAlign(FTextEdit, TAlign::alTop);
    FTextEdit->installEventFilter(this);
    connect(FTextEdit, &QLineEdit::textEdited, this, [this] { FTextEdited = true; });

    Fvt = VTCreate(FPanel, TVT::vkTree, TAlign::alClient, 0);
    FModel = new TVTTreeModel(this);
    FModel->TextOf = [this](const QModelIndex &AIndex) -> QString {
        const TFrmlIt *it = FrmlItOf(AIndex);
        if (!it)
            return {};
        // A collapsed node is asked for its text with true, which is why expanding and collapsing
        // repaint the node.
        return it->Text(!Fvt->isExpanded(AIndex));
    };
    Fvt->setModel(FModel);
    Fvt->setDragEnabled(true);
    Fvt->setAcceptDrops(true);
    Fvt->viewport()->setAcceptDrops(true);
    Fvt->setDragDropMode(QAbstractItemView::DragDrop);
    Fvt->setDefaultDropAction(Qt::CopyAction);
    Fvt->setDropIndicatorShown(true);
    // The tree gets the Delete key and the viewport gets the drag events, both handled in
    // eventFilter.
    Fvt->installEventFilter(this);
    Fvt->viewport()->installEventFilter(this);
    connect(Fvt->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &ACurrent) { FFocusedFrmlIt = FrmlItOf(ACurrent); });
    connect(Fvt, &QTreeView::expanded, this, [this](const QModelIndex &AIndex) { FModel->Repaint(AIndex); });
    connect(Fvt, &QTreeView::collapsed, this, [this](const QModelIndex &AIndex) { FModel->Repaint(AIndex); });
    connect(Fvt, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) { ShowMenu(APos); });

    // The captions name the node kinds as the catalog names the columns of a formula node.
    TObj *frmlIt = ObjList().GetObjByTable(QStringLiteral("FRMLIT"));
    const QString funcName = frmlIt->GetFldByField(QStringLiteral("FRMLFUNC_ID"))->Name();
    const QString fldName = frmlIt->GetFldByField(QStringLiteral("FLD_ID_VALUE"))->Name();
    const QString valueName = frmlIt->GetFldByField(QStringLiteral("FRMLIT_VALUE"))->Name();
    // Wraps a menu command so any exception it throws is shown at the tree instead of leaving the
    // Qt slot.
    auto guarded = [this](std::function<void()> AWork) {
        return [this, AWork] {
            try {
                AWork();
            } catch (...) {
                ShowCurrentException(Fvt);
            }
        };
    };
    FPM = new QMenu(this);
    const QString add = QStringLiteral("Добавить \"%1\"");
    FPM->addAction(add.arg(funcName), this, guarded([this] { AddNode(nkFunc); }));
    FPM->addAction(add.arg(fldName), this, guarded([this] { AddNode(nkFld); }));
    FPM->addAction(add.arg(valueName), this, guarded([this] { AddNode(nkValue); }));
    FChangeMenu = FPM->addMenu(QStringLiteral("Изменить на"));
    FChangeMenu->addAction(funcName, this, guarded([this] { ChangeNode(nkFunc); }));
    FChangeMenu->addAction(fldName, this, guarded([this] { ChangeNode(nkFld); }));
    FChangeMenu->addAction(valueName, this, guarded([this] { ChangeNode(nkValue); }));
    // Delete must stay the last action of FPM: UpdateMenu reaches it as actions().last().
    FPM->addAction(QStringLiteral("Удалить"), this, guarded([this] { DeleteNode(); }));

    FPnBotBtns = new TPnBotBtns(this);
    FPnBotBtns->AddOkCancel([this](QObject *) { Ok(); }, [this](QObject *) { CancelCheck(); });
}

TFmFrml::~TFmFrml()
{
    // Disconnecting first keeps signals raised while the tree is destroyed from reaching this
    // half-destroyed form.
    Fvt->selectionModel()->disconnect(this);
    Fvt->disconnect(this);
    // The tree goes before the formula whose nodes it refers to.
    delete Fvt;
}

TFrmlIt *TFmFrml::FrmlItOf(const QModelIndex &AIndex)
{
    return AIndex.isValid() ? reinterpret_cast<TFrmlIt *>(AIndex.data(FrmlItRole).value<quintptr>()) : nullptr;
}

QStandardItem *TFmFrml::ItemOf(const TFrmlIt *AFrmlIt) const
{
    const QModelIndex idx = IndexOf(AFrmlIt);
    return idx.isValid() ? FModel->itemFromIndex(idx) : nullptr;
}

QModelIndex TFmFrml::IndexOf(const TFrmlIt *AFrmlIt) const
{
    if (!AFrmlIt)
        return {};
    // The search starts at the root item and recurses, returning the first item whose stored
    // address equals AFrmlIt.
    const QModelIndexList found = FModel->match(FModel->index(0, 0), FrmlItRole,
                                                QVariant::fromValue(quintptr(AFrmlIt)), 1,
                                                Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void TFmFrml::FocusFrmlIt(TFrmlIt *AFrmlIt)
{
    const QModelIndex idx = IndexOf(AFrmlIt);
    if (!idx.isValid())
        return;
    Fvt->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    Fvt->scrollTo(idx);
}

void TFmFrml::AddTreeNode(QStandardItem *AParent, TFrmlIt *AFrmlIt)
{
    auto *item = new QStandardItem;
    item->setData(QVariant::fromValue(quintptr(AFrmlIt)), FrmlItRole);
    item->setEditable(false);
    AParent->appendRow(item);
    for (TFrmlIt *child : AFrmlIt->FrmlItList)
        AddTreeNode(item, child);
}

void TFmFrml::ShowFrml()
{
    {
        // Clearing the model would report a current change naming freed items, so the signal is
        // blocked and the pointer is reset by hand.
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->clear();
    }
    FFocusedFrmlIt = nullptr;
    if (TFrmlIt *root = Frml.RootFrmlIt()) {
        AddTreeNode(FModel->invisibleRootItem(), root);
        ExpandPass(FModel->index(0, 0));
    }
    Fvt->scrollToTop();
    ShowText();
}

void TFmFrml::ShowText()
{
    FTextEdit->setText(Frml.Text());
    FTextEdited = false;
}

void TFmFrml::ApplyText()
{
    // Parsing into a separate formula leaves Frml and the tree untouched when the text has an
    // error.
    TFrml parsed;
    try {
        FrmlFromText(parsed, FTextEdit->text(), Obj);
    } catch (const EFrmlParse &e) {
        FTextEdit->setFocus();
        // The parse error's Position puts the cursor at the failing spot in the text.
        FTextEdit->setCursorPosition(e.Position);
        throw ExceptionPos(e.message(), FTextEdit);
    }
    Frml.Assign(parsed);
    ShowFrml();
    FModified = true;
}

// Example: for f(a, g(b, c)), f is expanded and a stays a visible row; g's children are all leaves
// and g is below the top, so g shows as one line. For h(k(x)), x collapses k and then h, since
// each has a single child.
void TFmFrml::ExpandPass(const QModelIndex &AIndex)
{
    const int n = FModel->rowCount(AIndex);
    if (n == 0) {
        // A leaf: the chain of single-child ancestors reads as one expression.
        QModelIndex p = AIndex.parent();
        for (; p.isValid() && FModel->rowCount(p) == 1; p = p.parent())
            Fvt->collapse(p);
        // A node below the top whose children are all leaves reads as one expression too.
        const QModelIndex parent = AIndex.parent();
        if (parent.isValid() && parent.parent().isValid() && FModel->rowCount(parent) >= 2) {
            bool allLeaves = true;
            for (int i = 0; i < FModel->rowCount(parent); ++i)
                allLeaves = allLeaves && FModel->rowCount(FModel->index(i, 0, parent)) == 0;
            if (allLeaves)
                Fvt->collapse(parent);
        }
        return;
    }
    // Expanding before the recursion lets collapses made by the leaves below win.
    Fvt->expand(AIndex);
    for (int i = 0; i < n; ++i)
        ExpandPass(FModel->index(i, 0, AIndex));
}

bool TFmFrml::Execute(QWidget *AParentPosition)
{
    ShowFrml();
    CenterForm(AParentPosition, this);
    Fvt->setFocus();
    return ShowModal() == mrOk;
}

// An empty formula allows the menu with nothing focused, so the first node can be added as the
// root.
bool TFmFrml::MenuAllowed() const { return FFocusedFrmlIt || !Frml.RootFrmlIt(); }

void TFmFrml::UpdateMenu()
{
    FChangeMenu->setEnabled(FFocusedFrmlIt != nullptr);
    FPM->actions().last()->setEnabled(FFocusedFrmlIt != nullptr);
}

void TFmFrml::ShowMenu(const QPoint &APos)
{
    if (!MenuAllowed())
        return;
    UpdateMenu();
    FPM->popup(Fvt->viewport()->mapToGlobal(APos));
}

bool TFmFrml::AskContent(TNodeKind AKind, TNodeContent &AContent)
{
    switch (AKind) {
    case nkFunc: {
        TFmSelVal fm;
        fm.Init(ObjList().GetObjByTable(QStringLiteral("FRMLFUNC")), nullptr, QString(), QString());
        // Cancelling or choosing no function leaves the node unchanged.
        if (!fm.Execute(Fvt) || fm.Value.isEmpty())
            return false;
        AContent.Func = DB().CodeToFrmlFunc(fm.Value);
        return true;
    }
    case nkFld: {
        TFmSelFld fm;
        fm.Init(Obj);
        if (!fm.Execute(Fvt))
            return false;
        AContent.Fld = fm.Fld();
        AContent.Path.Assign(fm.Path());
        return true;
    }
    case nkValue: {
        TFmCrdFrmlValue fm(ObjList().GetObjByTable(QStringLiteral("FRMLIT")), cmAdd);
        // The card only collects two values: no detail books, nothing stored.
        fm.NoDetail = true;
        fm.NoPost = true;
        fm.InitBySId(QStringLiteral("Value"));
        fm.SetDefaultValues(nullptr, Variant::null());
        if (!fm.Execute(Fvt))
            return false;
        TPnCtrlFrmlValue *pn = fm.PnCtrlFrmlValue();
        const Variant type = pn->WinCtrlFldType()->Value();
        // An empty type maps to ftNone, so PutContent writes neither type nor value.
        AContent.FldType = type.isEmpty() ? ftNone : DB().CodeToFldType(type);
        AContent.Value = pn->WinCtrlValue() ? pn->WinCtrlValue()->Value() : Variant::null();
        return true;
    }
    }
    return false;
}

void TFmFrml::ClearContent(TFrmlIt *AFrmlIt)
{
    // ChangeNode clears every part first, so a node switched to another kind keeps nothing of its
    // old content.
    AFrmlIt->SetFunc(ffNone);
    AFrmlIt->SetFldValue(nullptr);
    AFrmlIt->Path.Clear();
    AFrmlIt->SetHasPath(false);
    AFrmlIt->SetFldType(ftNone);
    AFrmlIt->SetValue(Variant::null());
}

void TFmFrml::PutContent(TFrmlIt *AFrmlIt, const TNodeContent &AContent)
{
    if (AContent.Func != ffNone)
        AFrmlIt->SetFunc(AContent.Func);
    if (AContent.Fld) {
        AFrmlIt->SetFldValue(AContent.Fld);
        AFrmlIt->Path.Assign(AContent.Path);
        // HasPath is set only when the field was picked through a non-empty path.
        AFrmlIt->SetHasPath(!AContent.Path.IsEmpty());
    }
    if (AContent.FldType != ftNone) {
        AFrmlIt->SetFldType(AContent.FldType);
        AFrmlIt->SetValue(AContent.Value);
    }
}

void TFmFrml::AddNode(TNodeKind AKind)
{
    TFrmlIt *parent = FFocusedFrmlIt;
    // Once a root exists, a node can be added only under a focused parent; with no root, the new
    // node becomes the root.
    if (!parent && Frml.RootFrmlIt())
        return;
    TNodeContent content;
    if (!AskContent(AKind, content))
        return;
    // The node is owned by the unique_ptr until Frml or the parent's list takes it; the raw
    // pointer is kept for the model item.
    auto node = std::make_unique<TFrmlIt>(ObjList());
    PutContent(node.get(), content);
    if (!parent) {
        TFrmlIt *root = node.get();
        Frml.SetRootFrmlIt(std::move(node));
        AddTreeNode(FModel->invisibleRootItem(), root);
    } else {
        TFrmlIt *added = parent->FrmlItList.Add(std::move(node));
        QStandardItem *parentItem = ItemOf(parent);
        AddTreeNode(parentItem, added);
        FModel->Repaint(parentItem->index());
        // The parent is expanded at its first child so the new node is visible; a parent that
        // already had children keeps its state.
        if (parentItem->rowCount() == 1)
            Fvt->expand(parentItem->index());
    }
    FModified = true;
    ShowText();
}

void TFmFrml::ChangeNode(TNodeKind AKind)
{
    TFrmlIt *node = FFocusedFrmlIt;
    if (!node)
        return;
    TNodeContent content;
    if (!AskContent(AKind, content))
        return;
    ClearContent(node);
    PutContent(node, content);
    // The node's text and, when collapsed, the texts of the expressions above it changed.
    for (QModelIndex i = IndexOf(node); i.isValid(); i = i.parent())
        FModel->Repaint(i);
    FModified = true;
    ShowText();
}

void TFmFrml::DeleteNode()
{
    TFrmlIt *node = FFocusedFrmlIt;
    if (!node)
        return;
    const QModelIndex idx = IndexOf(node);
    const QModelIndex parentIdx = idx.parent();
    FFocusedFrmlIt = nullptr;
    if (!parentIdx.isValid()) {
        {
            const QSignalBlocker block(Fvt->selectionModel());
            FModel->clear();
        }
        // Deleting the root empties the whole formula.
        Frml.Clear();
    } else {
        TFrmlIt *parent = FrmlItOf(parentIdx);
        // The row goes before the node is deleted, so no item ever holds a freed address.
        FModel->removeRow(idx.row(), parentIdx);
        parent->FrmlItList.Delete(node);
        for (QModelIndex i = parentIdx; i.isValid(); i = i.parent())
            FModel->Repaint(i);
    }
    // Removing the row may move the current item; the focused node is read back from the view.
    FFocusedFrmlIt = FrmlItOf(Fvt->currentIndex());
    FModified = true;
    ShowText();
}

bool TFmFrml::CanMove(TFrmlIt *ADragged, TFrmlIt *ATarget) const
{
    // A node cannot move onto itself, into its own subtree (the loop walks up from the target), or
    // at all if it is the root.
    if (!ADragged || !ATarget || ADragged == ATarget)
        return false;
    for (QModelIndex i = IndexOf(ATarget).parent(); i.isValid(); i = i.parent())
        if (FrmlItOf(i) == ADragged)
            return false;
    return IndexOf(ADragged).parent().isValid();
}

bool TFmFrml::MoveNode(TFrmlIt *ADragged, TFrmlIt *ATarget)
{
    if (!CanMove(ADragged, ATarget))
        return false;
    const QModelIndex from = IndexOf(ADragged);
    const QModelIndex fromParent = from.parent();
    TFrmlIt *oldParent = FrmlItOf(fromParent);
    // The row is taken and appended again, which comes back collapsed, so the dragged node's
    // expansion is remembered here.
    const bool wasExpanded = Fvt->isExpanded(from);
    std::unique_ptr<TFrmlIt> taken = oldParent->FrmlItList.Take(ADragged);
    // Both the node list and the model append at the end, so their orders stay equal.
    ATarget->FrmlItList.Add(std::move(taken));
    const QList<QStandardItem *> row = FModel->itemFromIndex(fromParent)->takeRow(from.row());
    QStandardItem *target = ItemOf(ATarget);
    target->appendRow(row);
    for (QModelIndex i = fromParent; i.isValid(); i = i.parent())
        FModel->Repaint(i);
    for (QModelIndex i = target->index(); i.isValid(); i = i.parent())
        FModel->Repaint(i);
    if (target->rowCount() == 1)
        Fvt->expand(target->index());
    if (wasExpanded)
        Fvt->expand(row.first()->index());
    ShowText();
    return true;
}

bool TFmFrml::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FTextEdit && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter reads the text into the tree (the dialog stays open).
            try {
                ApplyText();
            } catch (...) {
                ShowCurrentException(FTextEdit);
            }
            return true;
        }
    }
    if (AWatched == Fvt && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
        DeleteNode();
        return true;
    }
    if (AWatched == Fvt->viewport() &&
        (AEvent->type() == QEvent::DragMove || AEvent->type() == QEvent::DragEnter || AEvent->type() == QEvent::Drop)) {
        auto *e = static_cast<QDropEvent *>(AEvent);
        const QPoint pos = e->position().toPoint();
        const QModelIndex target = Fvt->indexAt(pos);
        const QRect r = Fvt->visualRect(target);
        // Example: a 20-pixel row has a margin of qBound(2, 4, 12) = 4, so the 4 pixels at each
        // edge count as between rows and the drop is refused; a 100-pixel row caps the margin at
        // 12.
        const bool onto = target.isValid() && pos.y() - r.top() >= dropMargin(r) && r.bottom() - pos.y() >= dropMargin(r);
        // The dragged node is taken to be the focused one, and only drags started in this tree are
        // accepted.
        const bool ok = e->source() == Fvt && onto && CanMove(FFocusedFrmlIt, FrmlItOf(target));
        if (AEvent->type() == QEvent::DragEnter) {
            // Entering is accepted for our own drags, so that moving over the nodes is reported.
            e->setAccepted(e->source() == Fvt);
            return true;
        }
        if (!ok) {
            // Ignoring DragMove and Drop refuses the spot; the view does nothing itself because
            // the event is consumed.
            e->ignore();
            return true;
        }
        // The tree moves the node itself; the view must neither copy nor remove anything.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (AEvent->type() == QEvent::Drop)
            MoveNode(FFocusedFrmlIt, FrmlItOf(target));
        return true;
    }
    return TForm::eventFilter(AWatched, AEvent);
}

void TFmFrml::Ok()
{
    // Text typed and not read yet counts as the formula.
    if (FTextEdited)
        ApplyText();
    // An empty formula is accepted without checks.
    if (Frml.IsEmpty())
        return;
    TFrmlIt *errIt = nullptr;
    QString errMsg;
    // For an invalid formula, the bad node is focused; any answer but Yes stops the OK through
    // Abort.
    if (!Frml.isValid(errIt, errMsg)) {
        FocusFrmlIt(errIt);
        if (MsgDlg(QStringLiteral("Формула имеет ошибку:\r\n") + errMsg + QStringLiteral("\r\n") +
                       QStringLiteral("Сохранить формулу с ошибкой?"),
                   TMsgDlgType::mtWarning, mbYes | mbCancel, this) != mrYes)
            Abort();
    }
    bool askAll = true;
    std::vector<TFrmlIt *> nodes;
    // The nodes are collected first, and then the questions are asked for them in the order
    // ForEach visits them.
    Frml.RootFrmlIt()->ForEach([&nodes](TFrmlIt *AIt) { nodes.push_back(AIt); });
    for (TFrmlIt *it : nodes) {
        if (!askAll)
            break;
        const TFld *fld = it->FldValue();
        // Only a field used directly, with an empty path, whose TriDst is above zero, triggers the
        // warning.
        if (!fld || !it->Path.IsEmpty() || fld->TriDst() <= 0)
            continue;
        FocusFrmlIt(it);
        const int answer = MsgDlg(
            QStringLiteral("Поле \"%1\" является полем-приемником.\r\nФормула не всегда будет реагировать на изменения "
                           "триггером в этом поле.\r\nПродолжить?")
                .arg(fld->Name()),
            TMsgDlgType::mtWarning, mbYes | mbCancel | mbYesToAll, this);
        // Yes to all silences the remaining warnings; Cancel stops the OK.
        if (answer == mrYesToAll)
            askAll = false;
        else if (answer != mrYes)
            Abort();
    }
    // The nodes are numbered only after every check has passed.
    Frml.SetLftRgt();
}

void TFmFrml::CancelCheck()
{
    // The question is asked only when the tree or the text line was changed.
    if ((FModified || FTextEdited) &&
        MsgDlg(QStringLiteral("Отменить изменения?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        Abort();
}

void TFmFrml::reject()
{
    try {
        CancelCheck();
    } catch (const EAbort &) {
        // A declined cancel ends in EAbort, which is swallowed here, so the form stays open.
        return;
    }
    TForm::reject();
}
