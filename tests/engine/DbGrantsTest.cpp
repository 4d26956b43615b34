// The privileges of a user's own database account, derived from the rights as stored.
#include "tests/engine/EngineDb.h"

#include "client/core/CodeEnums.h"
#include "client/engine/DbGrants.h"

#include <gtest/gtest.h>

namespace {

// The account every statement is expected to name; UserStatements receives the same text, so each
// expectation ends with it.
const QString Acc = QStringLiteral("NXT_500");

// Builds the exact text of one GRANT line, e.g. Grant("SELECT", "CLIENT") gives GRANT SELECT ON
// "CLIENT" TO NXT_500, so expectations can compare whole statements and not only fragments.
QString Grant(const QString &privileges, const QString &table)
{
    return QStringLiteral("GRANT %1 ON \"%2\" TO %3").arg(privileges, table, Acc);
}

} // namespace

// Each case rebuilds user 500 and stores the level for rows it does not own and for rows it owns,
// an add flag and an optional detailed row, then checks which statements UserStatements returns.
TEST(DbGrants, EachLevelGivesItsPrivilegesAndNothingMore)
{
    EngineDb e;
    // The user whose rows the UUA row of the detailed case refers to.
    const qint64 owner = e.AddUser(QStringLiteral("owner"));
    struct Case
    {
        const char *name;
        TAcc noOwn, own, detail; // detail: the level of a UUA row inside a detailed right (aNone: no row)
        // Sets UOA_ADD after the row is written, which the cases show yields INSERT independently
        // of the two levels.
        bool add;
        // present entries must occur as whole statements; absent entries must not occur as a
        // substring of any statement.
        QStringList present, absent;
    };
    const QString t = QStringLiteral("CLIENT");
    // "add without reading" shows INSERT alone with no SELECT; the detailed case yields SELECT,
    // UPDATE and DELETE but no INSERT because add is false there.
    const Case cases[] = {
        {"no access", aNoAcc, aNoAcc, aNone, false, {}, {QStringLiteral("ON \"CLIENT\"")}},
        {"read the table", aReadTbl, aNoAcc, aNone, false, {Grant(QStringLiteral("SELECT"), t)}, {}},
        {"edit", aEdit, aNoAcc, aNone, false, {Grant(QStringLiteral("SELECT, UPDATE"), t)}, {}},
        {"full and add", aNoAcc, aFull, aNone, true,
         {Grant(QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), t),
          QStringLiteral("GRANT USAGE ON SEQUENCE \"CLIENT_ID\" TO %1").arg(Acc)},
         {}},
        {"add without reading", aNoAcc, aNoAcc, aNone, true, {Grant(QStringLiteral("INSERT"), t)},
         {Grant(QStringLiteral("SELECT"), t)}},
        {"detailed: full on one owner's rows", aNoAcc, aDetail, aFull, false,
         {Grant(QStringLiteral("SELECT, UPDATE, DELETE"), t)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // UUA rows carry a UOA_ID, so they are removed first, then the user's UOA rows, then the
        // user itself, so each case starts from no rights at all.
        e.Exec(QStringLiteral("delete from UUA"));
        e.Exec(QStringLiteral("delete from UOA where USR_ID = 500"));
        e.Exec(QStringLiteral("delete from USR where USR_ID = 500"));
        // The fixed key 500 is the id that SetRights and UserStatements are given below.
        e.Exec(QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN) values (500, 'Проверка', 'check')"));
        // SetRights stores aNoAcc as Null, so the "no access" case leaves both level columns Null.
        const qint64 uoa = e.SetRights(500, t, c.noOwn, c.own);
        if (c.add)
            e.Exec(QStringLiteral("update UOA set UOA_ADD = 1 where UOA_ID = :ID"), {uoa});
        if (c.detail != aNone)
            e.AddUserLevel(uoa, owner, c.detail);
        const QStringList sql = TDbGrants(e.db).UserStatements(500, Acc);
        // The first statement revokes everything from the account, so the grants that follow
        // describe the whole set of privileges.
        EXPECT_EQ(sql.value(0), QStringLiteral("REVOKE ALL ON ALL FROM %1").arg(Acc));
        for (const QString &p : c.present)
            EXPECT_TRUE(sql.contains(p)) << p.toStdString() << "\n" << sql.join(QLatin1Char('\n')).toStdString();
        for (const QString &a : c.absent)
            for (const QString &s : sql)
                EXPECT_FALSE(s.contains(a)) << s.toStdString();
        // Whatever the levels: the catalog is read only, USR only through the view, no administrator role.
        EXPECT_TRUE(sql.contains(Grant(QStringLiteral("SELECT"), QStringLiteral("OBJ"))));
        EXPECT_TRUE(sql.contains(Grant(QStringLiteral("SELECT"), QStringLiteral("USRPUB"))));
        // The history is read by all and written by its triggers only.
        EXPECT_TRUE(sql.contains(Grant(QStringLiteral("SELECT"), QStringLiteral("HIST"))));
        for (const QString &s : sql) {
            // A statement may mention HIST only if it is a SELECT grant.
            EXPECT_FALSE(s.contains(QStringLiteral("\"HIST")) && !s.startsWith(QStringLiteral("GRANT SELECT ON")))
                << s.toStdString();
            EXPECT_FALSE(s.contains(QStringLiteral("ON \"USR\""))) << s.toStdString();
            EXPECT_FALSE(s.contains(QStringLiteral("RDB$ADMIN"))) << s.toStdString();
            // No statement lets the account update UOA, whatever levels the case stores.
            EXPECT_FALSE(s.contains(QStringLiteral("UPDATE")) && s.contains(QStringLiteral("\"UOA\"")))
                << s.toStdString();
        }
    }
}

// TriggerStatements is checked for the grant on ORD to one summary trigger; ApplyTriggers is then
// run against the database and the system table is read back.
TEST(DbGrants, TheSummaryTriggersGetWhatTheirBodiesUse)
{
    EngineDb e;
    const QStringList sql = TDbGrants(e.db).TriggerStatements();
    EXPECT_TRUE(sql.contains(QStringLiteral(
        "GRANT SELECT, INSERT, UPDATE, DELETE ON \"ORD\" TO TRIGGER \"ORDLINE_SUM_ORD_SUM_38AI\"")))
        << sql.join(QLatin1Char('\n')).toStdString();
    // Granting runs in the database (a file opened here keeps them too).
    e.db.StartTransaction();
    // ApplyTriggers runs inside the transaction started above, and the commit comes before Value
    // reads RDB$USER_PRIVILEGES.
    TDbGrants(e.db).ApplyTriggers();
    e.db.CommitTransaction();
    // At least four rows: one for each privilege the checked statement names.
    EXPECT_GE(e.Value(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = "
                                     "'ORDLINE_SUM_ORD_SUM_38AI' and RDB$RELATION_NAME = 'ORD'"))
                  .toInt(),
              4);
}
