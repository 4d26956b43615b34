#pragma once

#include <QString>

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
};
DbCredentials ReadDbCredentials();

// Factories of the Firebird components with the system's fixed parameters.
// A database with the connection parameters "user_name=...", "password=...", "lc_ctype=UTF8", in that order.
std::unique_ptr<FbDatabase> DBParamsNew();
// "read", "read_committed", "rec_version"; uncommitted work rolls back.
std::unique_ptr<FbTransaction> ReadTrNew(FbDatabase &db);
// "nowait", "read_committed", "rec_version"; uncommitted work rolls back.
std::unique_ptr<FbTransaction> ChangeTrNew(FbDatabase &db);
std::unique_ptr<FbStatement> SQLNew(FbDatabase &db, FbTransaction &tr);
