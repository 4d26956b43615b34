#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrMenu.h"
#include "client/engine/FltrSaveList.h"
#include "client/engine/SQL.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

namespace {

// The shipped orders (2024-001 ... 2024-004) and saved filters on them: the user "me" and another user "other"
// both have the right to read every order. Each filter keeps the orders whose number contains its pattern (or, negated,
// leaves them out).
class SavedFltrs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        me = e.AddUser(QStringLiteral("me"));
        other = e.AddUser(QStringLiteral("other"));
        for (qint64 u : {me, other})
            e.SetRights(u, QStringLiteral("ORD"), aReadTbl, aReadTbl);
        ord = e.Obj(QStringLiteral("ORD"));
        link = e.Value(QStringLiteral("select DEP_ID from DEP where FLD_ID = :F"),
                       {e.Fld(QStringLiteral("ORD"), QStringLiteral("CLIENT_ID"))->Id()});
    }

    // A saved filter of the orders (or, with `onLink`, of the detail view of the link from orders to clients).
    qint64 Filter(const char *name, const Variant &owner, TAccF level, const char *pattern = "2024",
                  bool onLink = false, bool no = false)
    {
        TFltr f;
        f.SetName(QString::fromUtf8(name));
        if (onLink)
            f.SetDepId(link);
        else
            f.SetObjId(ord->Id());
        f.SetUsrId(owner);
        f.SetAccFId(e.AccFCode(level));
        f.AddChild(nullptr, Variant::null(), e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")), nullptr, no,
                   fitContaining, fitvConst, QString::fromLatin1(pattern), fifNone, nullptr, Variant::null());
        f.Save(false);
        return f.Id().toInt();
    }

    TFld *Column(const char *field) const { return e.Fld(QStringLiteral("FLTR"), QString::fromLatin1(field)); }

    // The menu as text: per entry its name and flags: group (t, p, h), "r" radio, "x" checked, "i" invisible,
    // "f" forced.
    static QStringList Shown(const TFltrMenu &menu)
    {
        QStringList r;
        for (const TFltrMenuItem &it : menu.Items()) {
            QString s = it.Save.Name + QLatin1Char(':');
            s += it.Group == TFltrMenuGroup::Temp ? QLatin1Char('t') : it.Group == TFltrMenuGroup::Perm ? QLatin1Char('p')
                                                                                                        : QLatin1Char('h');
            if (it.Radio)
                s += QLatin1Char('r');
            if (it.Checked)
                s += QLatin1Char('x');
            if (!it.Visible)
                s += QLatin1Char('i');
            if (it.Forced)
                s += QLatin1Char('f');
            r << s;
        }
        return r;
    }

    QStringList Names(const TIntegerList &ids)
    {
        QStringList r;
        for (qint64 id : ids)
            r << e.Value(QStringLiteral("select FLTR_NAME from FLTR where FLTR_ID = :F"), {id}).toString();
        return r;
    }

    // The order numbers the grid's query shows: the chosen filters of `menu` and the forced ones.
    QStringList Orders(const TFltrMenu &menu, const TFltrSaveList *gridList)
    {
        TFltrList chosen;
        menu.Load(chosen);
        TSQL sql;
        sql.SetObj(ord);
        const int col = sql.AddFld(e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")));
        for (TFltr *f : chosen)
            sql.AddFltr(f);
        sql.AddHideFltrs(gridList);
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
        q->setSQL(sql.GetSelectSQL(false, false));
        sql.SetFltrParams(*q);
        QStringList r;
        for (q->execQuery(); !q->eof(); q->next())
            r << q->field(col).toString();
        q->close();
        r.sort();
        return r;
    }

    EngineDb e;
    qint64 me = 0, other = 0;
    TObj *ord = nullptr;
    Variant link;
};

} // namespace

TEST_F(SavedFltrs, TheGridMenuOffersTheThreeGroupsWithTheDefaultsChecked)
{
    Filter("А мой", me, afNoAcc);
    Filter("Б чужой постоянный", other, afPermDef);
    Filter("В чужой временный", other, afTemp);
    Filter("Г чужой по умолчанию", other, afTempDef);
    Filter("Д мой скрытый", me, afPermDefHide);
    Filter("Е чужой скрытый", other, afPermDefHide);
    Filter("Ж системный", Variant::null(), afPermDefHide);
    Filter("З чужой без доступа", other, afNoAcc);
    e.SignInAs(me);
    TFltrSaveList list;
    list.Load(Column("OBJ_ID"), ord->Id());
    TFltrMenu grid;
    grid.Fill(list, true, true);
    EXPECT_EQ(Shown(grid), (QStringList{QStringLiteral("А мой:tr"), QStringLiteral("В чужой временный:tr"),
                                        QStringLiteral("Г чужой по умолчанию:trx"),
                                        QStringLiteral("Б чужой постоянный:px"), QStringLiteral("Д мой скрытый:hx"),
                                        QStringLiteral("Е чужой скрытый:hxif"), QStringLiteral("Ж системный:hxif")}));
    EXPECT_TRUE(grid.HasVisible());
    EXPECT_EQ(Names(grid.ChosenIds()), (QStringList{QStringLiteral("Г чужой по умолчанию"),
                                                    QStringLiteral("Б чужой постоянный"), QStringLiteral("Д мой скрытый")}));

    // The check logic: a temporary entry is the only checked one of its group and stays checked on a second
    // click; the others switch; the reset unchecks the temporary group; forced entries never change.
    const struct
    {
        const char *click; // nullptr: the reset
        QStringList chosen;
    } steps[] = {
        {"А мой", {"А мой", "Б чужой постоянный", "Д мой скрытый"}},
        {"А мой", {"А мой", "Б чужой постоянный", "Д мой скрытый"}},
        {"Б чужой постоянный", {"А мой", "Д мой скрытый"}},
        {"Д мой скрытый", {"А мой"}},
        {"Е чужой скрытый", {"А мой"}},
        {"В чужой временный", {"В чужой временный"}},
        {nullptr, {}},
        {"Б чужой постоянный", {"Б чужой постоянный"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.click ? s.click : "reset");
        int index = -1;
        if (s.click)
            for (int i = 0; i < grid.Count(); ++i)
                if (grid[i].Save.Name == QString::fromUtf8(s.click))
                    index = i;
        grid.Click(index);
        EXPECT_EQ(Names(grid.ChosenIds()), s.chosen);
    }
    // The checks of all entries include the forced ones; setting checks leaves those checked.
    TIntegerList checks;
    grid.GetChecks(checks);
    EXPECT_EQ(Names(checks), (QStringList{QStringLiteral("Б чужой постоянный"), QStringLiteral("Е чужой скрытый"),
                                          QStringLiteral("Ж системный")}));
    grid.SetChecks({grid[0].Save.Id});
    EXPECT_EQ(Names(grid.ChosenIds()), QStringList{QStringLiteral("А мой")});
    checks.clear();
    grid.GetChecks(checks);
    EXPECT_EQ(checks.size(), 3);

    // Without defaults only the hidden entries start checked.
    grid.Fill(list, false, true);
    EXPECT_EQ(Names(grid.ChosenIds()), QStringList{QStringLiteral("Д мой скрытый")});

    // The editor's "Открыть": the user's own filters only, hidden ones of other owners present but invisible, and
    // nothing checked.
    TFltrMenu open;
    open.Fill(list, false, false);
    EXPECT_EQ(Shown(open), (QStringList{QStringLiteral("А мой:tr"), QStringLiteral("Д мой скрытый:hr"),
                                        QStringLiteral("Е чужой скрытый:hri"), QStringLiteral("Ж системный:hri")}));
    open.SetChecks({open[1].Save.Id});
    checks.clear();
    open.GetChecks(checks);
    EXPECT_EQ(Names(checks), QStringList{QStringLiteral("Д мой скрытый")});
}

TEST_F(SavedFltrs, ForcedFiltersApplyToEveryQueryAndChosenOnesWhileChecked)
{
    // Each filter leaves out one order, so the rows show which filters applied.
    const qint64 mine = Filter("Мой скрытый", me, afPermDefHide, "2024-001", false, true);
    const qint64 others = Filter("Чужой скрытый", other, afPermDefHide, "2024-002", false, true);
    Filter("Чужой по умолчанию", other, afPermDef, "2024-003", false, true);
    Filter("На связи чужой скрытый", other, afPermDefHide, "2024-004", true, true);
    e.SignInAs(me);

    TFltrSaveList list;
    list.Load(Column("OBJ_ID"), ord->Id());
    EXPECT_FALSE(TFltrSaveList::Forced(*list.ById(mine)));
    EXPECT_TRUE(TFltrSaveList::Forced(*list.ById(others)));
    TFltrMenu grid;
    grid.Fill(list, true, true);
    EXPECT_EQ(Orders(grid, &list), QStringList{QStringLiteral("2024-004")});
    // The own hidden filter and the permanent one can be switched off; the other user's hidden one stays.
    grid.Click(grid.IndexOf(mine));
    EXPECT_EQ(Orders(grid, &list), (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-004")}));
    grid.SetChecks({});
    EXPECT_EQ(Orders(grid, &list),
              (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-003"), QStringLiteral("2024-004")}));
    // A query without menu (a combo box, a count, an export) gets the same forced filters.
    TFltrMenu none;
    EXPECT_EQ(Orders(none, nullptr),
              (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-003"), QStringLiteral("2024-004")}));
    // Added twice, they are written once.
    TSQL sql;
    sql.SetObj(ord);
    sql.AddFld(e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM")));
    sql.AddHideFltrs(&list);
    sql.AddHideFltrs(&list);
    EXPECT_EQ(sql.HideFltrList().Count(), 1);

    // The detail view of the link adds the link's forced filter to the object's.
    TFltrSaveList onLink;
    onLink.Load(Column("DEP_ID"), link);
    ASSERT_EQ(onLink.Count(), 1);
    EXPECT_TRUE(TFltrSaveList::Forced(onLink[0]));
    EXPECT_EQ(Orders(none, &onLink), (QStringList{QStringLiteral("2024-001"), QStringLiteral("2024-003")}));

    // The owner of the hidden filters sees them as his own, to switch, and the rows of "me"'s hidden one.
    e.SignInAs(other);
    list.Load(Column("OBJ_ID"), ord->Id());
    grid.Fill(list, true, true);
    EXPECT_EQ(Shown(grid), (QStringList{QStringLiteral("Чужой по умолчанию:px"), QStringLiteral("Мой скрытый:hxif"),
                                        QStringLiteral("Чужой скрытый:hx")}));
    EXPECT_EQ(Orders(none, nullptr),
              (QStringList{QStringLiteral("2024-002"), QStringLiteral("2024-003"), QStringLiteral("2024-004")}));
}
