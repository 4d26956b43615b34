#pragma once

#include <QString>

class TDB;

// The key of the user with this login (and the user's name in AName when given). Refuses an unknown login and a
// login that several users share (a password or account meant for one of them would reach another).
qint64 FindUserByLogin(TDB &ADb, const QString &ALogin, QString *AName = nullptr);
