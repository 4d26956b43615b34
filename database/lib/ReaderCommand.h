#pragma once

#include <QString>
#include <QStringList>

class QTextStream;
class TDB;

// dbadmin reader LOCATION ACCOUNT: the installation's catalog-reader account on a server, the one every desktop's
// "client.ini" names ([Database] ReaderUser, ReaderPassword) so that the client can show the login card before
// anybody has signed in. The account is created, or gets the password, read from standard input as `passwd` reads
// one; its privileges are SELECT on the catalog tables and on the view USRPUB (the users without the password
// digest) and nothing else: no data object, no rights table, no user's own settings, no history, no writing.
// Run again after an upgrade that adds catalog tables. Refuses a file location (no accounts there), a name that is
// not a plain identifier and a name of a user's own account. Returns the exit code.
int ReaderCommand(const QString &ALocation, const QStringList &AParams, const QString &AAccount, QTextStream &AOut);

// Creates the reader account with this password, or gives the existing one the password, and grants it exactly the
// reader's privileges (revoking any others), in one transaction of the gateway, which must be idle; the gateway's
// user needs the administrator role. Returns the account name as the server keeps it (upper case).
QString MakeReader(TDB &ADb, const QString &AAccount, const QString &APassword);
// The tables the catalog reader may read, as the database holds them now (USRPUB last).
QStringList ReaderTables(TDB &ADb);
