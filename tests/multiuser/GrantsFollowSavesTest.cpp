// A person's own database account follows the saves of rights and catalog made through the engine, at once:
// checked by attaching as the person with the bare Firebird layer, as isql-fb would.
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/DbGrants.h"
#include "client/engine/FldSave.h"
#include "client/engine/GrpUsrRight.h"
#include "client/engine/ObjSave.h"
#include "client/engine/RecFld.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecObj.h"
#include "client/engine/RecUsr.h"
#include "client/engine/UOASave.h"
#include "client/engine/UsrAdmin.h"
#include "database/lib/CatalogSession.h"
#include "database/lib/OwnerRole.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/multiuser/AccountSql.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/database/TemplateDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GrantsFollowSaves : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<FirebirdServer>();
        QTemporaryDir tmp;
        CreateV20Database(tmp.filePath(QStringLiteral("current.fdb")));
        s_server->Adopt(tmp.filePath(QStringLiteral("current.fdb")), QStringLiteral("grants-master.fdb"));
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        const QString name = QStringLiteral("grants-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + QStringLiteral(".fdb");
        QFile::remove(server().filePath(name));
        ASSERT_TRUE(QFile::copy(server().filePath(QStringLiteral("grants-master.fdb")), server().filePath(name)));
        location = server().location(name);
        EnsureOwnerRole(location, server().params());
    }

    static FirebirdServer &server() { return *s_server; }

    // The engine on the database as the administrator signed in, with the owner's credentials and role (as the
    // tool works on a server); the triggers of the template with their grants unless told.
    std::unique_ptr<TCatalogSession> Open(bool grantTriggers = true)
    {
        auto s = std::make_unique<TCatalogSession>(location,
                                                   server().params() << QStringLiteral("sql_role_name=RDB$ADMIN"));
        s->SignInAs(QStringLiteral("admin"));
        // The triggers of the template get what their bodies use, as `dbadmin grants` gives it at installation.
        if (grantTriggers) {
            s->db.StartTransaction();
            TDbGrants(s->db).ApplyTriggers();
            s->db.CommitTransaction();
        }
        return s;
    }

    // A user with a password and the account that goes with it, made the way the tool makes them.
    qint64 AddPerson(const QString &name, const QString &login, const QString &password)
    {
        const qint64 id = UsrAdmin::AddUsr({name, login, password});
        SetPassword(id, password);
        return id;
    }

    void SetPassword(qint64 usrId, const QString &password)
    {
        TRecUsr rec;
        rec.SetObj(ObjList().GetObjByTable(QStringLiteral("USR")));
        rec.NoSelect = true;
        rec.NoAcc = true;
        rec.SetRecId(usrId);
        rec.RecItemByField(QStringLiteral("USR_PAS"))->SetValue(password);
        TDbAccounts::SaveUser(rec, &password);
    }

    // What the rights window's data tab writes for one user and object: the UOA row, then the per-owner level
    // of one owner (aNone: that owner's row removed), in one change transaction.
    void SaveRights(qint64 usrId, const QString &table, TAcc noOwn, TAcc own, bool add, qint64 owner = 0,
                    TAcc ownerLevel = aNone, bool commit = true)
    {
        TDB &db = DB();
        TUOA uoa(ObjList());
        uoa.InitData(usrId, Variant(ObjList().GetObjByTable(table)->Id()));
        uoa.SetNoOwn(noOwn);
        uoa.SetOwn(own);
        uoa.Set(QStringLiteral("UOA_ADD"), add);
        db.StartTransaction();
        try {
            SaveUOA(uoa, {QStringLiteral("UOA_MENU")});
            if (owner) {
                TGrpUsrRight r;
                r.Grp = false;
                r.Id = owner;
                for (const TGrpUsrRight &stored : GrpUsrRights::Load(TGrpUsrRightTables::Obj(), uoa.Id()))
                    if (!stored.Grp && stored.Id == owner)
                        r.RecId = stored.RecId;
                r.AccCode = ownerLevel == aNone ? Variant::null() : db.AccToCode(ownerLevel);
                GrpUsrRights::Save(TGrpUsrRightTables::Obj(), uoa.Id(), r);
            }
            if (commit)
                db.CommitTransaction();
            else
                db.RollbackTransaction();
        } catch (...) {
            db.RollbackTransaction();
            throw;
        }
    }

    // Runs a statement attached as the account (a fresh attachment, as at a sign-in); returns the error text,
    // empty on success.
    QString AsAccount(const QString &account, const QString &password, const QString &sql)
    {
        return RunAsAccount(location, account, password, sql);
    }

    // Which of reading, adding, changing and deleting rows of the table the account may do ("SIUD", "-" where
    // refused for want of a privilege; "?" for any other error). No row is touched.
    QString Privileges(const QString &account, const QString &password, const QString &table)
    {
        const QString key = ObjList().GetObjByTable(table)->PKFld->Field();
        const QString sql[] = {
            QStringLiteral("select count(*) from %1").arg(table),
            QStringLiteral("insert into %1 (%2) select gen_id(%2, 1) from RDB$DATABASE where 1 = 0").arg(table, key),
            QStringLiteral("update %1 set %2 = 0 where 1 = 0").arg(table, key),
            QStringLiteral("delete from %1 where 1 = 0").arg(table),
        };
        QString result;
        refusals.clear();
        for (int i = 0; i < 4; ++i) {
            const QString error = AsAccount(account, password, sql[i]);
            if (error.isEmpty())
                result += QLatin1String("SIUD").at(i);
            else if (error.contains(QStringLiteral("no permission")))
                result += QLatin1Char('-'), refusals << error;
            else {
                ADD_FAILURE() << sql[i].toStdString() << ": " << error.toStdString();
                result += QLatin1Char('?');
            }
        }
        return result;
    }

    // The first column of the first row, read with the owner's credentials.
    Variant Sel(const QString &sql)
    {
        FbDatabase db;
        db.setDatabaseName(location);
        db.setParams(server().params());
        db.open();
        Variant v;
        {
            FbTransaction tr(db, {QStringLiteral("read"), QStringLiteral("read_committed"),
                                  QStringLiteral("rec_version")});
            tr.start();
            FbStatement q(db, &tr);
            q.setSQL(sql);
            q.execQuery();
            v = q.eof() ? Variant::null() : q.field(0);
            q.close();
        }
        db.close();
        return v;
    }

    // dbadmin from beside this program, as the server's user; returns the exit code, output in `out`.
    int DbAdmin(const QStringList &args, QString &out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbadmin"),
                args + QStringList{QStringLiteral("--db-user"), server().user(), QStringLiteral("--password"),
                                   server().password()});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(300000));
        out = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    static std::unique_ptr<FirebirdServer> s_server;
    QString location;
    // The server's words for the refusals of the last Privileges.
    QStringList refusals;
};

std::unique_ptr<FirebirdServer> GrantsFollowSaves::s_server;

TEST_F(GrantsFollowSaves, ARightsWindowSaveGivesAndTakesThePersonsPrivilegesAtOnce)
{
    auto s = Open();
    const QString password = QStringLiteral("Касса 'два'");
    const qint64 clerk = AddPerson(QStringLiteral("Кассир"), QStringLiteral("кассир"), password);
    const QString account = TDbAccounts(s->db).AccountName(clerk);
    const qint64 admin = s->db.CurrentUserId;
    const QString t = QStringLiteral("PAYMENT");
    ASSERT_EQ(Privileges(account, password, t), QStringLiteral("----"));

    struct Step
    {
        const char *what;
        TAcc noOwn, own;
        bool add;
        TAcc adminsRows; // the level on the administrator's rows inside a detailed right (aNone: no row)
        const char *expected;
    };
    const Step steps[] = {
        {"reading the table", aReadTbl, aReadTbl, false, aNone, "S---"},
        {"editing and adding", aEdit, aEdit, true, aNone, "SIU-"},
        {"full without adding", aFull, aFull, false, aNone, "S-UD"},
        {"detailed: editing the administrator's rows", aNoAcc, aDetail, false, aEdit, "S-U-"},
        {"detailed: the administrator's row removed", aNoAcc, aDetail, false, aNone, "----"},
        {"no access", aNoAcc, aNoAcc, false, aNone, "----"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        SaveRights(clerk, t, step.noOwn, step.own, step.add, admin, step.adminsRows);
        EXPECT_EQ(Privileges(account, password, t), QString::fromLatin1(step.expected))
            << refusals.join(QLatin1Char('\n')).toStdString();
    }

    // A save that is rolled back leaves the account as it was, and a later commit does not carry it along.
    SaveRights(clerk, t, aFull, aFull, true, 0, aNone, false);
    s->db.StartTransaction();
    s->db.CommitTransaction();
    EXPECT_EQ(Privileges(account, password, t), QStringLiteral("----"));

    // Whatever the person may do with data, the rights and the password digests stay out of reach; the right to
    // the rights window (saved by the menu tab through a record of USR) opens the rights tables.
    SaveRights(clerk, t, aFull, aFull, true);
    const struct
    {
        const char *sql;
        bool withoutAcc, withAcc;
    } cases[] = {
        {"select USR_PAS from USR", false, true},
        {"select USR_LOGIN, USR_NAME from USRPUB", true, true},
        {"update USR set USR_NAME = USR_NAME where 1 = 0", false, true},
        {"update UOA set UOA_ADD = 1 where 1 = 0", false, true},
        {"insert into UUA (UUA_ID) select gen_id(UUA_ID, 1) from RDB$DATABASE where 1 = 0", false, true},
        {"delete from UGA where 1 = 0", false, true},
        {"update OBJ set OBJ_NAME = OBJ_NAME where 1 = 0", false, false},
        {"select count(*) from OBJ", true, true},
        {"select count(*) from HIST", true, true},
        {"insert into HIST (HIST_ID) select gen_id(HIST_ID, 1) from RDB$DATABASE where 1 = 0", false, false},
    };
    for (const bool acc : {false, true}) {
        if (acc) {
            TRecUsr rec;
            rec.SetObj(ObjList().GetObjByTable(QStringLiteral("USR")));
            rec.NoSelect = true;
            rec.NoAcc = true;
            rec.SetRecId(clerk);
            rec.RecItemByField(QStringLiteral("USR_ACC"))->SetValue(true);
            s->db.StartTransaction();
            rec.Post();
            s->db.CommitTransaction();
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.sql) + (acc ? " with the rights-window right" : " without it"));
            const QString error = AsAccount(account, password, QString::fromUtf8(c.sql));
            if (acc ? c.withAcc : c.withoutAcc)
                EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            else
                EXPECT_TRUE(error.contains(QStringLiteral("no permission"))) << error.toStdString();
        }
    }
}

TEST_F(GrantsFollowSaves, TwoAdministratorsSavingOnePersonsRightsOnOneObjectAtOnceMakeOneRow)
{
    auto s = Open();
    const qint64 clerk = UsrAdmin::AddUsr({QStringLiteral("Кладовщик"), QStringLiteral("clerk"), QStringLiteral("c1")});
    const qint64 clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"))->Id();
    // The other administrator's program has written the row and not committed yet.
    FbDatabase other;
    other.setDatabaseName(location);
    other.setParams(server().params());
    other.open();
    {
        FbTransaction tr(other, {QStringLiteral("write"), QStringLiteral("read_committed"),
                                 QStringLiteral("rec_version"), QStringLiteral("nowait")});
        tr.start();
        FbTransactionGuard g(tr);
        FbStatement q(other, &tr);
        q.setSQL(QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID) values (gen_id(UOA_ID, 1), %1, %2)")
                     .arg(clerk)
                     .arg(clients));
        q.execQuery();
        EXPECT_EQ(errorOf([&] { SaveRights(clerk, QStringLiteral("CLIENT"), aReadTbl, aReadTbl, false); }),
                  QStringLiteral("Права этого пользователя на объект \"Клиент\" в это же время сохраняет другой "
                                 "администратор. Выберите пользователя снова, чтобы увидеть сохраненные права, и "
                                 "повторите изменение."));
        g.commit();
    }
    other.close();
    // Saved again, the row the other administrator made is the one that changes.
    SaveRights(clerk, QStringLiteral("CLIENT"), aReadTbl, aReadTbl, false);
    EXPECT_EQ(Sel(QStringLiteral("select count(*) || ':' || min(NOOWNACC_ID) from UOA where USR_ID = %1 and OBJ_ID = "
                                 "%2")
                      .arg(clerk)
                      .arg(clients))
                  .toString(),
              QStringLiteral("1:%1").arg(s->db.AccToCode(aReadTbl).toInt()));
}

TEST_F(GrantsFollowSaves, ANewObjectAndItsLinksReachTheAccountsOfThoseGivenRights)
{
    auto s = Open();
    const qint64 clerk = AddPerson(QStringLiteral("Кладовщик"), QStringLiteral("clerk"), QStringLiteral("c1"));
    const QString clerkAccount = TDbAccounts(s->db).AccountName(clerk);
    SetPassword(s->db.CurrentUserId, QStringLiteral("a1"));
    const QString adminAccount = TDbAccounts(s->db).AccountName(s->db.CurrentUserId);

    TRecObj rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    rec.SetDefaultValues();
    rec.RecItemByField(QStringLiteral("OBJ_NAME"))->SetValue(QStringLiteral("Склад"));
    rec.RecItemByField(QStringLiteral("OBJ_NAME2"))->SetValue(QStringLiteral("Склады"));
    TObj *store = SaveObj(rec);
    const QString table = store->Table();

    // The creator's account may work with the new table at once; others get it with their rights.
    EXPECT_EQ(Privileges(adminAccount, QStringLiteral("a1"), table), QStringLiteral("SIUD"));
    EXPECT_EQ(Privileges(clerkAccount, QStringLiteral("c1"), table), QStringLiteral("----"));
    SaveRights(clerk, table, aReadTbl, aReadTbl, false);
    EXPECT_EQ(Privileges(clerkAccount, QStringLiteral("c1"), table), QStringLiteral("S---"));

    // A link to clients: reading stores now reads the clients they name; the link dropped, no longer.
    const QString clients = QStringLiteral("select count(*) from CLIENT");
    EXPECT_TRUE(AsAccount(clerkAccount, QStringLiteral("c1"), clients).contains(QStringLiteral("no permission")));
    TRecFld fld;
    fld.SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
    fld.SetDefaultValues();
    fld.RecItemByField(QStringLiteral("OBJ_ID"))->SetValue(store->Id());
    fld.RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(s->db.FldTypeToCode(ftFK));
    fld.RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(ObjList().GetObjByTable(QStringLiteral("CLIENT"))->Id());
    fld.RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(QStringLiteral("Клиент"));
    TFld *link = SaveFld(fld);
    EXPECT_EQ(AsAccount(clerkAccount, QStringLiteral("c1"), clients), QString());
    DropFld(link);
    EXPECT_TRUE(AsAccount(clerkAccount, QStringLiteral("c1"), clients).contains(QStringLiteral("no permission")));

    // The object dropped, the rights rows went with it and the accounts follow.
    DropObj(store);
    EXPECT_TRUE(Sel(QStringLiteral("select count(*) from UOA where USR_ID = %1").arg(clerk)).toInt() == 0);
    EXPECT_TRUE(AsAccount(clerkAccount, QStringLiteral("c1"), QStringLiteral("select count(*) from %1").arg(table))
                    .contains(QStringLiteral("Table unknown")));
}

TEST_F(GrantsFollowSaves, APersonWhoMayOnlyAddOrderLinesStillKeepsTheOrderSumsAndCountsRight)
{
    // The installation brings the triggers of the template in step; a trigger made afterwards through the
    // engine (a count of the lines of an order) gets its grants as it is made.
    QString out;
    ASSERT_EQ(DbAdmin({QStringLiteral("grants"), location}, out), 0) << out.toStdString();
    ASSERT_EQ(DbAdmin({QStringLiteral("add-field"), location, QStringLiteral("ORD"), QStringLiteral("--name"),
                       QStringLiteral("Строк"), QStringLiteral("--type"), QStringLiteral("Integ")},
                      out),
              0)
        << out.toStdString();
    const QString column = QRegularExpression(QStringLiteral("ORD\\.(FLD\\d+)")).match(out).captured(1);
    ASSERT_FALSE(column.isEmpty()) << out.toStdString();
    ASSERT_EQ(DbAdmin({QStringLiteral("add-trigger"), location, QStringLiteral("--type"), QStringLiteral("AddCnt"),
                       QStringLiteral("--dest"), QStringLiteral("ORD.") + column, QStringLiteral("--link"),
                       QStringLiteral("ORDLINE.ORD_ID")},
                      out),
              0)
        << out.toStdString();

    auto s = Open(false);
    const qint64 clerk = AddPerson(QStringLiteral("Комплектовщик"), QStringLiteral("picker"), QStringLiteral("p1"));
    const QString account = TDbAccounts(s->db).AccountName(clerk);
    SaveRights(clerk, QStringLiteral("ORDLINE"), aNoAcc, aNoAcc, true);
    ASSERT_EQ(Privileges(account, QStringLiteral("p1"), QStringLiteral("ORDLINE")), QStringLiteral("-I--"));
    EXPECT_TRUE(AsAccount(account, QStringLiteral("p1"), QStringLiteral("select count(*) from ORD"))
                    .contains(QStringLiteral("no permission")));

    const QString state = QStringLiteral("select ORD_SUM || '/' || ORD_DEBT || '/' || coalesce(%1, 0) from ORD where "
                                         "ORD_ID = 2")
                              .arg(column);
    const QString before = Sel(state).toString();
    const qint64 goods = Sel(QStringLiteral("select min(GOODS_ID) from GOODS")).toInt();
    EXPECT_EQ(AsAccount(account, QStringLiteral("p1"),
                        QStringLiteral("insert into ORDLINE (ORDLINE_ID, ORD_ID, GOODS_ID, ORDLINE_QTY, ORDLINE_PRICE, "
                                       "ORDLINE_SUM) values (gen_id(ORDLINE_ID, 1), 2, %1, 2, 50, 100)")
                            .arg(goods)),
              QString());
    const QStringList was = before.split(QLatin1Char('/')), now = Sel(state).toString().split(QLatin1Char('/'));
    ASSERT_EQ(now.size(), 3) << Sel(state).toString().toStdString();
    EXPECT_DOUBLE_EQ(now[0].toDouble(), was[0].toDouble() + 100);
    EXPECT_DOUBLE_EQ(now[1].toDouble(), was[1].toDouble() + 100);
    EXPECT_EQ(now[2].toInt(), was[2].toInt() + 1);
}

} // namespace
