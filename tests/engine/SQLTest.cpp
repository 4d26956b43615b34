/*
 * Tests the select builder TSQL on a small schema. It checks the exact texts it writes for
 * selects, counts, inserts, updates and deletes, built from a bound object, a tree of columns,
 * filter trees and the signed-in user's access rights. Most tests also run the text on the test
 * database and compare the rows. The usual order of calls is: SetObj binds the object and clears
 * the builder; AddFld or AddTbl add columns and joins; AddFltr adds filters; GetSelectSQL writes
 * the text; SetFltrParams binds the filter values on a statement before execQuery. Until SetObj is
 * called, every other call raises.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/FldList.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/Join.h"
#include "client/engine/JoinAcc.h"
#include "client/engine/SQL.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// Lines joined as the builder joins them, each ended by CR LF.
QString Lines(const QStringList &lines)
{
    // Every line, the last included, ends with CR LF, just as the builder's text does.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Orders of customers in cities of regions, in the shape of the builder's documented example: ORDERS has a
// mandatory link to CUSTOMER, an optional one (PAYER_ID) to it as well, and an owner field; CUSTOMER an optional
// link to CITY; CITY a mandatory one to REGION. A clerk signs in with rights given per test.
class Builder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConfigurator &c = e.objects;
        c.AddObj(QStringLiteral("REGION"), QStringLiteral("Регион"));
        c.AddFld(QStringLiteral("REGION"), QStringLiteral("NAME"), ftStr, QStringLiteral("Название"));
        c.AddObj(QStringLiteral("CITY"), QStringLiteral("Город"));
        c.AddFld(QStringLiteral("CITY"), QStringLiteral("NAME"), ftStr, QStringLiteral("Название"));
        c.AddLink(QStringLiteral("CITY"), QStringLiteral("REGION_ID"), QStringLiteral("REGION"), true,
                  QStringLiteral("Регион"));
        c.AddObj(QStringLiteral("CUSTOMER"), QStringLiteral("Покупатель"));
        c.AddFld(QStringLiteral("CUSTOMER"), QStringLiteral("NAME"), ftStr, QStringLiteral("Название"));
        c.AddLink(QStringLiteral("CUSTOMER"), QStringLiteral("CITY_ID"), QStringLiteral("CITY"), false,
                  QStringLiteral("Город"));
        c.AddObj(QStringLiteral("ORDERS"), QStringLiteral("Заказ"));
        c.AddFld(QStringLiteral("ORDERS"), QStringLiteral("NUM"), ftStr, QStringLiteral("Номер"));
        c.AddFld(QStringLiteral("ORDERS"), QStringLiteral("DOC_DATE"), ftDate, QStringLiteral("Дата"));
        c.AddFld(QStringLiteral("ORDERS"), QStringLiteral("SHIPPED"), ftDateTime, QStringLiteral("Отгружен"));
        c.AddFld(QStringLiteral("ORDERS"), QStringLiteral("QTY"), ftInteg, QStringLiteral("Количество"));
        c.AddLink(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID"), QStringLiteral("CUSTOMER"), true,
                  QStringLiteral("Покупатель"));
        c.AddLink(QStringLiteral("ORDERS"), QStringLiteral("PAYER_ID"), QStringLiteral("CUSTOMER"), false,
                  QStringLiteral("Плательщик"));
        // The trailing true marks OWNER_ID as the owner field that the access joins follow.
        c.AddLink(QStringLiteral("ORDERS"), QStringLiteral("OWNER_ID"), QStringLiteral("USR"), false,
                  QStringLiteral("Владелец"), true);
        // The schema is reloaded before the clerk is added and signed in. From then on the access
        // joins are written for the clerk's id.
        e.Reload();
        clerk = e.AddUser(QStringLiteral("clerk"));
        e.SignInAs(clerk);
    }

    TFld *F(const QString &table, const QString &field) const { return e.Fld(table, field); }
    TObj *O(const QString &table) const { return e.Obj(table); }

    // A condition on a field of the bound object, or through `path` of an object reached from it.
    static TFltrIt *Cond(TFltr &f, TFltrIt *parent, TFld *fld, TFltrItType type, TFltrItTypeOfValue kind,
                         const Variant &value, bool no = false, const TFldList *path = nullptr,
                         TFltrItFn fn = fifNone, const Variant &lag = Variant::null())
    {
        // A null path means the field belongs to the bound object. lag is the offset used by clock
        // functions, as the cases in ParametersTakeConstantsAndTheServiceClock show.
        return f.AddChild(parent, Variant::null(), fld, path, no, type, kind, value, fn, nullptr, lag);
    }

    // Runs the builder's select (filter parameters bound) and returns one text per row: the columns joined by "|".
    QStringList Rows(TSQL &sql, bool count = false)
    {
        // The first flag of GetSelectSQL keeps the order by and the second writes the count form.
        // A null column becomes empty text, which expected rows such as "A-5|АО Северо-Восток|"
        // rely on.
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(true, count));
        sql.SetFltrParams(*q);
        QStringList rows;
        for (q->execQuery(); !q->eof(); q->next()) {
            QStringList cols;
            for (int i = 0; i < q->fieldCount(); ++i)
                cols << q->field(i).toString();
            rows << cols.join(QLatin1Char('|'));
        }
        q->close();
        return rows;
    }

    qint64 Customer(const QString &name, const Variant &city)
    {
        return e.Insert(QStringLiteral("CUSTOMER"), {QStringLiteral("NAME"), QStringLiteral("CITY_ID")}, {name, city});
    }
    qint64 Order(const QString &num, const QDate &date, qint64 customer, const Variant &owner,
                 const Variant &shipped = Variant::null())
    {
        // QTY is never set, so it stays null in every order.
        return e.Insert(QStringLiteral("ORDERS"),
                        {QStringLiteral("NUM"), QStringLiteral("DOC_DATE"), QStringLiteral("CUSTOMER_ID"),
                         QStringLiteral("OWNER_ID"), QStringLiteral("SHIPPED")},
                        {num, Variant::fromDateTime(DateSerial::fromDate(date)), customer, owner, shipped});
    }

    EngineDb e;
    qint64 clerk = 0;
};

} // namespace

TEST_F(Builder, TheDocumentedExampleIsWrittenAndRunsAsDocumented)
{
    // The first level applies to rows without an owner and the second to owned rows. Ownerless
    // rows are therefore hidden and owned ones editable.
    e.SetRights(clerk, QStringLiteral("ORDERS"), aNoAcc, aEdit);
    const qint64 region = e.Insert(QStringLiteral("REGION"), {QStringLiteral("NAME")}, {QStringLiteral("Центр")});
    const qint64 tver = e.Insert(QStringLiteral("CITY"), {QStringLiteral("NAME"), QStringLiteral("REGION_ID")},
                                 {QStringLiteral("Тверь"), region});
    const qint64 north = Customer(QStringLiteral("ООО Северный ветер"), tver);
    const qint64 south = Customer(QStringLiteral("ИП Южный"), Variant::null());
    const qint64 east = Customer(QStringLiteral("АО Северо-Восток"), Variant::null());
    Order(QStringLiteral("A-1"), QDate(2024, 3, 1), north, clerk);
    Order(QStringLiteral("A-2"), QDate(2024, 3, 1), south, clerk);       // name does not match
    Order(QStringLiteral("A-3"), QDate(2024, 1, 31), north, clerk);      // too early
    Order(QStringLiteral("A-4"), QDate(2024, 3, 2), north, Variant::null()); // no owner: no right
    // Owner 1 is another user. The row stays visible through the owned-row level, its date is
    // exactly the lower bound, and containing matches "Северо" whatever the letter case.
    Order(QStringLiteral("A-5"), QDate(2024, 2, 1), east, 1);

    TTblTree view;
    view.Root = std::make_unique<TTblIt>(ObjList());
    view.Root->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
    // Adding a link field opens the linked object, so the items under it are CUSTOMER fields
    // reached through that link.
    TTblIt *customer = view.Root->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID")));
    // The only sort position makes the order by use this column, T2.NAME.
    customer->AddChild(F(QStringLiteral("CUSTOMER"), QStringLiteral("NAME")))->SetSortPos(0);
    customer->AddChild(F(QStringLiteral("CUSTOMER"), QStringLiteral("CITY_ID")))
        ->AddChild(F(QStringLiteral("CITY"), QStringLiteral("NAME")));

    // The path starts at ORDERS.CUSTOMER_ID, so the name condition reads the same CUSTOMER
    // instance, T2, that the columns use.
    TFldList viaCustomer;
    viaCustomer.Add(F(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID")));
    TFltr filter;
    TFltrIt *root = filter.AddChildAnd(nullptr);
    Cond(filter, root, F(QStringLiteral("CUSTOMER"), QStringLiteral("NAME")), fitContaining, fitvConst,
         QStringLiteral("север"), false, &viaCustomer);
    Cond(filter, root, F(QStringLiteral("ORDERS"), QStringLiteral("DOC_DATE")), fitGreaterEqual, fitvConst,
         Variant::fromDateTime(DateSerial::fromDate(QDate(2024, 2, 1))));

    TSQL sql;
    sql.SetObj(O(QStringLiteral("ORDERS")));
    sql.AddTbl(F(QStringLiteral("ORDERS"), QStringLiteral("ORDERS_ID")), view);
    sql.AddFltr(&filter);
    // T1 is the UOA join. It is numbered right after T0 but written after the column joins.
    // Columns begin with the owner field and the key. CUSTOMER is an inner join because its link
    // is mandatory, and CITY is a left join because its link is optional. The root And group takes
    // parameter 0 itself, so the conditions bind :1 and :2.
    const QStringList select{
        QStringLiteral("select"),
        QStringLiteral("  T0.OWNER_ID as T0OWNER_ID,"),
        QStringLiteral("  T0.ORDERS_ID as T0ORDERS_ID,"),
        QStringLiteral("  T0.NUM as T0NUM,"),
        QStringLiteral("  T2.NAME as T2NAME,"),
        QStringLiteral("  T3.NAME as T3NAME"),
        QStringLiteral("from"),
        QStringLiteral("  ORDERS T0"),
        QStringLiteral("  join CUSTOMER T2 on T2.CUSTOMER_ID = T0.CUSTOMER_ID"),
        QStringLiteral("  left join CITY T3 on T3.CITY_ID = T2.CITY_ID"),
        QStringLiteral("  join UOA T1 on T1.USR_ID = %1 and T1.OBJ_ID = %2").arg(clerk).arg(O(QStringLiteral("ORDERS"))->Id()),
        QStringLiteral("where"),
        QStringLiteral("  ("),
        QStringLiteral("    T2.NAME containing :1"),
        QStringLiteral("  and"),
        QStringLiteral("    T0.DOC_DATE >= :2"),
        QStringLiteral("  )"),
        QStringLiteral("and"),
        QStringLiteral("  ("),
        QStringLiteral("    ("),
        QStringLiteral("      T1.NOOWNACC_ID >= 3"),
        QStringLiteral("    and"),
        QStringLiteral("      T0.OWNER_ID is null"),
        QStringLiteral("    )"),
        QStringLiteral("  or"),
        QStringLiteral("    ("),
        QStringLiteral("      T1.OWNACC_ID >= 3"),
        QStringLiteral("    and"),
        QStringLiteral("      T0.OWNER_ID is not null"),
        QStringLiteral("    )"),
        QStringLiteral("  )"),
        QStringLiteral("order by T2.NAME"),
    };
    EXPECT_EQ(sql.GetSelectSQL(true, false), Lines(select));
    // The owner column is at index 0 and the key at index 1. Each column item records its own
    // select position, which is why NUM, the customer name and the city name sit at 2, 3 and 4.
    EXPECT_EQ(sql.OwnSQLFldIndex(), 0);
    EXPECT_EQ(sql.PKSQLFldIndex(), 1);
    EXPECT_EQ(view.Root->TblItList[0]->ColNum, 2);
    EXPECT_EQ(customer->TblItList[0]->ColNum, 3);
    EXPECT_EQ(customer->TblItList[1]->TblItList[0]->ColNum, 4);

    // The rows: the access filter drops A-4; the sort is by the customer's name.
    QStringList rows;
    // section(…, 2) drops the owner and key columns. "АО" sorts before "ООО", and the first
    // customer has no city.
    for (const QString &r : Rows(sql))
        rows << r.section(QLatin1Char('|'), 2);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A-5|АО Северо-Восток|"), QStringLiteral("A-1|ООО Северный ветер|Тверь")}));

    // The count: the same rows, without the columns, the order and the join the where section does not read.
    QStringList count = select;
    // The count is derived from the select: removeLast drops the order by, removeAt(9) drops the
    // CITY join that the where part does not read, and remove(1, 5) drops the five column lines.
    // The CUSTOMER and UOA joins stay.
    count.removeLast();
    count.removeAt(9);
    count.remove(1, 5);
    count.insert(1, QStringLiteral("count(*)"));
    EXPECT_EQ(sql.GetSelectSQL(false, true), Lines(count));
    // Asking for the order has no effect on the count form.
    EXPECT_EQ(sql.GetSelectSQL(true, true), Lines(count));
    EXPECT_EQ(Rows(sql, true), QStringList{QStringLiteral("2")});
}

TEST_F(Builder, SortedByAColumnOfItsOwnTableEveryJoinIsOuterAndTheRowsStayTheSame)
{
    const qint64 x = e.AddUser(QStringLiteral("x"));
    // The detailed level for owned rows, plus a per-user level given to x below, brings in the
    // UUA, USR and UGA joins.
    const qint64 uoa = e.SetRights(clerk, QStringLiteral("ORDERS"), aNoAcc, aDetail);
    e.AddUserLevel(uoa, x, aReadCrd);
    const qint64 north = Customer(QStringLiteral("ООО Северный ветер"), Variant::null());
    const qint64 south = Customer(QStringLiteral("ИП Южный"), Variant::null());
    // B-4 fails the name filter. B-2 and B-3 fail the access part. B-1 and B-5 remain.
    for (const auto &[num, customer, owner] :
         {std::tuple{"B-1", north, Variant(x)}, std::tuple{"B-2", north, Variant(clerk)},
          std::tuple{"B-3", north, Variant::null()}, std::tuple{"B-4", south, Variant(x)},
          std::tuple{"B-5", north, Variant(x)}})
        Order(QString::fromLatin1(num), QDate(2024, 3, 1), customer, owner);

    TTblTree view;
    view.Root = std::make_unique<TTblIt>(ObjList());
    TTblIt *num = view.Root->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
    num->SetSortPos(0);
    num->SetDesc(true);
    TTblIt *customer = view.Root->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID")));
    customer->AddChild(F(QStringLiteral("CUSTOMER"), QStringLiteral("NAME")));
    customer->AddChild(F(QStringLiteral("CUSTOMER"), QStringLiteral("CITY_ID")))
        ->AddChild(F(QStringLiteral("CITY"), QStringLiteral("NAME")));
    TFldList viaCustomer;
    viaCustomer.Add(F(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID")));
    TFltr filter;
    Cond(filter, nullptr, F(QStringLiteral("CUSTOMER"), QStringLiteral("NAME")), fitContaining, fitvConst,
         QStringLiteral("север"), false, &viaCustomer);

    TSQL sql;
    sql.SetObj(O(QStringLiteral("ORDERS")));
    sql.AddTbl(F(QStringLiteral("ORDERS"), QStringLiteral("ORDERS_ID")), view);
    sql.AddFltr(&filter);
    // Sorting by NUM, a column of ORDERS itself, turns every join into a left join. "T1.UOA_ID is
    // not null" then keeps the restriction the inner UOA join gave. The access joins take T1 to
    // T4, ahead of CUSTOMER T5 and CITY T6. The group level T4 comes before the user level T2
    // among the columns.
    EXPECT_EQ(sql.GetSelectSQL(true, false),
              Lines({QStringLiteral("select"),
                     QStringLiteral("  T0.OWNER_ID as T0OWNER_ID,"),
                     QStringLiteral("  T4.ACC_ID as T4ACC_ID,"),
                     QStringLiteral("  T2.ACC_ID as T2ACC_ID,"),
                     QStringLiteral("  T0.ORDERS_ID as T0ORDERS_ID,"),
                     QStringLiteral("  T0.NUM as T0NUM,"),
                     QStringLiteral("  T5.NAME as T5NAME,"),
                     QStringLiteral("  T6.NAME as T6NAME"),
                     QStringLiteral("from"),
                     QStringLiteral("  ORDERS T0"),
                     QStringLiteral("  left join CUSTOMER T5 on T5.CUSTOMER_ID = T0.CUSTOMER_ID"),
                     QStringLiteral("  left join CITY T6 on T6.CITY_ID = T5.CITY_ID"),
                     QStringLiteral("  left join UOA T1 on T1.USR_ID = %1 and T1.OBJ_ID = %2")
                         .arg(clerk)
                         .arg(O(QStringLiteral("ORDERS"))->Id()),
                     QStringLiteral("  left join UUA T2 on T2.UOA_ID = T1.UOA_ID and T2.USR_ID = T0.OWNER_ID"),
                     QStringLiteral("  left join USR T3 on T3.USR_ID = T0.OWNER_ID"),
                     QStringLiteral("  left join UGA T4 on T4.UOA_ID = T1.UOA_ID and T4.USRGRP_ID = T3.USRGRP_ID"),
                     QStringLiteral("where"),
                     QStringLiteral("  T5.NAME containing :0"),
                     QStringLiteral("and"),
                     QStringLiteral("  ("),
                     QStringLiteral("    T2.ACC_ID >= 3"),
                     QStringLiteral("  or"),
                     QStringLiteral("    ("),
                     QStringLiteral("      ("),
                     QStringLiteral("        T2.UUA_ID is null"),
                     QStringLiteral("      or"),
                     QStringLiteral("        T2.ACC_ID = 2"),
                     QStringLiteral("      )"),
                     QStringLiteral("    and"),
                     QStringLiteral("      T4.ACC_ID >= 3"),
                     QStringLiteral("    )"),
                     QStringLiteral("  )"),
                     QStringLiteral("and"),
                     QStringLiteral("  T1.UOA_ID is not null"),
                     QStringLiteral("order by T0.NUM desc")}));
    const QStringList sorted = Rows(sql);
    EXPECT_EQ(sorted.size(), 2);
    // Both B rows are between separators because the columns come before and after NUM.
    EXPECT_TRUE(sorted.value(0).contains(QStringLiteral("|B-5|")));
    EXPECT_TRUE(sorted.value(1).contains(QStringLiteral("|B-1|")));
    // Written as built (no order), the statement has its inner joins and the same rows.
    const QString asBuilt = sql.GetSelectSQL(false, false);
    EXPECT_TRUE(asBuilt.contains(QStringLiteral("\r\n  join CUSTOMER T5 ")));
    EXPECT_TRUE(asBuilt.contains(QStringLiteral("\r\n  join USR T3 ")));
    std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
    q->setSQL(asBuilt);
    sql.SetFltrParams(*q);
    QStringList unsorted;
    // Column 4 is NUM: owner, group level, user level and key come first. The list is sorted
    // afterwards, so the order the server returns rows in does not matter.
    for (q->execQuery(); !q->eof(); q->next())
        unsorted.prepend(q->field(4).toString());
    q->close();
    unsorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(unsorted, (QStringList{QStringLiteral("B-1"), QStringLiteral("B-5")}));

    // Without rights on the object nothing comes back in either form.
    e.Exec(QStringLiteral("delete from UOA where UOA_ID = :U"), {uoa});
    EXPECT_EQ(Rows(sql), QStringList());
    EXPECT_EQ(Rows(sql, true), QStringList{QStringLiteral("0")});
}

TEST_F(Builder, TheAccessJoinsFollowTheOwnerFieldAndTheLevels)
{
    struct Case
    {
        const char *label;
        const char *table;
        TAcc noOwn, own;
        QStringList lines; // %1 the user, %2 the object
        // Expected indexes of the owner, group-level and user-level columns; -1 means the column
        // is absent.
        int own_, grp, usr;
    };
    const Case cases[] = {
        {"no owner field", "CITY", aReadTbl, aNoAcc,
         {"select", "  T0.NAME as T0NAME", "from", "  CITY T0", "  join UOA T1 on T1.USR_ID = %1 and T1.OBJ_ID = %2",
          "where", "  T1.NOOWNACC_ID >= 3"},
         -1, -1, -1},
        {"owner field, level by owner", "ORDERS", aReadTbl, aFull,
         {"select", "  T0.OWNER_ID as T0OWNER_ID,", "  T0.NUM as T0NUM", "from", "  ORDERS T0",
          "  join UOA T1 on T1.USR_ID = %1 and T1.OBJ_ID = %2", "where", "  (", "    (",
          "      T1.NOOWNACC_ID >= 3", "    and", "      T0.OWNER_ID is null", "    )", "  or", "    (",
          "      T1.OWNACC_ID >= 3", "    and", "      T0.OWNER_ID is not null", "    )", "  )"},
         0, -1, -1},
        {"owner field, detailed, rows without owner readable", "ORDERS", aReadTbl, aDetail,
         {"select", "  T0.OWNER_ID as T0OWNER_ID,", "  T4.ACC_ID as T4ACC_ID,", "  T2.ACC_ID as T2ACC_ID,",
          "  T0.NUM as T0NUM", "from", "  ORDERS T0", "  join UOA T1 on T1.USR_ID = %1 and T1.OBJ_ID = %2",
          "  left join UUA T2 on T2.UOA_ID = T1.UOA_ID and T2.USR_ID = T0.OWNER_ID",
          "  left join USR T3 on T3.USR_ID = T0.OWNER_ID",
          "  left join UGA T4 on T4.UOA_ID = T1.UOA_ID and T4.USRGRP_ID = T3.USRGRP_ID", "where", "  (",
          "    T2.ACC_ID >= 3", "  or", "    (", "      (", "        T2.UUA_ID is null", "      or",
          "        T2.ACC_ID = 2", "      )", "    and", "      T4.ACC_ID >= 3", "    )", "  or",
          "    T0.OWNER_ID is null", "  )"},
         0, 1, 2},
        {"owner field, detailed, rows without owner hidden", "ORDERS", aNoAcc, aDetail,
         {"select", "  T0.OWNER_ID as T0OWNER_ID,", "  T4.ACC_ID as T4ACC_ID,", "  T2.ACC_ID as T2ACC_ID,",
          "  T0.NUM as T0NUM", "from", "  ORDERS T0", "  join UOA T1 on T1.USR_ID = %1 and T1.OBJ_ID = %2",
          "  left join UUA T2 on T2.UOA_ID = T1.UOA_ID and T2.USR_ID = T0.OWNER_ID",
          "  join USR T3 on T3.USR_ID = T0.OWNER_ID",
          "  left join UGA T4 on T4.UOA_ID = T1.UOA_ID and T4.USRGRP_ID = T3.USRGRP_ID", "where", "  (",
          "    T2.ACC_ID >= 3", "  or", "    (", "      (", "        T2.UUA_ID is null", "      or",
          "        T2.ACC_ID = 2", "      )", "    and", "      T4.ACC_ID >= 3", "    )", "  )"},
         0, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString table = QString::fromLatin1(c.table);
        e.SetRights(clerk, table, c.noOwn, c.own);
        TSQL sql;
        sql.SetObj(O(table));
        sql.AddFld(F(table, table == QLatin1String("CITY") ? QStringLiteral("NAME") : QStringLiteral("NUM")));
        QStringList expected;
        for (const QString &l : c.lines)
            expected << QString(l).replace(QLatin1String("%1"), QString::number(clerk))
                            .replace(QLatin1String("%2"), QString::number(O(table)->Id()));
        // CITY has no owner field, so only UOA and the ownerless level appear. Full rights on
        // owned rows give two branches on OWNER_ID. The detailed level adds the user and group
        // joins. Whether ownerless rows are readable decides two things: USR is a left join plus
        // an "is null" branch, or an inner join that drops those rows.
        EXPECT_EQ(sql.GetSelectSQL(true, false), Lines(expected));
        EXPECT_EQ(sql.OwnSQLFldIndex(), c.own_);
        EXPECT_EQ(sql.GrpAccSQLFldIndex(), c.grp);
        EXPECT_EQ(sql.UsrAccSQLFldIndex(), c.usr);
        // The list has one entry (UOA) or four (UOA, UUA, USR, UGA).
        EXPECT_EQ(sql.JoinAccList().size(), c.grp < 0 ? 1u : 4u);
        // The tables are empty, so this only shows that each text runs.
        EXPECT_EQ(Rows(sql), QStringList());
    }
}

TEST_F(Builder, CatalogObjectsAndBuildersWithoutRightsHaveNoAccessPart)
{
    struct Case
    {
        const char *table, *field;
        bool noAcc;
    };
    // USR with rights checking on, and ORDERS with NoAcc set: neither gets access joins, an access
    // filter or access columns.
    for (const Case &c : {Case{"USR", "USR_LOGIN", false}, Case{"ORDERS", "NUM", true}}) {
        const QString table = QString::fromLatin1(c.table);
        TSQL sql;
        sql.NoAcc = c.noAcc;
        sql.SetObj(O(table));
        sql.AddFld(F(table, QString::fromLatin1(c.field)));
        EXPECT_EQ(sql.GetSelectSQL(true, false),
                  Lines({QStringLiteral("select"), QStringLiteral("  T0.%1 as T0%1").arg(QString::fromLatin1(c.field)),
                         QStringLiteral("from"), QStringLiteral("  %1 T0").arg(table)}));
        EXPECT_TRUE(sql.JoinAccList().empty());
        EXPECT_EQ(sql.AccFltr()->Root(), nullptr);
        EXPECT_EQ(sql.OwnSQLFldIndex(), -1);
        EXPECT_EQ(sql.GrpAccSQLFldIndex(), -1);
        EXPECT_EQ(sql.UsrAccSQLFldIndex(), -1);
    }
}

TEST_F(Builder, JoinsFollowLinkPathsInnerWhileMandatoryAndAreReused)
{
    TTblTree view;
    view.Root = std::make_unique<TTblIt>(ObjList());
    TTblIt *r = view.Root.get();
    r->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
    TTblIt *customer = r->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID")));
    TTblIt *name = customer->AddChild(F(QStringLiteral("CUSTOMER"), QStringLiteral("NAME")));
    // It is the only sort position, so its number 1 still leads the order by.
    name->SetSortPos(1);
    name->SetDesc(true);
    TTblIt *city = customer->AddChild(F(QStringLiteral("CUSTOMER"), QStringLiteral("CITY_ID")));
    city->AddChild(F(QStringLiteral("CITY"), QStringLiteral("NAME")));
    // REGION's link is mandatory, yet it is left-joined because the path to it passes the optional
    // CITY_ID link.
    city->AddChild(F(QStringLiteral("CITY"), QStringLiteral("REGION_ID")))
        ->AddChild(F(QStringLiteral("REGION"), QStringLiteral("NAME")));
    // The payer path makes instances T4 and T5, separate from the customer's T1 and T2.
    r->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("PAYER_ID")))
        ->AddChild(F(QStringLiteral("CUSTOMER"), QStringLiteral("CITY_ID")))
        ->AddChild(F(QStringLiteral("CITY"), QStringLiteral("NAME")));
    // A link without items under it is a column of its own.
    TTblIt *payer = r->AddChild(F(QStringLiteral("ORDERS"), QStringLiteral("PAYER_ID")));

    TSQL sql;
    sql.NoAcc = true;
    sql.SetObj(O(QStringLiteral("ORDERS")));
    sql.AddTbl(F(QStringLiteral("ORDERS"), QStringLiteral("ORDERS_ID")), view);
    EXPECT_EQ(sql.GetSelectSQL(true, false),
              Lines({QStringLiteral("select"),
                     QStringLiteral("  T0.ORDERS_ID as T0ORDERS_ID,"),
                     QStringLiteral("  T0.NUM as T0NUM,"),
                     QStringLiteral("  T1.NAME as T1NAME,"),
                     QStringLiteral("  T2.NAME as T2NAME,"),
                     QStringLiteral("  T3.NAME as T3NAME,"),
                     QStringLiteral("  T5.NAME as T5NAME,"),
                     QStringLiteral("  T0.PAYER_ID as T0PAYER_ID"),
                     QStringLiteral("from"),
                     QStringLiteral("  ORDERS T0"),
                     QStringLiteral("  join CUSTOMER T1 on T1.CUSTOMER_ID = T0.CUSTOMER_ID"),
                     QStringLiteral("  left join CITY T2 on T2.CITY_ID = T1.CITY_ID"),
                     QStringLiteral("  left join REGION T3 on T3.REGION_ID = T2.REGION_ID"),
                     QStringLiteral("  left join CUSTOMER T4 on T4.CUSTOMER_ID = T0.PAYER_ID"),
                     QStringLiteral("  left join CITY T5 on T5.CITY_ID = T4.CITY_ID"),
                     QStringLiteral("order by T1.NAME desc")}));
    // A link with items under it is not a column (ColNum -1). The bare PAYER_ID is the seventh
    // column.
    EXPECT_EQ(payer->ColNum, 6);
    EXPECT_EQ(customer->ColNum, -1);

    // Paths given directly reach the same instances; the first step can be skipped; an empty path is the main one.
    TFldList path;
    path.Add(F(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID")));
    path.Add(F(QStringLiteral("CUSTOMER"), QStringLiteral("CITY_ID")));
    // The path ORDERS.CUSTOMER_ID → CUSTOMER.CITY_ID finds the existing CITY instance T2 instead
    // of adding one.
    EXPECT_EQ(sql.AddJoin(nullptr, path, false)->Index, 2);
    EXPECT_EQ(sql.AddJoin(nullptr, TFldList(), false), sql.JoinList().front().get());
    // With the flag set, a new CITY instance is made. It gets the next number after T5 and is
    // left-joined, and LastJoinIndex follows it.
    TJoin *fromMain = sql.AddJoin(nullptr, path, true);
    EXPECT_EQ(fromMain->Index, 6);
    EXPECT_EQ(fromMain->Obj, O(QStringLiteral("CITY")));
    EXPECT_TRUE(fromMain->Left);
    EXPECT_EQ(sql.LastJoinIndex(), 6);
}

TEST_F(Builder, FilterConditionsOfEveryKind)
{
    struct Case
    {
        TFltrItType type;
        bool no;
        TFltrItTypeOfValue kind;
        const char *line; // nothing when the condition writes no where section
    };
    const Case cases[] = {
        {fitEqual, false, fitvConst, "T0.QTY = :0"},          {fitEqual, true, fitvConst, "T0.QTY <> :0"},
        {fitGreater, false, fitvConst, "T0.QTY > :0"},        {fitGreater, true, fitvConst, "T0.QTY <= :0"},
        {fitGreaterEqual, false, fitvConst, "T0.QTY >= :0"},  {fitGreaterEqual, true, fitvConst, "T0.QTY < :0"},
        {fitLess, false, fitvConst, "T0.QTY < :0"},           {fitLess, true, fitvConst, "T0.QTY >= :0"},
        {fitLessEqual, false, fitvConst, "T0.QTY <= :0"},     {fitLessEqual, true, fitvConst, "T0.QTY > :0"},
        {fitContaining, false, fitvConst, "T0.QTY containing :0"},
        {fitContaining, true, fitvConst, "T0.QTY not containing :0"},
        {fitEmpty, false, fitvNone, "T0.QTY is null"},        {fitEmpty, true, fitvNone, "T0.QTY is not null"},
        {fitEqual, false, fitvFunc, "T0.QTY = :0"},           {fitLess, false, fitvField, "T0.QTY < :0"},
        {fitBetween, false, fitvConst, nullptr},              {fitIn, false, fitvConst, nullptr},
        {fitExist, true, fitvConst, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line ? c.line : "no SQL form"));
        TFltr f;
        Cond(f, nullptr, F(QStringLiteral("ORDERS"), QStringLiteral("QTY")), c.type, c.kind, 5, c.no);
        TSQL sql;
        sql.NoAcc = true;
        sql.SetObj(O(QStringLiteral("ORDERS")));
        sql.AddFld(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
        sql.AddFltr(&f);
        QStringList expected{QStringLiteral("select"), QStringLiteral("  T0.NUM as T0NUM"), QStringLiteral("from"),
                             QStringLiteral("  ORDERS T0")};
        if (c.line)
            expected << QStringLiteral("where") << QStringLiteral("  ") + QString::fromLatin1(c.line);
        EXPECT_EQ(sql.GetSelectSQL(true, false), Lines(expected));
    }

    // Groups nest; every node takes a parameter number; conditions without SQL form drop out of an And group with
    // their separators, and so does a group left without conditions; the negation of a group has no effect.
    TFldList viaCustomer;
    viaCustomer.Add(F(QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID")));
    TFltr f;
    TFltrIt *root = f.AddChildAnd(nullptr);
    TFltrIt *any = f.AddChildOr(root);
    any->SetNo(true);
    // Created before the Or group's children, but numbered after them.
    Cond(f, root, F(QStringLiteral("ORDERS"), QStringLiteral("QTY")), fitBetween, fitvConst, 1);
    Cond(f, any, F(QStringLiteral("ORDERS"), QStringLiteral("QTY")), fitGreater, fitvConst, 10);
    Cond(f, any, F(QStringLiteral("CUSTOMER"), QStringLiteral("NAME")), fitContaining, fitvConst,
         QStringLiteral("ООО"), false, &viaCustomer);
    Cond(f, f.AddChildAnd(root), F(QStringLiteral("ORDERS"), QStringLiteral("QTY")), fitIn, fitvConst, 1);
    // With no set, an emptiness test is written as "is not null".
    Cond(f, root, F(QStringLiteral("ORDERS"), QStringLiteral("NUM")), fitEmpty, fitvNone, Variant::null(), true);
    TFltr second;
    Cond(second, nullptr, F(QStringLiteral("ORDERS"), QStringLiteral("QTY")), fitLessEqual, fitvConst, 100);
    TFltr empty;

    TSQL sql;
    sql.NoAcc = true;
    sql.SetObj(O(QStringLiteral("ORDERS")));
    sql.AddFld(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
    sql.AddFltr(&f);
    sql.AddFltr(&empty);
    sql.AddFltr(&second);
    // Parameters are numbered depth-first over each filter in the order the filters were added:
    // root 0, Or 1, its two conditions 2 and 3, Between 4, inner And 5, In 6, the NUM test 7, then
    // the second filter's condition 8. The empty filter takes none. Between and the And group
    // holding only In are not written, and the Or group's negation leaves its text unchanged.
    EXPECT_EQ(sql.GetSelectSQL(true, false),
              Lines({QStringLiteral("select"), QStringLiteral("  T0.NUM as T0NUM"), QStringLiteral("from"),
                     QStringLiteral("  ORDERS T0"), QStringLiteral("  join CUSTOMER T1 on T1.CUSTOMER_ID = T0.CUSTOMER_ID"),
                     QStringLiteral("where"), QStringLiteral("  ("), QStringLiteral("    ("),
                     QStringLiteral("      T0.QTY > :2"), QStringLiteral("    or"),
                     QStringLiteral("      T1.NAME containing :3"), QStringLiteral("    )"), QStringLiteral("  and"),
                     QStringLiteral("    T0.NUM is not null"), QStringLiteral("  )"), QStringLiteral("and"),
                     QStringLiteral("  T0.QTY <= :8")}));
    EXPECT_EQ(sql.LastParamIndex(), 8);

    // Taken out again, a filter leaves the statement; rebinding forgets them all.
    sql.ExtractFltr(&f);
    EXPECT_EQ(sql.FltrList().Count(), 2);
    // Binding an object again clears filters, parameter numbering and select fields.
    sql.SetObj(O(QStringLiteral("ORDERS")));
    EXPECT_TRUE(sql.FltrList().IsEmpty());
    EXPECT_EQ(sql.LastParamIndex(), -1);
    EXPECT_TRUE(sql.SQLFldList().empty());
}

TEST_F(Builder, AGroupWithoutConditionsRestrictsNothingAndChecksAsValid)
{
    const qint64 c = Customer(QStringLiteral("ООО Альфа"), Variant::null());
    for (const char *num : {"A-1", "A-2", "A-3"})
        Order(QString::fromLatin1(num), QDate(2024, 3, 1), c, Variant::null());
    TFld *num = F(QStringLiteral("ORDERS"), QStringLiteral("NUM"));
    auto is = [&](TFltr &f, TFltrIt *parent, const char *value) {
        Cond(f, parent, num, fitEqual, fitvConst, QString::fromLatin1(value));
    };
    // Each case builds a tree; the rows it leaves, sorted.
    const struct
    {
        const char *name;
        std::function<void(TFltr &)> build;
        QStringList rows;
    } cases[] = {
        {"an empty And group alone", [&](TFltr &f) { f.AddChildAnd(nullptr); },
         {QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-3")}},
        {"an empty And group in an Or group",
         [&](TFltr &f) {
             TFltrIt *any = f.AddChildOr(nullptr);
             is(f, any, "A-1");
             f.AddChildAnd(any);
         },
         {QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-3")}},
        {"a condition without SQL form in an Or group",
         [&](TFltr &f) {
             TFltrIt *any = f.AddChildOr(nullptr);
             is(f, any, "A-1");
             Cond(f, any, num, fitBetween, fitvConst, QStringLiteral("A"));
         },
         {QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-3")}},
        {"an empty Or group in an And group",
         [&](TFltr &f) {
             TFltrIt *all = f.AddChildAnd(nullptr);
             is(f, all, "A-2");
             f.AddChildOr(all);
         },
         {QStringLiteral("A-2")}},
        {"an Or group of conditions",
         [&](TFltr &f) {
             TFltrIt *any = f.AddChildOr(nullptr);
             is(f, any, "A-1");
             is(f, f.AddChildAnd(any), "A-3");
         },
         {QStringLiteral("A-1"), QStringLiteral("A-3")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFltr f;
        c.build(f);
        EXPECT_NO_THROW(f.Check());
        TSQL sql;
        sql.NoAcc = true;
        sql.SetObj(O(QStringLiteral("ORDERS")));
        sql.AddFld(num);
        sql.AddFltr(&f);
        QStringList rows = Rows(sql);
        rows.sort();
        EXPECT_EQ(rows, c.rows);
        // The count form gives the same number of rows as the select.
        EXPECT_EQ(Rows(sql, true), QStringList{QString::number(c.rows.size())});
    }
}

TEST_F(Builder, ParametersTakeConstantsAndTheServiceClock)
{
    // The service's clock stands on Wednesday, 20 March 2024, 10:37:25.5.
    const struct
    {
        QDate date;
        QTime shipped;
    } planted[] = {
        {QDate(2024, 3, 20), QTime(10, 37)}, {QDate(2024, 3, 19), QTime(10, 37)}, {QDate(2024, 3, 22), QTime(10, 37, 25)},
        {QDate(2024, 3, 18), QTime(0, 0)},   {QDate(2024, 3, 25), QTime(0, 0)},   {QDate(2024, 3, 11), QTime(0, 0)},
        {QDate(2024, 4, 1), QTime(0, 0)},    {QDate(2024, 3, 1), QTime(0, 0)},    {QDate(2023, 10, 1), QTime(0, 0)},
        {QDate(2024, 1, 1), QTime(0, 0)},    {QDate(2023, 1, 1), QTime(0, 0)},    {QDate(2024, 3, 5), QTime(15, 0)},
    };
    const qint64 customer = Customer(QStringLiteral("ООО Северный ветер"), Variant::null());
    const qint64 other = e.AddUser(QStringLiteral("other"));
    // Each order's NUM is its date in ISO form. March orders belong to the clerk and the others to
    // another user, which the "mine" case relies on.
    for (const auto &p : planted)
        Order(p.date.toString(Qt::ISODate), p.date, customer, p.date.month() == 3 ? Variant(clerk) : Variant(other),
              Variant::fromDateTime(DateSerial::fromDateTime(p.date, p.shipped)));
    // With full rights on owned rows, every planted order is readable.
    e.SetRights(clerk, QStringLiteral("ORDERS"), aNoAcc, aFull);

    struct Case
    {
        const char *label;
        const char *field;
        TFltrItType type;
        TFltrItTypeOfValue kind;
        Variant value;
        TFltrItFn fn;
        Variant lag;
        QStringList rows;
    };
    const Variant none = Variant::null();
    auto day = [](int y, int m, int d) { return Variant::fromDateTime(DateSerial::fromDate(QDate(y, m, d))); };
    // A clock function with a lag moves its unit by that many: days for fifCurD and fifBegD, weeks
    // for fifBegW, and so on. A null lag acts as zero. fifCurDT truncates to the minute, so the
    // row shipped at 10:37 matches and the one at 10:37:25 does not. A constant with a time of
    // day, compared with a date field, matches on the date alone.
    const Case cases[] = {
        {"today", "DOC_DATE", fitEqual, fitvFunc, none, fifCurD, none, {"2024-03-20"}},
        {"yesterday", "DOC_DATE", fitEqual, fitvFunc, none, fifCurD, -1, {"2024-03-19"}},
        {"the day after tomorrow", "DOC_DATE", fitEqual, fitvFunc, none, fifBegD, 2, {"2024-03-22"}},
        {"this week", "DOC_DATE", fitEqual, fitvFunc, none, fifBegW, 0, {"2024-03-18"}},
        {"next week", "DOC_DATE", fitEqual, fitvFunc, none, fifBegW, 1, {"2024-03-25"}},
        {"this decade", "DOC_DATE", fitEqual, fitvFunc, none, fifBegTd, none, {"2024-03-11"}},
        {"next month", "DOC_DATE", fitEqual, fitvFunc, none, fifBegM, 1, {"2024-04-01"}},
        {"this month and later", "DOC_DATE", fitGreaterEqual, fitvFunc, none, fifBegM, none,
         {"2024-03-20", "2024-03-19", "2024-03-22", "2024-03-18", "2024-03-25", "2024-03-11", "2024-04-01",
          "2024-03-01", "2024-03-05"}},
        {"last quarter", "DOC_DATE", fitEqual, fitvFunc, none, fifBegQ, -1, {"2023-10-01"}},
        {"this half-year", "DOC_DATE", fitEqual, fitvFunc, none, fifBegHy, 0, {"2024-01-01"}},
        {"last year", "DOC_DATE", fitEqual, fitvFunc, none, fifBegY, -1, {"2023-01-01"}},
        {"now, to the minute", "SHIPPED", fitEqual, fitvFunc, none, fifCurDT, none, {"2024-03-20"}},
        {"this minute yesterday", "SHIPPED", fitEqual, fitvFunc, none, fifCurDT, -1, {"2024-03-19"}},
        {"mine", "OWNER_ID", fitEqual, fitvFunc, none, fifCurU, none,
         {"2024-03-20", "2024-03-19", "2024-03-22", "2024-03-18", "2024-03-25", "2024-03-11", "2024-03-01",
          "2024-03-05"}},
        {"a date with a time of day", "DOC_DATE", fitEqual, fitvConst,
         Variant::fromDateTime(DateSerial::fromDateTime(QDate(2024, 3, 5), QTime(15, 0))), fifNone, none,
         {"2024-03-05"}},
        {"a date-time", "SHIPPED", fitEqual, fitvConst,
         Variant::fromDateTime(DateSerial::fromDateTime(QDate(2024, 3, 22), QTime(10, 37, 25))), fifNone, none,
         {"2024-03-22"}},
        {"a text, whatever the case", "NUM", fitContaining, fitvConst, QStringLiteral("2023-"), fifNone, none,
         {"2023-10-01", "2023-01-01"}},
        {"a comparison with a field binds nothing", "NUM", fitEqual, fitvField, none, fifNone, none, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TFltr f;
        // A function-valued condition carries the function's code from the database as its value.
        // A constant one carries the case's value.
        TFltrIt *it = Cond(f, nullptr, F(QStringLiteral("ORDERS"), QString::fromLatin1(c.field)), c.type, c.kind,
                           c.kind == fitvFunc ? e.db.FltrItFnToCode(c.fn) : c.value, false, nullptr, c.fn, c.lag);
        // Only the field-valued case points at a field (NUM). Its text still has a parameter, but
        // nothing is bound to it, and no row is returned.
        it->SetFldValueId(c.kind == fitvField ? Variant(F(QStringLiteral("ORDERS"), QStringLiteral("NUM"))->Id())
                                              : Variant::null());
        TSQL sql;
        sql.SetObj(O(QStringLiteral("ORDERS")));
        sql.AddFld(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
        sql.AddFltr(&f);
        QStringList rows;
        for (const QString &r : Rows(sql))
            rows << r.section(QLatin1Char('|'), 1);
        rows.sort();
        QStringList expected = c.rows;
        expected.sort();
        EXPECT_EQ(rows, expected);
    }

    // The clock is read once per call, and only when a function needs it.
    QStringList readsPerCall;
    // Three conditions with lags 0, 1 and 2: with constants the clock is never read; with fifCurD
    // it is read once for all three.
    for (TFltrItFn fn : {fifNone, fifCurD}) {
        TFltr f;
        TFltrIt *root = f.AddChildOr(nullptr);
        for (int i = 0; i < 3; ++i)
            Cond(f, root, F(QStringLiteral("ORDERS"), QStringLiteral("DOC_DATE")), fitEqual,
                 fn == fifNone ? fitvConst : fitvFunc, day(2024, 3, 1), false, nullptr, fn, i);
        TSQL sql;
        sql.SetObj(O(QStringLiteral("ORDERS")));
        sql.AddFld(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
        sql.AddFltr(&f);
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(false, false));
        e.ClockReads = 0;
        sql.SetFltrParams(*q);
        readsPerCall << QString::number(e.ClockReads);
    }
    EXPECT_EQ(readsPerCall, (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
}

TEST_F(Builder, ConditionsThatCannotBeWrittenOrBoundRaise)
{
    e.SetRights(clerk, QStringLiteral("ORDERS"), aReadTbl, aReadTbl);
    struct Case
    {
        const char *label;
        const char *field;
        TFltrItType type;
        TFltrItTypeOfValue kind;
        TFltrItFn fn;
        Variant value;
        const char *error;
    };
    // Function and field-type mismatches are raised while parameters are bound. A group node with
    // a value, or a comparison without a value kind, is raised while the select is written. A null
    // constant fails with "Variant is null".
    const Case cases[] = {
        {"the user as a date", "DOC_DATE", fitEqual, fitvFunc, fifCurU, 1,
         "TSQL.SetFltrParams: Неизвестная функция \"Текущий пользователь\" для типа поля \"Дата\"."},
        {"a date as a link", "OWNER_ID", fitEqual, fitvFunc, fifBegM, 1,
         "TSQL.SetFltrParams: Неизвестная функция \"Начало текущего месяца\" для поля-ссылки."},
        {"a function of a text", "NUM", fitEqual, fitvFunc, fifCurD, 1,
         "TSQL.SetFltrParams: Неизвестный тип поля для функции."},
        {"a constant without value", "NUM", fitEqual, fitvConst, fifNone, Variant::null(), "Variant is null"},
        {"a group with a value", "NUM", fitAnd, fitvConst, fifNone, 1,
         "TSQL.AddSQLFltrIt: Неизвестный тип узла дерева условий \"И\"."},
        {"a comparison without value kind", "NUM", fitEqual, fitvNone, fifNone, 1,
         "TSQL.AddSQLFltrIt: Неизвестный тип узла дерева условий \"Равно\"."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TFltr f;
        Cond(f, nullptr, F(QStringLiteral("ORDERS"), QString::fromLatin1(c.field)), c.type, c.kind, c.value, false,
             nullptr, c.fn);
        TSQL sql;
        sql.SetObj(O(QStringLiteral("ORDERS")));
        sql.AddFld(F(QStringLiteral("ORDERS"), QStringLiteral("NUM")));
        sql.AddFltr(&f);
        EXPECT_EQ(ERROR_TEXT_OF(Rows(sql)), QString::fromUtf8(c.error));
    }

    // A condition added to a filter after the builder numbered it has no join number.
    TFltr f;
    TFltrIt *root = f.AddChildAnd(nullptr);
    TSQL sql;
    sql.SetObj(O(QStringLiteral("ORDERS")));
    sql.AddFltr(&f);
    // The condition is added after AddFltr numbered the filter, so writing the select raises.
    Cond(f, root, F(QStringLiteral("ORDERS"), QStringLiteral("NUM")), fitEmpty, fitvNone, Variant::null());
    EXPECT_EQ(ERROR_TEXT_OF(sql.GetSelectSQL(false, false)), QStringLiteral("Variant is null"));
    EXPECT_EQ(ERROR_TEXT_OF(FltrItToDateGrp(fifCurU)), QStringLiteral("FltrItToDateGrp: Неизвестная функция фильтра."));

    // Nothing works before an object is bound.
    TSQL unbound;
    TTblTree view;
    // Every call below raises the same error, because no object was bound.
    const std::function<void()> calls[] = {
        [&] { unbound.AddJoin(O(QStringLiteral("CITY"))); },
        [&] { unbound.AddJoin(nullptr, TFldList(), false); },
        [&] { unbound.AddSelFld(F(QStringLiteral("CITY"), QStringLiteral("NAME")), nullptr); },
        [&] { unbound.AddFld(F(QStringLiteral("CITY"), QStringLiteral("NAME"))); },
        [&] { unbound.AddAllFld(); },
        [&] { unbound.AddTbl(F(QStringLiteral("CITY"), QStringLiteral("CITY_ID")), view); },
        [&] { unbound.AddFltr(&f); },
        [&] { unbound.AddHideFltrs(); },
        [&] { unbound.ExtractFltr(&f); },
        [&] { unbound.GetSelectSQL(true, false); },
        [&] { unbound.GetInsertSQL(); },
        [&] { unbound.GetUpdateSQL(); },
        [&] { unbound.GetDeleteSQL(); },
        [&] { QStringList l; unbound.AddSQLSelectFields(l); },
        [&] {
            std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
            unbound.SetFltrParams(*q);
        },
    };
    for (const auto &call : calls)
        EXPECT_EQ(ERROR_TEXT_OF(call()), QStringLiteral("TSQL: Объект не указан."));
}

TEST_F(Builder, InsertUpdateAndDeleteTextsRunOnTheirRow)
{
    const qint64 region = e.Insert(QStringLiteral("REGION"), {QStringLiteral("NAME")}, {QStringLiteral("Центр")});
    TFld *key = F(QStringLiteral("CITY"), QStringLiteral("CITY_ID"));
    TFld *name = F(QStringLiteral("CITY"), QStringLiteral("NAME"));
    TFld *regionFld = F(QStringLiteral("CITY"), QStringLiteral("REGION_ID"));
    // Runs one statement in its own transaction: it sets the named values, binds the filter
    // parameters if a builder is given, and returns the affected row count after the commit.
    auto change = [&](const QString &text, const QList<std::pair<QString, Variant>> &values, TSQL *filters) {
        e.db.StartTransaction();
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLC();
        q->setSQL(text);
        for (const auto &[n, v] : values)
            q->setParam(n, v);
        if (filters)
            filters->SetFltrParams(*q);
        q->execQuery();
        const qint64 affected = q->rowsAffected();
        q.reset();
        e.db.CommitTransaction();
        return affected;
    };

    TSQL ins;
    ins.NoAcc = true;
    ins.SetObj(O(QStringLiteral("CITY")));
    ins.AddFld(key);
    ins.AddFld(name);
    ins.AddFld(regionFld);
    // Inserted values are named after their fields; insert texts have no alias and no where part.
    EXPECT_EQ(ins.GetInsertSQL(),
              Lines({QStringLiteral("insert into"), QStringLiteral("  CITY"), QStringLiteral("("),
                     QStringLiteral("  CITY_ID,"), QStringLiteral("  NAME,"), QStringLiteral("  REGION_ID"),
                     QStringLiteral(") values ("), QStringLiteral("  :CITY_ID,"), QStringLiteral("  :NAME,"),
                     QStringLiteral("  :REGION_ID"), QStringLiteral(")")}));
    EXPECT_EQ(change(ins.GetInsertSQL(), {{"CITY_ID", 77}, {"NAME", QStringLiteral("Тверь")}, {"REGION_ID", region}},
                     nullptr),
              1);

    TFltr byKey;
    TFltrIt *keyCond = Cond(byKey, nullptr, key, fitEqual, fitvConst, 77);
    TSQL upd;
    upd.NoAcc = true;
    upd.SetObj(O(QStringLiteral("CITY")));
    upd.AddFltr(&byKey);
    upd.AddFld(name);
    // The set part uses the field's name as the parameter name. The where part comes from the key
    // filter as :0.
    EXPECT_EQ(upd.GetUpdateSQL(),
              Lines({QStringLiteral("update"), QStringLiteral("  CITY T0"), QStringLiteral("set"),
                     QStringLiteral("  T0.NAME = :NAME"), QStringLiteral("where"), QStringLiteral("  T0.CITY_ID = :0")}));
    EXPECT_EQ(change(upd.GetUpdateSQL(), {{"NAME", QStringLiteral("Тверь-2")}}, &upd), 1);
    EXPECT_EQ(e.Value(QStringLiteral("select NAME from CITY where CITY_ID = 77")), Variant(QStringLiteral("Тверь-2")));

    // With access rights the update and delete still address the row by the key alone.
    e.SetRights(clerk, QStringLiteral("CITY"), aFull, aFull);
    TSQL del;
    del.SetObj(O(QStringLiteral("CITY")));
    del.AddFltr(&byKey);
    EXPECT_EQ(del.GetDeleteSQL(), Lines({QStringLiteral("delete"), QStringLiteral("from"), QStringLiteral("  CITY T0"),
                                         QStringLiteral("where"), QStringLiteral("  T0.CITY_ID = :0")}));
    // Only the bound value changes; the text stays the same. Key 78 matches nothing and 77 deletes
    // the row inserted above.
    keyCond->SetValue(78);
    EXPECT_EQ(change(del.GetDeleteSQL(), {}, &del), 0);
    keyCond->SetValue(77);
    EXPECT_EQ(change(del.GetDeleteSQL(), {}, &del), 1);

    // Every column of every instance, virtual fields left out; a bare instance for callers that join it themselves.
    TSQL all;
    all.NoAcc = true;
    all.SetObj(O(QStringLiteral("DEP")));
    // A bare instance is numbered 1 right after T0, and the caller joins it itself.
    TJoin *bare = all.AddJoin(O(QStringLiteral("REGION")));
    EXPECT_EQ(bare->Index, 1);
    all.AddAllFld();
    QStringList select;
    all.AddSQLSelectFields(select);
    // Each entry starts with two spaces and all but the last end with a comma, so joining by a
    // space leaves three spaces between columns.
    EXPECT_EQ(select.join(QLatin1Char(' ')),
              QStringLiteral("  T0.DEP_ID as T0DEP_ID,   T0.OBJ_ID as T0OBJ_ID,   T0.FLD_ID as T0FLD_ID,   "
                             "T0.FKRULE_ID as T0FKRULE_ID,   T0.DEP_NAME as T0DEP_NAME,   T0.DEP_SYS as T0DEP_SYS,   "
                             "T0.DEP_SID as T0DEP_SID,   T0.DEP_DELTR as T0DEP_DELTR,   "
                             "T1.REGION_ID as T1REGION_ID,   T1.NAME as T1NAME"));
}
