#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class FbDatabase;
class FbTransaction;
class FbStatement;

// The database user and password the client attaches with: section [Database] of "client.ini", keys User and
// Password. Without them the installation's defaults are used. The password is never logged or shown.
struct DbCredentials
{
    QString user;
    QString password;
    // Whether the password came from the settings rather than being the built-in default.
    bool passwordGiven = false;
};
DbCredentials ReadDbCredentials();
// The installation's catalog-reader account ([Database] keys ReaderUser and ReaderPassword): on a server the
// client attaches with it before the login card, when it can read the catalog and the users' logins and nothing
// else, so its password may be on every desktop. An empty user when the settings name none.
DbCredentials ReadReaderCredentials();
// "user_name=...", "password=...", "lc_ctype=UTF8" and, when a role is given, "sql_role_name=...".
QStringList DbParams(const QString &AUser, const QString &APassword, const QString &ARole = QString());

// Factories of the Firebird components with the system's fixed parameters.
// A database with the connection parameters "user_name=...", "password=...", "lc_ctype=UTF8", in that order.
std::unique_ptr<FbDatabase> DBParamsNew();
// "read", "read_committed", "rec_version"; uncommitted work rolls back.
std::unique_ptr<FbTransaction> ReadTrNew(FbDatabase &db);
// "nowait", "read_committed", "rec_version"; uncommitted work rolls back.
std::unique_ptr<FbTransaction> ChangeTrNew(FbDatabase &db);
std::unique_ptr<FbStatement> SQLNew(FbDatabase &db, FbTransaction &tr);
