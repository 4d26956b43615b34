/*
 * Tests the main window and its helpers with Google Test under the Qt event loop. The areas
 * covered are the menus and the failed login on first show, one MDI child per kind and object, a
 * session that stays open while a child refuses to close, the reminder button, message box titles
 * and buttons, Qt's Russian translations, and placing a form over a control inside the screen.
 * Most tests create ScriptedDialogs first and read the boxes the code showed back from its shown
 * list. Tests that register an mtData factory do so before ShowMDI creates a window of that kind.
 */
#include "client/app/AppSetup.h"
#include "client/app/MainForm.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/MsgDlgBox.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool menuVisible(QMenu *m)
{
    // A menu's presence in the menu bar follows its menuAction, not the menu widget, which stays
    // hidden until it pops up.
    return m->menuAction()->isVisible();
}

} // namespace

TEST(MainForm, StartsWithOnlyFileAndHelpAndShowsTheConnectError)
{
    ScriptedDialogs dialogs;
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Norvalex"));
    EXPECT_TRUE(menuVisible(form.miFile));
    EXPECT_TRUE(menuVisible(form.miHelp));
    for (QMenu *m : {form.miData, form.miService, form.miRep, form.miSettings})
        EXPECT_FALSE(menuVisible(m)) << m->title().toStdString();
    EXPECT_FALSE(form.tbNotice->isVisibleTo(&form));
    EXPECT_EQ(form.miLogin->text(), QStringLiteral("Авторизация..."));
    EXPECT_EQ(form.miAbout->text(), QStringLiteral("О программе"));
    EXPECT_EQ(form.lbLogin->text(), QStringLiteral("Пользователь:"));

    // Shown for the first time, the window starts the login by itself; without a service address it fails and
    // stays in the started state.
    form.show();
    // The login starts from the event loop after show, so the check polls for up to 5000 ms
    // instead of reading at once.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.shown.size(), 1, 5000);
    // Only the start of the message is fixed here; the empty quotes come from the missing service
    // address.
    EXPECT_TRUE(dialogs.shown[0].message.startsWith(QStringLiteral("Не удалось подключиться к серверу \"\".")))
        << dialogs.shown[0].message.toStdString();
    EXPECT_EQ(dialogs.shown[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(form.lbLogin->text(), QStringLiteral(" "));
    EXPECT_TRUE(form.miLogin->isEnabled());
    EXPECT_FALSE(form.Inited());
    EXPECT_FALSE(menuVisible(form.miData));
    // The failed login must leave no override cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // For a look at the window: NORVALEX_GRAB_DIR=/some/dir workspace_tests
    if (qEnvironmentVariableIsSet("NORVALEX_GRAB_DIR"))
        form.grab().save(qEnvironmentVariable("NORVALEX_GRAB_DIR") + QStringLiteral("/mainform.png"));
}

TEST(MainForm, ShowMDIOpensOneWindowPerKindAndObject)
{
    ScriptedDialogs dialogs;
    RegisterMDIFactory(TMDIType::mtData, [](TObj *) { return new TMDI; });
    TMainForm form;
    // The factory registered above ignores its argument, so these addresses only serve as
    // identities for the lookup.
    auto *a = reinterpret_cast<TObj *>(0x1000);
    auto *b = reinterpret_cast<TObj *>(0x2000);
    TMDI *first = form.ShowMDI(a, TMDIType::mtData);
    EXPECT_EQ(first->MDIType, TMDIType::mtData);
    EXPECT_EQ(first->Obj, a);
    // The same kind and object pair returns the existing window, which is why three sub-windows
    // are counted below: first, second and plain.
    EXPECT_EQ(form.ShowMDI(a, TMDIType::mtData), first);
    TMDI *second = form.ShowMDI(b, TMDIType::mtData);
    EXPECT_NE(second, first);
    TMDI *plain = form.ShowMDI(nullptr, TMDIType::mtNone);
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 3);
    EXPECT_EQ(form.ShowMDI(nullptr, TMDIType::mtNone), plain);
    // ERROR_TEXT_OF yields the message of the error the call raises; mtImport is refused here.
    EXPECT_EQ(ERROR_TEXT_OF(form.ShowMDI(nullptr, TMDIType::mtImport)), QStringLiteral("Неизвестный тип MDI-окна."));

    // Closing the session closes every sub-window and resets the user label to a single space.
    form.CloseSession();
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(form.lbLogin->text(), QStringLiteral(" "));
}

// A window that refuses to close while its work runs, as the import window does during an import.
class TBusyMDI : public TMDI
{
public:
    // Starts true, so the window refuses to close until the test clears the flag.
    bool busy = true;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // An ignored close event keeps the window open, which makes CloseSession report failure.
        if (busy)
            event->ignore();
        else
            TMDI::closeEvent(event);
    }
};

TEST(MainForm, AWindowThatRefusesToCloseKeepsTheSessionAndIsNeverFreed)
{
    ScriptedDialogs dialogs;
    RegisterMDIFactory(TMDIType::mtData, [](TObj *) { return new TBusyMDI; });
    TMainForm form;
    QPointer<TMDI> plain = form.ShowMDI(nullptr, TMDIType::mtNone);
    QPointer<TMDI> busy = form.ShowMDI(reinterpret_cast<TObj *>(0x1000), TMDIType::mtData);
    // The refusal keeps both sub-windows, the plain one included, as the count of 2 shows.
    EXPECT_FALSE(form.CloseSession());
    ASSERT_FALSE(busy.isNull());
    EXPECT_EQ(form.mdiArea()->subWindowList().size(), 2);
    // Once its work has stopped, it closes like any other.
    static_cast<TBusyMDI *>(busy.data())->busy = false;
    EXPECT_TRUE(form.CloseSession());
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    // QPointer turns null on deletion, so this proves the plain window was freed and not just
    // hidden.
    EXPECT_TRUE(plain.isNull());
}

TEST(MainForm, NoticeItemCountsAndAlerts)
{
    ScriptedDialogs dialogs;
    TMainForm form;
    // A count with the alert flag gives a red style; count 0 without it clears the style entirely.
    form.NoticeNotify(3, true);
    EXPECT_EQ(form.tbNotice->text(), QStringLiteral("Напоминаний: 3"));
    EXPECT_TRUE(form.tbNotice->styleSheet().contains(QStringLiteral("red")));
    form.NoticeNotify(0, false);
    EXPECT_EQ(form.tbNotice->text(), QStringLiteral("Напоминаний: 0"));
    EXPECT_TRUE(form.tbNotice->styleSheet().isEmpty());
}

TEST(MsgDlgBoxTest, ConfirmationHasRussianButtonsAndTitle)
{
    // The box is built but not shown; with no parent, the unique_ptr owns it.
    std::unique_ptr<QMessageBox> box(
        TMsgDlgBox::Build(QStringLiteral("Удалить?"), TMsgDlgType::mtConfirmation, mbYes | mbNo, nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Подтверждение"));
    QStringList captions;
    for (QAbstractButton *b : box->buttons())
        captions << b->text();
    // Sorted because the button order depends on the platform style.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    std::unique_ptr<QMessageBox> err(TMsgDlgBox::Build(QStringLiteral("x"), TMsgDlgType::mtError, mbOK, nullptr));
    EXPECT_EQ(err->windowTitle(), QStringLiteral("Ошибка"));
    EXPECT_EQ(err->buttons().at(0)->text(), QStringLiteral("OK"));
}

TEST(MsgDlgBoxTest, EveryBoxHasTheSystemsTitleWithRoomForIt)
{
    // Information boxes are titled as the desktop titles them, not with the program's file name; a box with a short
    // question is still wide enough for its whole title beside the window system's buttons.
    const struct
    {
        TMsgDlgType type;
        const char *title;
    } cases[] = {{TMsgDlgType::mtInformation, "Информация"},
                 {TMsgDlgType::mtConfirmation, "Подтверждение"},
                 {TMsgDlgType::mtWarning, "Внимание"},
                 {TMsgDlgType::mtError, "Ошибка"}};
    for (const auto &c : cases) {
        std::unique_ptr<QMessageBox> box(
            TMsgDlgBox::Build(QStringLiteral("Да?"), c.type, mbYes | mbNo, nullptr));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.title));
        box->show();
        QApplication::processEvents();
        // Measured in the MDI title bar font; the extra 150 pixels leave room for the window
        // buttons, so a 100-pixel title needs a box at least 250 wide.
        const int title = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box->windowTitle());
        EXPECT_GE(box->width(), title + 150) << c.title << " " << box->width();
        box->hide();
    }
    // ProgramTitle returns a reference, so assigning it sets the mtCustom title; it is cleared
    // afterwards so later tests in the process are unaffected.
    TMsgDlgBox::ProgramTitle() = QStringLiteral("Norvalex Platform");
    EXPECT_EQ(TMsgDlgBox::Title(TMsgDlgType::mtCustom), QStringLiteral("Norvalex Platform"));
    TMsgDlgBox::ProgramTitle().clear();
}

TEST(MainForm, QtsOwnDialogsSpeakRussian)
{
    // The file dialog, the colour dialog and the standard buttons are Qt's own: their texts come from Qt's
    // translations (the qt6-translations-l10n package).
    ASSERT_TRUE(LoadQtTranslations(*qApp));
    EXPECT_TRUE(QCoreApplication::translate("QColorDialog", "&Basic colors").contains(QStringLiteral("Основные цвета")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QFileDialog dlg(nullptr, QStringLiteral("Файл"));
    // A non-native dialog builds real child buttons that findChildren can see.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    QStringList buttons;
    for (QAbstractButton *b : dlg.findChildren<QAbstractButton *>())
        buttons << b->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Отмена"))) << buttons.join(QLatin1Char('|')).toStdString();
}

TEST(CenterFormTest, CentresOverTheControlAndStaysInsideTheWorkArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget over;
    over.setGeometry(area.left() + 100, area.top() + 100, 200, 100);
    over.show();
    QWidget form;
    form.resize(100, 50);
    CenterForm(&over, &form);
    // Compared in tens of pixels to tolerate small frame offsets, e.g. 203 and 207 both give 20.
    EXPECT_EQ(form.frameGeometry().center().x() / 10, over.frameGeometry().center().x() / 10);

    // Centring over a control this close to the corner would put the form past the edge.
    over.move(area.right() - 50, area.bottom() - 20); // near the corner: pushed back inside
    CenterForm(&over, &form);
    EXPECT_LE(form.frameGeometry().right(), area.right());
    EXPECT_LE(form.frameGeometry().bottom(), area.bottom());

    QWidget huge;
    // Twice the work area forces CenterForm to shrink the widget as well as move it.
    huge.resize(area.width() * 2, area.height() * 2);
    CenterForm(&over, &huge);
    EXPECT_LE(huge.frameGeometry().width(), area.width());
    EXPECT_GE(huge.frameGeometry().left(), area.left());
    EXPECT_GE(huge.frameGeometry().top(), area.top());
}

// A close whose tear-down fails shows the error; destroying the window afterwards tears down what is left and
// meets the same error again, which must not end the process.
TEST(MainForm, DestroyingTheWindowAfterAFailedCloseKeepsTheProcessAlive)
{
    struct FailingCatalog : TCatalog
    {
        void Load() override {}
        // Every clear raises, so each tear-down of the catalog fails.
        void Clear() override { RaiseErr(QStringLiteral("Каталог не освобождён.")); }
    };
    ScriptedDialogs dialogs;
    auto form = std::make_unique<TMainForm>();
    form->db().SetCatalog(std::make_unique<FailingCatalog>());
    // After Load the database reports Loaded; the close then calls Clear, which fails, so it stays
    // loaded.
    form->db().Load();
    form->close();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Каталог не освобождён."));
    EXPECT_TRUE(form->db().Loaded());
    // Destruction tears down again and hits the same error; the count staying at 1 shows no second
    // box and no abort.
    form.reset();
    EXPECT_EQ(dialogs.shown.size(), 1);
}
