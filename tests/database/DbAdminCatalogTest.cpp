/*
 * Runs the dbadmin catalog command on two databases. On a database made by CreateV20Database it
 * must print each field as "name key "caption": type", with links shown as FK -> table (rule) and
 * formulas by their functions, followed by a totals line. On a database made by CreateV1Database
 * it must refuse with an upgrade hint and leave the stored version at 1.
 */
#include "database/lib/DbAdmin.h"
#include "tests/support/Printers.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DbAdminCatalog, PrintsTheShippedCatalog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shipped.fdb"));
    CreateV20Database(path);
    const DbAdminResult o = RunDbAdmin({QStringLiteral("catalog"), path});
    ASSERT_EQ(o.code, DbAdmin::Ok) << o.err.toStdString();
    // The sample's order lines: a child of the orders (cascade) whose sum is a formula of quantity and price.
    EXPECT_TRUE(o.out.contains(QRegularExpression(QStringLiteral(
        "\\n  ORD_ID \\d+ \"[^\"]*\": FK -> ORD \\(CASCADE\\)[^\\n]*\\n"))))
        << o.out.toStdString();
    // The order line's sum is printed with a Num18 type and a formula whose top function is Mul.
    EXPECT_TRUE(o.out.contains(QRegularExpression(QStringLiteral("ORDLINE_SUM \\d+ \"[^\"]*\": Num18\\d, [^\\n]*формула Mul\\("))))
        << o.out.toStdString();
    // The catalog listing ends with a line of totals for objects, fields and links.
    EXPECT_TRUE(o.out.contains(QRegularExpression(QStringLiteral("\\nОбъектов: \\d+, полей: \\d+, связей: \\d+"))));
}

TEST(DbAdminCatalog, RefusesAnOlderDatabaseWithoutChangingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v1.fdb"));
    CreateV1Database(path);
    const DbAdminResult o = RunDbAdmin({QStringLiteral("catalog"), path});
    // The older database is refused with DbAdmin::Failed, and the message names both the found and
    // the needed version.
    EXPECT_EQ(o.code, DbAdmin::Failed);
    EXPECT_TRUE(o.err.contains(QStringLiteral("База имеет версию 1, а нужна 20. Обновите её: dbadmin upgrade МЕСТО")))
        << o.err.toStdString();
    // The stored version is still 1, so the refusal did not upgrade or otherwise touch the file.
    EXPECT_EQ(InfoValue(path, QStringLiteral("dbver")), QStringLiteral("1"));
}
