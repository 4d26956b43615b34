#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin import LOCATION TABLE FILE [--as LOGIN]: loads a tab-separated file into an object the way the import
// window does. Connects as the client does (an older database is refused), loads the catalog, takes the rights and
// the access to rows of the user with that login (who needs the import right on the object), or, without a login,
// those of an administrator: every right, every row. The file's columns are linked to the object's fields by name as
// "Связать все" links them; then every line becomes a row through one record in one transaction. With ATerminal a
// progress line is rewritten in place at most every half second. On failure nothing is imported: the cancellation
// text goes to AErr and the error passes on (the tool prints it and exits with 2). Returns the exit code.
int ImportCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, const QString &AFile,
                  const QString &ALogin, bool ATerminal, QTextStream &AOut, QTextStream &AErr);
