/*
 * Lets the database owner grant itself the RDB$ADMIN role on a server. It opens its own connection
 * and reads the current user and role in a write, concurrency, nowait transaction. Only when the
 * role is not RDB$ADMIN does it run the grant and commit. Every exception is swallowed.
 */
#include "database/lib/OwnerRole.h"

#include "client/core/UpgradeBackup.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

void EnsureOwnerRole(const QString &ALocation, const QStringList &AParams)
{
    // A location that is not a server location returns at once without connecting.
    if (!UpgradeBackup::IsServerLocation(ALocation))
        return;
    try {
        FbDatabase db;
        db.setDatabaseName(ALocation);
        db.setParams(AParams);
        db.open();
        {
            FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
            tr.start();
            // The guard owns the end of the transaction; commit is called only on the branch that
            // grants.
            FbTransactionGuard g(tr);
            FbStatement q(db, &tr);
            q.setSQL(QStringLiteral("select trim(CURRENT_USER), trim(CURRENT_ROLE) from RDB$DATABASE"));
            q.execQuery();
            const QString user = q.field(0).toString(), role = q.field(1).toString();
            q.close();
            // The connection's current role decides: when it is already RDB$ADMIN, nothing is
            // granted or committed.
            if (role != QLatin1String("RDB$ADMIN")) {
                // Double quotes in the user name are doubled inside the quoted identifier, so a"b
                // becomes "a""b".
                q.setSQL(QStringLiteral("grant RDB$ADMIN to \"%1\"")
                             .arg(QString(user).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
                q.execQuery();
                g.commit();
            }
        }
        db.close();
    } catch (...) {
        // Not the owner, or the server refuses: the command itself reports what it cannot do.
    }
}
