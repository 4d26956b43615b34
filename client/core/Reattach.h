#pragma once

#include <QStringList>

class TDB;

// Attaches the connected gateway anew with other credentials (a person's own account after the catalog reader's),
// keeping its loaded catalog: the transactions and statements of the old attachment end first (uncommitted work
// rolls back), and the read transaction starts on the new one. When the server refuses, the old credentials attach
// again and the server's error is raised (EFbError).
void Reattach(TDB &ADb, const QStringList &AParams);
