#include "client/admin/AdvFltrEditor.h"
#include "client/app/MainForm.h"
#include "client/output/FmExport.h"
#include "client/output/FmImport.h"
#include "client/core/DB.h"
#include "client/core/Registry.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"
#include "tests/app/AppSession.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

QLineEdit *loginEdit(TFmCrd *fm, const char *field)
{
    TWinCtrl *w = fm->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(field));
    return w ? w->Edit() : nullptr;
}

// Answers the next login dialog as a person would: types the login and the password and presses Enter (or Esc
// with `cancel`). `then` runs before the key, so that it can set up the answer to what comes next.
void AnswerLogin(const QString &login, const QString &password, std::function<void()> then = {}, bool cancel = false)
{
    OnNextModal([=](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr) << w->metaObject()->className();
        QLineEdit *l = loginEdit(fm, "USR_LOGIN");
        QLineEdit *p = loginEdit(fm, "USR_PAS");
        ASSERT_TRUE(l && p);
        l->selectAll();
        QTest::keyClick(l, Qt::Key_Backspace);
        QTest::keyClicks(l, login);
        p->selectAll();
        QTest::keyClick(p, Qt::Key_Backspace);
        QTest::keyClicks(p, password);
        if (then)
            then();
        QTest::keyClick(p, cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        if (a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

bool shown(QMenu *menu)
{
    return menu->menuAction()->isVisible();
}

class Login : public ::testing::Test
{
protected:
    AppSession session;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(Login, AWrongPasswordIsRefusedAndTheRightOneOpensTheUsersMenus)
{
    session.AddUser(QStringLiteral("clerk"), QStringLiteral("secret"), {QStringLiteral("ORD"), QStringLiteral("CLIENT")});
    auto form = session.NewForm();
    AnswerLogin(QStringLiteral("clerk"), QStringLiteral("wrong"),
                [] { AnswerLogin(QStringLiteral("clerk"), QStringLiteral("secret")); });
    form->DoLogin();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Неправильный логин или пароль."));
    EXPECT_EQ(dialogs.shown[0].type, TMsgDlgType::mtError);
    ASSERT_TRUE(form->Inited());
    EXPECT_EQ(form->db().CurrentUserName, QStringLiteral("clerk"));
    EXPECT_EQ(form->lbLogin->text(), QStringLiteral("Пользователь: clerk"));
    // Orders first, then the reference books after a separator; nothing the user has no right to.
    EXPECT_TRUE(shown(form->miData));
    EXPECT_EQ(menuTexts(form->miData), (QStringList{QStringLiteral("Заказы"), QStringLiteral("-"), QStringLiteral("Клиенты")}));
    // No visible item under these menus: the menus are not shown at all.
    EXPECT_FALSE(shown(form->miSettings));
    EXPECT_FALSE(shown(form->miService));
    EXPECT_FALSE(shown(form->miRep));
    EXPECT_TRUE(shown(form->miFile));
    EXPECT_EQ(form->RegRead(QStringLiteral("LastLogin")), QStringLiteral("clerk"));
}

TEST_F(Login, ThreeWrongAnswersOrACancelLeaveOnlyFileAndHelp)
{
    auto form = session.NewForm();
    AnswerLogin(QStringLiteral("admin"), QStringLiteral("x"), [] {
        AnswerLogin(QStringLiteral("nobody"), QString(),
                    [] { AnswerLogin(QStringLiteral("admin"), QStringLiteral("y")); });
    });
    form->DoLogin();
    // Three refusals, then a word on how to try again instead of a dialog that silently stops appearing.
    ASSERT_EQ(dialogs.shown.size(), 4);
    EXPECT_EQ(dialogs.shown[3].message,
              QStringLiteral("Вход в систему не выполнен. Чтобы попробовать ещё раз, выберите в меню \"Файл\" пункт "
                             "\"Авторизация...\"."));
    EXPECT_EQ(dialogs.shown[3].type, TMsgDlgType::mtInformation);
    EXPECT_FALSE(form->Inited());
    EXPECT_FALSE(form->db().Connected());
    EXPECT_FALSE(form->db().ServerConnected());
    for (QMenu *m : {form->miData, form->miService, form->miRep, form->miSettings})
        EXPECT_FALSE(shown(m)) << m->title().toStdString();
    EXPECT_TRUE(form->miLogin->isEnabled());

    dialogs.shown.clear();
    AnswerLogin(QStringLiteral("admin"), QString(), {}, true);
    form->DoLogin();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(form->Inited());
    EXPECT_FALSE(form->db().Connected());
}

TEST_F(Login, TheLastLoginIsOfferedAgainForTheSameDatabaseAndReloginChangesTheMenus)
{
    session.AddUser(QStringLiteral("clerk"), QStringLiteral("secret"), {QStringLiteral("CLIENT")});
    QString guid;
    {
        auto form = session.NewForm();
        AnswerLogin(QStringLiteral("admin"), QString());
        form->DoLogin();
        ASSERT_TRUE(form->Inited());
        guid = form->db().GuidStr;
        // The administrator has the settings windows of the shipped database.
        EXPECT_TRUE(shown(form->miSettings));
        EXPECT_TRUE(form->miAcc->isVisible());
        EXPECT_TRUE(form->miConf->isVisible());
        EXPECT_FALSE(form->miAcc->text().isEmpty());
        EXPECT_TRUE(shown(form->miRep));
        EXPECT_TRUE(menuTexts(form->miData).contains(QStringLiteral("Заказы")));
        EXPECT_EQ(form->windowTitle(), form->Configuration());

        // Signing in again as somebody else replaces the session and its menus.
        AnswerLogin(QStringLiteral("clerk"), QStringLiteral("secret"));
        form->DoLogin();
        ASSERT_TRUE(form->Inited());
        EXPECT_EQ(menuTexts(form->miData), QStringList{QStringLiteral("Клиенты")});
        EXPECT_FALSE(shown(form->miSettings));
        EXPECT_EQ(form->LastLogin(), QStringLiteral("clerk"));
    }
    EXPECT_EQ(Registry::RegRead(TMainForm::VendorName, guid, QStringLiteral("LastLogin")), QStringLiteral("clerk"));
    EXPECT_TRUE(Registry::RegRead(TMainForm::VendorName, QStringLiteral("{00000000-0000-0000-0000-000000000000}"),
                                  QStringLiteral("LastLogin"))
                    .isEmpty());

    // A new window offers the remembered login and waits for the password.
    auto form = session.NewForm();
    QString offered;
    bool passwordFocused = false;
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        offered = loginEdit(fm, "USR_LOGIN")->text();
        passwordFocused = QApplication::focusWidget() == loginEdit(fm, "USR_PAS") ||
                          fm->focusWidget() == loginEdit(fm, "USR_PAS");
        QTest::keyClicks(loginEdit(fm, "USR_PAS"), QStringLiteral("secret"));
        QTest::keyClick(loginEdit(fm, "USR_PAS"), Qt::Key_Return);
    });
    form->DoLogin();
    EXPECT_EQ(offered, QStringLiteral("clerk"));
    EXPECT_TRUE(passwordFocused);
    EXPECT_TRUE(form->Inited());
}

TEST_F(Login, TheDataMenuOpensOneWindowPerObjectAndLoggingOutClosesThem)
{
    auto form = session.NewForm();
    AnswerLogin(QStringLiteral("admin"), QString());
    form->DoLogin();
    ASSERT_TRUE(form->Inited());
    auto item = [&](const QString &text) -> QAction * {
        for (QAction *a : form->miData->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    ASSERT_NE(item(QStringLiteral("Заказы")), nullptr);
    item(QStringLiteral("Заказы"))->trigger();
    item(QStringLiteral("Клиенты"))->trigger();
    item(QStringLiteral("Заказы"))->trigger();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << (dialogs.shown.isEmpty() ? "" : dialogs.shown[0].message.toStdString());
    const auto windows = form->mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(form->mdiArea()->activeSubWindow(), windows[0]);
    EXPECT_EQ(windows[0]->widget()->windowTitle(), QStringLiteral("Заказы"));
    EXPECT_EQ(windows[1]->widget()->windowTitle(), QStringLiteral("Клиенты"));

    form->CloseSession();
    EXPECT_TRUE(form->mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(shown(form->miData));
    EXPECT_TRUE(form->miData->actions().isEmpty());
    EXPECT_EQ(form->lbLogin->text(), QStringLiteral(" "));
}

TEST_F(Login, TheShippedAdministratorHasEveryMenuAndFiltersImportAndExportOnAFreshDatabase)
{
    // The windows the program registers at start.
    RegisterAdvFltrEditor();
    RegisterTblImport();
    RegisterTblExport();
    auto form = session.NewForm();
    AnswerLogin(QStringLiteral("admin"), QString());
    form->DoLogin();
    ASSERT_TRUE(form->Inited());
    for (QAction *a : {form->miAcc, form->miConf, form->miFltr, form->miTmplDoc, form->miParams, form->miSumTable})
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    EXPECT_TRUE(menuTexts(form->miData).contains(QStringLiteral("Клиенты")));

    QAction *clients = nullptr;
    for (QAction *a : form->miData->actions())
        if (a->text() == QStringLiteral("Клиенты"))
            clients = a;
    ASSERT_NE(clients, nullptr);
    clients->trigger();
    QApplication::processEvents();
    ASSERT_EQ(form->mdiArea()->subWindowList().size(), 1);
    auto *data = qobject_cast<TMDIData *>(form->mdiArea()->subWindowList()[0]->widget());
    ASSERT_NE(data, nullptr);
    TPnTbl *pn = data->PnGrpTbl()->PnTbl();

    // "Фильтр" holds the advanced filter beside "Сбросить", and "Еще" the import and the export.
    const auto texts = [](const TMyToolBtn *btn) {
        QStringList r;
        if (btn)
            for (const TMyToolBtn *item : btn->Items)
                r << item->text();
        return r;
    };
    EXPECT_TRUE(texts(pn->MyToolBar()->GetByBtnType(TBtnType::btFltr)).contains(QStringLiteral("Сложный фильтр...")));
    const QStringList more = texts(pn->MyToolBar()->GetByBtnType(TBtnType::btMore));
    for (const char *item : {"Импорт", "Экспорт", "Дублировать"})
        EXPECT_TRUE(more.contains(QString::fromUtf8(item))) << item << ": " << more.join(QStringLiteral(", ")).toStdString();

    // F4 in the grid opens the advanced filter.
    bool opened = false;
    OnNextModal([&](QWidget *w) {
        opened = true;
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    pn->Grid()->setFocus();
    QTest::keyClick(pn->Grid(), Qt::Key_F4);
    EXPECT_TRUE(WaitFor([&] { return opened; }, 10000));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << (dialogs.shown.isEmpty() ? "" : dialogs.shown[0].message.toStdString());
}
