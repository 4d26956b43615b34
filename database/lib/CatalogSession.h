#pragma once

#include "client/core/DB.h"

#include <QStringList>

// Connects ADb to the database at ALocation as the tools do: a database older than the current version is refused
// with the command that upgrades it, not upgraded.
void ConnectWithoutUpgrade(TDB &ADb, const QString &ALocation, const QStringList &AParams);

// A gateway connected the way the client connects (a database older than the current version is refused, not
// upgraded), installed as the process's gateway, with the catalog loaded as at login. The previous gateway is
// put back, and the database closed, on destruction. For the tools that read a database as the client sees it.
class TCatalogSession
{
public:
    TCatalogSession(const QString &ALocation, const QStringList &AParams);
    ~TCatalogSession();
    TCatalogSession(const TCatalogSession &) = delete;
    TCatalogSession &operator=(const TCatalogSession &) = delete;

    // Acts as the user with this login from now on: the current user and that user's rights on every object, as
    // after a login (no password: the tool runs with the database owner's credentials or, signed in with --user,
    // as that person's own account).
    void SignInAs(const QString &ALogin);

    TDB db;

private:
    TDB *m_previous;
};
