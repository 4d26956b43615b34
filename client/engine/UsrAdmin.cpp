/*
 * Administers users and user groups: adding, deleting and moving users, and adding, renaming,
 * moving, deleting and finding groups of USRGRP. User operations wrap their reads and writes in
 * InChangeTransaction, and the helpers firstRow and execSQL run on the change transaction, so the
 * reads see the writes already made. Group operations load a fresh TTreeGrp of USRGRP on each call
 * and let it renumber and store the tree. Deleting a user or group removes the dependent rights
 * rows with explicit deletes. When database accounts are enabled, it also queues the affected
 * users for a grant sync at the commit.
 */
#include "client/engine/UsrAdmin.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecUsr.h"
#include "client/engine/TreeGrp.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QList>

#include <functional>

namespace {

TObj *usrObj() { return ObjList().GetObjByTable(QStringLiteral("USR")); }

// The caption of the rights-window right, as the user card shows it.
QString accCaption()
{
    // Falls back to a fixed caption when the catalog has no USR_ACC field.
    const TFld *f = usrObj()->GetFldByField(QStringLiteral("USR_ACC"));
    return f ? f->Name() : QStringLiteral("Права доступа");
}

// One row of a query in the change transaction (the caller's transaction sees its own writes).
struct TRow
{
    bool found = false;
    QList<Variant> values;
};

// Reads only the first row and copies all its columns in order. found is false on an empty result,
// so callers must check it before reading values[0].
TRow firstRow(const QString &ASQL, const QList<std::pair<QString, Variant>> &AParams)
{
    auto q = DB().CreateIBSQLC();
    q->setSQL(ASQL);
    for (const auto &[name, value] : AParams)
        q->setParam(name, value);
    q->execQuery();
    TRow r;
    if (!q->eof()) {
        r.found = true;
        for (int i = 0; i < q->fieldCount(); ++i)
            r.values << q->field(i);
    }
    q->close();
    return r;
}

void execSQL(const QString &ASQL, const QString &AParam, const Variant &AValue)
{
    // Used for the parameterised delete statements; no result is read.
    auto q = DB().CreateIBSQLC();
    q->setSQL(ASQL);
    q->setParam(AParam, AValue);
    q->execQuery();
}

// The users a query names (one column of USR_ID), read on the change transaction, get their grants at the commit.
void syncUsersOf(const QString &ASQL, const QString &AParam, const Variant &AValue)
{
    TDB &db = DB();
    // With database accounts disabled, nothing is read or queued.
    if (!TDbAccounts(db).Enabled())
        return;
    QList<qint64> users;
    auto q = db.CreateIBSQLC();
    q->setSQL(ASQL);
    q->setParam(AParam, AValue);
    // All user ids are collected before SyncAtCommit is called once with the whole list.
    for (q->execQuery(); !q->eof(); q->next())
        users << q->field(0).toInt();
    q->close();
    TDbAccounts::SyncAtCommit(db, users);
}

QString usrName(qint64 AUsrId)
{
    const TRow r = firstRow(QStringLiteral("select USR_NAME from USR where USR_ID = :USR_ID"),
                            {{QStringLiteral("USR_ID"), AUsrId}});
    if (!r.found)
        RaiseErr(QStringLiteral("Пользователь не найден. Обновите список пользователей."));
    return r.values[0].toString();
}

// The loaded group tree of USRGRP and one of its groups.
struct TGrpTree
{
    TTreeGrp tree;

    TGrpTree() { tree.Load(ObjList().GetObjByTable(QStringLiteral("USRGRP"))); }

    // Depth-first search from the root that returns the first match. An item with an empty Id
    // never matches.
    TTreeGrpItem *Find(qint64 AId, TTreeGrpItem *AItem = nullptr) const
    {
        if (!AItem)
            AItem = tree.RootTreeItem();
        if (!AItem)
            return nullptr;
        if (!AItem->Id().isEmpty() && AItem->Id().toInt() == AId)
            return AItem;
        for (TTreeGrpItem *c : AItem->Children())
            if (TTreeGrpItem *found = Find(AId, c))
                return found;
        return nullptr;
    }

    TTreeGrpItem *Get(qint64 AId) const
    {
        // Raises when the group no longer exists in the freshly loaded tree, so callers can use
        // the result without a null check.
        TTreeGrpItem *item = Find(AId);
        if (!item)
            RaiseErr(QStringLiteral("Группа не найдена. Обновите список пользователей."));
        return item;
    }
};

QString checkedGrpName(const QString &AName)
{
    // Returns the trimmed name, so "  Sales " is stored as "Sales"; a name of only spaces raises.
    const QString name = AName.trimmed();
    if (name.isEmpty())
        RaiseErr(QStringLiteral("Укажите название группы."));
    return name;
}

void subtreeIds(const TTreeGrpItem *AItem, QList<qint64> &AIds)
{
    // Preorder with the item first: for A with child B, and B with child C, the list is A, B, C.
    AIds << AItem->Id().toInt();
    for (const TTreeGrpItem *c : AItem->Children())
        subtreeIds(c, AIds);
}

} // namespace

namespace UsrAdmin {

void CheckLoginFree(const QString &ALogin, const Variant &AExceptUsrId)
{
    // An empty AExceptUsrId is replaced by 0 because "USR_ID <> Null" is never true in SQL and
    // would hide every row.
    const TRow r = firstRow(QStringLiteral("select first 1 USR_NAME from USR where USR_LOGIN = :USR_LOGIN and USR_ID <> "
                                           ":USR_ID"),
                            {{QStringLiteral("USR_LOGIN"), ALogin},
                             {QStringLiteral("USR_ID"), AExceptUsrId.isEmpty() ? Variant(qint64(0)) : AExceptUsrId}});
    if (r.found)
        RaiseErrFmt(QStringLiteral("Логин \"%s\" уже есть у пользователя \"%s\". Выберите другой логин."),
                    {ALogin, r.values[0].toString()});
}

void CheckAccKept(qint64 AUsrId)
{
    // Finding no other user with USR_ACC = 1 means AUsrId is the only one left with the right.
    const TRow r = firstRow(QStringLiteral("select first 1 USR_ID from USR where USR_ACC = 1 and USR_ID <> :USR_ID"),
                            {{QStringLiteral("USR_ID"), AUsrId}});
    if (!r.found)
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нельзя снять право \"%s\": больше ни у кого его нет, и права "
                                   "доступа стало бы некому менять. Сначала дайте это право другому пользователю."),
                    {usrName(AUsrId), accCaption()});
}

qint64 AddUsr(const TNewUsr &AUsr)
{
    // Name and login are trimmed. The password is kept as typed, and only an empty one is
    // rejected.
    const QString name = AUsr.Name.trimmed(), login = AUsr.Login.trimmed();
    if (name.isEmpty())
        RaiseErr(QStringLiteral("Укажите имя пользователя."));
    if (login.isEmpty())
        RaiseErr(QStringLiteral("Укажите логин пользователя."));
    if (AUsr.Password.isEmpty())
        RaiseErr(QStringLiteral("Пустой пароль не допускается. Пользователь не добавлен."));
    // The group is looked up first; the user's row and, on a server, the person's own account are then written in
    // one step (a group deleted meanwhile stops the write at its foreign key).
    const Variant grp = InChangeTransaction(DB(), [&] {
        // Without a group, the user goes to the group with the smallest left number, which is the
        // tree's root.
        if (AUsr.GrpId.isEmpty()) {
            const TRow root = firstRow(QStringLiteral("select USRGRP_ID from USRGRP order by USRGRP_LFT rows 1"), {});
            if (!root.found)
                RaiseErr(QStringLiteral("В базе нет ни одной группы пользователей."));
            return root.values[0];
        }
        if (!firstRow(QStringLiteral("select USRGRP_ID from USRGRP where USRGRP_ID = :USRGRP_ID"),
                      {{QStringLiteral("USRGRP_ID"), AUsr.GrpId}})
                 .found)
            RaiseErr(QStringLiteral("Группа не найдена. Обновите список пользователей."));
        return AUsr.GrpId;
    });
    TRecUsr rec;
    rec.SetObj(usrObj());
    rec.SetDefaultValues();
    rec.RecItemByField(QStringLiteral("USR_NAME"))->SetValue(name);
    rec.RecItemByField(QStringLiteral("USR_LOGIN"))->SetValue(login);
    rec.RecItemByField(QStringLiteral("USR_PAS"))->SetValue(AUsr.Password);
    rec.RecItemByField(QStringLiteral("USRGRP_ID"))->SetValue(grp);
    // SaveUser gets the password separately from the record, and its result is returned as the new
    // user's key.
    return TDbAccounts::SaveUser(rec, &AUsr.Password);
}

void DeleteUsr(qint64 AUsrId)
{
    InChangeTransaction(DB(), [&] {
        const QString name = usrName(AUsrId);
        // Runs after usrName, so a missing user is reported as not found first.
        if (AUsrId == DB().CurrentUserId)
            RaiseErrFmt(QStringLiteral("Нельзя удалить пользователя \"%s\": под ним вы работаете сейчас."), {name});
        // usrName has already found the row in this transaction, so values[0] exists here.
        const TRow acc = firstRow(QStringLiteral("select USR_ACC from USR where USR_ID = :USR_ID"),
                                  {{QStringLiteral("USR_ID"), AUsrId}});
        if (acc.values[0].toBool()) {
            try {
                CheckAccKept(AUsrId);
            } catch (...) {
                RaiseErrFmt(QStringLiteral("Нельзя удалить пользователя \"%s\": это последний пользователь с правом "
                                           "\"%s\"."),
                            {name, accCaption()});
            }
        }
        const Variant id(AUsrId);
        const QString param = QStringLiteral("USR_ID");
        // Others whose detailed rights name the user as an owner lose those levels.
        syncUsersOf(QStringLiteral("select distinct A.USR_ID from UUA X join UOA A on A.UOA_ID = X.UOA_ID where "
                                   "X.USR_ID = :USR_ID and A.USR_ID <> :USR_ID"),
                    param, id);
        // The UUA and UGA rows under this user's UOA rows go before UOA itself. Then the rows
        // naming the user directly go, all before the USR row.
        for (const char *sql : {"delete from UUA where UOA_ID in (select UOA_ID from UOA where USR_ID = :USR_ID)",
                                "delete from UGA where UOA_ID in (select UOA_ID from UOA where USR_ID = :USR_ID)",
                                "delete from UOA where USR_ID = :USR_ID", "delete from UUA where USR_ID = :USR_ID",
                                "delete from CRDUSR where USR_ID = :USR_ID", "delete from TBLUSR where USR_ID = :USR_ID",
                                "delete from TBLITUSR where USR_ID = :USR_ID",
                                "delete from DETBKUSR where USR_ID = :USR_ID", "delete from FUA where USR_ID = :USR_ID"})
            execSQL(QString::fromLatin1(sql), param, id);
        try {
            TRecUsr rec;
            rec.SetObj(usrObj());
            rec.NoSelect = true;
            rec.SetRecId(AUsrId);
            rec.Delete();
        } catch (...) {
            RaiseErrFmt(QStringLiteral("Пользователя \"%s\" нельзя удалить: на него ссылаются данные (например, он "
                                       "владелец записей). Отметьте его скрытым вместо удаления."),
                        {name});
        }
        // On a server the person's own account goes with the row, in the same transaction.
        TDbAccounts(DB()).Drop(AUsrId);
    });
}

void MoveUsr(qint64 AUsrId, qint64 AGrpId)
{
    InChangeTransaction(DB(), [&] {
        // Called only for its not-found check.
        usrName(AUsrId);
        // Checks the group in the same transaction as the write.
        if (!firstRow(QStringLiteral("select USRGRP_ID from USRGRP where USRGRP_ID = :USRGRP_ID"),
                      {{QStringLiteral("USRGRP_ID"), AGrpId}})
                 .found)
            RaiseErr(QStringLiteral("Группа не найдена. Обновите список пользователей."));
        TRecUsr rec;
        rec.SetObj(usrObj());
        rec.NoSelect = true;
        rec.SetRecId(AUsrId);
        rec.RecItemByField(QStringLiteral("USRGRP_ID"))->SetValue(AGrpId);
        rec.Post();
    });
}

qint64 AddGrp(qint64 AParentId, const QString &AName)
{
    const QString name = checkedGrpName(AName);
    TGrpTree t;
    TTreeGrpItem *parent = t.Get(AParentId);
    auto item = t.tree.CreateTreeItem();
    item->SetCapt(name);
    // Add stores the item and assigns its key, which is returned as the new group's id.
    return t.tree.Add(parent, std::move(item))->Id().toInt();
}

void RenameGrp(qint64 AGrpId, const QString &AName)
{
    const QString name = checkedGrpName(AName);
    TGrpTree t;
    TTreeGrpItem *item = t.Get(AGrpId);
    item->SetCapt(name);
    t.tree.Update(item);
}

void MoveGrp(qint64 AGrpId, qint64 ANewParentId)
{
    TGrpTree t;
    // Both groups are looked up in the same fresh tree. Move refuses the root and moves into the
    // group's own subtree.
    t.tree.Move(t.Get(AGrpId), t.Get(ANewParentId));
}

void DeleteGrp(qint64 AGrpId)
{
    TGrpTree t;
    TTreeGrpItem *item = t.Get(AGrpId);
    // Gives a user-group message of its own before TTreeGrp::Delete is reached.
    if (!item->Parent)
        RaiseErr(QStringLiteral("Корневую группу удалить нельзя."));
    QList<qint64> ids;
    // The ids and the caption are taken before Delete removes the subtree from the tree. The
    // callback below reads them by reference while Delete runs.
    subtreeIds(item, ids);
    const QString capt = item->Capt();
    t.tree.OnBeforeDelete = [&](TTreeGrpItem *) {
        auto q = DB().CreateIBSQLC();
        q->setSQL(QStringLiteral("select count(*) from USR where USRGRP_ID = :USRGRP_ID"));
        qint64 users = 0;
        // Counts users over the group and every subgroup. Any user in any of them blocks the whole
        // deletion.
        for (qint64 id : ids) {
            q->setParam(QStringLiteral("USRGRP_ID"), id);
            q->execQuery();
            users += q->field(0).toInt();
            q->close();
        }
        if (users > 0)
            RaiseErrFmt(QStringLiteral("В группе \"%s\" и ее подгруппах есть пользователи (%d). Перенесите их в другую "
                                       "группу, затем удалите группу."),
                        {capt, users});
        // The sync runs before the UGA rows are deleted, so its query still finds the affected
        // users.
        for (qint64 id : ids)
            syncUsersOf(QStringLiteral("select distinct A.USR_ID from UGA X join UOA A on A.UOA_ID = X.UOA_ID where "
                                       "X.USRGRP_ID = :USRGRP_ID"),
                        QStringLiteral("USRGRP_ID"), id);
        for (qint64 id : ids)
            for (const char *sql : {"delete from UGA where USRGRP_ID = :USRGRP_ID",
                                    "delete from FGA where USRGRP_ID = :USRGRP_ID"})
                execSQL(QString::fromLatin1(sql), QStringLiteral("USRGRP_ID"), id);
    };
    t.tree.Delete(item);
}

qint64 GrpByName(const QString &ANameOrPath)
{
    TGrpTree t;
    // Empty parts are skipped, so "a//b" and "/a/b/" both mean "a/b". Each part is trimmed and
    // compared case-insensitively.
    const QStringList parts = ANameOrPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QList<TTreeGrpItem *> found;
    std::function<void(TTreeGrpItem *, int)> walk = [&](TTreeGrpItem *AItem, int ADepth) {
        const bool path = parts.size() > 1;
        const QString want = parts.value(path ? ADepth : 0).trimmed();
        // A path must match level by level from the root: "Root/Store" needs the root captioned
        // Root at depth 0 and a child Store at depth 1. A single name matches at any depth.
        if (path) {
            if (ADepth >= parts.size() || AItem->Capt().compare(want, Qt::CaseInsensitive) != 0)
                return;
            if (ADepth == parts.size() - 1) {
                found << AItem;
                return;
            }
        } else if (AItem->Capt().compare(want, Qt::CaseInsensitive) == 0) {
            found << AItem;
        }
        for (TTreeGrpItem *c : AItem->Children())
            walk(c, ADepth + 1);
    };
    // An empty text, or one of only slashes, walks nothing and is reported as not found.
    if (t.tree.RootTreeItem() && !parts.isEmpty())
        walk(t.tree.RootTreeItem(), 0);
    if (found.isEmpty())
        RaiseErrFmt(QStringLiteral("Группа пользователей \"%s\" не найдена."), {ANameOrPath});
    // With several matches, the caller has to give the full path from the root instead.
    if (found.size() > 1)
        RaiseErrFmt(QStringLiteral("Групп с названием \"%s\" несколько (%d). Укажите путь от корня, например "
                                   "\"Корень/Склад\"."),
                    {ANameOrPath, found.size()});
    return found[0]->Id().toInt();
}

} // namespace UsrAdmin
