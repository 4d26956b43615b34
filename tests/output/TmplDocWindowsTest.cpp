/*
 * Tests the document-template windows against the sample database. In the first test, the
 * templates list, opened from the orders grid, fills a .docx template for the focused order into a
 * chosen folder. In the second, the templates window checks fields, copies placeholders and
 * creates a template file. The fixture swaps the shell-open handler for one that records each URL
 * in opened and returns canOpen, so no program is started and a test can act as a desktop without
 * a program for .docx. The destructor puts the earlier handler back. OnNextModal scripts a modal
 * window before the call that shows it, and ScriptedDialogs records each message box in shown.
 */
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/TblIt.h"
#include "client/core/DB.h"
#include "client/output/FmTmplDocList.h"
#include "client/output/MDITmplDoc.h"
#include "client/catalog/Fld.h"
#include "client/workspace/PnObjTreeChk.h"
#include "client/workspace/VT.h"
#include "client/outputcore/DocxDoc.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/WinCtrlEdBtLinks.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Where a test leaves pictures of the windows: NORVALEX_GRAB_DIR, else nowhere.
void Grab(QWidget *w, const char *name)
{
    // Pictures are written only when the variable is set, so an ordinary run leaves no files; the
    // name is joined to the folder with a forward slash.
    if (qEnvironmentVariableIsSet("NORVALEX_GRAB_DIR"))
        w->grab().save(qEnvironmentVariable("NORVALEX_GRAB_DIR") + QLatin1Char('/') + QString::fromLatin1(name));
}

struct TmplDocWindows : ::testing::Test
{
    TmplDocWindows()
    {
        // Test mode sends QStandardPaths to separate test locations, so a run does not write into
        // the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        // Each URL the code under test asks the shell to open is kept in opened and never
        // launched; the returned canOpen is what the caller sees as the outcome of the open.
        m_oldShell = ShellOpen::SetHandler([this](const QUrl &url) {
            opened << url;
            return canOpen;
        });
    }
    ~TmplDocWindows() override { ShellOpen::SetHandler(m_oldShell); }

    UserObjects db;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QList<QUrl> opened;
    bool canOpen = true;
    ShellOpen::THandler m_oldShell;
};

// The table must be known to ObjList, as the object it returns is used without a check.
TFld *Field(const char *table, const char *field)
{
    return ObjList().GetObjByTable(QString::fromLatin1(table))->GetFldByField(QString::fromLatin1(field));
}

TEST_F(TmplDocWindows, TheOrdersGridFillsTheOrderFormIntoTheRememberedFolderAndOpensIt)
{
    RegisterTmplDocList();
    // Set before the list opens, so both fills below write into this folder, whose name is checked
    // after the click.
    TFmTmplDocList::SetOutFolder(dir.filePath(QStringLiteral("Заполненные")));

    QWidget host;
    host.resize(700, 400);
    auto *pn = new TPnTbl(&host);
    pn->setGeometry(0, 0, 700, 400);
    pn->InitByUser(ObjList().GetObjByTable(QStringLiteral("ORD")), nullptr, DB().CurrentUserId);
    host.show();
    // Order 2 is the one with number 2024-002; its number, client and lines are what the filled
    // document must contain.
    pn->Open(2);
    ASSERT_EQ(pn->RecId().toInt(), 2);

    // The command sits under "Еще" for a user with the right on orders.
    TMyToolBtn *command = nullptr;
    // Looping over a one-element list skips a missing "Еще" button, so command stays null and the
    // ASSERT below reports it.
    for (TMyToolBtn *more : {pn->MyToolBar()->GetByBtnType(TBtnType::btMore)})
        if (more)
            for (TMyToolBtn *item : more->Items)
                if (item->text() == QStringLiteral("Шаблоны документов"))
                    command = item;
    ASSERT_NE(command, nullptr);

    QString filled;
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmTmplDocList *>(w);
        ASSERT_NE(fm, nullptr) << w->metaObject()->className();
        EXPECT_EQ(fm->windowTitle(), QStringLiteral("Шаблоны документов"));
        EXPECT_EQ(fm->size(), QSize(300, 300));
        ASSERT_EQ(fm->PnTbl()->RowCount(), 1) << "only the templates of orders";
        Grab(fm, "tmpldoclist.png");
        // Fill returns the full path of the filled document; with canOpen still true the handler
        // reports the open as done.
        filled = fm->Fill();
        // A desktop without a program for .docx: the box says so and where the document is.
        canOpen = false;
        // The second fill gets false from the handler, so its box adds the sentence about having
        // no program for the document.
        const QString second = fm->Fill();
        EXPECT_EQ(dialogs.shown.last().message,
                  QStringLiteral("Шаблон заполнен.\nДокумент \"%1\" в папке \"%2\".\nНет программы, которая "
                                 "открывает документ: откройте его сами.")
                      .arg(QFileInfo(second).fileName(), QDir::toNativeSeparators(QFileInfo(second).absolutePath())));
        fm->PnBotBtns()->GetButton(TBotBtnType::bbtClose)->click();
    });
    // The list runs modally here; the script above runs inside this call, so filled is set only
    // when it returns.
    command->OnClick(command);

    ASSERT_FALSE(filled.isEmpty());
    EXPECT_EQ(QFileInfo(filled).dir().dirName(), QStringLiteral("Заполненные"));
    EXPECT_TRUE(QFileInfo(filled).fileName().startsWith(QStringLiteral("Бланк заказа № 2024-002 от ")))
        << filled.toStdString();
    // One open per fill: the first answered true and the second answered false, so two URLs were
    // recorded.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toLocalFile(), filled);
    // The last box belongs to the second fill, so the first fill's box is the one before it.
    ASSERT_GE(dialogs.shown.size(), 2);
    // The box names the document and its folder.
    EXPECT_EQ(dialogs.shown[dialogs.shown.size() - 2].message,
              QStringLiteral("Шаблон заполнен.\nДокумент \"%1\" в папке \"%2\".")
                  .arg(QFileInfo(filled).fileName(), QDir::toNativeSeparators(QFileInfo(filled).absolutePath())));
    TDocxDoc doc;
    doc.OpenNew(filled);
    const QString text = doc.Text();
    for (const char *value : {"2024-002", "ИП Смирнова А. В.", "Бумага А4, 500 листов", "Ручка шариковая"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << value << " not in\n" << text.toStdString();
    // Placeholders are written in square brackets, so no bracket left means every placeholder in
    // the template was replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();
}

TEST_F(TmplDocWindows, TheTemplatesWindowShowsChecksCopiesPlaceholdersAndSavesFieldsAndFile)
{
    TMDITmplDoc w;
    w.resize(900, 560);
    w.show();
    w.PnTbl()->Open(1);
    // Pending events are handled once before the checks read the window's state.
    QApplication::processEvents();
    ASSERT_EQ(w.TmplDoc().Id().toInt(), 1);
    EXPECT_EQ(w.ObjBox()->currentText(), QStringLiteral("Заказ"));
    ASSERT_EQ(w.Tables()->Count(), 2);
    EXPECT_EQ(w.Tables()->TabSh(0)->Caption(), QStringLiteral("Строки заказов"));
    const QModelIndex num = w.FldTree()->FindNode({Field("ORD", "ORD_NUM")});
    const QModelIndex client = w.FldTree()->FindNode({Field("ORD", "CLIENT_ID"), Field("CLIENT", "CLIENT_NAME")});
    const QModelIndex note = w.FldTree()->FindNode({Field("ORD", "ORD_NOTE")});
    ASSERT_TRUE(num.isValid() && client.isValid() && note.isValid());
    EXPECT_TRUE(w.FldTree()->NodeChecked(num));
    EXPECT_TRUE(w.FldTree()->NodeChecked(client));
    EXPECT_FALSE(w.FldTree()->NodeChecked(note));
    Grab(&w, "tmpldoc.png");

    // Inserting a field checks it and puts its placeholder on the clipboard, with a hint.
    w.FldTree()->FocusNode(note);
    w.InsertField(w.FldTree());
    EXPECT_TRUE(w.FldTree()->NodeChecked(note));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("[Примечание]"));
    EXPECT_TRUE(w.Hint()->text().contains(QStringLiteral("[Примечание]")));
    // Trees are listed in tab order, so tree 0 belongs to the tab "Строки заказов" checked above.
    TPnObjTreeChk *lines = w.TableTrees().at(0);
    const QModelIndex price = lines->FindNode({Field("ORDLINE", "ORDLINE_PRICE")});
    ASSERT_TRUE(price.isValid());
    EXPECT_TRUE(lines->NodeChecked(price));
    lines->FocusNode(price);
    w.InsertField(lines);
    // A field in a table's tree gets a prefixed placeholder, unlike the order's own field
    // "[Примечание]".
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("[38:Цена]"));

    // "Создать" writes an empty document, opens it and stores its full name with the chosen fields.
    const QString file = dir.filePath(QStringLiteral("new.docx"));
    const auto ask = TMDITmplDoc::AskFileName();
    // The replacement returns the test file for a save dialog and an empty name for any other
    // dialog.
    TMDITmplDoc::AskFileName() = [&](QWidget *, bool save) { return save ? file : QString(); };
    w.CreateDocClick();
    ASSERT_TRUE(QFileInfo::exists(file));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), file);
    // A fresh object loaded by id reads what CreateDocClick stored, not the window's copy.
    TTmplDoc stored(true);
    stored.SetId(1);
    EXPECT_EQ(stored.FileName, file);
    int leaves = 0;
    // Counts tree items without children. The client path ORD>CLIENT_ID>CLIENT_NAME adds one leaf,
    // not two. Number, date, client and sum were checked at the start, and the note was checked by
    // the insert above, so the count is 5.
    std::function<void(TTblIt *)> count = [&](TTblIt *it) {
        for (TTblIt *c : it->TblItList)
            c->TblItList.IsEmpty() ? void(++leaves) : count(c);
    };
    count(stored.TblTreeList[0]->Root.get());
    EXPECT_EQ(leaves, 5) << "number, date, client, sum and the note";
    TMDITmplDoc::AskFileName() = ask;
}

} // namespace
