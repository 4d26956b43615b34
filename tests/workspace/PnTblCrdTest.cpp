// The table panel with the cards it opens: adding through the card, the quick filter card, duplicating.

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/engine/SQL.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrl.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TObj *obj(const char *table)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table));
}

QList<qint64> keys(TPnTbl &pn)
{
    pn.GotoEnd();
    QList<qint64> r;
    const int pk = pn.SelectSQL().PKSQLFldIndex();
    for (int i = 0; i < pn.RowCount(); ++i)
        r << pn.Model()->Value(i, pk).toInt();
    return r;
}

QString countText(TPnTbl &pn)
{
    TMyToolBtn *b = pn.MyToolBar()->GetByBtnType(TBtnType::btCount);
    return qobject_cast<QToolButton *>(pn.MyToolBar()->widgetForAction(b))->text();
}

// The edit of the card's control of that field.
QLineEdit *edit(QWidget *ACard, const char *AField)
{
    auto *fm = qobject_cast<TFmCrd *>(ACard);
    TWinCtrl *wc = fm ? fm->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(AField)) : nullptr;
    QLineEdit *e = wc ? wc->Edit() : nullptr;
    if (!e)
        ADD_FAILURE() << "the card has no edit for " << AField;
    return e;
}

// Types into that edit (the text replaces what it held), then presses AKey there: Enter is OK, Escape is Cancel.
// A card left open by Enter fails the test (with the messages it showed) and is closed so that the test goes on.
void typeAndPress(QWidget *ACard, const char *AField, const QString &AText, Qt::Key AKey,
                  const ScriptedDialogs &ADialogs)
{
    QLineEdit *e = edit(ACard, AField);
    if (!e) {
        qobject_cast<QDialog *>(ACard)->reject();
        return;
    }
    e->selectAll();
    if (AText.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, AText);
    QTest::keyClick(e, AKey);
    if (ACard->isVisible()) {
        QStringList shown;
        for (const auto &d : ADialogs.shown)
            shown << d.message;
        ADD_FAILURE() << "the card stayed open; messages: " << shown.join(QStringLiteral(" | ")).toStdString();
        qobject_cast<QDialog *>(ACard)->reject();
    }
}

struct Grid
{
    explicit Grid(const char *table, const Variant &selId = Variant::null())
    {
        host.resize(700, 400);
        pn = new TPnTbl(&host);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(obj(table), nullptr, DB().CurrentUserId);
        host.show();
        pn->Open(selId);
        QApplication::processEvents();
        pn->Grid()->setFocus();
    }
    void key(Qt::Key AKey) { QTest::keyClick(pn->Grid(), AKey); }
    QWidget host;
    TPnTbl *pn;
};

struct PnTblCrdTest : ::testing::Test
{
    UserObjects db;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(PnTblCrdTest, RecordAddedThroughTheCardComesInFocusedAndCounted)
{
    Grid g("CLIENT");
    g.pn->ShowCount();
    const qint64 before = db.Sel(QStringLiteral("select count(*) from CLIENT")).toInt();
    ASSERT_EQ(countText(*g.pn), QStringLiteral("Кол-во: %1").arg(before));
    QTest::keyClick(g.pn->Grid(), Qt::Key_Down);
    const int focusedBefore = g.pn->Grid()->currentIndex().row();

    OnNextModal([this](QWidget *w) {
        typeAndPress(w, "CLIENT_NAME", QStringLiteral("Lotus Ltd"), Qt::Key_Return, dialogs);
    });
    g.key(Qt::Key_Insert);
    QApplication::processEvents();

    const Variant added = db.Sel(QStringLiteral("select CLIENT_ID from CLIENT where CLIENT_NAME = 'Lotus Ltd'"));
    ASSERT_FALSE(added.isEmpty()) << "the card saved the record";
    EXPECT_EQ(g.pn->RecId(), added);
    EXPECT_EQ(g.pn->Grid()->currentIndex().row(), std::max(0, focusedBefore)) << "in place of the focused row";
    EXPECT_EQ(countText(*g.pn), QStringLiteral("Кол-во: %1").arg(before + 1));
    EXPECT_EQ(keys(*g.pn).count(added.toInt()), 1);

    // Escape on the card adds nothing.
    OnNextModal([this](QWidget *w) { typeAndPress(w, "CLIENT_NAME", QStringLiteral("Dropped"), Qt::Key_Escape, dialogs); });
    g.key(Qt::Key_Insert);
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from CLIENT")), Variant(before + 1));
    EXPECT_EQ(countText(*g.pn), QStringLiteral("Кол-во: %1").arg(before + 1));
}

// Off until typing in the filter card marks its controls modified: that card's record ignores control events, so
// the change lands in the control's own flag while Modified() reads the record item's.
TEST_F(PnTblCrdTest, QuickFilterCardFiltersAndAnEmptyCardClearsTheFilter)
{
    Grid g("CLIENT");
    const QList<qint64> all = keys(*g.pn);
    ASSERT_GE(all.size(), 3);

    // A typed text keeps the rows whose column contains it: only client 3 has "vector" in its address.
    OnNextModal([this](QWidget *w) {
        typeAndPress(w, "CLIENT_EMAIL", QStringLiteral("vector"), Qt::Key_Return, dialogs);
    });
    g.key(Qt::Key_F3);
    EXPECT_EQ(keys(*g.pn), QList<qint64>{3});

    // The same card again, its text removed: no condition is left and every row comes back.
    OnNextModal([this](QWidget *w) { typeAndPress(w, "CLIENT_EMAIL", QString(), Qt::Key_Return, dialogs); });
    g.key(Qt::Key_F3);
    EXPECT_EQ(keys(*g.pn), all);

    // Escape leaves the grid as it is.
    OnNextModal([this](QWidget *w) { typeAndPress(w, "CLIENT_EMAIL", QStringLiteral("mail"), Qt::Key_Escape, dialogs); });
    g.key(Qt::Key_F3);
    EXPECT_EQ(keys(*g.pn), all);
}

TEST_F(PnTblCrdTest, DuplicatingAnOrderCopiesItsLines)
{
    // The user may duplicate order lines.
    db.Exec(QStringLiteral("update UOA set UOA_DOUBLE = 1 where USR_ID = %1 and OBJ_ID = %2")
                .arg(DB().CurrentUserId)
                .arg(obj("ORDLINE")->Id()));
    ObjList().LoadUOA(DB().CurrentUserId, Variant::null());
    ASSERT_TRUE(obj("ORDLINE")->UOA && obj("ORDLINE")->UOA->Double());
    Grid g("ORD", qint64(2));
    ASSERT_EQ(g.pn->RecId(), Variant(qint64(2)));
    const int before = db.Sel(QStringLiteral("select count(*) from ORD")).toInt();
    dialogs.answers = {mrYes};
    g.pn->Duplicate();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Дублировать и дочерние записи?"));
    const Variant copy = g.pn->RecId();
    ASSERT_NE(copy, Variant(qint64(2)));
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from ORD")), Variant(qint64(before + 1)));
    const QString lines = QStringLiteral("select count(*) || ' ' || sum(GOODS_ID) || ' ' || sum(ORDLINE_QTY) || ' ' || "
                                         "sum(ORDLINE_PRICE) from ORDLINE where ORD_ID = %1");
    EXPECT_EQ(db.Sel(lines.arg(copy.toInt())), db.Sel(lines.arg(2)));
    EXPECT_EQ(db.Sel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = %1").arg(copy.toInt())),
              db.Sel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 2")));
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from ORDLINE where ORD_ID = 2")), Variant(qint64(2)));

    // No copies the order alone.
    dialogs.answers = {mrNo};
    dialogs.shown.clear();
    g.pn->Duplicate();
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from ORDLINE where ORD_ID = %1").arg(g.pn->RecId().toInt())),
              Variant(qint64(0)));
}
