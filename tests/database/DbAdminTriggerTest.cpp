/*
 * Drives the dbadmin commands add-field, add-trigger, drop-trigger and check on temporary
 * databases to test summary triggers end to end. Fields are created first, and their generated
 * column names are read back from the command's output. Trigger ids are read the same way from the
 * creation message and passed to drop-trigger. Refusals are checked for exit code, message and an
 * unchanged TRI row count. check runs after each stage, so catalogue and schema must agree
 * throughout.
 */
#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns the first capture group of APattern in AText, or an empty string when nothing matches,
// which then shows up as a wrong id or column name in later assertions.
QString captured(const QString &AText, const QString &APattern)
{
    return QRegularExpression(APattern).match(AText).captured(1);
}

} // namespace

TEST(DbAdminTrigger, SummaryTriggersFromTheCommandLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tri.fdb"));
    CreateV20Database(path);
    // Runs check and expects Ok; the after label names the stage in the failure message.
    auto check = [&](const char *after) {
        const DbAdminResult r = RunDbAdmin({QStringLiteral("check"), path});
        EXPECT_EQ(r.code, DbAdmin::Ok) << after << "\n" << r.out.toStdString();
    };
    // Adds a field through add-field and returns TABLE.COLUMN, with the column name taken from the
    // output. For a generated column FLD57 in CLIENT it returns "CLIENT.FLD57".
    auto field = [&](const QString &ATable, const QString &AName, const QString &AType) {
        const DbAdminResult r = RunDbAdmin({QStringLiteral("add-field"), path, ATable, QStringLiteral("--name"), AName,
                                            QStringLiteral("--type"), AType});
        EXPECT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
        return ATable + u'.' + captured(r.out, QStringLiteral("столбец \\w+\\.(FLD\\d+)"));
    };
    // orders is an integer field, total has two decimals and half has four. The refusals use these
    // types: a sum of ORD_SUM into the integer orders has fewer decimals than its source, and a
    // count into total is not an integer field.
    const QString orders = field(QStringLiteral("CLIENT"), QStringLiteral("Заказов"), QStringLiteral("Integ"));
    const QString total = field(QStringLiteral("CLIENT"), QStringLiteral("Сумма заказов"), QStringLiteral("Num182"));
    const QString half = field(QStringLiteral("ORD"), QStringLiteral("Половина"), QStringLiteral("Num184"));
    const QString rows = QStringLiteral("select count(*) from TRI");
    // TRI rows before any add-trigger call; every refusal must leave this count as it is.
    const qint64 before = QueryValue(path, rows).toInt();

    // Every refusal: exit code 2, the card's message, nothing written.
    const QList<QPair<QStringList, QString>> bad{
        {{QStringLiteral("--type"), QStringLiteral("AddSum"), QStringLiteral("--dest"), orders, QStringLiteral("--link"),
          QStringLiteral("ORD.CLIENT_ID"), QStringLiteral("--source"), QStringLiteral("ORD.ORD_SUM")},
         QStringLiteral("У приемника знаков после запятой должно быть больше или равно источнику.")},
        {{QStringLiteral("--type"), QStringLiteral("AddCnt"), QStringLiteral("--dest"), total, QStringLiteral("--link"),
          QStringLiteral("ORD.CLIENT_ID")},
         QStringLiteral("В приемнике должно быть поле целого типа.")},
        {{QStringLiteral("--type"), QStringLiteral("AddCnt"), QStringLiteral("--dest"), orders},
         QStringLiteral("Поле \"Связь\" обязательно к заполнению.")},
        {{QStringLiteral("--type"), QStringLiteral("AddSum"), QStringLiteral("--dest"), total, QStringLiteral("--link"),
          QStringLiteral("ORD.CLIENT_ID")},
         QStringLiteral("Поле \"Источник\" обязательно к заполнению.")},
        {{QStringLiteral("--type"), QStringLiteral("Mul"), QStringLiteral("--dest"), QStringLiteral("ORD.ORD_SUM"),
          QStringLiteral("--source"), QStringLiteral("ORD.ORD_PAID"), QStringLiteral("--source2"),
          QStringLiteral("ORD.ORD_PAID")},
         QStringLiteral("Поля \"Источник\" и \"Источник 2\" не должны ссылаться на одно поле.")},
        {{QStringLiteral("--type"), QStringLiteral("Add"), QStringLiteral("--dest"), QStringLiteral("ORD.ORD_SUM"),
          QStringLiteral("--source"), QStringLiteral("ORD.ORD_PAID"), QStringLiteral("--source2"),
          QStringLiteral("ORD.ORD_DEBT")},
         QStringLiteral("Поле-приемник уже используется в триггере.")},
        {{QStringLiteral("--type"), QStringLiteral("AddSum"), QStringLiteral("--dest"), total, QStringLiteral("--link"),
          QStringLiteral("ORD.ORD_NUM"), QStringLiteral("--source"), QStringLiteral("ORD.ORD_SUM")},
         QStringLiteral("Поле \"Номер\" объекта \"Заказ\" не является полем связи.")},
        {{QStringLiteral("--type"), QStringLiteral("Sum"), QStringLiteral("--dest"), total},
         QStringLiteral("Тип триггера: значение \"Sum\" не найдено. Допустимые значения: AddSum, DedSum, AddCnt, DedCnt, "
                        "Add, Ded, Mul, Div.")},
        {{QStringLiteral("--type"), QStringLiteral("AddCnt"), QStringLiteral("--dest"), QStringLiteral("CLIENT")},
         QStringLiteral("--dest: ожидается ТАБЛИЦА.СТОЛБЕЦ, указано \"CLIENT\".")},
    };
    // Each refusal goes through add-trigger and must exit with Failed and print its expected
    // message on standard error.
    for (const auto &[args, message] : bad) {
        const DbAdminResult r = RunDbAdmin(QStringList{QStringLiteral("add-trigger"), path} + args);
        EXPECT_EQ(r.code, DbAdmin::Failed) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(message)) << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
    }
    // Refusals write nothing, so both the TRI count and a clean check hold.
    EXPECT_EQ(QueryValue(path, rows).toInt(), before);
    check("refusals");

    // A count and a sum along the link from orders to clients, a replacing rule inside the order row.
    const DbAdminResult cnt = RunDbAdmin({QStringLiteral("add-trigger"), path, QStringLiteral("--type"),
                                          QStringLiteral("AddCnt"), QStringLiteral("--dest"), orders,
                                          QStringLiteral("--link"), QStringLiteral("ORD.CLIENT_ID")});
    ASSERT_EQ(cnt.code, DbAdmin::Ok) << cnt.err.toStdString();
    EXPECT_TRUE(cnt.out.contains(QStringLiteral("\"Прибавить количество\": приемник %1 (\"Заказов\"), связь "
                                                "ORD.CLIENT_ID; существующие данные пересчитаны.")
                                     .arg(orders)))
        << cnt.out.toStdString();
    // The bare column name, taken after the dot of orders.
    const QString col = orders.section(u'.', 1);
    // AddCnt recalculates existing rows at once. The counts of orders per client, in CLIENT_ID
    // order and joined by list(), come out as 2, 1 and 1.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select list(%1) from (select %1 from CLIENT order by CLIENT_ID)").arg(col))
                  .toString(),
              QStringLiteral("2,1,1"));
    const DbAdminResult sum = RunDbAdmin({QStringLiteral("add-trigger"), path, QStringLiteral("--type"),
                                          QStringLiteral("AddSum"), QStringLiteral("--dest"), total,
                                          QStringLiteral("--link"), QStringLiteral("ORD.CLIENT_ID"),
                                          QStringLiteral("--source"), QStringLiteral("ORD.ORD_SUM"),
                                          QStringLiteral("--no-recalc")});
    ASSERT_EQ(sum.code, DbAdmin::Ok) << sum.err.toStdString();
    EXPECT_TRUE(sum.out.contains(QStringLiteral("существующие данные не пересчитывались"))) << sum.out.toStdString();
    // With --no-recalc the new sum field stays null in every client row, so max() returns null.
    EXPECT_TRUE(QueryValue(path, QStringLiteral("select max(%1) from CLIENT").arg(total.section(u'.', 1))).isNull());
    const DbAdminResult div = RunDbAdmin({QStringLiteral("add-trigger"), path, QStringLiteral("--type"),
                                          QStringLiteral("Div"), QStringLiteral("--dest"), half,
                                          QStringLiteral("--source"), QStringLiteral("ORD.ORD_SUM"),
                                          QStringLiteral("--source2"), QStringLiteral("ORD.ORD_PAID"),
                                          QStringLiteral("--order"), QStringLiteral("3")});
    ASSERT_EQ(div.code, DbAdmin::Ok) << div.err.toStdString();
    // half.section(u'.', 1).mid(3) drops the table and the three-letter prefix of the column name
    // to get FLD_ID; ORD.FLD57 gives 57. The query expects FLD_TRIDST1 = 1 on the destination
    // field of the Div rule.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select FLD_TRIDST1 from FLD where FLD_ID = %1")
                                   .arg(half.section(u'.', 1).mid(3)))
                  .toInt(),
              1);
    // --order 3 must be stored as TRI_POS 3 for the trigger whose id the creation message printed.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select TRI_POS from TRI where TRI_ID = %1")
                                   .arg(captured(div.out, QStringLiteral("Создан триггер (\\d+)"))))
                  .toInt(),
              3);
    check("three triggers");

    // Each trigger is dropped by the id taken from its own creation output, and the drop message
    // must start with that id.
    for (const DbAdminResult *r : {&cnt, &sum, &div}) {
        const QString id = captured(r->out, QStringLiteral("Создан триггер (\\d+)"));
        const DbAdminResult drop = RunDbAdmin({QStringLiteral("drop-trigger"), path, id});
        EXPECT_EQ(drop.code, DbAdmin::Ok) << drop.err.toStdString();
        EXPECT_TRUE(drop.out.startsWith(QStringLiteral("Удален триггер ") + id)) << drop.out.toStdString();
    }
    // After the three drops TRI is back at its starting count. The count column sums to 0; sum()
    // gives null when every value is null and toInt reads that as 0 as well, so both an emptied
    // and a zeroed column pass.
    EXPECT_EQ(QueryValue(path, rows).toInt(), before);
    EXPECT_EQ(QueryValue(path, QStringLiteral("select sum(%1) from CLIENT").arg(col)).toInt(), 0);
    check("dropped");

    // Trigger id 1 is refused as a system trigger, with exit code Failed.
    const DbAdminResult sys = RunDbAdmin({QStringLiteral("drop-trigger"), path, QStringLiteral("1")});
    EXPECT_EQ(sys.code, DbAdmin::Failed);
    EXPECT_TRUE(sys.err.contains(QStringLiteral("Системный триггер удалить нельзя."))) << sys.err.toStdString();

    // A rule row deleted by hand leaves its triggers behind: check names them.
    const DbAdminResult again = RunDbAdmin({QStringLiteral("add-trigger"), path, QStringLiteral("--type"),
                                            QStringLiteral("AddCnt"), QStringLiteral("--dest"), orders,
                                            QStringLiteral("--link"), QStringLiteral("ORD.CLIENT_ID")});
    ASSERT_EQ(again.code, DbAdmin::Ok) << again.err.toStdString();
    // Deleting the TRI row directly, without drop-trigger, leaves the rule's database triggers in
    // place. check then returns Differences and names a trigger that no TRI row describes.
    ExecSql(path, QStringLiteral("delete from TRI where TRI_ID = %1")
                      .arg(captured(again.out, QStringLiteral("Создан триггер (\\d+)"))));
    const DbAdminResult left = RunDbAdmin({QStringLiteral("check"), path});
    EXPECT_EQ(left.code, DbAdmin::Differences);
    EXPECT_TRUE(left.out.contains(QStringLiteral("не описан ни одним триггером каталога (TRI)."))) << left.out.toStdString();
}

// The trigger list's confirmation answered No: the destination of a replacing rule keeps its values; answered Yes
// (the default) it is emptied.
TEST(DbAdminTrigger, DropKeepsTheDestinationOnRequest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.fdb"));
    CreateV20Database(path);
    const DbAdminResult f = RunDbAdmin({QStringLiteral("add-field"), path, QStringLiteral("ORD"), QStringLiteral("--name"),
                                        QStringLiteral("Половина"), QStringLiteral("--type"), QStringLiteral("Num184")});
    ASSERT_EQ(f.code, DbAdmin::Ok) << f.err.toStdString();
    const QString half = QStringLiteral("ORD.") + captured(f.out, QStringLiteral("столбец \\w+\\.(FLD\\d+)"));
    const QString filled = QStringLiteral("select count(%1) from ORD").arg(half.section(u'.', 1));
    // Orders with non-zero ORD_PAID. The Div rule must fill at least this many destination values,
    // and ASSERT_GT makes sure the template has some.
    const qint64 rows = QueryValue(path, QStringLiteral("select count(*) from ORD where ORD_PAID <> 0")).toInt();
    ASSERT_GT(rows, 0);
    // The keep pass runs first, so the second pass starts with values the first one left behind
    // and must still end with none.
    for (const bool keep : {true, false}) {
        const DbAdminResult add = RunDbAdmin({QStringLiteral("add-trigger"), path, QStringLiteral("--type"),
                                              QStringLiteral("Div"), QStringLiteral("--dest"), half,
                                              QStringLiteral("--source"), QStringLiteral("ORD.ORD_SUM"),
                                              QStringLiteral("--source2"), QStringLiteral("ORD.ORD_PAID")});
        ASSERT_EQ(add.code, DbAdmin::Ok) << add.err.toStdString();
        // count() counts only non-null values, so before is the number of rows the new rule
        // filled.
        const qint64 before = QueryValue(path, filled).toInt();
        ASSERT_GE(before, rows);
        QStringList args{QStringLiteral("drop-trigger"), path, captured(add.out, QStringLiteral("Создан триггер (\\d+)"))};
        // Only the keep pass passes --keep-values; without it the drop empties the destination and
        // reports a recalculation.
        if (keep)
            args << QStringLiteral("--keep-values");
        const DbAdminResult drop = RunDbAdmin(args);
        ASSERT_EQ(drop.code, DbAdmin::Ok) << drop.err.toStdString();
        // keep = true: the filled count stays at before; keep = false: no destination value is
        // left.
        EXPECT_EQ(QueryValue(path, filled).toInt(), keep ? before : 0) << keep;
        EXPECT_TRUE(drop.out.contains(keep ? QStringLiteral("значения поля-приемника оставлены как есть")
                                           : QStringLiteral("существующие данные пересчитаны")))
            << drop.out.toStdString();
    }
    // After both passes no rule remains, and check must still find the catalogue in step with the
    // schema.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("check"), path}).code, DbAdmin::Ok);
}
