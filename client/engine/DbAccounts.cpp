/*
 * Keeps the per-user Firebird accounts of a server database in step with the users' rows and
 * rights. The instance methods name accounts from the cached INFO tag, create, alter and drop them
 * on the change transaction, and apply grants through TDbGrants. The static methods queue the
 * affected users in a per-gateway set, which one BeforeCommit job drains just before the commit.
 * TRec feeds that queue through RowChanged, and Readers finds the users a change to an object
 * affects. SaveUser and DropUser wrap a whole step in a transaction of their own.
 */
#include "client/engine/DbAccounts.h"

#include "client/core/DB.h"
#include "client/core/UpgradeBackup.h"
#include "client/engine/DbGrants.h"
#include "client/engine/RecUsr.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The users queued per gateway for the grants job of its running change transaction.
QHash<const TDB *, QSet<qint64>> &pending()
{
    // A function-local static, built on first use. An entry is taken by its gateway's commit job,
    // or dropped when a new job is registered.
    static QHash<const TDB *, QSet<qint64>> users;
    return users;
}

const QString SyncKey = QStringLiteral("DbAccounts.SyncGrants");

} // namespace

TDbAccounts::TDbAccounts(TDB &ADb) : m_db(ADb) {}

bool TDbAccounts::Enabled() const
{
    return UpgradeBackup::IsServerLocation(m_db.GetDatabaseName());
}

QString TDbAccounts::Tag()
{
    // The tag is read once per instance; a raised error leaves it empty, so a later call reads it
    // again.
    if (m_tag.isEmpty()) {
        auto q = m_db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = 'AccTag'"));
        q->execQuery();
        const QString tag = q->eof() ? QString() : q->field(0).toString().trimmed();
        q->close();
        // Only letters and digits: the tag becomes part of an identifier.
        bool plain = !tag.isEmpty() && tag.size() <= 16;
        // The tag must be 1 to 16 ASCII letters or digits; anything else, including a missing row,
        // raises.
        for (const QChar c : tag)
            plain = plain && c.isLetterOrNumber() && c.unicode() < 128;
        if (!plain)
            RaiseErr(QStringLiteral("В базе нет метки учетных записей (INFO \"AccTag\"). Обновите базу: dbadmin "
                                    "upgrade МЕСТО"));
        // Stored in upper case: tag ab1 makes AccountName(42) give NXAB1_42.
        m_tag = tag.toUpper();
    }
    return m_tag;
}

QString TDbAccounts::AccountName(qint64 AUsrId)
{
    return QStringLiteral("NX%1_%2").arg(Tag()).arg(AUsrId);
}

bool TDbAccounts::Exists(const QString &AAccount)
{
    return Enabled() && Exists(AAccount, false);
}

bool TDbAccounts::Exists(const QString &AAccount, bool AInChange)
{
    // Inside a change the change transaction asks: the read transaction may have started before the account was
    // made, and a drop would then be skipped. Otherwise the change transaction, when one runs, also sees an
    // account it created.
    auto q = AInChange ? m_db.CreateIBSQLC() : m_db.CreateIBSQLS(m_db.ActiveTransaction());
    q->setSQL(QStringLiteral("select 1 from SEC$USERS where SEC$USER_NAME = :NAME"));
    q->setParam(QStringLiteral("NAME"), AAccount);
    q->execQuery();
    const bool found = !q->eof();
    q->close();
    return found;
}

void TDbAccounts::Exec(const QString &ASQL)
{
    auto q = m_db.CreateIBSQLC();
    q->setSQL(ASQL);
    q->execQuery();
}

void TDbAccounts::SetPassword(qint64 AUsrId, const QString &APassword)
{
    if (!Enabled() || APassword.isEmpty())
        return;
    const QString account = AccountName(AUsrId);
    // The password is a literal of the statement (user management takes no parameters): quotes doubled.
    const QString literal = QLatin1Char('\'') + QString(APassword).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
    Exec(QStringLiteral("%1 USER %2 PASSWORD %3 USING PLUGIN Srp")
             .arg(Exists(account, true) ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), account, literal));
    TDbGrants(m_db).ApplyUser(AUsrId, account);
}

void TDbAccounts::SyncGrants(qint64 AUsrId)
{
    if (!Enabled())
        return;
    const QString account = AccountName(AUsrId);
    if (Exists(account))
        TDbGrants(m_db).ApplyUser(AUsrId, account);
}

void TDbAccounts::Drop(qint64 AUsrId)
{
    if (!Enabled())
        return;
    const QString account = AccountName(AUsrId);
    if (!Exists(account, true))
        return;
    // The privileges are revoked before the account is dropped; both statements run on the change
    // transaction.
    Exec(QStringLiteral("REVOKE ALL ON ALL FROM %1").arg(account));
    Exec(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(account));
}

void TDbAccounts::SyncAtCommit(TDB &ADb, const QList<qint64> &AUsrIds)
{
    if (AUsrIds.isEmpty() || !TDbAccounts(ADb).Enabled())
        return;
    TDB *db = &ADb;
    // A new job starts from nothing: users of a rolled-back transaction are not carried over.
    if (ADb.BeforeCommit(SyncKey, [db] {
            // The job takes the gateway's whole set at commit time, so users queued after
            // registration are included. The ids are sorted, so the accounts are handled in key
            // order.
            QList<qint64> ids = pending().take(db).values();
            std::sort(ids.begin(), ids.end());
            TDbAccounts accounts(*db);
            TDbGrants grants(*db);
            for (const qint64 id : std::as_const(ids)) {
                const QString account = accounts.AccountName(id);
                if (!accounts.Exists(account))
                    continue;
                // A failure in one user's grants raises and so fails the commit; users without an
                // account are skipped.
                try {
                    grants.ApplyUser(id, account);
                } catch (...) {
                    RaiseErrFmt(QStringLiteral("Права учетной записи сервера %s не удалось изменить вслед за "
                                               "сохраненными правами пользователя; изменения не сохранены."),
                                {account});
                }
            }
        }))
        pending().remove(db);
    // Only positive keys are queued, so the 0 that RowChanged passes when no rights row was found
    // is dropped.
    QSet<qint64> &users = pending()[db];
    for (const qint64 id : AUsrIds)
        if (id > 0)
            users.insert(id);
}

void TDbAccounts::RowChanged(TDB &ADb, const QString &ATable, qint64 AKey)
{
    QString sql;
    // A USR row's key is the user's own key; the other tables reach the user through their UOA
    // row.
    if (ATable == QLatin1String("USR")) {
        SyncAtCommit(ADb, {AKey});
        return;
    }
    if (ATable == QLatin1String("UOA"))
        sql = QStringLiteral("select USR_ID from UOA where UOA_ID = :ID");
    else if (ATable == QLatin1String("UUA") || ATable == QLatin1String("UGA"))
        sql = QStringLiteral("select A.USR_ID from %1 X join UOA A on A.UOA_ID = X.UOA_ID where X.%1_ID = :ID")
                  .arg(ATable);
    else
        return;
    // Checked after the table test, so rows of other tables cost no lookup. The query runs on the
    // change transaction, which sees the row just written.
    if (!TDbAccounts(ADb).Enabled())
        return;
    auto q = ADb.CreateIBSQLC();
    q->setSQL(sql);
    q->setParam(QStringLiteral("ID"), AKey);
    q->execQuery();
    const qint64 usr = q->eof() ? 0 : q->field(0).toInt();
    q->close();
    SyncAtCommit(ADb, {usr});
}

QList<qint64> TDbAccounts::Readers(TDB &ADb, qint64 AObjId)
{
    if (!TDbAccounts(ADb).Enabled())
        return {};
    // The objects whose rows show the object's values: itself, and every object linking to one of these.
    QHash<qint64, QList<qint64>> children;
    auto q = ADb.CreateIBSQLC();
    // Builds the map from every DEP row, keyed by D.OBJ_ID and listing the object of the DEP's
    // field (F.OBJ_ID).
    q->setSQL(QStringLiteral("select D.OBJ_ID, F.OBJ_ID from DEP D join FLD F on F.FLD_ID = D.FLD_ID"));
    for (q->execQuery(); !q->eof(); q->next())
        children[q->field(0).toInt()] << q->field(1).toInt();
    q->close();
    QSet<qint64> objs;
    QList<qint64> todo{AObjId};
    // A depth-first walk with a visited set, so cycles end. For example, if B links to A and C
    // links to B, Readers(A) covers A, B and C.
    while (!todo.isEmpty()) {
        const qint64 id = todo.takeLast();
        if (!objs.contains(id)) {
            objs.insert(id);
            todo << children.value(id);
        }
    }
    QSet<qint64> users;
    // One statement is reused for each object; the set merges users who have rights on several
    // objects, and the result is sorted.
    q->setSQL(QStringLiteral("select distinct USR_ID from UOA where OBJ_ID = :OBJ_ID"));
    for (const qint64 obj : std::as_const(objs)) {
        q->setParam(QStringLiteral("OBJ_ID"), obj);
        for (q->execQuery(); !q->eof(); q->next())
            users.insert(q->field(0).toInt());
        q->close();
    }
    QList<qint64> list = users.values();
    std::sort(list.begin(), list.end());
    return list;
}

qint64 TDbAccounts::SaveUser(TRecUsr &ARec, const QString *APassword)
{
    TDB &db = DB();
    db.StartTransaction();
    try {
        // Post and SetPassword share one change transaction, and the grants queued by the post run
        // in its commit. Any failure, including one in those grants, rolls everything back and
        // rethrows.
        ARec.Post();
        TDbAccounts accounts(db);
        // The post queued the user's grants for the commit (TDbAccounts::RowChanged).
        if (APassword)
            accounts.SetPassword(ARec.RecId(), *APassword);
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    return ARec.RecId();
}

void TDbAccounts::DropUser(qint64 AUsrId)
{
    TDB &db = DB();
    db.StartTransaction();
    try {
        // The account is dropped before the USR row is deleted, both inside one transaction.
        TDbAccounts(db).Drop(AUsrId);
        db.DelRows(QStringLiteral("USR"), {QStringLiteral("USR_ID")}, {AUsrId}, 1);
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
}
