// Writing export files: the file layout the import reads, the column order of the grid, both encodings, an abort
// that keeps the complete records, and the round trip export -> import into an empty copy of the object.

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Export.h"
#include "client/engine/Import.h"
#include "client/engine/SQL.h"
#include "foundation/AnsiCodePage.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The fixture creates the object GOODSX with seven fields through UserObjects; the tests export
// its rows through a view and compare the written bytes, and one test imports them back into a
// copy.
class Export : public ::testing::Test
{
protected:
    // An object with a field of every kind the file must carry, and rows with the values that are hard to carry.
    void SetUp() override
    {
        m_obj = u.AddObj(QStringLiteral("GOODSX"), QStringLiteral("Образец"));
        // The order of Fields matters: View takes indexes into it, and Rows reads columns in this
        // order.
        for (const auto &[field, type, name, len] : Fields)
            u.AddFld(m_obj, QString::fromLatin1(field), QString::fromLatin1(type), QString::fromUtf8(name), len);
        u.AddUOA(m_obj, QStringLiteral("Full"), QStringLiteral("Full"), true);
        // Commits the new object, fields and rights before any test queries them.
        u.Commit();
    }

    struct FieldDef
    {
        const char *field, *type, *name;
        int len;
    };
    static constexpr FieldDef Fields[] = {
        {"GOODSX_NAME", "Str", "Название", 100}, {"GOODSX_QTY", "Integ", "Количество", 1},
        {"GOODSX_PRICE", "Num182", "Цена", 1},   {"GOODSX_DATE", "Date", "Дата", 1},
        {"GOODSX_OK", "Bool", "Проверено", 1},   {"GOODSX_NOTE", "Str", "Примечание", 250},
        {"GOODSX_MOMENT", "DateTime", "Момент", 1},
    };

    TObj *Obj(qint64 AId) { return u.Catalog().GetObjById(AId); }

    // Writes every field but MOMENT; a null QString becomes Null, while an empty one is passed as
    // empty text, which the round trip test relies on.
    void Insert(const QString &ATable, const QString &AName, const Variant &AQty, const Variant &APrice,
                const Variant &ADate, const Variant &AOk, const QString &ANote)
    {
        u.db.StartTransaction();
        u.db.InsRow(ATable,
                    {ATable + QStringLiteral("_NAME"), ATable + QStringLiteral("_QTY"), ATable + QStringLiteral("_PRICE"),
                     ATable + QStringLiteral("_DATE"), ATable + QStringLiteral("_OK"), ATable + QStringLiteral("_NOTE")},
                    {AName.isNull() ? Variant::null() : Variant(AName), AQty, APrice, ADate, AOk,
                     ANote.isNull() ? Variant::null() : Variant(ANote)});
        u.db.CommitTransaction();
    }
    void InsertSamples()
    {
        // fromScaled(123456, 2) is 1234.56; the note holds CRLF, a TAB, CR CR LF and a lone CR,
        // which the round trip must carry.
        Insert(QStringLiteral("GOODSX"), QStringLiteral("Чай «Цейлон»"), 12, Variant::fromScaled(123456, 2),
               Variant::fromDateTime(DateSerial::fromDate(QDate(2024, 1, 31))), 1,
               QStringLiteral("первая строка\r\nвторая\tс табуляцией\r\r\nтретья\rпосле CR"));
        // fromScaled(-5, 2) is -0.05, which the header test expects as -0D05.
        Insert(QStringLiteral("GOODSX"), QStringLiteral("Кофе"), 0, Variant::fromScaled(-5, 2),
               Variant::fromDateTime(DateSerial::fromDate(QDate(1999, 12, 1))), 0, QString());
        // The third row is Null everywhere except an empty note, so it exports as empty fields.
        Insert(QStringLiteral("GOODSX"), QString(), Variant::null(), Variant::null(), Variant::null(), Variant::null(),
               QStringLiteral(""));
        // Moments to the second, one of them a second before midnight.
        u.Exec(QStringLiteral("update GOODSX set GOODSX_MOMENT = '2024-01-31 23:59:59' where GOODSX_QTY = 12"));
        u.Exec(QStringLiteral("update GOODSX set GOODSX_MOMENT = '1999-12-01 08:05:07' where GOODSX_QTY = 0"));
    }

    // A view of the fields in AOrder (indexes into Fields), each shown at position APos[i].
    void View(TTblTree &ATree, qint64 AObjId, const QList<int> &AFieldIdx, const QList<int> &APos)
    {
        // A new root replaces any earlier tree, so a view can be rebuilt in the same variable.
        ATree.Root = std::make_unique<TTblIt>(u.Catalog());
        TObj *o = Obj(AObjId);
        for (int i = 0; i < AFieldIdx.size(); ++i) {
            // mid(6) drops the six characters of "GOODSX": "GOODSX_QTY" gives "_QTY", appended to
            // this object's own table name.
            TTblIt *it = ATree.Root->AddChild(o->GetFldByField(
                o->Table() + QString::fromLatin1(Fields[AFieldIdx[i]].field).mid(6)));
            // The shown position is independent of the order in which children are added.
            it->SetPos(APos[i]);
        }
    }

    // Exports the object's rows through the view's statement; returns what TExport::RunQuery returned.
    bool ExportRows(qint64 AObjId, TTblTree &ATree, const QString &APath, TExportEncoding AEnc, TExport *AExp = nullptr)
    {
        TExport own;
        // A caller passes its own TExport to read Count and Status afterwards or to hook
        // OnProgress.
        TExport &e = AExp ? *AExp : own;
        TSQL sql;
        sql.SetObj(Obj(AObjId));
        // The statement selects the key plus the view's columns of the object.
        sql.AddTbl(Obj(AObjId)->PKFld, ATree);
        sql.AddHideFltrs();
        auto q = u.db.CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(true, false));
        sql.SetFltrParams(*q);
        // Open must come before RunQuery; the columns to write are taken from the view.
        e.Open(APath, AEnc);
        return e.RunQuery(*q, TExport::ViewExportColumns(ATree, true));
    }

    // Every row of the table (without the key) in key order, values separated by "|".
    QStringList Rows(const QString &ATable)
    {
        auto q = u.db.CreateIBSQLS();
        QStringList cols;
        // The same mid(6) trick, so Rows("GOODSY") reads GOODSY_NAME, GOODSY_QTY and so on.
        for (const auto &f : Fields)
            cols << ATable + QString::fromLatin1(f.field).mid(6);
        // Ordered by key, so rows compare in the order they were inserted.
        q->setSQL(QStringLiteral("select %1 from %2 order by %2_ID").arg(cols.join(QStringLiteral(", ")), ATable));
        QStringList out;
        for (q->execQuery(); !q->eof(); q->next()) {
            QStringList row;
            for (int i = 0; i < cols.size(); ++i)
                row << (q->field(i).isNull() ? QStringLiteral("<null>") : q->field(i).toString());
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }

    static QByteArray Bytes(const QString &APath)
    {
        QFile f(APath);
        // The open result is not checked; a missing file reads as an empty array.
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Output files sit next to the database file, told apart by the suffix.
    QString Path(const char *AName) { return u.path + QStringLiteral(".") + QString::fromLatin1(AName); }

    UserObjects u;
    qint64 m_obj = 0;
};

} // namespace

TEST_F(Export, TheHeaderFollowsTheShownOrderAndTheFileEndsAfterTheLastValue)
{
    // Shown: Цена, Название, Количество (the view's positions, not its tree order).
    TTblTree view;
    // Fields 0, 1, 2 (Название, Количество, Цена) at positions 1, 2, 0, so Цена comes first in the
    // file.
    View(view, m_obj, {0, 1, 2}, {1, 2, 0});
    const QString path = Path("order.txt");

    // No rows: the header alone, without a line break.
    ASSERT_TRUE(ExportRows(m_obj, view, path, TExportEncoding::Utf8));
    EXPECT_EQ(QString::fromUtf8(Bytes(path)), QStringLiteral("Цена\tНазвание\tКоличество"));

    InsertSamples();
    TExport e;
    ASSERT_TRUE(ExportRows(m_obj, view, path, TExportEncoding::Utf8, &e));
    // Three records were written and the run ended in esSetting, not esAbort.
    EXPECT_EQ(e.Count(), 3);
    EXPECT_EQ(e.Status, TExportStatus::esSetting);
    // Formats 1.50 as a Num182 and takes the character after the first digit, i.e. the decimal
    // separator the database uses; D in the expected text stands for it.
    const QString decimal = DB().VarToStrByFldType(Variant::fromScaled(150, 2), ftNum182, false).mid(1, 1);
    // Sorted by the key; each value under its caption; numbers without thousands separators.
    EXPECT_EQ(QString::fromUtf8(Bytes(path)),
              QStringLiteral("Цена\tНазвание\tКоличество\r\n"
                             "1234D56\tЧай «Цейлон»\t12\r\n"
                             "-0D05\tКофе\t0\r\n"
                             "\t\t")
                  .replace(QLatin1Char('D'), decimal));
    // Three CRLFs: after the header and after the first two records, none after the last.
    EXPECT_EQ(Bytes(path).count("\r\n"), 3);
}

TEST_F(Export, CodePageOrUtf8)
{
    TTblTree view;
    View(view, m_obj, {0}, {0});
    Insert(QStringLiteral("GOODSX"), QStringLiteral("Ёлка — ель ✓"), 1, Variant::null(), Variant::null(),
           Variant::null(), QString());
    const QString path = Path("enc.txt");

    ASSERT_TRUE(ExportRows(m_obj, view, path, TExportEncoding::CodePage));
    // Windows-1251 (the default); the check mark has no place in it and becomes "?".
    EXPECT_EQ(Bytes(path), AnsiCodePage::FromUnicode(QStringLiteral("Название\r\nЁлка — ель ?"), 1251));
    // The last byte is the replacement character, so nothing follows the final value.
    EXPECT_EQ(Bytes(path).right(1), QByteArray("?"));

    ASSERT_TRUE(ExportRows(m_obj, view, path, TExportEncoding::Utf8));
    EXPECT_EQ(Bytes(path), QStringLiteral("Название\r\nЁлка — ель ✓").toUtf8());
}

TEST_F(Export, AnAbortKeepsTheHeaderAndTheCompleteRecords)
{
    TTblTree view;
    View(view, m_obj, {0, 1}, {0, 1});
    for (int i = 1; i <= 5; ++i)
        Insert(QStringLiteral("GOODSX"), QStringLiteral("Товар %1").arg(i), i, Variant::null(), Variant::null(),
               Variant::null(), QString());
    TExport e;
    // An interval of 0 calls OnProgress for every record, so the abort happens right after the
    // second one.
    e.ProgressInterval = 0;
    e.OnProgress = [&](int ACount) {
        if (ACount == 2)
            e.Abort();
    };
    const QString path = Path("abort.txt");
    // An aborted run returns false yet leaves the header and both complete records in the file.
    EXPECT_FALSE(ExportRows(m_obj, view, path, TExportEncoding::Utf8, &e));
    EXPECT_EQ(e.Status, TExportStatus::esAbort);
    EXPECT_EQ(e.Count(), 2);
    EXPECT_EQ(QString::fromUtf8(Bytes(path)),
              QStringLiteral("Название\tКоличество\r\nТовар 1\t1\r\nТовар 2\t2"));

    // A file that cannot be created: the error in the system's words, the status esAbort.
    const QString bad = u.path + QStringLiteral(".нет/файл.txt");
    // Only the first 26 characters are compared: the fixed prefix, the quote and the path's first
    // character; the rest comes from the system's error text.
    EXPECT_EQ(ERROR_TEXT_OF(ExportRows(m_obj, view, bad, TExportEncoding::Utf8, &e)).left(26),
              QStringLiteral("Не удалось создать файл \"%1").arg(bad).left(26));
}

TEST_F(Export, GridRowsAreWrittenAsTheyAreGiven)
{
    const QString path = Path("grid.txt");
    TExport e;
    // RunRows needs no query: columns are given as caption, index and type, and a callback returns
    // each row's values.
    e.Open(path, TExportEncoding::Utf8);
    const QList<QStringList> rows{{QStringLiteral("Январь"), QStringLiteral("1234,5")},
                                  {QStringLiteral("Итого"), QStringLiteral("1234,5")}};
    ASSERT_TRUE(e.RunRows({{QStringLiteral("Месяц"), 0, ftStr}, {QStringLiteral("Сумма"), 1, ftStr}}, int(rows.size()),
                          [&](int i) { return rows[i]; }));
    // Values are written as given; "1234,5" is not reformatted.
    EXPECT_EQ(QString::fromUtf8(Bytes(path)),
              QStringLiteral("Месяц\tСумма\r\nЯнварь\t1234,5\r\nИтого\t1234,5"));
}

TEST_F(Export, AnExportedFileImportsIntoAnEmptyCopyAsTheSameRows)
{
    InsertSamples();
    // GOODSY repeats every field of GOODSX under its own table prefix.
    const qint64 copy = u.AddObj(QStringLiteral("GOODSY"), QStringLiteral("Копия"));
    for (const auto &f : Fields)
        u.AddFld(copy, QStringLiteral("GOODSY") + QString::fromLatin1(f.field).mid(6), QString::fromLatin1(f.type),
                 QString::fromUtf8(f.name), f.len);
    u.AddUOA(copy, QStringLiteral("Full"), QStringLiteral("Full"), true);
    u.Commit();

    // Both encodings go through the same round trip.
    for (const TExportEncoding enc : {TExportEncoding::Utf8, TExportEncoding::CodePage}) {
        SCOPED_TRACE(enc == TExportEncoding::Utf8 ? "UTF-8" : "code page");
        // The copy is emptied before each pass, so the code page pass does not add to the UTF-8
        // rows.
        u.Exec(QStringLiteral("delete from GOODSY"));
        TTblTree view;
        // The file's columns run from Момент back to Название, the reverse of the table's order,
        // so matching rows show the import paired columns with the right fields.
        View(view, m_obj, {6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6});
        const QString path = Path("roundtrip.txt");
        ASSERT_TRUE(ExportRows(m_obj, view, path, enc));

        TImport imp;
        imp.SetObj(Obj(copy));
        imp.OpenFile(path);
        // The import must recognise a UTF-8 file from the file itself.
        EXPECT_EQ(imp.StrFile.Utf8(), enc == TExportEncoding::Utf8);
        imp.LinkAll();
        // An empty error text means Run finished without an error.
        ASSERT_EQ(ERROR_TEXT_OF(imp.Run()), QString());

        QStringList expected = Rows(QStringLiteral("GOODSX"));
        // The only change: the TAB inside a value comes back as a space, CRs before an LF are left out (no record
        // line breaks) while a lone CR stays; an empty text comes back empty (Null). Moments keep their seconds.
        expected[0]
            .replace(QStringLiteral("\r\r\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\t'), QLatin1Char(' '));
        // Confirms the lone CR survived the replacements above.
        ASSERT_TRUE(expected[0].contains(QStringLiteral("третья\rпосле CR")));
        QStringList got = Rows(QStringLiteral("GOODSY"));
        ASSERT_EQ(got.size(), 3);
        EXPECT_EQ(got[0], expected[0]);
        EXPECT_EQ(got[1], expected[1]);
        // The empty note came back Null, so all seven columns of the third row are Null.
        EXPECT_EQ(got[2], QStringLiteral("<null>|<null>|<null>|<null>|<null>|<null>|<null>"));
    }
}

TEST_F(Export, APasswordColumnIsWrittenAsTheGridShowsItNeverItsStoredHash)
{
    TObj *usr = u.Catalog().GetObjByTable(QStringLiteral("USR"));
    u.db.StartTransaction();
    // Stored as is in USR_PAS; the file must not contain it in either letter case.
    const QString hash = QStringLiteral("7C4A8D09CA3762AF61E59520943DC26494F8941B");
    u.db.InsRow(QStringLiteral("USR"),
                {QStringLiteral("USR_LOGIN"), QStringLiteral("USR_NAME"), QStringLiteral("USR_PAS")},
                {QStringLiteral("kassir"), QStringLiteral("Кассир"), hash}, true);
    u.db.CommitTransaction();
    TTblTree view;
    view.Root = std::make_unique<TTblIt>(u.Catalog());
    view.Root->AddChild(usr->GetFldByField(QStringLiteral("USR_LOGIN")))->SetPos(0);
    view.Root->AddChild(usr->GetFldByField(QStringLiteral("USR_PAS")))->SetPos(1);
    const QString path = Path("users.txt");

    ASSERT_TRUE(ExportRows(usr->Id(), view, path, TExportEncoding::Utf8));
    const QString text = QString::fromUtf8(Bytes(path));
    EXPECT_FALSE(text.contains(hash, Qt::CaseInsensitive)) << qPrintable(text);
    // The password column carries the grid's mask in place of the stored value.
    EXPECT_TRUE(text.contains(QStringLiteral("kassir\t••••••"))) << qPrintable(text);
}
