/*
 * Shows one user's menu rights as a check tree and writes the changes back. Object leaves stand
 * for the UOA_MENU flag of the user's UOA row, and column leaves for boolean columns of USR.
 * SetUsrId saves the previous user, then reads both kinds and records each leaf's state in
 * SavedRole and, for objects, the UOA key in UOARole. Save writes only leaves whose check differs
 * from SavedRole and refreshes SavedRole after the commit. Init must run first, or no leaves
 * exist.
 */
#include "client/admin/PnAccMenu.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecUsr.h"
#include "client/engine/UOASave.h"
#include "client/engine/UsrMenuRights.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "foundation/firebird/FbStatement.h"

#include <QStandardItem>

namespace {

// Object leaves hold their TObj pointer, column leaves their USR field name; headings hold
// neither.
constexpr int ObjRole = Qt::UserRole + 1;
constexpr int FieldRole = Qt::UserRole + 2;
constexpr int UOARole = Qt::UserRole + 3;   // the key of the user's UOA row for the object
constexpr int SavedRole = Qt::UserRole + 4; // checked as last read or saved

TObj *objOf(const QStandardItem *AItem)
{
    // An item without ObjRole gives null, which is how column leaves and headings are told from
    // object leaves.
    return reinterpret_cast<TObj *>(AItem->data(ObjRole).value<quintptr>());
}

} // namespace

TPnAccMenu::TPnAccMenu(QWidget *AOwner) : TSPanel(AOwner)
{
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new TVTTreeModel(this);
    Fvt->setModel(FModel);
    FModel->OnUserCheck = [this](const QModelIndex &AIndex, bool AChecked) {
        SetNodeChecked(FModel->itemFromIndex(AIndex), AChecked);
    };
}

TPnAccMenu::~TPnAccMenu() = default;

void TPnAccMenu::Init()
{
    FModel->clear();
    auto heading = [&](const QString &ACapt) {
        auto *item = new QStandardItem(ACapt);
        item->setEditable(false);
        FModel->appendRow(item);
        return item;
    };
    auto leaf = [&](QStandardItem *AParent, const QString &ACapt) {
        auto *item = new QStandardItem(ACapt);
        item->setEditable(false);
        item->setData(true, TVTTreeModel::CheckableRole);
        AParent->appendRow(item);
        return item;
    };
    TObjList &catalog = ObjList();
    DataNode = heading(QStringLiteral("Данные"));
    for (TObj *obj : UsrMenuRights::DataMenuObjs(catalog))
        leaf(DataNode, obj->Name2())->setData(QVariant::fromValue(quintptr(obj)), ObjRole);
    TObj *usr = catalog.GetObjByTable(QStringLiteral("USR"));
    auto columns = [&](QStandardItem *AHeading, const QStringList &AFields) {
        for (const QString &f : AFields) {
            const TFld *fld = usr->GetFldByField(f);
            // A field that the USR object does not know is shown by its raw name.
            leaf(AHeading, fld ? fld->Name() : f)->setData(f, FieldRole);
        }
    };
    RepNode = heading(QStringLiteral("Отчеты"));
    columns(RepNode, UsrMenuRights::ReportFields());
    SetNode = heading(QStringLiteral("Настройки"));
    columns(SetNode, UsrMenuRights::SettingFields());
    Fvt->expandAll();
}

void TPnAccMenu::ForEachNode(const std::function<void(QStandardItem *)> &AFn) const
{
    // Visits only the leaves, heading by heading; before Init every heading is null and nothing is
    // visited.
    for (QStandardItem *h : {DataNode, RepNode, SetNode})
        for (int i = 0; h && i < h->rowCount(); ++i)
            AFn(h->child(i));
}

QStandardItem *TPnAccMenu::ObjNode(const TObj *AObj) const
{
    QStandardItem *found = nullptr;
    ForEachNode([&](QStandardItem *AItem) {
        // A null AObj never matches; when several leaves match, the last one wins.
        if (objOf(AItem) == AObj && AObj)
            found = AItem;
    });
    return found;
}

QStandardItem *TPnAccMenu::FieldNode(const QString &AField) const
{
    QStandardItem *found = nullptr;
    ForEachNode([&](QStandardItem *AItem) {
        if (AItem->data(FieldRole).toString() == AField)
            found = AItem;
    });
    return found;
}

void TPnAccMenu::SetNodeChecked(QStandardItem *ANode, bool AChecked)
{
    FModel->SetChecked(ANode->index(), AChecked);
    FModel->Repaint(ANode->index());
}

void TPnAccMenu::SetUsrId(const Variant &AUsrId)
{
    // The old user's changes go out first; if that throws, nothing below runs and the panel keeps
    // the old user.
    if (!FUsrId.isEmpty())
        Save();
    // With no user, no check boxes are shown and every leaf is reset to unchecked, with no key.
    FModel->SetShowChecks(!AUsrId.isEmpty());
    ForEachNode([&](QStandardItem *AItem) {
        FModel->SetChecked(AItem->index(), false);
        AItem->setData(false, SavedRole);
        AItem->setData(QVariant(), UOARole);
    });
    FUsrId = AUsrId;
    if (!AUsrId.isEmpty()) {
        auto q = DB().CreateIBSQLS();
        q->setSQL(QStringLiteral("select UOA_ID, OBJ_ID from UOA where USR_ID = :USR_ID and UOA_MENU = 1"));
        q->setParam(QStringLiteral("USR_ID"), AUsrId);
        for (q->execQuery(); !q->eof(); q->next()) {
            // Each UOA row with the menu flag checks its object's leaf and stores the row key for
            // a later uncheck.
            const qint64 objId = q->field(1).toInt();
            ForEachNode([&](QStandardItem *AItem) {
                if (TObj *obj = objOf(AItem); obj && obj->Id() == objId) {
                    FModel->SetChecked(AItem->index(), true);
                    AItem->setData(true, SavedRole);
                    AItem->setData(QVariant(q->field(0).toInt()), UOARole);
                }
            });
        }
        q->close();
        TRec rec;
        rec.SetObj(ObjList().GetObjByTable(QStringLiteral("USR")));
        rec.AddToSelect(UsrMenuRights::AllFields());
        rec.NoAcc = true;
        rec.SetRecId(AUsrId.toInt());
        // The columns come from one USR record read by key; a null value counts as off.
        for (const QString &f : UsrMenuRights::AllFields())
            if (QStandardItem *node = FieldNode(f)) {
                const Variant v = rec.RecItemByField(f)->Value();
                const bool on = !v.isEmpty() && v.toBool();
                FModel->SetChecked(node->index(), on);
                node->setData(on, SavedRole);
            }
    }
    emit FModel->layoutChanged();
}

void TPnAccMenu::Save()
{
    if (FUsrId.isEmpty())
        return;
    TDB &db = DB();
    bool columnsDiffer = false;
    bool objsDiffer = false;
    ForEachNode([&](QStandardItem *AItem) {
        // This first pass only classifies: a differing object leaf needs UOA writes, a differing
        // column leaf needs the USR record.
        if (TVTTreeModel::Checked(AItem->index()) != AItem->data(SavedRole).toBool())
            (objOf(AItem) ? objsDiffer : columnsDiffer) = true;
    });
    // Nothing differs, so no transaction is opened.
    if (!objsDiffer && !columnsDiffer)
        return;
    // Keys learnt by this save; they are dropped again if it fails.
    std::vector<std::pair<QStandardItem *, QVariant>> keys;
    // Always started here, and ended below by either commit or rollback.
    db.StartTransaction();
    try {
        auto check = db.CreateIBSQLC();
        check->setSQL(QStringLiteral("update UOA set UOA_MENU = 1 where OBJ_ID = :OBJ_ID and USR_ID = :USR_ID"));
        auto uncheck = db.CreateIBSQLC();
        uncheck->setSQL(QStringLiteral("update UOA set UOA_MENU = 0 where UOA_ID = :UOA_ID"));
        ForEachNode([&](QStandardItem *AItem) {
            TObj *obj = objOf(AItem);
            const bool checked = TVTTreeModel::Checked(AItem->index());
            // Column leaves and unchanged object leaves are skipped here.
            if (!obj || checked == AItem->data(SavedRole).toBool())
                return;
            // The old key is kept before any write so that the catch can restore it.
            keys.emplace_back(AItem, AItem->data(UOARole));
            if (checked) {
                check->setParam(QStringLiteral("OBJ_ID"), Variant(obj->Id()));
                check->setParam(QStringLiteral("USR_ID"), FUsrId);
                check->execQuery();
                // The update changes an existing row for the pair; zero rows affected means the
                // user has none yet.
                if (check->rowsAffected() == 0) {
                    // No row yet: one without levels, the default flags and the menu flag.
                    TRec rec;
                    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("UOA")));
                    rec.SetDefaultValues();
                    rec.RecItemByField(QStringLiteral("OBJ_ID"))->SetValue(Variant(obj->Id()));
                    rec.RecItemByField(QStringLiteral("USR_ID"))->SetValue(FUsrId);
                    rec.RecItemByField(QStringLiteral("UOA_MENU"))->SetValue(true);
                    try {
                        rec.Post();
                    } catch (...) {
                        // A failed insert is turned into the error that RethrowUOAConflict raises
                        // for this object.
                        RethrowUOAConflict(Variant(obj->Id()));
                    }
                    AItem->setData(QVariant(rec.RecId()), UOARole);
                } else {
                    // The key of the row just updated, so that unchecking it again reaches the same row.
                    auto key = db.CreateIBSQLS(true);
                    key->setSQL(QStringLiteral("select UOA_ID from UOA where OBJ_ID = :OBJ_ID and USR_ID = :USR_ID"));
                    key->setParam(QStringLiteral("OBJ_ID"), Variant(obj->Id()));
                    key->setParam(QStringLiteral("USR_ID"), FUsrId);
                    key->execQuery();
                    if (!key->eof())
                        AItem->setData(QVariant(key->field(0).toInt()), UOARole);
                    key->close();
                }
            } else {
                // Reaches the row by the key stored at load or by an earlier save.
                uncheck->setParam(QStringLiteral("UOA_ID"), Variant(AItem->data(UOARole).toLongLong()));
                uncheck->execQuery();
            }
        });
        if (columnsDiffer) {
            // A record of users: it keeps the last holder of the rights-window right from losing it.
            TRecUsr rec;
            rec.SetObj(ObjList().GetObjByTable(QStringLiteral("USR")));
            rec.NoSelect = true;
            rec.NoAcc = true;
            rec.SetRecId(FUsrId.toInt());
            ForEachNode([&](QStandardItem *AItem) {
                const QString f = AItem->data(FieldRole).toString();
                const bool checked = TVTTreeModel::Checked(AItem->index());
                // Only the changed columns are set on the record.
                if (!f.isEmpty() && checked != AItem->data(SavedRole).toBool())
                    rec.RecItemByField(f)->SetValue(checked);
            });
            rec.Post();
        }
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        // SavedRole is left untouched on failure, so the same differences are written on the next
        // Save.
        for (auto &[item, key] : keys)
            item->setData(key, UOARole);
        throw;
    }
    ForEachNode([&](QStandardItem *AItem) {
        const bool checked = TVTTreeModel::Checked(AItem->index());
        // The committed checks become the new baseline for the next comparison.
        AItem->setData(checked, SavedRole);
        // The signed-in user's own data menu follows at once in the loaded catalog.
        if (TObj *obj = objOf(AItem); obj && FUsrId.toInt() == DB().CurrentUserId && obj->UOA)
            obj->UOA->Set(QStringLiteral("UOA_MENU"), checked);
    });
}
