// Pivot reports: periods with their gaps filled, counts and sums, keys of linked records, totals, sorting and
// captions as the grid shows them.

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Pivot.h"
#include "client/engine/PivotStore.h"
#include "foundation/DateSerial.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

namespace {

// The fixture builds a buyer object and a sale object linked to it, grants Full access to both,
// and seeds three buyers. Grid and Money turn a built TPivot and expected sums into the text the
// grid shows.
class Pivot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cli = u.AddObj(QStringLiteral("PVCLI"), QStringLiteral("Покупатель"));
        u.AddFld(m_cli, QStringLiteral("PVCLI_NAME"), QStringLiteral("Str"), QStringLiteral("Имя"), 50);
        m_sale = u.AddObj(QStringLiteral("PVSALE"), QStringLiteral("Продажа"));
        u.AddFld(m_sale, QStringLiteral("PVSALE_DATE"), QStringLiteral("Date"), QStringLiteral("Дата"));
        u.AddFld(m_sale, QStringLiteral("PVSALE_NOTE"), QStringLiteral("Str"), QStringLiteral("Заметка"), 50);
        u.AddFld(m_sale, QStringLiteral("PVSALE_SUM"), QStringLiteral("Num182"), QStringLiteral("Сумма"));
        u.AddFld(m_sale, QStringLiteral("PVSALE_QTY"), QStringLiteral("Integ"), QStringLiteral("Штук"));
        // The link field's id is kept so the buyer object can be made to depend on it.
        const qint64 link = u.AddFld(m_sale, QStringLiteral("PVSALE_CLI"), QStringLiteral("FK"), QStringLiteral("Покупатель"));
        u.AddDep(m_cli, link, fkNoAction);
        u.AddUOA(m_cli, QStringLiteral("Full"), QStringLiteral("Full"), true);
        u.AddUOA(m_sale, QStringLiteral("Full"), QStringLiteral("Full"), true);
        // The catalog is committed before the first insert into the new tables.
        u.Commit();
        // Two buyers with the same name, one with another.
        u.Exec(QStringLiteral("insert into PVCLI (PVCLI_ID, PVCLI_NAME) values (1, 'Иванов')"));
        u.Exec(QStringLiteral("insert into PVCLI (PVCLI_ID, PVCLI_NAME) values (2, 'Иванов')"));
        u.Exec(QStringLiteral("insert into PVCLI (PVCLI_ID, PVCLI_NAME) values (3, 'Петров')"));
    }

    // Each argument is pasted into the SQL as it stands, so callers pass quoted literals or null.
    // The first arg call fills %1 to %4 and the second fills %5 with the buyer id. The sale id
    // comes from the PVSALE_ID generator.
    void Sale(const char *ADate, const char *ANote, const char *ASum, const char *AQty, int ACli)
    {
        u.Exec(QStringLiteral("insert into PVSALE (PVSALE_ID, PVSALE_DATE, PVSALE_NOTE, PVSALE_SUM, PVSALE_QTY, "
                              "PVSALE_CLI) values (gen_id(PVSALE_ID, 1), %1, %2, %3, %4, %5)")
                   .arg(QString::fromLatin1(ADate), QString::fromUtf8(ANote), QString::fromLatin1(ASum),
                        QString::fromLatin1(AQty))
                   .arg(ACli));
    }

    // The objects and fields are looked up in the catalog again on every call, from the ids kept
    // by SetUp.
    TObj *Sales() { return u.Catalog().GetObjById(m_sale); }
    TFld *F(const char *AField) { return Sales()->GetFldByField(QString::fromLatin1(AField)); }
    TFld *CliName() { return u.Catalog().GetObjById(m_cli)->GetFldByField(QStringLiteral("PVCLI_NAME")); }

    // The grid as text: header line, then one line per row, cells separated by " | ".
    static QStringList Grid(const TPivot &p)
    {
        // The row header column is left out when the pivot has no row axis, so a column-only or
        // data-only grid starts straight with its column captions.
        QStringList out;
        QStringList head;
        if (p.HasRowHeader())
            head << p.RowHeaderCaption();
        for (int c = 0; c < p.ColCount(); ++c)
            head << p.ColText(c);
        out << head.join(QStringLiteral(" | "));
        for (int r = 0; r < p.RowCount(); ++r) {
            QStringList line;
            if (p.HasRowHeader())
                line << p.RowText(r);
            for (int c = 0; c < p.ColCount(); ++c)
                line << p.CellText(r, c);
            out << line.join(QStringLiteral(" | "));
        }
        return out;
    }
    static QString Money(qint64 AHundredths)
    {
        // The value is scaled by two decimals and formatted as a Num182 field: 375 gives the
        // grid's text for 3.75.
        return DB().VarToStrByFldType(Variant::fromScaled(AHundredths, 2), ftNum182, true);
    }

    UserObjects u;
    qint64 m_cli = 0, m_sale = 0;
};

} // namespace

// Sales on 15 and 31 January both fall in month 01, giving 2. February and March have no sales but
// still get empty rows between the first and last month.
TEST_F(Pivot, MonthsBetweenTheFirstAndTheLastAreFilledInAndTheDecadesEndWithThe31st)
{
    Sale("'2024-01-15'", "'a'", "10", "1", 3);
    Sale("'2024-04-02'", "'b'", "5", "1", 3);
    Sale("'2024-01-31'", "'c'", "1", "1", 3);
    const QString month = DB().DateGrpToShort(dgMonth), decade = DB().DateGrpToShort(dgDecade);

    TPivot p;
    p.Obj = Sales();
    p.Row.Set(F("PVSALE_DATE"), TFldList());
    // Setting a date field as the axis chooses month grouping unless told otherwise.
    EXPECT_EQ(p.Row.Grp, dgMonth);
    p.Dat.Set(F("PVSALE_QTY"), TFldList());
    p.Build();
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("Дата | Штук"), QStringLiteral("01 %1 2024 | 2").arg(month),
                                    QStringLiteral("02 %1 2024 | ").arg(month), QStringLiteral("03 %1 2024 | ").arg(month),
                                    QStringLiteral("04 %1 2024 | 1").arg(month), QStringLiteral("Итого | 3")}));

    // Decades: the 15th is in the second, the 31st in the third; the decades up to April are all there.
    p.Row.Grp = dgDecade;
    // 15 January is in the second decade and 31 January in the third. With February and March at
    // three decades each and 2 April in the first, that gives 2+3+3+1 rows, plus the total row.
    p.Build();
    ASSERT_EQ(p.RowCount(), 2 + 3 + 3 + 1 + 1); // 2nd and 3rd of January, February, March, 1st of April, total
    EXPECT_EQ(p.RowText(0), QStringLiteral("2 %1 1.2024").arg(decade));
    EXPECT_EQ(p.RowText(1), QStringLiteral("3 %1 1.2024").arg(decade));
    EXPECT_EQ(p.CellText(1, 0), QStringLiteral("1"));
    // Index 8 follows two rows for January, three for February and three for March.
    EXPECT_EQ(p.RowText(8), QStringLiteral("1 %1 4.2024").arg(decade));

    // The same dates across the top, with the total column.
    p.Row.Clear();
    // With the row axis cleared, the grid has a single data row under the quarter columns: Q1
    // holds the two January sales, Q2 the April one.
    p.Col.Set(F("PVSALE_DATE"), TFldList());
    p.Col.Grp = dgQuarter;
    p.Build();
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("1 %1 2024 | 2 %1 2024 | Итого").arg(DB().DateGrpToShort(dgQuarter)),
                                    QStringLiteral("2 | 1 | 3")}));
}

TEST_F(Pivot, TextsAreCountedWithEmptyOnesAndNumbersSummedWithoutEmptyOrZero)
{
    // Buyer 1's note is empty in one sale and null in the other, yet both are counted, so buyer 1
    // gets 2. Buyer 3 ties at 2 with notes x and y.
    Sale("'2024-01-01'", "''", "null", "0", 1);
    Sale("'2024-01-02'", "null", "0", "null", 1);
    Sale("'2024-01-03'", "'x'", "2.50", "4", 3);
    Sale("'2024-01-04'", "'y'", "1.25", "0", 3);

    TPivot p;
    p.Obj = Sales();
    p.Row.Set(F("PVSALE_CLI"), TFldList());
    p.Dat.Set(F("PVSALE_NOTE"), TFldList());
    p.Build();
    // Counted, sorted by the count, the link field's own value as caption.
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("Покупатель | Количество"), QStringLiteral("1 | 2"),
                                    QStringLiteral("3 | 2"), QStringLiteral("Итого | 4")}));

    // Sums: buyer 1 has nothing but empty and 0 and so no row at all.
    p.Dat.Set(F("PVSALE_SUM"), TFldList());
    // Buyer 3 sums to 2.50 + 1.25 = 3.75. Buyer 1 has only null and 0, so it gets no row.
    p.Build();
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("Покупатель | Сумма"), QStringLiteral("3 | ") + Money(375),
                                    QStringLiteral("Итого | ") + Money(375)}));
    p.Dat.Set(F("PVSALE_QTY"), TFldList());
    // Buyer 3's quantities 4 and 0 give 4. Buyer 1's 0 and null again leave no row.
    p.Build();
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("Покупатель | Штук"), QStringLiteral("3 | 4"),
                                    QStringLiteral("Итого | 4")}));
}

TEST_F(Pivot, LinkedRecordsWithTheSameNameStayApartAndRowsAndColumnsSortByTheirTotals)
{
    Sale("'2024-01-01'", "'a'", "1", "1", 1);
    Sale("'2024-01-01'", "'b'", "1", "1", 2);
    Sale("'2024-01-01'", "'b'", "1", "1", 2);
    Sale("'2024-01-01'", "'b'", "1", "1", 3);
    Sale("'2024-01-01'", "'b'", "1", "1", 3);
    Sale("'2024-01-01'", "'c'", "1", "1", 3);

    TPivot p;
    p.Obj = Sales();
    TFldList path;
    path.Add(F("PVSALE_CLI"));
    // The row field is the buyer's name, reached through the sale's link field, so the path has
    // that one link.
    p.Row.Set(CliName(), path);
    p.Col.Set(F("PVSALE_NOTE"), TFldList());
    p.Dat.Set(F("PVSALE_QTY"), TFldList());
    // Quantities per buyer are 1 (buyer 1), 2 (buyer 2) and 3 (buyer 3). Rows sort by their
    // totals, largest first. Columns sort by the total row: b has 4, while a and c have 1 each.
    p.Build();
    // Two rows "Иванов" (buyers 1 and 2); rows by their totals, columns by the total row.
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("Имя | b | a | c | Итого"), QStringLiteral("Петров | 2 |  | 1 | 3"),
                                    QStringLiteral("Иванов | 2 |  |  | 2"), QStringLiteral("Иванов |  | 1 |  | 1"),
                                    QStringLiteral("Итого | 4 | 1 | 1 | 6")}));
    // The two Иванов rows are told apart by key: row 1 is buyer 2 and row 2 is buyer 1.
    EXPECT_EQ(p.RowKey(1), Variant(qint64(2)));
    EXPECT_EQ(p.RowKey(2), Variant(qint64(1)));
    // The matrix rows: column keys, captions (the row field's name first), then key, caption and cells.
    const TRowList m = p.RowList();
    // The matrix has a key row, a caption row, three buyer rows and the total row. Within a row,
    // index 0 is the key, 1 the caption, 2 to 4 the columns b, a and c, and 5 the total.
    ASSERT_EQ(m.size(), size_t(2 + 4));
    EXPECT_EQ(m[1][1], Variant(QStringLiteral("Имя")));
    EXPECT_EQ(m[0][2], Variant(QStringLiteral("b")));
    EXPECT_EQ(m[1][5], Variant(QStringLiteral("Итого")));
    EXPECT_EQ(m[2][1], Variant(QStringLiteral("Петров")));
    // Row 3 is buyer 2, who has no sale with note a, so that cell is null rather than zero.
    EXPECT_TRUE(m[3][3].isNull());
}

TEST_F(Pivot, WithoutRowAndColumnFieldsOneCellHoldsTheGrandCountOrSum)
{
    Sale("'2024-01-01'", "'a'", "1.50", "1", 1);
    Sale("'2024-02-01'", "'b'", "2", "1", 3);
    TPivot p;
    // The object is checked before the data field, so each Build reports the first thing missing.
    EXPECT_EQ(ERROR_TEXT_OF(p.Build()), QStringLiteral("Для построения отчета необходимо выбрать объект."));
    p.Obj = Sales();
    EXPECT_EQ(ERROR_TEXT_OF(p.Build()), QStringLiteral("Для построения отчета необходимо выбрать поле данных."));

    // A date used as the data field is counted, like text, not summed.
    p.Dat.Set(F("PVSALE_DATE"), TFldList());
    p.Build();
    EXPECT_FALSE(p.HasRowHeader());
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("Количество"), QStringLiteral("2")}));
    p.Dat.Set(F("PVSALE_SUM"), TFldList());
    p.Build();
    // 1.50 + 2 = 3.50, shown as Money(350).
    EXPECT_EQ(Grid(p), (QStringList{QStringLiteral("Сумма"), Money(350)}));

    // No rows at all: no cell.
    u.Exec(QStringLiteral("delete from PVSALE"));
    p.Build();
    // With no sales, Build makes no rows at all, not even a zero cell.
    EXPECT_EQ(p.RowCount(), 0);
}

TEST_F(Pivot, SavedReportsKeepTheirAxesAndTheirFiltersAreCopiedAndDeletedTogether)
{
    // The shipped sample: orders by the client's name (through the link) and month, summing the order sums.
    TPivot sample;
    // Report 1 is loaded from the stored reports and not built here.
    PivotStore::Load(sample, 1);
    EXPECT_EQ(PivotStore::Name(1), QStringLiteral("Продажи по месяцам"));
    // Find matches the name regardless of case and also accepts the id written as text.
    EXPECT_EQ(PivotStore::Find(QStringLiteral("продажи по месяцам")), 1);
    EXPECT_EQ(PivotStore::Find(QStringLiteral("1")), 1);
    EXPECT_EQ(ERROR_TEXT_OF(PivotStore::Find(QStringLiteral("Нет такого"))),
              QStringLiteral("Отчет \"Нет такого\" не найден."));
    EXPECT_EQ(sample.Obj->Table(), QStringLiteral("ORD"));
    EXPECT_EQ(sample.Row.Text(), QStringLiteral("Клиент>Название"));
    EXPECT_EQ(sample.Col.Fld->Field(), QStringLiteral("ORD_DATE"));
    EXPECT_EQ(sample.Col.Grp, dgMonth);
    EXPECT_EQ(sample.Dat.Fld->Field(), QStringLiteral("ORD_SUM"));
    sample.Build();
    // The March total is 137720.00 + 4745.00 = 142465.00, and with April's 6800.00 the grand total
    // is 149265.00. Rows run from the largest total down.
    EXPECT_EQ(Grid(sample),
              (QStringList{QStringLiteral("Название | 03 мес. 2024 | 04 мес. 2024 | Итого"),
                           QStringLiteral("ООО «Северный ветер» | %1 |  | %1").arg(Money(13772000)),
                           QStringLiteral("АО «Вектор» |  | %1 | %1").arg(Money(680000)),
                           QStringLiteral("ИП Смирнова А. В. | %1 |  | %1").arg(Money(474500)),
                           QStringLiteral("Итого | %1 | %2 | %3").arg(Money(14246500), Money(680000), Money(14926500))}));

    // Saved under another id with other axes and groupings, then read back.
    u.Exec(QStringLiteral("insert into ST (ST_ID, OBJ_ID, ST_NAME) values (7, %1, 'Мой')").arg(m_sale));
    TPivot mine;
    mine.Obj = Sales();
    TFldList path;
    path.Add(F("PVSALE_CLI"));
    mine.Row.Set(CliName(), path);
    mine.Col.Set(F("PVSALE_DATE"), TFldList());
    mine.Col.Grp = dgWeek;
    mine.Dat.Set(F("PVSALE_SUM"), TFldList());
    PivotStore::Save(mine, 7);
    TPivot back;
    PivotStore::Load(back, 7);
    EXPECT_EQ(back.Obj, Sales());
    EXPECT_EQ(back.Row.Fld, CliName());
    ASSERT_EQ(back.Row.Path.Count(), 1);
    EXPECT_EQ(back.Row.Path[0], F("PVSALE_CLI"));
    EXPECT_EQ(back.Col.Grp, dgWeek);
    EXPECT_EQ(back.Dat.Fld, F("PVSALE_SUM"));
    mine.Row.Clear();
    // After the row axis is cleared, saving again leaves no row field and no STROWPT path rows for
    // report 7.
    PivotStore::Save(mine, 7);
    PivotStore::Load(back, 7);
    EXPECT_EQ(back.Row.Fld, nullptr);
    EXPECT_EQ(u.Sel(QStringLiteral("select count(*) from STROWPT where ST_ID = 7")).toInt(), 0);

    // Three saved filters of report 7, one with a node reached by a path and a user's access row.
    for (int f = 1; f <= 3; ++f)
        u.Exec(QStringLiteral("insert into FLTR (FLTR_ID, ST_ID, FLTR_NAME, ACCF_ID) values (%1, 7, 'Фильтр %2', 1)")
                   .arg(100 + f)
                   .arg(f));
    u.Exec(QStringLiteral("insert into FLTRIT (FLTRIT_ID, FLTR_ID, FLTRIT_LFT, FLTRIT_RGT, FLTRITTP_ID, FLTRIT_HASPATH) "
                          "values (500, 101, 1, 2, 1, 1)"));
    u.Exec(QStringLiteral("insert into FLTRITPT (FLTRITPT_ID, FLTRIT_ID, FLD_ID) values (600, 500, %1)")
               .arg(F("PVSALE_CLI")->Id()));
    u.Exec(QStringLiteral("insert into FUA (FUA_ID, FLTR_ID, USR_ID, ACCF_ID) values (700, 101, 1, 1)"));
    EXPECT_EQ(PivotStore::FltrCount(7), 3);
    u.Exec(QStringLiteral("insert into ST (ST_ID, OBJ_ID, ST_NAME) values (8, %1, 'Копия')").arg(m_sale));
    // The copy keeps the source's three filters. The join finds a path row under a new item of the
    // copied Фильтр 1, and the copied access row as well.
    PivotStore::CopyFltrs(7, 8);
    EXPECT_EQ(PivotStore::FltrCount(8), 3);
    EXPECT_EQ(PivotStore::FltrCount(7), 3);
    EXPECT_EQ(u.Sel(QStringLiteral("select count(*) from FLTRITPT P join FLTRIT I on I.FLTRIT_ID = P.FLTRIT_ID join FLTR "
                                   "F on F.FLTR_ID = I.FLTR_ID where F.ST_ID = 8 and F.FLTR_NAME = 'Фильтр 1' and "
                                   "I.FLTRIT_ID <> 500")),
              Variant(qint64(1)));
    EXPECT_EQ(u.Sel(QStringLiteral("select count(*) from FUA A join FLTR F on F.FLTR_ID = A.FLTR_ID where F.ST_ID = 8")),
              Variant(qint64(1)));
    // Deleting report 7's filters also removes their items, including 500, while report 8's copies
    // stay.
    PivotStore::DeleteFltrs(7);
    EXPECT_EQ(PivotStore::FltrCount(7), 0);
    EXPECT_EQ(PivotStore::FltrCount(8), 3);
    EXPECT_EQ(u.Sel(QStringLiteral("select count(*) from FLTRIT where FLTRIT_ID = 500")), Variant(qint64(0)));
}

TEST_F(Pivot, AGridAboveItsCellLimitIsRefusedNamingTheGroupingThatFits)
{
    // One sale dated far off: by day, every day up to it would be a row (almost three million), times three columns.
    Sale("'2024-01-01'", "'a'", "1", "1", 3);
    Sale("'2024-01-02'", "'b'", "1", "1", 3);
    // By day, the rows would run from 1 January 2024 to 31 December 9999. With columns a, b and
    // the total, that is far past the 4000000-cell limit.
    Sale("'9999-12-31'", "'a'", "1", "1", 3);
    TPivot p;
    p.Obj = Sales();
    p.Row.Set(F("PVSALE_DATE"), TFldList());
    p.Row.Grp = dgDay;
    p.Col.Set(F("PVSALE_NOTE"), TFldList());
    p.Dat.Set(F("PVSALE_QTY"), TFldList());
    EXPECT_EQ(ERROR_TEXT_OF(p.Build()),
              QStringLiteral("Отчет слишком велик: больше 4000000 ячеек. Выберите для поля \"Дата\" группировку \"%1\" "
                             "или сузьте отбор фильтром.")
                  .arg(DB().DateGrpToName(dgWeek)));
    // The refused Build leaves no rows behind.
    EXPECT_EQ(p.RowCount(), 0);

    // By year the same sales make a small grid with every year between them.
    p.Row.Grp = dgYear;
    p.Build();
    // There are 9999 - 2024 + 1 year rows plus the total row. The three columns are a, b and the
    // total.
    EXPECT_EQ(p.RowCount(), 9999 - 2024 + 1 + 1);
    EXPECT_EQ(p.ColCount(), 3);
}
