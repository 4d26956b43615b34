#pragma once

#include <QString>

// Runs one statement on the database at ALocation attached as a server account (a fresh attachment, as at a
// sign-in, as isql-fb would), in its own transaction that commits. Returns the error chain's text, empty on success.
QString RunAsAccount(const QString &ALocation, const QString &AAccount, const QString &APassword, const QString &ASql);
