/*
 * Implements the test helper declared in UserObjects.h. The constructor puts a database file in a
 * temporary folder and opens it through OpenServedShippedDb with a clock that reads Now, then
 * loads the user's rights. The Add methods write catalog rows and the matching DDL in the
 * gateway's change transaction and commit each step. Sel and Exec run in short transactions of
 * their own. The destructor rolls back, clears and disconnects the gateway, then uninstalls it.
 */
#include "tests/engine/UserObjects.h"

#include "tests/engine/ServedDb.h"

#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/HistTrigger.h"
#include "database/lib/SchemaCheck.h"
#include "foundation/ExceptionPos.h"
#include "foundation/TransportKey.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "service/SrvCon.h"
#include "tests/support/database/TemplateDb.h"

#include <QHostAddress>

UserObjects::UserObjects()
{
    path = m_dir.filePath(QStringLiteral("engine.fdb"));
    // The lambda captures this, so the service reads Now on every call and a test can move the
    // clock after construction.
    m_service = OpenServedShippedDb(db, path, [this] { return Now; });
    Catalog().LoadUOA(db.CurrentUserId, Variant::null());
}

UserObjects::~UserObjects()
{
    // Any change transaction still open, for example after a failed step, is rolled back before
    // the gateway is cleared and disconnected.
    if (db.ActiveTransaction())
        db.RollbackTransaction();
    db.Clear();
    db.ServerDisconnect();
    // DB() no longer points at this gateway after the object is gone.
    SetDB(nullptr);
}

TObjList &UserObjects::Catalog()
{
    return ObjList(db);
}

void UserObjects::Begin()
{
    if (!db.ActiveTransaction())
        db.StartTransaction();
}

qint64 UserObjects::AddObj(const QString &ATable, const QString &AName, bool AMeta)
{
    Begin();
    // The table name and the display name go into the OBJ row, with the display name stored in
    // both name columns.
    const qint64 id = db.InsRow(QStringLiteral("OBJ"),
                                {QStringLiteral("OBJ_TABLE"), QStringLiteral("OBJ_NAME"), QStringLiteral("OBJ_NAME2"),
                                 QStringLiteral("OBJ_META")},
                                {ATable, AName, AName, AMeta}, true);
    db.CreateTable(ATable, ATable + QStringLiteral("_ID"));
    // Each table gets a key column named <table>_ID, catalogued as a PK field of length 1. AddDep
    // relies on this name for the parent key.
    db.InsRow(QStringLiteral("FLD"),
              {QStringLiteral("OBJ_ID"), QStringLiteral("FLD_FIELD"), QStringLiteral("FLDTYPE_ID"),
               QStringLiteral("FLD_NAME"), QStringLiteral("FLD_LEN")},
              {id, ATable + QStringLiteral("_ID"), db.FldTypeToCode(ftPK), QStringLiteral("Код"), 1});
    // The new table takes rows only once it is committed.
    db.CommitTransaction();
    return id;
}

qint64 UserObjects::AddFld(qint64 AObjId, const QString &AField, const QString &ATypeSid, const QString &AName,
                           int ALen, bool ANotNull, bool ADef0)
{
    Begin();
    // The field type is resolved from its SID, and the column's physical type is derived back from
    // that code.
    const Variant type = db.SelVals(QStringLiteral("FLDTYPE_ID"), QStringLiteral("FLDTYPE"),
                                    {QStringLiteral("FLDTYPE_SID")}, {ATypeSid});
    const QString table =
        db.SelVals(QStringLiteral("OBJ_TABLE"), QStringLiteral("OBJ"), {QStringLiteral("OBJ_ID")}, {AObjId}).toString();
    const qint64 id = db.InsRow(QStringLiteral("FLD"),
                                {QStringLiteral("OBJ_ID"), QStringLiteral("FLD_FIELD"), QStringLiteral("FLDTYPE_ID"),
                                 QStringLiteral("FLD_NAME"), QStringLiteral("FLD_LEN"), QStringLiteral("FLD_NOTNULL"),
                                 QStringLiteral("FLD_DEF0")},
                                {AObjId, AField, type, AName, ALen, ANotNull, ADef0}, true);
    db.CreateField(table, AField, ANotNull, ADef0, db.CodeToFldType(type), ALen);
    db.CommitTransaction();
    // As the field card does: an object that keeps its history records the new column too.
    if (db.SelVals(QStringLiteral("OBJ_HIST"), QStringLiteral("OBJ"), {QStringLiteral("OBJ_ID")}, {AObjId}).toInt() == 1) {
        Begin();
        THistTrigger::Create(db, AObjId);
        db.CommitTransaction();
    }
    return id;
}

qint64 UserObjects::AddDep(qint64 AParentObjId, qint64 AChildFldId, TFKRule ARule, bool ADelTr)
{
    Begin();
    auto sel = [&](const char *field, const char *table, const char *key, qint64 id) {
        return db.SelVals(QString::fromLatin1(field), QString::fromLatin1(table), {QString::fromLatin1(key)}, {id});
    };
    const QString parent = sel("OBJ_TABLE", "OBJ", "OBJ_ID", AParentObjId).toString();
    const QString column = sel("FLD_FIELD", "FLD", "FLD_ID", AChildFldId).toString();
    // The child table is found through the object that owns the link field.
    const QString child = sel("OBJ_TABLE", "OBJ", "OBJ_ID", sel("OBJ_ID", "FLD", "FLD_ID", AChildFldId).toInt()).toString();
    const qint64 id = db.InsRow(QStringLiteral("DEP"),
                                {QStringLiteral("OBJ_ID"), QStringLiteral("FLD_ID"), QStringLiteral("FKRULE_ID"),
                                 QStringLiteral("DEP_DELTR")},
                                {AParentObjId, AChildFldId, db.FKRuleToCode(ARule), ADelTr}, true);
    // The foreign key references the parent's <table>_ID key created by AddObj.
    db.CreateFK(child, parent, column, parent + QStringLiteral("_ID"), ARule);
    if (ADelTr)
        db.CreateFKTrigger(parent, child, parent + QStringLiteral("_ID"), column);
    db.CommitTransaction();
    return id;
}

void UserObjects::AddUOA(qint64 AObjId, const QString &ANoOwn, const QString &AOwn, bool AAdd)
{
    Begin();
    auto level = [&](const QString &sid) {
        // An empty SID stores null, meaning no level for that kind of ownership.
        return sid.isEmpty() ? Variant::null()
                             : db.SelVals(QStringLiteral("ACC_ID"), QStringLiteral("ACC"), {QStringLiteral("ACC_SID")},
                                          {sid});
    };
    db.InsRow(QStringLiteral("UOA"),
              {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
               QStringLiteral("OWNACC_ID"), QStringLiteral("UOA_ADD"), QStringLiteral("UOA_TREE"),
               QStringLiteral("UOA_MENU")},
              {db.CurrentUserId, AObjId, level(ANoOwn), level(AOwn), AAdd, false, true});
    db.CommitTransaction();
}

void UserObjects::Commit()
{
    if (db.ActiveTransaction())
        db.CommitTransaction();
    // The catalog is cleared and loaded again, then the rights are reloaded, so objects added
    // since the last load become visible to lookups.
    db.Clear();
    db.Load();
    Catalog().LoadUOA(db.CurrentUserId, Variant::null());
}

Variant UserObjects::Sel(const QString &ASql)
{
    // The read-only, read-committed transaction sees only committed data. Rows in the open change
    // transaction are not visible here.
    FbTransaction tr(db.Database(), {QStringLiteral("read"), QStringLiteral("read_committed"),
                                     QStringLiteral("rec_version")});
    FbTransactionGuard g(tr);
    FbStatement q(db.Database(), &tr);
    q.setSQL(ASql);
    q.execQuery();
    // A query that returns no row gives null.
    return q.eof() ? Variant::null() : q.field(0);
}

void UserObjects::Exec(const QString &ASql)
{
    FbTransaction tr(db.Database(), {QStringLiteral("write"), QStringLiteral("read_committed"),
                                     QStringLiteral("rec_version"), QStringLiteral("nowait")});
    FbTransactionGuard g(tr);
    {
        FbStatement q(db.Database(), &tr);
        q.setSQL(ASql);
        q.execQuery();
    }
    g.commit();
}

QStringList UserObjects::SchemaDiffs()
{
    return SchemaCheck(db.Database()).Run();
}
