// The import windows: the "Сервис" window over every object the user may import into, linking in the grids,
// aborting and closing while rows are being imported, and the modal import of a table panel under its parent row.

#include "client/catalog/Dep.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/output/FmImport.h"
#include "client/output/MDIImport.h"
#include "client/output/PnImport.h"
#include "client/workspace/Align.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/workspace/GridShots.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Looks up a catalog object by its table name, which is given in Latin-1.
TObj *obj(const char *table)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table));
}

// Depth-first search through the toolbar buttons and their nested Items; the first button whose
// text matches wins, and nullptr comes back when no button at any depth matches.
TMyToolBtn *button(const QList<TMyToolBtn *> &AItems, const QString &ACaption)
{
    for (TMyToolBtn *b : AItems) {
        if (b->text() == ACaption)
            return b;
        if (TMyToolBtn *inner = button(b->Items, ACaption))
            return inner;
    }
    return nullptr;
}

// Reads the display text of one cell through the grid's model.
QString cell(QAbstractItemView *AGrid, int ARow, int ACol)
{
    return AGrid->model()->index(ARow, ACol).data().toString();
}

// The row of the grid whose first column reads AText, -1 when none.
int rowOf(QAbstractItemView *AGrid, const QString &AText)
{
    // A linear scan from the top, so with duplicate captions the first row wins.
    for (int r = 0; r < AGrid->model()->rowCount(); ++r)
        if (cell(AGrid, r, 0) == AText)
            return r;
    return -1;
}

// Each test gets a fresh sample database with its user objects, plus scripted answers for the
// message dialogs.
struct PnImportTest : ::testing::Test
{
    // The rights table is changed first and then reloaded; without the reload, ObjCombo would
    // still list the objects from the earlier rights.
    PnImportTest()
    {
        // The administrator may import into two objects of the sample, and not into the others.
        db.Exec(QStringLiteral("update UOA set UOA_IMPORT = iif(OBJ_ID in (14, 31), 1, 0) where USR_ID = 1"));
        ObjList().LoadUOA(db.db.CurrentUserId, Variant::null());
    }

    // Writes UTF-8 lines joined by CRLF, with a trailing CRLF after the last one. The counter
    // gives each call its own path, e.g. the first call writes "<db>.1.txt" and the second
    // "<db>.2.txt".
    QString File(const QStringList &ALines)
    {
        const QString path = db.path + QStringLiteral(".%1.txt").arg(++files);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((ALines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        return path;
    }
    // A header row plus ACount records. Clients(2) writes the header, then "Клиент 1\t+7 1" and
    // "Клиент 2\t+7 2", which is the phone checked after the import.
    QString Clients(int ACount)
    {
        QStringList lines{QStringLiteral("Название\tтелефон")};
        for (int i = 1; i <= ACount; ++i)
            lines << QStringLiteral("Клиент %1\t+7 %1").arg(i);
        return File(lines);
    }
    // Counts the table's rows through the fixture's own database connection, independent of the
    // panel.
    qint64 Count(const char *ATable)
    {
        return db.Sel(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(ATable))).toInt();
    }

    UserObjects db;
    ScriptedDialogs dialogs;
    int files = 0;
};

} // namespace

// Covers the full path: choose the object, open the file, link the fields, import, refuse a
// repeat, then close.
TEST_F(PnImportTest, TheServiceWindowLinksAndImportsIntoTheChosenObject)
{
    // The import window must be registered before MDIFactory is asked for mtImport.
    RegisterMDIImport();
    // A QPointer, so the deletion after close can be seen at the end of the test.
    QPointer<TMDI> w = MDIFactory(TMDIType::mtImport)(nullptr);
    ASSERT_TRUE(w);
    auto *mdi = qobject_cast<TMDIImport *>(w.data());
    ASSERT_TRUE(mdi);
    mdi->resize(384, 400);
    mdi->show();
    TPnImport *pn = mdi->PnImport();
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("Импорт"));

    // Only the objects with the import right, none chosen yet.
    QComboBox *cb = pn->ObjCombo();
    // Two entries, matching the two OBJ_IDs granted import rights in the fixture.
    ASSERT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->itemText(0), obj("CLIENT")->Name());
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(ERROR_TEXT_OF(pn->ImportClick()), QStringLiteral("Не указан объект для импорта."));
    cb->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, and the panel reacts to activated, so the
    // signal is emitted by hand.
    emit cb->activated(0);
    EXPECT_EQ(pn->Obj(), obj("CLIENT"));
    EXPECT_GE(rowOf(pn->FieldsGrid(), QStringLiteral("Название")), 0);
    EXPECT_EQ(ERROR_TEXT_OF(pn->ImportClick()), QStringLiteral("Не указан файл для импорта."));

    const qint64 before = Count("CLIENT");
    pn->OpenFile(Clients(2));
    // FileGrid lists the file's columns, here "Название" and "телефон", not its records; row 1 is
    // the "телефон" column used below.
    EXPECT_EQ(pn->FileGrid()->model()->rowCount(), 2);
    EXPECT_EQ(ERROR_TEXT_OF(pn->ImportClick()), QStringLiteral("Не связаны поля для импорта."));

    // "Связать все" leaves "Телефон" alone: the file's column is "телефон".
    button(pn->MyToolBar()->Items(), QStringLiteral("Связать все"))->Click();
    const int name = rowOf(pn->FieldsGrid(), QStringLiteral("Название"));
    const int phone = rowOf(pn->FieldsGrid(), QStringLiteral("Телефон"));
    EXPECT_EQ(cell(pn->FieldsGrid(), name, 1), QStringLiteral("Название"));
    EXPECT_EQ(cell(pn->FieldsGrid(), phone, 1), QString());
    // Linked by hand with Space; Delete clears, double click links again.
    pn->FieldsGrid()->setCurrentIndex(pn->FieldsGrid()->model()->index(phone, 0));
    pn->FileGrid()->setCurrentIndex(pn->FileGrid()->model()->index(1, 0));
    QTest::keyClick(pn->FieldsGrid(), Qt::Key_Space);
    EXPECT_EQ(cell(pn->FieldsGrid(), phone, 1), QStringLiteral("телефон"));
    QTest::keyClick(pn->FieldsGrid(), Qt::Key_Delete);
    EXPECT_EQ(cell(pn->FieldsGrid(), phone, 1), QString());
    QTest::keyClick(pn->FileGrid(), Qt::Key_Space);
    EXPECT_EQ(cell(pn->FieldsGrid(), phone, 1), QStringLiteral("телефон"));

    pn->ImportButton()->click();
    EXPECT_EQ(Count("CLIENT"), before + 2);
    EXPECT_TRUE(dialogs.Messages().contains(QStringLiteral("Начать импорт?")));
    EXPECT_EQ(dialogs.Messages().last(), QStringLiteral("Импорт завершен."));
    // Both records went in, so the progress shows 2 of 2, i.e. 100%.
    EXPECT_EQ(pn->ProgressLabel()->text(), QStringLiteral("Импортировано записей: 2 (100%)."));
    EXPECT_TRUE(pn->Imported);
    EXPECT_EQ(db.Sel(QStringLiteral("select CLIENT_PHONE from CLIENT where CLIENT_NAME = 'Клиент 2'")),
              Variant(QStringLiteral("+7 2")));
    SaveShot(mdi, "import-window");

    // Pressing import again on the same file is refused, and the row count stays where it was.
    pn->ImportButton()->click();
    EXPECT_EQ(dialogs.Messages().last(), QStringLiteral("Этот файл уже импортирован."));
    EXPECT_EQ(Count("CLIENT"), before + 2);
    // A finished import closes without a question.
    const qsizetype shown = dialogs.shown.size();
    mdi->close();
    EXPECT_EQ(dialogs.shown.size(), shown);
    // close only schedules the deletion; the posted DeferredDelete must be delivered before the
    // QPointer turns null.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

// Two scenarios: pressing the button again during the run aborts it, and closing the window during
// the run aborts it too.
TEST_F(PnImportTest, PrervatAbortsARunningImportAndClosingWaitsForIt)
{
    const qint64 before = Count("CLIENT");
    {
        // "Прервать" pressed while the rows go in: nothing stays, the label tells how far it went.
        TMDIImport w;
        TPnImport *pn = w.PnImport();
        // Init fixes the target object, which disables the combo.
        pn->Init(obj("CLIENT"));
        EXPECT_FALSE(pn->ObjCombo()->isEnabled());
        pn->OpenFile(Clients(30));
        pn->LinkAll();
        // With a zero interval, progress is reported for every record, so the queued timer gets to
        // run while the outer click is still importing, as the "Прервать" caption proves.
        pn->Import().ProgressInterval = 0;
        QString caption;
        QTimer::singleShot(0, pn, [&] {
            caption = pn->ImportButton()->text();
            // This second click is the abort; the outer click at 459 returns only after the import
            // has stopped.
            pn->ImportButton()->click();
        });
        pn->ImportButton()->click();
        EXPECT_EQ(caption, QStringLiteral("Прервать"));
        EXPECT_TRUE(dialogs.Messages().contains(QStringLiteral("Прервать импорт?")));
        EXPECT_EQ(pn->ProgressLabel()->text(), QStringLiteral("Импорт 2 записей отменен."));
        EXPECT_EQ(pn->ImportButton()->text(), QStringLiteral("Импорт"));
        EXPECT_FALSE(pn->Imported);
        // The aborted rows are not kept: the count equals the one taken before the import.
        EXPECT_EQ(Count("CLIENT"), before);
        // Links are set and the file is not imported: closing asks.
        dialogs.answers << mrNo;
        w.close();
        EXPECT_EQ(dialogs.Messages().last(), QStringLiteral("Закрыть импорт?"));
    }

    // Closing the window while rows go in aborts the import; the window closes once it has stopped.
    QPointer<TMDIImport> w = new TMDIImport;
    w->show();
    TPnImport *pn = w->PnImport();
    pn->Init(obj("CLIENT"));
    pn->OpenFile(Clients(30));
    pn->LinkAll();
    pn->Import().ProgressInterval = 0;
    QTimer::singleShot(0, w, [&] { w->close(); });
    pn->ImportButton()->click();
    // The window is polled until its deferred deletion has run, and the import must have rolled
    // back by then.
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !w;
    })) << "the window was not closed";
    EXPECT_EQ(Count("CLIENT"), before);
}

// Covers the table panel's toolbar import: the modal dialog, the fixed object, the parent link and
// the grid reload.
TEST_F(PnImportTest, TheTablePanelImportsUnderItsParentRowAndReloads)
{
    // The registration lets the panel's "Импорт" button open the modal TFmImport.
    RegisterTblImport();
    TDep *lines = obj("ORD")->ChildList.GetByChiObjTable(QStringLiteral("ORDLINE"));
    QWidget host;
    host.resize(700, 400);
    auto *grid = new TPnTbl(&host);
    SetAlign(grid, TAlign::alClient);
    grid->InitByUser(obj("ORDLINE"), lines, DB().CurrentUserId);
    // The parent row's id; the imported lines must get ORD_ID = 4.
    grid->SetParentId(4);
    host.show();
    grid->Open();
    // Rows are counted at the end of the grid, both before and after the import, so the two counts
    // compare alike.
    grid->GotoEnd();
    const int rows = grid->RowCount();

    const QString path = File({QStringLiteral("Товар\tКоличество\tЦена"), QStringLiteral("Ручка шариковая\t10\t25"),
                               QStringLiteral("Стул офисный\t1\t6490")});
    QString title, target;
    bool comboEnabled = true;
    // The modal dialog blocks Click, so its steps run in this callback once the dialog appears.
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmImport *>(w);
        ASSERT_TRUE(fm);
        title = fm->windowTitle();
        TPnImport *pn = fm->PnImport();
        target = pn->ObjCombo()->currentText();
        comboEnabled = pn->ObjCombo()->isEnabled();
        pn->OpenFile(path);
        pn->LinkAll();
        pn->ImportButton()->click();
        SaveShot(fm, "import-dialog");
        // "Закрыть".
        for (TBotBtn *b : fm->findChildren<TBotBtn *>())
            if (b->text() == QStringLiteral("Закрыть"))
                b->click();
    });
    TMyToolBtn *import = button(grid->MyToolBar()->Items(), QStringLiteral("Импорт"));
    ASSERT_TRUE(import);
    import->Click();

    EXPECT_EQ(title, QStringLiteral("Импорт"));
    EXPECT_EQ(target, obj("ORDLINE")->Name());
    EXPECT_FALSE(comboEnabled);
    EXPECT_EQ(dialogs.Messages().last(), QStringLiteral("Импорт завершен."));
    EXPECT_EQ(db.Sel(QStringLiteral("select count(*) from ORDLINE where ORD_ID = 4 and GOODS_ID in (4, 5)")),
              Variant(qint64(2)));
    // The stored sum is 250.00, quantity 10 times price 25, held as 25000 with scale 2.
    EXPECT_EQ(db.Sel(QStringLiteral("select ORDLINE_SUM from ORDLINE where ORD_ID = 4 and GOODS_ID = 4")),
              Variant::fromScaled(25000, 2));
    // The grid was opened again and shows the new rows.
    grid->GotoEnd();
    EXPECT_EQ(grid->RowCount(), rows + 2);
}
