#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The options of "dbadmin export" besides location and table.
struct TExportCommandArgs
{
    QString Login;
    QString View;     // the view's id or identifier; empty: the user's own view of the object
    QString Filter;   // a saved filter's name or id; empty: none
    QString Encoding; // "utf-8" or "cp1251" (any supported code page "cpNNNN"); empty: the system's code page
    QString Output;
};

// dbadmin export LOCATION TABLE --as LOGIN [--view ID] [--filter NAME|ID] [--encoding utf-8|cp1251] --output FILE:
// writes the rows the user sees in that view of the object to an export file, as the export dialog of the table
// panel writes them: the view's columns in the order the panel shows them, the panel's sorting, the hidden filters
// and the access to rows of that user, who needs the export right on the object. Connects as the client does (an
// older database is refused) without a password check (the tool is for administrators holding the database
// password). Returns the exit code.
int ExportCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                  const TExportCommandArgs &AArgs, QTextStream &AOut);
