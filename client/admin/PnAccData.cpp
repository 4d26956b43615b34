/*
 * Edits one user's rights on one object in a TPnAccTree. Radio levels cover rows without an owner
 * and owned rows, checkboxes cover the object flags, and group/user levels sit under the detailed
 * owned level. The values live in m_uoa. SetUsrId and SetObj each save pending changes, empty
 * m_uoa, load the new user/object pair and repaint the marks. vtChecked writes each click into
 * m_uoa and marks its node modified. Save writes the UOA row and the group/user rows in one
 * transaction.
 */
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
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"


namespace {

// The two lists differ only in the first entry: a group's lowest choice is aNoAcc, a user's is
// aAsGroup.
const QList<int> GrpLevels = {aNoAcc, aReadTbl, aReadCrd, aEdit, aFull};
const QList<int> UsrLevels = {aAsGroup, aReadTbl, aReadCrd, aEdit, aFull};

} // namespace

TPnAccData::TPnAccData(QWidget *AOwner)
    : TPnAccTree(AOwner, QString(), GrpLevels, UsrLevels, [](int ALevel) { return DB().AccToName(TAcc(ALevel)); }),
      m_uoa(std::make_unique<TUOA>(ObjList()))
{
    // Starts with an empty TUOA so that Show has values before anything is loaded.
    m_uoa->InitData(Variant::null(), Variant::null());
}

TPnAccData::~TPnAccData() = default;

void TPnAccData::Init(TGrpUsrNode *ARootGrpUsrNode)
{
    FRootGrpUsrNode = ARootGrpUsrNode;
    FWinTitle->SetCaption(ObjList().GetObjByTable(QStringLiteral("ACC"))->Name2());
    ClearNodes();
    QStandardItem *root = FModel->invisibleRootItem();
    // The field names given to NewNode are UOA columns; vtChecked passes them to m_uoa->Set. Radio
    // children get no field, and their parent's field is written instead.
    AddNode = NewNode(root, TCheckType::ctCheckBox, aNone, QStringLiteral("UOA_ADD"));
    NoOwnNode = NewNode(root, TCheckType::ctNone, aNone, QStringLiteral("NOOWNACC_ID"));
    for (int a : GrpLevels)
        NewNode(NoOwnNode, TCheckType::ctRadio, a, QString());
    OwnNode = NewNode(root, TCheckType::ctNone, aNone, QStringLiteral("OWNACC_ID"));
    for (int a : GrpLevels)
        NewNode(OwnNode, TCheckType::ctRadio, a, QString());
    // The detailed level is one more radio beside the GrpLevels under OwnNode. Choosing it writes
    // aDetail's code into OWNACC_ID.
    OwnDetailNode = NewNode(OwnNode, TCheckType::ctRadio, aDetail, QString());
    DetailLevelNode = OwnDetailNode;
    // The group/user tree is copied under the detailed level only when the root group has a key.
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
    // With no user or object, Show leaves checks off and every mark cleared.
    Reset();
    Show();
}

bool TPnAccData::LevelsEditable() const
{
    // Levels per owner exist only with a user, an object, and an owner field on the object.
    return FModel->ShowChecks() && FObj && FObj->GetAccFld();
}

QString TPnAccData::FieldCaption(const QString &AField) const
{
    const TFld *f = ObjList().GetObjByTable(QStringLiteral("UOA"))->GetFldByField(AField);
    // Returns an empty caption when UOA has no such column.
    return f ? f->Name() : QString();
}

QStandardItem *TPnAccData::LevelNode(QStandardItem *AParent, TAcc AAcc) const
{
    // Linear search that returns the first child whose Level matches. A null parent returns null.
    for (int i = 0; AParent && i < AParent->rowCount(); ++i)
        if (Node(AParent->child(i)->index())->Level == AAcc)
            return AParent->child(i);
    return nullptr;
}

void TPnAccData::SetCheckSupport(bool AOn)
{
    FModel->SetShowChecks(AOn);
}

void TPnAccData::SetUsrId(const Variant &AUsrId)
{
    // Save must run while FUsrId and FObj still name the old pair. If Save throws, nothing below
    // runs and the panel stays on its old selection.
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
    ResetGrpUsr();
}

void TPnAccData::Load()
{
    // Without both a user and an object, the panel keeps the empty state set by Reset.
    if (FUsrId.isEmpty() || !FObj)
        return;
    ObjList().LoadUOA(FUsrId.toInt(), FObj->Id(), m_uoa.get());
    // No UOA row means there are no group/user rows to load.
    if (m_uoa->Id().isEmpty())
        return;
    LoadGrpUsr(TGrpUsrRightTables::Obj(), m_uoa->Id(),
               [](const Variant &ACode) { return int(DB().CodeToAcc(ACode)); });
}

void TPnAccData::Show()
{
    const bool editable = !FUsrId.isEmpty() && FObj;
    SetCheckSupport(editable);
    // Checks only the child whose Level equals the stored value. For example, NoOwn = aReadCrd
    // checks that radio and clears the others.
    auto showRadios = [&](QStandardItem *AParent, TAcc AAcc) {
        for (int i = 0; i < AParent->rowCount(); ++i)
            FModel->SetChecked(AParent->child(i)->index(), editable && Node(AParent->child(i)->index())->Level == AAcc);
    };
    showRadios(NoOwnNode, m_uoa->NoOwn());
    showRadios(OwnNode, m_uoa->Own());
    const std::pair<QStandardItem *, bool> boxes[] = {
        {AddNode, m_uoa->AddNew()},       {TreeNode, m_uoa->Tree()},       {AdvFltrSetNode, m_uoa->AdvFltrSet()},
        {ImportNode, m_uoa->Import()},    {ExportNode, m_uoa->Export()},   {TmplDocNode, m_uoa->TmplDoc()},
        {DoubleNode, m_uoa->Double()}};
    for (const auto &[node, on] : boxes)
        FModel->SetChecked(node->index(), editable && on);
    // The tree flag is checkable only for an object with a tree. The own-level radios are
    // checkable only when the object has an owner field. With no object, both stay checkable.
    TreeNode->setData(!FObj || FObj->HasTree(), TVTTreeModel::CheckableRole);
    const bool owned = !FObj || FObj->GetAccFld();
    for (int i = 0; i < OwnNode->rowCount(); ++i)
        OwnNode->child(i)->setData(owned, TVTTreeModel::CheckableRole);
    // Every text and mark is asked for anew.
    emit FModel->layoutChanged();
}

void TPnAccData::vtChecked(const QModelIndex &AIndex, bool AChecked)
{
    TNode *node = Node(AIndex);
    if (!node)
        return;
    switch (node->CheckType) {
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
        TNode *parentNode = Node(parent->index());
        // The level's code goes into the parent's field. For example, aEdit under NoOwnNode sets
        // NOOWNACC_ID to AccToCode(aEdit).
        m_uoa->Set(parentNode->Field, DB().AccToCode(TAcc(node->Level)));
        parentNode->Modified = true;
        break;
    }
    case TCheckType::ctCheckBox:
        m_uoa->Set(node->Field, AChecked);
        node->Modified = true;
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

void TPnAccData::Save()
{
    // Nothing is written without a user, an object and a change.
    if (FUsrId.isEmpty() || !FObj || !Modified())
        return;
    TDB &db = DB();
    // A failed save leaves the panel as it was: keys of rows written by the rolled-back transaction are dropped.
    const Variant uoaId = m_uoa->Id();
    const auto recIds = GrpUsrRecIds();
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
        SaveGrpUsr(TGrpUsrRightTables::Obj(), m_uoa->Id(),
                   [](int ALevel) { return DB().AccToCode(TAcc(ALevel)); });
        db.CommitTransaction();
    } catch (...) {
        // Rollback restores the UOA key and the group/user row keys taken before the transaction,
        // so a retry starts from the state that was read.
        db.RollbackTransaction();
        m_uoa->Set(QStringLiteral("UOA_ID"), uoaId);
        RestoreRecIds(recIds);
        throw;
    }
    // For the signed-in user, every field except UOA_MENU is copied into the loaded catalog
    // object's UOA, so it matches what was written.
    if (FUsrId.toInt() == db.CurrentUserId)
        if (TObj *loaded = ObjList().GetObjById(FObj->Id()); loaded && loaded->UOA)
            for (int i = 0; i < m_uoa->Count(); ++i)
                if (m_uoa->FieldAt(i) != QStringLiteral("UOA_MENU"))
                    loaded->UOA->Set(m_uoa->FieldAt(i), m_uoa->ValueAt(i));
    // The modified flag is cleared only after a successful commit.
    SetModified(false);
}
