#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/catalog/TblTree.h"
#include "client/core/CodeEnums.h"
#include "client/workspace/FmSelFld.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnObj.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/PnObjTreeChk.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TFld *fld(const char *table, const char *field)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table))->GetFldByField(QString::fromLatin1(field));
}

TObj *obj(const char *table) { return ObjList().GetObjByTable(QString::fromLatin1(table)); }

QStringList childTexts(const TPnObjTree &tree, const QModelIndex &AParent)
{
    QStringList r;
    const QAbstractItemModel *m = tree.vt()->model();
    for (int i = 0; i < m->rowCount(AParent); ++i)
        r << m->index(i, 0, AParent).data().toString();
    return r;
}

QStringList pathNames(const TFldListBase &APath)
{
    QStringList r;
    for (TFld *f : APath)
        r << f->Field();
    return r;
}

// The check-box tree of a test, counting what it reports to subclasses.
class TestChk : public TPnObjTreeChk
{
public:
    using TPnObjTreeChk::TPnObjTreeChk;
    QStringList events;

protected:
    void ItemChecked(TTblIt *AItem, bool AChecked) override
    {
        events << (AChecked ? QStringLiteral("+") : QStringLiteral("-")) + AItem->Fld()->Field();
    }
    void ItemRenamed(TTblIt *AItem) override { events << QStringLiteral("rename ") + AItem->Name(); }
    void SortChanged(const QModelIndex &ANode) override { events << QStringLiteral("sort ") + ANode.data().toString(); }
};

// The shape of a column tree: "FIELD(CHILD,CHILD)" from the root's children down.
QString shape(const TTblIt *AItem)
{
    QStringList parts;
    for (const TTblIt *child : AItem->TblItList) {
        QString s = child->Fld() ? child->Fld()->Field() : QStringLiteral("?");
        if (!child->TblItList.IsEmpty())
            s += QLatin1Char('(') + shape(child) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

class PnObjTreeTest : public ::testing::Test
{
protected:
    UserObjects u;
    ScriptedDialogs dialogs;
    QWidget host;

    void SetUp() override { host.resize(320, 400); }

    // The default view of an object.
    qint64 defaultView(const char *table)
    {
        return u.Sel(QStringLiteral("select TBL_ID from TBL where TBL_DEF = 1 and DEP_ID is null and OBJ_ID = ") +
                     QString::number(obj(table)->Id()))
            .toInt();
    }
};

} // namespace

TEST_F(PnObjTreeTest, LinksOpenIntoTheirTargetsOneLevelAheadAndPathsLeadToTheField)
{
    TPnObjTree tree(&host);
    tree.SetObj(obj("ORDLINE"));
    // Order line fields in declaration order; the link "Заказ" is ready to open, the links below it are not.
    EXPECT_EQ(childTexts(tree, {}), QStringList({"Код", "Заказ", "Товар", "Количество", "Цена", "Сумма"}));
    const QModelIndex ord = tree.FindNode({fld("ORDLINE", "ORD_ID")});
    ASSERT_TRUE(ord.isValid());
    const QModelIndex client = tree.FindNode({fld("ORDLINE", "ORD_ID"), fld("ORD", "CLIENT_ID")});
    ASSERT_TRUE(client.isValid());
    EXPECT_EQ(tree.vt()->model()->rowCount(client), 0);
    tree.vt()->expand(ord);
    EXPECT_GT(tree.vt()->model()->rowCount(client), 0);

    // Through two links: the path holds both link fields, outermost first.
    const QModelIndex name =
        tree.FindNode({fld("ORDLINE", "ORD_ID"), fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_NAME")});
    ASSERT_TRUE(name.isValid());
    tree.FocusNode(name);
    EXPECT_EQ(tree.Fld(), fld("CLIENT", "CLIENT_NAME"));
    EXPECT_EQ(pathNames(tree.Path()), QStringList({"ORD_ID", "CLIENT_ID"}));
    EXPECT_EQ(tree.PathText(), QStringLiteral("Заказ>Клиент>Название"));

    // A field of the object itself has an empty path.
    tree.FocusNode(tree.FindNode({fld("ORDLINE", "ORDLINE_QTY")}));
    EXPECT_EQ(tree.Fld(), fld("ORDLINE", "ORDLINE_QTY"));
    EXPECT_TRUE(tree.Path().IsEmpty());

    // Fields hidden from tables are not offered (the group's nested-set bounds under Товар>Группа).
    tree.vt()->expand(tree.FindNode({fld("ORDLINE", "GOODS_ID")}));
    const QModelIndex grp = tree.FindNode({fld("ORDLINE", "GOODS_ID"), fld("GOODS", "GOODGRP_ID")});
    ASSERT_TRUE(grp.isValid());
    EXPECT_EQ(childTexts(tree, grp), QStringList({"Код", "Название"}));

    tree.SetObj(nullptr);
    EXPECT_EQ(tree.vt()->model()->rowCount(), 0);
    EXPECT_EQ(tree.Fld(), nullptr);
}

// The password hash is offered in no field tree: not on the users, not through a link to a user.
TEST_F(PnObjTreeTest, ThePasswordIsNotOffered)
{
    TPnObjTree tree(&host);
    tree.SetObj(obj("USR"));
    EXPECT_TRUE(tree.FindNode({fld("USR", "USR_LOGIN")}).isValid());
    EXPECT_FALSE(tree.FindNode({fld("USR", "USR_PAS")}).isValid());
    EXPECT_FALSE(childTexts(tree, {}).contains(QStringLiteral("Пароль")));

    tree.SetObj(obj("FLTR"));
    const QModelIndex owner = tree.FindNode({fld("FLTR", "USR_ID")});
    ASSERT_TRUE(owner.isValid());
    tree.vt()->expand(owner);
    EXPECT_TRUE(tree.FindNode({fld("FLTR", "USR_ID"), fld("USR", "USR_LOGIN")}).isValid());
    EXPECT_FALSE(tree.FindNode({fld("FLTR", "USR_ID"), fld("USR", "USR_PAS")}).isValid());
    EXPECT_FALSE(childTexts(tree, owner).contains(QStringLiteral("Пароль")));
}

TEST_F(PnObjTreeTest, VirtualFieldsAreLeftOutAndALinkToItselfShowsOncePerLevel)
{
    const qint64 dept = u.AddObj("DEPT", "Отдел");
    const qint64 up = u.AddFld(dept, "DEPT_UP", "FK", "Вышестоящий");
    u.AddFld(dept, "DEPT_NAME", "Str", "Название", 50);
    u.AddDep(dept, up, fkNoAction);
    u.Commit();

    TPnObjTree tree(&host);
    tree.SetObj(obj("DEPT"));
    const QModelIndex link = tree.FindNode({fld("DEPT", "DEPT_UP")});
    ASSERT_TRUE(link.isValid());
    // Inside the link its own field is not offered again, at any depth.
    EXPECT_EQ(childTexts(tree, link), QStringList({"Код", "Название"}));
    tree.vt()->expand(link);
    EXPECT_FALSE(tree.FindNode({fld("DEPT", "DEPT_UP"), fld("DEPT", "DEPT_UP")}).isValid());

    // The field object's virtual fields (link target, rule, formula text) are not offered.
    tree.SetObj(obj("FLD"));
    const QStringList names = childTexts(tree, {});
    EXPECT_TRUE(names.contains(QStringLiteral("Название")));
    EXPECT_FALSE(names.contains(QStringLiteral("Ссылается на объект")));
    EXPECT_FALSE(names.contains(QStringLiteral("Формула")));
}

TEST_F(PnObjTreeTest, CheckingAFieldTwoLinksDeepBuildsTheLinkStepsAndUncheckingRemovesThem)
{
    TestChk tree(&host);
    tree.SetObj(obj("ORDLINE"));
    tree.SetShowChecks(true);
    TTblTree &t = *tree.TblTree();
    tree.vt()->expand(tree.FindNode({fld("ORDLINE", "ORD_ID")}));
    const QModelIndex name =
        tree.FindNode({fld("ORDLINE", "ORD_ID"), fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_NAME")});
    const QModelIndex qty = tree.FindNode({fld("ORDLINE", "ORDLINE_QTY")});
    // Link nodes carry no check box, other nodes do (only while check support is on).
    EXPECT_FALSE(tree.FindNode({fld("ORDLINE", "ORD_ID")}).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(qty.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // The user clicks the check box: the view asks the model to check the node.
    tree.vt()->model()->setData(name, Qt::Checked, Qt::CheckStateRole);
    ASSERT_NE(t.Root, nullptr);
    EXPECT_EQ(shape(t.Root.get()), QStringLiteral("ORD_ID(CLIENT_ID(CLIENT_NAME))"));
    EXPECT_EQ(name.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    tree.CheckNode(qty);
    EXPECT_EQ(shape(t.Root.get()), QStringLiteral("ORD_ID(CLIENT_ID(CLIENT_NAME)),ORDLINE_QTY"));

    // Unchecking the deep field removes its two link steps, the other column stays.
    tree.vt()->model()->setData(name, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(shape(t.Root.get()), QStringLiteral("ORDLINE_QTY"));
    EXPECT_EQ(tree.NodeItem(tree.FindNode({fld("ORDLINE", "ORD_ID")})), nullptr);
    // The last column goes with the root.
    tree.UncheckNode(qty);
    EXPECT_EQ(t.Root, nullptr);
    EXPECT_EQ(tree.events, QStringList({"+CLIENT_NAME", "+ORDLINE_QTY", "-CLIENT_NAME", "-ORDLINE_QTY"}));

    // Two fields under one link share the link step; removing one keeps it.
    const QModelIndex num = tree.FindNode({fld("ORDLINE", "ORD_ID"), fld("ORD", "ORD_NUM")});
    const QModelIndex date = tree.FindNode({fld("ORDLINE", "ORD_ID"), fld("ORD", "ORD_DATE")});
    tree.CheckNode(num);
    tree.CheckNode(date);
    EXPECT_EQ(shape(t.Root.get()), QStringLiteral("ORD_ID(ORD_NUM,ORD_DATE)"));
    tree.UncheckNode(num);
    EXPECT_EQ(shape(t.Root.get()), QStringLiteral("ORD_ID(ORD_DATE)"));

    // Without check support the boxes are gone.
    tree.SetShowChecks(false);
    EXPECT_FALSE(date.data(Qt::CheckStateRole).isValid());
}

TEST_F(PnObjTreeTest, OneColumnSortsAndTheMenuOpensOnlyOnACheckedNode)
{
    TestChk tree(&host);
    tree.SetObj(obj("ORD"));
    tree.SetShowChecks(true);
    const QModelIndex num = tree.FindNode({fld("ORD", "ORD_NUM")});
    const QModelIndex date = tree.FindNode({fld("ORD", "ORD_DATE")});
    tree.CheckNode(num);
    tree.CheckNode(date);

    tree.FocusNode(tree.FindNode({fld("ORD", "ORD_NOTE")}));
    EXPECT_FALSE(tree.PopupAllowed());
    tree.FocusNode(num);
    EXPECT_TRUE(tree.PopupAllowed());
    tree.SortBy(0);
    EXPECT_EQ(num.data().toString(), QStringLiteral("Номер (сортировка по возрастанию)"));

    // Descending on the second column clears the first.
    tree.FocusNode(date);
    tree.PM()->actions().at(1)->trigger();
    EXPECT_EQ(date.data().toString(), QStringLiteral("Дата (сортировка по убыванию)"));
    EXPECT_EQ(num.data().toString(), QStringLiteral("Номер"));
    EXPECT_TRUE(tree.NodeItem(num)->SortPos().isNull());
    EXPECT_EQ(tree.NodeItem(date)->SortPos(), Variant(0));
    EXPECT_TRUE(tree.NodeItem(date)->Desc());
    EXPECT_EQ(tree.SortNode(), QPersistentModelIndex(date));

    tree.PM()->actions().at(2)->trigger();
    EXPECT_EQ(date.data().toString(), QStringLiteral("Дата"));
    EXPECT_EQ(tree.events.mid(2), QStringList({"sort Номер (сортировка по возрастанию)",
                                               "sort Дата (сортировка по убыванию)", "sort Дата"}));

    tree.DisablePMSort();
    EXPECT_FALSE(tree.PopupAllowed());
}

TEST_F(PnObjTreeTest, AViewSavedWithARenamedColumnShowsTheColumnNameAfterReloading)
{
    const qint64 view = defaultView("ORDLINE");
    ASSERT_GT(view, 0);
    TestChk tree(&host);
    tree.SetObj(obj("ORDLINE"));
    tree.SetShowChecks(true);
    TMyToolBtn *edit = tree.MyToolBar()->GetByBtnType(TBtnType::btEdit);
    tree.FocusNode(tree.FindNode({fld("ORDLINE", "ORDLINE_QTY")}));
    // Without a view there is nothing to rename.
    EXPECT_FALSE(edit->isEnabled());

    tree.SetTblId(view);
    EXPECT_TRUE(tree.Loading() == false);
    // The stored columns are checked; the link step of the goods column is bound and opened.
    const QModelIndex qty = tree.FindNode({fld("ORDLINE", "ORDLINE_QTY")});
    EXPECT_TRUE(tree.NodeChecked(qty));
    const int stored = int(tree.events.size());
    EXPECT_GT(stored, 0);

    // Renaming a field two links deep that is not a column yet: the dialog starts from the path text; OK checks it.
    tree.vt()->expand(tree.FindNode({fld("ORDLINE", "ORD_ID")}));
    const QModelIndex name =
        tree.FindNode({fld("ORDLINE", "ORD_ID"), fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_NAME")});
    tree.FocusNode(name);
    EXPECT_TRUE(edit->isEnabled());
    QString started;
    OnNextModal([&](QWidget *w) {
        auto *line = w->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        started = line->text();
        // Typed text (Cyrillic is not in the test tool's key table).
        line->setText(QStringLiteral("Имя клиента"));
        QTest::keyClick(line, Qt::Key_Return);
    });
    QTest::keyClick(tree.vt(), Qt::Key_F2);
    EXPECT_EQ(started, QStringLiteral("Заказ>Клиент>Название"));
    EXPECT_TRUE(tree.NodeChecked(name));
    EXPECT_EQ(name.data().toString(), QStringLiteral("Название (Имя клиента)"));
    EXPECT_EQ(tree.events.mid(stored), QStringList({"+CLIENT_NAME", "rename Имя клиента"}));

    u.db.StartTransaction();
    tree.Save();
    u.db.CommitTransaction();

    TestChk again(&host);
    again.SetObj(obj("ORDLINE"));
    again.SetShowChecks(true);
    again.SetTblId(view);
    const QModelIndex reloaded =
        again.FindNode({fld("ORDLINE", "ORD_ID"), fld("ORD", "CLIENT_ID"), fld("CLIENT", "CLIENT_NAME")});
    ASSERT_TRUE(reloaded.isValid());
    EXPECT_TRUE(again.NodeChecked(reloaded));
    EXPECT_EQ(reloaded.data().toString(), QStringLiteral("Название (Имя клиента)"));
    // Loaded link steps open so that their columns show.
    EXPECT_TRUE(again.vt()->isExpanded(again.FindNode({fld("ORDLINE", "ORD_ID")})));
    host.show();
    again.resize(host.size());
    SaveShot(&again, "field_tree_checks");

    // Another object drops the view.
    again.SetObj(obj("ORD"));
    EXPECT_TRUE(again.TblId().isNull());
    EXPECT_EQ(again.TblTree()->Root, nullptr);
}

TEST_F(PnObjTreeTest, EveryShippedViewOfUserObjectsLoadsIntoTheTree)
{
    for (const char *table : {"CLIENT", "GOODS", "ORD", "ORDLINE", "PAYMENT", "CURR"}) {
        SCOPED_TRACE(table);
        TPnObjTreeChk tree(&host);
        tree.SetObj(obj(table));
        EXPECT_NO_THROW(tree.SetTblId(defaultView(table)));
        EXPECT_NE(tree.TblTree()->Root, nullptr);
    }
}

TEST_F(PnObjTreeTest, AViewNamingAFieldTheTreeDoesNotOfferIsRefused)
{
    const qint64 view = defaultView("ORD");
    // A column over a field hidden from tables.
    u.Exec(QStringLiteral("update FLD set FLD_NOTBL = 1 where FLD_FIELD = 'ORD_NOTE'"));
    u.Commit();
    const qint64 n = u.Sel(QStringLiteral("select count(*) from TBLIT I join FLD F on F.FLD_ID = I.FLD_ID "
                                          "where F.FLD_FIELD = 'ORD_NOTE' and I.TBL_ID = ") +
                           QString::number(view))
                         .toInt();
    ASSERT_EQ(n, 1);
    TPnObjTreeChk tree(&host);
    tree.SetObj(obj("ORD"));
    try {
        tree.SetTblId(view);
        ADD_FAILURE() << "no error";
    } catch (const ExceptionPos &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TPnObjTreeTbl.SetChecks: Не удалось найти узел для поля Примечание."));
        EXPECT_EQ(e.parent(), &tree);
    }
    // The marks set before it stay.
    EXPECT_TRUE(tree.NodeChecked(tree.FindNode({fld("ORD", "ORD_NUM")})));
}

TEST_F(PnObjTreeTest, FieldDialogRefusesOkWithoutAFieldAndTakesADoubleClickedOne)
{
    TFmSelFld dlg;
    dlg.Init(obj("PAYMENT"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Выбор поля"));
    EXPECT_EQ(dlg.size(), QSize(300, 300));
    bool stayedOpen = false;
    OnNextModal([&](QWidget *w) {
        TPnObjTree *tree = dlg.PnObjTree();
        // No node focused (the keyboard focus puts the cursor on the first node; the user can leave it).
        tree->vt()->setCurrentIndex(QModelIndex());
        dlg.PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
        stayedOpen = w->isVisible();
        tree->vt()->expand(tree->FindNode({fld("PAYMENT", "ORD_ID")}));
        const QModelIndex num = tree->FindNode({fld("PAYMENT", "ORD_ID"), fld("ORD", "ORD_NUM")});
        tree->FocusNode(num);
        SaveShot(w, "field_dialog");
        const QRect r = tree->vt()->visualRect(num);
        QTest::mouseClick(tree->vt()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tree->vt()->viewport(), Qt::LeftButton, {}, r.center());
        QTimer::singleShot(2000, &dlg, [&dlg] {
            if (dlg.isVisible()) {
                ADD_FAILURE() << "the double click did not close the dialog";
                dlg.done(QDialog::Rejected);
            }
        });
    });
    EXPECT_TRUE(dlg.Execute(nullptr));
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.first().message, QStringLiteral("Нужно выделить поле."));
    EXPECT_EQ(dlg.Fld(), fld("ORD", "ORD_NUM"));
    EXPECT_EQ(pathNames(dlg.Path()), QStringList({"ORD_ID"}));
}

TEST_F(PnObjTreeTest, ObjectTreeListsUserObjectsWithTheirChildLinks)
{
    TPnObj pn(&host);
    pn.ShowChilds = true;
    int changes = 0;
    pn.OnChange = [&] { ++changes; };
    pn.Init();
    EXPECT_EQ(pn.WinTitle()->Caption(), QStringLiteral("Объекты"));
    // No catalog object is listed.
    EXPECT_FALSE(pn.NodeOf(obj("FLD")).isValid());
    const QModelIndex ord = pn.NodeOf(obj("ORD"));
    ASSERT_TRUE(ord.isValid());
    EXPECT_EQ(ord.data().toString(), QStringLiteral("Заказ"));
    QStringList links;
    for (int i = 0; i < pn.vt()->model()->rowCount(ord); ++i)
        links << pn.vt()->model()->index(i, 0, ord).data().toString();
    EXPECT_EQ(links, QStringList({"Строки заказов", "Платежи"}));

    pn.vt()->setCurrentIndex(ord);
    EXPECT_EQ(pn.Obj(), obj("ORD"));
    EXPECT_EQ(pn.Dep(), nullptr);
    EXPECT_EQ(pn.ObjOrDep(), static_cast<TSObj *>(obj("ORD")));
    pn.vt()->setCurrentIndex(pn.vt()->model()->index(1, 0, ord));
    EXPECT_EQ(pn.Obj(), nullptr);
    ASSERT_NE(pn.Dep(), nullptr);
    EXPECT_EQ(pn.Dep()->ChildFld(), fld("PAYMENT", "ORD_ID"));
    EXPECT_EQ(changes, 2);
    host.show();
    pn.resize(host.size());
    pn.vt()->expandAll();
    SaveShot(&pn, "object_tree");
}
