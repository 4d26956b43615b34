/*
 * Checks the dbadmin pivot command, which prints a saved pivot report as tab-separated text. The
 * report is chosen by name or by number, the output goes to stdout or to an --output file, and the
 * run is made as the --as user. Expected amounts are formatted through the client's own TDB
 * formatting, so the text does not depend on fixed separators. Further tests check which of the
 * report's saved filters apply and which rights the user needs. Filters are saved through a
 * TCatalogSession that is closed before dbadmin runs.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "database/lib/CatalogSession.h"
#include "database/lib/DbAdmin.h"
#include "tests/database/OrderNumberFilter.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// Formats an amount given in hundredths the way the client formats an ftNum182 field. For example,
// 13772000 becomes the value 137720.00 written in the client's number form.
QString money(qint64 AHundredths)
{
    TDB fmt;
    return fmt.VarToStrByFldType(Variant::fromScaled(AHundredths, 2), ftNum182, true);
}

} // namespace

TEST(DbAdminPivot, PrintsTheSampleReportAsTheGridShowsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pivot.fdb"));
    CreateV20Database(path);
    // Sets the export right on every rights row of user 1. The rights test below shows that pivot
    // needs an export right.
    ExecSql(path, QStringLiteral("update UOA set UOA_EXPORT = 1 where USR_ID = 1"));
    const DbAdminResult byName = RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("Продажи по месяцам"), QStringLiteral("--as"),
                               QStringLiteral("admin")});
    ASSERT_EQ(byName.code, 0) << byName.err.toStdString();
    // Numbers in the forms the tool uses (it takes the Russian ones on a machine without regional settings).
    const QString expected =
        QStringLiteral("Название\t03 мес. 2024\t04 мес. 2024\tИтого\n"
                       "ООО «Северный ветер»\t%1\t\t%1\n"
                       "АО «Вектор»\t\t%2\t%2\n"
                       "ИП Смирнова А. В.\t%3\t\t%3\n"
                       "Итого\t%4\t%2\t%5\n")
            .arg(money(13772000), money(680000), money(474500), money(14246500), money(14926500));

    EXPECT_EQ(byName.out, expected);

    const QString file = dir.filePath(QStringLiteral("pivot.txt"));
    // Report number 1 is the same report. With --output the grid goes to the file and stdout
    // carries only a summary.
    const DbAdminResult byId = RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1"), QStringLiteral("--as"),
                             QStringLiteral("admin"), QStringLiteral("--output"), file});
    ASSERT_EQ(byId.code, 0) << byId.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), expected);
    // The 4 rows are three clients plus the total row. The 3 columns are two months plus the
    // total, without the name column.
    EXPECT_TRUE(byId.out.contains(QStringLiteral("Отчет 1 \"Продажи по месяцам\": строк 4, столбцов 3")))
        << byId.out.toStdString();

    // A user who may not read orders, an unknown report, no login.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID, USR_ST) values "
                              "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1, 1)"));
    // This clerk has USR_ST set to 1 but no rights row on orders, so reading the report's object
    // is refused.
    const DbAdminResult clerk =
        RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1"), QStringLiteral("--as"), QStringLiteral("clerk")});
    EXPECT_EQ(clerk.code, 2);
    EXPECT_TRUE(clerk.err.contains(QStringLiteral("У пользователя \"clerk\" нет права просмотра объекта \"Заказ\".")))
        << clerk.err.toStdString();
    const DbAdminResult unknown = RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("Остатки"), QStringLiteral("--as"),
                                QStringLiteral("admin")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Отчет \"Остатки\" не найден.")));
    // Without --as the tool exits with code 64.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1")}).code, 64);
}

// The report's saved filters apply as the reports window applies them when it loads the report: the defaults of
// the user checked, the hidden ones of other users always; the others and the filters of the orders' own grid not.
TEST(DbAdminPivot, AppliesTheReportsDefaultAndForcedSavedFilters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pivot.fdb"));
    CreateV20Database(path);
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                                 "(gen_id(USR_ID, 1), 'Другой', 'other', '', 1)"));
    ExecSql(path, QStringLiteral("update UOA set UOA_EXPORT = 1 where USR_ID = 1"));
    const qint64 other = QueryValue(path, QStringLiteral("select USR_ID from USR where USR_LOGIN = 'other'")).toInt();
    // Keys of the two filters that must appear in the run's summary of applied filters.
    qint64 withoutVector = 0, withoutSmirnova = 0;
    {
        // The block closes the session before dbadmin starts. The held-file test in
        // DbAdminFileErrors shows that a second process cannot open a file while this process has
        // it open.
        TCatalogSession session(path, TestDbParams());
        withoutVector = SaveOrderNumberFilter("Без Вектора", 1, 1, "TempDef", "2024-004", true);
        withoutSmirnova = SaveOrderNumberFilter("Без Смирновой", 1, other, "PermDefHide", "2024-002", true);
        SaveOrderNumberFilter("Только третий", 1, 1, "NoAccess", "2024-003", false);
        SaveOrderNumberFilter("Чужой", 1, other, "Perm", "2024-001", true);
        // Per the expected grid, only the first two filters apply. They remove orders 004 and 002,
        // and the last three filters change nothing.
        SaveOrderNumberFilter("Таблица заказов", 0, 1, "TempDef", "2024-002", false);
    }
    const QString file = dir.filePath(QStringLiteral("pivot.txt"));
    const DbAdminResult r = RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1"), QStringLiteral("--as"),
                                        QStringLiteral("admin"), QStringLiteral("--output"), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Orders 001 and 003 of the first client are left, all in March.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Название\t03 мес. 2024\tИтого\n"
                             "ООО «Северный ветер»\t%1\t%1\n"
                             "Итого\t%1\t%1\n")
                  .arg(money(13772000)));
    // The summary names each applied filter with its key, and marks the other user's hidden filter
    // with ", всегда".
    EXPECT_TRUE(r.out.contains(QStringLiteral("Фильтры: Без Вектора (%1); Без Смирновой (%2, всегда).")
                                   .arg(withoutVector)
                                   .arg(withoutSmirnova)))
        << r.out.toStdString();
}

// The rights the reports window asks for: the reports right to open it, and for the export of a report the export
// right on the reports (a rights row on ST) or, without such a row, on the report's object.
TEST(DbAdminPivot, NeedsTheReportsRightAndTheExportRightAsTheClient)
{
    QTemporaryDir dir;
    // In each case, reports becomes the clerk's USR_ST, and exportOrd the UOA_EXPORT of the
    // clerk's rights row on ORD.
    const struct {
        const char *label;
        int reports, exportOrd;
        int exportSt;  // -1: no rights row on the reports
        const char *refusal;
    } cases[] = {
        {"everything", 1, 1, -1, nullptr},
        {"no reports right", 0, 1, -1, "У пользователя \"clerk\" нет права на сводные отчеты."},
        {"no export right on the orders", 1, 0, -1, "У пользователя \"clerk\" нет права экспорта из объекта \"Заказ\"."},
        {"export right on the reports", 1, 0, 1, nullptr},
        {"a rights row on the reports without export", 1, 1, 0,
         "У пользователя \"clerk\" нет права экспорта из объекта \"Заказ\"."},
    };
    // Numbers the database files p1.fdb, p2.fdb and so on, so each case starts from a fresh
    // sample.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = dir.filePath(QStringLiteral("p%1.fdb").arg(++n));
        CreateV20Database(path);
        ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID, USR_ST) values "
                                     "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1, %1)")
                          .arg(c.reports));
        // Adds a rights row for the clerk on the object whose table is given, with UOA_EXPORT set
        // to exportRight.
        auto grant = [&](const char *table, int exportRight) {
            ExecSql(path, QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, "
                                         "UOA_TREE, UOA_MENU, UOA_EXPORT) select gen_id(UOA_ID, 1), u.USR_ID, "
                                         "o.OBJ_ID, 6, 6, 0, 0, 1, %1 from USR u, OBJ o where u.USR_LOGIN = 'clerk' "
                                         "and o.OBJ_TABLE = '%2'")
                              .arg(exportRight)
                              .arg(QLatin1String(table)));
        };
        grant("ORD", c.exportOrd);
        if (c.exportSt >= 0)
            grant("ST", c.exportSt);
        const DbAdminResult r =
            RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1"), QStringLiteral("--as"), QStringLiteral("clerk")});
        // Cases with no refusal expect a grid that begins with the name column's header.
        if (!c.refusal) {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Название\t"))) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.code, 2);
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.refusal))) << r.err.toStdString();
            // A refused run prints no part of the grid, not even a total row.
            EXPECT_FALSE(r.out.contains(QStringLiteral("Итого"))) << r.out.toStdString();
        }
    }
}
