/*
 * Writes export rows to a TExportFile, taking them either from a statement or from a row callback.
 * RunQuery and RunRows each hand Write a pull callback that fills one record's texts and returns
 * false at the end. Write writes the header, loops until the callback ends or Status becomes
 * esAbort, reports progress on a timer and always closes the file. ValueText gives the text of a
 * statement's value, and ViewColumns orders a view's shown columns for ViewExportColumns.
 */
#include "client/engine/Export.h"

#include "client/catalog/Fld.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/engine/SecretFld.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbStatement.h"

#include <QElapsedTimer>

namespace {

// Pre-order walk: nodes with a negative column number are not collected, but their children are
// still visited.
void ShownLeaves(TTblIt *ANode, QList<TTblIt *> &AOut)
{
    if (ANode->ColNum >= 0)
        AOut << ANode;
    for (TTblIt *child : ANode->TblItList)
        ShownLeaves(child, AOut);
}

} // namespace

void TExport::Open(const QString &AFileName, TExportEncoding AEncoding, int ACodePage)
{
    // Must come before a Run, which writes to the file opened here.
    m_file.Open(AFileName, AEncoding, ACodePage);
}

QString TExport::ProgressText() const
{
    return QStringLiteral("Экспортировано записей: %1.").arg(m_count);
}

QString TExport::ValueText(const Variant &AValue, TFldType AFldType)
{
    if (AValue.isEmpty())
        return QString();
    // Any nonzero value is written as 1.
    if (AFldType == ftBool)
        return AValue.toInt() ? QStringLiteral("1") : QStringLiteral("0");
    if (AFldType == ftDateTime) {
        // The grid's short time leaves out the seconds; the file carries the whole moment, as the import reads it.
        const double serial = AValue.toDateTime();
        // Milliseconds appear only when present: 10:05:07.250 keeps .250, while 10:05:07.000 is
        // written as 10:05:07. The date part follows the current local settings.
        const QTime t = DateSerial::toTime(serial);
        const LocalFormat::Settings s = LocalFormat::Settings::current();
        return LocalFormat::DateText(serial, s) + QLatin1Char(' ') +
               t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    return DB().VarToStrByFldType(AValue, AFldType, false);
}

bool TExport::RunQuery(FbStatement &AQuery, const QList<TExportColumn> &AColumns)
{
    // The first call executes the query and later calls advance it, so the query runs only after
    // the header is written.
    bool started = false;
    try {
        const bool done = Write(AColumns, [&](QStringList &AValues) {
            if (!started) {
                AQuery.execQuery();
                started = true;
            } else {
                AQuery.next();
            }
            if (AQuery.eof())
                return false;
            for (const TExportColumn &c : AColumns)
                AValues << (c.Secret ? SecretText(AQuery.field(c.Index)) : ValueText(AQuery.field(c.Index), c.FldType));
            return true;
        });
        // Reached on a normal end and on an abort alike.
        AQuery.close();
        return done;
    } catch (...) {
        // Any error of its own from close is swallowed, so the original error passes on.
        Status = TExportStatus::esAbort;
        try {
            AQuery.close();
        } catch (...) {
        }
        throw;
    }
}

bool TExport::RunRows(const QList<TExportColumn> &AColumns, int ARowCount,
                      const std::function<QStringList(int)> &ARow)
{
    // Captured by reference, so it advances across the callback's calls; ARow's result replaces
    // the record's texts.
    int row = 0;
    return Write(AColumns, [&](QStringList &AValues) {
        if (row >= ARowCount)
            return false;
        AValues = ARow(row++);
        return true;
    });
}

bool TExport::Write(const QList<TExportColumn> &AColumns, const std::function<bool(QStringList &)> &ANext)
{
    // The count is reset for each run.
    m_count = 0;
    try {
        QStringList captions;
        for (const TExportColumn &c : AColumns)
            captions << c.Capt;
        m_file.WriteHeader(captions);
        Status = TExportStatus::esExporting;
        QElapsedTimer progress;
        progress.start();
        QStringList values;
        for (;;) {
            // Checked before each record, so an abort never leaves a record half-written.
            if (Status == TExportStatus::esAbort)
                break;
            values.clear();
            if (!ANext(values))
                break;
            m_file.WriteRecord(values);
            ++m_count;
            // A timer check rather than a count. OnProgress may call Abort, which stops the loop
            // at its next check.
            if (progress.elapsed() >= ProgressInterval) {
                progress.restart();
                if (OnProgress)
                    OnProgress(m_count);
            }
        }
        // The file is closed on a normal end and on an abort; on an exception it is closed below,
        // swallowing any error from the close.
        m_file.Close();
    } catch (...) {
        Status = TExportStatus::esAbort;
        try {
            m_file.Close();
        } catch (...) {
        }
        throw;
    }
    if (Status == TExportStatus::esAbort)
        return false;
    // A finished run leaves the status at esSetting; an aborted one leaves it at esAbort and
    // returns false.
    Status = TExportStatus::esSetting;
    return true;
}

QList<TTblIt *> TExport::ViewColumns(const TTblTree &ATree, bool AUserColumns)
{
    QList<TTblIt *> cols;
    if (ATree.Root)
        ShownLeaves(ATree.Root.get(), cols);
    // The same passes the table panel makes over its header, so that both give the same order.
    auto pos = [AUserColumns](const TTblIt *a, const TTblIt *b, bool left) {
        // User positions are used only when both columns of the pair have a user row, decided pair
        // by pair.
        const bool user = AUserColumns && !a->TblItUsr.Id().isEmpty() && !b->TblItUsr.Id().isEmpty();
        const TTblIt *it = left ? a : b;
        const Variant v = user ? it->TblItUsr.Pos() : it->Pos();
        // A missing position counts as 0.
        return v.isEmpty() ? qint64(0) : v.toInt();
    };
    const qsizetype n = cols.size();
    // A bubble sort over n-1 passes of adjacent swaps; equal positions never swap, so they keep
    // the tree order. Positions 3, 1, 2 become 1, 2, 3 after the first pass.
    for (qsizetype pass = 0; pass + 1 < n; ++pass)
        for (qsizetype i = 0; i + 1 < n; ++i)
            if (pos(cols[i], cols[i + 1], true) > pos(cols[i], cols[i + 1], false))
                cols.swapItemsAt(i, i + 1);
    return cols;
}

QList<TExportColumn> TExport::ViewExportColumns(const TTblTree &ATree, bool AUserColumns)
{
    QList<TExportColumn> out;
    for (TTblIt *it : ViewColumns(ATree, AUserColumns))
        out << TExportColumn{it->Capt(), it->ColNum, it->Fld()->FldType(), IsSecretFld(it->Fld())};
    return out;
}
