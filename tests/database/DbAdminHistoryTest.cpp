/*
 * Runs the dbadmin tool on fresh copies of the sample database and checks its change history
 * commands. history prints recorded changes as tab-separated lines limited by the rights of the
 * --as user, history-purge deletes rows older than a date, and add-object --history, history-on
 * and history-off create or remove the HIST_ triggers. check reports every trigger that disagrees
 * with an object's history switch. Each test builds its own database in a temporary directory,
 * damages or changes it with plain SQL through ExecSql, and reads the outcome back through
 * QueryValue, mostly as counts of the HIST table.
 */
#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 source literal into a QString, so Cyrillic arguments and expected messages compare
// as text.
QString Arg(const char *AText)
{
    return QString::fromUtf8(AText);
}

// Counts rows of HIST in the database at APath. AWhere is appended verbatim after the table name,
// so it must be empty, which counts every row, or begin with "where".
qint64 HistRows(const QString &APath, const QString &AWhere = QString())
{
    return QueryValue(APath, QStringLiteral("select count(*) from HIST ") + AWhere).toInt();
}

} // namespace

TEST(DbAdminHistory, ChangesFromAnyPathArePrintedAsThePersonMaySeeThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.fdb"));
    CreateV20Database(path);
    // Plain SQL, as another program writes it.
    ExecSql(path, QStringLiteral("update CLIENT set CLIENT_PHONE = '+7 000' where CLIENT_ID = 2"));
    // The update above is the only change of client 2, so the listing holds just the header and
    // one row. Of the seven columns, index 5 is the value the sample held and index 6 the one just
    // written.
    const DbAdminResult all = RunDbAdmin({Arg("history"), path, Arg("CLIENT"), Arg("2")});
    ASSERT_EQ(all.code, DbAdmin::Ok) << all.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so the size counts real lines
    // only.
    const QStringList lines = all.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << all.out.toStdString();
    EXPECT_EQ(lines[0], Arg("Когда\tКто\tДействие\tЗапись\tПоле\tБыло\tСтало"));
    const QStringList cells = lines[1].split(u'\t');
    ASSERT_EQ(cells.size(), 7);
    // The author column shows SYSDBA for a change made through plain SQL, not by a user of the
    // client.
    EXPECT_EQ(cells[1], Arg("SYSDBA"));
    EXPECT_EQ(cells[2], Arg("Изменение"));
    EXPECT_EQ(cells[3], Arg("2"));
    EXPECT_EQ(cells[5], Arg("+7 495 555-22-33"));
    EXPECT_EQ(cells[6], Arg("+7 000"));

    // A user without rights on clients sees nothing; an unknown row key or date is refused in words.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                                 "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    // The new clerk gets no rights row on CLIENT. The command still succeeds, but only the header
    // line is printed.
    const DbAdminResult clerk = RunDbAdmin({Arg("history"), path, Arg("CLIENT"), Arg("--as"), Arg("clerk")});
    ASSERT_EQ(clerk.code, DbAdmin::Ok) << clerk.err.toStdString();
    EXPECT_EQ(clerk.out.split(u'\n', Qt::SkipEmptyParts).size(), 1) << clerk.out.toStdString();
    // Day 32 and month 13 are both out of range. The run ends with code 2, and the message quotes
    // the rejected text.
    const DbAdminResult badDate = RunDbAdmin({Arg("history"), path, Arg("CLIENT"), Arg("--since"), Arg("32.13.2024")});
    EXPECT_EQ(badDate.code, 2);
    EXPECT_TRUE(badDate.err.contains(Arg("Неверная дата \"32.13.2024\""))) << badDate.err.toStdString();

    // Purging before a date far ahead removes everything.
    const DbAdminResult purge = RunDbAdmin({Arg("history-purge"), path, Arg("--before"), Arg("2999-01-01")});
    // A cutoff in 2999 lies after every recorded change. Only the one row from the update above
    // exists at this point, so the report says 1 and the table ends empty.
    ASSERT_EQ(purge.code, DbAdmin::Ok) << purge.err.toStdString();
    EXPECT_TRUE(purge.out.contains(Arg("Удалено строк истории: 1."))) << purge.out.toStdString();
    EXPECT_EQ(HistRows(path), 0);
}

// Checks that the history trigger of an object covers a field added after history was switched on.
// It also checks that dropping that field leaves its recorded rows, and that history-off removes
// the trigger without deleting any history.
TEST(DbAdminHistory, TheSwitchFollowsObjectsAndFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("switch.fdb"));
    CreateV20Database(path);
    // The object's table name is generated by add-object, so it is read back from OBJ.OBJ_TABLE
    // instead of being written here.
    const DbAdminResult obj = RunDbAdmin({Arg("add-object"), path, Arg("--name"), Arg("Склад"), Arg("--history")});
    ASSERT_EQ(obj.code, DbAdmin::Ok) << obj.err.toStdString();
    const QString table = QueryValue(path, QStringLiteral("select OBJ_TABLE from OBJ where OBJ_NAME = 'Склад'")).toString();
    const DbAdminResult fld = RunDbAdmin({Arg("add-field"), path, table, Arg("--name"), Arg("Адрес"), Arg("--type"),
                                          Arg("Str"), Arg("--size"), Arg("40")});
    ASSERT_EQ(fld.code, DbAdmin::Ok) << fld.err.toStdString();
    // The generated column of the new field is found by the object's name and the field's name in
    // FLD.
    const QString column = QueryValue(path, QStringLiteral("select F.FLD_FIELD from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID "
                                                    "where O.OBJ_NAME = 'Склад' and F.FLD_NAME = 'Адрес'")).toString();
    // The insert fills the object's field whose FLDTYPE_ID is 1 with 1, and the new address column
    // with 'Тверь'.
    ExecSql(path, QStringLiteral("insert into %1 (%2, %3) values (1, 'Тверь')")
                      .arg(table, QueryValue(path, QStringLiteral("select F.FLD_FIELD from FLD F join OBJ O on "
                                                                  "O.OBJ_ID = F.OBJ_ID where O.OBJ_NAME = 'Склад' "
                                                                  "and F.FLDTYPE_ID = 1")).toString(),
                           column));
    // An 'I' row holding the new address proves that the trigger was regenerated for the field
    // added after history was switched on.
    EXPECT_EQ(HistRows(path, QStringLiteral("where HIST_KIND = 'I' and HIST_NEW = 'Тверь'")), 1)
        << "a field added later is recorded";

    // Dropping the field lets go of it in the trigger; the history written stays.
    const DbAdminResult drop = RunDbAdmin({Arg("drop-field"), path, table, column});
    // The same single row is still there after drop-field, so regenerating the trigger without the
    // column keeps what was already recorded.
    ASSERT_EQ(drop.code, DbAdmin::Ok) << drop.err.toStdString();
    EXPECT_EQ(HistRows(path, QStringLiteral("where HIST_NEW = 'Тверь'")), 1);

    const DbAdminResult off = RunDbAdmin({Arg("history-off"), path, table});
    ASSERT_EQ(off.code, DbAdmin::Ok) << off.err.toStdString();
    // No trigger named HIST_... may remain on the object's table in the Firebird system table
    // RDB$TRIGGERS.
    EXPECT_TRUE(QueryValue(path, QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with "
                                                "'HIST_' and RDB$RELATION_NAME = '%1'").arg(table))
                    .isEmpty());
    // The delete runs with history off. An unchanged count shows both that no new rows are written
    // and that no old ones are removed.
    const qint64 before = HistRows(path);
    ExecSql(path, QStringLiteral("delete from %1").arg(table));
    EXPECT_EQ(HistRows(path), before) << "off: nothing more is recorded, nothing is lost";

    // history-on takes the table name ORD and reports in its output that history is now kept.
    const DbAdminResult on = RunDbAdmin({Arg("history-on"), path, Arg("ORD")});
    ASSERT_EQ(on.code, DbAdmin::Ok) << on.err.toStdString();
    EXPECT_TRUE(on.out.contains(Arg("история изменений ведется"))) << on.out.toStdString();
}

TEST(DbAdminHistory, CheckFindsHistoryTriggersOutOfStepWithTheSwitchAndTheCommandsRepairThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.fdb"));
    CreateV20Database(path);
    // The untouched sample must check clean first, so every later Differences result comes only
    // from the damage of the current case.
    const DbAdminResult clean = RunDbAdmin({Arg("check"), path});
    ASSERT_EQ(clean.code, DbAdmin::Ok) << clean.out.toStdString();

    // Template for an empty history trigger (the %1 name, on the %2 table) that records nothing.
    // The cases use it to stand in for a trigger that no longer matches its object's fields.
    const QString trigger = QStringLiteral("create or alter trigger %1 for %2 active after insert or update or delete "
                                           "position 32000 as begin end");
    struct Case
    {
        // Label shown by SCOPED_TRACE when an expectation in this case fails.
        const char *what;
        QStringList damage;  // plain SQL, as a careless script would do it
        QString report;      // the one line check prints
        QStringList repair;  // the command that puts it right
    };
    // The cases run in order on one database, and each is repaired and rechecked before the next.
    // Cases three and four both touch object 32: history-on re-creates the deactivated HIST_32,
    // then the switch is turned off while that trigger stays. The last case has no repair command
    // because check suggests SQL for it.
    const QList<Case> cases{
        {"the switch on, the trigger gone",
         {QStringLiteral("drop trigger HIST_16")},
         Arg("Объект 16 (ORD): включено \"Вести историю\", но нет триггера истории HIST_16: изменения записей не "
             "попадают в историю. Его создаст команда dbadmin history-on ") + path + Arg(" ORD"),
         {Arg("history-on"), path, Arg("ORD")}},
        {"the switch on, the trigger made for other fields",
         {trigger.arg(QStringLiteral("HIST_14"), QStringLiteral("CLIENT"))},
         Arg("Объект 14 (CLIENT): триггер истории HIST_14 не соответствует полям объекта (устарел): изменения "
             "записываются не по всем полям или с ошибкой. Его пересоздаст команда dbadmin history-on ") + path +
             Arg(" CLIENT"),
         {Arg("history-on"), path, Arg("CLIENT")}},
        {"the switch on, the trigger switched off",
         {QStringLiteral("alter trigger HIST_32 inactive")},
         Arg("Объект 32 (PAYMENT): триггер истории HIST_32 отключен: изменения записей не попадают в историю. Его "
             "пересоздаст команда dbadmin history-on ") + path + Arg(" PAYMENT"),
         {Arg("history-on"), path, Arg("PAYMENT")}},
        {"the switch off, the trigger left",
         {QStringLiteral("update OBJ set OBJ_HIST = 0 where OBJ_ID = 32")},
         Arg("Объект 32 (PAYMENT): история выключена, но триггер истории HIST_32 остался и продолжает записывать "
             "изменения. Его удалит команда dbadmin history-off ") + path + Arg(" PAYMENT"),
         {Arg("history-off"), path, Arg("PAYMENT")}},
        {"a trigger of an object that is gone",
         {trigger.arg(QStringLiteral("HIST_999"), QStringLiteral("GOODS"))},
         Arg("Триггер истории HIST_999 (таблица GOODS) остался от удаленного объекта 999; удалите его: drop trigger "
             "HIST_999"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Applies this case's damage on top of the state left by the previous case, which has
        // already been repaired.
        for (const QString &sql : c.damage)
            ExecSql(path, sql);
        const DbAdminResult found = RunDbAdmin({Arg("check"), path});
        EXPECT_EQ(found.code, DbAdmin::Differences);
        // Exactly two lines are expected: this case's report and a count of 1, so check must find
        // no other differences.
        EXPECT_EQ(found.out.split(u'\n', Qt::SkipEmptyParts),
                  (QStringList{c.report, Arg("Найдено расхождений: 1.")}));
        if (c.repair.isEmpty()) {
            // The loop runs the drop trigger statement that check's report suggests.
            ExecSql(path, QStringLiteral("drop trigger HIST_999"));
        } else {
            const DbAdminResult fixed = RunDbAdmin(c.repair);
            ASSERT_EQ(fixed.code, DbAdmin::Ok) << fixed.err.toStdString();
        }
        // A clean check after the repair shows the repair removed the difference and added no new
        // one.
        const DbAdminResult again = RunDbAdmin({Arg("check"), path});
        EXPECT_EQ(again.code, DbAdmin::Ok) << again.out.toStdString();
    }
    // The repaired triggers record again.
    ExecSql(path, QStringLiteral("update ORD set ORD_NOTE = 'снова' where ORD_ID = 3"));
    // ORD's trigger HIST_16 was dropped in the first case and re-created by history-on. That
    // re-created trigger must write exactly one row for this update.
    EXPECT_EQ(HistRows(path, QStringLiteral("where HIST_NEW = 'снова'")), 1);
}
