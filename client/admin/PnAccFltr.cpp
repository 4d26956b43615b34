#include "client/admin/PnAccFltr.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/GrpUsrNode.h"
#include "client/engine/GrpUsrRight.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/admin/AccTreeDelegate.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"

#include <QMenu>
#include <QStandardItem>

namespace {

constexpr int DataRole = Qt::UserRole + 1;

const TAccF AllLevels[] = {afNoAcc, afTemp, afTempDef, afPerm, afPermDef, afPermDefHide, afDetail};
const TAccF GrpLevels[] = {afNoAcc, afTemp, afTempDef, afPerm, afPermDef, afPermDefHide};
const TAccF UsrLevels[] = {afAsGroup, afTemp, afTempDef, afPerm, afPermDef, afPermDefHide};

} // namespace

TPnAccFltr::TPnAccFltr(QWidget *AOwner) : TSPanel(AOwner)
{
    FWinTitle = TWinTitle::CreateAll(this, QStringLiteral("Доступ"));
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new TVTTreeModel(this);
    Fvt->setModel(FModel);
    auto *delegate = new TAccTreeDelegate(Fvt);
    delegate->ButtonsActive = [this] { return FModel->ShowChecks(); };
    Fvt->setItemDelegate(delegate);
    FModel->TextOf = [this](const QModelIndex &AIndex) { return NodeText(AIndex); };
    FModel->OnUserCheck = [this](const QModelIndex &AIndex, bool AChecked) { vtChecked(AIndex, AChecked); };
    connect(Fvt, &QTreeView::clicked, this, [this](const QModelIndex &AIndex) { PopupLevelMenu(AIndex); });
    pmGrp = new QMenu(this);
    pmUsr = new QMenu(this);
    TDB &db = DB();
    auto fill = [&](QMenu *AMenu, const TAccF *ALevels) {
        for (int i = 0; i < 6; ++i) {
            const TAccF level = ALevels[i];
            connect(AMenu->addAction(db.AccFToName(level)), &QAction::triggered, this, [this, level] {
                if (CheckedButtonNode)
                    SetGrpUsrLevel(CheckedButtonNode, level);
            });
        }
    };
    fill(pmGrp, GrpLevels);
    fill(pmUsr, UsrLevels);
    FltrObj = ObjList().GetObjByTable(QStringLiteral("FLTR"));
    Rec = std::make_unique<TRec>();
    Rec->SetObj(FltrObj);
    Rec->AddToSelect({QStringLiteral("OBJ_ID"), QStringLiteral("DEP_ID"), QStringLiteral("ST_ID"),
                      QStringLiteral("ACCF_ID"), QStringLiteral("FLTR_CHDEP")});
}

TPnAccFltr::~TPnAccFltr() = default;

QStandardItem *TPnAccFltr::NewNode(QStandardItem *AParent, TCheckType ACheckType, TAccF AAccF, TFld *AFld,
                                   const QString &ACapt)
{
    auto d = std::make_unique<TData>();
    d->CheckType = ACheckType;
    d->AccF = AAccF;
    d->Fld = AFld;
    d->Capt = ACapt;
    auto *item = new QStandardItem;
    item->setEditable(false);
    item->setData(QVariant::fromValue(quintptr(d.get())), DataRole);
    item->setData(ACheckType == TCheckType::ctCheckBox || ACheckType == TCheckType::ctRadio,
                  TVTTreeModel::CheckableRole);
    item->setData(ACheckType == TCheckType::ctRadio    ? TAccTreeDelegate::kRadio
                  : ACheckType == TCheckType::ctButton ? TAccTreeDelegate::kButton
                                                       : TAccTreeDelegate::kBox,
                  TAccTreeDelegate::KindRole);
    m_data.push_back(std::move(d));
    AParent->appendRow(item);
    return item;
}

void TPnAccFltr::Init(TGrpUsrNode *ARootGrpUsrNode)
{
    FModel->clear();
    m_data.clear();
    QStandardItem *root = FModel->invisibleRootItem();
    TFld *chDep = FltrObj->GetFldByField(QStringLiteral("FLTR_CHDEP"));
    TFld *accF = FltrObj->GetFldByField(QStringLiteral("ACCF_ID"));
    ChDepNode = NewNode(root, TCheckType::ctCheckBox, afNone, chDep, chDep->Name());
    AllAccNode = NewNode(root, TCheckType::ctNone, afNone, accF, accF->Name());
    for (TAccF a : AllLevels)
        NewNode(AllAccNode, TCheckType::ctRadio, a, nullptr);
    DetailNode = LevelNode(afDetail);
    if (ARootGrpUsrNode && !ARootGrpUsrNode->Id.isEmpty())
        CopyGrpUsr(DetailNode, ARootGrpUsrNode);
    Fvt->expand(AllAccNode->index());
    Fvt->expand(DetailNode->index());
    FModel->SetShowChecks(false);
    Fvt->scrollToTop();
}

void TPnAccFltr::CopyGrpUsr(QStandardItem *AParent, TGrpUsrNode *ANode)
{
    const bool grp = ANode->NodeType == TGrpUsrNodeType::guntGrp;
    QStandardItem *item = NewNode(AParent, TCheckType::ctButton, grp ? afNoAcc : afAsGroup, nullptr);
    TData *d = Data(item->index());
    d->NodeType = TNodeType::ntGrpUsr;
    d->GrpUsrNode = ANode;
    for (TGrpUsrNode *child : ANode->Children())
        CopyGrpUsr(item, child);
    if (grp)
        Fvt->expand(item->index());
}

TPnAccFltr::TData *TPnAccFltr::Data(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? reinterpret_cast<TData *>(AIndex.data(DataRole).value<quintptr>()) : nullptr;
}

QString TPnAccFltr::NodeText(const QModelIndex &AIndex) const
{
    const TData *d = Data(AIndex);
    if (!d)
        return {};
    if (!d->Capt.isEmpty())
        return d->Capt;
    TDB &db = DB();
    if (d->NodeType == TNodeType::ntGrpUsr) {
        if (d->AccF == afNoAcc || d->AccF == afAsGroup)
            return d->GrpUsrNode->Capt;
        return QStringLiteral("%1: %2").arg(d->GrpUsrNode->Capt, db.AccFToName(d->AccF));
    }
    return db.AccFToName(d->AccF);
}

QStandardItem *TPnAccFltr::LevelNode(TAccF AAccF) const
{
    for (int i = 0; AllAccNode && i < AllAccNode->rowCount(); ++i)
        if (Data(AllAccNode->child(i)->index())->AccF == AAccF)
            return AllAccNode->child(i);
    return nullptr;
}

void TPnAccFltr::ForEachGrpUsr(const std::function<void(QStandardItem *, TData *)> &AFn) const
{
    std::function<void(QStandardItem *)> walk = [&](QStandardItem *AItem) {
        for (int i = 0; i < AItem->rowCount(); ++i) {
            QStandardItem *child = AItem->child(i);
            AFn(child, Data(child->index()));
            walk(child);
        }
    };
    if (DetailNode)
        walk(DetailNode);
}

QStandardItem *TPnAccFltr::GrpUsrItem(const TGrpUsrNode *AGrpUsrNode) const
{
    QStandardItem *found = nullptr;
    ForEachGrpUsr([&](QStandardItem *AItem, TData *AData) {
        if (!found && AData->GrpUsrNode == AGrpUsrNode)
            found = AItem;
    });
    return found;
}

bool TPnAccFltr::Modified() const
{
    for (const auto &d : m_data)
        if (d->Modified)
            return true;
    return false;
}

void TPnAccFltr::vtChecked(const QModelIndex &AIndex, bool AChecked)
{
    TData *d = Data(AIndex);
    if (!d)
        return;
    switch (d->CheckType) {
    case TCheckType::ctRadio: {
        if (SettingID || !AChecked)
            return;
        for (int i = 0; i < AllAccNode->rowCount(); ++i) {
            FModel->SetChecked(AllAccNode->child(i)->index(), AllAccNode->child(i)->index() == AIndex);
            FModel->Repaint(AllAccNode->child(i)->index());
        }
        Rec->RecItemByField(QStringLiteral("ACCF_ID"))->SetValue(DB().AccFToCode(d->AccF));
        Data(AllAccNode->index())->Modified = true;
        break;
    }
    case TCheckType::ctCheckBox:
        if (SettingID)
            return;
        FModel->SetChecked(AIndex, AChecked);
        FModel->Repaint(AIndex);
        Rec->RecItemByField(QStringLiteral("FLTR_CHDEP"))->SetValue(AChecked);
        d->Modified = true;
        break;
    case TCheckType::ctButton:
        PopupLevelMenu(AIndex);
        break;
    default:
        RaiseErr(QStringLiteral("TPnAccFltr.vtChecked: Неизвестный check-элемент."));
    }
}

void TPnAccFltr::PopupLevelMenu(const QModelIndex &AIndex)
{
    TData *d = Data(AIndex);
    if (!d || d->NodeType != TNodeType::ntGrpUsr || !FModel->ShowChecks())
        return;
    CheckedButtonNode = FModel->itemFromIndex(AIndex);
    QMenu *menu = d->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp ? pmGrp : pmUsr;
    const QRect r = Fvt->visualRect(AIndex);
    menu->popup(Fvt->viewport()->mapToGlobal(r.bottomLeft()));
}

void TPnAccFltr::SetGrpUsrLevel(QStandardItem *ANode, TAccF AAccF)
{
    TData *d = Data(ANode->index());
    d->AccF = AAccF;
    d->Modified = true;
    FModel->Repaint(ANode->index());
    if (!TVTTreeModel::Checked(DetailNode->index()))
        vtChecked(DetailNode->index(), true);
}

void TPnAccFltr::SetFltrID(const Variant &AFltrID)
{
    Save();
    for (const auto &d : m_data)
        d->Modified = false;
    ForEachGrpUsr([](QStandardItem *, TData *AData) {
        AData->AccF = AData->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp ? afNoAcc : afAsGroup;
        AData->RecId = Variant::null();
    });
    CheckedButtonNode = nullptr;
    FFltrID = Variant::null();
    if (AFltrID.isEmpty()) {
        FModel->SetShowChecks(false);
        emit FModel->layoutChanged();
        return;
    }
    FModel->SetShowChecks(true);
    TDB &db = DB();
    SettingID = true;
    try {
        Rec->SetRecId(AFltrID.toInt());
        const bool ofObj = !Rec->RecItemByField(QStringLiteral("OBJ_ID"))->Value().isEmpty();
        ChDepNode->setData(ofObj, TVTTreeModel::CheckableRole);
        const Variant chDep = Rec->RecItemByField(QStringLiteral("FLTR_CHDEP"))->Value();
        FModel->SetChecked(ChDepNode->index(), ofObj && !chDep.isEmpty() && chDep.toBool());
        const TAccF level = db.CodeToAccF(Rec->RecItemByField(QStringLiteral("ACCF_ID"))->Value());
        QStandardItem *levelNode = LevelNode(level);
        if (!levelNode)
            RaiseErrFmt(QStringLiteral("Неизвестное право доступа для всех AccF с кодом %d"),
                        {Rec->RecItemByField(QStringLiteral("ACCF_ID"))->Value().toInt()});
        for (int i = 0; i < AllAccNode->rowCount(); ++i)
            FModel->SetChecked(AllAccNode->child(i)->index(), AllAccNode->child(i) == levelNode);
        for (const TGrpUsrRight &r : GrpUsrRights::Load(TGrpUsrRightTables::Fltr(), AFltrID)) {
            TData *found = nullptr;
            ForEachGrpUsr([&](QStandardItem *, TData *AData) {
                const TGrpUsrNode *n = AData->GrpUsrNode;
                if (!found && (n->NodeType == TGrpUsrNodeType::guntGrp) == r.Grp && n->Id.toInt() == r.Id)
                    found = AData;
            });
            if (!found)
                RaiseErr(r.Grp ? QStringLiteral("Группа не найдена.") : QStringLiteral("Пользователь не найден."));
            found->AccF = db.CodeToAccF(r.AccCode);
            found->RecId = r.RecId;
        }
    } catch (...) {
        SettingID = false;
        FModel->SetShowChecks(false);
        throw;
    }
    SettingID = false;
    FFltrID = AFltrID;
    emit FModel->layoutChanged();
}

void TPnAccFltr::Save()
{
    if (FFltrID.isEmpty() || !Modified())
        return;
    TDB &db = DB();
    std::vector<std::pair<TData *, Variant>> recIds;
    ForEachGrpUsr([&](QStandardItem *, TData *AData) { recIds.emplace_back(AData, AData->RecId); });
    db.StartTransaction();
    try {
        Rec->Post();
        ForEachGrpUsr([&](QStandardItem *, TData *AData) {
            if (!AData->Modified)
                return;
            TGrpUsrRight r;
            r.Grp = AData->GrpUsrNode->NodeType == TGrpUsrNodeType::guntGrp;
            r.Id = AData->GrpUsrNode->Id.toInt();
            r.AccCode = AData->AccF == afNoAcc || AData->AccF == afAsGroup ? Variant::null() : db.AccFToCode(AData->AccF);
            r.RecId = AData->RecId;
            GrpUsrRights::Save(TGrpUsrRightTables::Fltr(), FFltrID, r);
            AData->RecId = r.RecId;
        });
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        for (auto &[d, id] : recIds)
            d->RecId = id;
        throw;
    }
    for (const auto &d : m_data)
        d->Modified = false;
}
