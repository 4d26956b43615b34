/*
 * Shows the group and user tree in a standard item model whose items carry the address of their
 * node, and reports the focused node through OnChange. The editing commands ask for input, run
 * OnBeforeEdit, change the database through UsrAdmin or the user card, and then call Reload.
 * Reload builds the model again from a freshly loaded tree while the old nodes are still alive,
 * runs OnReloaded, frees the old tree and focuses the changed node. Every command started from a
 * key, the menu or the tool bar runs inside Run, which shows errors instead of passing them on.
 */
#include "client/admin/PnUsr.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/FldValue.h"
#include "client/engine/GrpUsrNode.h"
#include "client/engine/Rec.h"
#include "client/engine/UsrAdmin.h"
#include "client/workspace/App.h"
#include "client/workspace/EditStrDlg.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>

namespace {

// Item data role that carries the address of the TGrpUsrNode the item shows.
constexpr int NodeRole = Qt::UserRole + 1;

TGrpUsrNode *nodeOf(const QModelIndex &AIndex)
{
    // Turns the stored address back into a node. The address is only meaningful while the tree
    // that built the model is alive.
    return AIndex.isValid() ? reinterpret_cast<TGrpUsrNode *>(AIndex.data(NodeRole).value<quintptr>()) : nullptr;
}

} // namespace

TPnUsr::TPnUsr(QWidget *AOwner) : TSPanel(AOwner)
{
    FWinTitle = TWinTitle::CreateAll(this, QString());
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new QStandardItemModel(this);
    Fvt->setModel(FModel);
    // Every focus change stores the focused node and runs OnChange.
    connect(Fvt->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &ACurrent) { FocusChanged(ACurrent); });
}

TPnUsr::~TPnUsr()
{
    // Disconnected first, so no focus change sent during teardown reaches FocusChanged.
    Fvt->selectionModel()->disconnect(this);
}

void TPnUsr::Init()
{
    FWinTitle->SetCaption(ObjList().GetObjByTable(QStringLiteral("USR"))->Name2());
    {
        // Blocked while clearing, so removing the rows does not call FocusChanged and OnChange
        // with the old nodes. FGrpUsrNode is reset by hand instead.
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->clear();
    }
    FGrpUsrNode = nullptr;
    // Replaces the tree. On a direct Init call the old nodes are freed here; under Reload they
    // were already moved out and are still alive.
    m_root = TGrpUsrNode::Load();
    // A root with an empty key means no group was loaded, and the model stays empty.
    if (!m_root->Id.isEmpty())
        AddNode(FModel->invisibleRootItem(), m_root.get());
    // Expands the first top-level row. On an empty model the index is invalid.
    Fvt->expand(FModel->index(0, 0));
}

void TPnUsr::AddNode(QStandardItem *AParent, TGrpUsrNode *ANode)
{
    auto *item = new QStandardItem(ANode->Capt);
    item->setEditable(false);
    item->setData(QVariant::fromValue(quintptr(ANode)), NodeRole);
    AParent->appendRow(item);
    // Stores the item's index in the node so FocusNode can focus it later. It is taken after
    // appendRow, once the item has its place in the model.
    ANode->Node = item->index();
    for (TGrpUsrNode *child : ANode->Children())
        AddNode(item, child);
    // Groups with children start expanded; users and empty groups do not.
    if (ANode->NodeType == TGrpUsrNodeType::guntGrp && ANode->Count() > 0)
        Fvt->expand(item->index());
}

void TPnUsr::SetFocus2()
{
    Fvt->setFocus();
}

void TPnUsr::FocusNode(const TGrpUsrNode *ANode)
{
    if (ANode && ANode->Node.isValid())
        Fvt->setCurrentIndex(ANode->Node);
}

void TPnUsr::FocusChanged(const QModelIndex &AIndex)
{
    FGrpUsrNode = nodeOf(AIndex);
    if (OnChange)
        OnChange();
}

void TPnUsr::SetEditable()
{
    // Only the first call builds the tool bar and the context menu; later calls do nothing.
    if (FToolBar)
        return;
    FToolBar = new TMyToolBar(this);
    // Every tool bar click gives the focus back to the tree.
    FToolBar->OnBtnClick = [this](QObject *) { Fvt->setFocus(); };
    TMyToolBtn *add = FToolBar->AddBtnSubmenu(TBtnType::btAdd, QStringLiteral("Добавить"), nullptr);
    FToolBar->AddBtn(TBtnType::btOther, QStringLiteral("Пользователя..."), [this](QObject *) { AddUsr(); }, add);
    FToolBar->AddBtn(TBtnType::btOther, QStringLiteral("Группу..."), [this](QObject *) { AddGrp(); }, add);
    FToolBar->AddBtn(TBtnType::btEdit, QStringLiteral("Изменить"), [this](QObject *) { EditNode(); });
    FToolBar->AddBtn(TBtnType::btDel, QStringLiteral("Удалить"), [this](QObject *) { DeleteNode(); });
    TMyToolBtn *move = FToolBar->AddBtnSubmenu(TBtnType::btOther, QStringLiteral("Переместить"), nullptr);
    // Opening the submenu is its click: the groups are listed as they are now.
    move->OnClick = [this, move](QObject *) { FillMoveMenu(move->Menu); };

    Fvt->installEventFilter(this);
    Fvt->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Fvt, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // A right-click on a row focuses that row first, so the menu is built for it. A click on
        // empty space keeps the current focus.
        const QModelIndex at = Fvt->indexAt(APos);
        if (at.isValid())
            Fvt->setCurrentIndex(at);
        QMenu menu(this);
        FillMenu(&menu);
        menu.exec(Fvt->viewport()->mapToGlobal(APos));
    });
}

bool TPnUsr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only unmodified key presses on the tree are handled here; everything else goes to the base
    // filter.
    if (AWatched != Fvt || AEvent->type() != QEvent::KeyPress
        || static_cast<QKeyEvent *>(AEvent)->modifiers() != Qt::NoModifier)
        return TSPanel::eventFilter(AWatched, AEvent);
    switch (static_cast<QKeyEvent *>(AEvent)->key()) {
    // Insert always adds a user, into the focused node's group. Like the other keys, it runs
    // through Run so that errors are shown rather than thrown out of the event handler.
    case Qt::Key_Insert: Run([this] { AddUsr(); }); return true;
    case Qt::Key_F2: Run([this] { EditNode(); }); return true;
    case Qt::Key_Delete: Run([this] { DeleteNode(); }); return true;
    default: return TSPanel::eventFilter(AWatched, AEvent);
    }
}

void TPnUsr::FillMenu(QMenu *AMenu)
{
    // The menu is built for the node focused when it opens. Edit, move and delete are disabled on
    // the root or when nothing is focused.
    const TGrpUsrNode *node = FGrpUsrNode;
    const bool usr = node && node->NodeType == TGrpUsrNodeType::guntUsr;
    const bool root = node && !node->Parent();
    auto item = [&](const QString &ACapt, const QKeySequence &AKey, bool AEnabled, void (TPnUsr::*ACommand)()) {
        // Each action calls its member command through Run, so errors appear as a message.
        QAction *a = AMenu->addAction(ACapt, this, [this, ACommand] { Run([&] { (this->*ACommand)(); }); });
        a->setShortcut(AKey);
        a->setEnabled(AEnabled);
    };
    item(QStringLiteral("Добавить пользователя..."), QKeySequence(Qt::Key_Insert), true, &TPnUsr::AddUsr);
    item(QStringLiteral("Добавить группу..."), QKeySequence(), true, &TPnUsr::AddGrp);
    AMenu->addSeparator();
    // The label follows the node kind: users are edited in their card, while groups can only be
    // renamed.
    item(usr ? QStringLiteral("Изменить пользователя...") : QStringLiteral("Переименовать группу..."),
         QKeySequence(Qt::Key_F2), node && !root, &TPnUsr::EditNode);
    QMenu *move = AMenu->addMenu(QStringLiteral("Переместить в группу"));
    move->setEnabled(node && !root);
    // This submenu is filled once, when the context menu is built, unlike the tool bar submenu,
    // which is refilled each time it opens.
    FillMoveMenu(move);
    AMenu->addSeparator();
    item(usr ? QStringLiteral("Удалить пользователя") : QStringLiteral("Удалить группу"), QKeySequence(Qt::Key_Delete),
         node && !root, &TPnUsr::DeleteNode);
}

void TPnUsr::FillMoveMenu(QMenu *AMenu)
{
    // Cleared first because the tool bar submenu is filled again on each opening.
    AMenu->clear();
    const TGrpUsrNode *moved = FGrpUsrNode;
    // Walks the tree depth first and lists only groups, indented four spaces per level; for
    // example, a group two levels below the root gets eight spaces. A user ends its branch.
    std::function<void(const TGrpUsrNode *, int)> add = [&](const TGrpUsrNode *AGrp, int ADepth) {
        if (AGrp->NodeType != TGrpUsrNodeType::guntGrp)
            return;
        const qint64 id = AGrp->Id.toInt();
        QAction *a = AMenu->addAction(QString(ADepth * 4, QLatin1Char(' ')) + AGrp->Capt, this,
                                      [this, id] { Run([&] { MoveNode(id); }); });
        // Not into the node's own group, nor a group into itself or below itself.
        bool allowed = moved && moved->Parent() && moved->Parent() != AGrp;
        // Walks from the target group up to the root. If the moved node is among them, the target
        // is the node itself or lies below it, and the action is disabled. The root has no parent,
        // so nothing can be moved while the root is focused.
        for (const TGrpUsrNode *p = AGrp; p && allowed; p = p->Parent())
            allowed = p != moved;
        a->setEnabled(allowed);
        for (const TGrpUsrNode *child : AGrp->Children())
            add(child, ADepth + 1);
    };
    if (m_root && !m_root->Id.isEmpty())
        add(m_root.get(), 0);
}

// Catches any exception from a command and shows it, so no error leaves a key, menu or tool bar
// handler.
void TPnUsr::Run(const std::function<void()> &ACommand)
{
    try {
        ACommand();
    } catch (...) {
        ShowCurrentException(this);
    }
}

TGrpUsrNode *TPnUsr::FocusedGrp() const
{
    TGrpUsrNode *node = FGrpUsrNode;
    // A focused user stands for its group, and with nothing focused the root is used. When there
    // is no root either, it raises instead of returning null.
    if (node && node->NodeType == TGrpUsrNodeType::guntUsr)
        node = node->Parent();
    if (!node && m_root && !m_root->Id.isEmpty())
        node = m_root.get();
    if (!node)
        RaiseErr(QStringLiteral("В базе нет ни одной группы пользователей."), const_cast<TPnUsr *>(this));
    return node;
}

void TPnUsr::AddGrp()
{
    // Resolved before the name dialog, so an empty tree fails before anything is asked.
    const TGrpUsrNode *parent = FocusedGrp();
    QString name;
    if (!EditStrDlg(QStringLiteral("Добавление группы"), name, this))
        return;
    if (OnBeforeEdit)
        OnBeforeEdit();
    const qint64 id = UsrAdmin::AddGrp(parent->Id.toInt(), name);
    Reload(TGrpUsrNodeType::guntGrp, id);
}

void TPnUsr::AddUsr()
{
    // The group is taken from the focus before the card opens and becomes the new record's
    // USRGRP_ID default.
    const Variant grpId = FocusedGrp()->Id;
    if (OnBeforeEdit)
        OnBeforeEdit();
    TObj *usr = ObjList().GetObjByTable(QStringLiteral("USR"));
    std::unique_ptr<TFmCrd> crd = CrdCreate(usr, cmAdd);
    crd->Init();
    // The new user starts in the focused group.
    TFldValueList defaults;
    if (TFld *grp = usr->GetFldByField(QStringLiteral("USRGRP_ID")))
        defaults.Add(grp, grpId);
    // The defaults are a local list; the record points at them only while the card runs, and the
    // pointer is cleared after Execute.
    crd->PnCtrl()->Rec()->DefaultValues = &defaults;
    crd->SetDefaultValues(nullptr, Variant::null());
    Variant added = Variant::null();
    // The card reports the key of the saved record. If nothing was saved, added stays null and the
    // tree is not reloaded.
    crd->OnCrdChange = [&added](qint64 AId, bool) { added = AId; };
    crd->Execute(Fvt);
    crd->PnCtrl()->Rec()->DefaultValues = nullptr;
    if (!added.isEmpty())
        Reload(TGrpUsrNodeType::guntUsr, added);
}

void TPnUsr::EditUsr(TGrpUsrNode *ANode)
{
    const qint64 id = ANode->Id.toInt();
    if (OnBeforeEdit)
        OnBeforeEdit();
    std::unique_ptr<TFmCrd> crd = CrdCreate(ObjList().GetObjByTable(QStringLiteral("USR")), cmEdit);
    crd->Init();
    crd->SetRecId(id);
    // Reloads only when Execute returns true.
    if (crd->Execute(Fvt))
        Reload(TGrpUsrNodeType::guntUsr, id);
}

void TPnUsr::EditNode()
{
    TGrpUsrNode *node = FGrpUsrNode;
    if (!node)
        return;
    if (node->NodeType == TGrpUsrNodeType::guntUsr) {
        EditUsr(node);
        return;
    }
    // Raises, so the root group never reaches the rename dialog.
    if (!node->Parent())
        RaiseErr(QStringLiteral("Корневую группу переименовать нельзя."), this);
    const qint64 id = node->Id.toInt();
    // The caption holds the name with one character on each side, and these are cut off for
    // editing. For example, a caption of 7 characters gives the 5 in the middle.
    QString name = node->Capt.mid(1, node->Capt.size() - 2);
    if (!EditStrDlg(QStringLiteral("Изменение группы"), name, this))
        return;
    if (OnBeforeEdit)
        OnBeforeEdit();
    UsrAdmin::RenameGrp(id, name);
    Reload(TGrpUsrNodeType::guntGrp, id);
}

void TPnUsr::DeleteNode()
{
    TGrpUsrNode *node = FGrpUsrNode;
    if (!node)
        return;
    const bool usr = node->NodeType == TGrpUsrNodeType::guntUsr;
    if (!usr && !node->Parent())
        RaiseErr(QStringLiteral("Корневую группу удалить нельзя."), this);
    // Both keys are read before the delete, because the node is no longer in the database
    // afterwards.
    const qint64 id = node->Id.toInt(), parentId = node->Parent()->Id.toInt();
    const QString question = usr ? Format(QStringLiteral("Удалить пользователя \"%s\"?"), {node->Capt})
                                 : Format(QStringLiteral("Удалить группу %s?"), {node->Capt});
    if (MsgDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return;
    if (OnBeforeEdit)
        OnBeforeEdit();
    if (usr)
        UsrAdmin::DeleteUsr(id);
    else
        UsrAdmin::DeleteGrp(id);
    // Focuses the parent group, since the deleted node is gone.
    Reload(TGrpUsrNodeType::guntGrp, parentId);
}

void TPnUsr::MoveNode(qint64 AGrpId)
{
    TGrpUsrNode *node = FGrpUsrNode;
    if (!node)
        return;
    const TGrpUsrNodeType type = node->NodeType;
    const qint64 id = node->Id.toInt();
    if (OnBeforeEdit)
        OnBeforeEdit();
    if (type == TGrpUsrNodeType::guntUsr)
        UsrAdmin::MoveUsr(id, AGrpId);
    else
        UsrAdmin::MoveGrp(id, AGrpId);
    // The moved node keeps its key, so it is focused again in its new place.
    Reload(type, id);
}

void TPnUsr::Reload(TGrpUsrNodeType AType, const Variant &AId)
{
    // The panels that copied the tree refer to its nodes until they are told about the new one.
    std::unique_ptr<TGrpUsrNode> previous = std::move(m_root);
    // The focused node's group is remembered before the tree changes, as the second choice for
    // focus. FocusedGrp still reads the old nodes here.
    const Variant fallback = FGrpUsrNode ? FocusedGrp()->Id : Variant::null();
    Init();
    if (OnReloaded)
        OnReloaded();
    previous.reset();
    // Focus falls back in three steps: the requested node, then the group remembered before the
    // reload, then the root. For example, when the requested key is no longer in the new tree, the
    // remembered group is tried.
    const TGrpUsrNode *focus = AId.isEmpty() ? nullptr : m_root->Find(AType, AId.toInt());
    if (!focus && !fallback.isEmpty())
        focus = m_root->Find(TGrpUsrNodeType::guntGrp, fallback.toInt());
    if (!focus && !m_root->Id.isEmpty())
        focus = m_root.get();
    FocusNode(focus);
}
