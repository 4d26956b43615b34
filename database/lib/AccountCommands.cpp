/*
 * Implements two account commands, both run as the database owner through a catalog session after
 * EnsureOwnerRole. GrantsCommand reads every user, then in one transaction reapplies the trigger
 * grants and, when accounts are enabled, the grants of each user whose account exists. It prints
 * its report only after the commit. DropUserCommand resolves the login, refuses the last user with
 * USR_ACC set, and deletes the user through TDbAccounts.
 */
#include "database/lib/AccountCommands.h"

#include "database/lib/CatalogSession.h"
#include "database/lib/OwnerRole.h"
#include "database/lib/UserLookup.h"

#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/DbGrants.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

int GrantsCommand(const QString &ALocation, const QStringList &AParams, QTextStream &AOut)
{
    EnsureOwnerRole(ALocation, AParams);
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    TDbAccounts accounts(db);
    QList<std::pair<qint64, QString>> users;
    {
        auto q = db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select USR_ID, USR_LOGIN from USR order by USR_ID"));
        for (q->execQuery(); !q->eof(); q->next())
            users.append({q->field(0).toInt(), q->field(1).toString()});
    }
    QStringList lines;
    int synced = 0;
    // Trigger grants and every user's grants commit together; any failure rolls all of them back
    // and rethrows, and nothing of the report is printed.
    db.StartTransaction();
    try {
        TDbGrants grants(db);
        grants.ApplyTriggers();
        if (accounts.Enabled()) {
            for (const auto &[id, login] : users) {
                const QString account = accounts.AccountName(id);
                // A user whose account does not exist yet is listed but not counted in synced.
                if (accounts.Exists(account)) {
                    grants.ApplyUser(id, account);
                    lines << QStringLiteral("%1\t%2\tправа приведены в соответствие").arg(login, account);
                    ++synced;
                } else {
                    lines << QStringLiteral("%1\t%2\tнет учетной записи: задайте пароль (dbadmin passwd МЕСТО %1)")
                                 .arg(login, account);
                }
            }
        }
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    for (const QString &l : lines)
        AOut << l << Qt::endl;
    if (accounts.Enabled())
        AOut << QStringLiteral("Права триггеров и учетных записей (%1) приведены в соответствие.").arg(synced) << Qt::endl;
    else
        AOut << QStringLiteral("База открыта без сервера: учетных записей нет, права триггеров приведены в "
                               "соответствие.")
             << Qt::endl;
    return 0;
}

int DropUserCommand(const QString &ALocation, const QStringList &AParams, const QString &ALogin, QTextStream &AOut)
{
    EnsureOwnerRole(ALocation, AParams);
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    QString name;
    const qint64 usrId = FindUserByLogin(db, ALogin, &name);
    {
        auto q = db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select U.USR_ACC, (select count(*) from USR O where O.USR_ACC = 1 and O.USR_ID <> "
                                 "U.USR_ID) from USR U where U.USR_ID = :USR_ID"));
        q->setParam(QStringLiteral("USR_ID"), usrId);
        q->execQuery();
        // Last means this user has USR_ACC set and no other user does; a null USR_ACC counts as
        // not having it. Example: with two users at USR_ACC 1 the count is 1 for either, so either
        // may be dropped; with only one such user, that one is refused.
        const bool last = !q->field(0).isEmpty() && q->field(0).toBool() && q->field(1).toInt() == 0;
        q->close();
        if (last)
            RaiseErrFmt(QStringLiteral("Пользователь \"%s\" - последний, кому доступно окно прав доступа. Сначала "
                                       "дайте это право другому пользователю."),
                        {name});
    }
    TDbAccounts::DropUser(usrId);
    AOut << QStringLiteral("Пользователь \"%1\" (логин %2) удалён.").arg(name, ALogin) << Qt::endl;
    return 0;
}
