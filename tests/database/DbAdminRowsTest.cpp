/*
 * Checks the dbadmin rows command, which prints the SQL the client would run for an object, the
 * rows the --as user may read with their rights columns, and a count line. The tests cover
 * refusals for a user without a rights row or with stored levels that deny access, and the export
 * command for such users. They check dates and numbers in Russian forms on a machine whose locale
 * is C, and saved filters of the orders. Those filters are written through a TCatalogSession and
 * then chosen by name or by key. Each test builds its own sample database in a temporary
 * directory.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "database/lib/CatalogSession.h"
#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

TEST(DbAdminRows, ShowsRowsSqlAndRightsAsTheUserSeesThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.fdb"));
    CreateV20Database(path);

    // The SQL is printed with CRLF line ends, and admin's rights come from a join of UOA on user
    // 1.
    const DbAdminResult admin = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT"), QStringLiteral("--as"), QStringLiteral("admin")});
    ASSERT_EQ(admin.code, 0) << admin.err.toStdString();
    EXPECT_TRUE(admin.out.contains(QStringLiteral("\r\nfrom\r\n  CLIENT T0\r\n"))) << admin.out.toStdString();
    EXPECT_TRUE(admin.out.contains(QStringLiteral("join UOA T1 on T1.USR_ID = 1")));
    const QStringList lines = admin.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each row line of admin ends with the same three rights cells. Their count must match the
    // summary, for example 3 such lines and "Строк: 3.".
    const int rows = int(lines.filter(QStringLiteral("\tда, да, да")).size());
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(admin.out.contains(QStringLiteral("Строк: %1.").arg(rows)));

    // A user without any rights on the object, or with "Нет доступа" stored either way, is refused.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                              "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    const QString refusal = QStringLiteral("У пользователя \"clerk\" нет права просмотра объекта \"Клиент\".");
    // nullptr leaves the clerk without a rights row. The other entries are written into both
    // NOOWNACC_ID and OWNACC_ID, and each must still be refused.
    const char *const levels[] = {nullptr, "null", "1", "2"};
    for (const char *level : levels) {
        SCOPED_TRACE(level ? level : "no rights row");
        if (level) {
            // The row uses the fixed key 1000, so the previous pass's row is deleted first. On the
            // first pass with a row there is nothing to delete.
            ExecSql(path, QStringLiteral("delete from UOA where UOA_ID = 1000"));
            ExecSql(path, QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, "
                                         "UOA_TREE, UOA_MENU, UOA_EXPORT) select 1000, U.USR_ID, O.OBJ_ID, %1, %1, "
                                         "1, 1, 1, 1 from USR U, OBJ O where U.USR_LOGIN = 'clerk' and "
                                         "O.OBJ_TABLE = 'CLIENT'")
                              .arg(QLatin1String(level)));
        }
        const DbAdminResult clerk = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT"), QStringLiteral("--as"), QStringLiteral("clerk")});
        EXPECT_EQ(clerk.code, 2);
        EXPECT_TRUE(clerk.err.contains(refusal)) << clerk.err.toStdString();
        EXPECT_FALSE(clerk.out.contains(QStringLiteral("Строк:"))) << clerk.out.toStdString();
        // The export, which the export right allows, lists none of the rows.
        const QString file = dir.filePath(QStringLiteral("clients.txt"));
        // The export is checked only when a rights row exists, since that row sets UOA_EXPORT to
        // 1. The export then succeeds but lists no client of the sample.
        const DbAdminResult exported = RunDbAdmin({QStringLiteral("export"), path, QStringLiteral("CLIENT"),
                                                   QStringLiteral("--as"), QStringLiteral("clerk"),
                                                   QStringLiteral("--encoding"), QStringLiteral("utf-8"),
                                                   QStringLiteral("--output"), file});
        if (level) {
            EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Вектор")));
        }
    }

    const DbAdminResult nobody = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT"), QStringLiteral("--as"), QStringLiteral("nobody")});
    EXPECT_EQ(nobody.code, 2);
    EXPECT_TRUE(nobody.err.contains(QStringLiteral("Пользователь с логином \"nobody\" не найден.")));
    // Without --as the tool exits with code 64.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT")}).code, 64);
}

TEST(DbAdminRows, DatesAndNumbersAreInTheClientsRussianFormsOnAMachineWithoutRegionalSettings)
{
    // Runs only where the system locale is C, the case this test is about.
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "this machine has regional settings of its own";
    // Makes this process's default QLocale the system one, which the check above found to be C.
    QLocale::setDefault(QLocale::system());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formats.fdb"));
    CreateV20Database(path);
    const DbAdminResult r = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("ORD"), QStringLiteral("--as"), QStringLiteral("admin")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Order 2024-001 of the sample: 4 March 2024, 111760.00.
    const QString group = QLocale(QLocale::Russian, QLocale::Russia).groupSeparator();
    EXPECT_TRUE(r.out.contains(QStringLiteral("04.03.2024"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("111") + group + QStringLiteral("760,00"))) << r.out.toStdString();
    // No English month abbreviation may appear, only the numeric date.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Mar"))) << r.out.toStdString();
}

namespace {

// A saved filter of the orders, written as the editor saves it.
qint64 SaveOrdFilter(const char *name, qint64 owner, const char *accf,
                     const std::function<void(TFltr &, TFld *num, TFld *date)> &build)
{
    // Uses ObjList and DB(), so it must run while a TCatalogSession is open on the database.
    TFltr f;
    f.SetName(QString::fromUtf8(name));
    TObj *ord = ObjList().GetObjByTable(QStringLiteral("ORD"));
    f.SetObjId(ord->Id());
    f.SetUsrId(owner);
    // Looks up the access kind of the filter by its ACCF_SID, for example 'PermDefHide', in the
    // database that DB() has open.
    f.SetAccFId(QueryValue(DB().GetDatabaseName(),
                           QStringLiteral("select ACCF_ID from ACCF where ACCF_SID = '%1'").arg(QString::fromLatin1(accf))));
    // Passes the order number and order date fields to the builder, which adds the filter's
    // conditions.
    build(f, ord->GetFldByField(QStringLiteral("ORD_NUM")), ord->GetFldByField(QStringLiteral("ORD_DATE")));
    f.Save(false);
    // Returns the key the save assigned, which the tests can pass as --filter instead of the name.
    return f.Id().toInt();
}

// Takes the first cell of each printed line that starts with "2024-" and sorts the numbers, so
// comparisons ignore the row order.
QStringList OrderNumbers(const QString &out)
{
    QStringList r;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("2024-")))
            r << line.section(QLatin1Char('\t'), 0, 0);
    r.sort();
    return r;
}

} // namespace

// Checks that a --filter chosen by the clerk applies together with the default and hidden filters
// that apply without one. Filters the clerk may not use are refused as not found.
TEST(DbAdminRows, ASavedFilterOfTheUserAppliesWithHisDefaultAndHiddenOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("filters.fdb"));
    CreateV20Database(path);
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                                 "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    // Gives the clerk a rights row on ORD, with the 'ReadTbl' access in both access columns.
    ExecSql(path, QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID) select "
                                 "gen_id(UOA_ID, 1), U.USR_ID, O.OBJ_ID, A.ACC_ID, A.ACC_ID from USR U, OBJ O, ACC A "
                                 "where U.USR_LOGIN = 'clerk' and O.OBJ_TABLE = 'ORD' and A.ACC_SID = 'ReadTbl'"));
    const qint64 clerk = QueryValue(path, QStringLiteral("select USR_ID from USR where USR_LOGIN = 'clerk'")).toInt();
    // The first day of April 2024 as a lag of the start of the current month (by the server's clock).
    const QDate today = QDate::currentDate();
    // The lag in months from the current month back to April 2024. For example, with today in May
    // 2025 it is (2024*12+4) − (2025*12+5) = 24292 − 24305 = −13.
    const int april = (2024 * 12 + 4) - (today.year() * 12 + today.month());
    qint64 fromApril = 0;
    {
        TCatalogSession session(path, TestDbParams());
        // Builds a single condition on the order number. The plain run below loses exactly the
        // numbers these filters name, so this condition with its true flag leaves matching orders
        // out.
        auto except = [](const char *number) {
            return [number](TFltr &f, TFld *num, TFld *) {
                f.AddChild(nullptr, Variant::null(), num, nullptr, true, fitContaining, fitvConst,
                           QString::fromLatin1(number), fifNone, nullptr, Variant::null());
            };
        };
        // Builds an OR group: the date is on or after the start of the month shifted by lag, or
        // the number contains 2024-001.
        auto since = [](int lag) {
            return [lag](TFltr &f, TFld *num, TFld *date) {
                TFltrIt *any = f.AddChildOr(nullptr);
                f.AddChild(any, Variant::null(), date, nullptr, false, fitGreaterEqual, fitvFunc,
                           DB().FltrItFnToCode(fifBegM), fifBegM, nullptr, qint64(lag));
                f.AddChild(any, Variant::null(), num, nullptr, false, fitContaining, fitvConst, QStringLiteral("2024-001"),
                           fifNone, nullptr, Variant::null());
            };
        };
        SaveOrdFilter("Без второго", 1, "PermDefHide", except("2024-002"));
        SaveOrdFilter("Без первого", 1, "PermDef", except("2024-001"));
        SaveOrdFilter("Чужой", 1, "NoAccess", except("2024-003"));
        fromApril = SaveOrdFilter("С апреля", clerk, "NoAccess", since(april));
        SaveOrdFilter("С мая", clerk, "NoAccess", since(april + 1));
    }
    // Runs rows as the clerk, with --filter added only when a filter is named.
    auto rows = [&](const QString &filter) {
        QStringList args{QStringLiteral("rows"), path, QStringLiteral("ORD"), QStringLiteral("--as"),
                         QStringLiteral("clerk")};
        if (!filter.isEmpty())
            args << QStringLiteral("--filter") << filter;
        return RunDbAdmin(args);
    };
    // As the grid opens: the default permanent filter and the hidden one of another user.
    const DbAdminResult plain = rows(QString());
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    // The default filter of user 1 removes 001 and the hidden one removes 002, which leaves 003
    // and 004.
    EXPECT_EQ(OrderNumbers(plain.out), (QStringList{QStringLiteral("2024-003"), QStringLiteral("2024-004")}))
        << plain.out.toStdString();
    EXPECT_TRUE(plain.out.contains(QStringLiteral("-- Фильтры: Без первого ("))) << plain.out.toStdString();
    // The user's own filter, by name or by key, with its date function and lag evaluated as in the grid.
    for (const QString &named : {QStringLiteral("С апреля"), QString::number(fromApril)}) {
        const DbAdminResult r = rows(named);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Only 004 is dated from April 2024. The 2024-001 branch of the OR adds nothing, because
        // the default filter has already removed 001.
        EXPECT_EQ(OrderNumbers(r.out), QStringList{QStringLiteral("2024-004")}) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Строк: 1.")));
    }
    // With the month after April, no order is left.
    EXPECT_EQ(OrderNumbers(rows(QStringLiteral("С мая")).out), QStringList());
    // Filters the user may not use are not found.
    for (const char *name : {"Чужой", "Нет такого"}) {
        const DbAdminResult r = rows(QString::fromUtf8(name));
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Фильтр \"%1\" не найден среди фильтров объекта \"Заказ\", "
                                                  "доступных пользователю \"clerk\".")
                                       .arg(QString::fromUtf8(name))))
            << r.err.toStdString();
    }
}
