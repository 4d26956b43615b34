#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DbAdminRows, ShowsRowsSqlAndRightsAsTheUserSeesThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.fdb"));
    CreateV20Database(path);

    const DbAdminResult admin = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT"), QStringLiteral("--as"), QStringLiteral("admin")});
    ASSERT_EQ(admin.code, 0) << admin.err.toStdString();
    EXPECT_TRUE(admin.out.contains(QStringLiteral("\r\nfrom\r\n  CLIENT T0\r\n"))) << admin.out.toStdString();
    EXPECT_TRUE(admin.out.contains(QStringLiteral("join UOA T1 on T1.USR_ID = 1")));
    const QStringList lines = admin.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int rows = int(lines.filter(QStringLiteral("\tда, да, да")).size());
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(admin.out.contains(QStringLiteral("Строк: %1.").arg(rows)));

    // A user without any rights on the object sees none of its rows.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                              "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    const DbAdminResult clerk = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT"), QStringLiteral("--as"), QStringLiteral("clerk")});
    ASSERT_EQ(clerk.code, 0) << clerk.err.toStdString();
    EXPECT_TRUE(clerk.out.contains(QStringLiteral("Строк: 0.")));

    const DbAdminResult nobody = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT"), QStringLiteral("--as"), QStringLiteral("nobody")});
    EXPECT_EQ(nobody.code, 2);
    EXPECT_TRUE(nobody.err.contains(QStringLiteral("Пользователь с логином \"nobody\" не найден.")));
    EXPECT_EQ(RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("CLIENT")}).code, 64);
}

TEST(DbAdminRows, DatesAndNumbersAreInTheClientsRussianFormsOnAMachineWithoutRegionalSettings)
{
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "this machine has regional settings of its own";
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
    EXPECT_FALSE(r.out.contains(QStringLiteral("Mar"))) << r.out.toStdString();
}
