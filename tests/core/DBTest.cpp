/*
 * Tests TDB on temporary Firebird databases: the connect-time checks of the INFO table state, GUID
 * creation, the SQL text builders, row helpers, sequences, SetInfo and Login. StateDb writes an
 * INFO table with a given version, status and guid, then closes its own attachment so that TDB
 * opens the database alone. infoValue reads INFO through the Fb classes directly, so it sees only
 * committed data and does not depend on TDB. DBStatementsDb adds tables T and USR, connects, and
 * starts a transaction for each test, and its TearDown rolls back whatever is still open.
 */
#include "client/core/DB.h"
#include "client/core/Insert.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/support/Printers.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

namespace {

// A fixed GUID stored in INFO, so tests can check that it is read back unchanged.
const QString kGuid = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}");

// A database with an INFO table in the given state; returns its path.
struct StateDb
{
    // withStatus false leaves out the status entry, which the GetInfo failure case depends on. The
    // database is closed so that the interrupted-upgrade case finds no other attachment.
    StateDb(const QString &dbver, const QString &status, const QString &guid, bool withStatus = true)
    {
        tmp.exec(InfoTableScript(dbver, status, guid, withStatus));
        tmp.close();
    }
    TempDatabase tmp;
};

QString infoValue(TempDatabase &tmp, const QString &sid)
{
    // A read-only, read-committed transaction that is separate from any TDB, so a value seen here
    // must already have been committed.
    FbTransaction tr(tmp.db(), {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.start();
    FbStatement q(tmp.db(), &tr);
    q.setSQL(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = :S"));
    q.setParam(QStringLiteral("S"), sid);
    q.execQuery();
    return q.eof() ? QStringLiteral("<none>") : q.field(0).toString();
}

} // namespace

TEST(DBConnect, StateChecks)
{
    // An empty error means Connect must succeed and leave the database connected.
    struct Case { const char *dbver; const char *status; bool withStatus; const char *error; };
    const Case cases[] = {
        {"%CUR%", "0", true, ""},
        // Nobody else is attached: the status was left by an upgrade that is no longer running.
        {"%CUR%", "1", true, "Обновление базы с версии %CUR% было прервано и не завершено; сейчас его никто не выполняет. "
                          "Чтобы завершить обновление, закройте все программы, работающие с базой, и выполните: "
                          "dbadmin upgrade %PATH%"},
        {"%CUR%", "2", true, "База испорчена последним обновлением. Обратитесь к разработчикам.\r\n"
                          "Шаг обновления с версии %CUR% завершился ошибкой. Команда dbadmin upgrade %PATH% повторит его "
                          "и покажет причину."},
        {"0", "0", true, "TDB.Connect: Недопустимая версия базы \"0\": версии начинаются с 1. Обратитесь к "
                         "разработчикам."},
        {"%CUR%", "7", true, "База находится в неизвестном состоянии \"Код: 7\". Обратитесь к разработчикам."},
        {"%NEXT%", "0", true, "Обнаружена слишком новая база."},
        {"5", "1", false, "TMain.GetInfo: Параметр \"UpdateStatus\" не найден в БД."},
        {"abc", "0", true, "TDB.Connect: Версия базы \"abc\" не является числом."},
    };
    for (const Case &c : cases) {
        // The current version and the one after it.
        auto versions = [](QString AText) {
            return AText.replace(QStringLiteral("%CUR%"), QString::number(TDB::DbVersion))
                .replace(QStringLiteral("%NEXT%"), QString::number(TDB::DbVersion + 1));
        };
        SCOPED_TRACE(c.dbver);
        StateDb s(versions(QString::fromLatin1(c.dbver)), QString::fromLatin1(c.status), kGuid, c.withStatus);
        TDB db;
        db.SetDatabaseName(s.tmp.path());
        // %PATH% in the expected message is replaced with the actual temporary path.
        EXPECT_EQ(ERROR_TEXT_OF(db.Connect()),
                  versions(QString::fromUtf8(c.error)).replace(QStringLiteral("%PATH%"), s.tmp.path()));
        EXPECT_EQ(db.Connected(), QString::fromUtf8(c.error).isEmpty());
        // After an error, the underlying database connection must also be closed.
        EXPECT_EQ(db.Database().connected(), db.Connected()); // closed again on every error
    }
}

TEST(DBConnect, VersionOneSkipsStatusAndRunsTheUpgrade)
{
    // A version 1 database has no status entry. Without an upgrade callback, Connect fails; with
    // one, the callback receives 1 as the source version and the connection succeeds.
    StateDb s(QStringLiteral("1"), QString(), kGuid, false);
    TDB db;
    db.SetDatabaseName(s.tmp.path());
    EXPECT_EQ(ERROR_TEXT_OF(db.Connect()), QStringLiteral("TDB.Connect: Обновление базы данных недоступно."));

    int upgradedFrom = -1;
    db.SetCatalogUpgrade([&](TDB &, int from, const TNotifyPosition &) { upgradedFrom = from; });
    db.Connect();
    EXPECT_EQ(upgradedFrom, 1);
    EXPECT_TRUE(db.Connected());
}

TEST(DBConnect, EmptyGuidIsCreatedAndCommittedEvenWhenTheDatabaseIsRefused)
{
    // The guid is empty and the version too new. Connect must create and commit a GUID before
    // refusing, and infoValue confirms the committed value independently.
    StateDb s(QString::number(TDB::DbVersion + 1), QStringLiteral("0"), QString());
    TDB db;
    db.SetDatabaseName(s.tmp.path());
    EXPECT_EQ(ERROR_TEXT_OF(db.Connect()), QStringLiteral("Обнаружена слишком новая база."));
    ASSERT_FALSE(db.GuidStr.isEmpty());
    EXPECT_TRUE(db.GuidStr.startsWith(QLatin1Char('{')));
    EXPECT_FALSE(db.Guid.isNull());
    EXPECT_EQ(infoValue(s.tmp, QStringLiteral("guid")), db.GuidStr);
}

TEST(DBConnect, StoredGuidIsRead)
{
    StateDb s(QString::number(TDB::DbVersion), QStringLiteral("0"), kGuid);
    TDB db;
    db.SetDatabaseName(s.tmp.path());
    db.Connect();
    EXPECT_EQ(db.GuidStr, kGuid);
    EXPECT_EQ(db.Guid, QUuid::fromString(kGuid));
    db.Disconnect();
    EXPECT_FALSE(db.Database().connected());
}

TEST(DBStatements, BuilderTexts)
{
    // Builder texts join parts with CRLF. InsRowText puts the ID column first with the given
    // expression, and the other columns become parameters of the same name.
    EXPECT_EQ(TDB::InsRowText(QStringLiteral("T"), {QStringLiteral("T_A"), QStringLiteral("T_B")},
                              QStringLiteral("gen_id(T_ID,1)")),
              QStringLiteral("insert into T (\r\nT_ID,\r\nT_A,\r\nT_B\r\n) values (\r\ngen_id(T_ID,1),\r\n:T_A,\r\n:T_B\r\n)"));
    // Where parameters get a "w" prefix so they cannot clash with same-named set parameters. An
    // empty where list omits the where clause.
    EXPECT_EQ(TDB::UpdRowsText(QStringLiteral("T"), {QStringLiteral("T_A"), QStringLiteral("T_B")},
                               {QStringLiteral("T_ID"), QStringLiteral("T_C")}),
              QStringLiteral("update T set\r\nT_A = :T_A,\r\nT_B = :T_B\r\nwhere\r\nT_ID = :wT_ID and\r\nT_C = :wT_C"));
    EXPECT_EQ(TDB::UpdRowsText(QStringLiteral("T"), {QStringLiteral("T_A")}, {}), QStringLiteral("update T set\r\nT_A = :T_A"));
    EXPECT_EQ(TDB::DelRowsText(QStringLiteral("T"), {QStringLiteral("T_ID")}),
              QStringLiteral("delete from T\r\nwhere\r\nT_ID = :T_ID"));
    EXPECT_EQ(TDB::SelValsText(QStringLiteral("T_A"), QStringLiteral("T"), {QStringLiteral("T_ID"), QStringLiteral("T_B")}),
              QStringLiteral("select T_A\r\nfrom T\r\nwhere\r\nT_ID = :T_ID and\r\nT_B = :T_B"));
}

class DBStatementsDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s.tmp.exec({QStringLiteral("create table T (T_ID integer not null primary key, T_A varchar(20), T_B integer)"),
                    QStringLiteral("create sequence T_ID"),
                    QStringLiteral("create table USR (USR_ID integer not null primary key, USR_LOGIN varchar(50), "
                                   "USR_PAS varchar(50), USR_NAME varchar(50))"),
                    QStringLiteral("insert into USR values (1, 'admin', 'hash', 'Администратор')")});
        s.tmp.close();
        db.SetDatabaseName(s.tmp.path());
        db.Connect();
        db.StartTransaction();
    }
    void TearDown() override
    {
        if (db.ActiveTransaction())
            db.RollbackTransaction();
    }
    StateDb s{QString::number(TDB::DbVersion), QStringLiteral("0"), kGuid};
    TDB db;
};

TEST_F(DBStatementsDb, InsertUpdateDeleteSelect)
{
    // Without the last flag InsRow returns 0. With it, InsRow returns the generated id, and the
    // second row gets 2 from the sequence.
    EXPECT_EQ(db.InsRow(QStringLiteral("T"), {QStringLiteral("T_A"), QStringLiteral("T_B")}, {QStringLiteral("один"), 1}), 0);
    const qint64 id = db.InsRow(QStringLiteral("T"), {QStringLiteral("T_A"), QStringLiteral("T_B")},
                                {QStringLiteral("два"), Variant::null()}, true);
    EXPECT_EQ(id, 2);
    // Reads go through the read transaction: they see committed work only.
    EXPECT_EQ(ERROR_TEXT_OF(db.SelVals(QStringLiteral("T_A"), QStringLiteral("T"), {QStringLiteral("T_ID")}, {id})),
              QStringLiteral("TMain.SelVals: Запрос вернул пустой результат."));
    db.CommitTransaction();
    db.StartTransaction();
    EXPECT_EQ(db.SelVals(QStringLiteral("T_A"), QStringLiteral("T"), {QStringLiteral("T_ID")}, {id}),
              Variant(QStringLiteral("два")));
    EXPECT_TRUE(db.SelVals(QStringLiteral("T_B"), QStringLiteral("T"), {QStringLiteral("T_ID")}, {id}).isNull());

    // The last argument is the expected row count; both rows exist, so 2 passes.
    db.UpdRows(QStringLiteral("T"), {QStringLiteral("T_B")}, {5}, {}, {}, 2); // no where: every row
    // A count mismatch raises an error that names the expected and actual counts.
    EXPECT_EQ(ERROR_TEXT_OF(db.UpdRows(QStringLiteral("T"), {QStringLiteral("T_B")}, {6}, {QStringLiteral("T_ID")}, {99}, 1)),
              QStringLiteral("В таблице \"T\" обновилось не 1 записей, а 0 записей."));
    EXPECT_EQ(ERROR_TEXT_OF(db.DelRows(QStringLiteral("T"), {QStringLiteral("T_B")}, {5}, 1)),
              QStringLiteral("В таблице \"T\" удалилось не 1 записей, а 2 записей."));
    EXPECT_FALSE(ERROR_TEXT_OF(db.DelRows(QStringLiteral("T"), {}, {})).isEmpty()); // "where" alone fails in the server
    EXPECT_FALSE(ERROR_TEXT_OF(db.SelVals(QStringLiteral("T_A"), QStringLiteral("T"), {}, {})).isEmpty());

    // ExecSQL substitutes %d and %s from the value list, and -1 turns off the row count check.
    db.ExecSQL(QStringLiteral("update T set T_B = %d"), {7}, -1);
    EXPECT_EQ(ERROR_TEXT_OF(db.ExecSQL(QStringLiteral("update %s set T_B = 8"), {QStringLiteral("T")}, 3)),
              QStringLiteral("Не удалось обновить нужное количество записей (0 из 3)."));
}

TEST_F(DBStatementsDb, PreparedInsertAndSequences)
{
    // With true, T_ID is bound as a parameter and Insert returns the id it used: 1, then 2. With
    // false, Insert returns -1.
    TInsert withId(db, QStringLiteral("T"), {QStringLiteral("T_A")}, true);
    EXPECT_EQ(withId.SQLText(), QStringLiteral("insert into T (\r\nT_ID,\r\nT_A\r\n) values (\r\n:T_ID,\r\n:T_A\r\n)"));
    EXPECT_EQ(withId.Insert({QStringLiteral("a")}), 1);
    EXPECT_EQ(withId.Insert({QStringLiteral("b")}), 2);
    TInsert noId(db, QStringLiteral("T"), {QStringLiteral("T_A")}, false);
    EXPECT_EQ(noId.Insert({QStringLiteral("c")}), -1);
    db.CommitTransaction();
    // The count is read after the commit because reads see committed work only.
    EXPECT_EQ(db.SelVals(QStringLiteral("count(*)"), QStringLiteral("T"), {QStringLiteral("T_A")}, {QStringLiteral("c")}),
              Variant(1));
    db.StartTransaction();
    // After SetGenId sets 100, a step of 1 returns 101 and a step of 0 reads 101 without
    // advancing.
    db.SetGenId(QStringLiteral("T_ID"), 100);
    db.CommitTransaction();
    EXPECT_EQ(db.GetGenId(QStringLiteral("T_ID"), 1), 101);
    EXPECT_EQ(db.GetGenId(QStringLiteral("T_ID"), 0), 101);
}

TEST_F(DBStatementsDb, InfoAndLogin)
{
    // Inside the test's open transaction, an existing sid updates and an unknown one reports that
    // it was not found.
    db.SetInfo(QStringLiteral("dbver"), QStringLiteral("20"), false);
    EXPECT_EQ(ERROR_TEXT_OF(db.SetInfo(QStringLiteral("nope"), QStringLiteral("1"), false)),
              QStringLiteral("TMain.SetInfo: Параметр \"nope\" не найден в БД."));
    // The rollback ends the fixture's transaction so that the ACommit call below runs in its own.
    db.RollbackTransaction();
    // With ACommit an error rolls the own transaction back.
    EXPECT_FALSE(ERROR_TEXT_OF(db.SetInfo(QStringLiteral("nope"), QStringLiteral("1"), true)).isEmpty());
    EXPECT_FALSE(db.ActiveTransaction());

    // Login matches login and password against USR and fills CurrentUserId and CurrentUserName. A
    // failed login resets them to 0 and empty.
    EXPECT_TRUE(db.Login(QStringLiteral("admin"), QStringLiteral("hash")));
    EXPECT_EQ(db.CurrentUserId, 1);
    EXPECT_EQ(db.CurrentUserName, QStringLiteral("Администратор"));
    EXPECT_FALSE(db.Login(QStringLiteral("admin"), QStringLiteral("wrong")));
    EXPECT_EQ(db.CurrentUserId, 0);
    EXPECT_TRUE(db.CurrentUserName.isEmpty());
}
