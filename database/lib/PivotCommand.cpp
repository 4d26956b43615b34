/*
 * Exports one saved pivot report as a given user would get it. The catalog session signs in as the
 * login, then the reports right, the read right and the export right are checked in that order.
 * PivotStore loads the report, and TSavedFltrChoice chooses its saved filters, which reach the
 * pivot through OnAddFltrs while Build runs. The finished matrix becomes tab-separated lines. They
 * go either to AOut, or to AOutput in UTF-8 with a summary of size and filters on AOut.
 */
#include "database/lib/PivotCommand.h"

#include "database/lib/CatalogSession.h"
#include "database/lib/SavedFltrChoice.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/ExportFile.h"
#include "client/engine/Fltr.h"
#include "client/engine/SQL.h"
#include "client/engine/Pivot.h"
#include "client/engine/PivotRights.h"
#include "client/engine/ReadRight.h"
#include "client/engine/PivotStore.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QFile>
#include <QTextStream>

int PivotCommand(const QString &ALocation, const QStringList &AParams, const QString &AReport, const QString &ALogin,
                 const QString &AOutput, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    // Set before Build so that date functions in the report's filters read the database server's
    // clock.
    UseServerClock(db);
    session.SignInAs(ALogin);

    // The reports window and the export of a report need these rights in the client.
    if (!PivotRights::MayUseReports())
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нет права на сводные отчеты."), {ALogin});
    const qint64 id = PivotStore::Find(AReport);
    TPivot pivot;
    PivotStore::Load(pivot, id);
    if (!CanReadTbl(pivot.Obj))
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нет права просмотра объекта \"%s\"."),
                    {ALogin, pivot.Obj->Name()});
    if (!PivotRights::MayExport(pivot.Obj))
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нет права экспорта из объекта \"%s\"."),
                    {ALogin, pivot.Obj->Name()});
    // The report's saved filters as its filter button applies them when the report is loaded: the defaults
    // checked, the forced ones always.
    TSavedFltrChoice choice(QStringLiteral("ST_ID"), Variant(id));
    choice.Choose(QString(), ALogin, PivotStore::Name(id));
    // The pivot keeps a pointer into choice and the callback captures choice by reference, so
    // Build must run while choice is alive, as it does here in the same scope.
    pivot.FltrSaveList = &choice.Saved;
    pivot.OnAddFltrs = [&choice](TSQL &ASQL) {
        for (TFltr *f : choice.Chosen)
            ASQL.AddFltr(f);
    };
    pivot.Build();

    QString text;
    {
        // Each value goes through TExportFile::FileValue before the tab join, and every line ends
        // with a single newline.
        auto line = [&](QStringList AValues) {
            for (QString &v : AValues)
                v = TExportFile::FileValue(v);
            text += AValues.join(QLatin1Char('\t')) + QLatin1Char('\n');
        };
        QStringList head;
        // The row-header column is added to the header and to every row under the same condition,
        // so captions and cells stay aligned.
        if (pivot.HasRowHeader())
            head << pivot.RowHeaderCaption();
        for (int c = 0; c < pivot.ColCount(); ++c)
            head << pivot.ColText(c);
        line(head);
        for (int r = 0; r < pivot.RowCount(); ++r) {
            QStringList cells;
            if (pivot.HasRowHeader())
                cells << pivot.RowText(r);
            for (int c = 0; c < pivot.ColCount(); ++c)
                cells << pivot.CellText(r, c);
            line(cells);
        }
    }
    // With no output file the matrix itself goes to AOut and no summary is printed.
    if (AOutput.isEmpty()) {
        AOut << text << Qt::flush;
        return 0;
    }
    QFile f(AOutput);
    // Truncate replaces an existing file. A failure to open, a negative write result or a failed
    // flush all raise an error carrying the file's errorString.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0 || !f.flush())
        RaiseErrFmt(QStringLiteral("Не удалось записать файл \"%s\": %s."), {AOutput, f.errorString()});
    const QString name = PivotStore::Name(id);
    // The report's name is shown in quotes only when it is non-empty; the counts are those of the
    // built matrix.
    AOut << QStringLiteral("Отчет %1%2: строк %3, столбцов %4; записан в %5.")
                .arg(id)
                .arg(name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name))
                .arg(pivot.RowCount())
                .arg(pivot.ColCount())
                .arg(AOutput)
         << Qt::endl
         << QStringLiteral("Фильтры: %1.").arg(choice.Names()) << Qt::endl;
    return 0;
}
