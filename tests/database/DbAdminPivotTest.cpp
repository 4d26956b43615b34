#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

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
    const DbAdminResult byId = RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1"), QStringLiteral("--as"),
                             QStringLiteral("admin"), QStringLiteral("--output"), file});
    ASSERT_EQ(byId.code, 0) << byId.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), expected);
    EXPECT_TRUE(byId.out.contains(QStringLiteral("Отчет 1 \"Продажи по месяцам\": строк 4, столбцов 3")))
        << byId.out.toStdString();

    // A user who may not read orders, an unknown report, no login.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                              "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    const DbAdminResult clerk =
        RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1"), QStringLiteral("--as"), QStringLiteral("clerk")});
    EXPECT_EQ(clerk.code, 2);
    EXPECT_TRUE(clerk.err.contains(QStringLiteral("У пользователя \"clerk\" нет права просмотра объекта \"Заказ\".")))
        << clerk.err.toStdString();
    const DbAdminResult unknown = RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("Остатки"), QStringLiteral("--as"),
                                QStringLiteral("admin")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Отчет \"Остатки\" не найден.")));
    EXPECT_EQ(RunDbAdmin({QStringLiteral("pivot"), path, QStringLiteral("1")}).code, 64);
}
