#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Arg(const char *AText)
{
    return QString::fromUtf8(AText);
}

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
    const DbAdminResult all = RunDbAdmin({Arg("history"), path, Arg("CLIENT"), Arg("2")});
    ASSERT_EQ(all.code, DbAdmin::Ok) << all.err.toStdString();
    const QStringList lines = all.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << all.out.toStdString();
    EXPECT_EQ(lines[0], Arg("Когда\tКто\tДействие\tЗапись\tПоле\tБыло\tСтало"));
    const QStringList cells = lines[1].split(u'\t');
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells[1], Arg("SYSDBA"));
    EXPECT_EQ(cells[2], Arg("Изменение"));
    EXPECT_EQ(cells[3], Arg("2"));
    EXPECT_EQ(cells[5], Arg("+7 495 555-22-33"));
    EXPECT_EQ(cells[6], Arg("+7 000"));

    // A user without rights on clients sees nothing; an unknown row key or date is refused in words.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                                 "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    const DbAdminResult clerk = RunDbAdmin({Arg("history"), path, Arg("CLIENT"), Arg("--as"), Arg("clerk")});
    ASSERT_EQ(clerk.code, DbAdmin::Ok) << clerk.err.toStdString();
    EXPECT_EQ(clerk.out.split(u'\n', Qt::SkipEmptyParts).size(), 1) << clerk.out.toStdString();
    const DbAdminResult badDate = RunDbAdmin({Arg("history"), path, Arg("CLIENT"), Arg("--since"), Arg("32.13.2024")});
    EXPECT_EQ(badDate.code, 2);
    EXPECT_TRUE(badDate.err.contains(Arg("Неверная дата \"32.13.2024\""))) << badDate.err.toStdString();

    // Purging before a date far ahead removes everything.
    const DbAdminResult purge = RunDbAdmin({Arg("history-purge"), path, Arg("--before"), Arg("2999-01-01")});
    ASSERT_EQ(purge.code, DbAdmin::Ok) << purge.err.toStdString();
    EXPECT_TRUE(purge.out.contains(Arg("Удалено строк истории: 1."))) << purge.out.toStdString();
    EXPECT_EQ(HistRows(path), 0);
}

TEST(DbAdminHistory, TheSwitchFollowsObjectsAndFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("switch.fdb"));
    CreateV20Database(path);
    const DbAdminResult obj = RunDbAdmin({Arg("add-object"), path, Arg("--name"), Arg("Склад"), Arg("--history")});
    ASSERT_EQ(obj.code, DbAdmin::Ok) << obj.err.toStdString();
    const QString table = QueryValue(path, QStringLiteral("select OBJ_TABLE from OBJ where OBJ_NAME = 'Склад'")).toString();
    const DbAdminResult fld = RunDbAdmin({Arg("add-field"), path, table, Arg("--name"), Arg("Адрес"), Arg("--type"),
                                          Arg("Str"), Arg("--size"), Arg("40")});
    ASSERT_EQ(fld.code, DbAdmin::Ok) << fld.err.toStdString();
    const QString column = QueryValue(path, QStringLiteral("select F.FLD_FIELD from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID "
                                                    "where O.OBJ_NAME = 'Склад' and F.FLD_NAME = 'Адрес'")).toString();
    ExecSql(path, QStringLiteral("insert into %1 (%2, %3) values (1, 'Тверь')")
                      .arg(table, QueryValue(path, QStringLiteral("select F.FLD_FIELD from FLD F join OBJ O on "
                                                                  "O.OBJ_ID = F.OBJ_ID where O.OBJ_NAME = 'Склад' "
                                                                  "and F.FLDTYPE_ID = 1")).toString(),
                           column));
    EXPECT_EQ(HistRows(path, QStringLiteral("where HIST_KIND = 'I' and HIST_NEW = 'Тверь'")), 1)
        << "a field added later is recorded";

    // Dropping the field lets go of it in the trigger; the history written stays.
    const DbAdminResult drop = RunDbAdmin({Arg("drop-field"), path, table, column});
    ASSERT_EQ(drop.code, DbAdmin::Ok) << drop.err.toStdString();
    EXPECT_EQ(HistRows(path, QStringLiteral("where HIST_NEW = 'Тверь'")), 1);

    const DbAdminResult off = RunDbAdmin({Arg("history-off"), path, table});
    ASSERT_EQ(off.code, DbAdmin::Ok) << off.err.toStdString();
    EXPECT_TRUE(QueryValue(path, QStringLiteral("select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with "
                                                "'HIST_' and RDB$RELATION_NAME = '%1'").arg(table))
                    .isEmpty());
    const qint64 before = HistRows(path);
    ExecSql(path, QStringLiteral("delete from %1").arg(table));
    EXPECT_EQ(HistRows(path), before) << "off: nothing more is recorded, nothing is lost";

    const DbAdminResult on = RunDbAdmin({Arg("history-on"), path, Arg("ORD")});
    ASSERT_EQ(on.code, DbAdmin::Ok) << on.err.toStdString();
    EXPECT_TRUE(on.out.contains(Arg("история изменений ведется"))) << on.out.toStdString();
}
