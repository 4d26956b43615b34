#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin add-user LOCATION LOGIN --name NAME [--group GROUP]: adds a user as the rights window does (UsrAdmin):
// the login must be free, the password is read from standard input exactly as `passwd` reads it, the group is
// given by its name or its path from the root ("Корень/Склад"; the root group when omitted). The new user has no
// rights yet: they are given in the rights window. On a database on a server the person's own account is created
// with the row, in one transaction, and its name printed. Nothing is written when any check fails. Returns the exit
// code.
int AddUserCommand(const QString &ALocation, const QStringList &AParams, const QString &ALogin, const QString &AName,
                   const QString &AGroup, QTextStream &AOut);
