/*
 * Sets up the catalog-reader account on a Firebird server. ReaderTables works out which tables may
 * be read: it lists the user tables that are not views, drops the rights, personal and history
 * tables and every table of a data object, then adds USRPUB. MakeReader checks the account name
 * and password, creates or alters the user with the SRP plugin, revokes everything and grants
 * SELECT on each listed table, all in one transaction. ReaderCommand refuses file locations,
 * ensures the owner role, connects, reads the password, calls MakeReader and prints the account
 * and the client settings to use.
 */
#include "database/lib/ReaderCommand.h"

#include "database/lib/CatalogSession.h"

#include "database/lib/OwnerRole.h"
#include "database/lib/PasswdCommand.h"

#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/DbGrants.h"
#include "client/engine/SignIn.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

// Builds a delimited identifier by doubling embedded quotes, e.g. MY"T becomes "MY""T". The GRANT
// statements then name each table exactly as the server stores it.
QString Quoted(const QString &AName)
{
    return QLatin1Char('"') + QString(AName).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// The closed set gathers the names from TDbGrants, HIST and every data object's table (OBJ_TABLE
// upper-cased). A server relation is kept only if its trimmed name is not in that set.
QStringList ReaderTables(TDB &ADb)
{
    // Everything the rows of data objects, the rights, the persons' own settings and the history hold stays closed.
    QSet<QString> closed;
    for (const QString &t : TDbGrants::RightsTables())
        closed << t;
    for (const QString &t : TDbGrants::PersonalTables())
        closed << t;
    closed << QStringLiteral("HIST");
    auto q = ADb.CreateIBSQLS();
    // Only objects whose OBJ_META is 0 or null count as data objects here; their tables stay
    // closed to the reader.
    q->setSQL(QStringLiteral("select trim(OBJ_TABLE) from OBJ where coalesce(OBJ_META, 0) = 0"));
    for (q->execQuery(); !q->eof(); q->next())
        closed << q->field(0).toString().toUpper();
    q->close();
    QStringList tables;
    q->setSQL(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS\r\n"
                             "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null\r\n"
                             "order by RDB$RELATION_NAME"));
    // System relations and views are excluded and the names come sorted, so the grants and the
    // printed count follow a stable order.
    for (q->execQuery(); !q->eof(); q->next()) {
        const QString table = q->field(0).toString();
        if (!closed.contains(table))
            tables << table;
    }
    q->close();
    // USRPUB is a view, so the relation query above never returns it; it is appended last, which
    // ReaderCommand relies on when it subtracts one from the count.
    tables << QStringLiteral("USRPUB");
    return tables;
}

QString MakeReader(TDB &ADb, const QString &AAccount, const QString &APassword)
{
    // The name is checked in the form the server keeps for unquoted identifiers, e.g. " reader "
    // becomes READER.
    const QString account = AAccount.trimmed().toUpper();
    // One letter followed by at most 30 letters, digits or underscores, giving 31 characters at
    // most.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    if (!plain.match(account).hasMatch())
        RaiseErrFmt(QStringLiteral("Имя учетной записи \"%s\" недопустимо: нужны латинские буквы, цифры и \"_\", "
                                   "начиная с буквы, не длиннее 31 знака."),
                    {AAccount});
    // Names of the NX…_number shape (e.g. NXABC_12) are refused, as is SYSDBA, so the reader can't
    // take over one of these accounts.
    static const QRegularExpression personal(QStringLiteral("^NX[A-Z0-9]+_[0-9]+$"));
    if (account == QLatin1String("SYSDBA") || personal.match(account).hasMatch())
        RaiseErrFmt(QStringLiteral("Учетная запись \"%s\" занята: это администратор сервера или учетная запись "
                                   "пользователя. Выберите другое имя."),
                    {account});
    // An empty password is refused before anything is read or changed.
    if (APassword.isEmpty())
        RaiseErr(QStringLiteral("Пустой пароль не допускается. Учетная запись не изменена."));
    // The table list is read before the transaction starts, so it reflects the database as it is
    // when the account is set.
    const QStringList tables = ReaderTables(ADb);
    // The password is a literal of the statement (user management takes no parameters): quotes doubled.
    const QString literal = QLatin1Char('\'') + QString(APassword).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
    // The user statement, the revoke and every grant share one transaction. Any exception rolls it
    // back and is rethrown, so none of them is committed alone.
    ADb.StartTransaction();
    try {
        // An existing account gets ALTER with the new password and a new account gets CREATE; the
        // grants below follow either way.
        const bool exists = TDbAccounts(ADb).Exists(account);
        auto q = ADb.CreateIBSQLC();
        q->setSQL(QStringLiteral("%1 USER %2 PASSWORD %3 USING PLUGIN Srp")
                      .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), account, literal));
        q->execQuery();
        // Everything previously granted is revoked first, so after the grants the account holds
        // exactly SELECT on the listed tables.
        q->setSQL(QStringLiteral("REVOKE ALL ON ALL FROM %1").arg(account));
        q->execQuery();
        for (const QString &t : tables) {
            q->setSQL(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(Quoted(t), account));
            q->execQuery();
        }
        // The statement is released before the commit.
        q.reset();
        ADb.CommitTransaction();
    } catch (...) {
        ADb.RollbackTransaction();
        throw;
    }
    return account;
}

int ReaderCommand(const QString &ALocation, const QStringList &AParams, const QString &AAccount, QTextStream &AOut)
{
    // A location opened without a server has no accounts, so the command stops before touching
    // anything.
    if (!TSignIn::PersonAccounts(ALocation))
        RaiseErr(QStringLiteral("База открыта без сервера: учетных записей нет, читатель каталога не нужен. Укажите "
                                "место базы на сервере (\"сервер:путь\")."));
    EnsureOwnerRole(ALocation, AParams);
    TDB db;
    ConnectWithoutUpgrade(db, ALocation, AParams);
    // The guard disconnects on every way out of the function. It swallows a failing disconnect so
    // that this error can't replace an exception already propagating.
    struct Close
    {
        TDB &db;
        ~Close()
        {
            try {
                db.Disconnect();
            } catch (...) {
                // The transaction has ended either way.
            }
        }
    } close{db};
    // The password is read before any change, so an aborted or rejected entry leaves the account
    // as it was.
    const QString password = ReadNewPassword(AAccount, QStringLiteral("Учетная запись не изменена."));
    const QString account = MakeReader(db, AAccount, password);
    // The count is taken again after the commit and excludes USRPUB, which the message names
    // separately.
    AOut << QStringLiteral("Учетная запись читателя каталога %1: чтение %2 таблиц каталога и представления USRPUB, "
                           "больше ничего.")
                .arg(account)
                .arg(ReaderTables(db).size() - 1)
         << Qt::endl;
    AOut << QStringLiteral("Строки client.ini рабочих мест ([Database]): ReaderUser=%1 и ReaderPassword с этим "
                           "паролем.")
                .arg(account)
         << Qt::endl;
    return 0;
}
