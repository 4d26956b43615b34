/*
 * Base of the rights panels: a check tree whose items point to TNode values owned by m_nodes and,
 * under DetailLevelNode, a copy of the user tree with a level button for each group and user.
 * Clicking such a node while checks are shown opens the group or the user level menu. A chosen
 * level goes through SetGrpUsrLevel, which marks the node modified and has the subclass check the
 * detailed level. Subclasses read stored levels with LoadGrpUsr and write changed ones with
 * SaveGrpUsr, using GrpUsrRecIds and RestoreRecIds to undo key changes after a failed save.
 */
#include "client/admin/PnAccTree.h"

#include "client/admin/AccTreeDelegate.h"
#include "client/engine/GrpUsrNode.h"
#include "client/engine/GrpUsrRight.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"

#include <QMenu>
#include <QStandardItem>

namespace {

constexpr int NodeRole = Qt::UserRole + 1;

} // namespace

// The defaults are the first entries of the two lists, or 0 for an empty list.
TPnAccTree::TPnAccTree(QWidget *AOwner, const QString &ACaption, const QList<int> &AGrpLevels,
                       const QList<int> &AUsrLevels, std::function<QString(int)> ALevelName)
    : TSPanel(AOwner), FLevelName(std::move(ALevelName)), FGrpDefault(AGrpLevels.value(0)),
      FUsrDefault(AUsrLevels.value(0))
{
    FWinTitle = TWinTitle::CreateAll(this, ACaption);
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new TVTTreeModel(this);
    Fvt->setModel(FModel);
    auto *delegate = new TAccTreeDelegate(Fvt);
    // Level buttons are drawn active only while the model shows check marks.
    delegate->ButtonsActive = [this] { return LevelsEditable(); };
    Fvt->setItemDelegate(delegate);
    FModel->TextOf = [this](const QModelIndex &AIndex) { return NodeText(AIndex); };
    FModel->OnUserCheck = [this](const QModelIndex &AIndex, bool AChecked) { vtChecked(AIndex, AChecked); };
    connect(Fvt, &QTreeView::clicked, this, [this](const QModelIndex &AIndex) { PopupLevelMenu(AIndex); });
    pmGrp = new QMenu(this);
    pmUsr = new QMenu(this);
    // Each action captures its own level and applies it to the node that PopupLevelMenu last
    // stored in CheckedButtonNode.
    auto fill = [this](QMenu *AMenu, const QList<int> &ALevels) {
        for (const int level : ALevels)
            connect(AMenu->addAction(FLevelName(level)), &QAction::triggered, this, [this, level] {
                if (CheckedButtonNode)
                    SetGrpUsrLevel(CheckedButtonNode, level);
            });
    };
    fill(pmGrp, AGrpLevels);
    fill(pmUsr, AUsrLevels);
}

TPnAccTree::~TPnAccTree() = default;

bool TPnAccTree::LevelsEditable() const
{
    return FModel->ShowChecks();
}

QString TPnAccTree::FieldCaption(const QString &) const
{
    return {};
}

void TPnAccTree::ClearNodes()
{
    // The model is cleared before the TNode values are freed, because every item points into
    // m_nodes.
    FModel->clear();
    m_nodes.clear();
    DetailLevelNode = nullptr;
    CheckedButtonNode = nullptr;
}

QStandardItem *TPnAccTree::NewNode(QStandardItem *AParent, TCheckType ACheckType, int ALevel, const QString &AField,
                                   const QString &ACapt)
{
    auto node = std::make_unique<TNode>();
    node->CheckType = ACheckType;
    node->Level = ALevel;
    node->Field = AField;
    node->Capt = ACapt;
    auto *item = new QStandardItem;
    item->setEditable(false);
    // The item keeps a raw pointer; ownership stays in m_nodes until ClearNodes.
    item->setData(QVariant::fromValue(quintptr(node.get())), NodeRole);
    // Only check boxes and radios are checkable; buttons get their look from KindRole alone.
    item->setData(ACheckType == TCheckType::ctCheckBox || ACheckType == TCheckType::ctRadio,
                  TVTTreeModel::CheckableRole);
    item->setData(ACheckType == TCheckType::ctRadio    ? TAccTreeDelegate::kRadio
                  : ACheckType == TCheckType::ctButton ? TAccTreeDelegate::kButton
                                                       : TAccTreeDelegate::kBox,
                  TAccTreeDelegate::KindRole);
    m_nodes.push_back(std::move(node));
    AParent->appendRow(item);
    return item;
}

int TPnAccTree::DefaultLevel(const TGrpUsrNode *AGrpUsrNode) const
{
    return AGrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp ? FGrpDefault : FUsrDefault;
}

bool TPnAccTree::IsDefault(const TNode *ANode) const
{
    // A level equal to either default counts, whatever the node's kind, so the node shows no level
    // name and saves with a null code.
    return ANode->Level == FGrpDefault || ANode->Level == FUsrDefault;
}

void TPnAccTree::CopyGrpUsr(QStandardItem *ADetailNode, TGrpUsrNode *ANode)
{
    std::function<void(QStandardItem *, TGrpUsrNode *)> copy = [&](QStandardItem *AParent, TGrpUsrNode *AGrpUsr) {
        // Copied parent before children: each group and user gets a button node at its kind's
        // default level, and groups with members are expanded.
        QStandardItem *item = NewNode(AParent, TCheckType::ctButton, DefaultLevel(AGrpUsr), QString());
        TNode *node = Node(item->index());
        node->NodeType = TNodeType::ntGrpUsr;
        node->GrpUsrNode = AGrpUsr;
        for (TGrpUsrNode *child : AGrpUsr->Children())
            copy(item, child);
        if (AGrpUsr->NodeType == TGrpUsrNodeType::guntGrp && AGrpUsr->Count() > 0)
            Fvt->expand(item->index());
    };
    copy(ADetailNode, ANode);
}

TPnAccTree::TNode *TPnAccTree::Node(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? reinterpret_cast<TNode *>(AIndex.data(NodeRole).value<quintptr>()) : nullptr;
}

QString TPnAccTree::NodeText(const QModelIndex &AIndex) const
{
    const TNode *node = Node(AIndex);
    if (!node)
        return {};
    if (node->NodeType == TNodeType::ntGrpUsr) {
        const QString capt = node->GrpUsrNode->Capt;
        // A user at a non-default level shows its caption, a colon, then the level's name.
        return IsDefault(node) ? capt : QStringLiteral("%1: %2").arg(capt, FLevelName(node->Level));
    }
    // Other nodes show the field caption, else their own caption, else the level name; the base
    // FieldCaption is always empty.
    if (!node->Field.isEmpty())
        if (const QString capt = FieldCaption(node->Field); !capt.isEmpty())
            return capt;
    if (!node->Capt.isEmpty())
        return node->Capt;
    return FLevelName(node->Level);
}

void TPnAccTree::ForEachGrpUsr(const std::function<void(QStandardItem *, TNode *)> &AFn) const
{
    // Depth-first, parent before children; nothing is visited while DetailLevelNode is unset.
    std::function<void(QStandardItem *)> walk = [&](QStandardItem *AItem) {
        for (int i = 0; i < AItem->rowCount(); ++i) {
            QStandardItem *child = AItem->child(i);
            AFn(child, Node(child->index()));
            walk(child);
        }
    };
    if (DetailLevelNode)
        walk(DetailLevelNode);
}

QStandardItem *TPnAccTree::GrpUsrItem(const TGrpUsrNode *AGrpUsrNode) const
{
    QStandardItem *found = nullptr;
    ForEachGrpUsr([&](QStandardItem *AItem, TNode *ANode) {
        if (!found && ANode->GrpUsrNode == AGrpUsrNode)
            found = AItem;
    });
    return found;
}

bool TPnAccTree::Modified() const
{
    for (const auto &node : m_nodes)
        if (node->Modified)
            return true;
    return false;
}

void TPnAccTree::SetModified(bool AOn)
{
    for (const auto &node : m_nodes)
        node->Modified = AOn;
}

void TPnAccTree::ResetGrpUsr()
{
    ForEachGrpUsr([this](QStandardItem *, TNode *ANode) {
        ANode->Level = DefaultLevel(ANode->GrpUsrNode);
        ANode->RecId = Variant::null();
    });
    CheckedButtonNode = nullptr;
}

void TPnAccTree::LoadGrpUsr(const TGrpUsrRightTables &ATables, const Variant &AParentId,
                            const std::function<int(const Variant &)> &ALevelOf)
{
    for (const TGrpUsrRight &r : GrpUsrRights::Load(ATables, AParentId)) {
        TNode *found = nullptr;
        ForEachGrpUsr([&](QStandardItem *, TNode *ANode) {
            const TGrpUsrNode *n = ANode->GrpUsrNode;
            // A right matches by kind and key, so a group and a user with the same key stay apart.
            if (!found && (n->NodeType == TGrpUsrNodeType::guntGrp) == r.Grp && n->Id.toInt() == r.Id)
                found = ANode;
        });
        if (!found)
            RaiseErr(r.Grp ? QStringLiteral("Группа не найдена.") : QStringLiteral("Пользователь не найден."));
        found->Level = ALevelOf(r.AccCode);
        found->RecId = r.RecId;
    }
}

void TPnAccTree::SaveGrpUsr(const TGrpUsrRightTables &ATables, const Variant &AParentId,
                            const std::function<Variant(int)> &ACodeOf)
{
    ForEachGrpUsr([&](QStandardItem *, TNode *ANode) {
        if (!ANode->Modified)
            return;
        TGrpUsrRight r;
        r.Grp = ANode->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp;
        r.Id = ANode->GrpUsrNode->Id.toInt();
        r.AccCode = IsDefault(ANode) ? Variant::null() : ACodeOf(ANode->Level);
        r.RecId = ANode->RecId;
        GrpUsrRights::Save(ATables, AParentId, r);
        // The row key is read back after the save; Modified is not cleared here.
        ANode->RecId = r.RecId;
    });
}

std::vector<std::pair<TPnAccTree::TNode *, Variant>> TPnAccTree::GrpUsrRecIds() const
{
    std::vector<std::pair<TNode *, Variant>> ids;
    ForEachGrpUsr([&](QStandardItem *, TNode *ANode) { ids.emplace_back(ANode, ANode->RecId); });
    return ids;
}

void TPnAccTree::RestoreRecIds(const std::vector<std::pair<TNode *, Variant>> &AIds)
{
    for (const auto &[node, id] : AIds)
        node->RecId = id;
}

void TPnAccTree::PopupLevelMenu(const QModelIndex &AIndex)
{
    TNode *node = Node(AIndex);
    // Only group and user nodes open a menu, and only while levels are editable.
    if (!node || node->NodeType != TNodeType::ntGrpUsr || !LevelsEditable())
        return;
    CheckedButtonNode = FModel->itemFromIndex(AIndex);
    QMenu *menu = node->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp ? pmGrp : pmUsr;
    const QRect r = Fvt->visualRect(AIndex);
    menu->popup(Fvt->viewport()->mapToGlobal(r.bottomLeft()));
}

void TPnAccTree::SetGrpUsrLevel(QStandardItem *ANode, int ALevel)
{
    TNode *node = Node(ANode->index());
    node->Level = ALevel;
    node->Modified = true;
    FModel->Repaint(ANode->index());
    // If the detailed level is still unchecked, choosing a level checks it through the subclass's
    // vtChecked, just as a click would.
    if (DetailLevelNode && !TVTTreeModel::Checked(DetailLevelNode->index()))
        vtChecked(DetailLevelNode->index(), true);
}
