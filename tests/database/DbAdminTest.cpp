/*
 * Tests the schema check, the SQL script splitter and the dbadmin command line against throwaway
 * Firebird databases in temporary directories. The SchemaCheck cases plant one change in a fresh
 * database and expect exactly one matching report line. The DbAdmin tests go through RunDbAdmin
 * and judge the exit code, the text on standard output or error, and values read back with
 * InfoValue. The upgrade test chains create, upgrade and check on one file, so each step depends
 * on the one before it.
 */
#include "client/core/DB.h"
#include "database/lib/DbAdmin.h"
#include "database/lib/SchemaCheck.h"
#include "database/lib/SqlScript.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/support/Printers.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens the file with the test connection parameters, runs the full comparison and closes the
// connection before returning, so the file is free for the next case. The result holds one line
// per difference and is empty when catalogue and schema agree.
QStringList check(const QString &path)
{
    FbDatabase db;
    db.setDatabaseName(path);
    db.setParams(TestDbParams());
    db.open();
    const QStringList diffs = SchemaCheck(db).Run();
    db.close();
    return diffs;
}

} // namespace

TEST(SchemaCheck, FindsEveryPlantedDifference)
{
    // Each case pairs one SQL statement that breaks the agreement between catalogue and schema
    // with a fragment of the single report line it must cause.
    const struct {
        const char *plant;
        const char *report;  // a part of the one line expected
    } cases[] = {
        {"alter table GOODS drop GOODS_ART", "(GOODS.GOODS_ART): нет столбца"},
        {"alter table CLIENT alter CLIENT_PHONE type varchar(60)", "ожидается varchar(50) UTF8 UNICODE_CI, в базе varchar(60)"},
        {"alter table CLIENT add CLIENT_FAX varchar(20)", "Столбец CLIENT.CLIENT_FAX не описан"},
        {"update FLD set FLD_NOTNULL = 1 where FLD_FIELD = 'CLIENT_PHONE'", "(CLIENT.CLIENT_PHONE): в каталоге обязательное"},
        {"update FLD set FLD_DEF0 = 0 where FLD_FIELD = 'ORD_SUM'", "(ORD.ORD_SUM): в базе \"default 0\""},
        {"update FLD set FLDTYPE_ID = 4 where FLD_FIELD = 'GOODS_PRICE'", "ожидается INTEG, в базе NUM182"},
        {"alter table ORDLINE drop constraint FK_ORDLINE_GOODS_ID", "нет внешнего ключа FK_ORDLINE_GOODS_ID"},
        {"update DEP set FKRULE_ID = 1 where DEP_ID = 4", "правило удаления CASCADE, в каталоге NO ACTION"},
        {"drop sequence PAYMENT_ID", "нет последовательности PAYMENT_ID"},
        {"create table STRAY (STRAY_ID integer)", "Таблица STRAY не описана"},
        {"update CTRL set CTRL_RGT = 5 where CRD_ID = 14 and CTRL_LFT = 2", "Карточка 14: нарушена структура"},
        {"update TBLIT set TBLIT_LFT = 30 where TBL_ID = 40 and TBLIT_LFT = 2", "Таблица 40: нарушена структура"},
        {"update GOODGRP set GOODGRP_RGT = 4 where GOODGRP_ID = 2", "Иерархия GOODGRP"},
        {"insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_NAME) values (99, 'Money', 'Деньги')",
         "идентификатор \"Money\" неизвестен"},
        {"drop trigger ORDLINE_SUM_ORD_SUM_38AU", "нет триггера ORDLINE_SUM_ORD_SUM_38AU"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plant);
        // A new temporary database per case keeps the plants from adding up, so every case starts
        // from a file that checks clean.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.fdb"));
        CreateV20Database(path);
        ExecSql(path, QString::fromUtf8(c.plant));
        const QStringList diffs = check(path);
        // ASSERT stops the whole test at the first case that reports no line or more than one,
        // printing every line found; the SCOPED_TRACE above names the planted statement.
        ASSERT_EQ(diffs.size(), 1) << diffs.join(u'\n').toStdString();
        EXPECT_TRUE(diffs[0].contains(QString::fromUtf8(c.report))) << diffs[0].toStdString();
    }
}

TEST(SchemaCheck, NestedSets)
{
    using Set = QList<std::pair<qint64, qint64>>;
    // The expected results follow these rules: the numbers run from 1 to twice the node count with
    // no repeats, and each node spans an odd width. {1,6},{2,3},{4,5} uses 1..6 for three nodes,
    // and the four-node chain is listed out of order to show that input order does not matter. The
    // last invalid case has three nodes but a root ending at 4, and it uses 4 twice.
    const struct {
        Set nodes;
        bool valid;
    } cases[] = {
        {{}, true},
        {{{1, 2}}, true},
        {{{1, 6}, {2, 3}, {4, 5}}, true},
        {{{4, 5}, {1, 8}, {2, 7}, {3, 6}}, true},
        {{{1, 6}, {2, 3}}, false},          // the root's RGT does not count the nodes
        {{{1, 6}, {2, 5}, {3, 6}}, false},  // a number used twice
        {{{1, 6}, {2, 4}, {5, 5}}, false},  // a node of even width
        {{{1, 8}, {2, 5}, {4, 7}, {3, 6}}, false},  // overlapping siblings
        {{{2, 3}, {4, 5}, {1, 4}}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SchemaCheck::ValidNestedSet(c.nodes), c.valid);
}

TEST(SqlScript, SplitsStatementsAtTheCurrentTerminator)
{
    // The script mixes a line comment, a block comment, a semicolon inside a quoted literal and a
    // set term block. The trigger body keeps its inner semicolon because ^ ends statements until
    // the terminator is set back.
    const SqlScript s(QStringLiteral("-- heading\n"
                                     "create table T (A integer); insert into T values (';');\n"
                                     "commit;\n"
                                     "set term ^ ;\n"
                                     "create trigger X for T before insert as begin NEW.A = 1; end^\n"
                                     "set term ; ^\n"
                                     "/* tail */ select 1 from RDB$DATABASE;"));
    // The expected list has neither the comments nor the two set term commands, and every
    // statement has lost its terminator.
    EXPECT_EQ(s.Statements(),
              (QStringList{QStringLiteral("create table T (A integer)"), QStringLiteral("insert into T values (';')"),
                           QStringLiteral("commit"),
                           QStringLiteral("create trigger X for T before insert as begin NEW.A = 1; end"),
                           QStringLiteral("select 1 from RDB$DATABASE")}));
}

TEST(DbAdmin, CreateUpgradeCheckOnANewFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.fdb"));
    // create refuses an existing file (see ExitCodes), so it gets a path in the fresh directory
    // that does not exist yet.
    DbAdminResult r = RunDbAdmin({QStringLiteral("create"), path});
    ASSERT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
    // A new file starts at version 1 in its info record, which fixes how many upgrade steps
    // follow.
    EXPECT_EQ(InfoValue(path, QStringLiteral("dbver")), QStringLiteral("1"));
    // The client (and ./run) upgrade by themselves: the output asks for no step of the user's.
    EXPECT_FALSE(r.out.contains(QStringLiteral("dbadmin upgrade"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Клиент обновит её до текущей версии при первом подключении.")));

    r = RunDbAdmin({QStringLiteral("upgrade"), path});
    ASSERT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
    const int last = TDB::DbVersion;
    // From version 1 to TDB::DbVersion there are last - 1 steps, one report line each. If last
    // were 20, the output would hold 19 such lines and end with "версия 19 -> 20 (шаг 19 из 19)",
    // since both %1 take last - 1.
    EXPECT_EQ(r.out.count(QStringLiteral("Обновление: версия")), last - 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Обновление: версия %1 -> %2 (шаг %1 из %1)").arg(last - 1).arg(last)));
    EXPECT_EQ(InfoValue(path, QStringLiteral("dbver")), QString::number(last));

    // The check runs on the upgraded file, so it passes only if the upgrade chain ends in a schema
    // the catalogue describes.
    r = RunDbAdmin({QStringLiteral("check"), path});
    EXPECT_EQ(r.code, DbAdmin::Ok) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Каталог соответствует схеме базы.")));
}

TEST(DbAdmin, ExitCodes)
{
    QTemporaryDir dir;
    const QString v20 = dir.filePath(QStringLiteral("v20.fdb"));
    // Two files from the same template: v20 stays untouched, while broken loses one column so that
    // check finds exactly one difference.
    CreateV20Database(v20);
    const QString broken = dir.filePath(QStringLiteral("broken.fdb"));
    CreateV20Database(broken);
    ExecSql(broken, QStringLiteral("alter table GOODS drop GOODS_UNIT"));

    const struct {
        QStringList args;
        int code;
        const char *text;  // in the output or the error output
    } cases[] = {
        {{QStringLiteral("--help")}, DbAdmin::Ok, "Использование: dbadmin"},
        {{}, DbAdmin::Usage, "Не указана команда."},
        {{QStringLiteral("check")}, DbAdmin::Usage, "Не указано место базы."},
        {{QStringLiteral("drop"), v20}, DbAdmin::Usage, "Неверные параметры"},
        {{QStringLiteral("create"), v20}, DbAdmin::Failed, "уже существует"},
        {{QStringLiteral("check"), dir.filePath(QStringLiteral("none.fdb"))}, DbAdmin::Failed, "Ошибка:"},
        {{QStringLiteral("check"), broken}, DbAdmin::Differences, "Найдено расхождений: 1."},
        {{QStringLiteral("upgrade"), v20}, DbAdmin::Ok, "обновление не требуется"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const DbAdminResult r = RunDbAdmin(c.args);
        EXPECT_EQ(r.code, c.code);
        // Usage messages and errors may go to either stream, so the text is searched in both
        // joined.
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.text))) << (r.out + r.err).toStdString();
    }
}

TEST(DbAdmin, AFailedStepIsReportedWithItsCause)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fdb"));
    // The failing step is the one from 19 to 20, as the expected message names, so the upgrade
    // starts right before it.
    CreateDatabaseAtVersion(path, 19);
    // The step expects the caption field of controls under its shipped key.
    ExecSql(path, QStringLiteral("update FLD set FLD_ID = 9999 where FLD_ID = 29"));
    const DbAdminResult r = RunDbAdmin({QStringLiteral("upgrade"), path});
    EXPECT_EQ(r.code, DbAdmin::Failed);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Ошибка при обновлении базы данных c версии 19 на версию 20.")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("В таблице \"FLD\" обновилось не 1 записей, а 0 записей.")))
        << r.err.toStdString();
    // After the failed step the UpdateStatus info value must read 0.
    EXPECT_EQ(InfoValue(path, QStringLiteral("UpdateStatus")), QStringLiteral("0"));
}
