#pragma once

#include "client/workspace/Form.h"

class QTreeView;
class TPnExport;
class TPnTbl;

// The modal export dialog: "Экспорт", an export panel with "Экспорт" and "Закрыть". Closing while rows are written
// asks the panel first ("Прервать экспорт?").
class TFmExport : public TForm
{
    Q_OBJECT
public:
    // AFileName: the proposed file's base name.
    explicit TFmExport(const QString &AFileName, const QString &ACaption = QStringLiteral("Экспорт"));

    TPnExport *PnExport() const { return m_pnExport; }

    // Exports the rows of the table panel's open select (its sorting, filters and access), the columns as its grid
    // shows them.
    static void Execute(TPnTbl *APnTbl);
    // Exports the top-level rows of a pivot grid as it shows them.
    static void ExecuteGrid(QTreeView *AGrid, const QString &AFileName, const QString &ACaption);

    void done(int r) override;

private:
    TPnExport *m_pnExport = nullptr;
};

// Gives table panels their "Экспорт" command (TPnTbl::ExportEditor).
void RegisterTblExport();
