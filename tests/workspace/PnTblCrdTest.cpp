// The table panel with the cards it opens: adding through the card, the quick filter card, duplicating.

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/engine/SQL.h"
#include "client/workspace/DatePicker.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinDetBk.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTimer>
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

// Runs AAction on the card of that table once it is the modal window (building a card may run the event loop while
// it asks the service for the date, with the card that opens it still on top).
void OnNextCardOf(const char *ATable, std::function<void(QWidget *)> AAction)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    const QString table = QString::fromLatin1(ATable);
    const QDeadlineTimer deadline(20000);
    QObject::connect(timer, &QTimer::timeout, [timer, AAction, table, deadline] {
        auto *fm = qobject_cast<TFmCrd *>(QApplication::activeModalWidget());
        if (fm && fm->isVisible() && fm->Obj() && fm->Obj()->Table() == table) {
            timer->stop();
            timer->deleteLater();
            AAction(fm);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no card of " << table.toStdString() << " was shown";
        }
    });
    timer->start();
}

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
    ASSERT_TRUE(RunUntil([&] { return !g.pn->Counting(); }));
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

TEST_F(PnTblCrdTest, CancellingANewOrderAfterAddingAPaymentOffersToTakeBothBack)
{
    // A user with Russian regional settings types the payment's date.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{previous};
    Grid g("ORD");
    g.pn->ShowCount();
    ASSERT_TRUE(RunUntil([&] { return !g.pn->Counting(); }));
    const QString orders = QStringLiteral("select count(*) from ORD");
    const QString payments = QStringLiteral("select count(*) from PAYMENT");
    const Variant ordersBefore = db.Sel(orders), paymentsBefore = db.Sel(payments);
    const QString countBefore = countText(*g.pn);
    const QString question =
        QStringLiteral("Запись уже сохранена, чтобы добавить в нее подчиненные записи. Удалить ее вместе с "
                       "подчиненными записями?");

    // A new order; a payment is added in its detail book (which saves the order first), then the card is
    // cancelled. AAnswers answer the question about the saved order.
    auto addAndCancel = [&](QList<int> AAnswers) {
        dialogs.shown.clear();
        OnNextModal([&, AAnswers](QWidget *w) {
            auto *fm = qobject_cast<TFmCrd *>(w);
            ASSERT_NE(fm, nullptr);
            QTest::keyClicks(edit(w, "ORD_NUM"), QStringLiteral("2024-200"));
            fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_DATE"))->SetValue(qint64(45371));
            fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("CLIENT_ID"))->SetValue(qint64(1));
            TPnTbl *pays = nullptr;
            for (int i = 0; i < fm->WinDetBk()->Count(); ++i)
                if (auto *det = dynamic_cast<TWinDetTbl *>(fm->WinDetBk()->Items(i));
                    det && det->Dep()->ChildFld()->Obj()->Table() == QLatin1String("PAYMENT"))
                    pays = det->PnTbl();
            ASSERT_NE(pays, nullptr);
            OnNextCardOf("PAYMENT", [&](QWidget *p) {
                // The payment's date and sum typed by hand.
                auto *pfm = qobject_cast<TFmCrd *>(p);
                auto *date = qobject_cast<TDatePicker *>(
                    pfm->PnCtrl()->GetWinCtrlByField(QStringLiteral("PAYMENT_DATE"))->WinControl());
                date->Editor()->selectAll();
                QTest::keyClicks(date->Editor(), QStringLiteral("25.3.24"));
                typeAndPress(p, "PAYMENT_SUM", QStringLiteral("500,56"), Qt::Key_Return, dialogs);
            });
            pays->Add();
            EXPECT_EQ(db.Sel(orders), Variant(ordersBefore.toInt() + 1)) << "the order was saved for its payment";
            EXPECT_EQ(db.Sel(QStringLiteral("select PAYMENT_DATE || ' ' || PAYMENT_SUM from PAYMENT P join ORD O on "
                                            "O.ORD_ID = P.ORD_ID where O.ORD_NUM = '2024-200'")),
                      Variant("2024-03-25 500.56"));
            dialogs.answers = AAnswers;
            QTest::keyClick(edit(w, "ORD_NUM"), Qt::Key_Escape);
            if (fm->isVisible()) // answered Cancel: the card stays; Escape once more, answered No
                QTest::keyClick(edit(w, "ORD_NUM"), Qt::Key_Escape);
        });
        g.key(Qt::Key_Insert);
    };

    addAndCancel({mrYes});
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, question);
    EXPECT_EQ(db.Sel(orders), ordersBefore) << "the order went again";
    EXPECT_EQ(db.Sel(payments), paymentsBefore) << "with its payment";
    EXPECT_EQ(countText(*g.pn), countBefore);
    EXPECT_EQ(g.pn->RowCount(), ordersBefore.toInt()) << "nor is it in the grid";

    // Cancel keeps the card open; No keeps the saved order.
    addAndCancel({mrCancel, mrNo});
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(db.Sel(orders), Variant(ordersBefore.toInt() + 1));
    EXPECT_EQ(db.Sel(QStringLiteral("select ORD_DEBT from ORD where ORD_NUM = '2024-200'")),
              Variant::fromScaled(-50056, 2));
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
