/*
 * Builds a cross-tab report over one object's rows: each row of a single filtered query lands in a
 * cell picked by its row-axis and column-axis keys, where it either adds its data value (summable
 * field types) or counts as one. Build reads keys through TAxisReader into TAxisValues and a
 * jagged accumulator, refuses oversized grids with CheckSize, then lays out the final lines: date
 * axes are sorted and gap-filled per period, totals are appended, and other axes are sorted by
 * their totals. Cell, the text methods and RowList only read the state Build left, so Build must
 * run first.
 */
#include "client/engine/Pivot.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/DB.h"
#include "client/engine/Export.h"
#include "client/engine/Join.h"
#include "client/engine/SQL.h"
#include "client/engine/SecretFld.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// A cell no row fell into.
constexpr qint64 NoValue = std::numeric_limits<qint64>::min();

// A key of a row or column as the hash maps compare it: kind and value (Null, whole number, fixed point, floating
// point, date, text).
struct TKey
{
    // 0 for Null or an unsupported kind, 1 whole number or Bool (so true and 1 are the same key),
    // 2 scaled currency, 3 floating point, 4 date, 5 text; non-text values compare by their exact
    // bits in i.
    quint8 kind = 0;
    qint64 i = 0;
    QString s;
    bool operator==(const TKey &) const = default;
};

// Text keys hash by the string only; others by kind and bits, so equal values of different kinds
// fall into different keys.
size_t qHash(const TKey &AKey, size_t ASeed = 0)
{
    return AKey.kind == 5 ? qHash(AKey.s, ASeed) : qHashMulti(ASeed, AKey.kind, AKey.i);
}

TKey KeyOf(const Variant &AValue)
{
    switch (AValue.kind()) {
    case Variant::Kind::Int: return {1, AValue.toInt(), {}};
    case Variant::Kind::Bool: return {1, AValue.toBool() ? 1 : 0, {}};
    case Variant::Kind::Currency: return {2, AValue.toCurrencyScaled(), {}};
    case Variant::Kind::Float: return {3, std::bit_cast<qint64>(AValue.toDouble()), {}};
    case Variant::Kind::DateTime: return {4, std::bit_cast<qint64>(AValue.toDateTime()), {}};
    case Variant::Kind::Str: return {5, 0, AValue.toString()};
    default: return {};
    }
}

// Data fields of these types are summed per cell; for any other type a cell counts rows.
bool IsSumType(TFldType AType)
{
    return AType == ftBool || AType == ftInteg || AType == ftNum182 || AType == ftNum183 || AType == ftNum184;
}

// The distinct keys met on one axis, in the order they appeared, with their captions.
struct TAxisValues
{
    // Maps a key to its position in the parallel vectors below; that position is the index the
    // accumulator in Build uses.
    QHash<TKey, int> index;
    std::vector<Variant> keys, capts;
    // True for the single line collecting rows with an empty date.
    std::vector<bool> nullDate;
};

// Reads one axis of a result row: where its key and value are, and for a date the period starts of the days met.
class TAxisReader
{
public:
    // Must run before the query text is built because it adds columns to ASQL; without a field it
    // adds nothing and Find always returns 0.
    TAxisReader(const TPivotAxis &AAxis, TSQL &ASQL) : m_axis(AAxis)
    {
        if (!AAxis.Fld)
            return;
        TJoin *join = ASQL.AddJoin(AAxis.Fld, AAxis.Path, false);
        m_valCol = ASQL.AddSelFld(AAxis.Fld, join);
        m_date = AAxis.IsDate();
        // For a non-date field reached through a link path, the linked record's primary key
        // becomes the key, so two linked records with the same shown value stay apart while the
        // value still serves as caption.
        if (AAxis.Path.Count() > 0 && !m_date)
            m_keyCol = ASQL.AddSelFld(join->Obj->PKFld, join);
    }

    // The index of the row's key on this axis, appended to AValues when new (0 for an axis without a field).
    int Find(const FbStatement &AQuery, TAxisValues &AValues)
    {
        if (!m_axis.Fld) {
            if (AValues.keys.empty()) {
                AValues.keys.push_back(Variant::null());
                AValues.capts.push_back(Variant::null());
                AValues.nullDate.push_back(false);
            }
            return 0;
        }
        const Variant value = AQuery.field(m_valCol);
        Variant key;
        bool nullDate = false;
        if (m_date) {
            // An empty date gets its own line; its kind is reset below to 0 so it never merges
            // with a real date whose serial value is 0.
            if (value.isEmpty()) {
                nullDate = true;
                key = Variant::fromDateTime(0);
            } else
                key = Variant::fromDateTime(Start(value.toDateTime()));
        } else
            key = m_keyCol >= 0 ? AQuery.field(m_keyCol) : value;
        TKey k = KeyOf(key);
        if (nullDate)
            k.kind = 0;
        const auto it = AValues.index.constFind(k);
        if (it != AValues.index.cend())
            return it.value();
        const int n = int(AValues.keys.size());
        AValues.index.insert(k, n);
        AValues.keys.push_back(key);
        // Date lines get the period name as caption, the empty date an empty string; other axes
        // show the raw value, which CaptText formats later.
        AValues.capts.push_back(m_date ? (nullDate ? Variant(QString()) : Variant(TPivot::PeriodText(key.toDateTime(), m_axis.Grp)))
                                       : value);
        AValues.nullDate.push_back(nullDate);
        return n;
    }

private:
    // Caches the period start per whole day: 45000.75 and 45000.2 both floor to 45000, so
    // StartOfThe is asked once for that day.
    double Start(double ADate)
    {
        const qint64 day = qint64(std::floor(ADate));
        const auto it = m_starts.constFind(day);
        if (it != m_starts.cend())
            return it.value();
        const double s = DB().StartOfThe(double(day), m_axis.Grp, 0);
        m_starts.insert(day, s);
        return s;
    }

    const TPivotAxis &m_axis;
    int m_valCol = -1, m_keyCol = -1;
    bool m_date = false;
    QHash<qint64, double> m_starts;
};

// The periods of AGrp from the one starting at AFirst to the one holding ALast, both counted.
qint64 PeriodCount(double AFirst, double ALast, TDateGrp AGrp)
{
    TDB &db = DB();
    // Both ends are first moved to the start of their periods, so the formulas below count whole
    // periods; e.g. months January to March of one year give months 2, result 3.
    const QDate a = DateSerial::toDate(db.StartOfThe(AFirst, AGrp, 0));
    const QDate b = DateSerial::toDate(db.StartOfThe(ALast, AGrp, 0));
    const qint64 months = qint64(b.year() - a.year()) * 12 + (b.month() - a.month());
    auto decade = [](const QDate &d) { return d.day() <= 10 ? 0 : d.day() <= 20 ? 1 : 2; };
    switch (AGrp) {
    case dgDay: return a.daysTo(b) + 1;
    case dgWeek: return a.daysTo(b) / 7 + 1;
    // Three decades per month: the 15th of January to the 5th of February gives 1*3 + 0 - 1 + 1 =
    // 3 (two January decades and one February decade).
    case dgDecade: return months * 3 + decade(b) - decade(a) + 1;
    case dgMonth: return months + 1;
    case dgQuarter: return months / 3 + 1;
    case dgHalfyear: return months / 6 + 1;
    case dgYear: return b.year() - a.year() + 1;
    default: return 1;
    }
}

// The lines an axis gets once the missing periods are filled in (without its total line).
qint64 AxisLines(const TAxisValues &AValues, TDateGrp AGrp)
{
    // Without date grouping an axis keeps exactly the keys met.
    if (AGrp == dgNone)
        return qint64(AValues.keys.size());
    qint64 lines = 0;
    bool any = false;
    double first = 0, last = 0;
    for (size_t i = 0; i < AValues.keys.size(); ++i) {
        if (AValues.nullDate[i]) {
            ++lines;
            continue;
        }
        const double d = AValues.keys[i].toDateTime();
        first = any ? std::min(first, d) : d;
        last = any ? std::max(last, d) : d;
        any = true;
    }
    // The empty-date line counts on its own; dated lines span every period from the earliest to
    // the latest, gaps included.
    return any ? lines + PeriodCount(first, last, AGrp) : lines;
}

// Refuses a grid of more than TPivot::MaxCells cells (the date axes with their gaps filled in, the totals) before
// it is made, naming the coarser grouping that would fit.
void CheckSize(const TPivotAxis &ARow, const TAxisValues &ARows, TDateGrp ARowGrp, const TPivotAxis &ACol,
               const TAxisValues &ACols, TDateGrp AColGrp)
{
    constexpr qint64 MaxCells = TPivot::MaxCells;
    // The total line of each axis that has a field.
    const qint64 rowTotal = ARow.Fld ? 1 : 0, colTotal = ACol.Fld ? 1 : 0;
    // When one axis alone exceeds the limit the product is not computed, keeping rows * cols away
    // from overflow.
    auto cells = [&](TDateGrp ARowG, TDateGrp AColG) {
        const qint64 rows = AxisLines(ARows, ARowG) + rowTotal, cols = AxisLines(ACols, AColG) + colTotal;
        return rows > MaxCells || cols > MaxCells ? MaxCells + 1 : rows * cols;
    };
    if (cells(ARowGrp, AColGrp) <= MaxCells)
        return;
    // The finest coarser grouping of a date axis that makes the grid fit, the rows' first.
    for (const TPivotAxis *axis : {&ARow, &ACol}) {
        const bool isRow = axis == &ARow;
        const TDateGrp grp = isRow ? ARowGrp : AColGrp;
        if (grp == dgNone)
            continue;
        // Walks groupings coarser than the current one in enum order up to dgYear, keeping the
        // other axis as it is, and raises with the first that fits; the column axis is tried only
        // if no row grouping fits.
        for (int g = grp + 1; g <= dgYear; ++g)
            if (cells(isRow ? TDateGrp(g) : ARowGrp, isRow ? AColGrp : TDateGrp(g)) <= MaxCells)
                RaiseErrFmt(QStringLiteral("Отчет слишком велик: больше %d ячеек. Выберите для поля \"%s\" группировку "
                                           "\"%s\" или сузьте отбор фильтром."),
                            {MaxCells, axis->Fld->Name(), DB().DateGrpToName(TDateGrp(g))});
    }
    // Reached when no single coarser grouping on either axis brings the grid under the limit.
    RaiseErrFmt(QStringLiteral("Отчет слишком велик: больше %d ячеек. Выберите поля строк и столбцов с меньшим числом "
                               "значений или сузьте отбор фильтром."),
                {MaxCells});
}

} // namespace

TPivot::TPivot() = default;
TPivot::~TPivot() = default;

bool TPivot::IsSum() const
{
    // False while no data field is chosen.
    return Dat.Fld && IsSumType(Dat.Fld->FldType());
}

void TPivot::Clear()
{
    m_rows.clear();
    m_cols.clear();
    m_cells.clear();
    m_rowFld = m_colFld = m_datFld = nullptr;
    m_rowGrp = m_colGrp = dgNone;
    m_sum = m_currency = false;
}

void TPivot::Build()
{
    if (!Obj)
        RaiseErr(QStringLiteral("Для построения отчета необходимо выбрать объект."));
    if (!Dat.Fld)
        RaiseErr(QStringLiteral("Для построения отчета необходимо выбрать поле данных."));
    // Cleared first so a failing Build, including CheckSize below, leaves an empty report rather
    // than the previous one.
    Clear();

    TSQL sql;
    sql.SetObj(Obj);
    TAxisReader rowReader(Row, sql), colReader(Col, sql);
    // Column positions follow the order of AddSelFld calls, so the readers' columns come before
    // the data column.
    const int datCol = sql.AddSelFld(Dat.Fld, sql.AddJoin(Dat.Fld, Dat.Path, false));
    // Saved hidden filters go in first, then whatever the caller's OnAddFltrs hook adds.
    sql.AddHideFltrs(FltrSaveList);
    if (OnAddFltrs)
        OnAddFltrs(sql);

    const TFldType datType = Dat.Fld->FldType();
    const bool sum = IsSumType(datType);
    const bool currency = datType == ftNum182 || datType == ftNum183 || datType == ftNum184;

    // 1. One pass over the rows: the keys of both axes through hash maps, the cells growing as keys appear.
    TAxisValues rows, cols;
    std::vector<std::vector<qint64>> agg;
    {
        auto q = DB().CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(false, false));
        sql.SetFltrParams(*q);
        for (q->execQuery(); !q->eof(); q->next()) {
            qint64 add = 1;
            if (sum) {
                const Variant d = q->field(datCol);
                // When summing, empty and zero values are skipped entirely, so a key met only in
                // such rows gets no line at all.
                if (d.isEmpty())
                    continue;
                add = currency ? d.toCurrencyScaled() : d.toInt();
                if (add == 0)
                    continue;
            }
            const int r = rowReader.Find(*q, rows);
            const int c = colReader.Find(*q, cols);
            // The accumulator is jagged: a row vector grows only as far as the highest column
            // index it received, and unfilled slots hold NoValue.
            if (size_t(r) >= agg.size())
                agg.resize(size_t(r) + 1);
            std::vector<qint64> &line = agg[size_t(r)];
            if (size_t(c) >= line.size())
                line.resize(size_t(c) + 1, NoValue);
            qint64 &cell = line[size_t(c)];
            // The first value turns NoValue into 0 before adding, so a cell that received rows
            // never reads as empty.
            cell = (cell == NoValue ? 0 : cell) + add;
        }
    }

    const TDateGrp rowGrp = Row.IsDate() ? Row.Grp : dgNone, colGrp = Col.IsDate() ? Col.Grp : dgNone;
    // Checked against the real keys before any gap-filling allocates the full grid.
    CheckSize(Row, rows, rowGrp, Col, cols, colGrp);

    m_rowFld = Row.Fld;
    m_colFld = Col.Fld;
    m_datFld = Dat.Fld;
    m_rowGrp = rowGrp;
    m_colGrp = colGrp;
    m_sum = sum;
    m_currency = currency;

    // 2. Date axes: ascending by period (the empty date first), every missing period in between filled in.
    auto lines = [](const TAxisValues &AValues, TDateGrp AGrp) {
        // Src keeps the key's accumulator index; filled periods and total lines get -1 and thus
        // stay empty.
        std::vector<TLine> out;
        for (size_t i = 0; i < AValues.keys.size(); ++i)
            out.push_back({AValues.keys[i], AValues.capts[i], false, AValues.nullDate[i], int(i)});
        if (AGrp == dgNone)
            return out;
        // Stable sort with the empty-date line first, then ascending period starts.
        std::stable_sort(out.begin(), out.end(), [](const TLine &a, const TLine &b) {
            if (a.NullDate != b.NullDate)
                return a.NullDate;
            return a.Key.toDateTime() < b.Key.toDateTime();
        });
        std::vector<TLine> filled;
        for (size_t i = 0; i < out.size(); ++i) {
            filled.push_back(out[i]);
            if (out[i].NullDate || i + 1 >= out.size())
                continue;
            // Inserts the start of every period lying strictly between two met periods; with month
            // grouping and only January and April met, February and March are added.
            for (double next = DB().StartOfThe(out[i].Key.toDateTime(), AGrp, 1); next < out[i + 1].Key.toDateTime();
                 next = DB().StartOfThe(next, AGrp, 1))
                filled.push_back({Variant::fromDateTime(next), Variant(PeriodText(next, AGrp)), false, false, -1});
        }
        return filled;
    };
    m_rows = lines(rows, m_rowGrp);
    m_cols = lines(cols, m_colGrp);
    m_cells.assign(m_rows.size(), std::vector<qint64>(m_cols.size(), NoValue));
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].Src < 0)
            continue;
        const std::vector<qint64> &src = agg[size_t(m_rows[r].Src)];
        for (size_t c = 0; c < m_cols.size(); ++c)
            if (m_cols[c].Src >= 0 && size_t(m_cols[c].Src) < src.size())
                m_cells[r][c] = src[size_t(m_cols[c].Src)];
    }

    // 3. Totals: a row under the rows with a row field, a column after the columns with a column field.
    auto orZero = [](qint64 v) { return v == NoValue ? 0 : v; };
    const size_t dataRows = m_rows.size(), dataCols = m_cols.size();
    // Row totals come before column totals, so the total row also sums the total column and its
    // last cell is the grand total.
    if (m_colFld) {
        for (size_t r = 0; r < dataRows; ++r) {
            qint64 total = 0;
            // Empty cells count as 0, so a gap-filled period row gets a total of 0 rather than an
            // empty cell.
            for (size_t c = 0; c < dataCols; ++c)
                total += orZero(m_cells[r][c]);
            m_cells[r].push_back(total);
        }
        m_cols.push_back({Variant::null(), Variant(QStringLiteral("Итого")), true, false, -1});
    }
    if (m_rowFld) {
        std::vector<qint64> total(m_cols.size(), 0);
        for (size_t r = 0; r < dataRows; ++r)
            for (size_t c = 0; c < m_cols.size(); ++c)
                total[c] += orZero(m_cells[r][c]);
        m_cells.push_back(std::move(total));
        m_rows.push_back({Variant::null(), Variant(QStringLiteral("Итого")), true, false, -1});
    }

    // 4. Other axes: descending by their totals (the last cell of a row, the last row's value of a column).
    if (m_rowFld && m_rowGrp == dgNone && dataRows > 1 && !m_cols.empty()) {
        std::vector<size_t> order(dataRows);
        for (size_t i = 0; i < dataRows; ++i)
            order[i] = i;
        const size_t last = m_cols.size() - 1;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            // Descending by value with empty values last; stability keeps rows with equal totals
            // in the order they first appeared.
            return m_cells[a][last] != NoValue && (m_cells[b][last] == NoValue || m_cells[a][last] > m_cells[b][last]);
        });
        std::vector<TLine> rowsSorted;
        std::vector<std::vector<qint64>> cellsSorted;
        for (size_t i : order) {
            rowsSorted.push_back(std::move(m_rows[i]));
            cellsSorted.push_back(std::move(m_cells[i]));
        }
        for (size_t i = dataRows; i < m_rows.size(); ++i) {
            rowsSorted.push_back(std::move(m_rows[i]));
            cellsSorted.push_back(std::move(m_cells[i]));
        }
        m_rows = std::move(rowsSorted);
        m_cells = std::move(cellsSorted);
    }
    if (m_colFld && m_colGrp == dgNone && dataCols > 1 && !m_rows.empty()) {
        std::vector<size_t> order(dataCols);
        for (size_t i = 0; i < dataCols; ++i)
            order[i] = i;
        // Sorting uses the last row: the total row when there is a row field, otherwise the single
        // data row. Any total column keeps its place at the end.
        const std::vector<qint64> &last = m_cells.back();
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return last[a] != NoValue && (last[b] == NoValue || last[a] > last[b]);
        });
        for (size_t i = dataCols; i < m_cols.size(); ++i)
            order.push_back(i);
        std::vector<TLine> colsSorted;
        for (size_t i : order)
            colsSorted.push_back(m_cols[i]);
        m_cols = std::move(colsSorted);
        for (std::vector<qint64> &line : m_cells) {
            std::vector<qint64> sorted;
            sorted.reserve(line.size());
            for (size_t i : order)
                sorted.push_back(line[i]);
            line = std::move(sorted);
        }
    }
}

Variant TPivot::Cell(int ARow, int ACol) const
{
    const qint64 v = m_cells[size_t(ARow)][size_t(ACol)];
    if (v == NoValue)
        return Variant::null();
    // Currency sums were accumulated scaled and are turned back into currency here.
    return m_currency ? Variant::fromCurrencyScaled(v) : Variant(v);
}

QString TPivot::RowHeaderCaption() const
{
    return m_rowFld ? m_rowFld->Name() : QString();
}

QString TPivot::CaptText(const Variant &ACapt, bool APlain, TFld *AFld) const
{
    if (ACapt.isEmpty())
        return QString();
    // Total lines and date-grouped lines already hold finished text; other captions are raw field
    // values.
    if (APlain || !AFld)
        return ACapt.toString();
    // Values of secret fields are masked instead of shown.
    if (IsSecretFld(AFld))
        return SecretText(ACapt);
    return DB().VarToStrByFldType(ACapt, AFld->FldType(), true);
}

QString TPivot::ColText(int ACol) const
{
    // Without a column field there is one data column: named after the data field when summing,
    // otherwise the count.
    if (!m_colFld)
        return m_sum ? m_datFld->Name() : QStringLiteral("Количество");
    const TLine &l = m_cols[size_t(ACol)];
    return CaptText(l.Capt, l.Total || m_colGrp != dgNone, m_colFld);
}

QString TPivot::RowText(int ARow) const
{
    if (!m_rowFld)
        return QString();
    const TLine &l = m_rows[size_t(ARow)];
    return CaptText(l.Capt, l.Total || m_rowGrp != dgNone, m_rowFld);
}

QString TPivot::CellText(int ARow, int ACol) const
{
    const Variant v = Cell(ARow, ACol);
    if (v.isEmpty())
        return QString();
    return DB().VarToStrByFldType(v, CellType(), true);
}

QString TPivot::CellFileText(int ARow, int ACol) const
{
    return TExport::ValueText(Cell(ARow, ACol), CellType());
}

TFldType TPivot::CellType() const
{
    // Counts and sums of Bool fields are whole numbers; other summed fields keep their own type.
    return !m_sum || m_datFld->FldType() == ftBool ? ftInteg : m_datFld->FldType();
}

TRowList TPivot::RowList() const
{
    // Two header rows: row 0 holds the column keys, row 1 the column captions, with the row header
    // caption at position 1; each data row then starts with its key and caption.
    TRowList out(2, TRow(2 + m_cols.size()));
    out[1][1] = Variant(RowHeaderCaption());
    for (size_t c = 0; c < m_cols.size(); ++c) {
        out[0][c + 2] = m_cols[c].Key;
        out[1][c + 2] = m_cols[c].Capt;
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        TRow row{m_rows[r].Key, m_rows[r].Capt};
        for (size_t c = 0; c < m_cols.size(); ++c)
            row.push_back(Cell(int(r), int(c)));
        out.push_back(std::move(row));
    }
    return out;
}

QString TPivot::PeriodText(double ADate, TDateGrp AGrp)
{
    TDB &db = DB();
    const QDate d = DateSerial::toDate(ADate);
    const QString s = db.DateGrpToShort(AGrp);
    switch (AGrp) {
    case dgDay: return db.VarToStrByFldType(Variant::fromDateTime(ADate), ftDate, true);
    // Weeks and months show a two-digit number, the grouping's short name from DB, and the year;
    // decades show their number within the month along with month and year.
    case dgWeek: return Format(QStringLiteral("%.2d %s %d"), {d.weekNumber(), s, d.year()});
    case dgDecade:
        return Format(QStringLiteral("%d %s %d.%d"), {d.day() <= 10 ? 1 : d.day() <= 20 ? 2 : 3, s, d.month(), d.year()});
    case dgMonth: return Format(QStringLiteral("%.2d %s %d"), {d.month(), s, d.year()});
    case dgQuarter: return Format(QStringLiteral("%d %s %d"), {(d.month() - 1) / 3 + 1, s, d.year()});
    case dgHalfyear: return Format(QStringLiteral("%d %s %d"), {d.month() <= 6 ? 1 : 2, s, d.year()});
    case dgYear: return QString::number(d.year());
    default: return db.VarToStrByFldType(Variant::fromDateTime(ADate), ftDate, true);
    }
}
