/*
 * Tests filters, which are trees of conditions on ORD made of TFltrIt nodes under a TFltr head:
 * building and copying them in memory, checking them, saving them as nested sets in FLTRIT with
 * link paths in FLTRITPT, and loading them back by key or SId, alone or through a TFltrList. Each
 * test gets a fresh EngineDb through the fixture. Dump renders a tree as text, so a loaded or
 * copied tree can be compared with the one built. StoredNodes reads the stored left and right
 * bounds to check the numbering. The last test checks that the SQL builder refuses the password
 * hash in conditions and that imports leave it out.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/FldList.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/FltrItException.h"
#include "client/engine/FltrList.h"
#include "client/engine/Import.h"
#include "client/engine/SQL.h"
#include "foundation/DateSerial.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

namespace {

// The fixture member e is built anew for each test, so every test starts from the database
// EngineDb opens, and all helpers read and write through it.
class Filters : public ::testing::Test
{
protected:
    // A condition on a field of ORD (or, through `path`, of an object reached from it).
    TFltrIt *Cond(TFltr &f, TFltrIt *parent, const QString &table, const QString &field, TFltrItType type,
                  TFltrItTypeOfValue kind, const Variant &value, const TFldList *path = nullptr, bool no = false,
                  TFltrItFn fn = fifNone, const Variant &lag = Variant::null())
    {
        // Arguments that Cond does not take are passed as null or none, so a test states only the
        // field, kind, value kind, value, path, negation, function and lag.
        return f.AddChild(parent, Variant::null(), e.Fld(table, field), path, no, type, kind, value, fn, nullptr, lag);
    }

    // The tree as text, one node a line: depth, kind, negation, value kind, field path, constant, function, lag,
    // SId. (A function node's value is the function's code, which loading reads as the field's type.)
    static QString Dump(const TFltr &f)
    {
        QStringList lines;
        // walk goes depth-first in list order, so two trees dump alike only when their children
        // are in the same order. It also expects every child's Parent to point back, which catches
        // a load or copy that links nodes wrongly.
        std::function<void(const TFltrIt *, int)> walk = [&](const TFltrIt *it, int depth) {
            // Empty parts keep their separators, so the columns line up between dumps; the
            // constant is printed only for the const value kind, so other value kinds never differ
            // by a leftover value.
            lines << QStringLiteral("%1%2%3 %4 [%5] %6 %7 %8 %9")
                         .arg(QString(depth * 2, QLatin1Char(' ')), DB().FltrItTypeToName(it->Type_()),
                              it->No() ? QStringLiteral(" не") : QString(),
                              DB().FltrItTypeOfValueToName(it->TypeOfValue()), it->PathFld(),
                              it->TypeOfValue() == fitvConst ? it->Value().debugText() : QString(), DB().FltrItFnToName(it->Fn()), it->Lag().debugText(), it->SId());
            for (const TFltrIt *child : it->FltrItList) {
                EXPECT_EQ(child->Parent, it);
                walk(child, depth + 1);
            }
        };
        // A filter with no root dumps as empty text.
        if (f.Root())
            walk(f.Root(), 0);
        return lines.join(QLatin1Char('\n'));
    }

    // FLTRIT rows of a filter: "LFT RGT VALUE", in LFT order.
    QStringList StoredNodes(const Variant &fltrId)
    {
        QStringList r;
        // Ordering by LFT lists the nodes in preorder; for the tree saved in the second test, that
        // is the root as 1 10, then its first child as 2 3, and so on.
        std::unique_ptr<FbStatement> q = e.db.CreateIBSQLS();
        q->setSQL(QStringLiteral("select FLTRIT_LFT, FLTRIT_RGT, FLTRIT_VALUE from FLTRIT where FLTR_ID = :F "
                                 "order by FLTRIT_LFT"));
        q->setParam(QStringLiteral("F"), fltrId);
        for (q->execQuery(); !q->eof(); q->next())
            r << QStringLiteral("%1 %2 %3").arg(q->field(0).toString(), q->field(1).toString(), q->field(2).toString());
        q->close();
        return r;
    }

    // Inserts only a head row with temporary access and no conditions; the callers either add
    // FLTRIT rows themselves or leave the filter empty on purpose.
    qint64 NewFilter(const QString &name)
    {
        return e.Insert(QStringLiteral("FLTR"),
                        {QStringLiteral("OBJ_ID"), QStringLiteral("FLTR_NAME"), QStringLiteral("ACCF_ID")},
                        {e.Obj(QStringLiteral("ORD"))->Id(), name, e.AccFCode(afTemp)});
    }

    EngineDb e;
};

} // namespace

TEST_F(Filters, TheShippedSystemFilterLoadsAsASingleCondition)
{
    TFltr f;
    // Key 1 is a filter already present in the database EngineDb opens; its tree is a single Equal
    // node comparing FLTR_DEV with the constant 0, so the root has no parent and no children.
    f.LoadById(1);
    EXPECT_EQ(f.Name(), QStringLiteral("Фильтры пользователей"));
    EXPECT_EQ(f.AccFId(), e.AccFCode(afPermDefHide));
    ASSERT_NE(f.Root(), nullptr);
    EXPECT_EQ(f.Root()->Parent, nullptr);
    EXPECT_EQ(f.Root()->Type_(), fitEqual);
    EXPECT_EQ(f.Root()->TypeOfValue(), fitvConst);
    EXPECT_EQ(f.Root()->Fld(), e.Fld(QStringLiteral("FLTR"), QStringLiteral("FLTR_DEV")));
    EXPECT_EQ(f.Root()->Value().toInt(), 0);
    EXPECT_TRUE(f.Root()->FltrItList.IsEmpty());

    TFltr missing;
    // ERROR_TEXT_OF gives the text of the error an expression raises, or empty text when it raises
    // none; a missing key and a missing SId each produce their own message quoting the value asked
    // for.
    EXPECT_EQ(ERROR_TEXT_OF(missing.LoadById(999)), QStringLiteral("Не найден фильтр с кодом \"999\""));
    EXPECT_EQ(ERROR_TEXT_OF(missing.LoadBySId(QStringLiteral("нет"))),
              QStringLiteral("Не найден фильтр с идентификатором \"нет\""));
}

TEST_F(Filters, SavingNumbersTheTreeAndLoadingGivesItBack)
{
    TFldList clientPath;
    clientPath.Add(e.Fld(QStringLiteral("ORD"), QStringLiteral("CLIENT_ID")));
    // A day serial; the constant stored for it below is its integer part, which loses nothing for
    // a whole day.
    const double march5 = DateSerial::fromDate(QDate(2024, 3, 5));

    TFltr f;
    f.SetName(QStringLiteral("Заказы Вектора"));
    f.SetSId(QStringLiteral("vector"));
    f.SetObjId(e.Obj(QStringLiteral("ORD"))->Id());
    f.SetAccFId(e.AccFCode(afTemp));
    // The tree is an And root holding the client condition and an Or of two date conditions; the
    // client condition reaches CLIENT_NAME through ORD.CLIENT_ID, so it is the only node with a
    // path.
    TFltrIt *root = f.AddChildAnd(nullptr);
    TFltrIt *client = Cond(f, root, QStringLiteral("CLIENT"), QStringLiteral("CLIENT_NAME"), fitEqual, fitvConst,
                           QStringLiteral("АО «Вектор»"), &clientPath);
    client->SetSId(QStringLiteral("client"));
    TFltrIt *dates = f.AddChildOr(root);
    // With the function value kind, the node's value is the function's code, and the lag -1 is
    // kept on the node, where Dump shows it.
    Cond(f, dates, QStringLiteral("ORD"), QStringLiteral("ORD_DATE"), fitGreaterEqual, fitvFunc,
         e.db.FltrItFnToCode(fifBegM), nullptr, false, fifBegM, -1);
    Cond(f, dates, QStringLiteral("ORD"), QStringLiteral("ORD_DATE"), fitLess, fitvConst,
         Variant::fromDateTime(march5), nullptr, true);
    f.Save(false);

    // Saving a new filter assigns its key.
    ASSERT_FALSE(f.Id().isEmpty());
    const QString fn = e.db.FltrItFnToCode(fifBegM).toString();
    // Preorder numbering: And takes 1..10 around the client node at 2..3 and the Or at 4..9, which
    // in turn encloses the function node at 5..6 and the date at 7..8; group nodes store no value.
    EXPECT_EQ(StoredNodes(f.Id()), (QStringList{QStringLiteral("1 10 "), QStringLiteral("2 3 АО «Вектор»"),
                                                 QStringLiteral("4 9 "), QStringLiteral("5 6 ") + fn,
                                                 QStringLiteral("7 8 ") + QString::number(qint64(march5))}));
    // list() over this filter's path rows yields a single key, CLIENT_ID, so only the client node
    // stored a path, and it holds one link.
    EXPECT_EQ(e.Value(QStringLiteral("select list(P.FLD_ID) from FLTRITPT P join FLTRIT I on I.FLTRIT_ID = P.FLTRIT_ID "
                                     "where I.FLTR_ID = :F"),
                      {f.Id()})
                  .toInt(),
              e.Fld(QStringLiteral("ORD"), QStringLiteral("CLIENT_ID"))->Id());

    TFltr loaded;
    loaded.LoadBySId(QStringLiteral("vector"));
    EXPECT_EQ(loaded.Name(), QStringLiteral("Заказы Вектора"));
    // Comparing dumps checks every shown attribute and each parent link of the loaded tree against
    // the one built.
    EXPECT_EQ(Dump(loaded), Dump(f));
    EXPECT_EQ(loaded.GetFltrItBySId(QStringLiteral("client"))->PathFld(), QStringLiteral("Клиент>Название"));
    EXPECT_EQ(loaded.GetFltrItBySId(QStringLiteral("none")), nullptr);

    // Saving again replaces the stored tree; saving the head only leaves it.
    std::unique_ptr<TFltrIt> taken = loaded.Root()->FltrItList.Take(loaded.Root()->FltrItList[1]);
    loaded.Save(false);
    // The second save replaced the old rows, and the root is renumbered 1..4 around the one child
    // left.
    EXPECT_EQ(StoredNodes(f.Id()), (QStringList{QStringLiteral("1 4 "), QStringLiteral("2 3 АО «Вектор»")}));
    loaded.SetName(QStringLiteral("Вектор"));
    // Clear drops the tree in memory only; Save(true) writes just the head row, so the name
    // changes while both stored nodes and the single path row stay.
    loaded.Clear();
    loaded.Save(true);
    EXPECT_EQ(e.Value(QStringLiteral("select FLTR_NAME from FLTR where FLTR_ID = :F"), {f.Id()}),
              Variant(QStringLiteral("Вектор")));
    EXPECT_EQ(StoredNodes(f.Id()).size(), 2);
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from FLTRITPT")).toInt(), 1);
}

TEST_F(Filters, AFailedSaveLeavesTheDatabaseAsItWas)
{
    TFltr f;
    f.SetName(QStringLiteral("Один"));
    f.SetObjId(e.Obj(QStringLiteral("ORD"))->Id());
    f.SetAccFId(e.AccFCode(afTemp));
    // A lone root condition, stored as the node 1 2 with value 1.
    Cond(f, nullptr, QStringLiteral("ORD"), QStringLiteral("ORD_NUM"), fitEqual, fitvConst, QStringLiteral("1"));
    f.Save(false);
    const Variant id = f.Id();

    // A node without kind cannot be stored: the head's new name and the removal of the old nodes roll back.
    f.SetName(QStringLiteral("Два"));
    // AddChild given only a parent adds a node with no kind, which the test expects Save to
    // reject.
    f.AddChild(f.Root());
    EXPECT_FALSE(ERROR_TEXT_OF(f.Save(false)).isEmpty());
    // After the failure no transaction is left open, and the checks below find the old name and
    // node, so the head update and the node removal were rolled back together.
    EXPECT_FALSE(e.db.ActiveTransaction());
    EXPECT_EQ(e.Value(QStringLiteral("select FLTR_NAME from FLTR where FLTR_ID = :F"), {id}),
              Variant(QStringLiteral("Один")));
    EXPECT_EQ(StoredNodes(id), QStringList{QStringLiteral("1 2 1")});

    // A new filter without its access level: no head is left behind.
    TFltr g;
    g.SetObjId(e.Obj(QStringLiteral("ORD"))->Id());
    // A new head without name or access level fails to insert; Id stays empty and the FLTR count
    // stays at the two rows already there.
    EXPECT_FALSE(ERROR_TEXT_OF(g.Save(false)).isEmpty());
    EXPECT_TRUE(g.Id().isEmpty());
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from FLTR")).toInt(), 2);
}

TEST_F(Filters, NestedSetsThatDoNotFormATreeFailToLoad)
{
    struct Case
    {
        const char *label;
        std::vector<std::pair<int, int>> rows; // LFT, RGT of Equal nodes on ORD_NUM, in LFT order
        const char *dump;                      // the loaded tree's depths, or the error
    };
    // In a valid set, a first child starts at its parent's LFT + 1 and each next sibling at the
    // previous RGT + 1. The gap between siblings goes 3 then 5, the stray child at 5..6 lies past
    // the root's RGT 4, and the first child at 3 should start at 2.
    const Case cases[] = {
        {"a single node", {{1, 2}}, "0"},
        {"siblings", {{1, 6}, {2, 3}, {4, 5}}, "0 1 1"},
        {"nested", {{1, 8}, {2, 5}, {3, 4}, {6, 7}}, "0 1 2 1"},
        {"a gap between siblings", {{1, 8}, {2, 3}, {5, 6}}, "Дерево фильтра испорчено."},
        {"a child outside its parent", {{1, 4}, {2, 3}, {5, 6}}, "Дерево фильтра испорчено."},
        {"a gap before the first child", {{1, 6}, {3, 4}}, "Дерево фильтра испорчено."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own filter, and its rows are written straight into FLTRIT so that the
        // loader meets bounds that Save would never produce; each node's value is its LFT.
        const qint64 id = NewFilter(QString::fromUtf8(c.label));
        for (const auto &[lft, rgt] : c.rows)
            e.Insert(QStringLiteral("FLTRIT"),
                     {QStringLiteral("FLTR_ID"), QStringLiteral("FLTRIT_LFT"), QStringLiteral("FLTRIT_RGT"),
                      QStringLiteral("FLTRITTP_ID"), QStringLiteral("FLTRITTOV_ID"), QStringLiteral("FLD_ID"),
                      QStringLiteral("FLTRIT_VALUE")},
                     {id, lft, rgt, e.db.FltrItTypeToCode(fitEqual), e.db.FltrItTypeOfValueToCode(fitvConst),
                      e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NUM"))->Id(), QString::number(lft)});
        TFltr f;
        const QString error = ERROR_TEXT_OF(f.LoadById(id));
        QStringList depths;
        if (error.isEmpty())
            f.Root()->ForEach([&](TFltrIt *it) {
                int d = 0;
                for (const TFltrIt *p = it->Parent; p; p = p->Parent)
                    ++d;
                depths << QString::number(d);
            });
        EXPECT_EQ(error.isEmpty() ? depths.join(QLatin1Char(' ')) : error, QString::fromUtf8(c.dump));
    }
}

TEST_F(Filters, ConditionsWithAFieldNeedAValue)
{
    TFldList clientPath;
    clientPath.Add(e.Fld(QStringLiteral("ORD"), QStringLiteral("CLIENT_ID")));
    TFltr ok;
    TFltrIt *root = ok.AddChildAnd(nullptr);
    // Empty with the none value kind needs no value, and an Or group with no children also passes
    // Check.
    Cond(ok, root, QStringLiteral("ORD"), QStringLiteral("ORD_NOTE"), fitEmpty, fitvNone, Variant::null());
    ok.AddChildOr(root);
    EXPECT_NO_THROW(ok.Check());

    TFltr named;
    named.SetName(QStringLiteral("Мой"));
    TFltrIt *g = named.AddChildOr(nullptr);
    Cond(named, g, QStringLiteral("ORD"), QStringLiteral("ORD_NUM"), fitEqual, fitvConst, QStringLiteral("1"));
    // A const condition with a null value is the one Check must reject, even though it follows a
    // valid sibling.
    TFltrIt *bad = Cond(named, g, QStringLiteral("CLIENT"), QStringLiteral("CLIENT_NAME"), fitEqual, fitvConst,
                        Variant::null(), &clientPath);
    try {
        named.Check();
        ADD_FAILURE() << "no error";
    } catch (const EFltrItException &x) {
        EXPECT_EQ(x.FltrIt(), bad);
        EXPECT_EQ(x.message(), QStringLiteral("Условие должно иметь значение."));
    }

    TFltr unnamed;
    Cond(unnamed, nullptr, QStringLiteral("ORD"), QStringLiteral("ORD_DATE"), fitLess, fitvConst, Variant::null());

    struct Case
    {
        std::vector<TFltr *> filters;
        QString error;
    };
    // The list reports the first failing filter in list order, so unnamed wins over named; the
    // message quotes the filter's name (omitted when it has none) and the field path, with the
    // reason on a new line.
    const Case cases[] = {
        {{&ok}, QString()},
        {{&ok, &named},
         QStringLiteral("Ошибка в фильтре \"Мой\" в условии для поля \"Клиент>Название\":\r\n"
                        "Условие должно иметь значение.")},
        {{&unnamed, &named},
         QStringLiteral("Ошибка в фильтре в условии для поля \"Дата\":\r\nУсловие должно иметь значение.")},
    };
    for (const Case &c : cases) {
        TFltrList list;
        for (TFltr *f : c.filters)
            list.Add(f);
        EXPECT_EQ(ERROR_TEXT_OF(list.Check(nullptr)), c.error);
    }
}

TEST_F(Filters, BuildingAndCopyingTrees)
{
    TFltr f;
    TFltrIt *root = f.AddChildAnd(nullptr);
    TFltrIt *cond = Cond(f, root, QStringLiteral("ORD"), QStringLiteral("ORD_NUM"), fitContaining, fitvConst,
                         QStringLiteral("2024"), nullptr, true);
    // RefValue does not appear in Dump, so it is checked on its own after Assign.
    cond->RefValue = QStringLiteral("shown");
    f.AddChildEmpty(root)->SetFld(e.Fld(QStringLiteral("ORD"), QStringLiteral("ORD_NOTE")));
    const QString before = Dump(f);
    // AddChild and AddChildOr both refuse a second root with the same message, and the tree stays
    // as it was.
    EXPECT_EQ(ERROR_TEXT_OF(f.AddChild(nullptr)), QStringLiteral("TFltr.AddChild: Корневой элемент уже создан."));
    EXPECT_EQ(ERROR_TEXT_OF(f.AddChildOr(nullptr)), QStringLiteral("TFltr.AddChild: Корневой элемент уже создан."));
    EXPECT_EQ(Dump(f), before);
    EXPECT_EQ(root->FltrItList.Count(), 2);

    TFltr copy;
    copy.SetName(QStringLiteral("Копия"));
    // Assign copies the tree into new nodes but keeps copy's own name; copy dumps the same after
    // f.Clear, so no node is shared.
    copy.Assign(f);
    EXPECT_EQ(Dump(copy), before);
    EXPECT_EQ(copy.Name(), QStringLiteral("Копия"));
    EXPECT_NE(copy.Root(), f.Root());
    EXPECT_EQ(copy.Root()->FltrItList[0]->RefValue, QStringLiteral("shown"));
    f.Clear();
    EXPECT_EQ(Dump(copy), before);

    // Assigning a filter with no tree leaves copy with none.
    copy.Assign(f);
    EXPECT_EQ(copy.Root(), nullptr);
}

TEST_F(Filters, AListLoadsTheFiltersThatHaveConditionsAndOwnsThem)
{
    const qint64 empty = NewFilter(QStringLiteral("Пустой"));
    TFltr own;
    own.SetSId(QStringLiteral("own"));
    TFltrList list;
    list.Add(&own);
    // empty has no FLTRIT rows and is skipped; filter 1 is loaded and marked Tmpl, so the list
    // holds own and filter 1.
    list.Load({empty, 1});
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1]->Id().toInt(), 1);
    EXPECT_TRUE(list[1]->Tmpl);
    EXPECT_EQ(list.GetBySId(QStringLiteral("own")), &own);

    // Load raises at 999, but filter 1, read earlier in the same call, was already added, which
    // brings the count to 3.
    EXPECT_EQ(ERROR_TEXT_OF(list.Load({1, 999})), QStringLiteral("Не найден фильтр с кодом \"999\""));
    EXPECT_EQ(list.Count(), 3);
    // ClearTmpl removes the filters the list loaded and keeps the one added by hand.
    list.ClearTmpl();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], &own);
}

// A password hash is no condition and no import column: a filter comparing it, on the users or through a link to a
// user, is refused before any statement runs; whether one is set (empty or not) the grids show anyway.
TEST_F(Filters, APasswordHashIsNeitherAConditionNorAnImportColumn)
{
    TFldList toUser;
    toUser.Add(e.Fld(QStringLiteral("FLTR"), QStringLiteral("USR_ID")));
    // USR_PAS is tested directly on USR and through the link FLTR.USR_ID; only Empty, which takes
    // no value, is expected to pass.
    const struct {
        const char *label;
        const char *table;
        const TFldList *path;
        TFltrItType type;
        bool refused;
    } cases[] = {
        {"equal", "USR", nullptr, fitEqual, true},
        {"containing", "USR", nullptr, fitContaining, true},
        {"through the filter's owner", "FLTR", &toUser, fitGreater, true},
        {"empty", "USR", nullptr, fitEmpty, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TFltr f;
        // Empty gets the none value kind and a null value; the other kinds compare with a
        // constant.
        f.AddChild(nullptr, Variant::null(), e.Fld(QStringLiteral("USR"), QStringLiteral("USR_PAS")), c.path, false,
                   c.type, c.type == fitEmpty ? fitvNone : fitvConst,
                   c.type == fitEmpty ? Variant::null() : Variant(QStringLiteral("2jmj")), fifNone, nullptr,
                   Variant::null());
        TSQL sql;
        sql.SetObj(e.Obj(QString::fromLatin1(c.table)));
        sql.AddFld(e.Obj(QString::fromLatin1(c.table))->PKFld);
        // The refusal comes from AddFltr, before any select text is built or run.
        const QString error = ERROR_TEXT_OF(sql.AddFltr(&f));
        EXPECT_EQ(error, c.refused ? QStringLiteral("Поле \"Пароль\" нельзя использовать в условиях фильтра.") : QString());
        // For the accepted case, the built select runs with the filter's parameters set, to show
        // that it executes.
        if (!c.refused) {
            auto q = e.db.CreateIBSQLS();
            q->setSQL(sql.GetSelectSQL(false, false));
            sql.SetFltrParams(*q);
            EXPECT_NO_THROW(q->execQuery());
            q->close();
        }
    }

    TImport imp;
    imp.SetObj(e.Obj(QStringLiteral("USR")));
    // The import's link list has no entry for the hash, while an ordinary field such as the login
    // has one.
    EXPECT_EQ(imp.LinkList.GetByFld(e.Fld(QStringLiteral("USR"), QStringLiteral("USR_PAS"))), nullptr);
    EXPECT_NE(imp.LinkList.GetByFld(e.Fld(QStringLiteral("USR"), QStringLiteral("USR_LOGIN"))), nullptr);
}
