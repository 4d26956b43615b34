/*
 * Designs a card's layout: the card form is loaded in design mode into the client panel, and its
 * control tree is mirrored in a QTreeWidget whose items store TWinCtrl addresses. Arrow buttons,
 * rule check boxes, a type combo, a context menu, F2 and internal drag-and-drop edit both the
 * TCtrl data (its SetRect fields and the order of children) and the live widgets, then set
 * FModified. RefreshParams syncs the parameter panel with the focused node, and FRefreshing makes
 * SetRule ignore clicks while it runs. Positions follow a grid of 8 px horizontally and 22 px
 * rows, and Save writes the card inside one transaction.
 */
#include "client/admin/PnCrdDesig.h"

#include "client/catalog/Crd.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Frml.h"
#include "client/catalog/Obj.h"
#include "client/core/DB.h"
#include "client/engine/CrdSave.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/Align.h"
#include "client/workspace/EditStrDlg.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/ImageList.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinDetBk.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

namespace {

// These helpers depend on the enum order: editors are the contiguous range ctStrEdit..ctDateTime,
// and the string and number kinds are sub-ranges of it.
bool isEditor(TCtrlType t) { return t >= ctStrEdit && t <= ctDateTime; }
bool isMovable(TCtrlType t) { return t == ctPageCon || isEditor(t) || t == ctCheckBx || t == ctButtn; }
bool isSizableW(TCtrlType t) { return isMovable(t) && t != ctCheckBx; }
bool isSizableH(TCtrlType t) { return t == ctPageCon || t == ctStrMemo; }
bool isContainer(TCtrlType t) { return t == ctRoot || t == ctPageCon || t == ctTab; }
bool isStringKind(TCtrlType t) { return t >= ctStrEdit && t <= ctStrPhone; }
bool isLinkKind(TCtrlType t) { return t == ctObjEditBtn || t == ctObjComboBox; }
bool isTextLike(TCtrlType t) { return isStringKind(t) || isLinkKind(t); }
bool isNumber(TCtrlType t) { return t >= ctInteg && t <= ctNum184; }
bool mayReadOnly(TCtrlType t) { return isEditor(t) || t == ctCheckBx || t == ctButtn; }
bool mayMand(TCtrlType t) { return isEditor(t) || t == ctCheckBx; }

// An empty value counts as 0.
int iv(const Variant &v) { return v.isEmpty() ? 0 : int(v.toInt()); }

// Rows of a memo, rounded to the nearest, halves to even.
int memoRows(const TCtrl *c) { return int(std::nearbyint(double(iv(c->CHeight())) / 21.0)); }

// The one step below F in its column.
int nextTop(const TCtrl *F, int ATop)
{
    // Example: a memo at top 30 with height 42 spans 2 rows, so the next top is 30 + 44 = 74; any
    // other control gives 52.
    return F->CtrlType() == ctStrMemo ? ATop + memoRows(F) * 22 : ATop + 22;
}

// The top of a control's row: its own top, or for a control shown by its label alone the label's top less 3.
int rowTop(const TCtrl *c) { return isMovable(c->CtrlType()) ? iv(c->CTop()) : iv(c->LTop()) - 3; }

// The row after a control: below a memo or a page control by as many rows as it is high.
int rowBelow(const TCtrl *c)
{
    const TCtrlType t = c->CtrlType();
    if (t == ctPageCon)
        return iv(c->CTop()) + (iv(c->CHeight()) + 21) / 22 * 22;
    return nextTop(c, rowTop(c));
}

// The lowest control of a container (greatest row top, the last one wins a tie); null when it is empty.
const TCtrl *lastRow(const TCtrl *AContainer)
{
    // The >= comparison lets a later child win a tie.
    const TCtrl *last = nullptr;
    for (const TCtrl *c : AContainer->Children())
        if (!last || rowTop(c) >= rowTop(last))
            last = c;
    return last;
}

// A parameter-panel button's position and icon index; an entry's index in ArrowPos is also its
// TArrow value, as passed to Move.
struct Arrow
{
    int left, top, image;
};
const Arrow ArrowPos[10] = {{9, 48, 0},   {57, 48, 1},  {33, 24, 2},  {33, 72, 3},   {153, 48, 1},
                            {105, 48, 0}, {129, 72, 3}, {129, 24, 2}, {105, 120, 0}, {132, 120, 1}};

// A stored field the card's record items follow no longer has a control.
void unbindItem(TWinCtrl *w)
{
    // The control and all its descendants lose their record-item hooks.
    if (TRecItem *item = w->RecItem()) {
        item->OnChangeForWinCtrl = nullptr;
        item->ForCrd = false;
    }
    for (int i = 0; i < w->Count(); ++i)
        unbindItem(w->Items(i));
}

} // namespace

TPnCrdDesig::TPnCrdDesig(QWidget *AOwner) : TSPanel(AOwner)
{
    // Layout: the toolbar on top, a 228 px left panel with a splitter, and the card on the client
    // panel.
    MyToolBar = new TMyToolBar(this);
    ::SetAlign(MyToolBar, TAlign::alTop);
    MyToolBar->AddBtn(TBtnType::btSave, QStringLiteral("Сохранить"), [this](QObject *) { Save(); });

    LeftPanel = new TSPanel(this);
    LeftPanel->resize(228, LeftPanel->height());
    ::SetAlign(LeftPanel, TAlign::alLeft);
    SplitterCreate(this, TAlign::alLeft, 229);
    ClientPanel = new TSPanel(this);
    ClientPanel->setAutoFillBackground(true);
    ClientPanel->setBackgroundRole(QPalette::Base);
    ::SetAlign(ClientPanel, TAlign::alClient);

    // The tree takes the top 200 px of the left panel and the parameters fill the rest;
    // InternalMove lets nodes be dragged within it.
    vt = new QTreeWidget(LeftPanel);
    vt->setHeaderHidden(true);
    vt->setFrameShape(QFrame::NoFrame);
    vt->resize(vt->width(), 200);
    vt->setDragEnabled(true);
    vt->setAcceptDrops(true);
    vt->setDragDropMode(QAbstractItemView::InternalMove);
    vt->setContextMenuPolicy(Qt::CustomContextMenu);
    ::SetAlign(vt, TAlign::alTop);
    SplitterCreate(LeftPanel, TAlign::alTop, 201);
    ParamPanel = new TSPanel(LeftPanel);
    ParamPanel->setAutoFillBackground(true);
    ParamPanel->setBackgroundRole(QPalette::Base);
    ::SetAlign(ParamPanel, TAlign::alClient);
    PM = new QMenu(this);
    // The menu is rebuilt for each request and opens only when it has items; it has none when no
    // node is focused.
    connect(vt, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        QMenu *m = CreatePM();
        if (!m->isEmpty())
            m->popup(vt->viewport()->mapToGlobal(APos));
    });
    connect(vt, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *, QTreeWidgetItem *) {
        RefreshParams();
    });
    // The view's filter handles F2, and the viewport's filter handles drag events.
    vt->installEventFilter(this);
    vt->viewport()->installEventFilter(this);

    // The loop index is both the ArrowPos entry and the TArrow passed to Move.
    for (int i = 0; i < 10; ++i) {
        auto *b = new QPushButton(ParamPanel);
        b->setGeometry(ArrowPos[i].left, ArrowPos[i].top, 26, 26);
        b->setIcon(ImageList::Icon(ArrowPos[i].image));
        Arrows[i] = b;
        connect(b, &QPushButton::clicked, this, [this, i] {
            try {
                Move(TArrow(i));
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
        });
    }
    auto label = [this](const char *AText, int ALeft, int ATop) {
        auto *l = new QLabel(QString::fromUtf8(AText), ParamPanel);
        l->move(ALeft, ATop);
        return l;
    };
    label("Координаты", 15, 5);
    label("Размеры", 121, 5);
    // Two lines, clear of the buttons that start at 105.
    QLabel *pos = label("Позиция контрола", 9, 117);
    pos->setWordWrap(true);
    pos->resize(92, 2 * pos->fontMetrics().height() + 2);
    label("Тип контрола:", 8, 232);
    auto box = [this](const char *AText, int ATop) {
        auto *c = new QCheckBox(QString::fromUtf8(AText), ParamPanel);
        c->setGeometry(8, ATop, 228 - 16, 17);
        // Each box passes itself to SetRule, which maps it to a stored field.
        connect(c, &QCheckBox::clicked, this, [this, c](bool AOn) { SetRule(c, AOn); });
        return c;
    };
    cbROAdd = box("Только чтение при добавлении", 160);
    cbROEdt = box("Только чтение при изменении", 183);
    cbMand = box("Требовать заполнения", 206);
    cbCtrlType = new QComboBox(ParamPanel);
    cbCtrlType->move(8, 250);
    cbCtrlType->resize(228 - 16, cbCtrlType->sizeHint().height());
    // activated fires only on a user's choice, not when RefreshParams fills the combo; the item
    // data holds the TCtrlType value.
    connect(cbCtrlType, &QComboBox::activated, this, [this](int AIndex) {
        try {
            SetFocusedType(TCtrlType(cbCtrlType->itemData(AIndex).toInt()));
        } catch (...) {
            ShowException(std::current_exception(), this);
        }
    });
    // Loading a null id starts empty: nothing is shown and Save is disabled.
    SetCrdId(Variant::null());
}

TPnCrdDesig::~TPnCrdDesig()
{
    vt->removeEventFilter(this);
    vt->viewport()->removeEventFilter(this);
    // The tree is cleared before the form goes, because its items hold addresses of the form's
    // controls.
    vt->clear();
    FFmCrd.reset();
}

void TPnCrdDesig::SetTitle(const QString &ATitle)
{
    // The title bar is created on the first call; later calls only change its caption.
    if (!WinTitle)
        WinTitle = TWinTitle::CreateAll(this, ATitle);
    WinTitle->SetCaption(ATitle);
}

void TPnCrdDesig::SetCrdId(const Variant &AValue)
{
    // The prompt appears only for a loaded, modified card when the id changes; answering yes saves
    // first, and a failed save throws before the load.
    if (FModified && FFmCrd && AValue != FCrdId &&
        MsgDlg(Format(QStringLiteral("Карточка \"%s\" изменена. Сохранить изменения?"), {FFmCrd->Crd()->Name()}),
               TMsgDlgType::mtConfirmation, mbYes | mbNo, this) == mrYes)
        Save();
    // The load runs even for the same id, which reloads the card and drops unsaved edits.
    Load(AValue);
}

void TPnCrdDesig::Clear()
{
    vt->clear();
    FFmCrd.reset();
    FModified = false;
}

void TPnCrdDesig::Load(const Variant &AValue)
{
    // FCrdId stays null until the load succeeds, so a failure leaves the designer empty with Save
    // disabled.
    Clear();
    FCrdId = Variant::null();
    if (!AValue.isEmpty()) {
        auto fm = std::make_unique<TFmCrd>(nullptr, cmDesig);
        try {
            // On a load error the half-built form is freed by its unique_ptr, and the error is
            // rethrown positioned at this panel.
            fm->InitById(int(AValue.toInt()));
        } catch (const ExceptionPos &e) {
            RefreshParams();
            if (TMyToolBtn *b = MyToolBar->GetByBtnType(TBtnType::btSave))
                b->setEnabled(false);
            throw ExceptionPos(e.message(), this, e.inner());
        }
        fm->NoPost = true;
        fm->NoCancel = true;
        fm->SetFormParent(ClientPanel);
        fm->move(0, 0);
        FFmCrd = std::move(fm);
        vt->setUpdatesEnabled(false);
        // Painting is suspended while the whole control tree is mirrored.
        PutIntoTree(nullptr, 0, FFmCrd->PnCtrl()->RootWinCtrl());
        vt->setUpdatesEnabled(true);
        if (TWinDetBk *det = FFmCrd->WinDetBk())
            if (QWidget *w = FFmCrd->DetPanel())
                w->setEnabled(false), (void)det;
        FCrdId = AValue;
    }
    if (TMyToolBtn *b = MyToolBar->GetByBtnType(TBtnType::btSave))
        b->setEnabled(!FCrdId.isEmpty());
    RefreshParams();
}

TWinCtrl *TPnCrdDesig::DataOf(const QTreeWidgetItem *AItem) const
{
    // Reads back the address stored by PutIntoTree.
    return AItem ? reinterpret_cast<TWinCtrl *>(AItem->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem *TPnCrdDesig::ItemOf(const TWinCtrl *AWinCtrl) const
{
    // A depth-first search with an explicit stack over every item; it returns null when the
    // control has no node.
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < vt->topLevelItemCount(); ++i)
        stack << vt->topLevelItem(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeLast();
        if (DataOf(it) == AWinCtrl)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            stack << it->child(i);
    }
    return nullptr;
}

TWinCtrl *TPnCrdDesig::WinCtrlOf(const TCtrl *ACtrl) const
{
    return FFmCrd ? FFmCrd->PnCtrl()->GetWinCtrlByCtrl(ACtrl) : nullptr;
}

// AWhere: 0 after ARef (or as a top node), 1 first child, 2 last child.
QTreeWidgetItem *TPnCrdDesig::PutIntoTree(QTreeWidgetItem *ARef, int AWhere, TWinCtrl *AWinCtrl)
{
    QTreeWidgetItem *item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(AWinCtrl)));
    item->setText(0, NodeText(AWinCtrl));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // The root cannot be dragged, but every node accepts drops.
    if (AWinCtrl->CtrlType() != ctRoot)
        flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    if (!ARef)
        vt->addTopLevelItem(item);
    else if (AWhere == 1)
        ARef->insertChild(0, item);
    else if (AWhere == 2)
        ARef->addChild(item);
    else if (QTreeWidgetItem *p = ARef->parent())
        p->insertChild(p->indexOfChild(ARef) + 1, item);
    else
        vt->insertTopLevelItem(vt->indexOfTopLevelItem(ARef) + 1, item);
    TCtrl *c = AWinCtrl->Ctrl();
    // A control whose parent does not list it is inserted at the item's position among its
    // siblings (0 at top level), and the parent takes ownership.
    if (c->Parent && c->Parent->IndexOf(c) < 0)
        c->Parent->InsertChild(item->parent() ? item->parent()->indexOfChild(item) : 0, std::unique_ptr<TCtrl>(c));
    // Children are appended in Items order, so the tree follows the widget order.
    for (int i = 0; i < AWinCtrl->Count(); ++i)
        PutIntoTree(item, 2, AWinCtrl->Items(i));
    item->setExpanded(true);
    return item;
}

QString TPnCrdDesig::NodeText(TWinCtrl *AWinCtrl) const
{
    const TCtrlType t = AWinCtrl->CtrlType();
    // The root and page controls get fixed texts, and types from tab to button show their caption;
    // any other type raises.
    if (t == ctRoot)
        return QStringLiteral("Корень");
    if (t == ctPageCon)
        return QStringLiteral("Вкладки");
    if (t >= ctTab && t <= ctButtn)
        return AWinCtrl->Caption();
    RaiseErrFmt(QStringLiteral("TFmCrdDes.vtGetText: Неизвестный тип контрола \"%s\"."), {DB().CtrlTypeToName(t)});
}

TWinCtrl *TPnCrdDesig::FocusedData() const { return DataOf(vt->currentItem()); }

void TPnCrdDesig::Focus(TWinCtrl *AWinCtrl)
{
    // A control without a node only refreshes the parameters.
    if (QTreeWidgetItem *it = ItemOf(AWinCtrl)) {
        vt->setCurrentItem(it);
        it->setSelected(true);
    }
    RefreshParams();
}

void TPnCrdDesig::RefreshParams()
{
    // SetRule returns while this flag is set.
    FRefreshing = true;
    TWinCtrl *w = FocusedData();
    // Everything is disabled and unchecked first, and then enabled according to the focused
    // control.
    for (QPushButton *b : Arrows)
        b->setEnabled(false);
    for (QCheckBox *c : {cbROAdd, cbROEdt, cbMand}) {
        c->setEnabled(false);
        c->setChecked(false);
    }
    cbCtrlType->clear();
    cbCtrlType->setEnabled(false);
    if (w) {
        const TCtrl *c = w->Ctrl();
        const TCtrlType t = c->CtrlType();
        const bool label = c->HasLabel();
        for (TArrow a : {btLeft, btRigth, btTop, btBottom})
            Arrows[a]->setEnabled(isMovable(t) || label);
        for (TArrow a : {btWidthUp, btWidthDown})
            Arrows[a]->setEnabled(isSizableW(t));
        for (TArrow a : {btHeightUp, btHeightDown})
            Arrows[a]->setEnabled(isSizableH(t));
        for (TArrow a : {btCtrlLeft, btCtrlRigth})
            Arrows[a]->setEnabled(isMovable(t));
        if (TFld *f = c->Fld()) {
            const bool treeLink = f->FKObj() && f->FKObj()->Tree();
            // Primary keys and links to tree objects cannot change their read-only rules. A link
            // to a tree object, or a field that is NOT NULL, cannot change the mandatory rule.
            const bool locked = f->FldType() == ftPK || treeLink;
            cbROAdd->setEnabled(!locked);
            cbROEdt->setEnabled(!locked);
            cbMand->setEnabled(!f->NotNull() && !treeLink);
        } else {
            cbROAdd->setEnabled(mayReadOnly(t));
            cbROEdt->setEnabled(mayReadOnly(t));
            cbMand->setEnabled(mayMand(t));
        }
        cbROAdd->setChecked(c->ROAdd());
        cbROEdt->setChecked(c->ROEdt());
        cbMand->setChecked(c->Mand());
        // The type can switch only within its family. Example: a focused ctObjComboBox lists the
        // link kinds ctObjEditBtn and ctObjComboBox.
        if (isStringKind(t) || isLinkKind(t)) {
            cbCtrlType->setEnabled(true);
            for (int k = ctStrEdit; k <= ctButtn; ++k) {
                const TCtrlType kt = TCtrlType(k);
                if (isStringKind(t) ? isStringKind(kt) : isLinkKind(kt))
                    cbCtrlType->addItem(DB().CtrlTypeToName(kt), k);
            }
            cbCtrlType->setCurrentIndex(cbCtrlType->findData(int(t)));
        }
    }
    FRefreshing = false;
}

void TPnCrdDesig::SetRule(QCheckBox *ABox, bool AOn)
{
    TWinCtrl *w = FocusedData();
    if (!w || FRefreshing)
        return;
    // Each box maps to the stored field it sets; any other box raises.
    const char *field = ABox == cbROAdd ? "CTRL_ROADD" : ABox == cbROEdt ? "CTRL_ROEDT" : ABox == cbMand ? "CTRL_MAND" : nullptr;
    if (!field)
        RaiseErr(QStringLiteral("TFmCrdDes.CheckBoxClick: Неизвестный CheckBox"), ParamPanel);
    w->Ctrl()->SetRect(QString::fromLatin1(field), AOn);
    ABox->setChecked(AOn);
    FModified = true;
}

void TPnCrdDesig::ApplyGeometry(TWinCtrl *w)
{
    const TCtrl *c = w->Ctrl();
    const TCtrlType t = c->CtrlType();
    // Stored geometry is pushed to the widgets: a width change keeps the height and a height
    // change keeps the width, and the label is moved only if the control has one.
    if (QWidget *wc = w->WinControl()) {
        if (isMovable(t))
            wc->move(iv(c->CLeft()), iv(c->CTop()));
        if (isSizableW(t))
            wc->resize(iv(c->CWidth()), wc->height());
        if (isSizableH(t))
            wc->resize(wc->width(), iv(c->CHeight()));
    }
    if (QLabel *l = w->LabelControl(); l && c->HasLabel())
        l->move(iv(c->LLeft()), iv(c->LTop()));
}

void TPnCrdDesig::Move(TArrow AArrow)
{
    TWinCtrl *w = FocusedData();
    if (!w)
        return;
    TCtrl *c = w->Ctrl();
    const TCtrlType t = c->CtrlType();
    const bool movable = isMovable(t), label = c->HasLabel();
    auto add = [c](const char *AField, int ADelta) {
        const QString f = QString::fromLatin1(AField);
        c->SetRect(f, iv(c->Get(f)) + ADelta);
    };
    switch (AArrow) {
    case btLeft:
    case btRigth: {
        // Steps are 8 px horizontally and one 22 px row vertically. Example: moving an editor down
        // from CTop 30 and LTop 33 gives 52 and 55.
        const int d = AArrow == btLeft ? -8 : 8;
        if (movable)
            add("CTRL_CLEFT", d);
        if (label)
            add("CTRL_LLEFT", d);
        break;
    }
    case btTop:
    case btBottom: {
        const int d = AArrow == btTop ? -22 : 22;
        if (movable)
            add("CTRL_CTOP", d);
        if (label)
            add("CTRL_LTOP", d);
        break;
    }
    case btWidthDown:
    case btWidthUp:
        if (isSizableW(t))
            add("CTRL_CWIDTH", AArrow == btWidthDown ? -8 : 8);
        break;
    case btHeightDown:
    case btHeightUp:
        if (isSizableH(t))
            add("CTRL_CHEIGHT", AArrow == btHeightDown ? -22 : 22);
        break;
    case btCtrlLeft:
    case btCtrlRigth:
        // These two arrows move the control alone, shifting it relative to its label.
        if (movable)
            add("CTRL_CLEFT", AArrow == btCtrlLeft ? -8 : 8);
        break;
    }
    ApplyGeometry(w);
    FitCard();
    FModified = true;
}

// The card grows to show every control of its root with a margin of 8 below and to the right; it never shrinks by
// itself (the designer has no frame to drag, and a control moved out of sight would be lost to the user).
void TPnCrdDesig::FitCard()
{
    if (!FFmCrd)
        return;
    QWidget *area = FFmCrd->PnCtrl();
    int need = 0, needWidth = 0;
    // Only direct, visible children count. Example: a child ending at bottom() 199 needs 199 + 1 +
    // 8 = 208, so a 200 px area grows by 8.
    for (QObject *o : area->children())
        if (auto *c = qobject_cast<QWidget *>(o); c && !c->isHidden()) {
            need = std::max(need, c->geometry().bottom() + 1 + 8);
            needWidth = std::max(needWidth, c->geometry().right() + 1 + 8);
        }
    const int grow = std::max(0, need - area->height()), widen = std::max(0, needWidth - area->width());
    if (!grow && !widen)
        return;
    // The control area and the form grow by the same amount.
    area->resize(area->width() + widen, area->height() + grow);
    FFmCrd->resize(FFmCrd->width() + widen, FFmCrd->height() + grow);
}

QList<TFld *> TPnCrdDesig::FreeFields() const
{
    QList<TFld *> list;
    // Without a card or an object the list is empty.
    if (!FFmCrd || !FFmCrd->Crd()->Obj())
        return list;
    // Free fields are those of the card's object that are not marked NoCrd and have no control
    // yet.
    for (TFld *f : FFmCrd->Crd()->Obj()->FldList)
        if (!f->NoCrd() && !FFmCrd->PnCtrl()->GetWinCtrlByFld(f))
            list << f;
    return list;
}

QMenu *TPnCrdDesig::CreatePM()
{
    PM->clear();
    TWinCtrl *w = FocusedData();
    if (!w)
        return PM;
    const TCtrlType t = w->CtrlType();
    // Each action is wrapped so that its exception is shown instead of escaping the menu.
    auto guarded = [this](const std::function<void()> &AFn) {
        return [this, AFn] {
            try {
                AFn();
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
        };
    };
    auto addField = [&] {
        QMenu *sub = PM->addMenu(QStringLiteral("Добавить поле объекта"));
        const QList<TFld *> free = FreeFields();
        for (TFld *f : free)
            sub->addAction(f->Name(), this, guarded([this, f] { AddField(f); }));
        // The submenu is disabled when there are no free fields.
        sub->setEnabled(!free.isEmpty());
    };
    auto addLabel = [&] {
        PM->addAction(QStringLiteral("Добавить метку..."), this, guarded([this] {
            QString caption;
            if (EditStrDlg(QStringLiteral("Добавление метки"), caption, this))
                AddLabel(caption);
        }));
    };
    auto addPageCon = [&] {
        PM->addAction(QStringLiteral("Добавить панель вкладок"), this, guarded([this] { AddPageCon(); }));
    };
    auto del = [&](const char *AText) {
        PM->addAction(QString::fromUtf8(AText), this, guarded([this] { DeleteFocused(); }));
    };
    auto rename = [&](const char *AText) {
        PM->addAction(QString::fromUtf8(AText), this, guarded([this] { RenameAsk(); }));
    };
    switch (t) {
    case ctRoot:
        addField();
        addPageCon();
        addLabel();
        break;
    case ctPageCon:
        PM->addAction(QStringLiteral("Добавить вкладку..."), this, guarded([this] {
            QString caption;
            if (EditStrDlg(QStringLiteral("Добавление вкладки"), caption, this))
                AddTab(caption);
        }));
        del("Удалить панель вкладок");
        break;
    case ctTab:
        addField();
        addPageCon();
        addLabel();
        rename("Переименовать вкладку...");
        del("Удалить вкладку");
        break;
    case ctCheckBx:
        addField();
        addLabel();
        PM->addSeparator();
        del("Удалить флажок");
        break;
    case ctLabel:
        addField();
        addLabel();
        rename("Переименовать метку...");
        del("Удалить метку");
        break;
    case ctButtn:
        addField();
        addLabel();
        PM->addSeparator();
        del("Удалить кнопку");
        break;
    default:
        // The default branch covers editors; any other type raises.
        if (!isEditor(t))
            RaiseErrFmt(QStringLiteral("TFmCrdDes.CreatePM: Неизвестный тип контрола \"%s\"."), {DB().CtrlTypeToName(t)});
        addField();
        addLabel();
        del("Удалить поле");
    }
    return PM;
}

TWinCtrl *TPnCrdDesig::AddField(TFld *AFld)
{
    auto c = std::make_unique<TCtrl>();
    c->SetCtrlType(FldTypeToCtrlType(AFld->FldType()));
    c->SetFld(AFld);
    // Primary keys, fields with TriDst above 0, and formula fields using an external field are
    // read-only both on add and on edit; mandatory means NOT NULL and not a key.
    const bool ro = AFld->FldType() == ftPK || AFld->TriDst() > 0 || (AFld->HasFrml() && AFld->Frml.HasExtFld());
    c->SetRect(QStringLiteral("CTRL_ROADD"), ro);
    c->SetRect(QStringLiteral("CTRL_ROEDT"), ro);
    c->SetRect(QStringLiteral("CTRL_MAND"), AFld->NotNull() && AFld->FldType() != ftPK);
    return AddControl(std::move(c));
}

TWinCtrl *TPnCrdDesig::AddPageCon()
{
    auto c = std::make_unique<TCtrl>();
    c->SetCtrlType(ctPageCon);
    return AddControl(std::move(c));
}

TWinCtrl *TPnCrdDesig::AddTab(const QString &ACaption)
{
    auto c = std::make_unique<TCtrl>();
    c->SetCtrlType(ctTab);
    c->SetName(ACaption);
    return AddControl(std::move(c));
}

TWinCtrl *TPnCrdDesig::AddLabel(const QString &ACaption)
{
    auto c = std::make_unique<TCtrl>();
    c->SetCtrlType(ctLabel);
    c->SetName(ACaption);
    return AddControl(std::move(c));
}

TWinCtrl *TPnCrdDesig::AddControl(std::unique_ptr<TCtrl> ACtrl)
{
    TWinCtrl *fw = FocusedData();
    // Needs a loaded card and a focused node; otherwise null is returned and ACtrl is destroyed.
    if (!FFmCrd || !fw)
        return nullptr;
    TCtrl *F = fw->Ctrl();
    TCtrl *N = ACtrl.get();
    const TCtrlType ft = F->CtrlType(), nt = N->CtrlType();
    // A container focus takes the new control inside it; any other focus takes it as the next
    // sibling.
    TCtrl *container = isContainer(ft) ? F : F->Parent;
    // Added to a root or a tab, a control goes below the lowest one there (in its columns), not over the first.
    const TCtrl *below = isContainer(ft) && ft != ctPageCon ? lastRow(F) : nullptr;
    // The new label keeps the lowest control's label offset from its control, or 3 if that control
    // has no such offset.
    const int labelDown = below && below->HasLabel() && isMovable(below->CtrlType())
                              ? iv(below->LTop()) - iv(below->CTop())
                              : 3;
    // The container's children in F's column, not below F; the lowest one of a kind (greatest LTop, first wins).
    auto lowest = [&](const std::function<bool(TCtrlType)> &AKind) -> TCtrl * {
        TCtrl *best = nullptr;
        for (TCtrl *c : container->Children())
            if (iv(c->CLeft()) == iv(F->CLeft()) && iv(c->CTop()) <= iv(F->CTop()) && AKind(c->CtrlType()) &&
                (!best || iv(c->LTop()) > iv(best->LTop())))
                best = c;
        return best;
    };
    if (N->HasLabel()) {
        // The label's left comes from the lowest editor in F's column, else 8; inside a container
        // it is aligned with the lowest control's label.
        TCtrl *low = lowest([](TCtrlType t) { return isEditor(t); });
        int lleft = low ? iv(low->LLeft()) : 8;
        if (isContainer(ft) && below && below->HasLabel())
            lleft = iv(below->LLeft());
        N->SetRect(QStringLiteral("CTRL_LLEFT"), lleft);
        int ltop;
        // Example: under an editor whose label is at LTop 33 the new label goes to 55; in an empty
        // container it goes to 11.
        if (F->HasLabel())
            ltop = nextTop(F, iv(F->LTop()));
        else if (isContainer(ft))
            ltop = below ? rowBelow(below) + labelDown : 11;
        else
            ltop = iv(F->CTop()) + 22 + 3;
        N->SetRect(QStringLiteral("CTRL_LTOP"), ltop);
    }
    if (isMovable(nt)) {
        // A page control starts at 8. Other controls take F's column if F is movable, else 112, or
        // the column of the lowest movable control in a container.
        int cleft = nt == ctPageCon ? 8 : isMovable(ft) ? iv(F->CLeft()) : 112;
        if (nt != ctPageCon && isContainer(ft) && below && isMovable(below->CtrlType()) && below->CtrlType() != ctPageCon)
            cleft = iv(below->CLeft());
        N->SetRect(QStringLiteral("CTRL_CLEFT"), cleft);
        int ctop;
        // Example: below a memo at CTop 30 that is 2 rows high the new control goes to 74; in an
        // empty container it goes to 8.
        if (isMovable(ft))
            ctop = nextTop(F, iv(F->CTop()));
        else if (isContainer(ft))
            ctop = below ? rowBelow(below) : 8;
        else if (!F->HasLabel())
            ctop = 8;
        else
            ctop = iv(F->LTop()) - 3 + 22;
        N->SetRect(QStringLiteral("CTRL_CTOP"), ctop);
    }
    if (isSizableW(nt)) {
        int width;
        if (nt == ctButtn) {
            // A button copies a focused button's width, else takes 80.
            width = ft == ctButtn ? iv(F->CWidth()) : 80;
        } else if (isTextLike(nt)) {
            // Text and number widths copy the lowest control of the same kind in F's column, with
            // defaults of 240 and 120.
            TCtrl *low = lowest([](TCtrlType t) { return isTextLike(t); });
            width = low ? iv(low->CWidth()) : 240;
        } else if (nt == ctDate) {
            width = 120;
        } else if (nt == ctDateTime) {
            width = 152;
        } else if (isNumber(nt)) {
            TCtrl *low = lowest([](TCtrlType t) { return isNumber(t); });
            width = low ? iv(low->CWidth()) : 120;
        } else if (nt == ctPageCon) {
            // A page control is 16 px narrower than the focused container's widget.
            width = (fw->WinControl() ? fw->WinControl()->width() : 0) - 16;
        } else {
            RaiseErrFmt(QStringLiteral("TPnCrdDesig.AddControl: Не могу определить ширину для неизвестного контрола \"%s\""),
                        {DB().CtrlTypeToName(nt)});
        }
        N->SetRect(QStringLiteral("CTRL_CWIDTH"), width);
    }
    if (isSizableH(nt)) {
        if (nt != ctPageCon)
            RaiseErrFmt(QStringLiteral("TPnCrdDesid.AddControl: Не могу определить высоту для неизвестного контрола \"%s\""),
                        {DB().CtrlTypeToName(nt)});
        // A page control starts 154 px high, that is 7 rows.
        N->SetRect(QStringLiteral("CTRL_CHEIGHT"), 154);
    }
    TPnCtrl *pn = FFmCrd->PnCtrl();
    QTreeWidgetItem *fItem = ItemOf(fw);
    vt->setUpdatesEnabled(false);
    QTreeWidgetItem *item = nullptr;
    TWinCtrl *w = nullptr;
    try {
        if (isContainer(ft)) {
            // A new tab goes to the end of its page control, a control below the others after them.
            const bool atEnd = ft == ctPageCon || below;
            const int at = atEnd ? int(F->Children().size()) : 0;
            F->InsertChild(at, std::move(ACtrl));
            w = pn->CreateControls(fw, N);
            // The new TWinCtrl is moved to the same index as its TCtrl so both child lists keep
            // one order.
            fw->Insert(at, fw->Take(w));
            item = PutIntoTree(fItem, atEnd ? 2 : 1, w);
        } else {
            TWinCtrl *pw = fw->ParentWinCtrl();
            const int at = F->Parent->IndexOf(F) + 1;
            F->Parent->InsertChild(at, std::move(ACtrl));
            w = pn->CreateControls(pw, N);
            // Data, widgets and tree all place the new control right after F.
            pw->Insert(pw->IndexOf(fw) + 1, pw->Take(w));
            item = PutIntoTree(fItem, 0, w);
        }
    } catch (...) {
        vt->setUpdatesEnabled(true);
        // If the widgets were not built, the inserted control is removed again before rethrowing.
        if (!w && N->Parent)
            N->Parent->RemoveChild(N);
        throw;
    }
    vt->setUpdatesEnabled(true);
    // The new node is focused and the card grows to show it.
    vt->setCurrentItem(item);
    item->setSelected(true);
    RefreshParams();
    FitCard();
    FModified = true;
    return w;
}

void TPnCrdDesig::RenameAsk()
{
    TWinCtrl *w = FocusedData();
    // Only tabs and labels can be renamed; the dialog starts with the current caption.
    if (!w || (w->CtrlType() != ctTab && w->CtrlType() != ctLabel))
        return;
    QString caption = w->Caption();
    if (EditStrDlg(w->CtrlType() == ctTab ? QStringLiteral("Переименование вкладки") : QStringLiteral("Переименование метки"),
                   caption, this))
        Rename(caption);
}

void TPnCrdDesig::Rename(const QString &ACaption)
{
    TWinCtrl *w = FocusedData();
    if (!w)
        return;
    w->SetCaption(ACaption);
    if (QTreeWidgetItem *it = ItemOf(w))
        it->setText(0, NodeText(w));
    FModified = true;
}

// Clears the record-item hooks of the control's whole subtree.
void TPnCrdDesig::Unbind(TWinCtrl *AWinCtrl) { unbindItem(AWinCtrl); }

void TPnCrdDesig::DeleteFocused()
{
    TWinCtrl *w = FocusedData();
    // The root cannot be deleted.
    if (!w || w->CtrlType() == ctRoot)
        return;
    QTreeWidgetItem *item = ItemOf(w);
    TCtrl *c = w->Ctrl();
    vt->setUpdatesEnabled(false);
    // Hooks go first, then the widgets, then the data and finally the node, whose item was found
    // up front.
    Unbind(w);
    FFmCrd->PnCtrl()->DeleteWinCtrl(w);
    c->Parent->RemoveChild(c);
    delete item;
    vt->setUpdatesEnabled(true);
    RefreshParams();
    FModified = true;
}

void TPnCrdDesig::SetFocusedType(TCtrlType AType)
{
    TWinCtrl *w = FocusedData();
    if (!w || w->CtrlType() == AType)
        return;
    TCtrl *c = w->Ctrl();
    TWinCtrl *pw = w->ParentWinCtrl();
    // The widget is rebuilt in place: the old TWinCtrl is destroyed, and the new one goes back to
    // the same index and node.
    const int at = pw->IndexOf(w);
    QTreeWidgetItem *item = ItemOf(w);
    Unbind(w);
    pw->Take(w).reset();
    c->SetCtrlType(AType);
    // A memo starts one row high (21, which memoRows turns into 1); other types clear their
    // height.
    c->SetRect(QStringLiteral("CTRL_CHEIGHT"), AType == ctStrMemo ? Variant(21) : Variant::null());
    TWinCtrl *nw = FFmCrd->PnCtrl()->CreateControls(pw, c);
    pw->Insert(at, pw->Take(nw));
    item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(nw)));
    RefreshParams();
    FitCard();
    FModified = true;
}

bool TPnCrdDesig::CanDrop(TWinCtrl *S, TWinCtrl *T) const
{
    // The root and self-drops are refused.
    if (!S || !T || S == T || S->CtrlType() == ctRoot)
        return false;
    // Tabs can only be reordered among the tabs of their own page control.
    if (S->CtrlType() == ctTab && S->Ctrl()->Parent != T->Ctrl()->Parent)
        return false;
    // A page control cannot go into itself or into any of its descendants.
    if (S->CtrlType() == ctPageCon)
        for (const TCtrl *p = T->Ctrl(); p; p = p->Parent)
            if (p == S->Ctrl())
                return false;
    return true;
}

void TPnCrdDesig::Reparent(TWinCtrl *AWinCtrl, TWinCtrl *AParent, int AIndex)
{
    TWinCtrl *old = AWinCtrl->ParentWinCtrl();
    std::unique_ptr<TWinCtrl> w = old->Take(AWinCtrl);
    QWidget *host = AParent->WinControl();
    // Widget and label move to the new parent's widget and are shown again, since setParent hides
    // them.
    if (QWidget *wc = AWinCtrl->WinControl()) {
        wc->setParent(host);
        wc->show();
    }
    if (QLabel *l = AWinCtrl->LabelControl()) {
        l->setParent(host);
        l->show();
    }
    AParent->Insert(AIndex, std::move(w));
}

void TPnCrdDesig::Drop(TWinCtrl *S, TWinCtrl *T)
{
    if (!CanDrop(S, T))
        return;
    TCtrl *sc = S->Ctrl(), *tc = T->Ctrl();
    QTreeWidgetItem *sItem = ItemOf(S), *tItem = ItemOf(T);
    vt->setUpdatesEnabled(false);
    // Same parent: reorder. Example: from index 3 onto index 1 puts S before T, and from 1 onto 3
    // puts it after T, in the data, the widgets and the tree alike.
    if (sc->Parent == tc->Parent) {
        TCtrl *parent = sc->Parent;
        const int si = parent->IndexOf(sc), ti = parent->IndexOf(tc);
        parent->InsertChild(ti, parent->TakeChild(sc));
        TWinCtrl *pw = S->ParentWinCtrl();
        pw->Insert(ti, pw->Take(S));
        if (S->CtrlType() == ctTab && T->CtrlType() == ctTab)
            if (auto *sheet = qobject_cast<TTabSh *>(S->WinControl()))
                sheet->SetIndex(ti);
        QTreeWidgetItem *p = sItem->parent();
        p->takeChild(p->indexOfChild(sItem));
        p->insertChild(ti < si ? p->indexOfChild(tItem) : p->indexOfChild(tItem) + 1, sItem);
    } else if (tc->CtrlType() == ctRoot || tc->CtrlType() == ctTab) {
        tc->AddChild(sc->Parent->TakeChild(sc));
        Reparent(S, T, T->Count());
        sItem->parent()->takeChild(sItem->parent()->indexOfChild(sItem));
        tItem->addChild(sItem);
        if (tItem->childCount() == 1)
            tItem->setExpanded(true);
    } else {
        // Any other target puts S just before T under T's parent.
        TCtrl *parent = tc->Parent;
        const int ti = parent->IndexOf(tc);
        parent->InsertChild(ti, sc->Parent->TakeChild(sc));
        TWinCtrl *pw = T->ParentWinCtrl();
        Reparent(S, pw, pw->IndexOf(T));
        sItem->parent()->takeChild(sItem->parent()->indexOfChild(sItem));
        tItem->parent()->insertChild(tItem->parent()->indexOfChild(tItem), sItem);
    }
    vt->setUpdatesEnabled(true);
    vt->setCurrentItem(sItem);
    FitCard();
    FModified = true;
}

bool TPnCrdDesig::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == vt && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        if (k->key() == Qt::Key_F2) {
            try {
                RenameAsk();
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
            return true;
        }
    }
    if (AWatched == vt->viewport() && (AEvent->type() == QEvent::DragMove || AEvent->type() == QEvent::Drop)) {
        auto *d = static_cast<QDropEvent *>(AEvent);
        // The dragged node is taken to be the focused one; only drags from this tree pass.
        TWinCtrl *S = FocusedData();
        TWinCtrl *T = DataOf(vt->itemAt(d->position().toPoint()));
        const bool ok = d->source() == vt && CanDrop(S, T);
        if (AEvent->type() == QEvent::DragMove) {
            if (ok)
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        // The drop is accepted with IgnoreAction so that QTreeWidget moves no items itself; Drop
        // moves the data, the widgets and the node.
        d->setDropAction(Qt::IgnoreAction);
        d->accept();
        if (ok) {
            try {
                Drop(S, T);
            } catch (...) {
                ShowException(std::current_exception(), this);
            }
        }
        return true;
    }
    return TSPanel::eventFilter(AWatched, AEvent);
}

void TPnCrdDesig::Save()
{
    if (!FFmCrd)
        return;
    TCrd *crd = FFmCrd->Crd();
    TObj *obj = FFmCrd->Crd()->Obj();
    // The card with SId Auth of the USR table must contain the USR_LOGIN and USR_PAS fields, or
    // saving raises.
    if (obj && obj->Table() == QLatin1String("USR") && crd->SId() == QLatin1String("Auth"))
        for (const char *field : {"USR_LOGIN", "USR_PAS"}) {
            TFld *f = obj->GetFldByField(QString::fromLatin1(field));
            if (!FFmCrd->PnCtrl()->GetWinCtrlByFld(f))
                RaiseErrFmt(QStringLiteral("Поле \"%s\" должно быть на карточке."), {f->Name()}, this);
        }
    // The stored size is the form's width, the control panel's height, and the detail height when
    // a detail block exists.
    crd->SetWidth(FFmCrd->width());
    crd->SetHeightAtr(FFmCrd->PnCtrl()->height());
    if (FFmCrd->WinDetBk())
        crd->SetHeightDet(FFmCrd->HeightDet());
    TDB &db = DB();
    // The card and its control tree are saved together; any failure rolls back and rethrows,
    // leaving FModified set.
    db.StartTransaction();
    try {
        SaveCrd(*crd);
        SaveCrdTree(*crd);
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    FModified = false;
    if (OnSaved)
        OnSaved();
}
