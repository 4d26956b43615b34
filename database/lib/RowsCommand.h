#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin rows LOCATION TABLE --as LOGIN [--view SID] [--filter NAME|ID]: shows an object's rows as that user sees
// them in the table panel when it opens: with the saved filters checked by default and those that always apply,
// and, with --filter, the saved filter of that key or name that the user may use, chosen as in the grid's menu
// (its parameters evaluated as the grid does, date functions by the database server's clock). Connects as the client does (an older database is refused), loads the catalog, takes the user's rights
// without a password check (the tool is for administrators holding the database password), builds the grid's
// select for the user's view of the object (the view named by SID when given), prints the filters applied and the
// generated SQL, then a
// header of column captions and the rows tab-separated, each followed by the levels the user's rights grant on it
// (read the card, edit, delete). Returns the exit code.
int RowsCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, const QString &ALogin,
                const QString &AViewSId, const QString &AFilter, QTextStream &AOut);
