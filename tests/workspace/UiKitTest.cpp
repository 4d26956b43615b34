/*
 * Tests for the workspace widget kit: the bottom button strip, the toolbar and its filter submenu,
 * the page control, the splitter, title and grid helpers, the image list, tool icons, and dialog
 * flags and centering. Most tests build widgets on a host QWidget or on a form from FormNew, show
 * it, let Qt process events, then check geometry, captions, visibility or the callbacks that ran.
 * Input for modal forms is queued on a zero-delay timer so it arrives inside the loop that
 * ShowModal starts. When NORVALEX_GRAB_DIR is set, several tests also save screenshots there as
 * PNG files.
 */
#include "client/workspace/CenterForm.h"
#include "client/workspace/Form.h"
#include "client/workspace/ImageList.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/ToolIcons.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"
#include "foundation/ExceptionPos.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Writes nothing unless NORVALEX_GRAB_DIR is set; with it set, name "pagecon" is saved as
// <dir>/pagecon.png.
void grab(QWidget *w, const char *name)
{
    if (qEnvironmentVariableIsSet("NORVALEX_GRAB_DIR"))
        w->grab().save(qEnvironmentVariable("NORVALEX_GRAB_DIR") + QLatin1Char('/') + QLatin1String(name) +
                       QStringLiteral(".png"));
}

// Presses a key in the form once its modal loop runs; returns the modal result.
int pressInModal(TForm *form, Qt::Key key)
{
    // The timer fires only once control is back in an event loop, which is the modal loop started
    // on the next line; a key sent directly would arrive before any loop exists. Because the form
    // is the timer's context, the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, form, [form, key] { QTest::keyClick(form, key); });
    return form->ShowModal();
}

} // namespace

// Buttons are 72x25 at y 8, stepping 80 px leftwards from the right edge: Cancel at 400-80=320, OK
// at 240. Widening the host to 500 moves Cancel to 420, so placement follows the strip's width.
TEST(PnBotBtnsTest, ThreeButtonsPlacedFromTheRight)
{
    QWidget host;
    host.resize(400, 200);
    auto *strip = new TPnBotBtns(&host);
    strip->AddButton(QStringLiteral("Очистить"), nullptr, 2, TBotBtnType::bbtClear);
    strip->AddOkCancel(nullptr, nullptr);
    host.show();
    EXPECT_EQ(strip->height(), 41);
    EXPECT_EQ(strip->minimumWidth(), 248);
    EXPECT_EQ(strip->width(), 400);
    TBotBtn *cancel = strip->GetButton(TBotBtnType::bbtCancel);
    TBotBtn *ok = strip->GetButton(TBotBtnType::bbtOk);
    EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(ok->text(), QStringLiteral("ОК"));
    EXPECT_EQ(cancel->geometry(), QRect(400 - 80, 8, 72, 25));
    EXPECT_EQ(ok->geometry(), QRect(400 - 160, 8, 72, 25));
    EXPECT_TRUE(ok->isDefault());
    host.resize(500, 200);
    // Lets the resize reach the strip and its relayout run before positions are read.
    QApplication::processEvents();
    EXPECT_EQ(cancel->x(), 500 - 80);
    EXPECT_EQ(strip->GetButton(TBotBtnType::bbtClose), nullptr);
}

// With only a Close button both Enter and Esc end the dialog with mrOk and run the callback once;
// with OK and Cancel, Esc gives mrCancel and Enter mrOk, on the same form shown twice.
TEST(PnBotBtnsTest, EnterAndEscCloseACloseDialogWithOk)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // A fresh form and counter for each key, so a count of 1 means exactly one call per key
        // press.
        std::unique_ptr<TForm> form(FormNew(true));
        auto *strip = new TPnBotBtns(form.get());
        int clicks = 0;
        strip->AddClose([&](QObject *) { ++clicks; });
        form->resize(300, 100);
        EXPECT_EQ(pressInModal(form.get(), key), mrOk);
        EXPECT_EQ(clicks, 1);
    }
    std::unique_ptr<TForm> form(FormNew(true));
    auto *strip = new TPnBotBtns(form.get());
    strip->AddOkCancel(nullptr, nullptr);
    EXPECT_EQ(pressInModal(form.get(), Qt::Key_Escape), mrCancel);
    EXPECT_EQ(pressInModal(form.get(), Qt::Key_Return), mrOk);
}

TEST(PnBotBtnsTest, FailingOkKeepsTheDialogOpenAndShowsTheMessage)
{
    // dialogs records every message the code shows, in order, so nothing blocks the modal loop.
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm> form(FormNew(true));
    auto *strip = new TPnBotBtns(form.get());
    int attempts = 0;
    strip->AddOkCancel([&](QObject *) {
        // Only the first OK raises, which is why attempts ends at 2 and the OK message is shown
        // once.
        if (++attempts == 1)
            RaiseErr(QStringLiteral("Заполните поле."));
    }, nullptr);
    TBotBtn *clear = strip->AddButton(QStringLiteral("Очистить"), [](QObject *) { RaiseErr(QStringLiteral("нет")); }, 2,
                                      TBotBtnType::bbtClear);
    // All three clicks run in one callback inside the modal loop; a raising handler must leave the
    // form visible, and its message is recorded instead.
    QTimer::singleShot(0, form.get(), [&] {
        clear->click();                                   // shown, the form stays
        strip->GetButton(TBotBtnType::bbtOk)->click();    // raises: shown, the form stays
        EXPECT_TRUE(form->isVisible());
        strip->GetButton(TBotBtnType::bbtOk)->click();    // succeeds: closes with OK
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(attempts, 2);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("нет"));
    EXPECT_EQ(dialogs.shown[1].message, QStringLiteral("Заполните поле."));
}

// GetByBtnType searches depth-first, so btOther finds the filter submenu's "Сбросить" before the
// top-level "Ещё" added later; a trigger calls the bar's OnBtnClick before the item's own handler.
TEST(MyToolBarTest, FindsItemsDepthFirstAndCallsBarThenItem)
{
    QWidget host;
    auto *bar = new TMyToolBar(&host);
    QStringList calls;
    bar->OnBtnClick = [&](QObject *s) { calls << QStringLiteral("bar:") + static_cast<QAction *>(s)->text(); };
    TMyToolBtn *add = bar->AddBtn(TBtnType::btAdd, QStringLiteral("Добавить"),
                                  [&](QObject *s) { calls << QStringLiteral("item:") + static_cast<QAction *>(s)->text(); });
    // Passing true adds an advanced filter entry to the submenu; with false, as on bar2 below,
    // GetByBtnType finds none.
    TMyToolBtn *fltr = bar->AddBtnFltr(nullptr, nullptr, nullptr, true);
    bar->AddBtn(TBtnType::btOther, QStringLiteral("Ещё"), nullptr);
    EXPECT_EQ(bar->GetByBtnType(TBtnType::btFltr), fltr);
    TMyToolBtn *adv = bar->GetByBtnType(TBtnType::btAdvFltr);
    ASSERT_NE(adv, nullptr);
    EXPECT_EQ(adv->text(), QStringLiteral("Сложный фильтр..."));
    EXPECT_EQ(bar->GetByBtnType(TBtnType::btOther)->text(), QStringLiteral("Сбросить")); // inside the submenu first
    EXPECT_EQ(bar->GetByBtnType(TBtnType::btCount), nullptr);
    EXPECT_EQ(fltr->Items.size(), 3);
    EXPECT_EQ(fltr->Items.at(2)->BtnType, TBtnType::btSep);

    add->trigger();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("bar:Добавить"), QStringLiteral("item:Добавить")}));
    // Disabling the bar disables each button too, not just the container.
    bar->SetEnabled(false);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(bar->isEnabled());

    QWidget plain;
    auto *bar2 = new TMyToolBar(&plain);
    bar2->AddBtnFltr(nullptr, nullptr, nullptr, false);
    EXPECT_EQ(bar2->GetByBtnType(TBtnType::btAdvFltr), nullptr);
}

// Adding sheets leaves the first one visible and fires no OnChange; only showing another sheet
// fires it, once.
TEST(PageConTest, AddingSheetsKeepsTheFirstVisibleWithoutOnChange)
{
    QWidget host;
    host.resize(300, 200);
    auto *pc = new TPageCon(&host, 0);
    SetAlign(pc, TAlign::alClient);
    int changes = 0;
    pc->OnChange = [&] { ++changes; };
    TTabSh *a = pc->AddTabSh(QStringLiteral("Первая"));
    TTabSh *b = pc->AddTabSh(QStringLiteral("Вторая"));
    TTabSh *c = pc->AddTabSh(QStringLiteral("Третья"));
    host.show();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(pc->Count(), 3);

    c->Show();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(pc->ActiveTabSh(), c);

    // Moving c to index 0 shifts a from 0 to 1 while c keeps its caption.
    c->SetIndex(0);
    EXPECT_EQ(c->Index(), 0);
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(c->Caption(), QStringLiteral("Третья"));
    grab(&host, "pagecon");
    // Deleting a sheet widget directly removes it from the control, so Count drops from 3 to 2.
    delete b;
    EXPECT_EQ(pc->Count(), 2);
    pc->Clear();
    EXPECT_EQ(pc->Count(), 0);
}

TEST(UiKitHelpers, SplitterAlignmentsTitleAndGrid)
{
    QWidget host;
    host.resize(400, 300);
    // A splitter needs a side to resize; alClient is refused with this exact error text.
    EXPECT_EQ(ERROR_TEXT_OF(SplitterCreate(&host, TAlign::alClient, 0)),
              QStringLiteral("SplitterCreate: Неправильный параметр для разделителя."));
    auto *title = TWinTitle::CreateAll(&host, QStringLiteral("Клиенты"));
    // The caption gets one leading space.
    EXPECT_EQ(title->text(), QStringLiteral(" Клиенты"));
    EXPECT_EQ(title->font().pointSize(), 10);
    auto *left = new TSPanel(&host, TAlign::alLeft, beRight, 0);
    left->resize(120, 10);
    TSplitter *split = SplitterCreate(&host, TAlign::alLeft, 200);
    TVT *grid = VTCreate(&host, TVT::vkGrid, TAlign::alClient, 0);
    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Название"), QStringLiteral("Город")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("ООО Ромашка")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("Тверь")));
    grid->setModel(&model);
    host.show();
    QApplication::processEvents();
    // Expected docking: the title spans the top, the left panel sits at x 0 with width 120, the 3
    // px splitter at 120, and the grid fills from 123 below the title.
    EXPECT_EQ(title->geometry().top(), 0);
    EXPECT_EQ(left->x(), 0);
    EXPECT_EQ(left->width(), 120);
    EXPECT_EQ(split->x(), 120);
    EXPECT_EQ(split->width(), 3);
    EXPECT_EQ(grid->x(), 123);
    EXPECT_EQ(grid->y(), title->height());
    EXPECT_TRUE(grid->header()->isVisible());
    EXPECT_FALSE(grid->rootIsDecorated());

    // Dragging the splitter resizes the panel docked before it.
    QTest::mousePress(split, Qt::LeftButton, {}, QPoint(1, 10));
    // Built by hand so the move carries LeftButton in its buttons mask, which a drag needs;
    // pressing at x 1 and moving to x 41 is a 40 px drag, so the panel grows 120 to 160 and the
    // grid starts at 163.
    QMouseEvent move(QEvent::MouseMove, QPointF(41, 10), split->mapToGlobal(QPointF(41, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(split, &move);
    QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(41, 10));
    EXPECT_EQ(left->width(), 160);
    EXPECT_EQ(grid->x(), 163);
    grab(&host, "uikit");

    std::unique_ptr<TForm> exp(ExportFormNew());
    EXPECT_EQ(exp->windowTitle(), QStringLiteral("Экспорт"));
    // The export form opens at a fixed 384x78.
    EXPECT_EQ(exp->size(), QSize(384, 78));
}

TEST(ImageListTest, EveryIndexHasItsOwnPicture)
{
    // A contact sheet of 20 px cells, each 16 px picture drawn 2 px in from its cell's corner,
    // saved three times larger if grabbing is on.
    QPixmap strip(ImageList::Count * 20, 20);
    strip.fill(Qt::white);
    QPainter p(&strip);
    QSet<qint64> seen;
    for (int i = 0; i < ImageList::Count; ++i) {
        const QPixmap pm = ImageList::Pixmap(i);
        ASSERT_FALSE(pm.isNull()) << i;
        EXPECT_EQ(pm.size(), QSize(16, 16));
        const QImage img = pm.toImage();
        // The raw pixel bytes are hashed; equal pictures hash alike, so a set as large as Count
        // shows every index gave distinct pixels.
        seen.insert(qHash(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()))));
        p.drawPixmap(i * 20 + 2, 2, pm);
    }
    p.end();
    EXPECT_EQ(seen.size(), ImageList::Count); // no two indices share a picture
    // The first index past the end gives a null pixmap rather than reusing a picture.
    EXPECT_TRUE(ImageList::Pixmap(ImageList::Count).isNull());
    if (qEnvironmentVariableIsSet("NORVALEX_GRAB_DIR"))
        strip.scaled(strip.size() * 3).save(qEnvironmentVariable("NORVALEX_GRAB_DIR") + QStringLiteral("/icons.png"));
}

TEST(MyToolBarTest, ButtonsShowTheirRolesPictureAndANarrowBarShowsPicturesAlone)
{
    // Every role with a meaning of its own has its own picture; btOther and separators have none.
    QSet<qint64> seen;
    int pictured = 0;
    // Walks the types numerically from 0 through btOpen, hashing each non-null fallback rendered
    // at 16x16.
    for (int t = 0; t <= int(TBtnType::btOpen); ++t) {
        const auto type = TBtnType(t);
        const QIcon icon = ToolIcons::Fallback(type);
        if (type == TBtnType::btOther || type == TBtnType::btSep) {
            EXPECT_TRUE(icon.isNull()) << t;
            continue;
        }
        ASSERT_FALSE(icon.isNull()) << t;
        const QImage img = icon.pixmap(16, 16).toImage();
        seen.insert(qHash(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()))));
        ++pictured;
        // Icon must also return a picture for each such type, besides the fallback.
        EXPECT_FALSE(ToolIcons::Icon(type).isNull()) << t;
    }
    EXPECT_EQ(seen.size(), pictured);

    QWidget host;
    host.resize(700, 60);
    auto *bar = new TMyToolBar(&host);
    for (auto [type, caption] : {std::pair{TBtnType::btAdd, "Добавить"}, std::pair{TBtnType::btEdit, "Изменить"},
                                 std::pair{TBtnType::btDel, "Удалить"}, std::pair{TBtnType::btReopen, "Обновить"}})
        bar->AddBtn(type, QString::fromUtf8(caption), nullptr);
    TMyToolBtn *fltr = bar->AddBtnFltr(nullptr, nullptr, nullptr, false);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    auto *del = qobject_cast<QToolButton *>(bar->widgetForAction(bar->GetByBtnType(TBtnType::btDel)));
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->icon().isNull());
    EXPECT_EQ(del->text(), QStringLiteral("Удалить"));
    grab(&host, "toolbar_wide");

    // Too narrow for the captions: pictures alone, every button still on the bar, captions as tool tips.
    host.resize(bar->sizeHint().width() - 40, 60);
    QApplication::processEvents();
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(del->isVisible());
    EXPECT_EQ(del->toolTip(), QStringLiteral("Удалить"));
    // The filter's own QToolButton follows the bar's style, not just the plain actions.
    EXPECT_EQ(fltr->Button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    grab(&host, "toolbar_narrow");
    host.resize(700, 60);
    QApplication::processEvents();
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // A marked button reads differently: bold caption and its own picture.
    const QImage plain = fltr->icon().pixmap(16, 16).toImage();
    // The second argument becomes the tool tip; unmarking below omits it.
    fltr->SetMarked(true, QStringLiteral("включён"));
    EXPECT_TRUE(fltr->Button->font().bold());
    EXPECT_NE(fltr->icon().pixmap(16, 16).toImage(), plain);
    EXPECT_NE(fltr->Button->icon().pixmap(16, 16).toImage(), plain);
    EXPECT_EQ(fltr->toolTip(), QStringLiteral("включён"));
    fltr->SetMarked(false);
    EXPECT_FALSE(fltr->Button->font().bold());
}

// Dialogs keep the close button and system menu but drop minimise and maximise.
TEST(FormTest, DialogsOfferNeitherMinimiseNorMaximiseAndStayOnTheScreen)
{
    std::unique_ptr<TForm> f(FormNew(true));
    const Qt::WindowFlags flags = f->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);

    // A dialog as tall as the screen, not yet shown (its frame unknown): its bottom, where the buttons are, stays
    // on the screen with room left for a title bar above it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget over;
    // The anchor sits 150 px above the screen's bottom, so centering a screen-tall dialog on it
    // would push it off-screen unless CenterForm clamps it.
    over.setGeometry(area.left() + 50, area.bottom() - 150, 300, 100);
    over.show();
    f->resize(400, area.height());
    CenterForm(&over, f.get());
    EXPECT_GE(f->y(), area.top());
    EXPECT_LE(f->geometry().bottom(), area.bottom());
    // At least 16 px must remain above the dialog for a title bar.
    EXPECT_GE(area.height() - f->height(), 16) << "no room for the title bar";
}
