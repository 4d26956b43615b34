#pragma once

#include "client/engine/PivotAxis.h"
#include "foundation/Variant.h"

#include <QString>

#include <functional>
#include <vector>

class TFltrSaveList;
class TObj;
class TSQL;

// The matrix of a pivot report, as the grid shows it and as the Part's matrix rows hold it.
using TRow = std::vector<Variant>;
using TRowList = std::vector<TRow>;

// Builds a pivot report over the rows of one object: the values of the row field down the side, of the column field
// across the top, and in each cell the sum of the data field when it is numeric (Boolean, integer, decimal; rows
// where it is empty or 0 are left out) or else the number of rows; with totals. Row and column fields may lie on
// linked objects (reached through a path of link fields): the key of a row or column is then the linked record's
// key, so two records with the same text stay apart. Date fields are grouped into periods, sorted and every missing
// period between the first and the last is filled in; other rows and columns are sorted descending by their totals.
// Cells are found through hash maps and sums are exact (fixed point), so a report over a million rows with thousands
// of keys is read once and aggregated in one pass.
//
//   TPivot p;
//   p.Obj = orders;
//   p.Row.Set(clientName, pathToClient);
//   p.Col.Set(orderDate, {});                // grouped by month
//   p.Dat.Set(orderSum, {});
//   p.Build();
//   for (int r = 0; r < p.RowCount(); ++r) ... p.RowText(r), p.CellText(r, c)
//
// The select reads the rows the current user may see, with the filters that always apply (TSQL::AddHideFltrs: the
// object's and those of the report's saved filters in FltrSaveList) and whatever OnAddFltrs adds (the chosen saved
// filters, the quick or advanced filter). Errors are ExceptionPos: "Для построения отчета необходимо
// выбрать объект.", "Для построения отчета необходимо выбрать поле данных.", and those of the statement. UI thread.
class TPivot
{
public:
    TPivot();
    ~TPivot();
    TPivot(const TPivot &) = delete;
    TPivot &operator=(const TPivot &) = delete;

    TObj *Obj = nullptr;
    TPivotAxis Row, Col, Dat;
    // The report's saved filters (not owned; may be null): their forced entries apply to the report.
    const TFltrSaveList *FltrSaveList = nullptr;
    // Called with the report's statement after its columns and the forced filters are added: adds further
    // filters (their parameters are bound by the statement builder).
    std::function<void(TSQL &)> OnAddFltrs;

    // The most cells a grid may have (rows times columns, with the periods between dates filled in and the totals):
    // a larger report is refused before it is made, naming the coarser date grouping that would fit.
    static constexpr qint64 MaxCells = 4'000'000;

    void Build();
    // Empties the result.
    void Clear();

    // Whether the cells are sums (numeric data field) rather than counts.
    bool IsSum() const;

    // The result: rows (data rows, then "Итого" when there is a row field) and columns (data columns, then "Итого"
    // when there is a column field).
    int RowCount() const { return int(m_rows.size()); }
    int ColCount() const { return int(m_cols.size()); }
    bool IsTotalRow(int ARow) const { return m_rows[size_t(ARow)].Total; }
    bool IsTotalCol(int ACol) const { return m_cols[size_t(ACol)].Total; }
    Variant RowKey(int ARow) const { return m_rows[size_t(ARow)].Key; }
    Variant ColKey(int ACol) const { return m_cols[size_t(ACol)].Key; }
    // The cell's value: Null for a cell no row fell into, else the sum or count.
    Variant Cell(int ARow, int ACol) const;

    // Whether the grid shows a row header column (only with a row field).
    bool HasRowHeader() const { return m_rowFld != nullptr; }
    // The row header column's caption: the row field's name.
    QString RowHeaderCaption() const;
    // The caption of a data column as the grid shows it.
    QString ColText(int ACol) const;
    // The row header text as the grid shows it.
    QString RowText(int ARow) const;
    QString CellText(int ARow, int ACol) const;
    // The cell as an export file holds it: the number form the table export writes and the import reads (no
    // thousands separators, no trailing zeros).
    QString CellFileText(int ARow, int ACol) const;
    // The matrix in the layout the saved definition describes: row 0 the column keys and row 1 the column captions
    // (from column 2 on; column 1 of row 1 the row field's name), then one row per result row: key, caption, cells.
    TRowList RowList() const;

    // The axes the shown result was built with.
    TFld *RowRep() const { return m_rowFld; }
    TFld *ColRep() const { return m_colFld; }
    TFld *DatRep() const { return m_datFld; }

    // The caption of the period that starts at ADate.
    static QString PeriodText(double ADate, TDateGrp AGrp);

private:
    // The type the cells are shown with: whole numbers for counts and Boolean data, else the data field's type.
    TFldType CellType() const;

    struct TLine
    {
        Variant Key;
        Variant Capt;
        bool Total = false;
        bool NullDate = false;
        int Src = -1; // the aggregated row or column it shows; -1 for a filled-in period or a total
    };
    QString CaptText(const Variant &ACapt, bool APlain, TFld *AFld) const;

    std::vector<TLine> m_rows, m_cols;
    std::vector<std::vector<qint64>> m_cells;
    TFld *m_rowFld = nullptr, *m_colFld = nullptr, *m_datFld = nullptr;
    TDateGrp m_rowGrp = dgNone, m_colGrp = dgNone;
    bool m_sum = false;
    bool m_currency = false;
};
