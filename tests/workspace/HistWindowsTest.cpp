// The change history as a person meets it in a data window: "История" from "Еще" and by Ctrl+H, "Вернуть", and
// "Удаленные записи" with "Восстановить".

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/engine/FldTmpl.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/FmHist.h"
#include "client/workspace/FmHistDel.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/DateSerial.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// A shown data window of one object, opened on a record, the keyboard in the grid.
struct Window
{
    // Builds the panel as a child of a plain host widget, so Qt frees it along with the host. The
    // host is shown and activated before Open and SetFocus, so the focus request lands in an
    // active window.
    Window(const char *ATable, qint64 AId)
    {
        host.resize(900, 400);
        pn = new TPnTbl(&host);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(ObjList().GetObjByTable(QString::fromLatin1(ATable)), nullptr, DB().CurrentUserId);
        host.show();
        host.activateWindow();
        // Open receives the record id, so the grid starts on that row rather than the first.
        pn->Open(AId);
        pn->SetFocus();
        // Lets pending show, layout and focus events run before the test inspects the grid.
        QApplication::processEvents();
    }
    // The command of that caption under "Еще"; null when it is not offered.
    TMyToolBtn *More(const QString &ACaption) const
    {
        // The bar may have no "Еще" button, so the null check makes More return null instead of
        // dereferencing it; callers assert on that null.
        TMyToolBtn *more = pn->MyToolBar()->GetByBtnType(TBtnType::btMore);
        if (more)
            for (TMyToolBtn *item : more->Items)
                if (item->text() == ACaption)
                    return item;
        return nullptr;
    }
    // The focused row's cell of that field as the grid shows it.
    QString Shown(const char *AField) const
    {
        // The row comes from the grid's current index. The column is the first model column whose
        // field has that name; columns with no field are skipped.
        const QModelIndex current = pn->Grid()->currentIndex();
        for (int c = 0; c < pn->Model()->columnCount(); ++c)
            if (pn->Model()->Column(c)->Fld() && pn->Model()->Column(c)->Fld()->Field() == QLatin1String(AField))
                return pn->Model()->index(current.row(), c).data(Qt::DisplayRole).toString();
        // A non-fatal failure: the test goes on with an empty string, so the comparison that
        // follows fails too instead of crashing.
        ADD_FAILURE() << "the grid has no column " << AField;
        return QString();
    }
    QWidget host;
    TPnTbl *pn;
};

// The table's rows as the person reads them, cell by cell.
QList<QStringList> Rows(QTableWidget *ATable)
{
    // A cell with no item reads as an empty string, so every row has exactly columnCount entries
    // and stays aligned with Headers.
    QList<QStringList> rows;
    for (int r = 0; r < ATable->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ATable->columnCount(); ++c)
            cells << (ATable->item(r, c) ? ATable->item(r, c)->text() : QString());
        rows << cells;
    }
    return rows;
}

QStringList Headers(QTableWidget *ATable)
{
    QStringList h;
    for (int c = 0; c < ATable->columnCount(); ++c)
        h << ATable->horizontalHeaderItem(c)->text();
    return h;
}

// Every column of the table is wide enough for its header and lies inside the window: nothing cut at the right.
void ExpectColumnsFit(QTableWidget *ATable)
{
    QHeaderView *h = ATable->horizontalHeader();
    for (int c = 0; c < ATable->columnCount(); ++c) {
        const QString caption = ATable->horizontalHeaderItem(c)->text();
        EXPECT_FALSE(caption.isEmpty()) << "column " << c;
        // The section must be at least the caption's text advance, with no margin added.
        EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
        // The section's right edge in viewport coordinates may pass the viewport width by one
        // pixel at most. For example, a section at 700 with width 101 in an 800-wide viewport ends
        // at 801 and passes; one ending at 802 fails.
        EXPECT_LE(h->sectionViewportPosition(c) + h->sectionSize(c), ATable->viewport()->width() + 1)
            << caption.toStdString() << " runs past the window";
    }
}

// Whether the keyboard goes to that widget once its window is active.
bool KeyboardIn(QWidget *AWidget)
{
    // Polls for up to 2000 ms. The diagnostics below print only on failure and separate a wrong
    // widget inside the right window from a window that is not active.
    const bool in = WaitFor([AWidget] { return QApplication::focusWidget() == AWidget; }, 2000);
    if (!in) {
        QWidget *f = QApplication::focusWidget();
        QWidget *own = AWidget->window()->focusWidget();
        std::cerr << "focus: " << (f ? f->metaObject()->className() : "none") << ", the window's own: "
                  << (own ? own->metaObject()->className() : "none") << ", active: "
                  << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                  << std::endl;
    }
    return in;
}

QString Today()
{
    // Formats today's date the way the database layer formats date fields, so it matches the date
    // part that the history tables print at the start of their timestamps.
    return DB().VarToStrByFldType(Variant::fromDateTime(DateSerial::fromDate(QDate::currentDate())), ftDate, true);
}

struct HistWindows : ::testing::Test
{
    EngineDb e;
    ScriptedDialogs dialogs;

    QString AdminName()
    {
        // The name expected in the "Кто" column of the history rows these tests produce.
        return e.Value(QStringLiteral("select USR_NAME from USR where USR_LOGIN = 'admin'")).toString();
    }
    // An order as a link to it is shown: by the orders' value template.
    QString OrderText(qint64 AId)
    {
        // CreateSQL is checked non-fatally, so a failed template still returns whatever GetValue
        // yields.
        TFldTmpl t(e.Obj(QStringLiteral("ORD")));
        EXPECT_TRUE(t.CreateSQL(TFldTmplType::fttValue, AId));
        return t.GetValue();
    }
    Variant PaymentSum(qint64 AId)
    {
        return e.Value(QStringLiteral("select PAYMENT_SUM from PAYMENT where PAYMENT_ID = :ID"), {AId});
    }
    // The order's debt is its lines less its payments, whatever happened to them.
    void ExpectDebtRight(qint64 AOrd)
    {
        // Compares the stored debt with a fresh computation. coalesce turns an order with no lines
        // or no payments into 0 instead of null, so the subtraction stays defined. Both :A and :B
        // get the same order id.
        EXPECT_EQ(e.Value(QStringLiteral("select ORD_DEBT from ORD where ORD_ID = :ID"), {AOrd}),
                  e.Value(QStringLiteral("select (select coalesce(sum(ORDLINE_SUM), 0) from ORDLINE where ORD_ID = :A) "
                                         "- (select coalesce(sum(PAYMENT_SUM), 0) from PAYMENT where ORD_ID = :B) "
                                         "from RDB$DATABASE"),
                          {AOrd, AOrd}));
    }
};

} // namespace

TEST_F(HistWindows, TheHistoryShowsTheChangesAsTheGridDoesAndPutsOneBack)
{
    Window w("PAYMENT", 3);
    ASSERT_EQ(w.pn->RecId(), Variant(qint64(3)));
    ASSERT_NE(w.More(QStringLiteral("История")), nullptr) << "payments keep their history";
    // Captured as the grid displays it, so the later comparisons with the history's "Было" and
    // "Стало" use the same formatting.
    const QString sumBefore = w.Shown("PAYMENT_SUM");

    // The person changes the sum in the card...
    OnModalOf<TFmCrd>([&](TFmCrd *card) {
        // An ASSERT inside the handler only leaves the handler, not the test.
        TWinCtrl *wc = card->PnCtrl()->GetWinCtrlByField(QStringLiteral("PAYMENT_SUM"));
        ASSERT_TRUE(wc && wc->Edit());
        wc->Edit()->selectAll();
        QTest::keyClicks(wc->Edit(), QStringLiteral("1000"));
        QTest::keyClick(wc->Edit(), Qt::Key_Return);
        // On a successful save the card closes on Return. If it is still open, the messages are
        // reported and the card is rejected, so the modal loop returns and the test does not hang.
        if (card->isVisible()) {
            ADD_FAILURE() << "the card stayed open: " << dialogs.Messages().join(u'|').toStdString();
            static_cast<QDialog *>(card)->reject();
        }
    });
    // Edit opens the card modally and the handler registered above runs inside it, so the handler
    // must be registered first.
    w.pn->Edit();
    // 100000 at scale 2 is 1000.00, the text typed into the card.
    ASSERT_EQ(PaymentSum(3), Variant::fromScaled(100000, 2));
    const QString sumAfter = w.Shown("PAYMENT_SUM");
    ASSERT_NE(sumAfter, sumBefore);
    // ...and then moves the payment to another order.
    {
        // Posted through a record in a change transaction rather than through the window, so no
        // dialog is involved and the move is recorded as a second change.
        TRec rec;
        rec.SetObj(e.Obj(QStringLiteral("PAYMENT")));
        rec.SetRecId(3);
        rec.RecItemByField(QStringLiteral("ORD_ID"))->SetValue(qint64(3));
        InChangeTransaction(e.db, [&] { rec.Post(); });
    }
    // Reopen makes the grid read the moved row again. Order 2 has lost the payment and order 3 has
    // gained it, so both debts are checked.
    w.pn->Reopen();
    ExpectDebtRight(2);
    ExpectDebtRight(3);

    // The captions come from the field metadata, so the expected "Поле" values do not hard-code
    // names.
    const QString sumCaption = e.Fld(QStringLiteral("PAYMENT"), QStringLiteral("PAYMENT_SUM"))->Name();
    const QString ordCaption = e.Fld(QStringLiteral("PAYMENT"), QStringLiteral("ORD_ID"))->Name();
    bool shown = false;
    OnModalOf<TFmHist>([&](TFmHist *fm) {
        shown = true;
        EXPECT_EQ(fm->windowTitle(), QStringLiteral("История: Платеж, запись 3"));
        EXPECT_EQ(Headers(fm->Table()), (QStringList{QStringLiteral("Когда"), QStringLiteral("Кто"),
                                                     QStringLiteral("Действие"), QStringLiteral("Поле"),
                                                     QStringLiteral("Было"), QStringLiteral("Стало")}));
        const QList<QStringList> rows = Rows(fm->Table());
        // Column 0 is the timestamp, checked below only by its date prefix, so the row comparisons
        // drop it with mid(1).
        ASSERT_EQ(rows.size(), 2) << "one row per changed field";
        // Newest first: the move to another order, then the sum.
        EXPECT_EQ(rows[0].mid(1), (QStringList{AdminName(), QStringLiteral("Изменение"), ordCaption, OrderText(2),
                                               OrderText(3)}));
        EXPECT_EQ(rows[1].mid(1),
                  (QStringList{AdminName(), QStringLiteral("Изменение"), sumCaption, sumBefore, sumAfter}));
        for (const QStringList &r : rows)
            EXPECT_TRUE(r[0].startsWith(Today())) << "the database's clock, as the grid shows date-times: "
                                                  << r[0].toStdString();
        EXPECT_EQ(fm->Table()->currentRow(), 0);
        EXPECT_TRUE(KeyboardIn(fm->Table())) << "the keyboard is in the list";
        EXPECT_TRUE(fm->RevertButton()->isEnabled());
        ExpectColumnsFit(fm->Table());
        SaveShot(fm, "history");

        // The sum is put back: the grid behind reads it again, and the return is itself a change.
        fm->Table()->setCurrentCell(1, 0);
        // Row 1 is the sum change. Reverting it writes the old sum back and reloads the list,
        // which gains a third, newest row with "Было" and "Стало" swapped.
        QTest::mouseClick(fm->RevertButton(), Qt::LeftButton);
        const QList<QStringList> after = Rows(fm->Table());
        ASSERT_EQ(after.size(), 3) << dialogs.Messages().join(u'|').toStdString();
        EXPECT_EQ(after[0].mid(1),
                  (QStringList{AdminName(), QStringLiteral("Изменение"), sumCaption, sumAfter, sumBefore}));
        // Escape closes the history, so the modal Click below returns and the checks after it run.
        QTest::keyClick(fm->Table(), Qt::Key_Escape);
    });
    w.More(QStringLiteral("История"))->Click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join(u'|').toStdString();
    // 174500 at scale 2 is 1745.00, which the grid must now show as the text it had before the
    // edit.
    EXPECT_EQ(PaymentSum(3), Variant::fromScaled(174500, 2));
    EXPECT_EQ(w.Shown("PAYMENT_SUM"), sumBefore);
    ExpectDebtRight(3);

    // Ctrl+H in the grid opens the same history; Enter there does not put anything back.
    shown = false;
    OnModalOf<TFmHist>([&](TFmHist *fm) {
        shown = true;
        EXPECT_EQ(Rows(fm->Table()).size(), 3);
        // Return only closes the window; the HIST count below confirms that no revert was made.
        QTest::keyClick(fm->Table(), Qt::Key_Return);
        EXPECT_FALSE(fm->isVisible()) << "Enter closes the window";
        if (fm->isVisible())
            static_cast<QDialog *>(fm)->reject();
    });
    // The key goes straight to the grid, so the grid must first have the keyboard back after the
    // history closed.
    ASSERT_TRUE(KeyboardIn(w.pn->Grid())) << "the keyboard is back in the grid";
    QTest::keyClick(w.pn->Grid(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(shown) << "Ctrl+H opened no history";
    // Record 3 has three HIST rows: the sum edit, the order move and the revert. A revert
    // triggered by Return would have made four.
    EXPECT_EQ(e.Value(QStringLiteral("select count(*) from HIST where OBJ_ID = :O and HIST_ROW = 3"),
                      {e.Obj(QStringLiteral("PAYMENT"))->Id()}),
              Variant(qint64(3)));
}

TEST_F(HistWindows, ADeletedRowComesBackOrTheWindowSaysWhyNot)
{
    Window w("PAYMENT", 3);
    // Read before the delete, because the value template queries the live row.
    const QString title = [&] {
        TFldTmpl t(e.Obj(QStringLiteral("PAYMENT")));
        EXPECT_TRUE(t.CreateSQL(TFldTmplType::fttValue, qint64(3)));
        return t.GetValue();
    }();
    // Any confirmation is answered by the scripted dialogs; the query then proves the row is gone.
    w.pn->Delete();
    ASSERT_TRUE(e.Value(QStringLiteral("select 1 from PAYMENT where PAYMENT_ID = 3")).isEmpty())
        << dialogs.Messages().join(u'|').toStdString();
    ExpectDebtRight(2);
    // Cleared so that the emptiness check after the window closes counts only messages raised by
    // restoring.
    dialogs.shown.clear();

    bool shown = false;
    OnModalOf<TFmHistDel>([&](TFmHistDel *fm) {
        shown = true;
        EXPECT_EQ(fm->windowTitle(), QStringLiteral("Удаленные записи: Платежи"));
        EXPECT_EQ(Headers(fm->Table()), (QStringList{QStringLiteral("Код"), QStringLiteral("Удалена"),
                                                     QStringLiteral("Кто"), QStringLiteral("Запись")}));
        const QList<QStringList> rows = Rows(fm->Table());
        ASSERT_EQ(rows.size(), 1);
        // The columns are code, time of deletion, who deleted it, and the record text.
        EXPECT_EQ(rows[0][0], QStringLiteral("3"));
        EXPECT_TRUE(rows[0][1].startsWith(Today())) << rows[0][1].toStdString();
        EXPECT_EQ(rows[0][2], AdminName());
        EXPECT_EQ(rows[0][3], title) << "the row as its value template read it";
        EXPECT_TRUE(KeyboardIn(fm->Table())) << "the keyboard is in the list";
        ExpectColumnsFit(fm->Table());
        SaveShot(fm, "deleted");
        // Restoring removes the row from the list, and with the list empty the button is disabled.
        QTest::mouseClick(fm->RestoreButton(), Qt::LeftButton);
        EXPECT_EQ(fm->Table()->rowCount(), 0);
        EXPECT_FALSE(fm->RestoreButton()->isEnabled()) << "nothing left to restore";
        fm->accept();
    });
    w.More(QStringLiteral("Удаленные записи"))->Click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join(u'|').toStdString();
    EXPECT_EQ(PaymentSum(3), Variant::fromScaled(174500, 2));
    EXPECT_EQ(w.pn->RecId(), Variant(qint64(3))) << "the row that came back has the focus";
    EXPECT_TRUE(KeyboardIn(w.pn->Grid())) << "the keyboard is back in the grid";
    ExpectDebtRight(2);

    // Two payments cannot come back: one's key was taken while the window was open, the other's order is gone.
    for (qint64 id : {2, 4}) {
        // Deleted through a record, so each deletion enters the deleted list. Order 4 is then
        // removed with plain SQL, leaving payment 4 pointing at an order that no longer exists.
        TRec rec;
        rec.SetObj(e.Obj(QStringLiteral("PAYMENT")));
        rec.SetRecId(id);
        InChangeTransaction(e.db, [&] { rec.Delete(); });
    }
    e.Exec(QStringLiteral("delete from ORD where ORD_ID = 4"));
    w.pn->Reopen();
    struct Case
    {
        qint64 id;
        QString why;
    };
    // The second message takes the field caption from metadata through arg.
    const QList<Case> cases{
        {2, QStringLiteral("Запись с кодом 2 уже есть в объекте \"Платеж\": восстанавливать нечего.")},
        {4, QStringLiteral("Запись не может быть восстановлена: поле \"%1\" ссылается на запись объекта \"Заказ\" с "
                           "кодом 4, которой больше нет.")
                .arg(e.Fld(QStringLiteral("PAYMENT"), QStringLiteral("ORD_ID"))->Name())},
    };
    shown = false;
    OnModalOf<TFmHistDel>([&](TFmHistDel *fm) {
        shown = true;
        // Payment 3 was restored earlier, so only payments 2 and 4 are listed.
        ASSERT_EQ(fm->Rows().size(), 2);
        // Somebody else adds a payment with the key 2 meanwhile.
        e.Exec(QStringLiteral("insert into PAYMENT (PAYMENT_ID, ORD_ID, PAYMENT_DATE, PAYMENT_SUM) values "
                              "(2, 2, '2024-03-21', 10)"));
        // The insert runs after the window has loaded its list, so payment 2 is still offered and
        // the conflict appears only when Restore is clicked.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.id);
            dialogs.shown.clear();
            int row = -1;
            // The row is located by its id rather than its position, since the test does not fix
            // the list order.
            for (int r = 0; r < fm->Rows().size(); ++r)
                if (fm->Rows()[r].RowId == c.id)
                    row = r;
            ASSERT_GE(row, 0);
            fm->Table()->setCurrentCell(row, 0);
            QTest::mouseClick(fm->RestoreButton(), Qt::LeftButton);
            // Each refused restore shows exactly one message; the list is cleared before each
            // case.
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].message, c.why);
        }
        EXPECT_EQ(fm->Rows().size(), 2) << "nothing changed";
        fm->accept();
    });
    w.More(QStringLiteral("Удаленные записи"))->Click();
    ASSERT_TRUE(shown);
    // 1000 at scale 2 is 10.00, the sum inserted for key 2; a successful restore would have
    // replaced it.
    EXPECT_EQ(PaymentSum(2), Variant::fromScaled(1000, 2)) << "the other person's payment stays";
    EXPECT_TRUE(e.Value(QStringLiteral("select 1 from PAYMENT where PAYMENT_ID = 4")).isEmpty());
    ExpectDebtRight(2);
}
