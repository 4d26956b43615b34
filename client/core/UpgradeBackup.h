#pragma once

#include <QString>
#include <QStringList>

// The backup kept before a catalog upgrade changes a database, and how to put it back.
//
// A local database (a file opened in this process) is copied beside itself to "<name>.before-upgrade-vN.fdb";
// a database on a server ("host:path", "host/port:path") is backed up by the server through its services
// interface to "<path without extension>.before-upgrade-vN.fbk" on the server's machine. N is the version of the
// database in the backup, the version the upgrade started from. A new backup of the same version replaces the
// old one; the upgrade (TUpdateDB) keeps the backup of the version it started from until it has finished.
//
//   UpgradeBackup::Make(location, version, params);   // raises ExceptionPos when the backup cannot be made
//   out << UpgradeBackup::RestoreHint(location, version);
class TDB;

class UpgradeBackup
{
public:
    // The version an unfinished upgrade started from (INFO "UpgradeFrom", kept from before its first step until its
    // last step has committed), or ACurrent when none is recorded. The backup of that version is the upgrade's.
    static int StartVersion(TDB &ADb, int ACurrent);
    // Whether the location names a database on a server rather than a file opened in this process.
    static bool IsServerLocation(const QString &location);
    // The backup's file: a local path, or the path on the server's machine for a server location.
    static QString FileFor(const QString &location, int version);
    // Whether a backup of a local database is there; for a server location this cannot be seen and is assumed.
    static bool Exists(const QString &location, int version);
    // Makes the backup. A local file is copied while this process holds the only attachment and no change is
    // running, so the copy is consistent. `params` are the connection parameters (for the server's services).
    static void Make(const QString &location, int version, const QStringList &params);
    // One sentence on how to return the database to the state of the backup.
    static QString RestoreHint(const QString &location, int version);
};
