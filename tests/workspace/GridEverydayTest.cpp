// The grid as a person uses it every day: the keyboard stays on the current row after a card or a question, the
// current row survives sorting and refreshing, an active filter shows on its button and "Сбросить" takes it off,
// columns show their captions whole, and narrow tool bars keep every button reachable.

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/engine/SQL.h"
#include "client/workspace/Align.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTreeGrp.h"
#include "client/workspace/TblModel.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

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

int currentRow(TPnTbl &pn)
{
    return pn.Grid()->currentIndex().isValid() ? pn.Grid()->currentIndex().row() : -1;
}

QToolButton *button(TMyToolBar *bar, TBtnType type)
{
    TMyToolBtn *b = bar->GetByBtnType(type);
    return b ? qobject_cast<QToolButton *>(bar->widgetForAction(b)) : nullptr;
}

// A shown window with a grid of one object, opened, the keyboard in the grid (as in a data window).
struct Grid
{
    explicit Grid(const char *table)
    {
        host.resize(900, 400);
        pn = new TPnTbl(&host);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(obj(table), nullptr, DB().CurrentUserId);
        host.show();
        host.activateWindow();
        pn->Open(Variant::null());
        pn->SetFocus();
        QApplication::processEvents();
    }
    // Keys go where the keyboard focus is, as typed by a person (the window comes back active after a dialog).
    void key(Qt::Key AKey)
    {
        WaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000);
        QWidget *w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "nothing has the keyboard focus";
        QTest::keyClick(w, AKey);
    }
    bool gridFocused() const
    {
        return WaitFor([this] { return QApplication::focusWidget() == pn->Grid(); }, 2000);
    }
    QWidget host;
    TPnTbl *pn;
};

struct GridEverydayTest : ::testing::Test
{
    UserObjects db;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(GridEverydayTest, KeysGoOnWorkingOnTheCurrentRowAfterACardOrAQuestionCloses)
{
    Grid g("CLIENT");
    ASSERT_TRUE(g.gridFocused());
    g.key(Qt::Key_Down);
    g.key(Qt::Key_Down);
    const int row = currentRow(*g.pn);
    ASSERT_GE(row, 1);

    // F2 opens the card of the current row; Esc closes it.
    int cards = 0;
    auto escOnCard = [&cards] {
        OnNextModal([&cards](QWidget *w) {
            EXPECT_NE(qobject_cast<TFmCrd *>(w), nullptr) << w->metaObject()->className();
            ++cards;
            QTest::keyClick(w, Qt::Key_Escape);
        });
    };
    escOnCard();
    g.key(Qt::Key_F2);
    EXPECT_EQ(cards, 1);
    EXPECT_TRUE(g.gridFocused()) << QApplication::focusWidget();
    EXPECT_EQ(currentRow(*g.pn), row);

    // The keys act on the grid again: Up moves, F2 opens that row's card.
    g.key(Qt::Key_Up);
    EXPECT_EQ(currentRow(*g.pn), row - 1);
    escOnCard();
    g.key(Qt::Key_F2);
    EXPECT_EQ(cards, 2);

    // The same after the question of Delete, answered No.
    dialogs.answers << mrNo;
    g.key(Qt::Key_Delete);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Удалить запись?"));
    EXPECT_TRUE(g.gridFocused()) << QApplication::focusWidget();
    g.key(Qt::Key_Down);
    EXPECT_EQ(currentRow(*g.pn), row);
}

TEST_F(GridEverydayTest, TheCurrentRowSurvivesSortingAndRefreshing)
{
    db.Exec(QStringLiteral("insert into CLIENT (CLIENT_ID, CLIENT_NAME) values (gen_id(CLIENT_ID, 1), 'Мираж')"));
    const Variant id = db.Sel(QStringLiteral("select CLIENT_ID from CLIENT where CLIENT_NAME = 'Мираж'"));
    Grid g("CLIENT");
    const QList<qint64> all = keys(*g.pn);
    ASSERT_GE(all.size(), 3);
    g.pn->Grid()->setCurrentIndex(g.pn->Model()->index(int(all.indexOf(id.toInt())), 0));
    ASSERT_EQ(g.pn->RecId(), id);

    int nameCol = -1;
    for (int c = 0; c < g.pn->Model()->columnCount(); ++c)
        if (g.pn->Model()->Column(c)->Fld() && g.pn->Model()->Column(c)->Fld()->Field() == QStringLiteral("CLIENT_NAME"))
            nameCol = c;
    ASSERT_GE(nameCol, 0);
    for (int click = 0; click < 2; ++click) { // ascending, then descending: the row moves, the focus follows it
        g.pn->HeaderClick(nameCol);
        EXPECT_EQ(g.pn->RecId(), id) << "after header click " << click;
        EXPECT_TRUE(g.pn->MyToolBar()->GetByBtnType(TBtnType::btEdit)->isEnabled());
        EXPECT_TRUE(g.pn->MyToolBar()->GetByBtnType(TBtnType::btDel)->isEnabled());
    }

    g.key(Qt::Key_F5);
    EXPECT_EQ(g.pn->RecId(), id);
    EXPECT_TRUE(g.pn->MyToolBar()->GetByBtnType(TBtnType::btEdit)->isEnabled());

    // A record that is gone leaves the focus on the first row rather than on nothing.
    db.Exec(QStringLiteral("delete from CLIENT where CLIENT_ID = %1").arg(id.toInt()));
    g.pn->Reopen();
    EXPECT_EQ(currentRow(*g.pn), 0);
    EXPECT_FALSE(g.pn->RecId().isNull());
}

TEST_F(GridEverydayTest, RefreshingADataWindowRebuildsItsToolBarWithoutDoublingIt)
{
    // A data window reads its view again on F5, and with it rebuilds the tool bar: the submenu buttons ("Фильтр",
    // "Еще") once stayed behind, so every refresh added another pair and the captions gave way to bare pictures.
    Grid g("CLIENT");
    g.pn->ReloadTblOnReopen = true;
    TMyToolBar *bar = g.pn->MyToolBar();
    // What the bar holds: its actions by the captions of their items; a button no item owns any more shows as "?".
    auto held = [bar] {
        QApplication::processEvents();
        QStringList r;
        for (QAction *a : bar->actions()) {
            auto *wa = qobject_cast<QWidgetAction *>(a);
            QString caption = QStringLiteral("?");
            for (TMyToolBtn *item : bar->Items())
                if (item == a || (wa && item->Button && item->Button == wa->defaultWidget()))
                    caption = item->text();
            r << caption;
        }
        r.sort();
        return r;
    };
    const QStringList before = held();
    ASSERT_TRUE(before.contains(QStringLiteral("Фильтр"))) << before.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("Еще"))) << before.join(QLatin1Char(',')).toStdString();
    for (int i = 0; i < 3; ++i)
        g.key(Qt::Key_F5);
    QTest::qWait(50); // the old buttons go with the next turn of the event loop
    EXPECT_EQ(held(), before);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_NE(bar->GetByBtnType(TBtnType::btMore), nullptr);
}

TEST_F(GridEverydayTest, AnActiveFilterShowsOnItsButtonAndResetTakesItOff)
{
    Grid g("CLIENT");
    const QList<qint64> all = keys(*g.pn);
    TMyToolBtn *fltr = g.pn->MyToolBar()->GetByBtnType(TBtnType::btFltr);
    ASSERT_NE(fltr, nullptr);
    QToolButton *btn = fltr->Button;
    ASSERT_NE(btn, nullptr);
    EXPECT_FALSE(g.pn->FltrActive());
    EXPECT_FALSE(btn->font().bold());

    OnNextModal([](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        QLineEdit *e = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("CLIENT_EMAIL"))->Edit();
        QTest::keyClicks(e, QStringLiteral("vector"));
        QTest::keyClick(e, Qt::Key_Return);
    });
    g.key(Qt::Key_F3);
    ASSERT_EQ(keys(*g.pn), QList<qint64>{3});
    EXPECT_TRUE(g.pn->FltrActive());
    EXPECT_TRUE(fltr->Marked());
    EXPECT_TRUE(btn->font().bold());
    EXPECT_FALSE(btn->toolTip().isEmpty());
    SaveShot(&g.host, "grid_filter_on");

    // "Сбросить" is in the button's menu even without the advanced filter.
    TMyToolBtn *reset = nullptr;
    for (TMyToolBtn *item : fltr->Items)
        if (item->text() == QStringLiteral("Сбросить"))
            reset = item;
    ASSERT_NE(reset, nullptr);
    reset->trigger();
    EXPECT_EQ(keys(*g.pn), all);
    EXPECT_FALSE(g.pn->FltrActive());
    EXPECT_FALSE(btn->font().bold());

    // The quick filter card starts empty again.
    QString left;
    OnNextModal([&left](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        left = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("CLIENT_EMAIL"))->Edit()->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    g.key(Qt::Key_F3);
    EXPECT_EQ(left, QString());
    EXPECT_EQ(keys(*g.pn), all);
}

TEST_F(GridEverydayTest, ColumnsWithoutAStoredWidthShowTheirCaptionsWhole)
{
    for (const char *table : {"CLIENT", "ORD", "CURR", "GOODS"}) {
        Grid g(table);
        QHeaderView *header = g.pn->Grid()->header();
        for (int c = 0; c < g.pn->Model()->columnCount(); ++c) {
            const QString caption = g.pn->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption) + 8)
                << table << ": " << caption.toStdString();
        }
        // Nothing to store for a user who changed nothing.
        EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from TBLITUSR")), Variant(qint64(0))) << table;
        g.pn->SaveUserColumns();
        EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from TBLITUSR")), Variant(qint64(0))) << table;
    }
}

TEST_F(GridEverydayTest, TheGroupTreeShowsAllItsButtonsAtItsDefaultWidthAndNamesEndWithAColon)
{
    QWidget host;
    // Room for the grid's bar with every button the shipped administrator has ("Еще" among them).
    host.resize(1100, 400);
    auto *pg = new TPnGrpTbl(&host);
    SetAlign(pg, TAlign::alClient);
    pg->InitByUser(obj("GOODS"), nullptr, DB().CurrentUserId);
    host.show();
    pg->Open(Variant::null());
    QApplication::processEvents();
    TMyToolBar *bar = pg->PnTreeGrp()->MyToolBar();
    for (TBtnType type : {TBtnType::btAdd, TBtnType::btEdit, TBtnType::btDel}) {
        QToolButton *b = button(bar, type);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible()) << bar->GetByBtnType(type)->text().toStdString() << " is behind the overflow";
        EXPECT_LE(b->geometry().right(), bar->width());
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolTip(), bar->GetByBtnType(type)->text());
    }
    // The grid's wider bar shows the captions beside the pictures.
    TMyToolBar *gridBar = pg->PnTbl()->MyToolBar();
    EXPECT_EQ(gridBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    SaveShot(&host, "grid_group_tree");

    ASSERT_TRUE(pg->PnTreeGrp()->SetFocusRecId(qint64(4)));
    QStringList labels;
    OnNextModal([&labels](QWidget *w) {
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->isVisible())
                labels << l->text();
        QTest::keyClick(w->findChild<QLineEdit *>(), Qt::Key_Escape);
    });
    pg->PnTreeGrp()->AddGrp();
    EXPECT_TRUE(labels.contains(QStringLiteral("Название:"))) << labels.join(QLatin1Char('|')).toStdString() << "/"
                                                             << dialogs.shown.size();
}
