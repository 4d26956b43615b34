#pragma once

#include "foundation/Variant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class FbDatabase;
class FbStatement;
class FbTransaction;

// A small database whose catalog tables have the columns of database version 20: INFO (dbver 20), the eleven code
// tables with their rows, the catalog tables that the catalog loads (OBJ, FLD, DEP, OBJVALUE, OBJVALPT, FRMLIT,
// FRMLITPT, UOA), USR, CURR and CURRATE. The catalog describes these tables itself (OBJ, FLD and DEP rows, with the
// virtual fields of FLD and DEP), as a shipped database does. Tests add their own objects, fields, links, formulas
// and value templates (no physical tables are made for them), commit, and open the file with TDB.
//
//   CatalogFixture f;
//   const qint64 client = f.AddObj("CLIENT", "Клиент");
//   f.AddFld(client, "CLIENT_ID", "PK");
//   f.Commit();
//   TDB db; db.SetDatabaseName(f.path()); db.Connect();
//
// Rows are written in one transaction through prepared statements, so that large catalogs are quick to build;
// keys come from counters kept here (the sequences are moved past them by Commit). The first fixture of a test
// program builds the database once; every fixture starts from a copy of it in a temporary folder of its own.
class CatalogFixture
{
public:
    CatalogFixture();
    ~CatalogFixture();

    const QString &path() const { return m_path; }
    FbDatabase &db() { return *m_db; }

    // Key of a code-table row by SId (FLDTYPE, "Bool" gives 5), of an object by table, of a field by table and
    // column. Raise when missing.
    qint64 CodeId(const QString &table, const QString &sid) const;
    qint64 ObjId(const QString &table) const;
    qint64 FldId(const QString &table, const QString &field) const;

    qint64 AddObj(const QString &table, const QString &name, bool tree = false);
    // A field of type `typeSid` (a FLDTYPE SId, or an empty text for a NULL type).
    qint64 AddFld(qint64 objId, const QString &field, const QString &typeSid, const QString &name = QString(),
                  const QString &sid = QString(), bool hasFrml = false, bool virt = false);
    qint64 AddDep(qint64 parentObjId, qint64 childFldId, const QString &ruleSid = QStringLiteral("NoAction"),
                  const QString &name = QString());
    // A formula node; `funcSid` and `typeSid` may be empty (NULL), `fldValueId` may be Null.
    qint64 AddFrmlIt(qint64 fldId, int lft, int rgt, const QString &funcSid, const Variant &fldValueId,
                     const QString &typeSid, const Variant &value, bool hasPath = false);
    qint64 AddFrmlItPt(qint64 frmlItId, qint64 fldId);
    qint64 AddObjValue(qint64 objId, qint64 fldId, bool hasPath = false);
    qint64 AddObjValPt(qint64 objValueId, qint64 fldId);
    qint64 AddUsr(const QString &name);
    // A row of any table, in the fixture's open transaction.
    void Insert(const QString &table, const QStringList &fields, const QList<Variant> &values);
    // Any statement in the fixture's open transaction (it sees what was added and not yet committed).
    void Exec(const QString &sql);

    // Commits what was added (and starts a new transaction for more).
    void Commit();

    // What the fixture knows about the rows it wrote.
    struct State
    {
        QHash<QString, qint64> lastId;
        QHash<QString, qint64> codes;  // "TABLE/SID" -> key
        QHash<QString, qint64> objs;   // table -> OBJ_ID
        QHash<qint64, QString> objTables;
        QHash<QString, qint64> flds;   // "TABLE/FIELD" -> FLD_ID
    };

private:
    struct Build {};
    CatalogFixture(Build, const QString &path);
    void Open();
    qint64 NextId(const QString &table);
    void CreateSchema();
    void FillCodeTables();
    void DescribeCatalog();

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<FbDatabase> m_db;
    std::unique_ptr<FbTransaction> m_tr;
    QHash<QString, std::shared_ptr<FbStatement>> m_inserts;
    State m_state;
    bool m_describing = false;
};
