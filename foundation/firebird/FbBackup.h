#pragma once

#include <QString>
#include <QStringList>

// A backup of a database made by the Firebird server through its services interface (what "gbak -b -se" does):
// the server reads the database and writes the backup file on its own machine, so neither path has to be
// reachable from here.
//
//   FbBackup::Run("dbserver", {"user_name=SYSDBA", "password=..."}, "/srv/db/main.fdb", "/srv/db/main.fbk");
//
// `host` is the server part of a database location ("dbserver" or "dbserver/3051"); the connection parameters
// are those of FbDatabase (user name and password are used). Waits until the server has finished. Raises
// EFbError with the server's text when the service cannot be reached or the backup fails; an existing backup
// file is replaced.
class FbBackup
{
public:
    static void Run(const QString &host, const QStringList &params, const QString &databasePath,
                    const QString &backupPath);
};
