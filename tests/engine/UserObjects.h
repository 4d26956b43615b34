#pragma once

#include "client/core/DB.h"
#include "foundation/Variant.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TObjList;
class TSrvCon;

// A version-20 database made from the shipped template (with its sample trading application), opened by a gateway
// that is installed as DB(), with the catalog and the administrator's rights loaded, as after a login. The gateway's coordination
// service runs in this process with a clock the test sets (Now). Tests add objects of their own
// the way the configurator does: catalog rows and schema DDL in the change transaction, then Commit, which also
// reloads the catalog.
//
//   UserObjects u;
//   const qint64 head = u.AddObj("HEAD", "Документ");
//   u.AddFld(head, "HEAD_TOTAL", "Num182", "Итого");
//   u.Commit();
//   TObj *o = u.Catalog().GetObjById(head);
class UserObjects
{
    // Declared first: the folder and the service outlive the gateway.
    QTemporaryDir m_dir;
    std::unique_ptr<TSrvCon> m_service;

public:
    UserObjects();
    ~UserObjects();

    TDB db;
    QString path;
    QDateTime Now = QDateTime(QDate(2024, 3, 20), QTime(10, 37, 25));
    TObjList &Catalog();

    // Each starts the change transaction when none is active. A new object gets its table and key field; a new
    // field its column; a new link its foreign key and, with ADelTr, the cascade-delete trigger on the parent.
    qint64 AddObj(const QString &ATable, const QString &AName, bool AMeta = false);
    qint64 AddFld(qint64 AObjId, const QString &AField, const QString &ATypeSid, const QString &AName, int ALen = 1,
                  bool ANotNull = false, bool ADef0 = false);
    qint64 AddDep(qint64 AParentObjId, qint64 AChildFldId, TFKRule ARule, bool ADelTr = false);
    // A row of the current user's rights on an object (levels by ACC SId; empty for none).
    void AddUOA(qint64 AObjId, const QString &ANoOwn, const QString &AOwn, bool AAdd);
    // Commits the change transaction and reloads the catalog with the user's rights.
    void Commit();

    // The first column of the first row (Null when there is none), read in a transaction of its own.
    Variant Sel(const QString &ASql);
    // A statement in a change transaction of its own, committed.
    void Exec(const QString &ASql);
    // The differences between catalog and physical schema (empty when they agree).
    QStringList SchemaDiffs();

private:
    void Begin();
};
