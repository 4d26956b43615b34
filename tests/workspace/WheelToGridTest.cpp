#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/workspace/Align.h"
#include "client/workspace/PnObj.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WheelToGrid.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace {

// A wheel turn as the window system delivers it: spontaneous, so Qt passes an unused turn on to the parents.
void turnWheel(QWidget *over, int delta)
{
    const QPoint local = over->rect().center();
    const QPointF global = over->mapToGlobal(QPointF(local));
    QWheelEvent e(QPointF(local), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::sendEvent(over, &e);
}

struct WheelToGridTest : ::testing::Test
{
    void SetUp() override { qApp->installEventFilter(&wheel); }
    void TearDown() override { qApp->removeEventFilter(&wheel); }

    // Turns the wheel over the view at its top and at its bottom, both ways, and over `other` (a widget inside the
    // view); every turn must come back, and a turn towards the far end moves the view.
    void turnAtBothEnds(QAbstractItemView *view, QWidget *other)
    {
        QScrollBar *bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the view must be able to scroll for the test to mean anything";
        struct Case
        {
            const char *name;
            int start;
            int delta;
            bool moves;
        };
        const Case cases[] = {
            {"top, up", 0, 120, false},
            {"top, down", 0, -120, true},
            {"bottom, down", bar->maximum(), -120, false},
            {"bottom, up", bar->maximum(), 120, true},
        };
        for (const Case &c : cases)
            for (QWidget *over : {view->viewport(), other}) {
                SCOPED_TRACE(std::string(c.name) + (over == view->viewport() ? " over the rows" : " over an editor"));
                bar->setValue(c.start);
                // Scrolling moves the viewport's children with the rows: the editor comes back into sight.
                other->move(2, 2);
                turnWheel(over, c.delta);
                turnWheel(over, c.delta);
                EXPECT_EQ(bar->value() != c.start, c.moves);
            }
    }

    UserObjects db;
    ScriptedDialogs dialogs;
    TWheelToGrid wheel;
};

TEST_F(WheelToGridTest, GridAndTreeTakeEveryTurnAtEitherEnd)
{
    {
        QWidget host;
        host.resize(500, 90);
        auto *pn = new TPnTbl(&host);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(ObjList().GetObjByTable(QStringLiteral("CLIENT")), nullptr, DB().CurrentUserId);
        host.show();
        pn->Open(Variant::null());
        QApplication::processEvents();
        auto *editor = new QLineEdit(pn->Grid()->viewport());
        editor->setGeometry(2, 2, 60, 16);
        editor->show();
        turnAtBothEnds(pn->Grid(), editor);
    }
    {
        QWidget host;
        host.resize(300, 90);
        auto *pn = new TPnObj(&host);
        SetAlign(pn, TAlign::alClient);
        pn->ShowChilds = true;
        pn->Init();
        host.show();
        QApplication::processEvents();
        auto *editor = new QLineEdit(pn->vt()->viewport());
        editor->setGeometry(2, 2, 60, 16);
        editor->show();
        turnAtBothEnds(pn->vt(), editor);
    }
}

} // namespace
