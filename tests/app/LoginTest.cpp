/*
 * Tests the main window's sign-in through the real login card. Each test scripts keystrokes into
 * the modal card, then checks the messages recorded in dialogs.shown, the connection state, the
 * visible menus and the remembered last login. Login tests get a fresh AppSession each, a file
 * database behind the coordination service. ServerLogin instead shares one Firebird server,
 * database, reader account and service across its suite; these are built once in SetUpTestSuite
 * and used to check that the server enforces each person's own account and grants. AnswerLogin
 * callbacks can queue the next answer, so a whole run of refusals is scripted before DoLogin is
 * called.
 */
#include "client/admin/AdvFltrEditor.h"
#include "client/app/MainForm.h"
#include "client/output/FmExport.h"
#include "client/output/FmImport.h"
#include "client/core/DB.h"
#include "client/core/Registry.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/DbGrants.h"
#include "client/workspace/MDIData.h"
#include "database/lib/OwnerRole.h"
#include "database/lib/ReaderCommand.h"
#include "foundation/AppConfig.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"
#include "tests/app/AppSession.h"
#include "tests/service/ServiceProcess.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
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
    // A field missing from the card yields nullptr, which the callers assert against.
    TWinCtrl *w = fm->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(field));
    return w ? w->Edit() : nullptr;
}

// Types a text key by key; letters outside ASCII (Cyrillic logins) come as the text of a key event, as a keyboard
// layout sends them.
void TypeText(QWidget *w, const QString &text)
{
    // ASCII characters go as real key clicks. Any other character is sent as a Key_A event
    // carrying that character as its text, so the line edit inserts the character itself rather
    // than "a". For example, each letter of "кладовщик" arrives as a Key_A event with that letter
    // as its text.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_A, QString(c), Qt::NoModifier);
    }
}

// Answers the next login dialog as a person would: types the login and the password and presses Enter (or Esc
// with `cancel`). `then` runs before the key, so that it can set up the answer to what comes next.
void AnswerLogin(const QString &login, const QString &password, std::function<void()> then = {}, bool cancel = false)
{
    // The lambda captures by value because it runs later, when the card opens inside DoLogin,
    // after AnswerLogin has returned.
    OnNextModal([=](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr) << w->metaObject()->className();
        QLineEdit *l = loginEdit(fm, "USR_LOGIN");
        QLineEdit *p = loginEdit(fm, "USR_PAS");
        ASSERT_TRUE(l && p);
        // Select-all then Backspace clears whatever the card filled in, such as a remembered
        // login, before the new text is typed.
        l->selectAll();
        QTest::keyClick(l, Qt::Key_Backspace);
        TypeText(l, login);
        p->selectAll();
        QTest::keyClick(p, Qt::Key_Backspace);
        TypeText(p, password);
        // The next hook must be registered before the key press that submits the card, because
        // that press can lead straight to the next modal.
        if (then)
            then();
        QTest::keyClick(p, cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    // Hidden actions are skipped and separators become "-", so one list comparison checks both the
    // order of items and their grouping.
    for (QAction *a : menu->actions())
        if (a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

bool shown(QMenu *menu)
{
    // A QMenu's visibility in the menu bar is the visibility of its menuAction.
    return menu->menuAction()->isVisible();
}

class Login : public ::testing::Test
{
protected:
    // Google Test builds a new fixture object for each test, so every test gets its own database,
    // service and settings folder.
    AppSession session;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(Login, AWrongPasswordIsRefusedAndTheRightOneOpensTheUsersMenus)
{
    session.AddUser(QStringLiteral("clerk"), QStringLiteral("secret"), {QStringLiteral("ORD"), QStringLiteral("CLIENT")});
    auto form = session.NewForm();
    // The first answer is refused. Its callback queues the correct answer, which the card receives
    // when it reappears.
    AnswerLogin(QStringLiteral("clerk"), QStringLiteral("wrong"),
                [] { AnswerLogin(QStringLiteral("clerk"), QStringLiteral("secret")); });
    form->DoLogin();

    // Exactly one message is expected, because there was only one refusal and the successful
    // sign-in shows nothing.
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
    // RegRead on the form reads the value kept for the database the form is signed into.
    EXPECT_EQ(form->RegRead(QStringLiteral("LastLogin")), QStringLiteral("clerk"));
}

TEST_F(Login, ThreeWrongAnswersOrACancelLeaveOnlyFileAndHelp)
{
    auto form = session.NewForm();
    // The three refusals are admin/x, nobody with no password, and admin/y. Index 3 is therefore
    // the fourth message, the closing information.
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
    // Each menu is checked on its own, and its title is streamed so a failure names the menu.
    for (QMenu *m : {form->miData, form->miService, form->miRep, form->miSettings})
        EXPECT_FALSE(shown(m)) << m->title().toStdString();
    EXPECT_TRUE(form->miLogin->isEnabled());

    // The messages are cleared so the cancelled attempt is judged alone. Pressing Escape must add
    // no message and leave no connection.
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
        // The GUID is kept while the form is alive, to read the per-database registry key after
        // the form is destroyed.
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
        // DoLogin on a form that is already signed in replaces the session without a new form.
        form->DoLogin();
        ASSERT_TRUE(form->Inited());
        EXPECT_EQ(menuTexts(form->miData), QStringList{QStringLiteral("Клиенты")});
        EXPECT_FALSE(shown(form->miSettings));
        EXPECT_EQ(form->LastLogin(), QStringLiteral("clerk"));
    }
    // The form is gone by now, so this reads straight from the registry under VendorName and the
    // database GUID. That shows the last login is stored per database.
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
        // Either the application's focus widget or the card's own focus widget counts as the
        // password field having focus.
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
    // Returns the first data-menu action with exactly that text, or nullptr.
    auto item = [&](const QString &text) -> QAction * {
        for (QAction *a : form->miData->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    ASSERT_NE(item(QStringLiteral("Заказы")), nullptr);
    item(QStringLiteral("Заказы"))->trigger();
    item(QStringLiteral("Клиенты"))->trigger();
    // Choosing Orders a second time must not add a window. The count stays at 2, and the existing
    // Orders window, windows[0], becomes active again.
    item(QStringLiteral("Заказы"))->trigger();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << (dialogs.shown.isEmpty() ? "" : dialogs.shown[0].message.toStdString());
    const auto windows = form->mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(form->mdiArea()->activeSubWindow(), windows[0]);
    EXPECT_EQ(windows[0]->widget()->windowTitle(), QStringLiteral("Заказы"));
    EXPECT_EQ(windows[1]->widget()->windowTitle(), QStringLiteral("Клиенты"));

    // Closing the session closes every subwindow, empties and hides the data menu, and sets the
    // user label to a single space.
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
    // These registrations happen before NewForm, so they are in place when the Clients grid and
    // its toolbar are built.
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
    // Pending events are processed before the subwindows are counted.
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
    // Whatever modal F4 opens is dismissed at once: rejected if it is a QDialog, closed otherwise.
    OnNextModal([&](QWidget *w) {
        opened = true;
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    pn->Grid()->setFocus();
    QTest::keyClick(pn->Grid(), Qt::Key_F4);
    // The hook may run after keyClick returns, so the flag is polled for up to 10 seconds.
    EXPECT_TRUE(WaitFor([&] { return opened; }, 10000));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << (dialogs.shown.isEmpty() ? "" : dialogs.shown[0].message.toStdString());
}

// ---- a database on a server: the person signs in as their own account ----

namespace {

// One Firebird server of the suite's own with the shipped database, its coordination service, the catalog reader
// and two persons with accounts: a store-keeper (Cyrillic login; orders and their lines, clients and goods to read,
// no payments) and a configurator. The desktop's client.ini names only the reader.
class ServerLogin : public ::testing::Test
{
protected:
    // The reader password contains a single quote and Cyrillic letters. It is given to MakeReader
    // and also written into client.ini.
    static inline const QString ReaderPassword = QStringLiteral("чтение 'каталога'");
    static inline const QString KeeperLogin = QStringLiteral("кладовщик");
    // The keeper's password starts with a capital letter. The server test first types it in lower
    // case, and that attempt is refused.
    static inline const QString KeeperPassword = QStringLiteral("Склад 1");
    static inline const QString ConfPassword = QStringLiteral("p-conf");

    // Runs once for the whole suite, in this order: folder, server, database file adopted as
    // main.fdb, owner role, reader and persons, triggers, then the service and client.ini.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        s_server = std::make_unique<FirebirdServer>();
        CreateV20Database(s_dir->filePath(QStringLiteral("v20.fdb")));
        s_server->Adopt(s_dir->filePath(QStringLiteral("v20.fdb")), QStringLiteral("main.fdb"));
        // The role must exist before Owner connects, since Owner attaches with
        // sql_role_name=RDB$ADMIN.
        EnsureOwnerRole(Location(), s_server->params());
        Owner([](TDB &db) {
            MakeReader(db, QStringLiteral("NORVALEX_READER"), ReaderPassword);
            // The keeper's USR_ID is kept to compare with CurrentUserId and to build the expected
            // account name.
            s_keeper = AddPerson(db, KeeperLogin, QStringLiteral("Кладовщик"), KeeperPassword,
                                 {{"ORD", "Full"}, {"ORDLINE", "Full"}, {"CLIENT", "ReadTbl"}, {"GOODS", "ReadTbl"}}, {});
            AddPerson(db, QStringLiteral("conf"), QStringLiteral("Настройщик"), ConfPassword, {{"CLIENT", "Full"}},
                      {QStringLiteral("USR_CONF")});
            // ApplyTriggers runs in its own transaction, after AddPerson has committed both
            // persons.
            db.StartTransaction();
            TDbGrants(db).ApplyTriggers();
            db.CommitTransaction();
        });
        // The service starts only after the database is fully prepared, and it uses the server
        // location rather than a file path.
        s_service = std::make_unique<ServiceProcess>(Location());
        if (!s_service->start())
            ADD_FAILURE() << "coordservice did not start: " << s_service->log().toStdString();
        QFile ini(s_dir->filePath(QStringLiteral("client.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The form finds this file through AppConfig, whose folder SetUp points at s_dir.
        ini.write((QStringLiteral("[Database]\nReaderUser=NORVALEX_READER\nReaderPassword=") + ReaderPassword
                   + QStringLiteral("\n"))
                      .toUtf8());
    }
    static void TearDownTestSuite()
    {
        // Teardown runs in the reverse order of creation: the service stops before the server, and
        // the server before its folder is removed.
        s_service.reset();
        s_server.reset();
        s_dir.reset();
    }

    void SetUp() override
    {
        // Each test gets an empty settings folder of its own, so no test sees another test's last
        // login.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        AppConfig::setConfigDir(s_dir->path());
    }
    // The config folder is reset, so tests run after this suite do not read this client.ini.
    void TearDown() override { AppConfig::setConfigDir(QString()); }

    static QString Location() { return s_server->location(QStringLiteral("main.fdb")); }

    // Work as the database owner (with the administrator role, as the tool works on the server).
    static void Owner(const std::function<void(TDB &)> &AWork)
    {
        TDB db;
        // The role is appended to a copy of the server parameters for this one connection.
        db.Database().setParams(s_server->params() << QStringLiteral("sql_role_name=RDB$ADMIN"));
        db.SetDatabaseName(Location());
        db.Connect();
        AWork(db);
        db.Disconnect();
    }
    static Variant OwnerSel(const QString &ASql)
    {
        Variant v;
        Owner([&](TDB &db) {
            // Returns the first column of the first row of the result.
            auto q = db.CreateIBSQLS();
            q->setSQL(ASql);
            q->execQuery();
            v = q->field(0);
            q->close();
        });
        return v;
    }

    // A person with these levels (table, ACC_SID; all in the data menu, adding allowed) and menu rights, whose
    // account gets the password and the grants of those rights.
    static qint64 AddPerson(TDB &db, const QString &ALogin, const QString &AName, const QString &APassword,
                            const QList<std::pair<const char *, const char *>> &ALevels, const QStringList &ARights)
    {
        db.StartTransaction();
        QStringList fields{QStringLiteral("USR_NAME"), QStringLiteral("USR_LOGIN"), QStringLiteral("USR_PAS")};
        // USR_PAS holds the hash of a fixed text. The password a person types is the one
        // SetPassword gives their account below.
        QList<Variant> values{AName, ALogin, AppSession::Hash(QStringLiteral("x"))};
        for (const QString &r : ARights) {
            fields << r;
            values << 1;
        }
        const qint64 id = db.InsRow(QStringLiteral("USR"), fields, values, true);
        // Each pair becomes one UOA row, with the same level for own and other rows. For example,
        // {"CLIENT", "ReadTbl"} gives read-table access on clients.
        for (const auto &[table, level] : ALevels) {
            const Variant obj = db.SelVals(QStringLiteral("OBJ_ID"), QStringLiteral("OBJ"), {QStringLiteral("OBJ_TABLE")},
                                           {QString::fromLatin1(table)});
            const Variant acc = db.SelVals(QStringLiteral("ACC_ID"), QStringLiteral("ACC"), {QStringLiteral("ACC_SID")},
                                           {QString::fromLatin1(level)});
            db.InsRow(QStringLiteral("UOA"),
                      {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
                       QStringLiteral("OWNACC_ID"), QStringLiteral("UOA_MENU"), QStringLiteral("UOA_ADD")},
                      {id, obj, acc, acc, 1, 1}, true);
        }
        // The grants are made from the rights as committed.
        db.CommitTransaction();
        db.StartTransaction();
        // The account password is set for the new USR_ID in a second transaction, after the rights
        // are committed.
        TDbAccounts(db).SetPassword(id, APassword);
        db.CommitTransaction();
        return id;
    }

    std::unique_ptr<TMainForm> NewForm() const
    {
        RegisterMDIData();
        auto form = std::make_unique<TMainForm>();
        // Unlike AppSession::NewForm, no database parameters are set here; the form gets only the
        // service address and port.
        form->db().ServerAddr = QStringLiteral("127.0.0.1");
        form->db().ServerPort = QString::number(s_service->port());
        return form;
    }

    // The account and role of the form's attachment, as the server sees them.
    static QStringList WhoIsAttached(TMainForm &AForm)
    {
        auto q = AForm.db().CreateIBSQLS();
        // Both names are trimmed, so the comparison is exact.
        q->setSQL(QStringLiteral("select trim(current_user), trim(current_role) from rdb$database"));
        q->execQuery();
        const QStringList who{q->field(0).toString(), q->field(1).toString()};
        q->close();
        return who;
    }

    // A statement on the form's own attachment with the bare Firebird layer; the error text, empty on success.
    static QString RunOn(TMainForm &AForm, const QString &ASql)
    {
        try {
            // With nowait, a lock conflict fails at once instead of blocking the test.
            FbTransaction tr(AForm.db().Database(), {QStringLiteral("write"), QStringLiteral("concurrency"),
                                                     QStringLiteral("nowait")});
            tr.start();
            FbTransactionGuard g(tr);
            FbStatement q(AForm.db().Database(), &tr);
            q.setSQL(ASql);
            q.execQuery();
            q.close();
            g.commit();
            return QString();
        } catch (...) {
            // Every error in the chain is joined with " | ", so a check can find "no permission"
            // at any depth.
            return ErrorChain(std::current_exception()).join(QStringLiteral(" | "));
        }
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<FirebirdServer> s_server;
    static inline std::unique_ptr<ServiceProcess> s_service;
    static inline qint64 s_keeper = 0;
    QTemporaryDir m_settings;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(ServerLogin, TheServerChecksThePasswordAndThePersonWorksAsTheirOwnAccount)
{
    auto form = NewForm();
    AnswerLogin(KeeperLogin, QStringLiteral("склад 1"), [] { AnswerLogin(KeeperLogin, KeeperPassword); });
    form->DoLogin();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Неправильный логин или пароль."));
    ASSERT_TRUE(form->Inited());
    EXPECT_EQ(form->db().CurrentUserId, s_keeper);
    EXPECT_EQ(form->lbLogin->text(), QStringLiteral("Пользователь: Кладовщик"));
    // The expected account is NX, the database's AccTag, an underscore, then the USR_ID. For
    // example, AccTag "ab" with id 2 gives "NXab_2".
    const QString account = QStringLiteral("NX%1_%2")
                                .arg(OwnerSel(QStringLiteral("select trim(INFO_VALUE) from INFO where INFO_SID = 'AccTag'"))
                                         .toString())
                                .arg(s_keeper);
    // The keeper is attached under their own account, with no role.
    EXPECT_EQ(WhoIsAttached(*form), (QStringList{account, QStringLiteral("NONE")}));
    const QStringList menu = menuTexts(form->miData);
    EXPECT_TRUE(menu.contains(QStringLiteral("Заказы")) && menu.contains(QStringLiteral("Клиенты"))) << menu.join(
        QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(menu.contains(QStringLiteral("Платежи")));
    EXPECT_FALSE(shown(form->miSettings));

    // The grids open on the person's attachment (orders read clients through their links, the saved filters
    // their owners through the users' view).
    int windows = 0;
    // Every non-separator item is opened once. The message count must stay at 1, the earlier
    // refusal only.
    for (QAction *a : form->miData->actions())
        if (!a->isSeparator()) {
            a->trigger();
            ++windows;
        }
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->mdiArea()->subWindowList().size(), windows);

    // What the person's grants do not allow the server refuses, whatever program asks.
    for (const char *sql : {"select count(*) from PAYMENT", "select USR_PAS from USR", "update OBJ set OBJ_NAME = "
                                                                                       "OBJ_NAME where OBJ_ID = 1",
                            "update UOA set UOA_ADD = 1"}) {
        // Each statement must be refused by the server itself. The bare layer is used, so no
        // client-side check takes part.
        const QString error = RunOn(*form, QString::fromLatin1(sql));
        EXPECT_TRUE(error.contains(QStringLiteral("no permission"))) << sql << ": " << error.toStdString();
    }

    // An order line posted through the gateway reaches the order's sum by the summary triggers.
    const double sum = OwnerSel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 2")).toDouble();
    TDB &db = form->db();
    db.StartTransaction();
    db.InsRow(QStringLiteral("ORDLINE"),
              {QStringLiteral("ORD_ID"), QStringLiteral("GOODS_ID"), QStringLiteral("ORDLINE_QTY"),
               QStringLiteral("ORDLINE_PRICE"), QStringLiteral("ORDLINE_SUM")},
              {2, OwnerSel(QStringLiteral("select min(GOODS_ID) from GOODS")), 2, 50, 100}, true);
    db.CommitTransaction();
    EXPECT_DOUBLE_EQ(OwnerSel(QStringLiteral("select ORD_SUM from ORD where ORD_ID = 2")).toDouble(), sum + 100);
    db.StartTransaction();
    // The line is removed again because the server database is shared by every test of the suite.
    db.ExecSQL(QStringLiteral("delete from ORDLINE where ORD_ID = 2 and ORDLINE_SUM = 100"), {});
    db.CommitTransaction();
    form->CloseSession(true);
}

TEST_F(ServerLogin, ThreeRefusalsLeaveNobodySignedInAndTheConfiguratorGetsTheAdministratorRole)
{
    auto form = NewForm();
    // The shipped administrator has an empty password: no account, and the server is not even asked.
    AnswerLogin(QStringLiteral("admin"), QString(), [] {
        AnswerLogin(QStringLiteral("никто"), KeeperPassword, [] { AnswerLogin(QStringLiteral("conf"), KeeperPassword); });
    });
    form->DoLogin();
    // The count is three refusals plus the closing information message.
    ASSERT_EQ(dialogs.shown.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialogs.shown[i].message, QStringLiteral("Неправильный логин или пароль."));
    EXPECT_FALSE(form->Inited());
    EXPECT_FALSE(form->db().Connected());

    AnswerLogin(QStringLiteral("conf"), ConfPassword);
    form->DoLogin();
    ASSERT_TRUE(form->Inited());
    // conf holds the USR_CONF right, so the attachment carries RDB$ADMIN and the configuration
    // item shows. Without USR_ACC, the rights item stays hidden.
    EXPECT_EQ(WhoIsAttached(*form).value(1), QStringLiteral("RDB$ADMIN"));
    EXPECT_TRUE(form->miConf->isVisible());
    EXPECT_FALSE(form->miAcc->isVisible());

    // Signing in again starts from the reader: the next person does not inherit the role.
    AnswerLogin(KeeperLogin, KeeperPassword);
    form->DoLogin();
    ASSERT_TRUE(form->Inited());
    // A new sign-in as the keeper drops the role to NONE.
    EXPECT_EQ(WhoIsAttached(*form).value(1), QStringLiteral("NONE"));
    EXPECT_EQ(form->LastLogin(), KeeperLogin);
}

TEST_F(ServerLogin, TheReaderCannotUpgradeAndSendsTheAdministratorToTheServer)
{
    const QString version = QString::number(TDB::DbVersion);
    // Written with the bare layer: the gateway would not open a database that needs an upgrade it cannot make.
    auto setVersion = [](const QString &AVersion) {
        FbDatabase db;
        db.setDatabaseName(Location());
        db.setParams(s_server->params());
        db.open();
        {
            FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
            tr.start();
            FbTransactionGuard g(tr);
            FbStatement q(db, &tr);
            q.setSQL(QStringLiteral("update INFO set INFO_VALUE = :V where INFO_SID = 'dbver'"));
            q.setParam(QStringLiteral("V"), AVersion);
            q.execQuery();
            g.commit();
        }
        db.close();
    };
    // The stored version is set one below TDB::DbVersion, so the database appears to need an
    // upgrade. It is restored right after DoLogin, before any check can stop the test.
    setVersion(QString::number(TDB::DbVersion - 1));
    auto form = NewForm();
    // errorOf captures the text of what DoLogin throws.
    const QString error = errorOf([&] { form->DoLogin(); });
    setVersion(version);
    EXPECT_TRUE(error.contains(QStringLiteral("dbadmin upgrade"))) << error.toStdString();
    EXPECT_FALSE(form->db().Connected());
    // The version is still the restored current value, which shows the reader's attempt changed
    // nothing.
    EXPECT_EQ(OwnerSel(QStringLiteral("select trim(INFO_VALUE) from INFO where INFO_SID = 'dbver'")).toString(),
              version);
}
