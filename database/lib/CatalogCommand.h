#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin catalog LOCATION: connects the way the client does (a database older than the current version is
// refused, not upgraded), loads the catalog exactly as the client loads it at login and prints it (PrintCatalog),
// followed by a line of totals. Raises the gateway's and the loader's errors. Returns the exit code.
int CatalogCommand(const QString &ALocation, const QStringList &AParams, QTextStream &AOut);
