/*
 * A test fixture that opens a served copy of the shipped database through the process-wide gateway
 * and offers small helpers around it. Writes (Exec, Insert and the rights helpers built on them)
 * each run in their own change transaction and are committed at once. Reads (Value) go through the
 * read transaction and return one value. The rights helpers write UOA, UUA and UGA rows with
 * levels turned into stored codes by the database, Null standing for aNoAcc. The destructor rolls
 * back any open transaction before the process-wide database is set to none.
 */
#include "tests/engine/EngineDb.h"

#include "tests/engine/ServedDb.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "foundation/ExceptionPos.h"
#include "foundation/TransportKey.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "service/SrvCon.h"
#include "tests/support/database/TemplateDb.h"

#include <QHostAddress>

namespace {

// Binds by position: values[i] goes to parameter i, so values must follow the order in which the
// parameters appear in the SQL.
void BindAll(FbStatement &q, const QList<Variant> &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        q.setParamAt(int(i), values[i]);
}

} // namespace

EngineDb::EngineDb()
{
    // The database file lives in the temporary directory m_dir and goes away with it.
    m_path = m_dir.filePath(QStringLiteral("engine.fdb"));
    // The service's clock: each read is counted in ClockReads and returns Now, so a test can set
    // the time and see how often it was read.
    m_service = OpenServedShippedDb(db, m_path, [this] {
        ++ClockReads;
        return Now;
    });
}

EngineDb::~EngineDb()
{
    // A transaction left open, e.g. by a failed expectation, is rolled back before the database is
    // detached.
    if (db.ActiveTransaction())
        db.RollbackTransaction();
    SetDB(nullptr);
}

void EngineDb::Reload()
{
    // Clear then Load, so objects added since the last load appear in the catalog.
    db.Clear();
    db.Load();
}

TObj *EngineDb::Obj(const QString &table) const
{
    // ObjList takes a non-const TDB, hence the cast in this const method.
    return ObjList(const_cast<TDB &>(db)).GetObjByTable(table);
}

TFld *EngineDb::Fld(const QString &table, const QString &field) const
{
    // Obj(table) is dereferenced without a check, so the table must be in the catalog.
    return Obj(table)->GetFldByField(field);
}

void EngineDb::Exec(const QString &sql, const QList<Variant> &values)
{
    db.StartTransaction();
    FbTransactionGuard g(db.ChangeTr());
    std::unique_ptr<FbStatement> q = db.CreateIBSQLC();
    q->setSQL(sql);
    BindAll(*q, values);
    q->execQuery();
    q->close();
    // The commit is reached only after the statement has run and been closed.
    g.commit();
}

qint64 EngineDb::Insert(const QString &table, const QStringList &fields, const QList<Variant> &values)
{
    db.StartTransaction();
    FbTransactionGuard g(db.ChangeTr());
    const qint64 id = db.InsRow(table, fields, values, true);
    g.commit();
    return id;
}

Variant EngineDb::Value(const QString &sql, const QList<Variant> &values)
{
    std::unique_ptr<FbStatement> q = db.CreateIBSQLS();
    q->setSQL(sql);
    BindAll(*q, values);
    q->execQuery();
    // No row gives Null and not an error, so a caller can test for absence.
    const Variant v = q->eof() ? Variant::null() : q->field(0);
    q->close();
    return v;
}

// Nested-set numbering: the first group gets Lft 2 and Rgt 3 and the root Rgt 4; the second gets 4
// and 5 and the root Rgt 6.
qint64 EngineDb::AddGroup(const QString &name)
{
    // Groups under the root, in order: the root keeps Lft 1 and Rgt 2 x the number of rows.
    ++m_groups;
    // The root is found by its Lft of 1 and widened before the new child is inserted.
    Exec(QStringLiteral("update USRGRP set USRGRP_RGT = :R where USRGRP_LFT = 1"), {2 * m_groups + 2});
    return Insert(QStringLiteral("USRGRP"),
                  {QStringLiteral("USRGRP_LFT"), QStringLiteral("USRGRP_RGT"), QStringLiteral("USRGRP_NAME")},
                  {2 * m_groups, 2 * m_groups + 1, name});
}

qint64 EngineDb::AddUser(const QString &login, const QVariant &groupId)
{
    // The login doubles as the name, and the shipped administrator hash is the password, which is
    // what SignInAs signs in with.
    return Insert(QStringLiteral("USR"),
                  {QStringLiteral("USR_NAME"), QStringLiteral("USR_LOGIN"), QStringLiteral("USR_PAS"),
                   QStringLiteral("USRGRP_ID")},
                  {login, login, QString::fromLatin1(ShippedAdminPasswordHash),
                   groupId.isValid() ? Variant(groupId.toLongLong()) : Variant::null()});
}

Variant EngineDb::AccCode(TAcc acc)
{
    // aNoAcc is written as Null and not as a code, matching how the rights are stored.
    return acc == aNoAcc ? Variant::null() : db.AccToCode(acc);
}

Variant EngineDb::AccFCode(TAccF acc)
{
    return db.AccFToCode(acc);
}

qint64 EngineDb::SetRights(qint64 usrId, const QString &table, TAcc noOwn, TAcc own)
{
    // Deletes any earlier row for the same user and object first, so each call leaves that pair
    // with the one row it inserts.
    Exec(QStringLiteral("delete from UOA where USR_ID = :U and OBJ_ID = :O"), {usrId, Obj(table)->Id()});
    return Insert(QStringLiteral("UOA"),
                  {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
                   QStringLiteral("OWNACC_ID")},
                  {usrId, Obj(table)->Id(), AccCode(noOwn), AccCode(own)});
}

qint64 EngineDb::AddUserLevel(qint64 uoaId, qint64 ownerId, TAcc acc)
{
    return Insert(QStringLiteral("UUA"), {QStringLiteral("UOA_ID"), QStringLiteral("USR_ID"), QStringLiteral("ACC_ID")},
                  {uoaId, ownerId, AccCode(acc)});
}

qint64 EngineDb::AddGroupLevel(qint64 uoaId, qint64 groupId, TAcc acc)
{
    return Insert(QStringLiteral("UGA"),
                  {QStringLiteral("UOA_ID"), QStringLiteral("USRGRP_ID"), QStringLiteral("ACC_ID")},
                  {uoaId, groupId, AccCode(acc)});
}

void EngineDb::SignInAs(qint64 usrId)
{
    // Signs in with the login read from USR and the same hash AddUser stored; a refused login
    // raises an error.
    const Variant login = Value(QStringLiteral("select USR_LOGIN from USR where USR_ID = :U"), {usrId});
    if (!db.Login(login, QString::fromLatin1(ShippedAdminPasswordHash)))
        RaiseErr(QStringLiteral("EngineDb: the user cannot sign in."));
}
