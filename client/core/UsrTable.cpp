/*
 * Keeps one process-wide set of gateway addresses whose user reads go through USRPUB. UsrTable
 * looks a gateway up, and SetUsrThroughView adds or removes it.
 */
#include "client/core/UsrTable.h"

#include <QSet>

namespace {

QSet<const TDB *> &ThroughView()
{
    static QSet<const TDB *> gateways;
    return gateways;
}

} // namespace

QString UsrTable(const TDB &ADb)
{
    return ThroughView().contains(&ADb) ? QStringLiteral("USRPUB") : QStringLiteral("USR");
}

void SetUsrThroughView(const TDB &ADb, bool AOn)
{
    if (AOn)
        ThroughView().insert(&ADb);
    else
        ThroughView().remove(&ADb);
}
