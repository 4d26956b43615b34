// Importing tab-separated files into objects: linking, every row through the record, the error and abort paths
// that leave nothing behind, the sequence, links by key and by the linked row's text, and a link import.

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldValue.h"
#include "client/engine/Import.h"
#include "foundation/DateSerial.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Fixture over UserObjects, which holds the database, its catalog and the sample rows. O and F
// find objects and fields by table and field name in that catalog.
class Import : public ::testing::Test
{
protected:
    TObj *O(const char *ATable) { return u.Catalog().GetObjByTable(QString::fromLatin1(ATable)); }
    TFld *F(const char *ATable, const char *AField) { return O(ATable)->GetFldByField(QString::fromLatin1(AField)); }

    // A UTF-8 file (no byte-order mark) of these lines joined by ALineEnd and ending with it.
    QString File(const QStringList &ALines, const QString &ALineEnd = QStringLiteral("\r\n"))
    {
        // The counter makes each path distinct, so files written within one test never overwrite
        // each other.
        const QString path = u.path + QStringLiteral(".%1.txt").arg(++m_files);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The line end follows the last line too, so no partial final line is left to be read.
        f.write((ALines.join(ALineEnd) + ALineEnd).toUtf8());
        return path;
    }
    qint64 Count(const char *ATable)
    {
        return u.Sel(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(ATable))).toInt();
    }
    // Formats a date through the database's field-type text conversion, so the file holds whatever
    // form the import parses for ftDate.
    static QString Date(int y, int m, int d)
    {
        return DB().VarToStrByFldType(Variant::fromDateTime(DateSerial::fromDate(QDate(y, m, d))), ftDate, false);
    }
    // Same conversion for money: Money(89000) gives the text of 890.00.
    static QString Money(qint64 AHundredths)
    {
        return DB().VarToStrByFldType(Variant::fromScaled(AHundredths, 2), ftNum182, false);
    }
    // Imports the lines into ORD with every column linked by name; returns the error text (empty on success).
    QString ImportOrders(const QStringList &ALines, TImport *AImport = nullptr)
    {
        // Uses the caller's TImport when given, so a test can inspect its status after the run;
        // otherwise a local one ends with the call.
        TImport own;
        TImport &imp = AImport ? *AImport : own;
        imp.SetObj(O("ORD"));
        imp.OpenFile(File(ALines));
        imp.LinkAll();
        // ERROR_TEXT_OF turns a thrown error into its text, so a successful run yields an empty
        // string.
        return ERROR_TEXT_OF(imp.Run());
    }

    UserObjects u;
    // Numbers the files written by File.
    int m_files = 0;
};

} // namespace

TEST_F(Import, LinkAllMatchesNamesExactlyAndShortLinesImportEmptyValues)
{
    const QString name = QStringLiteral("ООО «Заря», Санкт-Петербург");
    TImport imp;
    imp.SetObj(O("CLIENT"));
    imp.OpenFile(File({QStringLiteral("Название\tтелефон\tEmail\tАдрес"),
                       name + QStringLiteral("\t+7 000\tzarya@example\tНевский пр., 2"),
                       QStringLiteral("ИП Ёлкин")}));
    // The file was written without a byte-order mark, yet it is still recognised as UTF-8.
    EXPECT_TRUE(imp.StrFile.Utf8());
    EXPECT_EQ(imp.FileFields, (QStringList{QStringLiteral("Название"), QStringLiteral("телефон"),
                                           QStringLiteral("Email"), QStringLiteral("Адрес")}));
    imp.LinkAll();
    // "телефон" differs from the field "Телефон" in letter case only: not linked.
    EXPECT_EQ(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_NAME"))->FileFldIndex, 0);
    EXPECT_EQ(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_PHONE"))->FileFldIndex, -1);
    EXPECT_EQ(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_EMAIL"))->FileFldIndex, 2);
    EXPECT_EQ(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_ADDR"))->FileFldIndex, 3);

    int progressCalls = 0;
    // For a file this small the handler runs once, at the end, with 2 rows at 100%.
    imp.OnProgress = [&](int ACount, int AProc) {
        ++progressCalls;
        EXPECT_EQ(ACount, 2);
        EXPECT_EQ(AProc, 100);
    };
    ASSERT_EQ(imp.Run(), 2);
    EXPECT_EQ(imp.ImportStatus, isFinished);
    EXPECT_EQ(progressCalls, 1);
    EXPECT_EQ(imp.ProgressText(), QStringLiteral("Импортировано записей: 2 (100%)."));
    // The sample's clients plus the two imported rows make 5.
    EXPECT_EQ(Count("CLIENT"), 5);
    EXPECT_EQ(u.Sel(QStringLiteral("select CLIENT_ADDR from CLIENT where CLIENT_NAME = '%1'").arg(name)),
              Variant(QStringLiteral("Невский пр., 2")));
    // The phone column was not linked, so the field stays null even though the file has a value.
    EXPECT_TRUE(u.Sel(QStringLiteral("select CLIENT_PHONE from CLIENT where CLIENT_NAME = '%1'").arg(name)).isNull());
    // The short line: the missing columns read empty, so the fields stay empty.
    EXPECT_TRUE(u.Sel(QStringLiteral("select coalesce(CLIENT_EMAIL, CLIENT_ADDR) from CLIENT where CLIENT_NAME = "
                                     "'ИП Ёлкин'"))
                    .isNull());
    // The keys came from the sequence.
    EXPECT_GT(u.Sel(QStringLiteral("select min(CLIENT_ID) from CLIENT where CLIENT_ID > 3")).toInt(), 3);

    // A second Run of the same TImport is refused and adds nothing.
    EXPECT_EQ(ERROR_TEXT_OF(imp.Run()), QStringLiteral("Этот файл уже импортирован."));
    EXPECT_EQ(Count("CLIENT"), 5);
}

TEST_F(Import, ImportedKeysAboveTheSequenceMoveItAndKeysBelowLeaveIt)
{
    struct Case
    {
        const char *name;
        QStringList keys;
        // The value the CLIENT sequence must hold after the case's import.
        qint64 sequenceAfter;
    };
    // The sample's sequence of CLIENT stands at 3.
    const QList<Case> cases{
        {"keys above", {QStringLiteral("40"), QStringLiteral("100"), QStringLiteral("70")}, 100},
        {"keys below", {QStringLiteral("50"), QStringLiteral("60")}, 100},
    };
    // The cases share the database and run in order. The first moves the sequence from 3 to its
    // largest key, 100. The second's keys, 50 and 60, are below 100, so it stays at 100.
    for (const Case &c : cases) {
        QStringList lines{QStringLiteral("Код\tНазвание")};
        for (const QString &k : c.keys)
            lines << k + QStringLiteral("\tКлиент ") + k;
        TImport imp;
        imp.SetObj(O("CLIENT"));
        imp.OpenFile(File(lines));
        // "Link all" leaves the key alone; linked by hand it is imported.
        imp.LinkAll();
        ASSERT_EQ(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_ID"))->FileFldIndex, -1);
        // The key column, column 0, is linked by hand.
        imp.Link(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_ID")), 0);
        ASSERT_EQ(ERROR_TEXT_OF(imp.Run()), QString()) << c.name;
        EXPECT_EQ(O("CLIENT")->GetGenId(0), c.sequenceAfter) << c.name;
        for (const QString &k : c.keys)
            EXPECT_EQ(u.Sel(QStringLiteral("select CLIENT_NAME from CLIENT where CLIENT_ID = %1").arg(k)),
                      Variant(QStringLiteral("Клиент ") + k))
                << c.name;
    }
}

TEST_F(Import, AnErrorOnTheThirdDataLineNamesLineFourAndLeavesNothing)
{
    // Taken before, so the failed imports can be shown to leave the table as it was.
    const qint64 orders = Count("ORD");
    const qint64 sequence = O("ORD")->GetGenId(0);
    TImport imp;
    const QString error = ImportOrders({QStringLiteral("Номер\tДата\tКлиент"),
                                        QStringLiteral("2024-101\t") + Date(2024, 5, 1) + QStringLiteral("\t1"),
                                        QStringLiteral("2024-102\t") + Date(2024, 5, 2) + QStringLiteral("\t2"),
                                        QStringLiteral("2024-103\tвчера\t3"),
                                        QStringLiteral("2024-104\t") + Date(2024, 5, 4) + QStringLiteral("\t3")},
                                       &imp);
    EXPECT_EQ(error, QStringLiteral("Ошибка при импорте.\rНомер строки: 4.\rДанные для импорта:\r\tНомер:\t2024-103\r"
                                    "\tДата:\tвчера\r\tКлиент:\t3\r\n"
                                    "Ошибка преобразования строки \"вчера\" в тип поля \"Дата\"."));
    EXPECT_EQ(imp.ImportStatus, isAbort);
    // Three rows had been read when the import stopped: the two good ones and the failing one.
    EXPECT_EQ(imp.CancelText(), QStringLiteral("Импорт 3 записей отменен."));
    EXPECT_EQ(Count("ORD"), orders);
    // No transaction is left open after the failure.
    EXPECT_FALSE(u.db.ActiveTransaction());
    // The keys the rolled-back rows took from the sequence are not given back; no key is ever used twice.
    EXPECT_GE(O("ORD")->GetGenId(0), sequence);

    // A row the database refuses (a client that does not exist) ends the import the same way.
    EXPECT_TRUE(ImportOrders({QStringLiteral("Номер\tДата\tКлиент"),
                              QStringLiteral("2024-105\t") + Date(2024, 5, 1) + QStringLiteral("\t999")})
                    .startsWith(QStringLiteral("Ошибка при импорте.\rНомер строки: 2.\r")));
    EXPECT_EQ(Count("ORD"), orders);
}

TEST_F(Import, AbortRollsEverythingBack)
{
    const qint64 clients = Count("CLIENT");
    TImport imp;
    imp.SetObj(O("CLIENT"));
    QStringList lines{QStringLiteral("Название")};
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("Клиент %1").arg(i);
    imp.OpenFile(File(lines));
    imp.LinkAll();
    // An interval of 0 lets the handler run while rows are still being imported, not only at the
    // end.
    imp.ProgressInterval = 0;
    imp.OnProgress = [&](int ACount, int) {
        if (ACount == 2)
            imp.Abort();
    };
    // Abort makes Run throw EImportAbort instead of returning. The cancel text reports 3 rows, one
    // more than the count at which Abort was called, and every inserted client is rolled back.
    EXPECT_THROW(imp.Run(), EImportAbort);
    EXPECT_EQ(imp.ImportStatus, isAbort);
    EXPECT_EQ(imp.CancelText(), QStringLiteral("Импорт 3 записей отменен."));
    EXPECT_EQ(Count("CLIENT"), clients);
    EXPECT_FALSE(u.db.ActiveTransaction());
}

TEST_F(Import, LinkFieldsTakeKeysOrTheTextOfTheLinkedRow)
{
    // A second client with the name of client 2: that name no longer tells one row. A client named "2": that text
    // is the client's name before it is any key.
    u.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (50, 'ИП Смирнова А. В.')"));
    u.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (60, '2')"));
    struct Case
    {
        QString client;
        qint64 key;         // the key stored, 0 when the line fails
        const char *error;  // the cause of the failure
    };
    // "2" resolves by name to client 60 before it is read as key 2, while "3" ends up as key 3.
    // "999" is neither a name nor a key. A name shared by clients 2 and 50 is refused and the key
    // is asked for.
    const QList<Case> cases{
        {QStringLiteral("3"), 3, nullptr},
        {QStringLiteral("2"), 60, nullptr},
        {QStringLiteral("999"), 0, "Значение \"999\" поля \"Клиент\" не найдено в объекте \"Клиент\"."},
        {QStringLiteral("АО «Вектор»"), 3, nullptr},
        {QStringLiteral("ООО «Северный ветер»"), 1, nullptr},
        {QStringLiteral("ООО «Южный ветер»"), 0,
         "Значение \"ООО «Южный ветер»\" поля \"Клиент\" не найдено в объекте \"Клиент\"."},
        {QStringLiteral("ИП Смирнова А. В."), 0,
         "Значение \"ИП Смирнова А. В.\" поля \"Клиент\" есть у нескольких записей объекта \"Клиент\"; укажите "
         "ключ записи."},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Gives each case its own order number, 2024-201, 2024-202 and so on, so its row can be
        // found by ORD_NUM.
        const QString num = QStringLiteral("2024-2%1").arg(++n, 2, 10, QLatin1Char('0'));
        const QString error = ImportOrders({QStringLiteral("Номер\tДата\tКлиент"),
                                            num + QLatin1Char('\t') + Date(2024, 6, 1) + QLatin1Char('\t') + c.client});
        if (c.error) {
            // A failure names the cause last and still lists the client text among the line's
            // data.
            EXPECT_TRUE(error.endsWith(QStringLiteral("\r\n") + QString::fromUtf8(c.error))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("\tКлиент:\t") + c.client)) << error.toStdString();
        } else {
            EXPECT_EQ(error, QString()) << c.client.toStdString();
            EXPECT_EQ(u.Sel(QStringLiteral("select CLIENT_ID from ORD where ORD_NUM = '%1'").arg(num)), Variant(c.key))
                << c.client.toStdString();
        }
    }
}

TEST_F(Import, ALinkImportGivesEveryRowTheParentKeyAndDefaults)
{
    // The ORD to ORDLINE dependency; SetDep with 3 makes order 3 the parent of every imported
    // line.
    TDep *lines = O("ORD")->ChildList.GetByChiObjTable(QStringLiteral("ORDLINE"));
    ASSERT_TRUE(lines);
    const qint64 before = u.Sel(QStringLiteral("select count(*) from ORDLINE where ORD_ID = 3")).toInt();
    TFldValueList defaults;
    // A price of 100.00 for lines whose price is not imported.
    defaults.Add(F("ORDLINE", "ORDLINE_PRICE"), Variant::fromScaled(10000, 2));
    TImport imp;
    imp.SetDep(lines, 3);
    // Only a pointer is kept, so the defaults list must live until the run ends.
    imp.DefaultValues = &defaults;
    EXPECT_EQ(imp.TargetObj(), O("ORDLINE"));
    // The goods by name and by key; the price column of the file is left unlinked.
    imp.OpenFile(File({QStringLiteral("Товар\tКоличество\tЦена"),
                       QStringLiteral("Мышь беспроводная\t3\t") + Money(89000), QStringLiteral("4\t2")}));
    imp.LinkAll();
    // LinkAll linked the price column by name; clearing it makes the default apply even though the
    // first line carries 890.00.
    imp.ClearLink(imp.LinkList.GetByFld(F("ORDLINE", "ORDLINE_PRICE")));
    ASSERT_EQ(ERROR_TEXT_OF(imp.Run()), QString());
    EXPECT_EQ(u.Sel(QStringLiteral("select count(*) from ORDLINE where ORD_ID = 3")).toInt(), before + 2);
    // Without the price column every line took the default price; the sum is the record's formula.
    EXPECT_EQ(u.Sel(QStringLiteral("select ORDLINE_SUM from ORDLINE where ORD_ID = 3 and GOODS_ID = 2")),
              Variant::fromScaled(30000, 2));
    // The first line's goods was found by name as key 2: 3 × 100.00 = 300.00. The short second
    // line gave goods 4 by key with quantity 2: 2 × 100.00 = 200.00.
    EXPECT_EQ(u.Sel(QStringLiteral("select ORDLINE_SUM from ORDLINE where ORD_ID = 3 and GOODS_ID = 4")),
              Variant::fromScaled(20000, 2));
}

TEST_F(Import, NothingIsImportedWithoutObjectFileOrLinks)
{
    TImport imp;
    // The checks run in this order: object first, then file, then at least one link.
    EXPECT_EQ(ERROR_TEXT_OF(imp.Run()), QStringLiteral("Не указан объект для импорта."));
    imp.SetObj(O("CLIENT"));
    EXPECT_EQ(ERROR_TEXT_OF(imp.Run()), QStringLiteral("Не указан файл для импорта."));
    // English headers match no field name, so LinkAll links nothing.
    imp.OpenFile(File({QStringLiteral("Name\tPhone"), QStringLiteral("a\tb")}));
    imp.LinkAll();
    EXPECT_EQ(ERROR_TEXT_OF(imp.Run()), QStringLiteral("Не связаны поля для импорта."));
    imp.Link(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_NAME")), 0);
    EXPECT_EQ(imp.Run(), 1);
}

TEST_F(Import, LinesWithMoreValuesOrTooLongTextsFailWithTheirLineAndEmptyLinesAreSkipped)
{
    // One character more than the 100 that the name field takes.
    const QString longName(101, QChar(u'я'));
    struct Case
    {
        const char *name;
        QStringList lines;
        int lineNo;          // the failing line, 0 when the file imports
        QString cause;
    };
    const QList<Case> cases{
        {"empty lines", {QStringLiteral("Название\tТелефон"), QStringLiteral("ООО «Альфа»\t1"), QString(),
                         QStringLiteral("ООО «Бета»\t2"), QString()}, 0, QString()},
        {"more values than columns", {QStringLiteral("Название\tТелефон"), QStringLiteral("ООО «Гамма»\t3"),
                                      QStringLiteral("ООО «Дельта»\t4\tлишнее")}, 3,
         QStringLiteral("В строке значений больше, чем столбцов в заголовке файла: 3 из 2.")},
        {"a text longer than its field", {QStringLiteral("Название"), QString(), longName}, 3,
         QStringLiteral("Значение поля \"Название\" длиннее 100 символов: 101.")},
    };
    for (const Case &c : cases) {
        const qint64 before = Count("CLIENT");
        TImport imp;
        imp.SetObj(O("CLIENT"));
        imp.OpenFile(File(c.lines));
        imp.LinkAll();
        const QString error = ERROR_TEXT_OF(imp.Run());
        // A lineNo of 0 marks a file that imports; the first case has two data rows.
        if (!c.lineNo) {
            EXPECT_EQ(error, QString()) << c.name;
            EXPECT_EQ(Count("CLIENT"), before + 2) << c.name;
            continue;
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка при импорте.\rНомер строки: %1.\r").arg(c.lineNo)))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("\r\n") + c.cause)) << c.name << ": " << error.toStdString();
        // A failed file adds no row, not even the rows before the failing line.
        EXPECT_EQ(Count("CLIENT"), before) << c.name;
    }
}

TEST_F(Import, LfLineEndsImportAndAFileReadAsItsHeaderAloneFails)
{
    const qint64 before = Count("CLIENT");
    TImport imp;
    imp.SetObj(O("CLIENT"));
    imp.OpenFile(File({QStringLiteral("Название\tТелефон"), QStringLiteral("ООО «Линукс»\t1"),
                       QStringLiteral("ООО «Юникс»\t2")},
                      QStringLiteral("\n")));
    // LF-only line ends are detected when the file is opened.
    EXPECT_TRUE(imp.StrFile.LfEnds());
    imp.LinkAll();
    EXPECT_EQ(imp.Run(), 2);
    EXPECT_EQ(Count("CLIENT"), before + 2);

    // Lines ended by a lone CR: the whole file is one header line, and nothing to import is no success.
    const QString path = File({QStringLiteral("Название"), QStringLiteral("ООО «Мак»")}, QStringLiteral("\r"));
    TImport mac;
    mac.SetObj(O("CLIENT"));
    mac.OpenFile(path);
    // Linked by hand, since LinkAll is not called here.
    mac.Link(mac.LinkList.GetByFld(F("CLIENT", "CLIENT_NAME")), 0);
    EXPECT_EQ(ERROR_TEXT_OF(mac.Run()),
              QStringLiteral("В файле \"%1\" не найдено строк для импорта: весь файл прочитан как строка заголовка. "
                             "Строки файла должны оканчиваться на CR LF или на LF.")
                  .arg(path));
    // The refused file ends as an abort, and the two clients imported above stay.
    EXPECT_EQ(mac.ImportStatus, isAbort);
    EXPECT_EQ(Count("CLIENT"), before + 2);
}

TEST_F(Import, FieldsTheDatabaseKeepsAndCatalogObjectsAreNeverImported)
{
    TImport imp;
    imp.SetObj(O("CLIENT"));
    // The summary field (orders counted by a trigger) has no link at all; the key is not linked by name.
    EXPECT_EQ(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_ORDCNT")), nullptr);
    imp.OpenFile(File({QStringLiteral("Код\tНазвание\tКоличество заказов"), QStringLiteral("1\tООО «Свежий»\t7")}));
    imp.LinkAll();
    EXPECT_EQ(imp.LinkList.GetByFld(F("CLIENT", "CLIENT_ID"))->FileFldIndex, -1);
    ASSERT_EQ(ERROR_TEXT_OF(imp.Run()), QString());
    // The file's count of 7 is not imported, so the field reads 0.
    EXPECT_EQ(u.Sel(QStringLiteral("select coalesce(CLIENT_ORDCNT, 0) from CLIENT where CLIENT_NAME = 'ООО «Свежий»'")),
              Variant(0));

    // The password of users is never linked, and nothing is imported into the catalog's own objects.
    TImport users;
    users.SetObj(O("USR"));
    EXPECT_EQ(users.LinkList.GetByFld(F("USR", "USR_PAS")), nullptr);
    // Each catalog object is refused before any row is written.
    for (const char *table : {"USR", "FLD"}) {
        const qint64 rows = Count(table);
        TImport cat;
        cat.SetObj(O(table));
        cat.OpenFile(File({QStringLiteral("Название"), QStringLiteral("x")}));
        // Linking the list's first entry, whichever field it is, gets past the link check, so the
        // refusal comes from the object itself.
        cat.Link(cat.LinkList.begin()->get(), 0);
        EXPECT_EQ(ERROR_TEXT_OF(cat.Run()),
                  QStringLiteral("Объект \"%1\" относится к каталогу системы: импорт в него невозможен.")
                      .arg(O(table)->Name()));
        EXPECT_EQ(Count(table), rows);
    }
}
