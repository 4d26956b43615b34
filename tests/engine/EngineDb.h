#pragma once

#include "client/core/DB.h"
#include "tests/support/database/TestConfigurator.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

class FbStatement;
class TFld;
class TObj;
class TSrvCon;
enum TAcc : int;
enum TAccF : int;

// A version-20 database made from the shipped template, opened the way the client opens it: the gateway connects
// to a coordination service (run in this process, on a free port, with a clock the test sets in Now), takes the
// database location from it, connects, loads the catalog and signs in as the administrator. The gateway is the
// process-wide one while the fixture lives.
class EngineDb
{
public:
    EngineDb();
    ~EngineDb();

    TDB db;
    QDateTime Now = QDateTime(QDate(2024, 3, 20), QTime(10, 37, 25, 500));
    // How often the service read its clock.
    int ClockReads = 0;
    TestConfigurator objects{db};

    const QString &path() const { return m_path; }
    // Reads the catalog again (after objects were added).
    void Reload();
    TObj *Obj(const QString &table) const;
    TFld *Fld(const QString &table, const QString &field) const;

    // A statement in its own committed change transaction; ":NAME" parameters bound in order of `values`.
    void Exec(const QString &sql, const QList<Variant> &values = {});
    // A row of any table in its own committed transaction; returns the new key.
    qint64 Insert(const QString &table, const QStringList &fields, const QList<Variant> &values);
    // The first column of the first row (Null when none), through the read transaction.
    Variant Value(const QString &sql, const QList<Variant> &values = {});

    // Users, groups and rights.
    qint64 AddGroup(const QString &name);
    qint64 AddUser(const QString &login, const QVariant &groupId = QVariant());
    // The UOA row of a user on an object; aNoAcc is stored as Null, as the rights window stores it.
    qint64 SetRights(qint64 usrId, const QString &table, TAcc noOwn, TAcc own);
    qint64 AddUserLevel(qint64 uoaId, qint64 ownerId, TAcc acc);
    qint64 AddGroupLevel(qint64 uoaId, qint64 groupId, TAcc acc);
    Variant AccCode(TAcc acc);
    Variant AccFCode(TAccF acc);
    void SignInAs(qint64 usrId);

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<TSrvCon> m_service;
    int m_groups = 0;
};
