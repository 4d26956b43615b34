/*
 * Attaches afresh with the given account, password and UTF8 charset, then runs ASql in a write,
 * concurrency, nowait transaction committed through a guard. Any failure is returned as text
 * rather than thrown.
 */
#include "tests/multiuser/AccountSql.h"

#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

QString RunAsAccount(const QString &ALocation, const QString &AAccount, const QString &APassword, const QString &ASql)
{
    try {
        FbDatabase db;
        db.setDatabaseName(ALocation);
        db.setParams({QStringLiteral("user_name=") + AAccount, QStringLiteral("password=") + APassword,
                      QStringLiteral("lc_ctype=UTF8")});
        db.open();
        {
            FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
            tr.start();
            FbTransactionGuard g(tr);
            FbStatement q(db, &tr);
            q.setSQL(ASql);
            q.execQuery();
            q.close();
            g.commit();
        }
        db.close();
        return QString();
    } catch (...) {
        // catch (...) turns every exception type into the joined error chain, so callers only test
        // for empty text.
        return ErrorChain(std::current_exception()).join(QStringLiteral(" | "));
    }
}
