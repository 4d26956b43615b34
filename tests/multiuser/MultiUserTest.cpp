// Several client processes on one database served by a Firebird server of the test's own.
#include "tests/multiuser/PeerProcess.h"

#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/UsrAdmin.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/multiuser/AccountSql.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

// Fixture shared by every test here. One Firebird server lives for the whole suite, each test
// works on its own copy of master.fdb, and the helpers read, write and run dbadmin against that
// copy. Derived fixtures inherit the static suite hooks, so each derived suite starts and stops
// its own server in s_server.
class MultiUser : public ::testing::Test
{
protected:
    // Builds the server and a version-20 database once per suite. The QTemporaryDir and its
    // v20.fdb are deleted when this function returns, so tests reach that database only through
    // the name master.fdb given to Adopt.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<FirebirdServer>();
        QTemporaryDir tmp;
        CreateV20Database(tmp.filePath(QStringLiteral("v20.fdb")));
        s_server->Adopt(tmp.filePath(QStringLiteral("v20.fdb")), QStringLiteral("master.fdb"));
    }
    // Destroying the server here ends the suite; s_server is null until the next suite's
    // SetUpTestSuite runs, and server() must not be called in between.
    static void TearDownTestSuite() { s_server.reset(); }

    // Per-test database named after the test, e.g.
    // CountersTakenByTwoProcessesAtOnceNeverRepeat.fdb. The name has no suite prefix, so tests in
    // different suites on one server folder must not share a test name.
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
            + QStringLiteral(".fdb");
        // QFile::copy refuses to overwrite an existing file, so a copy left by an earlier run is
        // removed first.
        QFile::remove(server().filePath(name));
        // A failed copy aborts the test through ASSERT, so no test body runs against a missing or
        // stale file.
        ASSERT_TRUE(QFile::copy(server().filePath(QStringLiteral("master.fdb")), server().filePath(name)));
        // The server's connection string for this test's copy; Rows, Exec and the peers all
        // default to it.
        location = server().location(name);
    }

    // Dereferences s_server, so it is valid only between SetUpTestSuite and TearDownTestSuite.
    static FirebirdServer &server() { return *s_server; }

    // The rows of a query through an attachment of the test's own (a fresh one each time: it sees every commit).
    QList<QList<Variant>> Rows(const QString &sql, const QString &at = QString())
    {
        // A new FbDatabase is opened and closed on every call, so no attachment of the test stays
        // open between statements. dbadmin's checks for other attachments therefore see only the
        // peers.
        FbDatabase db;
        // An empty `at` means this test's copy; a non-empty one reads another file on the server,
        // such as old.fdb in the upgrade test.
        db.setDatabaseName(at.isEmpty() ? location : at);
        db.setParams(server().params());
        db.open();
        QList<QList<Variant>> rows;
        {
            // Read-only read_committed with rec_version reads the newest committed version of each
            // row without waiting for uncommitted changes. A peer's posted but uncommitted row is
            // therefore invisible here.
            FbTransaction tr(db, {QStringLiteral("read"), QStringLiteral("read_committed"),
                                  QStringLiteral("rec_version")});
            tr.start();
            FbStatement q(db, &tr);
            q.setSQL(sql);
            // Each result row becomes a list of Variants in column order; an empty result gives an
            // empty list.
            for (q.execQuery(); !q.eof(); q.next()) {
                QList<Variant> row;
                for (int i = 0; i < q.fieldCount(); ++i)
                    row << q.field(i);
                rows << row;
            }
            q.close();
        }
        db.close();
        return rows;
    }
    // QList::value returns a default-constructed element when the index is out of range. No rows
    // therefore gives a default Variant instead of a crash, and the drop-user test relies on that.
    Variant Sel(const QString &sql) { return Rows(sql).value(0).value(0); }

    // Runs one statement in a write transaction and commits it, so everything the peers and Rows
    // do afterwards sees the change.
    void Exec(const QString &sql)
    {
        FbDatabase db;
        db.setDatabaseName(location);
        db.setParams(server().params());
        db.open();
        {
            // Concurrency is snapshot isolation, and wait makes a lock conflict block until the
            // other transaction ends instead of failing at once.
            FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
            tr.start();
            // commit() is reached only if execQuery returns; an exception skips it and leaves the
            // transaction to the guard.
            FbTransactionGuard g(tr);
            FbStatement q(db, &tr);
            q.setSQL(sql);
            q.execQuery();
            g.commit();
        }
        db.close();
    }

    // dbadmin from beside this program, as the server's user; returns the exit code, output in `out`.
    int DbAdmin(const QStringList &args, QString &out, const QString &input = QString())
    {
        // Merged channels put dbadmin's errors into `out` together with its normal output, so
        // assertions see both.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The owner's user and password are appended after the test's arguments on the command
        // line; Desktop below omits them.
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbadmin"),
                args + QStringList{QStringLiteral("--db-user"), server().user(), QStringLiteral("--password"),
                                   server().password()});
        // Standard input is written and then closed, so a dbadmin that reads a password up to the
        // end of input does not block. With no `input`, it reads an empty stream.
        p.write(input.toUtf8());
        p.closeWriteChannel();
        // EXPECT rather than ASSERT: after a 5-minute (300000 ms) timeout the failure is recorded,
        // and whatever output exists is still read.
        EXPECT_TRUE(p.waitForFinished(300000));
        out = QString::fromUtf8(p.readAll());
        // A crash returns -1, so it cannot be mistaken for one of dbadmin's exit codes such as 0,
        // 2 or 64.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Gives the administrator full rights on an object added by the test.
    void GrantAdmin(const QString &table) { GrantFull(QStringLiteral("admin"), table); }
    // Inserts one UOA row for each matching (user, object, access) triple of the cross join. If
    // the login or table matches nothing, nothing is inserted and no error is raised. Both the own
    // and the not-own access are set to the 'Full' access, UOA_ADD is 1, UOA_TREE is 0 and
    // UOA_MENU is 1.
    void GrantFull(const QString &login, const QString &table)
    {
        Exec(QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, UOA_TREE, "
                            "UOA_MENU) select next value for UOA_ID, u.USR_ID, o.OBJ_ID, a.ACC_ID, a.ACC_ID, 1, 0, 1 "
                            "from USR u, OBJ o, ACC a where u.USR_LOGIN = '%1' and o.OBJ_TABLE = '%2' and "
                            "a.ACC_SID = 'Full'")
                 .arg(login, table));
    }

    // Every problem of a stored nested set: the root spans 1 .. 2n, every number is used once, and every pair of
    // groups is either nested or apart.
    QStringList NestedSetProblems(const QString &table)
    {
        // Rows come ordered by left number, so rows[0] is the row with the smallest left, which
        // must be the root.
        const auto rows = Rows(QStringLiteral("select %1_LFT, %1_RGT, %1_NAME from %1 order by %1_LFT").arg(table));
        QStringList problems;
        const qint64 n = rows.size();
        QSet<qint64> used;
        for (const auto &r : rows) {
            // l and g are the left and right numbers of one group; each must have left below
            // right.
            const qint64 l = r[0].toInt(), g = r[1].toInt();
            if (l >= g)
                problems << QStringLiteral("%1: %2 >= %3").arg(r[2].toString()).arg(l).arg(g);
            // The check runs before the pair is added, so a number repeated in one group or across
            // groups is reported at its second appearance.
            if (used.contains(l) || used.contains(g))
                problems << QStringLiteral("%1: number used twice").arg(r[2].toString());
            used << l << g;
        }
        // For n groups the numbers run 1 .. 2n. For example, a root with two leaves gives (1,6),
        // (2,3), (4,5), and the root's right is 2*3 = 6. The n == 0 test comes first, so rows[0]
        // is never indexed on an empty table.
        if (n == 0 || rows[0][0].toInt() != 1 || rows[0][1].toInt() != 2 * n)
            problems << QStringLiteral("the root does not span 1 .. %1").arg(2 * n);
        // Every ordered pair is compared, O(n²). A crossing pair is reported once, from the side
        // whose left comes first: a = (2,5) and b = (3,7) give 2 < 3 < 5 < 7, an overlap.
        for (const auto &a : rows)
            for (const auto &b : rows) {
                const qint64 al = a[0].toInt(), ar = a[1].toInt(), bl = b[0].toInt(), br = b[1].toInt();
                if (al < bl && bl < ar && ar < br)
                    problems << QStringLiteral("%1 and %2 overlap").arg(a[2].toString(), b[2].toString());
            }
        return problems;
    }

    // Static and shared by every test object of the suite.
    static std::unique_ptr<FirebirdServer> s_server;
    // Set by SetUp for each test.
    QString location;
};

std::unique_ptr<FirebirdServer> MultiUser::s_server;

TEST_F(MultiUser, EachSeesTheRowsTheOtherCommittedAfterARefresh)
{
    // Two peers, each with its own attachment to the same copy. Ok sends a command and returns its
    // answer text, and the tests read that text as a count, a key or a value.
    PeerProcess a(server()), b(server());
    a.Ok({QStringLiteral("open"), location});
    b.Ok({QStringLiteral("open"), location});
    // The count is taken first, so the test does not depend on how many clients the copy holds.
    const int before = a.Ok({QStringLiteral("count"), QStringLiteral("CLIENT")}).toInt();

    b.Ok({QStringLiteral("new"), QStringLiteral("CLIENT")});
    b.Ok({QStringLiteral("set"), QStringLiteral("CLIENT_NAME"), QStringLiteral("ООО «Ромашка»")});
    // post answers with the new row's key, which a later uses to load the same row.
    const QString id = b.Ok({QStringLiteral("post")});
    // b has posted but not committed, so a's count must still equal `before`.
    EXPECT_EQ(a.Ok({QStringLiteral("count"), QStringLiteral("CLIENT")}).toInt(), before)
        << "a row not yet committed stays the other's own";
    b.Ok({QStringLiteral("commit")});
    // After b's commit, a's next count sees the row without a reopening its database.
    EXPECT_EQ(a.Ok({QStringLiteral("count"), QStringLiteral("CLIENT")}).toInt(), before + 1);
    a.Ok({QStringLiteral("load"), QStringLiteral("CLIENT"), id});
    EXPECT_EQ(a.Ok({QStringLiteral("get"), QStringLiteral("CLIENT_NAME")}), QStringLiteral("ООО «Ромашка»"));

    a.Ok({QStringLiteral("new"), QStringLiteral("CLIENT")});
    a.Ok({QStringLiteral("set"), QStringLiteral("CLIENT_NAME"), QStringLiteral("АО «Лютик»")});
    a.Ok({QStringLiteral("post")});
    a.Ok({QStringLiteral("commit")});
    // The same holds in the other direction: b sees a's committed row, so the total is before + 2.
    EXPECT_EQ(b.Ok({QStringLiteral("count"), QStringLiteral("CLIENT")}).toInt(), before + 2);
}

TEST_F(MultiUser, TheSameRecordChangedByBothStopsTheSecondAndLosesNeitherChange)
{
    PeerProcess a(server()), b(server());
    a.Ok({QStringLiteral("open"), location});
    b.Ok({QStringLiteral("open"), location});
    const QString phone = QStringLiteral("CLIENT_PHONE");
    // Both load client 1 before either changes it, so both cards start from the same stored
    // version.
    a.Ok({QStringLiteral("load"), QStringLiteral("CLIENT"), QStringLiteral("1")});
    b.Ok({QStringLiteral("load"), QStringLiteral("CLIENT"), QStringLiteral("1")});

    // While the first holds its change uncommitted, the second is told at once.
    a.Ok({QStringLiteral("set"), phone, QStringLiteral("111")});
    // a's post writes the row inside a transaction it keeps open, so the row stays locked by a
    // until its commit.
    a.Ok({QStringLiteral("post")});
    b.Ok({QStringLiteral("set"), phone, QStringLiteral("222")});
    // Error expects the command to fail and returns the error text. b is refused at once, not
    // after waiting for a.
    const QString busy = b.Error({QStringLiteral("post")});
    EXPECT_TRUE(busy.startsWith(QStringLiteral("Запись объекта \"Клиент\" сейчас изменяет другой пользователь.")))
        << busy.toStdString();
    // The rollback ends b's failed transaction; b's card keeps its edited phone, as the check
    // further down shows.
    b.Ok({QStringLiteral("rollback")});

    // Once the first committed, the second's change would overwrite a value it never saw: refused as well.
    a.Ok({QStringLiteral("commit")});
    // a has now committed, but b's card still holds the phone from before a's change, so b's
    // second post is refused too.
    const QString changed = b.Error({QStringLiteral("post")});
    EXPECT_TRUE(changed.startsWith(QStringLiteral("Запись объекта \"Клиент\" изменена другим пользователем")))
        << changed.toStdString();
    b.Ok({QStringLiteral("rollback")});
    EXPECT_EQ(b.Ok({QStringLiteral("get"), phone}), QStringLiteral("222")) << "the refused change is still there";
    // The database holds a's 111, and b's 222 was never written.
    EXPECT_EQ(Sel(QStringLiteral("select CLIENT_PHONE from CLIENT where CLIENT_ID = 1")), Variant("111"));

    // Opened again, the second sees the first's value and may replace it knowingly.
    b.Ok({QStringLiteral("load"), QStringLiteral("CLIENT"), QStringLiteral("1")});
    EXPECT_EQ(b.Ok({QStringLiteral("get"), phone}), QStringLiteral("111"));
    b.Ok({QStringLiteral("set"), phone, QStringLiteral("222")});
    b.Ok({QStringLiteral("post")});
    b.Ok({QStringLiteral("commit")});
    EXPECT_EQ(Sel(QStringLiteral("select CLIENT_PHONE from CLIENT where CLIENT_ID = 1")), Variant("222"));

    // Different fields of one row changed by both: both changes stay; saving twice from one card is no conflict.
    a.Ok({QStringLiteral("load"), QStringLiteral("CLIENT"), QStringLiteral("2")});
    b.Ok({QStringLiteral("load"), QStringLiteral("CLIENT"), QStringLiteral("2")});
    a.Ok({QStringLiteral("set"), QStringLiteral("CLIENT_EMAIL"), QStringLiteral("a@example.org")});
    a.Ok({QStringLiteral("post")});
    a.Ok({QStringLiteral("commit")});
    b.Ok({QStringLiteral("set"), QStringLiteral("CLIENT_ADDR"), QStringLiteral("Тверь")});
    b.Ok({QStringLiteral("post")});
    b.Ok({QStringLiteral("commit")});
    // b saves the address a second time from the same card after its own commit, with no conflict.
    // The row ends as Тула.
    b.Ok({QStringLiteral("set"), QStringLiteral("CLIENT_ADDR"), QStringLiteral("Тула")});
    b.Ok({QStringLiteral("post")});
    b.Ok({QStringLiteral("commit")});
    EXPECT_EQ(Rows(QStringLiteral("select CLIENT_EMAIL, CLIENT_ADDR from CLIENT where CLIENT_ID = 2")).value(0),
              (QList<Variant>{Variant("a@example.org"), Variant("Тула")}));
}

TEST_F(MultiUser, CountersTakenByTwoProcessesAtOnceNeverRepeat)
{
    {
        // A TDB session adds the SERIES and TICKET objects through the catalog. The block closes
        // it before the rows and peers below use the new tables.
        TDB db;
        // The server's parameters must be set before Connect, or the attachment would lack the
        // server's user and password.
        db.Database().setParams(server().params());
        db.SetDatabaseName(location);
        db.Connect();
        TestConfigurator c(db);
        c.AddObj(QStringLiteral("SERIES"), QStringLiteral("Серия"));
        c.AddFld(QStringLiteral("SERIES"), QStringLiteral("SERIES_CNT"), ftInteg, QStringLiteral("Счетчик"));
        c.AddObj(QStringLiteral("TICKET"), QStringLiteral("Талон"));
        // TICKET gets a link field SERIES_ID to SERIES, which newmany below fills with 1.
        c.AddLink(QStringLiteral("TICKET"), QStringLiteral("SERIES_ID"), QStringLiteral("SERIES"), false,
                  QStringLiteral("Серия"));
        c.AddFld(QStringLiteral("TICKET"), QStringLiteral("TICKET_NO"), ftInteg, QStringLiteral("Номер"));
        db.Disconnect();
    }
    // The administrator's rights on the two new objects come from rows the test writes itself.
    GrantAdmin(QStringLiteral("SERIES"));
    GrantAdmin(QStringLiteral("TICKET"));
    // The counter starts at 0 in the single series row 1, so the numbers taken should be 1 .. 80.
    Exec(QStringLiteral("insert into SERIES (SERIES_ID, SERIES_CNT) values (1, 0)"));

    PeerProcess a(server()), b(server());
    for (PeerProcess *p : {&a, &b}) {
        p->Ok({QStringLiteral("open"), location});
        // Each peer sets TICKET_NO to be numbered from the series' SERIES_CNT.
        p->Ok({QStringLiteral("counter"), QStringLiteral("TICKET"), QStringLiteral("TICKET_NO"),
               QStringLiteral("SERIES_CNT")});
    }
    constexpr int PerProcess = 40;
    QElapsedTimer t;
    t.start();
    // Both requests are sent before either answer is read, so the two processes take counter
    // values at the same time. Answer then waits for each to finish.
    for (PeerProcess *p : {&a, &b})
        p->Send({QStringLiteral("newmany"), QStringLiteral("TICKET"), QString::number(PerProcess),
                 QStringLiteral("SERIES_ID"), QStringLiteral("1")});
    EXPECT_EQ(a.Answer(), QStringLiteral("ok"));
    EXPECT_EQ(b.Answer(), QStringLiteral("ok"));
    const qint64 ms = t.elapsed();
    // The timing is only printed, not asserted.
    std::cout << "two processes took " << 2 * PerProcess << " counter values in " << ms << " ms" << std::endl;

    // With PerProcess = 40: 80 rows, 80 distinct numbers, minimum 1 and maximum 80. So no number
    // repeats and none is skipped.
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct TICKET_NO), min(TICKET_NO), max(TICKET_NO) "
                                  "from TICKET"))
                  .value(0),
              (QList<Variant>{Variant(2 * PerProcess), Variant(2 * PerProcess), Variant(1), Variant(2 * PerProcess)}));
    // The series counter ends at 80, the last value handed out.
    EXPECT_EQ(Sel(QStringLiteral("select SERIES_CNT from SERIES where SERIES_ID = 1")), Variant(2 * PerProcess));
}

TEST_F(MultiUser, AGroupTreeChangedByBothStaysATree)
{
    PeerProcess a(server()), b(server());
    for (PeerProcess *p : {&a, &b}) {
        p->Ok({QStringLiteral("open"), location});
        // Both peers load the tree before either changes it, so both hold the same snapshot.
        p->Ok({QStringLiteral("treeload"), QStringLiteral("GOODGRP")});
    }
    const QString root = QStringLiteral("Корень");
    // treeadd takes the parent's name and then the new group's name; a adds Игрушки under the root
    // and commits it.
    a.Ok({QStringLiteral("treeadd"), root, QStringLiteral("Игрушки")});
    // The second's tree is out of date: it is told so, and nothing it knew is written.
    const QString stale = b.Error({QStringLiteral("treeadd"), QStringLiteral("Электроника"), QStringLiteral("Телефоны")});
    EXPECT_EQ(stale, QStringLiteral("Дерево групп объекта \"Группа товаров\" изменено другим пользователем. Обновите "
                                    "его и повторите действие."));
    EXPECT_EQ(NestedSetProblems(QStringLiteral("GOODGRP")), QStringList());

    // While the other holds a group's row in an unfinished change, a tree change waits for nothing and says why.
    a.Ok({QStringLiteral("load"), QStringLiteral("GOODGRP"), QStringLiteral("4")});
    a.Ok({QStringLiteral("set"), QStringLiteral("GOODGRP_NAME"), QStringLiteral("Бумага")});
    a.Ok({QStringLiteral("post")});
    // b reloads first, so the refusal that follows is caused by a's held row and not by a stale
    // tree.
    b.Ok({QStringLiteral("treeload"), QStringLiteral("GOODGRP")});
    const QString busy = b.Error({QStringLiteral("treeadd"), QStringLiteral("Электроника"), QStringLiteral("Телефоны")});
    EXPECT_TRUE(busy.startsWith(QStringLiteral("Дерево групп объекта \"Группа товаров\" сейчас изменяет другой "
                                               "пользователь. Повторите действие позже.")))
        << busy.toStdString();
    // a's commit releases the row and renames group 4 to Бумага.
    a.Ok({QStringLiteral("commit")});

    // b reloads to see a's earlier addition, and only then adds Телефоны under Электроника.
    b.Ok({QStringLiteral("treeload"), QStringLiteral("GOODGRP")});
    b.Ok({QStringLiteral("treeadd"), QStringLiteral("Электроника"), QStringLiteral("Телефоны")});
    // a reloads to pick up b's addition before adding Куклы under Игрушки.
    a.Ok({QStringLiteral("treeload"), QStringLiteral("GOODGRP")});
    a.Ok({QStringLiteral("treeadd"), QStringLiteral("Игрушки"), QStringLiteral("Куклы")});

    EXPECT_EQ(NestedSetProblems(QStringLiteral("GOODGRP")), QStringList());
    QStringList names;
    for (const auto &r : Rows(QStringLiteral("select GOODGRP_NAME from GOODGRP order by GOODGRP_LFT")))
        names << r[0].toString();
    // Eight names in left order: the copy's five groups, with group 4 renamed to Бумага, plus the
    // three added. Each child follows its parent.
    EXPECT_EQ(names, (QStringList{root, QStringLiteral("Бумага"), QStringLiteral("Игрушки"), QStringLiteral("Куклы"),
                                  QStringLiteral("Мебель"), QStringLiteral("Электроника"), QStringLiteral("Ноутбуки"),
                                  QStringLiteral("Телефоны")}));
}

TEST_F(MultiUser, TheCatalogUpgradeRefusesWhileAnotherProcessIsAttached)
{
    QTemporaryDir tmp;
    // A catalog at version 19 is created and handed to the server as old.fdb, so upgrade has work
    // to do.
    CreateDatabaseAtVersion(tmp.filePath(QStringLiteral("v19.fdb")), 19);
    server().Adopt(tmp.filePath(QStringLiteral("v19.fdb")), QStringLiteral("old.fdb"));
    const QString old = server().location(QStringLiteral("old.fdb"));

    PeerProcess other(server());
    // The peer attaches to old.fdb directly and answers 1.
    EXPECT_EQ(other.Ok({QStringLiteral("attach"), old}), QStringLiteral("1"));
    QString out;
    // Exit code 2 with this message while the peer is attached.
    EXPECT_EQ(DbAdmin({QStringLiteral("upgrade"), old}, out), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Требуется обновление базы, но это невозможно, т.к. обнаружены другие "
                                            "подключения к базе.")))
        << out.toStdString();
    // dbver is still 19, so the refused upgrade wrote nothing.
    EXPECT_EQ(Rows(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = 'dbver'"), old).value(0).value(0),
              Variant("19"));

    other.Ok({QStringLiteral("detach")});
    // With the peer detached, the upgrade exits 0 and dbver becomes TDB::DbVersion.
    EXPECT_EQ(DbAdmin({QStringLiteral("upgrade"), old}, out), 0) << out.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = 'dbver'"), old).value(0).value(0),
              Variant(QString::number(TDB::DbVersion)));
}

TEST_F(MultiUser, DbAdminCreatesUpgradesAndChecksADatabaseOnTheServer)
{
    // The name fresh.fdb is not created by SetUp, so dbadmin create makes it on the server.
    const QString fresh = server().location(QStringLiteral("fresh.fdb"));
    QString out;
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(DbAdmin({QStringLiteral("create"), fresh}, out), 0) << out.toStdString();
    EXPECT_TRUE(QFile::exists(server().filePath(QStringLiteral("fresh.fdb"))));
    // ASSERT on both steps: a failed create or upgrade ends the test before check and the peer run
    // on a broken file.
    ASSERT_EQ(DbAdmin({QStringLiteral("upgrade"), fresh}, out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("База обновлена до версии %1.").arg(TDB::DbVersion))) << out.toStdString();
    std::cout << "create and upgrade through the server took " << t.elapsed() << " ms" << std::endl;
    EXPECT_EQ(DbAdmin({QStringLiteral("check"), fresh}, out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Каталог соответствует схеме базы."))) << out.toStdString();

    PeerProcess a(server());
    a.Ok({QStringLiteral("open"), fresh});
    // A peer can open the new database, which holds 5 goods groups.
    EXPECT_EQ(a.Ok({QStringLiteral("count"), QStringLiteral("GOODGRP")}), QStringLiteral("5"));
}

// The database password reaches dbadmin without showing in the process list: from standard input or the
// environment. The server checks it, so a wrong one fails in each way.
TEST_F(MultiUser, DbAdminTakesThePasswordFromStandardInputOrTheEnvironment)
{
    // The correct password with one character appended, so the server rejects it.
    const QString wrong = server().password() + QStringLiteral("x");
    // Each case gives dbadmin's extra arguments, its standard input, the NORVALEX_DB_PASSWORD
    // value (empty for none) and the expected exit code.
    const struct {
        const char *name;
        QStringList args;
        QString input, environment;
        int code;
    } cases[] = {
        {"stdin", {QStringLiteral("--password-stdin")}, server().password() + QStringLiteral("\n"), {}, 0},
        {"stdin without line end", {QStringLiteral("--password-stdin")}, server().password(), {}, 0},
        {"stdin wrong", {QStringLiteral("--password-stdin")}, wrong + QStringLiteral("\n"), {}, 2},
        {"stdin empty", {QStringLiteral("--password-stdin")}, {}, {}, 64},
        {"stdin and --password", {QStringLiteral("--password-stdin"), QStringLiteral("--password"), wrong},
         server().password(), {}, 64},
        {"environment", {}, {}, server().password(), 0},
        {"environment wrong", {}, {}, wrong, 2},
        {"--password before the environment", {QStringLiteral("--password"), server().password()}, {}, wrong, 0},
        {"stdin before the environment", {QStringLiteral("--password-stdin")}, server().password(), wrong, 0},
    };
    // SCOPED_TRACE labels each failure with the case's name, because all cases share one loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable is removed first, so a value in the runner's own environment cannot decide
        // a case; it is inserted only when the case gives one.
        env.remove(QStringLiteral("NORVALEX_DB_PASSWORD"));
        if (!c.environment.isEmpty())
            env.insert(QStringLiteral("NORVALEX_DB_PASSWORD"), c.environment);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbadmin"),
                QStringList{QStringLiteral("check"), location, QStringLiteral("--db-user"), server().user()} + c.args);
        // Writing waits until the process has started, and a start failure ends the case.
        ASSERT_TRUE(p.waitForStarted());
        p.write(c.input.toUtf8());
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), c.code) << out.toStdString();
        // Only a successful run is expected to print the catalog check's message.
        if (c.code == 0) {
            EXPECT_TRUE(out.contains(QStringLiteral("Каталог соответствует схеме базы."))) << out.toStdString();
        }
    }
}

TEST_F(MultiUser, SummaryTriggersAreChangedOnlyWhileNoOtherProgramIsAttached)
{
    QString out;
    // add-field adds an integer field to CLIENT and prints its column as CLIENT.FLD followed by
    // digits.
    ASSERT_EQ(DbAdmin({QStringLiteral("add-field"), location, QStringLiteral("CLIENT"), QStringLiteral("--name"),
                       QStringLiteral("Заказов всего"), QStringLiteral("--type"), QStringLiteral("Integ")},
                      out),
              0)
        << out.toStdString();
    // The regular expression captures that column, e.g. FLD12 from CLIENT.FLD12. An empty capture
    // aborts the test at the next line.
    const QString column = QRegularExpression(QStringLiteral("CLIENT\\.(FLD\\d+)")).match(out).captured(1);
    ASSERT_FALSE(column.isEmpty()) << out.toStdString();
    // An AddCnt trigger whose destination is the new column and whose link is ORD.CLIENT_ID; the
    // counts checked below are orders per client.
    const QStringList add{QStringLiteral("add-trigger"), location, QStringLiteral("--type"), QStringLiteral("AddCnt"),
                          QStringLiteral("--dest"), QStringLiteral("CLIENT.") + column, QStringLiteral("--link"),
                          QStringLiteral("ORD.CLIENT_ID")};
    const QString triggers = QStringLiteral("select count(*) from TRI");
    // The TRI row count before any trigger is added, compared again at the end.
    const Variant before = Sel(triggers);

    // Another client works: its rows saved between the recalculation and the commit would be counted by nobody.
    PeerProcess other(server());
    // The peer's attachment is the one dbadmin finds; Sel and Exec close theirs before returning.
    other.Ok({QStringLiteral("attach"), location});
    // Refused with code 2, and the message gives the number of other attachments, here 1.
    EXPECT_EQ(DbAdmin(add, out), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Создать триггер сейчас невозможно, т.к. обнаружены другие подключения к "
                                            "базе (1).")))
        << out.toStdString();
    // Neither a TRI row nor a database trigger on ORD whose name starts with T exists after the
    // refusal.
    EXPECT_EQ(Sel(triggers), before);
    EXPECT_EQ(Sel(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = 'ORD' and "
                                 "RDB$TRIGGER_NAME starting with 'T'")),
              Variant(qint64(0)));
    other.Ok({QStringLiteral("detach")});

    // With no other attachment the trigger is created; its key is read from the "Создан триггер"
    // line.
    ASSERT_EQ(DbAdmin(add, out), 0) << out.toStdString();
    const QString id = QRegularExpression(QStringLiteral("Создан триггер (\\d+)")).match(out).captured(1);
    ASSERT_FALSE(id.isEmpty()) << out.toStdString();
    // Firebird's list() joins the new column in CLIENT_ID order. "2,1,1" means the existing orders
    // were counted when the trigger was added.
    const QString counts = QStringLiteral("select list(%1, ',') from (select %1 from CLIENT order by CLIENT_ID)").arg(column);
    EXPECT_EQ(Sel(counts).toString(), QStringLiteral("2,1,1"));

    // Afterwards another client's new order reaches the count at once.
    const QStringList drop{QStringLiteral("drop-trigger"), location, id};
    {
        // This peer stays attached for the whole block, and its destruction at the block's end
        // detaches it before the drop that succeeds.
        PeerProcess again(server());
        again.Ok({QStringLiteral("open"), location});
        // An order for client 3 inserted while the peer is attached raises client 3's count from 1
        // to 2 at once.
        Exec(QStringLiteral("insert into ORD (ORD_ID, ORD_NUM, ORD_DATE, CLIENT_ID) values (next value for ORD_ID, "
                            "'2024-100', '2024-04-01', 3)"));
        EXPECT_EQ(Sel(counts).toString(), QStringLiteral("2,1,2"));

        // Dropping is refused just as adding was while another attachment exists.
        EXPECT_EQ(DbAdmin(drop, out), 2) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Удалить триггер сейчас невозможно"))) << out.toStdString();
    }
    ASSERT_EQ(DbAdmin(drop, out), 0) << out.toStdString();
    // After the drop every count reads 0, the TRI count is back to its start, and check still
    // passes.
    EXPECT_EQ(Sel(counts).toString(), QStringLiteral("0,0,0"));
    EXPECT_EQ(Sel(triggers), before);
    EXPECT_EQ(DbAdmin({QStringLiteral("check"), location}, out), 0) << out.toStdString();
}

} // namespace

// A person's own account: what the database itself refuses, whatever program the person uses.
class PersonAccount : public MultiUser
{
protected:
    // The account of the user with this key, as the tool names it.
    QString Account(qint64 usrId)
    {
        // Builds the account name from the database's AccTag, trimmed, and the user's key; for
        // example a tag T and key 100 give NXT_100.
        return QStringLiteral("NX%1_%2")
            .arg(Sel(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = 'AccTag'")).toString().trimmed())
            .arg(usrId);
    }

    // Runs a statement attached as the account; returns the error text, empty on success.
    QString AsAccount(const QString &account, const QString &password, const QString &sql)
    {
        // Always against this test's copy.
        return RunAsAccount(location, account, password, sql);
    }

    // A store-keeper: may read and edit orders, and read, add, edit and delete order lines; nothing else.
    void AddStoreKeeper()
    {
        // User 100 with login кладовщик in group 1; the stored USR_PAS is only a placeholder, and
        // passwd sets the real password.
        Exec(QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) "
                            "values (100, 'Кладовщик', 'кладовщик', 'x', 1)"));
        // One UOA row per tuple. The first arg() fills %1 and %2 from the table and level, and the
        // second fills %3 with the add flag. ("ORD", "Edit", 0) grants Edit on ORD without adding;
        // ("ORDLINE", "Full", 1) grants Full with adding.
        for (const auto &[table, level, add] : {std::tuple{"ORD", "Edit", 0}, std::tuple{"ORDLINE", "Full", 1}})
            Exec(QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, UOA_TREE, "
                                "UOA_MENU) select next value for UOA_ID, 100, o.OBJ_ID, a.ACC_ID, a.ACC_ID, %3, 0, 1 "
                                "from OBJ o, ACC a where o.OBJ_TABLE = '%1' and a.ACC_SID = '%2'")
                     .arg(QString::fromLatin1(table), QString::fromLatin1(level))
                     .arg(add));
    }
};

TEST_F(PersonAccount, TheDatabaseRefusesWhatThePersonsRightsDoNotAllowAndTheTriggersStillKeepTheSums)
{
    AddStoreKeeper();
    const QString password = QStringLiteral("Склад 'один'");
    QString out;
    // The password goes to dbadmin through standard input and ends with a line break.
    ASSERT_EQ(DbAdmin({QStringLiteral("passwd"), location, QStringLiteral("кладовщик")}, out, password + '\n'), 0)
        << out.toStdString();
    const QString account = Account(100);
    // passwd's output names the account it created or updated.
    EXPECT_TRUE(out.contains(account)) << out.toStdString();

    // Signing in: the password decides.
    EXPECT_EQ(AsAccount(account, password, QStringLiteral("select 1 from RDB$DATABASE")), QString());
    // The same account with another password cannot sign in, so a non-empty error is expected.
    EXPECT_NE(AsAccount(account, QStringLiteral("чужой"), QStringLiteral("select 1 from RDB$DATABASE")), QString());

    struct Case
    {
        const char *sql;
        bool allowed;
    };
    // Each statement runs as the account. Allowed ones must return no error, and refused ones must
    // fail with Firebird's "no permission". Other failures, such as a syntax error, do not count
    // as refusals.
    const Case cases[] = {
        {"select count(*) from PAYMENT", false},                         // no rights on payments
        {"select USR_PAS from USR", false},                              // nobody else's digest
        {"select count(*) from USR", false},
        {"select USR_LOGIN, USR_NAME from USRPUB", true},                // logins and names without it
        {"update UOA set UOA_ADD = 1 where USR_ID = 100", false},        // not their own rights either
        {"insert into UOA (UOA_ID, USR_ID, OBJ_ID) values (gen_id(UOA_ID, 1), 100, 1)", false},
        {"update USR set USR_ACC = 1 where USR_ID = 100", false},
        {"update OBJ set OBJ_NAME = 'x' where OBJ_ID = 1", false},       // the catalog: read only
        {"select count(*) from OBJ", true},
        {"select count(*) from UOA", true},
        {"select count(*) from CLIENT", true},                           // what the orders show
        {"delete from ORD where ORD_ID = 2", false},                     // edit, not delete
        {"update ORD set ORD_NOTE = 'проверено' where ORD_ID = 2", true},
        {"insert into ORD (ORD_ID) values (gen_id(ORD_ID, 1))", false},  // no add right
        {"insert into TBLUSR (TBLUSR_ID, TBL_ID, USR_ID) select gen_id(TBLUSR_ID, 1), min(TBL_ID), 100 from TBL", true},
    };
    for (const Case &c : cases) {
        const QString error = AsAccount(account, password, QString::fromUtf8(c.sql));
        if (c.allowed)
            EXPECT_TRUE(error.isEmpty()) << c.sql << ": " << error.toStdString();
        else
            EXPECT_TRUE(error.contains(QStringLiteral("no permission"))) << c.sql << ": " << error.toStdString();
    }

    // Order lines: the person adds one, the summary triggers add it to the order's sum and debt.
    const double sum = Sel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 2")).toDouble();
    const double debt = Sel(QStringLiteral("select ORD_DEBT from ORD where ORD_ID = 2")).toDouble();
    // The line is inserted as the account: 2 × 50 = 100, on the first goods row.
    EXPECT_EQ(AsAccount(account, password,
                        QStringLiteral("insert into ORDLINE (ORDLINE_ID, ORD_ID, GOODS_ID, ORDLINE_QTY, ORDLINE_PRICE, "
                                       "ORDLINE_SUM) select gen_id(ORDLINE_ID, 1), 2, min(GOODS_ID), 2, 50, 100 "
                                       "from GOODS")),
              QString());
    // The triggers run even though the account has no update right on ORD's sums; both sum and
    // debt grow by 100.
    EXPECT_DOUBLE_EQ(Sel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 2")).toDouble(), sum + 100);
    EXPECT_DOUBLE_EQ(Sel(QStringLiteral("select ORD_DEBT from ORD where ORD_ID = 2")).toDouble(), debt + 100);
    EXPECT_EQ(AsAccount(account, password,
                        QStringLiteral("delete from ORDLINE where ORD_ID = 2 and ORDLINE_SUM = 100")),
              QString());
    // Deleting the same line brings the sum back to its starting value.
    EXPECT_DOUBLE_EQ(Sel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 2")).toDouble(), sum);

    // Rights written by other means reach the account with the tool's grants.
    Exec(QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, UOA_TREE, UOA_MENU) "
                        "select next value for UOA_ID, 100, o.OBJ_ID, a.ACC_ID, a.ACC_ID, 0, 0, 1 "
                        "from OBJ o, ACC a where o.OBJ_TABLE = 'PAYMENT' and a.ACC_SID = 'ReadTbl'"));
    // grants applies the UOA rows to the accounts; afterwards the PAYMENT select refused earlier
    // succeeds.
    ASSERT_EQ(DbAdmin({QStringLiteral("grants"), location}, out), 0) << out.toStdString();
    // Each line of grants' output holds the login and the account, separated by tabs.
    EXPECT_TRUE(out.contains(QStringLiteral("кладовщик\t%1\t").arg(account))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("нет учетной записи"))) << "admin has an empty password: no account";
    EXPECT_EQ(AsAccount(account, password, QStringLiteral("select count(*) from PAYMENT")), QString());

    ASSERT_EQ(DbAdmin({QStringLiteral("users"), location}, out), 0) << out.toStdString();
    // users lists the account at the end of a line.
    EXPECT_TRUE(out.contains(QStringLiteral("\t") + account + QStringLiteral("\n"))) << out.toStdString();

    // Dropping the user takes the account with the row.
    ASSERT_EQ(DbAdmin({QStringLiteral("drop-user"), location, QStringLiteral("кладовщик")}, out), 0)
        << out.toStdString();
    // After drop-user the account cannot sign in, and Sel finds no USR row.
    EXPECT_NE(AsAccount(account, password, QStringLiteral("select 1 from RDB$DATABASE")), QString());
    EXPECT_TRUE(Sel(QStringLiteral("select USR_ID from USR where USR_ID = 100")).isEmpty());
}

TEST_F(PersonAccount, TheHistoryNamesThePersonsOwnAccountWhateverTheConnectionClaims)
{
    AddStoreKeeper();
    QString out;
    // The person's password is set to p1 through standard input.
    ASSERT_EQ(DbAdmin({QStringLiteral("passwd"), location, QStringLiteral("кладовщик")}, out, QStringLiteral("p1\n")), 0)
        << out.toStdString();
    // Any attachment may set its own context variables: a person with isql and their own account names the
    // administrator as the one who changed the order.
    const char *claim = "execute block as declare variable x integer; begin "
                        "x = rdb$set_context('USER_SESSION', 'NX_USER', '%1'); "
                        "update ORD set ORD_NOTE = '%2' where ORD_ID = 2; end";
    // The account runs the block that sets NX_USER to admin and changes the order; no error is
    // expected.
    EXPECT_EQ(AsAccount(Account(100), QStringLiteral("p1"),
                        QString::fromLatin1(claim).arg(QStringLiteral("admin"), QStringLiteral("подлог"))),
              QString());
    // The history row for that change still names кладовщик, not the claimed user.
    EXPECT_EQ(Sel(QStringLiteral("select HIST_USER from HIST where HIST_NEW = 'подлог'")).toString(),
              QStringLiteral("кладовщик"));
    // The owner's attachment (the program on a file, dbadmin --as) still names the person it signed in.
    Exec(QString::fromUtf8(claim).arg(QStringLiteral("кладовщик"), QStringLiteral("от имени")));
    EXPECT_EQ(Sel(QStringLiteral("select HIST_USER from HIST where HIST_NEW = 'от имени'")).toString(),
              QStringLiteral("кладовщик"));
}

TEST_F(PersonAccount, TheConfiguratorRightGivesTheAdministratorRoleAndTheCatalog)
{
    // USR_CONF = 1 marks user 101 as a configurator.
    Exec(QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID, USR_CONF) "
                        "values (101, 'Настройщик', 'conf', 'x', 1, 1)"));
    QString out;
    ASSERT_EQ(DbAdmin({QStringLiteral("passwd"), location, QStringLiteral("conf")}, out, QStringLiteral("p1\n")), 0)
        << out.toStdString();
    const QString account = Account(101);
    // The configurator's account may update the catalog table OBJ but still cannot read USR_PAS.
    EXPECT_EQ(AsAccount(account, QStringLiteral("p1"), QStringLiteral("update OBJ set OBJ_NAME = OBJ_NAME where OBJ_ID = 1")),
              QString());
    EXPECT_NE(AsAccount(account, QStringLiteral("p1"), QStringLiteral("select USR_PAS from USR")), QString());
    // The password changes with the stored hash: the old one no longer opens the account.
    ASSERT_EQ(DbAdmin({QStringLiteral("passwd"), location, QStringLiteral("conf")}, out, QStringLiteral("p2\n")), 0)
        << out.toStdString();
    EXPECT_NE(AsAccount(account, QStringLiteral("p1"), QStringLiteral("select 1 from RDB$DATABASE")), QString());
    EXPECT_EQ(AsAccount(account, QStringLiteral("p2"), QStringLiteral("select 1 from RDB$DATABASE")), QString());
    // The administrator role, asked for at attach, is granted.
    EXPECT_EQ(Sel(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = 'RDB$ADMIN' and "
                                 "RDB$USER = '%1'").arg(account)).toInt(), 1);
}

TEST_F(PersonAccount, AUserAddedByTheToolOrTheRightsWindowAttachesWithTheirOwnAccountUntilDeleted)
{
    const QString password = QStringLiteral("Касса 'два'");
    QString out;
    // add-user takes the new person's password from standard input.
    ASSERT_EQ(DbAdmin({QStringLiteral("add-user"), location, QStringLiteral("кассир"), QStringLiteral("--name"),
                       QStringLiteral("Кассир")},
                      out, password + '\n'),
              0)
        << out.toStdString();
    // A missing row makes toInt() return 0, which ASSERT_GT then rejects.
    const qint64 cashier = Sel(QStringLiteral("select USR_ID from USR where USR_LOGIN = 'кассир'")).toInt();
    ASSERT_GT(cashier, 1);
    const QString account = Account(cashier);
    // add-user's output names the server account.
    EXPECT_TRUE(out.contains(QStringLiteral("Учетная запись сервера: %1.").arg(account))) << out.toStdString();
    // The person attaches with the password typed to the tool, and with no other.
    EXPECT_EQ(AsAccount(account, password, QStringLiteral("select USR_LOGIN from USRPUB")), QString());
    EXPECT_NE(AsAccount(account, QStringLiteral("чужой"), QStringLiteral("select 1 from RDB$DATABASE")), QString());
    // A login taken is refused before anything is written: no second user, no second account.
    EXPECT_NE(DbAdmin({QStringLiteral("add-user"), location, QStringLiteral("КАССИР"), QStringLiteral("--name"),
                       QStringLiteral("Двойник")},
                      out, QStringLiteral("x\n")),
              0);
    EXPECT_EQ(Sel(QStringLiteral("select count(*) from USR where USR_LOGIN = 'кассир'")).toInt(), 1);

    // The rights window's engine on the same server: a user it adds has an account at once, a user it deletes has
    // none any more.
    TDB db;
    // The engine attaches with the RDB$ADMIN role added to the server's parameters.
    db.Database().setParams(server().params() << QStringLiteral("sql_role_name=RDB$ADMIN"));
    db.SetDatabaseName(location);
    db.Connect();
    // SetDB makes this session the one the UsrAdmin calls use. It is cleared before Disconnect so
    // nothing keeps a pointer to a closed session.
    SetDB(&db);
    db.SetCatalog(std::make_unique<TObjList>(db));
    db.Load();
    // The engine acts as user 1.
    db.CurrentUserId = 1;
    // AddUsr returns the new user's key, which Account turns into the account name.
    const qint64 porter = UsrAdmin::AddUsr({QStringLiteral("Грузчик"), QStringLiteral("porter"), QStringLiteral("p-1")});
    EXPECT_EQ(AsAccount(Account(porter), QStringLiteral("p-1"), QStringLiteral("select 1 from RDB$DATABASE")), QString());
    // Deleting through the engine removes both the porter and the cashier added by the tool;
    // afterwards neither account signs in.
    UsrAdmin::DeleteUsr(porter);
    UsrAdmin::DeleteUsr(cashier);
    SetDB(nullptr);
    db.Disconnect();
    EXPECT_NE(AsAccount(Account(porter), QStringLiteral("p-1"), QStringLiteral("select 1 from RDB$DATABASE")), QString());
    EXPECT_NE(AsAccount(account, password, QStringLiteral("select 1 from RDB$DATABASE")), QString());
}

// The catalog reader of the desktops and dbadmin run on a desktop, where client.ini names only that reader.
class DesktopTool : public PersonAccount
{
protected:
    // Used both when creating the reader and in the client.ini written below.
    static inline const QString ReaderPassword = QStringLiteral("каталог 'для всех'");

    void SetUp() override
    {
        // The base SetUp runs first, so the reader is created in this test's own copy.
        PersonAccount::SetUp();
        QString out;
        // Asked to create a reader named norvalex_reader, dbadmin reports NORVALEX_READER, and
        // client.ini and the tests use that name.
        ASSERT_EQ(DbAdmin({QStringLiteral("reader"), location, QStringLiteral("norvalex_reader")}, out,
                          ReaderPassword + QLatin1Char('\n')),
                  0)
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("NORVALEX_READER"))) << out.toStdString();
        // client.ini names only the reader user and password. The QFile is closed when it goes out
        // of scope at the end of SetUp, before any Desktop call reads the file.
        QFile ini(m_desktop.filePath(QStringLiteral("client.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((QStringLiteral("[Database]\nReaderUser=NORVALEX_READER\nReaderPassword=") + ReaderPassword +
                   QLatin1Char('\n'))
                      .toUtf8());
    }

    // dbadmin as a desktop runs it: the desktop's client.ini, no owner's password in the environment.
    int Desktop(const QStringList &args, const QString &input, QString &out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("NORVALEX_DB_PASSWORD"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbadmin"),
                args + QStringList{QStringLiteral("--config-dir"), m_desktop.path()});
        p.write(input.toUtf8());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(300000));
        out = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // A temporary directory for each test, removed with the fixture.
    QTemporaryDir m_desktop;
};

TEST_F(DesktopTool, TheCatalogReaderReadsTheCatalogAndTheLoginsAndNothingElse)
{
    struct Case
    {
        const char *sql;
        bool allowed;
    };
    // The reader may read the catalog tables, the AccTag and USRPUB, and nothing else. Every
    // write, including to USRPUB, must fail with "no permission".
    const Case cases[] = {
        {"select count(*) from OBJ", true},
        {"select count(*) from FLD", true},
        {"select INFO_VALUE from INFO where INFO_SID = 'AccTag'", true},
        {"select USR_ID, USR_LOGIN, USR_NAME from USRPUB", true},
        {"select USR_PAS from USR", false},
        {"select count(*) from USR", false},
        {"select count(*) from ORD", false},
        {"select count(*) from CLIENT", false},
        {"select count(*) from UOA", false},
        {"select count(*) from TBLUSR", false},
        {"select count(*) from HIST", false},
        {"update OBJ set OBJ_NAME = OBJ_NAME where OBJ_ID = 1", false},
        {"insert into INFO (INFO_ID, INFO_SID) values (gen_id(INFO_ID, 1), 'x')", false},
        {"delete from FLD where FLD_ID = -1", false},
        {"update USRPUB set USR_NAME = 'x' where USR_ID = -1", false},
    };
    for (const Case &c : cases) {
        const QString error = AsAccount(QStringLiteral("NORVALEX_READER"), ReaderPassword, QString::fromUtf8(c.sql));
        if (c.allowed)
            EXPECT_TRUE(error.isEmpty()) << c.sql << ": " << error.toStdString();
        else
            EXPECT_TRUE(error.contains(QStringLiteral("no permission"))) << c.sql << ": " << error.toStdString();
    }

    // Not a name for the reader: the server's administrator, a person's account, no plain identifier.
    QString out;
    // Each of these names, the server administrator, a person's account and a Cyrillic identifier,
    // is refused as the reader name with code 2.
    for (const QString &name : {QStringLiteral("sysdba"), Account(1), QStringLiteral("читатель")}) {
        EXPECT_EQ(DbAdmin({QStringLiteral("reader"), location, name}, out, QStringLiteral("x\n")), 2) << out.toStdString();
    }
}

TEST_F(DesktopTool, DbAdminSignedInAsAPersonDoesOnlyWhatThePersonMay)
{
    AddStoreKeeper();
    const QString password = QStringLiteral("Склад 'один'");
    QString out;
    ASSERT_EQ(DbAdmin({QStringLiteral("passwd"), location, QStringLiteral("кладовщик")}, out, password + '\n'), 0)
        << out.toStdString();
    // --user with the password on standard input makes dbadmin sign in as the store-keeper.
    const QStringList asKeeper{QStringLiteral("--user"), QStringLiteral("кладовщик")};
    const QString typed = password + QLatin1Char('\n');

    // The person's rows, with the person's rights: the engine's checks and the server's grants are the person's.
    EXPECT_EQ(Desktop(QStringList{QStringLiteral("rows"), location, QStringLiteral("ORD")} + asKeeper, typed, out), 0)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("2024-"))) << out.toStdString();
    // PAYMENT has no UOA row for this user, so rows fails with code 2.
    EXPECT_EQ(Desktop(QStringList{QStringLiteral("rows"), location, QStringLiteral("PAYMENT")} + asKeeper, typed, out),
              2)
        << out.toStdString();

    // What the person may not do the database refuses: the users with their digests, the catalog.
    EXPECT_EQ(Desktop(QStringList{QStringLiteral("users"), location} + asKeeper, typed, out), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("no permission"))) << out.toStdString();
    // The field count is taken before the refused add-field and compared after it, showing nothing
    // was written.
    const Variant fields = Sel(QStringLiteral("select count(*) from FLD"));
    EXPECT_EQ(Desktop(QStringList{QStringLiteral("add-field"), location, QStringLiteral("CLIENT"), QStringLiteral("--name"),
                                  QStringLiteral("Заметка"), QStringLiteral("--type"), QStringLiteral("Integ")} +
                          asKeeper,
                      typed, out),
              2)
        << out.toStdString();
    EXPECT_EQ(Sel(QStringLiteral("select count(*) from FLD")), fields);

    // The server checks the password.
    EXPECT_EQ(Desktop(QStringList{QStringLiteral("rows"), location, QStringLiteral("ORD")} + asKeeper,
                      QStringLiteral("чужой\n"), out),
              2)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Неправильный логин или пароль."))) << out.toStdString();

    // Signed in as one person, the tool does not act as another.
    EXPECT_EQ(Desktop(QStringList{QStringLiteral("rows"), location, QStringLiteral("ORD"), QStringLiteral("--as"),
                                  QStringLiteral("admin")} +
                          asKeeper,
                      typed, out),
              64)
        << out.toStdString();

    // Acting as a person without their password needs the owner's: not there on a desktop, given on the server.
    EXPECT_EQ(Desktop({QStringLiteral("rows"), location, QStringLiteral("ORD"), QStringLiteral("--as"),
                       QStringLiteral("кладовщик")},
                      QString(), out),
              2)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("--as кладовщик: действовать от имени пользователя без его пароля можно "
                                            "только там, где известен пароль владельца базы")))
        << out.toStdString();
    // Setting a password also needs the owner's password, which the desktop lacks.
    EXPECT_EQ(Desktop({QStringLiteral("passwd"), location, QStringLiteral("admin")}, QStringLiteral("x\n"), out), 2)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Пароль владельца базы здесь неизвестен"))) << out.toStdString();
    // The same --as through DbAdmin, which passes the owner's password, succeeds.
    EXPECT_EQ(DbAdmin({QStringLiteral("rows"), location, QStringLiteral("ORD"), QStringLiteral("--as"),
                       QStringLiteral("кладовщик")},
                      out),
              0)
        << out.toStdString();
}

namespace {

// One line of a peer's "history" answer.
struct Change
{
    // Fields in the order of a history line: change key, ISO moment, displayed time, person,
    // action, field, old value, new value.
    qint64 id = 0;
    QDateTime moment;
    QString when, who, action, field, was, became;
};

// Splits a history answer into changes. Lines are separated by " | ", and SkipEmptyParts turns an
// empty answer into an empty list.
QList<Change> Changes(const QString &AAnswer)
{
    QList<Change> list;
    for (const QString &line : AAnswer.split(QStringLiteral(" | "), Qt::SkipEmptyParts)) {
        const QStringList c = line.split(u'\t');
        // A line without exactly 8 tab-separated fields fails the test, but value() fills any
        // missing field with an empty string instead of crashing.
        EXPECT_EQ(c.size(), 8) << line.toStdString();
        list << Change{c.value(0).toLongLong(), QDateTime::fromString(c.value(1), Qt::ISODate), c.value(2), c.value(3),
                       c.value(4), c.value(5), c.value(6), c.value(7)};
    }
    return list;
}

QString Digits(QString AText)
{
    // Drops everything but digits, so the checks do not depend on spacing or decimal marks; for
    // example "1 745,00" becomes 174500.
    return AText.remove(QRegularExpression(QStringLiteral("[^0-9]")));
}

} // namespace

// One person changes an order and a payment, another sees both in the history with the first as the person, puts
// one back and restores a payment the first deleted; a change made with plain SQL shows the database account. The
// order's debt stays its lines less its payments throughout.
TEST_F(MultiUser, TheHistoryShowsWhoChangedWhatAndTheOtherPutsItBack)
{
    // A second user, kassa, is added with a stored USR_PAS value.
    Exec(QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                        "(gen_id(USR_ID, 1), 'Кассир Петрова', 'kassa', '2jmj7l5rSw0yVb/vlWAYkK/YBwk=', 1)"));
    for (const char *table : {"ORD", "PAYMENT", "CLIENT"})
        GrantFull(QStringLiteral("kassa"), QString::fromLatin1(table));
    const QString adminName = Sel(QStringLiteral("select USR_NAME from USR where USR_LOGIN = 'admin'")).toString();
    // Lists orders whose debt differs from the sum of their lines minus the sum of their payments.
    // coalesce makes an order with no lines or no payments count those as 0, so the expected
    // result is empty.
    const auto debtRight = [this] {
        EXPECT_EQ(Rows(QStringLiteral("select ORD_ID from ORD where ORD_DEBT <> (select coalesce(sum(ORDLINE_SUM), 0) "
                                      "from ORDLINE L where L.ORD_ID = ORD.ORD_ID) - (select coalesce(sum(PAYMENT_SUM), "
                                      "0) from PAYMENT P where P.ORD_ID = ORD.ORD_ID)")),
                  QList<QList<Variant>>()) << "orders whose debt is wrong";
    };
    // Checks one change's moment: valid, at most 5 seconds ahead of the test's clock, and at most
    // 5 seconds before the test's start. The displayed time must not be empty.
    const auto sane = [](const Change &c, const QDateTime &from) {
        EXPECT_TRUE(c.moment.isValid()) << c.when.toStdString();
        EXPECT_GE(c.moment.secsTo(QDateTime::currentDateTime()), -5) << "the database clock, not the future";
        EXPECT_GE(from.secsTo(c.moment), -5) << "after the test began";
        EXPECT_FALSE(c.when.isEmpty());
    };
    const QDateTime start = QDateTime::currentDateTime();

    PeerProcess a(server()), b(server());
    a.Ok({QStringLiteral("open"), location});
    // b opens as the login kassa; a opens with the default login.
    b.Ok({QStringLiteral("open"), location, QStringLiteral("kassa")});
    a.Ok({QStringLiteral("load"), QStringLiteral("ORD"), QStringLiteral("2")});
    a.Ok({QStringLiteral("set"), QStringLiteral("ORD_NUM"), QStringLiteral("2024-002-А")});
    a.Ok({QStringLiteral("post")});
    a.Ok({QStringLiteral("load"), QStringLiteral("PAYMENT"), QStringLiteral("3")});
    a.Ok({QStringLiteral("set"), QStringLiteral("PAYMENT_SUM"), QStringLiteral("1000")});
    a.Ok({QStringLiteral("post")});
    // a has posted both changes but not committed, so b's history of the payment is still empty.
    EXPECT_EQ(Changes(b.Ok({QStringLiteral("history"), QStringLiteral("PAYMENT"), QStringLiteral("3")})).size(), 0)
        << "nothing is seen before the commit";
    a.Ok({QStringLiteral("commit")});
    debtRight();

    // The other person sees both changes, by the first.
    const QList<Change> order = Changes(b.Ok({QStringLiteral("history"), QStringLiteral("ORD"), QStringLiteral("2")}));
    // The order's history also holds other entries, so the number change is found by its new
    // value.
    const auto number = std::find_if(order.cbegin(), order.cend(),
                                     [](const Change &c) { return c.became == QStringLiteral("2024-002-А"); });
    ASSERT_NE(number, order.cend()) << "the order's number is in its history";
    EXPECT_EQ(number->who, adminName);
    EXPECT_EQ(number->action, QStringLiteral("Изменение"));
    EXPECT_EQ(number->was, QStringLiteral("2024-002"));
    sane(*number, start);
    // Every other entry of the order must be a trigger's change, meaning the sums recomputed after
    // the payment changed.
    for (const Change &c : order)
        if (c.field != number->field) {
            EXPECT_EQ(c.action, QStringLiteral("Триггер")) << "the sums the database keeps: " << c.field.toStdString();
        }
    QList<Change> payment = Changes(b.Ok({QStringLiteral("history"), QStringLiteral("PAYMENT"), QStringLiteral("3")}));
    ASSERT_EQ(payment.size(), 1);
    EXPECT_EQ(payment[0].who, adminName);
    // The payment history has one entry, from 1745.00 to 1000.00 read as digits.
    EXPECT_EQ(Digits(payment[0].was), QStringLiteral("174500"));
    EXPECT_EQ(Digits(payment[0].became), QStringLiteral("100000"));
    sane(payment[0], start);

    // The other puts the sum back; the return is recorded with them as the person.
    b.Ok({QStringLiteral("revert"), QStringLiteral("PAYMENT"), QString::number(payment[0].id)});
    // The sum is back to 174500 at scale 2, the digits the history showed, and the debt rule still
    // holds.
    EXPECT_EQ(Sel(QStringLiteral("select PAYMENT_SUM from PAYMENT where PAYMENT_ID = 3")), Variant::fromScaled(174500, 2));
    debtRight();
    // Read through a: two entries, newest first, and the revert names Кассир Петрова.
    payment = Changes(a.Ok({QStringLiteral("history"), QStringLiteral("PAYMENT"), QStringLiteral("3")}));
    ASSERT_EQ(payment.size(), 2);
    EXPECT_EQ(payment[0].who, QStringLiteral("Кассир Петрова"));
    EXPECT_EQ(Digits(payment[0].became), QStringLiteral("174500"));
    EXPECT_GE(payment[0].moment, payment[1].moment) << "newest first";

    // A change with plain SQL through the database layer, as the owner: the account is the person.
    Exec(QStringLiteral("update ORD set ORD_NOTE = 'срочно' where ORD_ID = 2"));
    const QList<Change> plain = Changes(b.Ok({QStringLiteral("history"), QStringLiteral("ORD"), QStringLiteral("2")}));
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(plain[0].became, QStringLiteral("срочно"));
    EXPECT_EQ(plain[0].who.toUpper(), server().user().toUpper());
    sane(plain[0], start);

    // The first deletes a payment; the other finds it among the deleted rows and restores it with its key.
    a.Ok({QStringLiteral("load"), QStringLiteral("PAYMENT"), QStringLiteral("2")});
    a.Ok({QStringLiteral("delete")});
    a.Ok({QStringLiteral("commit")});
    debtRight();
    // b's deleted list for PAYMENT holds one row: key 2 first and the deleting person's name
    // third.
    const QStringList deleted = b.Ok({QStringLiteral("deleted"), QStringLiteral("PAYMENT")}).split(QStringLiteral(" | "));
    ASSERT_EQ(deleted.size(), 1);
    const QStringList row = deleted[0].split(u'\t');
    EXPECT_EQ(row.value(0), QStringLiteral("2"));
    EXPECT_EQ(row.value(2), adminName);
    b.Ok({QStringLiteral("restore"), QStringLiteral("PAYMENT"), QStringLiteral("2")});
    // Restored under key 2 with order 2 and sum 2000.00, after which the deleted list is empty.
    EXPECT_EQ(Rows(QStringLiteral("select ORD_ID, PAYMENT_SUM from PAYMENT where PAYMENT_ID = 2")).value(0),
              (QList<Variant>{Variant(qint64(2)), Variant::fromScaled(200000, 2)}));
    EXPECT_EQ(b.Ok({QStringLiteral("deleted"), QStringLiteral("PAYMENT")}), QString());
    // Order 2's debt ends at 1000.00, and the final debt check confirms lines minus payments.
    EXPECT_EQ(Sel(QStringLiteral("select ORD_DEBT from ORD where ORD_ID = 2")), Variant::fromScaled(100000, 2));
    debtRight();
}
