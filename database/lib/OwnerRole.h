#pragma once

#include <QString>
#include <QStringList>

// Makes sure the tool's user may use the database's administrator role RDB$ADMIN on a server (it manages the
// users' accounts and grants with it): the database owner grants it to itself when it lacks it. Does nothing for a
// database opened in this process. Any failure (a user who is not the owner) leaves things as they are: the
// commands that need the role then fail with the server's own message.
void EnsureOwnerRole(const QString &ALocation, const QStringList &AParams);
