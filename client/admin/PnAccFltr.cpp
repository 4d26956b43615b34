/*
 * Edits who may use a single saved filter. A checkbox stands for FLTR_CHDEP, radios for the
 * ACCF_ID level over everyone, and group/user levels sit under afDetail. Rec, over the FLTR
 * catalog object, loads and posts those fields. SetFltrID saves the previous filter, then loads
 * the new one with SettingID set so that vtChecked ignores the marks made while loading. Save
 * posts Rec and the group/user rows in one transaction.
 */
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
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"

#include <QStandardItem>

namespace {

// afDetail appears only among the radios for everyone. The lists given to the base differ in their
// first entry: afNoAcc for groups, afAsGroup for users.
const TAccF AllLevels[] = {afNoAcc, afTemp, afTempDef, afPerm, afPermDef, afPermDefHide, afDetail};
const QList<int> GrpLevels = {afNoAcc, afTemp, afTempDef, afPerm, afPermDef, afPermDefHide};
const QList<int> UsrLevels = {afAsGroup, afTemp, afTempDef, afPerm, afPermDef, afPermDefHide};

} // namespace

TPnAccFltr::TPnAccFltr(QWidget *AOwner)
    : TPnAccTree(AOwner, QStringLiteral("Доступ"), GrpLevels, UsrLevels,
                 [](int ALevel) { return DB().AccFToName(TAccF(ALevel)); })
{
    FltrObj = ObjList().GetObjByTable(QStringLiteral("FLTR"));
    Rec = std::make_unique<TRec>();
    Rec->SetObj(FltrObj);
    // OBJ_ID is read only to decide whether the FLTR_CHDEP checkbox is checkable.
    Rec->AddToSelect({QStringLiteral("OBJ_ID"), QStringLiteral("DEP_ID"), QStringLiteral("ST_ID"),
                      QStringLiteral("ACCF_ID"), QStringLiteral("FLTR_CHDEP")});
}

TPnAccFltr::~TPnAccFltr() = default;

void TPnAccFltr::Init(TGrpUsrNode *ARootGrpUsrNode)
{
    ClearNodes();
    QStandardItem *root = FModel->invisibleRootItem();
    TFld *chDep = FltrObj->GetFldByField(QStringLiteral("FLTR_CHDEP"));
    TFld *accF = FltrObj->GetFldByField(QStringLiteral("ACCF_ID"));
    ChDepNode = NewNode(root, TCheckType::ctCheckBox, afNone, QString(), chDep->Name());
    AllAccNode = NewNode(root, TCheckType::ctNone, afNone, QString(), accF->Name());
    for (TAccF a : AllLevels)
        NewNode(AllAccNode, TCheckType::ctRadio, a, QString());
    // Can only be found once the radios above exist.
    DetailNode = LevelNode(afDetail);
    DetailLevelNode = DetailNode;
    if (ARootGrpUsrNode && !ARootGrpUsrNode->Id.isEmpty())
        CopyGrpUsr(DetailNode, ARootGrpUsrNode);
    Fvt->expand(AllAccNode->index());
    Fvt->expand(DetailNode->index());
    // Checks stay hidden until SetFltrID is given a filter key.
    FModel->SetShowChecks(false);
    Fvt->scrollToTop();
}

QStandardItem *TPnAccFltr::LevelNode(TAccF AAccF) const
{
    for (int i = 0; AllAccNode && i < AllAccNode->rowCount(); ++i)
        if (Node(AllAccNode->child(i)->index())->Level == AAccF)
            return AllAccNode->child(i);
    return nullptr;
}

void TPnAccFltr::vtChecked(const QModelIndex &AIndex, bool AChecked)
{
    TNode *node = Node(AIndex);
    if (!node)
        return;
    switch (node->CheckType) {
    case TCheckType::ctRadio: {
        // Marks set while a filter is loading, and unchecks of a radio, are ignored.
        if (SettingID || !AChecked)
            return;
        for (int i = 0; i < AllAccNode->rowCount(); ++i) {
            FModel->SetChecked(AllAccNode->child(i)->index(), AllAccNode->child(i)->index() == AIndex);
            FModel->Repaint(AllAccNode->child(i)->index());
        }
        Rec->RecItemByField(QStringLiteral("ACCF_ID"))->SetValue(DB().AccFToCode(TAccF(node->Level)));
        // The whole radio group counts as one modified node.
        Node(AllAccNode->index())->Modified = true;
        break;
    }
    case TCheckType::ctCheckBox:
        if (SettingID)
            return;
        FModel->SetChecked(AIndex, AChecked);
        FModel->Repaint(AIndex);
        Rec->RecItemByField(QStringLiteral("FLTR_CHDEP"))->SetValue(AChecked);
        node->Modified = true;
        break;
    case TCheckType::ctButton:
        PopupLevelMenu(AIndex);
        break;
    default:
        RaiseErr(QStringLiteral("TPnAccFltr.vtChecked: Неизвестный check-элемент."));
    }
}

void TPnAccFltr::SetFltrID(const Variant &AFltrID)
{
    Save();
    SetModified(false);
    ResetGrpUsr();
    // FFltrID is cleared first, so if loading fails, Save has no key and writes nothing.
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
        // A null FLTR_CHDEP is shown unchecked, and so is any filter not tied to an object.
        FModel->SetChecked(ChDepNode->index(), ofObj && !chDep.isEmpty() && chDep.toBool());
        const TAccF level = db.CodeToAccF(Rec->RecItemByField(QStringLiteral("ACCF_ID"))->Value());
        QStandardItem *levelNode = LevelNode(level);
        // A code that matches no radio raises, so no level is shown for it.
        if (!levelNode)
            RaiseErrFmt(QStringLiteral("Неизвестное право доступа для всех AccF с кодом %d"),
                        {Rec->RecItemByField(QStringLiteral("ACCF_ID"))->Value().toInt()});
        for (int i = 0; i < AllAccNode->rowCount(); ++i)
            FModel->SetChecked(AllAccNode->child(i)->index(), AllAccNode->child(i) == levelNode);
        LoadGrpUsr(TGrpUsrRightTables::Fltr(), AFltrID,
                   [&db](const Variant &ACode) { return int(db.CodeToAccF(ACode)); });
    } catch (...) {
        // After a failed load checks are hidden, SettingID is cleared and FFltrID stays null.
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
    // Nothing is written without a loaded filter or a change.
    if (FFltrID.isEmpty() || !Modified())
        return;
    TDB &db = DB();
    const auto recIds = GrpUsrRecIds();
    db.StartTransaction();
    try {
        Rec->Post();
        SaveGrpUsr(TGrpUsrRightTables::Fltr(), FFltrID, [&db](int ALevel) { return db.AccFToCode(TAccF(ALevel)); });
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        // Rollback restores the group/user row keys taken before the transaction.
        RestoreRecIds(recIds);
        throw;
    }
    SetModified(false);
}
