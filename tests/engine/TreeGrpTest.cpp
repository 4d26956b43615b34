/*
 * Tests TTreeGrp, a tree of groups whose rows in GOODGRP are stored as a nested set of left and
 * right bounds. Helpers read the stored rows in left-bound order, check that they form one set
 * numbered 1 to 2n, and find children by caption. The tests add, rename, delete and reload groups,
 * make random edits, and use a second connection that locks or changes the same hierarchy.
 * Children appear in case-insensitive order only after Load, while groups added in between are
 * appended.
 */
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/TreeGrp.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/Printers.h"
#include "tests/support/database/ShippedDb.h"
#include "tests/support/database/TemplateDb.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// One stored group with its key, bounds and name.
struct Row
{
    qint64 id, lft, rgt;
    QString name;
};

// Reads every group in left-bound order, which puts each parent before its descendants.
QList<Row> stored(TDB &db)
{
    auto q = db.CreateIBSQLS();
    q->setSQL(QStringLiteral("select GOODGRP_ID, GOODGRP_LFT, GOODGRP_RGT, GOODGRP_NAME from GOODGRP order by GOODGRP_LFT"));
    QList<Row> rows;
    for (q->execQuery(); !q->eof(); q->next())
        rows.append({q->field(0).toInt(), q->field(1).toInt(), q->field(2).toInt(), q->field(3).toString()});
    return rows;
}

// The stored rows form one nested set numbered 1 .. 2n without gaps.
void expectValidSet(TDB &db)
{
    const QList<Row> rows = stored(db);
    ASSERT_FALSE(rows.isEmpty());
    QList<qint64> numbers;
    // Holds the chain of groups still open above the current row. With (1,6),(2,3),(4,5), reaching
    // (4,5) pops (2,3) because 3 < 4, and then 5 < 6 is checked against the root.
    QList<const Row *> open;
    for (const Row &r : rows) {
        numbers << r.lft << r.rgt;
        EXPECT_LT(r.lft, r.rgt) << r.name.toStdString();
        while (!open.isEmpty() && open.last()->rgt < r.lft)
            open.removeLast();
        if (!open.isEmpty()) {
            EXPECT_LT(r.rgt, open.last()->rgt) << r.name.toStdString();
        }
        open << &r;
    }
    // Sorted, the bounds must be exactly 1, 2, … 2n, so any gap or duplicate fails here.
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], i + 1);
    // The first row is the root, and it spans all the bounds.
    EXPECT_EQ(rows.first().lft, 1);
    EXPECT_EQ(rows.first().rgt, 2 * rows.size());
}

// Returns the first child with the given caption, or nullptr if there is none.
TTreeGrpItem *child(TTreeGrpItem *parent, const QString &name)
{
    for (TTreeGrpItem *c : parent->Children())
        if (c->Capt() == name)
            return c;
    return nullptr;
}

// Creates an item, names it and stores it under parent through Add, returning the stored item.
TTreeGrpItem *addGroup(TTreeGrp &t, TTreeGrpItem *parent, const QString &name)
{
    auto item = t.CreateTreeItem();
    item->SetCapt(name);
    return t.Add(parent, std::move(item));
}

QStringList captions(const TTreeGrpItem *parent)
{
    QStringList out;
    for (const TTreeGrpItem *c : parent->Children())
        out << c->Capt();
    return out;
}

} // namespace

TEST(TreeGrp, LoadSortsAddAppendsDeleteRemovesTheSubtree)
{
    ShippedDb s;
    s.db.CurrentUserId = 1; // the administrator, with his rights loaded as at login
    ObjList().LoadUOA(1, Variant::null());
    TObj *groups = ObjList().GetObjByTable(QStringLiteral("GOODGRP"));
    TTreeGrp t;
    t.Load(groups);
    TTreeGrpItem *root = t.RootTreeItem();
    ASSERT_NE(root, nullptr);
    expectValidSet(s.db);

    TTreeGrpItem *parent = addGroup(t, root, QStringLiteral("Тест"));
    addGroup(t, parent, QStringLiteral("Б"));
    addGroup(t, parent, QStringLiteral("а"));
    EXPECT_EQ(captions(parent), (QStringList{QStringLiteral("Б"), QStringLiteral("а")})); // appended until reloaded
    expectValidSet(s.db);

    // Reloading re-reads the tree, so the earlier item pointers are looked up again by caption.
    t.Load(groups);
    parent = child(t.RootTreeItem(), QStringLiteral("Тест"));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(captions(parent), (QStringList{QStringLiteral("а"), QStringLiteral("Б")})); // case-insensitive order
    TTreeGrpItem *v = addGroup(t, parent, QStringLiteral("В"));
    addGroup(t, v, QStringLiteral("Вложенная"));
    expectValidSet(s.db);
    // Stored order now follows the shown one: а, Б, В with consecutive numbers.
    QStringList order;
    for (const Row &r : stored(s.db))
        if (r.name == QStringLiteral("а") || r.name == QStringLiteral("Б") || r.name == QStringLiteral("В"))
            order << r.name;
    EXPECT_EQ(order, (QStringList{QStringLiteral("а"), QStringLiteral("Б"), QStringLiteral("В")}));

    v->SetCapt(QStringLiteral("Ве"));
    // Update writes the renamed caption to the stored row.
    t.Update(v);
    const QList<Row> afterRename = stored(s.db);
    EXPECT_TRUE(std::any_of(afterRename.begin(), afterRename.end(), [](const Row &r) { return r.name == QStringLiteral("Ве"); }));

    QList<TTreeGrpItem *> notified;
    // Delete calls the handler once for the item passed in, even though the nested group goes with
    // it.
    t.OnBeforeDelete = [&](TTreeGrpItem *i) { notified << i; };
    const int before = int(stored(s.db).size());
    t.Delete(v);
    EXPECT_EQ(notified.size(), 1);
    // Two rows are removed: the group and its nested child.
    EXPECT_EQ(int(stored(s.db).size()), before - 2);
    expectValidSet(s.db);
    EXPECT_EQ(ERROR_TEXT_OF(t.Delete(t.RootTreeItem())), QStringLiteral("Корневую группу удалить нельзя."));
}

TEST(TreeGrp, RandomChangesKeepAValidSet)
{
    ShippedDb s;
    s.db.CurrentUserId = 1; // the administrator, with his rights loaded as at login
    ObjList().LoadUOA(1, Variant::null());
    TObj *groups = ObjList().GetObjByTable(QStringLiteral("GOODGRP"));
    TTreeGrp t;
    t.Load(groups);
    // A fixed seed makes every run perform the same 40 steps.
    QRandomGenerator rnd(20261213);
    // Only groups made here are renamed or deleted: the shipped ones hold goods.
    QSet<qint64> mineIds;
    for (int step = 0; step < 40; ++step) {
        std::vector<TTreeGrpItem *> all;
        std::function<void(TTreeGrpItem *)> walk = [&](TTreeGrpItem *i) {
            all.push_back(i);
            for (TTreeGrpItem *c : i->Children())
                walk(c);
        };
        walk(t.RootTreeItem());
        // The target is picked from all items in pre-order, including the root.
        TTreeGrpItem *target = all[rnd.bounded(int(all.size()))];
        const bool own = mineIds.contains(target->Id().toInt());
        // Values 0 and 1 add, so about half the steps add a group; 2 renames and 3 deletes, but
        // only groups made here.
        switch (rnd.bounded(4)) {
        case 0:
        case 1: mineIds.insert(addGroup(t, target, QStringLiteral("Группа %1").arg(step))->Id().toInt()); break;
        case 2:
            if (own) {
                target->SetCapt(QStringLiteral("Имя %1").arg(step));
                t.Update(target);
            }
            break;
        default:
            if (own)
                t.Delete(target);
            break;
        }
        // Reloading every tenth step mixes edits made on a freshly sorted tree with edits made on
        // one that has only had items appended.
        if (step % 10 == 9)
            t.Load(groups);
    }
    expectValidSet(s.db);
}

TEST(TreeGrp, TwoClientsChangingOneHierarchy)
{
    ShippedDb s;
    s.db.CurrentUserId = 1; // the administrator, with his rights loaded as at login
    ObjList().LoadUOA(1, Variant::null());
    TObj *groups = ObjList().GetObjByTable(QStringLiteral("GOODGRP"));
    TTreeGrp mine;
    mine.Load(groups);

    // Another client holds a group of the same hierarchy in its open transaction.
    TDB other;
    other.Database().setParams(TestDbParams());
    other.SetDatabaseName(s.path());
    other.Connect();
    other.StartTransaction();
    // Rewriting the root's name to itself changes nothing but holds the row lock until this
    // transaction ends.
    other.ExecSQL(QStringLiteral("update GOODGRP set GOODGRP_NAME = GOODGRP_NAME where GOODGRP_LFT = 1"), {}, 1);
    // The first line is ours; the server's lock conflict follows as the inner error.
    EXPECT_EQ(ERROR_TEXT_OF(addGroup(mine, mine.RootTreeItem(), QStringLiteral("Новая"))).section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("Дерево групп объекта \"%1\" сейчас изменяет другой пользователь. Повторите действие позже.")
                  .arg(groups->Name()));
    // Rolling back releases the lock; the refused add must have left a valid set.
    other.RollbackTransaction();
    expectValidSet(s.db);

    // The other client adds a group that this tree has not seen: this tree refuses to renumber over it.
    mine.Load(groups);
    s.db.StartTransaction();
    // The root's right bound, read in a separate transaction.
    const qint64 maxRgt = s.db.SelVals(QStringLiteral("max(GOODGRP_RGT)"), QStringLiteral("GOODGRP"),
                                        {QStringLiteral("GOODGRP_LFT")}, {1}).toInt();
    s.db.RollbackTransaction();
    other.StartTransaction();
    // The root is widened by 2 and the new group takes the old right bound and the one after it,
    // so the set stays valid: for example, a root of (1,10) becomes (1,12) and the new group is
    // (10,11).
    other.ExecSQL(QStringLiteral("update GOODGRP set GOODGRP_RGT = GOODGRP_RGT + 2 where GOODGRP_LFT = 1"), {}, 1);
    other.InsRow(QStringLiteral("GOODGRP"), {QStringLiteral("GOODGRP_LFT"), QStringLiteral("GOODGRP_RGT"), QStringLiteral("GOODGRP_NAME")},
                 {maxRgt, maxRgt + 1, QStringLiteral("Чужая")});
    other.CommitTransaction();
    // The loaded tree no longer matches the stored rows, so the add is refused.
    EXPECT_EQ(ERROR_TEXT_OF(addGroup(mine, mine.RootTreeItem(), QStringLiteral("Новая"))),
              QStringLiteral("Дерево групп объекта \"%1\" изменено другим пользователем. Обновите его и повторите действие.")
                  .arg(groups->Name()));
    expectValidSet(s.db);
    mine.Load(groups);
    EXPECT_NE(child(mine.RootTreeItem(), QStringLiteral("Чужая")), nullptr);
    // After reloading, the tree includes the other client's group and the add succeeds.
    addGroup(mine, mine.RootTreeItem(), QStringLiteral("Новая"));
    expectValidSet(s.db);
}
