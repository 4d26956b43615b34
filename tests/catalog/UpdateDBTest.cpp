/*
 * Tests the catalog upgrade of databases built at a chosen version, and the constraints, triggers
 * and rows that the version-20 catalog ships. Each helper opens the file with an attachment of its
 * own for one call: exec commits statements one by one, scalar reads one value, and check returns
 * the schema differences. connect attaches a gateway with the upgrade installed and returns its
 * progress reports. Upgrade tests compare the dbver and UpdateStatus info values, the progress and
 * the schema differences around a connect. Catalog tests plant rows with exec and read results
 * with scalar. Every test builds a fresh Db, so no file is shared.
 */
#include "client/catalog/UpdateDB.h"
#include "client/core/DB.h"
#include "database/lib/SchemaCheck.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Lets gtest print a QStringList as one bracketed line. Example: {"a", "b"} prints as [a | b].
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

using Progress = std::tuple<int, int, int>;

// A database file of its own in a temporary folder.
struct Db
{
    // dir is declared before path, so the folder exists when path is built from it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("t.fdb"));
};

// Runs statements on the file, each committed.
void exec(const QString &path, const QStringList &sql)
{
    FbDatabase db;
    db.setDatabaseName(path);
    db.setParams(TestDbParams());
    db.open();
    // Each statement runs in a transaction of its own. A statement that throws leaves the earlier
    // ones committed, and the exception leaves exec, where tests catch it as EFbError.
    for (const QString &s : sql) {
        FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
        FbTransactionGuard g(tr);
        FbStatement q(db, &tr);
        q.setParamCheck(false);
        q.setSQL(s);
        q.execQuery();
        g.commit();
    }
    db.close();
}

// Returns the first column of the first row, or a null Variant when the query yields no rows.
Variant scalar(const QString &path, const QString &sql)
{
    FbDatabase db;
    db.setDatabaseName(path);
    db.setParams(TestDbParams());
    db.open();
    Variant v;
    {
        // The inner scope ends the statement, guard and transaction before the database is closed.
        FbTransaction tr(db, {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        FbTransactionGuard g(tr);
        FbStatement q(db, &tr);
        q.setSQL(sql);
        q.execQuery();
        v = q.eof() ? Variant::null() : q.field(0);
        q.close();
    }
    db.close();
    return v;
}

// An empty list means the catalog and the physical schema agree.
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

// Connects a gateway with the catalog upgrade installed; returns the progress reports.
std::vector<Progress> connect(const QString &path)
{
    std::vector<Progress> progress;
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(path);
    InstallCatalogUpgrade(db);
    // One (min, max, pos) tuple is appended per report. A throw from Connect leaves this function
    // before Disconnect, and the tests that expect a failure catch it around the call.
    db.NotifyPosition = [&](int min, int max, int pos) { progress.emplace_back(min, max, pos); };
    db.Connect();
    db.Disconnect();
    return progress;
}

std::string message(const std::exception_ptr &e)
{
    return ErrorMessage(e).toStdString();
}

// One tuple per step, with pos running from `from` to DbVersion - 1. Example: from = DbVersion - 1
// gives the single tuple (DbVersion - 1, DbVersion, DbVersion - 1), and from = DbVersion gives
// none.
std::vector<Progress> expectedProgress(int from)
{
    std::vector<Progress> p;
    for (int v = from; v < TDB::DbVersion; ++v)
        p.emplace_back(from, TDB::DbVersion, v);
    return p;
}

} // namespace

TEST(UpdateDB, UpgradesTheTemplateToVersion20AndTheCatalogMatchesTheSchema)
{
    Db d;
    CreateV1Database(d.path);
    // From version 1 every step reports once. After success the status is "0", the schema check is
    // empty, and a second connect reports nothing.
    EXPECT_EQ(connect(d.path), expectedProgress(1));
    EXPECT_EQ(InfoValue(d.path, QStringLiteral("dbver")), QString::number(TDB::DbVersion));
    EXPECT_EQ(InfoValue(d.path, QStringLiteral("UpdateStatus")), QStringLiteral("0"));
    EXPECT_EQ(check(d.path), QStringList());
    EXPECT_TRUE(connect(d.path).empty()) << "a current database is not upgraded again";
}

TEST(UpdateDB, StartsFromAnIntermediateVersionAndRunsOnlyTheRemainingSteps)
{
    // The last version before the current one runs exactly one step.
    for (int from : {2, 10, 14, 18, 19, TDB::DbVersion - 1}) {
        SCOPED_TRACE(from);
        Db d;
        CreateDatabaseAtVersion(d.path, from);
        EXPECT_EQ(InfoValue(d.path, QStringLiteral("dbver")), QString::number(from));
        EXPECT_EQ(connect(d.path), expectedProgress(from));
        EXPECT_EQ(InfoValue(d.path, QStringLiteral("dbver")), QString::number(TDB::DbVersion));
        EXPECT_EQ(InfoValue(d.path, QStringLiteral("UpdateStatus")), QStringLiteral("0"));
    }
}

TEST(UpdateDB, EveryIntermediateVersionKeepsTheCatalogInStepWithTheSchema)
{
    // Each version is built as it is, with no upgrade, and must already pass the schema check.
    for (int version = 1; version <= 20; ++version) {
        SCOPED_TRACE(version);
        Db d;
        CreateDatabaseAtVersion(d.path, version);
        QStringList diffs = check(d.path);
        // The rights added by the steps to versions 3 and 4 are described with "default 0" at once; their
        // columns get that default only with the step to version 6.
        if (version >= 3 && version <= 5)
            diffs.removeIf([](const QString &d) {
                return (d.contains(QStringLiteral("UOA.UOA_IMPORT")) || d.contains(QStringLiteral("UOA.UOA_EXPORT"))) &&
                       d.contains(QStringLiteral("default 0"));
            });
        EXPECT_EQ(diffs, QStringList());
    }
}

TEST(UpdateDB, AFailingStepLeavesItsVersionAndTellsWhetherItCommittedPartOfItsWork)
{
    // plant runs before connecting so that the step from 14 to 15 fails at a chosen point. status
    // is the UpdateStatus that must remain afterwards.
    const struct {
        const char *what;
        QStringList plant;
        const char *status;
    } cases[] = {
        // The step's first statement that fails: creating the access table that already exists.
        {"before its first commit", {QStringLiteral("create table ACCF (X integer)")}, "0"},
        // After the step committed the new columns, giving the filters their level fails.
        {"after its first commit",
         {QStringLiteral("create exception E_PLANTED 'planted'"),
          QStringLiteral("create trigger PLANTED for FLTR before update as begin exception E_PLANTED; end")},
         "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Db d;
        CreateDatabaseAtVersion(d.path, 14);
        exec(d.path, c.plant);
        try {
            connect(d.path);
            // Reached only if connect returned normally.
            ADD_FAILURE() << "the upgrade did not fail";
        } catch (...) {
            EXPECT_EQ(message(std::current_exception()), "Ошибка при обновлении базы данных c версии 14 на версию 15.");
        }
        // In both cases dbver stays at 14. Only UpdateStatus tells them apart: "0" when nothing of
        // the step was committed, and "2" when its first commit went through.
        EXPECT_EQ(InfoValue(d.path, QStringLiteral("dbver")), QStringLiteral("14"));
        EXPECT_EQ(InfoValue(d.path, QStringLiteral("UpdateStatus")), QString::fromLatin1(c.status));
    }
}

TEST(UpdateDB, TheClientRefusesADatabaseBrokenByAFailedStep)
{
    Db d;
    CreateDatabaseAtVersion(d.path, 14);
    exec(d.path, {QStringLiteral("create exception E_PLANTED 'planted'"),
                  QStringLiteral("create trigger PLANTED for FLTR before update as begin exception E_PLANTED; end")});
    // The first connect runs the failing step and leaves UpdateStatus at a nonzero value. The
    // second connect must refuse the database with a different message rather than run the step
    // again.
    EXPECT_ANY_THROW(connect(d.path));
    try {
        connect(d.path);
        ADD_FAILURE() << "the broken database was accepted";
    } catch (...) {
        EXPECT_EQ(message(std::current_exception()), "База испорчена последним обновлением. Обратитесь к разработчикам.");
    }
}

TEST(UpdateDB, AnotherAttachmentBlocksTheUpgradeAndNothingChanges)
{
    // Both versions need an upgrade. Status and FLD count are read beforehand so that any partial
    // change shows afterwards.
    for (int version : {1, 19}) {
        SCOPED_TRACE(version);
        Db d;
        CreateDatabaseAtVersion(d.path, version);
        const QString status = InfoValue(d.path, QStringLiteral("UpdateStatus"));
        const Variant fields = scalar(d.path, QStringLiteral("select count(*) from FLD"));
        // A plain attachment stays open across connect and is closed before the checks read the
        // file again.
        FbDatabase other;
        other.setDatabaseName(d.path);
        other.setParams(TestDbParams());
        other.open();
        try {
            connect(d.path);
            ADD_FAILURE() << "the upgrade ran beside another attachment";
        } catch (...) {
            EXPECT_EQ(message(std::current_exception()),
                      "Требуется обновление базы, но это невозможно, т.к. обнаружены другие подключения к базе.");
        }
        other.close();
        EXPECT_EQ(InfoValue(d.path, QStringLiteral("dbver")), QString::number(version));
        EXPECT_EQ(InfoValue(d.path, QStringLiteral("UpdateStatus")), status);
        EXPECT_EQ(scalar(d.path, QStringLiteral("select count(*) from FLD")), fields);
    }
}

TEST(UpdateDB, StopsAtTheTargetVersion)
{
    Db d;
    CreateV1Database(d.path);
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(d.path);
    std::vector<int> steps;
    // This upgrade replaces the installed one and stops at version 5. Starting from 1, it reports
    // positions 1, 2, 3 and 4, one per step, and ignores the gateway's own notifier.
    db.SetCatalogUpgrade([&](TDB &gateway, int from, const TNotifyPosition &) {
        TUpdateDB upd(gateway);
        upd.TargetVersion = 5;
        upd.NotifyPosition = [&](int, int, int pos) { steps.push_back(pos); };
        upd.Update(from);
    });
    db.Connect();
    db.Disconnect();
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(InfoValue(d.path, QStringLiteral("dbver")), QStringLiteral("5"));
}

TEST(UpdateDB, RightsRowsOfOneUserAndObjectAreMergedAndKeptUnique)
{
    Db d;
    CreateDatabaseAtVersion(d.path, 25);
    // Two administrators saved the administrator's rights on clients at once (rows 100 and 101 beside the
    // template's row 4), each with per-owner levels; orders got a second row (102) without any.
    exec(d.path, {
        QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USRGRP_ID) values (50, 'Кладовщик', 'clerk', 1)"),
        QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID) values (100, 1, 14, 4, 7)"),
        QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD) values (101, 1, 14, 5, 7, 0)"),
        QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID) values (102, 1, 16, 3)"),
        QStringLiteral("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) values (200, 4, 1, 3)"),
        QStringLiteral("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) values (201, 4, 50, 4)"),
        QStringLiteral("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) values (202, 100, 1, 6)"),
        QStringLiteral("insert into UGA (UGA_ID, UOA_ID, USRGRP_ID, ACC_ID) values (300, 100, 1, 5)"),
        QStringLiteral("insert into UGA (UGA_ID, UOA_ID, USRGRP_ID, ACC_ID) values (301, 4, 1, 3)"),
    });
    // Traced: user 1 has rows 4, 100 and 101 on object 14, and only 101 is kept. UUA 200 (row 4)
    // and 202 (row 100) share owner user 1, so level 6 from the newer row wins, 200 is dropped and
    // 202 moves to 101. UUA 201 (user 50) only moves. UGA 301 (row 4) and 300 (row 100) share
    // group 1, so 300 survives, now on 101.
    EXPECT_EQ(connect(d.path), expectedProgress(25));
    EXPECT_EQ(InfoValue(d.path, QStringLiteral("dbver")), QString::number(TDB::DbVersion));

    // Every query passed in must name its column X. The lambda folds the rows into one
    // comma-separated string to compare.
    auto list = [&](const QString &sql) { return scalar(d.path, QStringLiteral("select list(X, ',') from (") + sql +
                                                                    QStringLiteral(")")).toString(); };
    // The newest row stays as it was saved; the others are gone.
    EXPECT_EQ(list(QStringLiteral("select UOA_ID || ':' || NOOWNACC_ID || ':' || coalesce(OWNACC_ID, 0) || ':' || "
                                  "UOA_ADD as X from UOA where USR_ID = 1 and OBJ_ID in (14, 16) order by OBJ_ID")),
              QStringLiteral("101:5:7:0,102:3:0:0"));
    // Per-owner levels moved to it, the newer row's level winning for an owner both had.
    EXPECT_EQ(list(QStringLiteral("select UUA_ID || '>' || UOA_ID || ':' || USR_ID || ':' || ACC_ID as X from UUA "
                                  "where UUA_ID >= 200 order by UUA_ID")),
              QStringLiteral("201>101:50:4,202>101:1:6"));
    EXPECT_EQ(list(QStringLiteral("select UGA_ID || '>' || UOA_ID || ':' || ACC_ID as X from UGA where UGA_ID >= 300 "
                                  "order by UGA_ID")),
              QStringLiteral("300>101:5"));
    EXPECT_EQ(check(d.path), QStringList());

    // From now on the database refuses a second row.
    try {
        // Same user and object as row 101, so the unique key must reject it, and the error names
        // UK_UOA.
        exec(d.path, {QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID) values (103, 1, 14)")});
        ADD_FAILURE() << "a second row for the same user and object was accepted";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("UK_UOA"))) << e.message().toStdString();
    }
    // The same object is accepted for user 50, so the key covers the pair of user and object, not
    // the object alone.
    exec(d.path, {QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID) values (103, 50, 14)")});
}

TEST(UpdateDB, TheShippedAdministratorGetsEveryMenuAndEveryRightOnceOnEachObjectOfTheApplication)
{
    Db d;
    CreateDatabaseAtVersion(d.path, 24);
    // What an administrator may have done before: a right taken away, a second row for one object (there is no
    // unique key yet), an object of their own without rights, a colleague with rights of their own.
    exec(d.path, {QStringLiteral("update USR set USR_FLTR = 0, USR_PARAMS = 0, USR_TMDC = 0 where USR_ID = 1"),
                  QStringLiteral("update UOA set UOA_EXPORT = 0, OWNACC_ID = 3 where USR_ID = 1 and OBJ_ID = 14"),
                  QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID) values "
                                 "(gen_id(UOA_ID, 1), 1, 15, 3, 3)"),
                  QStringLiteral("create table PROJ (PROJ_ID integer not null primary key)"),
                  QStringLiteral("insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_NAME, OBJ_NAME2) values (100, 'PROJ', "
                                 "'Проект', 'Проекты')"),
                  QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USRGRP_ID) values (2, 'Кладовщик', "
                                 "'clerk', 1)"),
                  QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID) values "
                                 "(gen_id(UOA_ID, 1), 2, 14, 3, 3)")});
    // Rows on the catalog's own objects are counted before the upgrade, to show afterwards that
    // they were not touched.
    const Variant metaRows =
        scalar(d.path, QStringLiteral("select count(*) from UOA U join OBJ O on O.OBJ_ID = U.OBJ_ID where O.OBJ_META = 1"));
    EXPECT_EQ(connect(d.path), expectedProgress(24));

    const QString full = QStringLiteral("(select ACC_ID from ACC where ACC_SID = 'Full')");
    // Every %1 is replaced by the subquery for the Full level. A row counts as full only when both
    // levels and every flag match.
    const QString fullRow = QStringLiteral("U.NOOWNACC_ID = %1 and U.OWNACC_ID = %1 and U.UOA_ADD = 1 and U.UOA_TREE = 1 "
                                           "and U.UOA_IMPORT = 1 and U.UOA_EXPORT = 1 and U.UOA_TMDC = 1 and "
                                           "U.UOA_DOUBLE = 1 and U.UOA_ADVFLTR = 1")
                                .arg(full);
    // Each query yields one value, compared with the expected Variant. metaRows is the count taken
    // before the upgrade.
    const struct {
        QString sql;
        Variant expected;
    } cases[] = {
        {QStringLiteral("select USR_ST || USR_CONF || USR_ACC || USR_FLTR || USR_TMDC || USR_PARAMS || USR_HIDE from "
                        "USR where USR_ID = 1"),
         Variant("1111110")},
        // Every object of the application has the administrator's rows, every one of them full.
        {QStringLiteral("select count(*) from OBJ O where O.OBJ_META = 0 and not exists(select * from UOA U where "
                        "U.USR_ID = 1 and U.OBJ_ID = O.OBJ_ID)"),
         Variant(qint64(0))},
        {QStringLiteral("select count(*) from UOA U join OBJ O on O.OBJ_ID = U.OBJ_ID where U.USR_ID = 1 and O.OBJ_META "
                        "= 0 and not (%1)")
             .arg(fullRow),
         Variant(qint64(0))},
        // In the "Данные" menu exactly where the object is not hidden from menus.
        {QStringLiteral("select count(*) from UOA U join OBJ O on O.OBJ_ID = U.OBJ_ID where U.USR_ID = 1 and "
                        "O.OBJ_META = 0 and U.UOA_MENU = O.OBJ_NOMENU"),
         Variant(qint64(0))},
        {QStringLiteral("select UOA_MENU || '' from UOA where USR_ID = 1 and OBJ_ID = 100"), Variant("1")},
        // Rows there were are raised in place: no object gets one more (the next step then merges the two of
        // object 15 into one).
        {QStringLiteral("select list(OBJ_ID || ':' || N) from (select OBJ_ID, count(*) N from UOA where USR_ID = 1 and "
                        "OBJ_ID in (14, 15, 100) group by OBJ_ID order by OBJ_ID)"),
         Variant("14:1,15:1,100:1")},
        // The catalog's own objects and the other users are left as they were.
        {QStringLiteral("select count(*) from UOA U join OBJ O on O.OBJ_ID = U.OBJ_ID where O.OBJ_META = 1"), metaRows},
        {QStringLiteral("select NOOWNACC_ID || ':' || UOA_EXPORT || ':' || UOA_ADD from UOA where USR_ID = 2"),
         Variant("3:0:0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(scalar(d.path, c.sql), c.expected);
    }
}

// ---- the constraints and triggers of the version-20 catalog ----------------------------------------------------

TEST(Catalog20, FilterRightsAreUniquePerUserOrGroupAndFilter)
{
    const struct {
        const char *table;
        const char *owner;
    } cases[] = {{"FUA", "USR_ID"}, {"FGA", "USRGRP_ID"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        Db d;
        CreateV20Database(d.path);
        const QString table = QString::fromLatin1(c.table);
        // Worked example: FUA, key 1, filter 1 gives "insert into FUA (FUA_ID, FLTR_ID, USR_ID,
        // ACCF_ID) values (1, 1, 1, 5)". The first arg call fills %1 and %2, and the later ones
        // fill %3 and %4 in turn.
        auto insert = [&](int key, int filter) {
            return QStringLiteral("insert into %1 (%1_ID, FLTR_ID, %2, ACCF_ID) values (%3, %4, 1, 5)")
                .arg(table, QString::fromLatin1(c.owner))
                .arg(key)
                .arg(filter);
        };
        // A second row for the same owner and the same filter must be refused by the UK_ key of
        // that table.
        exec(d.path, {insert(1, 1)});
        try {
            exec(d.path, {insert(2, 1)});
            ADD_FAILURE() << "a second row for the same owner and filter was accepted";
        } catch (const EFbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("UK_") + table)) << e.message().toStdString();
        }
        // Filter 100 is created first so that row 3 has a filter to refer to. A different filter
        // for the same owner is accepted, leaving rows 1 and 3.
        exec(d.path, {QStringLiteral("insert into FLTR (FLTR_ID, OBJ_ID, FLTR_NAME, ACCF_ID) values (100, 14, 'x', 1)"),
                      insert(3, 100)});
        EXPECT_EQ(scalar(d.path, QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table))),
                  Variant(qint64(2)));
    }
}

TEST(Catalog20, SecondSourceUsesAreCountedByTheSummaryTriggerTable)
{
    Db d;
    CreateV20Database(d.path);
    // FLD_TRISRC2 of the price field counts the summary triggers that use it as a second source.
    // It goes from 0 to 1 with the insert and back to 0 with the delete.
    const QString count = QStringLiteral("select FLD_TRISRC2 from FLD where FLD_FIELD = 'ORDLINE_PRICE'");
    EXPECT_EQ(scalar(d.path, count), Variant(qint64(0)));
    const QString fld = QStringLiteral("(select FLD_ID from FLD where FLD_FIELD = '%1')");
    // Plants a Mul trigger whose destination is ORDLINE_SUM and whose sources are quantity and
    // price. Each %1 of fld becomes one field name.
    exec(d.path, {QStringLiteral("insert into TRI (TRI_ID, TRITYPE_ID, DFLD_ID, SFLD_ID, S2FLD_ID, TRI_SYS, TRI_POS, "
                                 "TRI_VER) values (100, (select TRITYPE_ID from TRITYPE where TRITYPE_SID = 'Mul'), "
                                 "%1, %2, %3, 0, 0, 1)")
                      .arg(fld.arg(QStringLiteral("ORDLINE_SUM")), fld.arg(QStringLiteral("ORDLINE_QTY")),
                           fld.arg(QStringLiteral("ORDLINE_PRICE")))});
    EXPECT_EQ(scalar(d.path, count), Variant(qint64(1)));
    EXPECT_EQ(scalar(d.path, QStringLiteral("select FLD_TRIDST from FLD where FLD_FIELD = 'ORDLINE_SUM'")),
              Variant(qint64(1)));
    exec(d.path, {QStringLiteral("delete from TRI where TRI_ID = 100")});
    EXPECT_EQ(scalar(d.path, count), Variant(qint64(0)));
}

TEST(Catalog20, DeletingAnObjectRemovesItsDocumentTemplates)
{
    Db d;
    CreateV20Database(d.path);
    // The trigger is first looked up in the system table, then its effect is checked.
    EXPECT_EQ(scalar(d.path, QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'FK_OBJ_TMDC'")),
              Variant(qint64(1)));
    exec(d.path, {QStringLiteral("insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_NAME, OBJ_NAME2) values (100, 'TBL100', 'a', 'b')"),
                  QStringLiteral("insert into TMDC (TMDC_ID, TMDC_NAME, TMDC_FILE, OBJ_ID) values (101, 'Счет', 'a.doc', 100)"),
                  QStringLiteral("insert into TMDC (TMDC_ID, TMDC_NAME, TMDC_FILE, OBJ_ID) values (102, 'Акт', 'b.doc', 14)")});
    // Deleting object 100 must drop template 101, while template 102 on object 14 stays.
    exec(d.path, {QStringLiteral("delete from OBJ where OBJ_ID = 100")});
    // Template 1 is the sample's order form.
    EXPECT_EQ(scalar(d.path, QStringLiteral("select list(TMDC_ID) from TMDC where TMDC_ID > 100")),
              Variant(QStringLiteral("102")));
}

TEST(Catalog20, TheAdministratorSignsInWithAnEmptyPassword)
{
    Db d;
    CreateV20Database(d.path);
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(d.path);
    db.Connect();
    // Login runs after Connect on the fresh template. On success, CurrentUserName holds the
    // administrator's display name.
    EXPECT_TRUE(db.Login(QStringLiteral("admin"), QStringLiteral("2jmj7l5rSw0yVb/vlWAYkK/YBwk=")));
    EXPECT_EQ(db.CurrentUserName, QStringLiteral("Администратор"));
    db.Disconnect();
}

TEST(Catalog20, WhatTheStepsLeaveInTheShippedCatalog)
{
    Db d;
    CreateV20Database(d.path);
    // The ids in these queries refer to rows of the version-20 template. Each query returns one
    // value.
    const struct {
        const char *sql;
        Variant expected;
    } cases[] = {
        // Objects the upgrade creates are system catalog reference books that load all rows.
        {"select count(*) from OBJ where OBJ_TABLE in ('TMDC', 'FLTRITTOV', 'FLTRITFN', 'ACCF', 'FUA', 'FGA', 'PARAMS') "
         "and OBJ_REF = 1 and OBJ_SYS = 1 and OBJ_META = 1 and OBJ_FETCHALL = 1",
         Variant(qint64(7))},
        {"select count(*) from OBJ where OBJ_META = 1 and OBJ_FETCHALL = 0", Variant(qint64(0))},
        // The system filters: one left, on the filter table and on the filters of an object, hidden for all.
        {"select list(FLTR_ID || ':' || OBJ_ID || ':' || DEP_ID || ':' || ACCF_ID) from FLTR", Variant("1:20:4:7")},
        {"select count(*) from FLD where FLD_FIELD in ('FLTR_MAND', 'OBJ_HASTMPL', 'UOA_ADVLIST')", Variant(qint64(0))},
        {"select CRD_SID from CRD where CRD_ID = 35", Variant("All")},
        {"select count(*) from CRD where CRD_ID = 34", Variant(qint64(0))},
        {"select OBJ_TMPL from OBJ where OBJ_ID = 9", Variant("%s < %s (%s)")},
        {"select FLD_LEN from FLD where FLD_ID = 29", Variant(qint64(200))},
        {"select list(FLD_NAME, '|') from (select FLD_NAME from FLD where FLD_ID in (137, 149, 150, 155) order by FLD_ID)",
         Variant("Условие|Тип константы|Функция|Константа")},
        {"select CTRLTYPE_SID || ' ' || CTRLTYPE_NAME from CTRLTYPE where CTRLTYPE_ID = 9", Variant("ObjEditBtn Поле с кнопкой")},
        {"select count(*) from FRMLFUNC", Variant(qint64(28))},
        {"select count(*) from TRITYPE", Variant(qint64(8))},
        {"select PARAMS_CONFNAME from PARAMS where PARAMS_ID = 1", Variant("Новая конфигурация")},
        // The sample application belongs to the user now; its hierarchy's fields stay built in.
        {"select count(*) from OBJ where OBJ_ID in (13, 14, 15, 16, 31, 32) and OBJ_SYS = 0", Variant(qint64(6))},
        {"select count(*) from TRI where TRI_ID in (2, 3, 4) and TRI_SYS = 0", Variant(qint64(3))},
        {"select count(*) from FLD where OBJ_ID = 13 and FLD_SYS = 1", Variant(qint64(4))},
        {"select FLD_TRIDST from FLD where FLD_FIELD = 'FLD_TRISRC2'", Variant(qint64(1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(scalar(d.path, QString::fromUtf8(c.sql)), c.expected);
    }
}

TEST(Catalog20, TheCatalogsOwnViewsShowWhatLinkedRowsAreCalled)
{
    Db d;
    CreateV20Database(d.path);
    // A column of a view: the field it shows and its caption, by view and position.
    const auto column = [](int ATbl, int APos) {
        return QStringLiteral("select F.FLD_FIELD || ':' || coalesce(I.TBLIT_NAME, '') from TBLIT I join FLD F on "
                              "F.FLD_ID = I.FLD_ID where I.TBL_ID = %1 and I.TBLIT_POS = %2")
            .arg(ATbl)
            .arg(APos);
    };
    // In the bare-key case, the joins pick leaf items (right bound one past the left) of the
    // catalog's system views. Those items show a link field whose parent object is FLD, DEP, or
    // has a <table>_NAME field, and none may exist.
    const struct {
        QString sql;
        Variant expected;
    } cases[] = {
        // The fields grid: the type by its name.
        {column(9, 2), Variant("FLDTYPE_NAME:Тип поля")},
        {column(10, 2), Variant("FLDTYPE_NAME:Тип поля")},
        // The summary-trigger lists: the type, the link's parent object, and each field as object and name.
        {column(19, 0), Variant("TRITYPE_NAME:Тип триггера")},
        {column(19, 1), Variant("OBJ_NAME:Родительский объект")},
        {column(19, 2), Variant("OBJ_NAME:Приемник: объект")},
        {column(19, 3), Variant("FLD_NAME:Приемник")},
        {column(20, 5), Variant("FLD_NAME:Источник")},
        // The links (the trigger card's link picker): the parent object, the link field as object and name.
        {column(12, 0), Variant("OBJ_NAME:Родительский объект")},
        {column(12, 1), Variant("OBJ_NAME:Поле связи: объект")},
        {column(12, 2), Variant("FLD_NAME:Поле связи")},
        // The fields (the trigger card's field pickers): the object by its name.
        {column(23, 0), Variant("OBJ_NAME:Объект")},
        // No column of a catalog view shows a bare key of a row that has a name.
        {QStringLiteral("select count(*) from TBLIT I join TBL T on T.TBL_ID = I.TBL_ID join FLD F on F.FLD_ID = "
                        "I.FLD_ID join DEP D on D.FLD_ID = F.FLD_ID join OBJ R on R.OBJ_ID = D.OBJ_ID "
                        "where T.TBL_SYS = 1 and I.TBLIT_RGT = I.TBLIT_LFT + 1 and (R.OBJ_TABLE in ('FLD', 'DEP') or "
                        "exists(select * from FLD N where N.OBJ_ID = R.OBJ_ID and N.FLD_FIELD = R.OBJ_TABLE || '_NAME')) "
                        "and exists(select * from OBJ O where O.OBJ_META = 1 and O.OBJ_ID = T.OBJ_ID)"),
         Variant(qint64(0))},
        // Both field cards say where summary fields come from, in a row of their own.
        {QStringLiteral("select count(*) from CTRL where CTRL_SID = 'TriHint' and CRD_ID in (14, 15) and "
                        "CTRL_NAME containing 'Приемник'"),
         Variant(qint64(2))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(scalar(d.path, c.sql), c.expected);
    }
    // The views are also checked to leave the catalog in step with the schema.
    EXPECT_EQ(check(d.path), QStringList());
}
