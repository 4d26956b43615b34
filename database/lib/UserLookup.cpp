/*
 * Finds a user's key, and optionally the name, by exact login in USR. Every matching row is
 * counted. It is refused when no user or more than one user has the login.
 */
#include "database/lib/UserLookup.h"

#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

qint64 FindUserByLogin(TDB &ADb, const QString &ALogin, QString *AName)
{
    qint64 usrId = 0;
    auto q = ADb.CreateIBSQLS();
    q->setSQL(QStringLiteral("select USR_ID, USR_NAME from USR where USR_LOGIN = :USR_LOGIN"));
    q->setParam(QStringLiteral("USR_LOGIN"), ALogin);
    int found = 0;
    // found counts rows. With two matching rows the loop keeps the second row's values, found
    // becomes 2, and the command is refused with that count.
    for (q->execQuery(); !q->eof(); q->next(), ++found) {
        usrId = q->field(0).toInt();
        if (AName)
            *AName = q->field(1).toString();
    }
    q->close();
    if (found == 0)
        RaiseErrFmt(QStringLiteral("Пользователь с логином \"%s\" не найден."), {ALogin});
    if (found > 1)
        RaiseErrFmt(QStringLiteral("Логин \"%s\" есть у нескольких пользователей (%d). Сделайте логины разными "
                                   "в карточках пользователей, затем повторите команду."),
                    {ALogin, found});
    return usrId;
}
