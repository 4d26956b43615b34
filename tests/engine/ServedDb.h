#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class TDB;
class TSrvCon;

// The administrator's password hash in the shipped database after the upgrade (the empty password).
extern const char *const ShippedAdminPasswordHash;

// Makes a fresh version-20 database at APath from the shipped template and opens it as the client does: a
// coordination service for it runs in this process on a free port with the given clock, the gateway takes the
// database location from it, connects, becomes DB(), loads the catalog and signs in as the administrator.
// Returns the service, which must outlive the gateway's session.
std::unique_ptr<TSrvCon> OpenServedShippedDb(TDB &ADB, const QString &APath, std::function<QDateTime()> AClock);
