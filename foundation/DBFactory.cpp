/*
 * Builds Firebird connection pieces from the settings file client.ini. ReadDbCredentials and
 * ReadReaderCredentials read the [Database] section, DbParams turns a user, password and optional
 * role into a parameter list, and DBParamsNew puts the main credentials into a new FbDatabase,
 * setting only its parameters. ReadTrNew and ChangeTrNew make transactions with fixed option lists
 * on a given database, and SQLNew binds a statement to a database and a transaction; the caller
 * owns every object returned.
 */
#include "foundation/DBFactory.h"

#include "foundation/AppConfig.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QSettings>

namespace {
const char *const DefaultUser = "SYSDBA";
// Used only when the settings lack the User or Password key.
const char *const DefaultPassword = "vostramel";
}

DbCredentials ReadDbCredentials()
{
    QSettings ini(AppConfig::iniPath(QStringLiteral("client.ini")), QSettings::IniFormat);
    DbCredentials c;
    c.user = ini.value(QStringLiteral("Database/User"), QString::fromLatin1(DefaultUser)).toString();
    // Checked apart from the value, so a default password is never reported as given.
    c.passwordGiven = ini.contains(QStringLiteral("Database/Password"));
    c.password = ini.value(QStringLiteral("Database/Password"), QString::fromLatin1(DefaultPassword)).toString();
    return c;
}

DbCredentials ReadReaderCredentials()
{
    QSettings ini(AppConfig::iniPath(QStringLiteral("client.ini")), QSettings::IniFormat);
    DbCredentials c;
    // No default here: a missing key gives an empty user, and trimming makes a user of spaces
    // empty too.
    c.user = ini.value(QStringLiteral("Database/ReaderUser")).toString().trimmed();
    c.passwordGiven = ini.contains(QStringLiteral("Database/ReaderPassword"));
    c.password = ini.value(QStringLiteral("Database/ReaderPassword")).toString();
    return c;
}

QStringList DbParams(const QString &AUser, const QString &APassword, const QString &ARole)
{
    QStringList params{QStringLiteral("user_name=") + AUser, QStringLiteral("password=") + APassword,
                       QStringLiteral("lc_ctype=UTF8")};
    // The role comes last and only when it is non-empty, so without one the list holds exactly
    // three entries.
    if (!ARole.isEmpty())
        params << QStringLiteral("sql_role_name=") + ARole;
    return params;
}

std::unique_ptr<FbDatabase> DBParamsNew()
{
    const DbCredentials c = ReadDbCredentials();
    auto db = std::make_unique<FbDatabase>();
    // Only the main credentials are used; the reader account is not consulted here.
    db->setParams(DbParams(c.user, c.password));
    return db;
}

std::unique_ptr<FbTransaction> ReadTrNew(FbDatabase &db)
{
    return std::make_unique<FbTransaction>(
        db, QStringList{QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
}

std::unique_ptr<FbTransaction> ChangeTrNew(FbDatabase &db)
{
    return std::make_unique<FbTransaction>(
        db, QStringList{QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
}

std::unique_ptr<FbStatement> SQLNew(FbDatabase &db, FbTransaction &tr)
{
    return std::make_unique<FbStatement>(db, &tr);
}
