/*
 * Checks the dbadmin import command, which loads a tab-separated text file into an object's table.
 * The first line holds field names, which are matched to the object's fields by name; columns with
 * no matching field are ignored. The rows are added as one unit: if any line fails, none of the
 * file stays. The tests also cover the import right of the --as user, a missing file or argument,
 * both CRLF and LF line ends, a file that yields no rows, and the refusal of catalog tables. Each
 * test works on its own sample database in a temporary directory and compares row counts before
 * and after.
 */
#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes the text as UTF-8 under name in dir and returns the full path. Opening with WriteOnly
// truncates, so a second call with the same name replaces the file. QFile closes when it goes out
// of scope, so the data is flushed before dbadmin reads the file.
QString file(const QTemporaryDir &dir, const char *name, const QString &text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

} // namespace

TEST(DbAdminImport, ImportsAllOrNothingAsTheAdministratorOrAUser)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.fdb"));
    CreateV20Database(path);
    const QString clients = QStringLiteral("select count(*) from CLIENT");
    // Baseline count, so the checks below do not depend on how many clients the sample holds.
    const qint64 before = QueryValue(path, clients).toInt();

    // "Название" and "Телефон" are linked by name, "Заметка" is not a field; the second line is short.
    const QString good = file(dir, "good.txt",
                              QStringLiteral("Название\tТелефон\tЗаметка\r\nООО «Луч»\t+7 000\tx\r\nАО «Штиль»\r\n"));
    // The object is given in lower case here and in upper case below, and both forms are accepted.
    const DbAdminResult ok = RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("client"), good});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Связаны поля: Название, Телефон."))) << ok.out.toStdString();
    // Both data lines are imported, the short second one included, so the report says 2 (100%).
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Импортировано записей: 2 (100%).\nИмпорт завершен.")))
        << ok.out.toStdString();
    EXPECT_EQ(QueryValue(path, clients).toInt(), before + 2);
    EXPECT_EQ(QueryValue(path, QStringLiteral("select CLIENT_PHONE from CLIENT where CLIENT_NAME = 'ООО «Луч»'")),
              Variant(QStringLiteral("+7 000")));

    // The third line names goods that do not exist: nothing of the file stays.
    const QString bad = file(dir, "bad.txt",
                             QStringLiteral("Заказ\tТовар\tКоличество\tЦена\r\n1\tМышь беспроводная\t1\t100\r\n"
                                            "1\tНичто\t1\t100\r\n"));
    const QString lines = QStringLiteral("select count(*) from ORDLINE");
    const qint64 orderLines = QueryValue(path, lines).toInt();
    const DbAdminResult failed = RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("ORDLINE"), bad});
    EXPECT_EQ(failed.code, 2);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Импорт 2 записей отменен."))) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Номер строки: 3.")));
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Значение \"Ничто\" поля \"Товар\" не найдено в объекте \"Товар\".")));
    EXPECT_EQ(QueryValue(path, lines).toInt(), orderLines);

    // A user needs the import right on the object.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                              "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    // The clerk has no rights row on the object, so the import is refused with code 2.
    const DbAdminResult clerk = RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("CLIENT"), good, QStringLiteral("--as"),
                              QStringLiteral("clerk")});
    EXPECT_EQ(clerk.code, 2);
    EXPECT_TRUE(clerk.err.contains(QStringLiteral("У пользователя \"clerk\" нет права импорта в объект \"Клиент\".")))
        << clerk.err.toStdString();
    // The administrator with the right imports as himself.
    ExecSql(path, QStringLiteral("update UOA set UOA_IMPORT = 1 where USR_ID = 1"));
    // Re-importing the same file as admin, after user 1's rights rows get UOA_IMPORT set, adds the
    // same two names again: before + 2 + 2 = before + 4.
    const DbAdminResult admin = RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("CLIENT"), good, QStringLiteral("--as"),
                              QStringLiteral("admin")});
    EXPECT_EQ(admin.code, 0) << admin.err.toStdString();
    EXPECT_EQ(QueryValue(path, clients).toInt(), before + 4);

    // Without the file argument the tool exits with code 64.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("CLIENT")}).code, 64);
    // A file that does not exist is reported with code 2 after the arguments were accepted.
    const DbAdminResult missing = RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("CLIENT"), dir.filePath("none.txt")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Не удалось открыть файл"))) << missing.err.toStdString();
}

TEST(DbAdminImport, LinuxLineEndsImportAndFilesWithNothingToImportOrForTheCatalogFail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.fdb"));
    CreateV20Database(path);
    const QString clients = QStringLiteral("select count(*) from CLIENT");
    const qint64 before = QueryValue(path, clients).toInt();

    // LF line ends, a trailing empty line, and the summary column that the orders trigger keeps.
    const QString lf = file(dir, "lf.txt",
                            QStringLiteral("Название\tКоличество заказов\nООО «Линия»\t5\nАО «Строка»\t7\n\n"));
    const DbAdminResult ok = RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("CLIENT"), lf});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Связаны поля: Название.\n"))) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Импортировано записей: 2 (100%)."))) << ok.out.toStdString();
    EXPECT_EQ(QueryValue(path, clients).toInt(), before + 2);
    // coalesce turns a NULL sum into 0. The check therefore passes whether the unlinked order
    // count column of the new rows is NULL or 0.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select coalesce(sum(CLIENT_ORDCNT), 0) from CLIENT where CLIENT_NAME "
                                              "in ('ООО «Линия»', 'АО «Строка»')"))
                  .toInt(),
              0);

    // Lines ended by a lone CR: no row, and no success.
    const QString cr = file(dir, "cr.txt", QStringLiteral("Название\rООО «Возврат»\rАО «Каретка»\r"));
    // With CR alone as the line end, the tool finds no lines to import and fails with code 2. The
    // count stays at before + 2 from the LF import.
    const DbAdminResult none = RunDbAdmin({QStringLiteral("import"), path, QStringLiteral("CLIENT"), cr});
    EXPECT_EQ(none.code, 2) << none.out.toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("не найдено строк для импорта"))) << none.err.toStdString();
    EXPECT_EQ(QueryValue(path, clients).toInt(), before + 2);

    // The catalog's own objects take no import.
    for (const char *table : {"FLD", "USR"}) {
        const QString count = QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table));
        const qint64 rows = QueryValue(path, count).toInt();
        const QString rowsFile = file(dir, "cat.txt", QStringLiteral("Название\tЛогин\tПароль\r\nx\ty\t\r\n"));
        const DbAdminResult refused = RunDbAdmin({QStringLiteral("import"), path, QString::fromLatin1(table), rowsFile});
        EXPECT_EQ(refused.code, 2) << table;
        EXPECT_TRUE(refused.err.contains(QStringLiteral("относится к каталогу системы: импорт в него невозможен.")))
            << refused.err.toStdString();
        EXPECT_EQ(QueryValue(path, count).toInt(), rows) << table;
    }
}
