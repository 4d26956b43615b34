#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin pivot LOCATION REPORT --as LOGIN [--output FILE]: builds a saved pivot report (REPORT: its id or name) as
// that user sees it in the reports window (the rows the user may see, the object's hidden filters and the report's
// saved filters) and prints the matrix as tab-separated UTF-8 text, captions, cells and totals as the grid shows
// them: a header line (the row field's name when there is one, then the column captions), then one line per row.
// With AOutput the text goes to that file instead of AOut (which then only gets a summary line). The user needs at
// least the right to read the report's object as a table. Returns the exit code.
int PivotCommand(const QString &ALocation, const QStringList &AParams, const QString &AReport, const QString &ALogin,
                 const QString &AOutput, QTextStream &AOut);
