#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin grants LOCATION: brings the privileges of every trigger and of every user's account in step with the
// rights as stored (after a restore, or rights written by other means). Lists each user with the account and what
// was done; a user without an account (no password known yet) is named with the way to give one. On a database
// opened in this process (no server) only the triggers' grants are made. Returns the exit code.
int GrantsCommand(const QString &ALocation, const QStringList &AParams, QTextStream &AOut);

// dbadmin drop-user LOCATION LOGIN: deletes the user's row and the user's account in one step. Refuses an unknown
// or ambiguous login and the last user with the rights-window right. Returns the exit code.
int DropUserCommand(const QString &ALocation, const QStringList &AParams, const QString &ALogin, QTextStream &AOut);
