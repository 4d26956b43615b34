/*
 * Helpers that drive the client's card and grid widgets the way a user would, with simulated keys
 * and mouse clicks, for walk-through tests. The card helpers find an editor by field name and
 * retype its text. The grid helpers search the grid model by column header and click rows. The
 * date helper opens a picker's calendar and steps it one day forward. Helpers that use ASSERT
 * return early on failure, and the calling test keeps running.
 */
#include "tests/app/WalkSteps.h"

#include "client/workspace/DatePicker.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrl.h"
#include "tests/support/Modal.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace walk {

QLineEdit *edit(TFmCrd *AForm, const QString &AField)
{
    TWinCtrl *w = AForm->PnCtrl()->GetWinCtrlByField(AField);
    // Null when the card has no control for the field.
    return w ? w->Edit() : nullptr;
}

void typeInto(QLineEdit *AEdit, const QString &AText)
{
    ASSERT_NE(AEdit, nullptr);
    AEdit->setFocus();
    AEdit->selectAll();
    // Select-all plus Backspace empties the editor first, so the typed text replaces the old
    // value.
    QTest::keyClick(AEdit, Qt::Key_Backspace);
    bool ascii = true;
    for (QChar c : AText)
        ascii = ascii && c.unicode() < 128;
    // Only ASCII text is typed as key clicks; any other text is set directly on the editor.
    if (ascii)
        QTest::keyClicks(AEdit, AText);
    else
        AEdit->setText(AText);
}

int findRow(TPnTbl *APnTbl, const QString &AHeader, const QString &AText)
{
    QAbstractItemModel *m = APnTbl->Grid()->model();
    // The model may load rows lazily, so every batch is fetched before scanning; otherwise a match
    // beyond the first batch would give -1.
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != AHeader)
            continue;
        // Returns the first row whose cell under the matching header equals the text exactly. If
        // no header matches, or no cell does, the result is -1.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, c), Qt::DisplayRole).toString() == AText)
                return r;
    }
    return -1;
}

QString cell(TPnTbl *APnTbl, int ARow, const QString &AHeader)
{
    QAbstractItemModel *m = APnTbl->Grid()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == AHeader)
            return m->data(m->index(ARow, c), Qt::DisplayRole).toString();
    // A missing column yields a readable marker instead of an empty string, so a failed comparison
    // shows which header was asked for.
    return QStringLiteral("<no column %1>").arg(AHeader);
}

void clickRow(TPnTbl *APnTbl, int ARow, bool ATwice)
{
    QTreeView *g = APnTbl->Grid();
    const QModelIndex idx = g->model()->index(ARow, 0);
    // Scrolling first keeps the row's rectangle inside the viewport, so the click lands on it.
    g->scrollTo(idx);
    const QPoint at = g->visualRect(idx).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    if (ATwice)
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
}

void pickNextDay(TDatePicker *APicker, QDate &APicked)
{
    ASSERT_NE(APicker, nullptr);
    APicker->Editor()->setFocus();
    QTest::mouseClick(APicker->Button(), Qt::LeftButton);
    QCalendarWidget *cal = APicker->Calendar();
    ASSERT_TRUE(WaitFor([cal] { return cal->isVisible(); })) << "the calendar did not open";
    // The expected date is taken before the key press: one day after the selection shown when the
    // calendar opened, e.g. 3 March gives 4 March.
    APicked = cal->selectedDate().addDays(1);
    QWidget *days = cal->findChild<QAbstractItemView *>();
    // Keys go to the calendar's day view if it has one, otherwise to the calendar itself. Right
    // moves the selection one day and Return accepts it.
    QTest::keyClick(days ? days : cal, Qt::Key_Right);
    QTest::keyClick(days ? days : cal, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([cal] { return !cal->isVisible(); })) << "the calendar did not close";
}

} // namespace walk
