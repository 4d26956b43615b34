/*
 * Checks the summary-rule triggers that TDB generates, both as text and as behaviour in a live
 * database. For the live tests, the fixture builds a HEAD document with LINE and PAY child tables,
 * each linked through a HEAD_ID field. Create and Drop mirror the rule editor: in one transaction
 * they write or delete the TRI row, build or drop the triggers and mark or unmark a replacing
 * destination. The tests then change rows and compare each destination with a value recomputed
 * from its sources. They also check recalculated shares and the dropping of triggers named the
 * older way in the shipped sample.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "tests/engine/UserObjects.h"
#include "database/lib/DbAdmin.h"
#include "tests/support/Printers.h"
#include "tests/support/database/DbAdminRun.h"


#include <gtest/gtest.h>

namespace {

// One rule as the tests describe it: Create stores d as DFLD_ID, s as SFLD_ID and s2 as S2FLD_ID,
// and a null name means the rule has no such field.
struct Rule
{
    TTriType type;
    const char *table; // the child table of the link, or the row's own table
    // When true, Opt looks up the destination in HEAD and the rule uses the HEAD_ID link of its
    // table; when false, every field comes from the table itself and no link is passed.
    bool linked;
    const char *d, *s, *s2;
};

// A document HEAD with lines LINE and payments PAY; the rules are added by the tests.
class SummaryTriggers : public ::testing::Test
{
protected:
    // Both child tables point at HEAD through a field named HEAD_ID with a cascading link, which
    // is what LinkOf and the tests' SQL rely on.
    void SetUp() override
    {
        head = u.AddObj(QStringLiteral("HEAD"), QStringLiteral("Документ"));
        for (const char *f : {"HEAD_SUM", "HEAD_DED"})
            u.AddFld(head, QString::fromLatin1(f), QStringLiteral("Num182"), QString::fromLatin1(f));
        for (const char *f : {"HEAD_CNT", "HEAD_NEG"})
            u.AddFld(head, QString::fromLatin1(f), QStringLiteral("Integ"), QString::fromLatin1(f));
        line = u.AddObj(QStringLiteral("LINE"), QStringLiteral("Строка"));
        lineHead = u.AddFld(line, QStringLiteral("HEAD_ID"), QStringLiteral("FK"), QStringLiteral("Документ"));
        u.AddDep(head, lineHead, fkCascade);
        for (const char *f : {"LINE_AMT", "LINE_AMT2", "LINE_RUN", "LINE_ADD", "LINE_DED", "LINE_MUL"})
            u.AddFld(line, QString::fromLatin1(f), QStringLiteral("Num182"), QString::fromLatin1(f));
        u.AddFld(line, QStringLiteral("LINE_DIV"), QStringLiteral("Num184"), QStringLiteral("LINE_DIV"));
        pay = u.AddObj(QStringLiteral("PAY"), QStringLiteral("Платеж"));
        payHead = u.AddFld(pay, QStringLiteral("HEAD_ID"), QStringLiteral("FK"), QStringLiteral("Документ"));
        u.AddDep(head, payHead, fkCascade);
        u.AddFld(pay, QStringLiteral("PAY_SUM"), QStringLiteral("Num182"), QStringLiteral("Сумма"));
        // Committing here puts the tables into the schema before any test writes rows or creates
        // triggers.
        u.Commit();
    }

    TFld *F(const QString &ATable, const QString &AField)
    {
        // The table must already be in the catalog, because the object found is dereferenced
        // directly.
        return u.Catalog().GetObjByTable(ATable)->GetFldByField(AField);
    }
    TDep *LinkOf(const QString &ATable)
    {
        TFld *fk = F(ATable, QStringLiteral("HEAD_ID"));
        // The link is found from the child side, through the HEAD_ID field in its object's parent
        // list, so this works only for tables that have such a field.
        return fk->Obj()->ParentList.GetByFld(fk);
    }

    // The destination of a linked rule is in HEAD; every other field in the rule's own table.
    TFld *Opt(const Rule &r, const char *AField)
    {
        if (!AField)
            return nullptr;
        // This compares pointers, not text. It matches because Create and Drop always pass r.d,
        // r.s or r.s2 themselves.
        const bool dest = AField == r.d;
        return F(dest && r.linked ? QStringLiteral("HEAD") : QString::fromLatin1(r.table), QString::fromLatin1(AField));
    }
    // The rule's TRI row and its triggers, in one committed change transaction, as the rule editor saves them.
    void Create(const Rule &r, bool ARecalc, int APos = 0)
    {
        TDep *dep = r.linked ? LinkOf(QString::fromLatin1(r.table)) : nullptr;
        TFld *d = Opt(r, r.d), *s = Opt(r, r.s), *s2 = Opt(r, r.s2);
        u.db.StartTransaction();
        // TRI_VER is saved as 1, the version Drop passes to DropTrigger, so both name the triggers
        // alike; APos becomes both TRI_POS and the trigger position.
        u.db.InsRow(QStringLiteral("TRI"),
                    {QStringLiteral("TRITYPE_ID"), QStringLiteral("DEP_ID"), QStringLiteral("DFLD_ID"),
                     QStringLiteral("SFLD_ID"), QStringLiteral("S2FLD_ID"), QStringLiteral("TRI_POS"),
                     QStringLiteral("TRI_VER")},
                    {u.db.TriTypeToCode(r.type), dep ? Variant(dep->Id()) : Variant::null(), d->Id(),
                     s ? Variant(s->Id()) : Variant::null(), s2 ? Variant(s2->Id()) : Variant::null(), APos, 1});
        // With ARecalc set, the new triggers also bring the destination up to date from the rows
        // already present, as the recalculation test shows with 0 + 100 = 100.
        u.db.CreateTrigger(r.type, dep, d, s, s2, APos, ARecalc);
        // The destination of a replacing rule is marked, as the rule editor does.
        if (r.type >= ttAdd)
            u.db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_TRIDST1")}, {1}, {QStringLiteral("FLD_ID")},
                         {d->Id()}, 1);
        u.db.CommitTransaction();
    }
    void Drop(const Rule &r, bool ARecalc)
    {
        TDep *dep = r.linked ? LinkOf(QString::fromLatin1(r.table)) : nullptr;
        u.db.StartTransaction();
        // The TRI row is matched by its destination alone, so each test keeps at most one such row
        // per destination field.
        u.db.ExecSQL(QStringLiteral("delete from TRI where DFLD_ID = %d"), {Opt(r, r.d)->Id()});
        u.db.DropTrigger(r.type, dep, Opt(r, r.d), Opt(r, r.s), Opt(r, r.s2), 1, ARecalc);
        if (r.type >= ttAdd)
            u.db.UpdRows(QStringLiteral("FLD"), {QStringLiteral("FLD_TRIDST1")}, {0}, {QStringLiteral("FLD_ID")},
                         {Opt(r, r.d)->Id()}, 1);
        u.db.CommitTransaction();
    }
    // Reads the single value of a one-row query, such as count(*), as an integer.
    qint64 Count(const QString &ASql) { return u.Sel(ASql).toInt(); }

    UserObjects u;
    // Ids of the entries SetUp adds; lineHead and payHead are the HEAD_ID fields given to AddDep.
    qint64 head = 0, line = 0, pay = 0, lineHead = 0, payHead = 0;
};

// The destination of every linked rule against a recomputation from the child rows.
const struct
{
    // Each expected expression is computed over the LINE rows of one head. The coalesces make a
    // head with no lines expect 0, which is what mismatches compares against coalesce on the
    // destination.
    Rule rule;
    const char *expected; // over the child rows L of the parent row H
} LinkedRules[] = {
    {{ttAddSum, "LINE", true, "HEAD_SUM", "LINE_AMT", "LINE_AMT2"},
     "coalesce(sum(coalesce(L.LINE_AMT, 0) + coalesce(L.LINE_AMT2, 0)), 0)"},
    {{ttDedSum, "LINE", true, "HEAD_DED", "LINE_AMT", nullptr}, "-coalesce(sum(L.LINE_AMT), 0)"},
    {{ttAddCnt, "LINE", true, "HEAD_CNT", nullptr, nullptr}, "count(*)"},
    {{ttDedCnt, "LINE", true, "HEAD_NEG", nullptr, nullptr}, "-count(*)"},
};

} // namespace

TEST_F(SummaryTriggers, TextsOfTheOrderTotalExample)
{
    // Entries in memory only: texts need no tables.
    TObj orders(u.Catalog()), lines(u.Catalog());
    // The ids become parts of trigger names: destination 120, source 131 and link 15 give
    // t120_131__15AI, with an empty slot where the second source would go.
    orders.SetId(1);
    orders.SetTable(QStringLiteral("ORDERS"));
    lines.SetId(2);
    lines.SetTable(QStringLiteral("ORDERLINE"));
    auto field = [&](TObj &obj, qint64 id, const char *name) {
        auto f = std::make_unique<TFld>(u.Catalog());
        f->SetId(id);
        f->SetField(QString::fromLatin1(name));
        f->SetObj(&obj);
        return obj.FldList.Add(std::move(f));
    };
    orders.PKFld = field(orders, 119, "ORDERS_ID");
    TFld *total = field(orders, 120, "TOTAL");
    TFld *amount = field(lines, 131, "AMOUNT");
    TFld *orderId = field(lines, 132, "ORDER_ID");
    auto dep = std::make_unique<TDep>(u.Catalog());
    dep->SetId(15);
    dep->SetParentObj(&orders);
    dep->SetChildFld(orderId);

    // A linked sum yields three triggers on the child table: after insert, after delete and after
    // update. The insert trigger skips amounts of zero or null, and rows without a parent.
    const QStringList texts = TDB::CreateTriggerText(ttAddSum, dep.get(), total, amount, nullptr, 0);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("create trigger t120_131__15AI for ORDERLINE\r\n"
                                       "active after insert position 0\r\n"
                                       "as\r\n"
                                       "begin\r\n"
                                       "  if ((coalesce(NEW.AMOUNT, 0) <> 0) and (NEW.ORDER_ID is not null)) then\r\n"
                                       "    update ORDERS T\r\n"
                                       "    set T.TOTAL = coalesce(T.TOTAL, 0) + NEW.AMOUNT\r\n"
                                       "    where T.ORDERS_ID = NEW.ORDER_ID;\r\n"
                                       "end"));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("create trigger t120_131__15AD for ORDERLINE\r\n"
                                                   "active after delete position 0\r\n")));
    // On update, the parent gets the difference between the new and old amounts, with each null
    // read as 0.
    EXPECT_TRUE(texts[2].contains(QStringLiteral(
        "      set T.TOTAL = coalesce(T.TOTAL, 0) + coalesce(NEW.AMOUNT, 0) - coalesce(OLD.AMOUNT, 0)\r\n")));
    // The last argument sets the sign: true adds the children's total to the destination and false
    // subtracts it, which is how dropping with recalculation removes one rule's share.
    EXPECT_EQ(TDB::RecalcFieldText(ttAddSum, dep.get(), total, amount, nullptr, true),
              QStringLiteral("update ORDERS T1\r\n"
                             "set T1.TOTAL = coalesce(T1.TOTAL, 0) + (\r\n"
                             "  select\r\n"
                             "  coalesce(sum(T2.AMOUNT), 0)\r\n"
                             "  from ORDERLINE T2\r\n"
                             "  where T2.ORDER_ID = T1.ORDERS_ID\r\n"
                             "  )"));
    // A count needs no source field, and its subquery is count(*) instead of a coalesced sum.
    EXPECT_EQ(TDB::RecalcFieldText(ttAddCnt, dep.get(), total, nullptr, nullptr, false),
              QStringLiteral("update ORDERS T1\r\nset T1.TOTAL = coalesce(T1.TOTAL, 0) - (\r\n  select count(*)\r\n"
                             "  from ORDERLINE T2\r\n  where T2.ORDER_ID = T1.ORDERS_ID\r\n  )"));

    // Built-in fields are named by column; the older names by source column (CNT for counts) and link.
    TFld *discount = field(lines, 133, "DISCOUNT");
    // After this, version-1 names use the column AMOUNT in place of id 131, while the second
    // source, which is not built in, stays 133.
    amount->SetSys(true);
    struct Case { TTriType type; bool linked; TFld *s2; int ver; QStringList names; };
    // Linked rules get AI, AD and AU names, and row rules get BI and BU. Under version 0 the older
    // count has no update trigger, so it has only two names.
    const Case cases[] = {
        {ttAddSum, true, discount, 1, {"t120_AMOUNT_133_15AI", "t120_AMOUNT_133_15AD", "t120_AMOUNT_133_15AU"}},
        {ttDedCnt, true, nullptr, 1, {"t120___15AI", "t120___15AD", "t120___15AU"}},
        {ttMul, false, discount, 1, {"t120_AMOUNT_133_BI", "t120_AMOUNT_133_BU"}},
        {ttAddSum, true, nullptr, 0, {"AMOUNT_TOTAL_15AI", "AMOUNT_TOTAL_15AD", "AMOUNT_TOTAL_15AU"}},
        {ttAddCnt, true, nullptr, 0, {"CNT_TOTAL_15AI", "CNT_TOTAL_15AD"}},
        {ttDiv, false, discount, 0, {"AMOUNT_TOTAL_BI", "AMOUNT_TOTAL_BU"}},
    };
    for (const Case &c : cases) {
        QStringList expected;
        for (const QString &n : c.names)
            expected << QStringLiteral("drop trigger ") + n;
        // A null link turns the rule into a row rule, which changes both the suffixes and the
        // number of names.
        EXPECT_EQ(TDB::DropTriggerText(c.type, c.linked ? dep.get() : nullptr, total, amount, c.s2, c.ver), expected)
            << c.type << " " << c.ver;
    }
    // Row rules fire before insert or update on the destination's own table. The update version
    // recomputes only when a source is distinct from its old value. nullif turns a zero divisor
    // into null, so the quotient is null.
    EXPECT_EQ(TDB::CreateTriggerText(ttDiv, nullptr, total, amount, discount, 3),
              (QStringList{QStringLiteral("create trigger t120_AMOUNT_133_BI for ORDERS\r\n"
                                          "active before insert position 3\r\nas\r\nbegin\r\n"
                                          "  if ((NEW.AMOUNT is not null) or (NEW.DISCOUNT is not null)) then\r\n"
                                          "    NEW.TOTAL = NEW.AMOUNT / cast(nullif(NEW.DISCOUNT, 0) as double "
                                          "precision);\r\nend"),
                           QStringLiteral("create trigger t120_AMOUNT_133_BU for ORDERS\r\n"
                                          "active before update position 3\r\nas\r\nbegin\r\n"
                                          "  if ((NEW.AMOUNT is distinct from OLD.AMOUNT) or\r\n"
                                          "    (NEW.DISCOUNT is distinct from OLD.DISCOUNT)) then\r\n"
                                          "    NEW.TOTAL = NEW.AMOUNT / cast(nullif(NEW.DISCOUNT, 0) as double "
                                          "precision);\r\nend")}));

    // Rules the editor does not allow, and names that are no plain identifiers.
    EXPECT_EQ(ERROR_TEXT_OF(TDB::CreateTriggerText(ttAddCnt, nullptr, total, nullptr, nullptr, 0)),
              QStringLiteral("TDB.CreateTrigger: У триггера подсчета должна быть связь."));
    // The checks run before any text is built, and each message is prefixed with the method that
    // raised it.
    EXPECT_EQ(ERROR_TEXT_OF(TDB::CreateTriggerText(ttMul, nullptr, total, amount, nullptr, 0)),
              QStringLiteral("TDB.CreateTrigger: Для этого типа триггера нужны оба поля-источника."));
    EXPECT_EQ(ERROR_TEXT_OF(TDB::RecalcFieldText(ttAddSum, dep.get(), total, nullptr, nullptr, true)),
              QStringLiteral("TDB.RecalcField: Не указано поле-источник."));
    // A field name with a semicolon and spaces is refused as an identifier, and the message quotes
    // it as stored in the catalog.
    discount->SetField(QStringLiteral("X; drop table USR"));
    EXPECT_EQ(ERROR_TEXT_OF(TDB::CreateTriggerText(ttAdd, nullptr, total, amount, discount, 0)),
              QStringLiteral("Недопустимое имя \"X; drop table USR\" в каталоге."));
}

TEST_F(SummaryTriggers, LinkedRulesFollowInsertsUpdatesMovesAndDeletes)
{
    // No recalculation is needed, since HEAD has no rows yet.
    for (const auto &c : LinkedRules)
        Create(c.rule, false);
    // The administrator's check finds the objects, links and rules made through the catalog in the schema.
    const DbAdminResult r = RunDbAdmin({QStringLiteral("check"), u.path});
    EXPECT_EQ(r.code, DbAdmin::Ok) << r.out.toStdString() << r.err.toStdString();

    // Counts the heads whose destination differs from a fresh aggregate over their lines; any
    // count above zero fails for that step and that destination.
    auto mismatches = [&](const char *step) {
        for (const auto &c : LinkedRules) {
            const QString d = QString::fromLatin1(c.rule.d);
            EXPECT_EQ(Count(QStringLiteral("select count(*) from HEAD H where coalesce(H.%1, 0) <> "
                                           "(select %2 from LINE L where L.HEAD_ID = H.HEAD_ID)")
                                .arg(d, QString::fromLatin1(c.expected))),
                      0)
                << step << ": " << c.rule.d;
        }
    };
    // The steps below assume these three heads get ids 1, 2 and 3 from the HEAD_ID generator;
    // RDB$TYPES only supplies enough rows.
    u.Exec(QStringLiteral("insert into HEAD (HEAD_ID) select first 3 gen_id(HEAD_ID, 1) from RDB$TYPES"));
    const char *steps[] = {
        // Sources of 0 and Null and rows without a parent.
        "insert into LINE (LINE_ID, HEAD_ID, LINE_AMT, LINE_AMT2) values (1, 1, 10, 1)",
        "insert into LINE (LINE_ID, HEAD_ID, LINE_AMT, LINE_AMT2) values (2, 1, null, 2)",
        "insert into LINE (LINE_ID, HEAD_ID, LINE_AMT, LINE_AMT2) values (3, 1, 0, 0)",
        "insert into LINE (LINE_ID, HEAD_ID, LINE_AMT, LINE_AMT2) values (4, 2, 5.5, null)",
        "insert into LINE (LINE_ID, HEAD_ID, LINE_AMT, LINE_AMT2) values (5, null, 7, 7)",
        // A changed source updates by the difference; a changed link moves the whole value.
        "update LINE set LINE_AMT = 12 where LINE_ID = 1",
        "update LINE set LINE_AMT2 = null where LINE_ID = 1",
        "update LINE set HEAD_ID = 3 where LINE_ID = 4",
        "update LINE set HEAD_ID = 1 where LINE_ID = 5",
        "update LINE set HEAD_ID = null where LINE_ID = 2",
        "update LINE set HEAD_ID = 2, LINE_AMT = 20, LINE_AMT2 = 0 where LINE_ID = 1",
        "update LINE set LINE_AMT = LINE_AMT + 1",
        "delete from LINE where LINE_ID = 3",
        "delete from LINE where HEAD_ID = 1",
    };
    // Checking after every statement makes a failure name the statement that broke a total.
    for (const char *step : steps) {
        u.Exec(QString::fromLatin1(step));
        mismatches(step);
    }
    EXPECT_EQ(u.Sel(QStringLiteral("select HEAD_CNT from HEAD where HEAD_ID = 2")), Variant(1));
    EXPECT_EQ(u.Sel(QStringLiteral("select HEAD_SUM from HEAD where HEAD_ID = 2")).toString(), QStringLiteral("21"));

    for (const auto &c : LinkedRules)
        Drop(c.rule, false);
    // Dropping every rule must remove all triggers from LINE and leave the schema matching the
    // catalog.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = 'LINE'")), 0);
    EXPECT_EQ(u.SchemaDiffs(), QStringList());
}

TEST_F(SummaryTriggers, RowRulesComputeTheDestinationUntilItIsEditedByHand)
{
    const Rule rules[] = {
        {ttAdd, "LINE", false, "LINE_ADD", "LINE_AMT", "LINE_AMT2"},
        {ttDed, "LINE", false, "LINE_DED", "LINE_AMT", "LINE_AMT2"},
        {ttMul, "LINE", false, "LINE_MUL", "LINE_AMT", "LINE_AMT2"},
        {ttDiv, "LINE", false, "LINE_DIV", "LINE_AMT", "LINE_AMT2"},
        {ttAddSum, "LINE", false, "LINE_RUN", "LINE_AMT", nullptr},
    };
    // The ttAddSum rule without a link becomes a row rule that copies LINE_AMT into LINE_RUN.
    for (const Rule &r : rules)
        Create(r, false, 1);
    EXPECT_EQ(u.SchemaDiffs(), QStringList());
    const QString row = QStringLiteral("select %1 from LINE where LINE_ID = 1");
    auto value = [&](const char *field) { return u.Sel(row.arg(QString::fromLatin1(field))).toString(); };

    // With 10 and 4, the destinations become 14, 6, 40, 2.5 and 10.
    u.Exec(QStringLiteral("insert into LINE (LINE_ID, LINE_AMT, LINE_AMT2) values (1, 10, 4)"));
    EXPECT_EQ(value("LINE_ADD"), QStringLiteral("14"));
    EXPECT_EQ(value("LINE_DED"), QStringLiteral("6"));
    EXPECT_EQ(value("LINE_MUL"), QStringLiteral("40"));
    EXPECT_EQ(value("LINE_DIV"), QStringLiteral("2.5"));
    EXPECT_EQ(value("LINE_RUN"), QStringLiteral("10"));

    // With 12 and 0, the quotient turns null through nullif, the product becomes 0 and the copy
    // becomes 12.
    u.Exec(QStringLiteral("update LINE set LINE_AMT2 = 0, LINE_AMT = 12 where LINE_ID = 1"));
    EXPECT_EQ(value("LINE_DIV"), QString()) << "a zero divisor gives Null";
    EXPECT_EQ(value("LINE_MUL"), QStringLiteral("0"));
    EXPECT_EQ(value("LINE_RUN"), QStringLiteral("12"));

    // A destination edited by hand keeps its value until a source changes.
    u.Exec(QStringLiteral("update LINE set LINE_ADD = 100, LINE_MUL = 7 where LINE_ID = 1"));
    EXPECT_EQ(value("LINE_ADD"), QStringLiteral("100"));
    // A source change recomputes from the current values, giving 12 + 3 = 15 and 12 * 3 = 36 over
    // the hand-typed 100 and 7.
    u.Exec(QStringLiteral("update LINE set LINE_AMT2 = 3 where LINE_ID = 1"));
    EXPECT_EQ(value("LINE_ADD"), QStringLiteral("15"));
    EXPECT_EQ(value("LINE_MUL"), QStringLiteral("36"));

    // Dropping with recalculation resets a replacing destination.
    Drop(rules[2], true);
    EXPECT_EQ(value("LINE_MUL"), QString());
    // With the multiply triggers gone, LINE_MUL stays null, while the add rule still gives 1 + 3 =
    // 4.
    u.Exec(QStringLiteral("update LINE set LINE_AMT = 1 where LINE_ID = 1"));
    EXPECT_EQ(value("LINE_MUL"), QString());
    EXPECT_EQ(value("LINE_ADD"), QStringLiteral("4"));
}

TEST_F(SummaryTriggers, RecalculationAddsToWhatOtherRulesContributed)
{
    const Rule lines{ttAddSum, "LINE", true, "HEAD_SUM", "LINE_AMT", nullptr};
    const Rule pays{ttAddSum, "PAY", true, "HEAD_SUM", "PAY_SUM", nullptr};
    u.Exec(QStringLiteral("insert into HEAD (HEAD_ID) values (1)"));
    u.Exec(QStringLiteral("insert into LINE (LINE_ID, HEAD_ID, LINE_AMT) values (1, 1, 100)"));
    u.Exec(QStringLiteral("insert into PAY (PAY_ID, HEAD_ID, PAY_SUM) values (1, 1, 7)"));
    const QString total = QStringLiteral("select HEAD_SUM from HEAD where HEAD_ID = 1");

    // Recalculation adds the existing lines' total to the empty destination: 0 + 100.
    Create(lines, true);
    EXPECT_EQ(u.Sel(total).toString(), QStringLiteral("100"));
    u.Exec(QStringLiteral("insert into LINE (LINE_ID, HEAD_ID, LINE_AMT) values (2, 1, 1)"));
    // The insert trigger has already made it 101, and recalculating the payment rule adds its 7 to
    // reach 108 instead of overwriting.
    Create(pays, true);
    EXPECT_EQ(u.Sel(total).toString(), QStringLiteral("108"));
    u.Exec(QStringLiteral("insert into PAY (PAY_ID, HEAD_ID, PAY_SUM) values (2, 1, 2)"));
    EXPECT_EQ(u.Sel(total).toString(), QStringLiteral("110"));

    // Dropping one rule with recalculation takes away only its own share.
    u.db.StartTransaction();
    // Version 1 matches the names Create used. Recalculation subtracts the lines' 101 from 110,
    // leaving the payments' 9, and later lines no longer count.
    u.db.DropTrigger(ttAddSum, LinkOf(QStringLiteral("LINE")), F(QStringLiteral("HEAD"), QStringLiteral("HEAD_SUM")),
                     F(QStringLiteral("LINE"), QStringLiteral("LINE_AMT")), nullptr,
                     1, true);
    u.db.CommitTransaction();
    EXPECT_EQ(u.Sel(total).toString(), QStringLiteral("9"));
    u.Exec(QStringLiteral("insert into LINE (LINE_ID, HEAD_ID, LINE_AMT) values (3, 1, 50)"));
    EXPECT_EQ(u.Sel(total).toString(), QStringLiteral("9"));
}

TEST_F(SummaryTriggers, RulesOfAnEarlierVersionAreDroppedByTheirOlderNames)
{
    // The shipped sample keeps its order total and its clients' order count with triggers of the older naming.
    TObj *ord = u.Catalog().GetObjByTable(QStringLiteral("ORD"));
    TObj *client = u.Catalog().GetObjByTable(QStringLiteral("CLIENT"));
    TFld *lineSum = u.Catalog().GetObjByTable(QStringLiteral("ORDLINE"))->GetFldByField(QStringLiteral("ORDLINE_SUM"));
    TDep *lineDep = ord->ChildList.GetByChiObjTable(QStringLiteral("ORDLINE"));
    TDep *ordDep = client->ChildList.GetByChiObjTable(QStringLiteral("ORD"));
    const QString triggers = QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME starting '%1'");
    // Older names begin with the source column and then the destination column, or with CNT for a
    // count; the sample has three sum triggers and two count triggers.
    ASSERT_EQ(Count(triggers.arg(QStringLiteral("ORDLINE_SUM_ORD_SUM_"))), 3);
    ASSERT_EQ(Count(triggers.arg(QStringLiteral("CNT_CLIENT_ORDCNT_"))), 2);

    u.db.StartTransaction();
    // Version 0 makes DropTrigger use the older names, and recalculation subtracts the children's
    // totals, leaving ORD_SUM and CLIENT_ORDCNT at 0 as checked below.
    u.db.DropTrigger(ttAddSum, lineDep, ord->GetFldByField(QStringLiteral("ORD_SUM")), lineSum, nullptr, 0, true);
    u.db.DropTrigger(ttAddCnt, ordDep, client->GetFldByField(QStringLiteral("CLIENT_ORDCNT")), nullptr, nullptr, 0,
                     true);
    u.db.CommitTransaction();
    EXPECT_EQ(Count(triggers.arg(QStringLiteral("ORDLINE_SUM_ORD_SUM_"))), 0);
    EXPECT_EQ(Count(triggers.arg(QStringLiteral("CNT_CLIENT_ORDCNT_"))), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ORD where coalesce(ORD_SUM, 0) <> 0")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CLIENT where coalesce(CLIENT_ORDCNT, 0) <> 0")), 0);

    // A trigger that does not exist is the database's error.
    u.db.StartTransaction();
    // Dropping the already dropped count triggers fails, and the database's message names the
    // trigger.
    EXPECT_TRUE(ERROR_TEXT_OF(u.db.DropTrigger(ttAddCnt, ordDep, client->GetFldByField(QStringLiteral("CLIENT_ORDCNT")),
                                               nullptr, nullptr, 0, false))
                    .contains(QStringLiteral("CNT_CLIENT_ORDCNT_")));
    // The failed drop's transaction is rolled back, not committed.
    u.db.RollbackTransaction();
}
