#pragma once

#include "client/core/CodeEnums.h"
#include "client/engine/ExportFile.h"
#include "client/engine/ExportStatus.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class FbStatement;
class TTblIt;
class TTblTree;

// One column of an export, in the order the file gets it: its caption, where its value comes from (the column
// number in the statement's result, or the column of the grid) and, for a statement, the field type that gives
// the value's text.
struct TExportColumn
{
    QString Capt;
    int Index = -1;
    TFldType FldType = ftStr;
    // A column holding a secret (a password hash): written as the grid shows it, never the stored value.
    bool Secret = false;
};

// Writes rows to a tab-separated export file (TExportFile): the work of the export dialog and of "dbadmin export",
// without widgets. The rows come either from a statement, read one by one until its end (a table panel's select
// with its sorting, filters and access), or from a caller that hands over the texts of each row (a pivot grid).
// Values of a statement are written in the form the import reads back (dates and numbers as typed, without
// thousands separators; a date-time with its seconds; a Boolean as 1 or 0).
//
//   TExport e;
//   e.OnProgress = [&](int ACount) { showCount(ACount); processEvents(); };
//   e.Open(path, TExportEncoding::Utf8);
//   e.RunQuery(q, columns);
//
// Abort (from OnProgress, through the events it processes) stops the export before its next record: the file
// keeps the header and every complete record before it, Run returns false and the status is esAbort. A failure of
// the statement or of the file sets esAbort too and passes on; the file is closed in every case. UI thread only.
class TExport
{
public:
    // The item data role (Qt::UserRole + 1) under which a grid may keep a cell's text as an export file holds it;
    // a cell without it is written as shown, without thousands separators.
    static constexpr int FileTextRole = 0x0100 + 1;

    TExportStatus Status = TExportStatus::esSetting;
    // Called at most every ProgressInterval milliseconds with the records written so far.
    std::function<void(int ACount)> OnProgress;
    int ProgressInterval = 500;

    // Creates (or empties) the file the next Run writes to.
    void Open(const QString &AFileName, TExportEncoding AEncoding, int ACodePage = 0);
    // Asks a running export to stop before its next record.
    void Abort() { Status = TExportStatus::esAbort; }
    // The records written by the last Run.
    int Count() const { return m_count; }
    // "Экспортировано записей: %d."
    QString ProgressText() const;

    // Runs AQuery (its text and parameters set) and writes the header and one record per result row. True when
    // every row was written, false after an abort.
    bool RunQuery(FbStatement &AQuery, const QList<TExportColumn> &AColumns);
    // Writes the header and ARowCount records, each from ARow(index), whose texts are written as they are.
    bool RunRows(const QList<TExportColumn> &AColumns, int ARowCount, const std::function<QStringList(int)> &ARow);

    // The text a statement's value is written as.
    static QString ValueText(const Variant &AValue, TFldType AFldType);
    // The columns of a view that the table panel shows (leaves with a column number), in the order it shows them:
    // by the user's own positions when AUserColumns and every column has one, else by the view's positions.
    static QList<TTblIt *> ViewColumns(const TTblTree &ATree, bool AUserColumns);
    // The captions, column numbers and field types of the view's shown columns.
    static QList<TExportColumn> ViewExportColumns(const TTblTree &ATree, bool AUserColumns);

private:
    bool Write(const QList<TExportColumn> &AColumns, const std::function<bool(QStringList &)> &ANext);

    TExportFile m_file;
    int m_count = 0;
};
