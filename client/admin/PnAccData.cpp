#include "client/admin/PnAccData.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/GrpUsrNode.h"
#include "client/engine/GrpUsrRight.h"
#include "client/engine/UOASave.h"
#include "client/admin/AccTreeDelegate.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QMenu>

namespace {

constexpr int ClassRole = Qt::UserRole + 1;

const TAcc GrpLevels[] = {aNoAcc, aReadTbl, aReadCrd, aEdit, aFull};
const TAcc UsrLevels[] = {aAsGroup, aReadTbl, aReadCrd, aEdit, aFull};

} // namespace

TPnAccData::TPnAccData(QWidget *AOwner) : TSPanel(AOwner), m_uoa(std::make_unique<TUOA>(ObjList()))
{
    FWinTitle = TWinTitle::CreateAll(this, QString());
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new TVTTreeModel(this);
    Fvt->setModel(FModel);
    auto *delegate = new TAccTreeDelegate(Fvt);
    delegate->ButtonsActive = [this] { return FModel->ShowChecks() && FObj && FObj->GetAccFld(); };
    Fvt->setItemDelegate(delegate);
    FModel->TextOf = [this](const QModelIndex &AIndex) { return NodeText(AIndex); };
    FModel->OnUserCheck = [this](const QModelIndex &AIndex, bool AChecked) { vtChecked(AIndex, AChecked); };
    connect(Fvt, &QTreeView::clicked, this, [this](const QModelIndex &AIndex) { PopupLevelMenu(AIndex); });

    pmGrp = new QMenu(this);
    pmUsr = new QMenu(this);
    TDB &db = DB();
    auto fill = [&](QMenu *AMenu, const TAcc *ALevels) {
        for (int i = 0; i < 5; ++i) {
            const TAcc level = ALevels[i];
            QAction *a = AMenu->addAction(db.AccToName(level));
            connect(a, &QAction::triggered, this, [this, level] {
                if (CheckedButtonNode)
                    SetGrpUsrLevel(CheckedButtonNode, level);
            });
        }
    };
    fill(pmGrp, GrpLevels);
    fill(pmUsr, UsrLevels);
    m_uoa->InitData(Variant::null(), Variant::null());
}

TPnAccData::~TPnAccData() = default;

QStandardItem *TPnAccData::NewNode(QStandardItem *AParent, TCheckType ACheckType, TAcc AAcc, const QString &AObjFld,
                                   const QString &ACapt)
{
    auto cls = std::make_unique<TNodeClass>();
    cls->CheckType = ACheckType;
    cls->Acc = AAcc;
    cls->ObjFld = AObjFld;
    cls->Capt = ACapt;
    auto *item = new QStandardItem;
    item->setEditable(false);
    item->setData(QVariant::fromValue(quintptr(cls.get())), ClassRole);
    item->setData(ACheckType == TCheckType::ctCheckBox || ACheckType == TCheckType::ctRadio,
                  TVTTreeModel::CheckableRole);
    item->setData(ACheckType == TCheckType::ctRadio    ? TAccTreeDelegate::kRadio
                  : ACheckType == TCheckType::ctButton ? TAccTreeDelegate::kButton
                                                       : TAccTreeDelegate::kBox,
                  TAccTreeDelegate::KindRole);
    m_nodeClasses.push_back(std::move(cls));
    AParent->appendRow(item);
    return item;
}

void TPnAccData::Init(TGrpUsrNode *ARootGrpUsrNode)
{
    FRootGrpUsrNode = ARootGrpUsrNode;
    FWinTitle->SetCaption(ObjList().GetObjByTable(QStringLiteral("ACC"))->Name2());
    FModel->clear();
    m_nodeClasses.clear();
    QStandardItem *root = FModel->invisibleRootItem();
    AddNode = NewNode(root, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_ADD"));
    NoOwnNode = NewNode(root, TCheckType::ctNone, aNone, QStringLiteral("NOOWNACC_ID"));
    for (TAcc a : GrpLevels)
        NewNode(NoOwnNode, TCheckType::ctRadio, a, QString());
    OwnNode = NewNode(root, TCheckType::ctNone, aNone, QStringLiteral("OWNACC_ID"));
    for (TAcc a : GrpLevels)
        NewNode(OwnNode, TCheckType::ctRadio, a, QString());
    OwnDetailNode = NewNode(OwnNode, TCheckType::ctRadio, aDetail, QString());
    if (FRootGrpUsrNode && !FRootGrpUsrNode->Id.isEmpty())
        CopyGrpUsr(OwnDetailNode, FRootGrpUsrNode);
    TreeNode = NewNode(root, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_TREE"));
    AdvFltrNode = NewNode(root, TCheckType::ctNone, aNone, QString(), QStringLiteral("Сложный фильтр"));
    AdvFltrSetNode = NewNode(AdvFltrNode, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_ADVFLTR"));
    ImportNode = NewNode(root, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_IMPORT"));
    ExportNode = NewNode(root, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_EXPORT"));
    TmplDocNode = NewNode(root, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_TMDC"));
    DoubleNode = NewNode(root, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_DOUBLE"));
    Fvt->expand(NoOwnNode->index());
    Fvt->expand(OwnNode->index());
    Fvt->expand(OwnDetailNode->index());
    if (OwnDetailNode->rowCount() > 0)
        Fvt->expand(OwnDetailNode->child(0)->index());
    Fvt->expand(AdvFltrNode->index());
    Reset();
    Show();
}

void TPnAccData::CopyGrpUsr(QStandardItem *AParent, TGrpUsrNode *ANode)
{
    const bool grp = ANode->NodeType == TGrpUsrNodeType::guntGrp;
    QStandardItem *item = NewNode(AParent, TCheckType::ctButton, grp ? aNoAcc : aAsGroup, QString());
    TNodeClass *cls = NodeClass(item->index());
    cls->NodeType = TNodeType::ntGrpUsr;
    cls->GrpUsrNode = ANode;
    for (TGrpUsrNode *child : ANode->Children())
        CopyGrpUsr(item, child);
    if (grp && ANode->Count() > 0)
        Fvt->expand(item->index());
}

TPnAccData::TNodeClass *TPnAccData::NodeClass(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? reinterpret_cast<TNodeClass *>(AIndex.data(ClassRole).value<quintptr>()) : nullptr;
}

QString TPnAccData::NodeText(const QModelIndex &AIndex) const
{
    const TNodeClass *cls = NodeClass(AIndex);
    if (!cls)
        return {};
    TDB &db = DB();
    if (cls->NodeType == TNodeType::ntGrpUsr) {
        const QString capt = cls->GrpUsrNode->Capt;
        if (cls->Acc == aNoAcc || cls->Acc == aAsGroup)
            return capt;
        return QStringLiteral("%1: %2").arg(capt, db.AccToName(cls->Acc));
    }
    if (!cls->ObjFld.isEmpty())
        if (const TFld *f = ObjList().GetObjByTable(QStringLiteral("UOA"))->GetFldByField(cls->ObjFld))
            return f->Name();
    if (!cls->Capt.isEmpty())
        return cls->Capt;
    return db.AccToName(cls->Acc);
}

QStandardItem *TPnAccData::LevelNode(QStandardItem *AParent, TAcc AAcc) const
{
    for (int i = 0; AParent && i < AParent->rowCount(); ++i)
        if (NodeClass(AParent->child(i)->index())->Acc == AAcc)
            return AParent->child(i);
    return nullptr;
}

void TPnAccData::ForEachGrpUsr(const std::function<void(QStandardItem *, TNodeClass *)> &AFn) const
{
    std::function<void(QStandardItem *)> walk = [&](QStandardItem *AItem) {
        for (int i = 0; i < AItem->rowCount(); ++i) {
            QStandardItem *child = AItem->child(i);
            AFn(child, NodeClass(child->index()));
            walk(child);
        }
    };
    if (OwnDetailNode)
        walk(OwnDetailNode);
}

QStandardItem *TPnAccData::GrpUsrItem(const TGrpUsrNode *AGrpUsrNode) const
{
    QStandardItem *found = nullptr;
    ForEachGrpUsr([&](QStandardItem *AItem, TNodeClass *ACls) {
        if (!found && ACls->GrpUsrNode == AGrpUsrNode)
            found = AItem;
    });
    return found;
}

bool TPnAccData::Modified() const
{
    for (const auto &cls : m_nodeClasses)
        if (cls->Modified)
            return true;
    return false;
}

void TPnAccData::SetModified(bool AOn)
{
    for (const auto &cls : m_nodeClasses)
        cls->Modified = AOn;
}

void TPnAccData::SetCheckSupport(bool AOn)
{
    FModel->SetShowChecks(AOn);
}

void TPnAccData::SetUsrId(const Variant &AUsrId)
{
    Save();
    Reset();
    FUsrId = AUsrId;
    Load();
    Show();
}

void TPnAccData::SetObj(TObj *AObj)
{
    Save();
    Reset();
    FObj = AObj;
    Load();
    Show();
}

void TPnAccData::Reset()
{
    m_uoa->InitData(Variant::null(), Variant::null());
    SetModified(false);
    ForEachGrpUsr([](QStandardItem *, TNodeClass *ACls) {
        ACls->Acc = ACls->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp ? aNoAcc : aAsGroup;
        ACls->RecId = Variant::null();
    });
    CheckedButtonNode = nullptr;
}

void TPnAccData::Load()
{
    if (FUsrId.isEmpty() || !FObj)
        return;
    ObjList().LoadUOA(FUsrId.toInt(), FObj->Id(), m_uoa.get());
    if (m_uoa->Id().isEmpty())
        return;
    TDB &db = DB();
    for (const TGrpUsrRight &r : GrpUsrRights::Load(TGrpUsrRightTables::Obj(), m_uoa->Id())) {
        TNodeClass *cls = nullptr;
        ForEachGrpUsr([&](QStandardItem *, TNodeClass *ACls) {
            const TGrpUsrNode *n = ACls->GrpUsrNode;
            if (!cls && (n->NodeType == TGrpUsrNodeType::guntGrp) == r.Grp && n->Id.toInt() == r.Id)
                cls = ACls;
        });
        if (!cls)
            RaiseErr(r.Grp ? QStringLiteral("Группа не найдена.") : QStringLiteral("Пользователь не найден."));
        cls->Acc = db.CodeToAcc(r.AccCode);
        cls->RecId = r.RecId;
    }
}

void TPnAccData::Show()
{
    const bool editable = !FUsrId.isEmpty() && FObj;
    SetCheckSupport(editable);
    auto showRadios = [&](QStandardItem *AParent, TAcc AAcc) {
        for (int i = 0; i < AParent->rowCount(); ++i)
            FModel->SetChecked(AParent->child(i)->index(), editable && NodeClass(AParent->child(i)->index())->Acc == AAcc);
    };
    showRadios(NoOwnNode, m_uoa->NoOwn());
    showRadios(OwnNode, m_uoa->Own());
    const std::pair<QStandardItem *, bool> boxes[] = {
        {AddNode, m_uoa->AddNew()},       {TreeNode, m_uoa->Tree()},       {AdvFltrSetNode, m_uoa->AdvFltrSet()},
        {ImportNode, m_uoa->Import()},    {ExportNode, m_uoa->Export()},   {TmplDocNode, m_uoa->TmplDoc()},
        {DoubleNode, m_uoa->Double()}};
    for (const auto &[node, on] : boxes)
        FModel->SetChecked(node->index(), editable && on);
    TreeNode->setData(!FObj || FObj->HasTree(), TVTTreeModel::CheckableRole);
    const bool owned = !FObj || FObj->GetAccFld();
    for (int i = 0; i < OwnNode->rowCount(); ++i)
        OwnNode->child(i)->setData(owned, TVTTreeModel::CheckableRole);
    // Every text and mark is asked for anew.
    emit FModel->layoutChanged();
}

void TPnAccData::vtChecked(const QModelIndex &AIndex, bool AChecked)
{
    TNodeClass *cls = NodeClass(AIndex);
    if (!cls)
        return;
    switch (cls->CheckType) {
    case TCheckType::ctRadio: {
        // A level is chosen by checking another one; a checked level cannot be cleared.
        if (!AChecked)
            return;
        QStandardItem *item = FModel->itemFromIndex(AIndex);
        QStandardItem *parent = item->parent();
        for (int i = 0; i < parent->rowCount(); ++i) {
            FModel->SetChecked(parent->child(i)->index(), parent->child(i) == item);
            FModel->Repaint(parent->child(i)->index());
        }
        TNodeClass *parentCls = NodeClass(parent->index());
        m_uoa->Set(parentCls->ObjFld, DB().AccToCode(cls->Acc));
        parentCls->Modified = true;
        break;
    }
    case TCheckType::ctCheckBox:
        m_uoa->Set(cls->ObjFld, AChecked);
        cls->Modified = true;
        FModel->SetChecked(AIndex, AChecked);
        FModel->Repaint(AIndex);
        break;
    case TCheckType::ctButton:
        PopupLevelMenu(AIndex);
        break;
    default:
        RaiseErr(QStringLiteral("TPnAccData.vtChecked: Неизвестный check-элемент."));
    }
}

void TPnAccData::PopupLevelMenu(const QModelIndex &AIndex)
{
    TNodeClass *cls = NodeClass(AIndex);
    // Levels per owner exist only with a user, an object, and an owner field on the object.
    if (!cls || cls->NodeType != TNodeType::ntGrpUsr || !FModel->ShowChecks() || !FObj || !FObj->GetAccFld())
        return;
    CheckedButtonNode = FModel->itemFromIndex(AIndex);
    QMenu *menu = cls->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp ? pmGrp : pmUsr;
    const QRect r = Fvt->visualRect(AIndex);
    menu->popup(Fvt->viewport()->mapToGlobal(r.bottomLeft()));
}

void TPnAccData::SetGrpUsrLevel(QStandardItem *ANode, TAcc AAcc)
{
    TNodeClass *cls = NodeClass(ANode->index());
    cls->Acc = AAcc;
    cls->Modified = true;
    FModel->Repaint(ANode->index());
    // The level on owned rows becomes the detailed one.
    if (!FModel->Checked(OwnDetailNode->index()))
        vtChecked(OwnDetailNode->index(), true);
}

void TPnAccData::Save()
{
    if (FUsrId.isEmpty() || !FObj || !Modified())
        return;
    TDB &db = DB();
    // A failed save leaves the panel as it was: keys of rows written by the rolled-back transaction are dropped.
    const Variant uoaId = m_uoa->Id();
    std::vector<std::pair<TNodeClass *, Variant>> recIds;
    ForEachGrpUsr([&](QStandardItem *, TNodeClass *ACls) { recIds.emplace_back(ACls, ACls->RecId); });
    db.StartTransaction();
    try {
        // The main-menu tab may have made the row since it was read here.
        if (m_uoa->Id().isEmpty()) {
            auto q = db.CreateIBSQLS(true);
            q->setSQL(QStringLiteral("select UOA_ID from UOA where USR_ID = :USR_ID and OBJ_ID = :OBJ_ID"));
            q->setParam(QStringLiteral("USR_ID"), FUsrId);
            q->setParam(QStringLiteral("OBJ_ID"), Variant(FObj->Id()));
            q->execQuery();
            if (!q->eof())
                m_uoa->Set(QStringLiteral("UOA_ID"), q->field(0));
            q->close();
        }
        // The data menu flag belongs to the main-menu tab.
        SaveUOA(*m_uoa, {QStringLiteral("UOA_MENU")});
        ForEachGrpUsr([&](QStandardItem *, TNodeClass *ACls) {
            if (!ACls->Modified)
                return;
            const bool grp = ACls->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp;
            TGrpUsrRight r;
            r.Grp = grp;
            r.Id = ACls->GrpUsrNode->Id.toInt();
            r.AccCode = ACls->Acc == aNoAcc || ACls->Acc == aAsGroup ? Variant::null() : db.AccToCode(ACls->Acc);
            r.RecId = ACls->RecId;
            GrpUsrRights::Save(TGrpUsrRightTables::Obj(), m_uoa->Id(), r);
            ACls->RecId = r.RecId;
        });
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        m_uoa->Set(QStringLiteral("UOA_ID"), uoaId);
        for (auto &[cls, id] : recIds)
            cls->RecId = id;
        throw;
    }
    if (FUsrId.toInt() == db.CurrentUserId)
        if (TObj *loaded = ObjList().GetObjById(FObj->Id()); loaded && loaded->UOA)
            for (int i = 0; i < m_uoa->Count(); ++i)
                if (m_uoa->FieldAt(i) != QStringLiteral("UOA_MENU"))
                    loaded->UOA->Set(m_uoa->FieldAt(i), m_uoa->ValueAt(i));
    SetModified(false);
}
