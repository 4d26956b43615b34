#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin passwd LOCATION LOGIN: gives the user with that login a new password, read from standard input (on a
// terminal: asked twice without echo; from a pipe: the first line). The password is stored exactly as the user
// card stores it (TRecUsr: the hash of the client's password context), so the client's login accepts it. The way
// back in for a locked-out administrator; the tool needs the database password, not the user's old one.
// Refuses an unknown or ambiguous login, missing input, an empty password and two different answers; nothing is
// written then. On a server the user's own account (TDbAccounts) is created or gets the same password, with
// its grants, in the same transaction. Returns the exit code.
int PasswdCommand(const QString &ALocation, const QStringList &AParams, const QString &ALogin, QTextStream &AOut);

// The new password of the user with that login, from standard input as `passwd` takes it (on a terminal: asked
// twice without echo; from a pipe: the first line). Missing input, an empty password and two different answers
// raise; ANotDone ends the message ("Пароль не изменён.").
QString ReadNewPassword(const QString &ALogin, const QString &ANotDone);
