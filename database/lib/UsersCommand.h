#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin users LOCATION: every user (hidden ones too, marked), tab-separated: name, login, group (its path in the
// group tree, "/" between levels), the menu windows the user's USR columns allow (captions as in the main menu),
// the objects of the user's "Данные" menu, and "скрыт" for a hidden user. Passwords are never shown; a user whose
// stored password is the hash of an empty one is marked "пустой пароль" so that an open account stands out.
// Returns the exit code.
int UsersCommand(const QString &ALocation, const QStringList &AParams, QTextStream &AOut);
