/*
 * Tests the record card form against a real engine database. The tests cover layout as stored,
 * room for captions, the splitter and size snapping, titles and read-only rules in each mode,
 * saving and cancelling from the keyboard, mandatory checks on hidden tabs, and the user card's
 * password handling. Before each test the fixture sets a Russian default locale and loads the
 * administrator's rights; after it, the locale is restored. ScriptedDialogs answers every message
 * box, so no test waits for a person. Modal runs go through runModal, whose timers drive the card
 * and close it if it stays open.
 */
#include "client/catalog/Crd.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/AutoViewCrd.h"
#include "client/engine/Rec.h"
#include "client/core/LocalFormat.h"
#include "client/workspace/DatePicker.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/FmCrdUsr.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinCtrlObjEditBtn.h"
#include "client/workspace/WinCtrlPas.h"
#include "foundation/DateSerial.h"
#include "tests/engine/EngineDb.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Saves a screenshot only when NORVALEX_GRAB_DIR is set, as that folder plus name plus .png.
// Otherwise it does nothing, so the tests behave the same either way.
void grab(QWidget *w, const char *name)
{
    if (qEnvironmentVariableIsSet("NORVALEX_GRAB_DIR"))
        w->grab().save(qEnvironmentVariable("NORVALEX_GRAB_DIR") + QLatin1Char('/') + QLatin1String(name) +
                       QStringLiteral(".png"));
}

class FmCrdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current default locale is kept so that TearDown can put it back for later tests.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The administrator's rights, as the login loads them.
        ObjList().LoadUOA(e.db.CurrentUserId, Variant::null());
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

    TObj *obj(const char *table) { return e.Obj(QString::fromLatin1(table)); }
    // The smallest ORD_ID, so every call within one test names the same order as long as no order
    // is added or removed.
    qint64 anyOrder() { return e.Value(QStringLiteral("select min(ORD_ID) from ORD")).toInt(); }

    // Runs the form modally; AInside runs once the modal loop is up.
    // A failed check inside closes the card, so that the test ends with its failure instead of waiting.
    // A card still open a moment after AInside is a failure (with the last message shown): it is closed, so that
    // the test ends instead of waiting.
    bool runModal(TFmCrd *fm, const std::function<void()> &AInside)
    {
        // A zero-delay timer fires only after Execute has entered its modal loop, so AInside acts
        // on a card that is already shown.
        QTimer::singleShot(0, fm, [this, fm, AInside] {
            AInside();
            // This check is armed only after AInside returns; if AInside already closed the card,
            // it returns at once.
            QTimer::singleShot(200, fm, [this, fm] {
                if (!fm->isVisible())
                    return;
                ADD_FAILURE() << "the card stayed open; last message: "
                              << (dialogs.shown.isEmpty() ? std::string("none")
                                                          : dialogs.shown.last().message.toStdString());
                // Rejecting ends Execute, so runModal returns and the test goes on to its own
                // checks instead of hanging.
                fm->done(QDialog::Rejected);
            });
        });
        // Returns Execute's result; the tests below expect true after a save and false after a
        // cancel.
        return fm->Execute(nullptr);
    }

    QLocale m_locale;
    // Members are destroyed in reverse order: dialogs goes first and restores the previous
    // message-box handler, then the engine database.
    EngineDb e;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(FmCrdTest, CardIsBuiltAsStored)
{
    // In cmEdit mode, setting a record id loads that order's values into the controls.
    auto fm = CrdCreate(obj("ORD"), cmEdit);
    fm->Init();
    fm->SetRecId(anyOrder());
    TCrd *crd = fm->Crd();
    EXPECT_EQ(crd->Name(), QStringLiteral("Заказ"));
    // The title is the card's name followed by the mode in brackets.
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Заказ (изменение)"));
    TPnCtrl *pn = fm->PnCtrl();
    // ORD_NUM: control at 168,8 296×21, label at 8,12.
    TWinCtrl *num = pn->GetWinCtrlByField(QStringLiteral("ORD_NUM"));
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num->WinControl()->geometry(), QRect(168, 8, 296, 21));
    EXPECT_EQ(num->LabelControl()->pos(), QPoint(8, 12));
    EXPECT_EQ(num->LabelControl()->text(), QStringLiteral("Номер:"));
    // The control's value is compared with the same column read straight from the database for the
    // same order.
    EXPECT_EQ(num->Value().toString(), e.Value(QStringLiteral("select ORD_NUM from ORD where ORD_ID = ") +
                                               QString::number(anyOrder()))
                                           .toString());
    EXPECT_EQ(pn->GetWinCtrlByField(QStringLiteral("ORD_DATE"))->WinControl()->geometry(), QRect(168, 30, 296, 21));
    // CLIENT_ID is a link field, so its control must be the kind that has an object-edit button.
    EXPECT_NE(dynamic_cast<TWinCtrlObjEditBtn *>(pn->GetWinCtrlByField(QStringLiteral("CLIENT_ID"))), nullptr);
    // With detail books: splitter, the detail area of the stored height, the strip without its line.
    ASSERT_NE(fm->WinDetBk(), nullptr);
    ASSERT_NE(fm->Sp(), nullptr);
    EXPECT_EQ(fm->width(), int(crd->Width()));
    // The expected height is HeightAtr + 41 + HeightDet + 3; for example, stored heights of 100
    // and 150 give 294.
    EXPECT_EQ(fm->height(), int(crd->HeightAtr()) + 41 + int(crd->HeightDet()) + 3);
    fm->show();
    // Child panel sizes settle only after the shown form has processed its layout events, so the
    // checks on pn and HeightDet come after this call.
    QApplication::processEvents();
    EXPECT_EQ(pn->height(), int(crd->HeightAtr()));
    EXPECT_EQ(fm->HeightDet(), int(crd->HeightDet()));
    grab(fm.get(), "card_order");
    fm->hide();
}

TEST_F(FmCrdTest, CaptionsNeverCoverTheirControls)
{
    // Long captions ("Название во множественном числе" on the object card) get room: their controls move right and
    // the card widens; cards whose captions fit stay as stored.
    const struct
    {
        // The catalog table whose card is built.
        const char *table;
        // Whether the shown card must end up wider than its stored width.
        bool widens;
    } cases[] = {{"OBJ", true}, {"FLD", false}, {"ORD", false}, {"CLIENT", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        auto fm = CrdCreate(obj(c.table), cmEdit);
        fm->Init();
        fm->show();
        QApplication::processEvents();
        // Walks the control tree depth-first; std::function is used so that the lambda can call
        // itself.
        std::function<void(TWinCtrl *)> check = [&](TWinCtrl *AParent) {
            for (int i = 0; i < AParent->Count(); ++i) {
                TWinCtrl *w = AParent->Items(i);
                QLabel *l = w->LabelControl();
                QWidget *ctl = w->WinControl();
                // Plain label controls are skipped. Only visible captions that share a parent with
                // their control are compared, because both positions are in that parent's
                // coordinates.
                if (l && ctl && w->CtrlType() != ctLabel && l->isVisible() && ctl->parentWidget() == l->parentWidget()) {
                    const QRect lr(l->pos(), l->sizeHint()), cr = ctl->geometry();
                    // A caption is checked only when it overlaps its control vertically and starts
                    // to its left. Its right edge, taken from sizeHint, must then end before the
                    // control starts: a caption at x 8 that is 200 wide ends at 207, so its
                    // control must start at 208 or later.
                    if (lr.top() < cr.bottom() && lr.bottom() > cr.top() && lr.left() < cr.left()) {
                        EXPECT_LT(lr.right(), cr.left()) << l->text().toStdString();
                    }
                    // Every control must also fit inside the panel's width, so a control that was
                    // moved right shows up here if the card did not grow with it.
                    EXPECT_LE(cr.right(), fm->PnCtrl()->width()) << l->text().toStdString();
                }
                // Children are walked after each control, so controls inside containers are
                // checked too.
                check(w);
            }
        };
        check(fm->PnCtrl()->RootWinCtrl());
        // OBJ must grow beyond its stored width; the others must keep it.
        EXPECT_EQ(fm->width() > int(fm->Crd()->Width()), c.widens) << fm->width();
        grab(fm.get(), (QStringLiteral("card_captions_") + QString::fromLatin1(c.table)).toLatin1().constData());
        fm->hide();
    }
}

// Not a fixture test: UserObjects supplies its own database, so rights are loaded by hand once the
// object exists.
TEST(FmCrdNewRecord, AnEmptyDateOfANewRecordIsTickedByItsBox)
{
    // An object made in the configurator, its card made for it; a new record: each date box ticks with one click
    // and the record takes the common clock's day.
    UserObjects u;
    ScriptedDialogs dialogs;
    const qint64 proj = u.AddObj(QStringLiteral("PROJ"), QStringLiteral("Проект"));
    const qint64 flds[] = {
        u.AddFld(proj, QStringLiteral("PROJ_NAME"), QStringLiteral("Str"), QStringLiteral("Название"), 50),
        u.AddFld(proj, QStringLiteral("PROJ_START"), QStringLiteral("Date"), QStringLiteral("Начало")),
        u.AddFld(proj, QStringLiteral("PROJ_DUE"), QStringLiteral("DateTime"), QStringLiteral("Срок"))};
    // The card the configurator makes for a new object.
    if (!DB().ActiveTransaction())
        DB().StartTransaction();
    // The card rows written here go into the transaction opened just above and are made visible by
    // u.Commit.
    AutoViewCrd::Create(proj, QStringLiteral("Проект"));
    for (const qint64 fld : flds)
        AutoViewCrd::AddFld(fld, nullptr);
    u.Commit();
    // Rights are reloaded after the commit so that they cover the new object.
    ObjList().LoadUOA(u.db.CurrentUserId, Variant::null());
    auto fm = CrdCreate(u.Catalog().GetObjById(proj), cmAdd);
    fm->Init();
    // The default values leave both dates empty, so both boxes start unticked, as checked below.
    fm->SetDefaultValues(nullptr, Variant::null());
    fm->show();
    QApplication::processEvents();
    for (const char *field : {"PROJ_START", "PROJ_DUE"}) {
        SCOPED_TRACE(field);
        TWinCtrl *w = fm->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(field));
        ASSERT_NE(w, nullptr);
        auto *picker = qobject_cast<TDatePicker *>(w->WinControl());
        ASSERT_NE(picker, nullptr);
        EXPECT_FALSE(picker->Checked());
        EXPECT_TRUE(w->Value().isNull());
        // Clicked where a user clicks: on the box as the card shows it.
        const QPoint at = picker->CheckBox()->mapTo(fm.get(), picker->CheckBox()->rect().center());
        QWidget *hit = fm->childAt(at);
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(fm.get(), at));
        EXPECT_TRUE(picker->Checked()) << hit->metaObject()->className();
        EXPECT_FALSE(w->Value().isNull());
        // The stored day must equal u.Now, the test's common clock.
        EXPECT_EQ(DateSerial::toDate(fm->PnCtrl()->Rec()->RecItemByFld(w->Fld())->Value().toDateTime()), u.Now.date());
    }
    fm->hide();

    // Another new record: a date typed into the empty box shows as a value while it is typed, not grey until the
    // box is left, and leaving it ticks the box with the typed day.
    auto typed = CrdCreate(u.Catalog().GetObjById(proj), cmAdd);
    typed->Init();
    typed->SetDefaultValues(nullptr, Variant::null());
    typed->show();
    typed->activateWindow();
    // The keystrokes below need an active window; the test stops here if the window never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(typed.get()));
    TWinCtrl *start = typed->PnCtrl()->GetWinCtrlByField(QStringLiteral("PROJ_START"));
    auto *picker = qobject_cast<TDatePicker *>(start->WinControl());
    ASSERT_NE(picker, nullptr);
    const QColor normal = picker->palette().color(QPalette::Text);
    EXPECT_NE(picker->Editor()->palette().color(QPalette::Text), normal) << "an empty date is shown dimmed";
    picker->Editor()->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(picker->Editor(), Qt::LeftButton);
    // Typed the way the user's regional settings write dates.
    QTest::keyClicks(picker->Editor(),
                     LocalFormat::Settings::current().locale.toString(QDate(2024, 3, 15), picker->DisplayFormat()));
    // The typed text comes from the current regional locale and the picker's display format, so it
    // matches whatever the settings are; while it is being typed, the editor must already use the
    // normal text colour.
    EXPECT_EQ(picker->Editor()->palette().color(QPalette::Text), normal);
    // Tab leaves the editor, and leaving it is what must tick the box with the typed day.
    QTest::keyClick(picker->Editor(), Qt::Key_Tab);
    EXPECT_TRUE(picker->Checked()) << dialogs.Messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(DateSerial::toDate(typed->PnCtrl()->Rec()->RecItemByFld(start->Fld())->Value().toDateTime()),
              QDate(2024, 3, 15));
    // The streamed message is built only on failure, when shown holds at least one box.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.last().message.toStdString();
    typed->hide();
}

TEST_F(FmCrdTest, CardWithoutDetailLinksHasNoSplitter)
{
    // PAYMENT has no detail links, so no splitter or detail book is made and the height is
    // HeightAtr + 41 alone.
    auto fm = CrdCreate(obj("PAYMENT"), cmAdd);
    fm->Init();
    EXPECT_EQ(fm->Sp(), nullptr);
    EXPECT_EQ(fm->WinDetBk(), nullptr);
    EXPECT_EQ(fm->height(), int(fm->Crd()->HeightAtr()) + 41);
    // Without details, the bottom strip shows its line.
    EXPECT_TRUE(fm->PnBotBtns()->ShowLine());
    EXPECT_EQ(fm->windowTitle(), obj("PAYMENT")->Name() + QStringLiteral(" (добавление)"));

    // Resizing keeps whole rows of 22 plus 16 in the control area and the width at multiples of 8.
    for (auto [area, snapped] : {std::pair{60, 60}, {48, 38}, {49, 60}})
        EXPECT_EQ(TFmCrd::SnapCtrlHeight(area), snapped) << area;
    fm->show();
    // At 483 wide and 48 + 41 high, the width drops to 480, the largest multiple of 8 not above
    // 483. The control area of 48 snaps to 38: rows of 22 plus 16 give 38 for one row and 60 for
    // two, 48 is nearer 38, while 49 is 11 from each and goes up to 60.
    fm->resize(483, 48 + 41);
    QApplication::processEvents();
    EXPECT_EQ(fm->height(), 38 + 41);
    EXPECT_EQ(fm->width(), 480);
    fm->hide();
}

TEST_F(FmCrdTest, CaptionsAndReadOnlyByMode)
{
    auto add = CrdCreate(obj("ORD"), cmAdd);
    add->Init();
    add->SetDefaultValues(nullptr, Variant::null());
    TPnCtrl *pn = add->PnCtrl();
    // ORD_SUM is read-only while adding and editing; ORD_NUM is open; a Boolean column would be a check box.
    EXPECT_TRUE(pn->GetWinCtrlByField(QStringLiteral("ORD_SUM"))->ReadOnly());
    EXPECT_FALSE(pn->GetWinCtrlByField(QStringLiteral("ORD_NUM"))->ReadOnly());
    // The line edit's own read-only state is checked as well as the control's flag.
    EXPECT_FALSE(pn->GetWinCtrlByField(QStringLiteral("ORD_NUM"))->Edit()->isReadOnly());

    for (auto [mode, caption] : {std::pair{cmFltr, QStringLiteral("Фильтр")},
                                 {cmDesig, QStringLiteral("Заказ (настройка)")},
                                 {cmCustom, QStringLiteral("Заказ")}}) {
        auto fm = CrdCreate(obj("ORD"), mode);
        // Only the title is checked, so details are turned off before Init.
        fm->NoDetail = true;
        fm->Init();
        // cmFltr gives the plain filter title, cmDesig adds the mode to the card name, and
        // cmCustom shows the card name alone.
        EXPECT_EQ(fm->windowTitle(), caption);
    }

    // The filter card has no splitter but has a Clear button, and clicking that button returns a
    // typed value to Null.
    auto fltr = FltrCrdCreate(obj("ORD"));
    EXPECT_EQ(fltr->Sp(), nullptr);
    ASSERT_NE(fltr->PnBotBtns()->GetButton(TBotBtnType::bbtClear), nullptr);
    TWinCtrl *num = fltr->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_NUM"));
    num->Edit()->setText(QStringLiteral("2024"));
    fltr->PnBotBtns()->GetButton(TBotBtnType::bbtClear)->click();
    EXPECT_TRUE(num->Value().isNull());
}

TEST_F(FmCrdTest, OkOnARecordTheUserMayNotEditWritesNothing)
{
    const qint64 id = anyOrder();
    const qint64 viewer = e.AddUser(QStringLiteral("viewer"));
    // The viewer gets only aReadCrd for both rights, so the number control comes up read-only.
    e.SetRights(viewer, QStringLiteral("ORD"), aReadCrd, aReadCrd);
    e.SignInAs(viewer);
    // The viewer's rights replace the administrator's rights loaded in SetUp.
    ObjList().LoadUOA(viewer, Variant::null());

    auto fm = CrdCreate(obj("ORD"), cmEdit);
    fm->Init();
    fm->SetRecId(id);
    TWinCtrl *num = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_NUM"));
    EXPECT_TRUE(num->ReadOnly());
    const QString before = num->Value().toString();
    int events = 0;
    // OnCrdChange must still fire once, for this record and with ANew false, even though nothing
    // is written.
    fm->OnCrdChange = [&](qint64 AId, bool ANew) {
        ++events;
        EXPECT_EQ(AId, id);
        EXPECT_FALSE(ANew);
    };
    // Return goes to the focused widget, or to the card itself when nothing has focus, and must
    // accept the card.
    EXPECT_TRUE(runModal(fm.get(), [&] { QTest::keyClick(fm->focusWidget() ? fm->focusWidget() : fm.get(), Qt::Key_Return); }));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(e.Value(QStringLiteral("select ORD_NUM from ORD where ORD_ID = ") + QString::number(id)).toString(),
              before);
}

TEST_F(FmCrdTest, NewOrderSavedThroughTheKeyboard)
{
    // The smallest client id, set below as if it had been chosen in the selection dialog.
    const Variant client = e.Value(QStringLiteral("select min(CLIENT_ID) from CLIENT"));
    auto fm = CrdCreate(obj("ORD"), cmAdd);
    fm->Init();
    fm->SetDefaultValues(nullptr, Variant::null());
    TPnCtrl *pn = fm->PnCtrl();
    qint64 savedId = 0;
    bool savedNew = false;
    fm->OnCrdChange = [&](qint64 AId, bool ANew) {
        savedId = AId;
        savedNew = ANew;
    };
    bool ok = runModal(fm.get(), [&] {
        // Enter on an empty mandatory number: the message, the card stays open.
        QLineEdit *num = pn->GetWinCtrlByField(QStringLiteral("ORD_NUM"))->Edit();
        QTest::keyClick(num, Qt::Key_Return);
        EXPECT_TRUE(fm->isVisible());
        // An ASSERT here returns only from the lambda; the 200 ms timer then closes the card if it
        // is still open.
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last().message, QStringLiteral("Поле \"Номер\" обязательно к заполнению."));
        QTest::keyClicks(num, QStringLiteral("K-77"));
        auto *date = qobject_cast<TDatePicker *>(pn->GetWinCtrlByField(QStringLiteral("ORD_DATE"))->WinControl());
        // Ticking the date box fills in today from the common clock, which is checked at the end.
        QTest::mouseClick(date->CheckBox(), Qt::LeftButton);
        // The selection dialog's choice arrives as the control's value.
        pn->GetWinCtrlByField(QStringLiteral("CLIENT_ID"))->SetValue(client);
        QTest::keyClicks(pn->GetWinCtrlByField(QStringLiteral("ORD_NOTE"))->Edit(), QStringLiteral("urgent"));
        grab(fm.get(), "card_order_new");
        // Return in the last field must save and close the card, so that runModal returns true.
        QTest::keyClick(pn->GetWinCtrlByField(QStringLiteral("ORD_NOTE"))->Edit(), Qt::Key_Return);
    });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(savedNew);
    // savedId comes from OnCrdChange; 0 means the callback never ran.
    ASSERT_GT(savedId, 0);
    const QString where = QStringLiteral(" from ORD where ORD_ID = ") + QString::number(savedId);
    EXPECT_EQ(e.Value(QStringLiteral("select ORD_NUM") + where).toString(), QStringLiteral("K-77"));
    EXPECT_EQ(e.Value(QStringLiteral("select ORD_NOTE") + where).toString(), QStringLiteral("urgent"));
    EXPECT_EQ(e.Value(QStringLiteral("select CLIENT_ID") + where).toInt(), client.toInt());
    // Checking the date box took today of the common clock (the service's), not this computer's.
    EXPECT_EQ(QDate::fromString(e.Value(QStringLiteral("select cast(ORD_DATE as varchar(10))") + where).toString(),
                                Qt::ISODate),
              e.Now.date());
    // After the save, the record is no longer new.
    EXPECT_FALSE(fm->PnCtrl()->Rec()->New);
}

TEST_F(FmCrdTest, CancelAsksAboutChangesAndEscIsCancel)
{
    auto fm = CrdCreate(obj("ORD"), cmEdit);
    fm->NoDetail = true;
    fm->Init();
    fm->SetRecId(anyOrder());
    // The first Escape's question is answered No and the second Yes; any further box would get the
    // default answer.
    dialogs.answers = {mrNo, mrYes};
    const bool ok = runModal(fm.get(), [&] {
        QLineEdit *num = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("ORD_NUM"))->Edit();
        // One typed character marks the card as changed, so Escape asks before closing.
        QTest::keyClicks(num, QStringLiteral("9"));
        QTest::keyClick(num, Qt::Key_Escape); // answered No: stays open
        EXPECT_TRUE(fm->isVisible());
        QTest::keyClick(num, Qt::Key_Escape); // answered Yes
    });
    // The card was cancelled, so Execute returns false.
    EXPECT_FALSE(ok);
    // Exactly two questions are asked, one for each Escape.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Отменить изменения?"));
}

TEST_F(FmCrdTest, MandatoryControlOnAHiddenTabComesToFront)
{
    // A card built in memory: a page control with two tabs is added to the stored controls, and a
    // mandatory note field goes on the second tab.
    TCrd crd(obj("ORD"));
    crd.LoadByUser(e.db.CurrentUserId);
    auto pc = std::make_unique<TCtrl>(ctPageCon, Variant::null(), Variant::null(), 8, 170, 464, 60, QString());
    TCtrl *pcp = crd.RootCtrl()->AddChild(std::move(pc));
    pcp->AddChild(std::make_unique<TCtrl>(ctTab, Variant::null(), Variant::null(), Variant::null(), Variant::null(),
                                          Variant::null(), Variant::null(), QStringLiteral("Основное")));
    TCtrl *tab2 = pcp->AddChild(std::make_unique<TCtrl>(ctTab, Variant::null(), Variant::null(), Variant::null(),
                                                        Variant::null(), Variant::null(), Variant::null(),
                                                        QStringLiteral("Дополнительно")));
    auto note = std::make_unique<TCtrl>(ctStrEdit, 8, 12, 168, 8, 200, 21, QString());
    note->SetFld(obj("ORD")->GetFldById(100));
    note->Set(QStringLiteral("CTRL_MAND"), Variant(qint64(1)));
    TCtrl *noteCtrl = tab2->AddChild(std::move(note));

    // The panel is hosted in a plain widget, not in a card form.
    QWidget host;
    host.resize(480, 260);
    auto *pn = new TPnCtrl(&host);
    pn->resize(480, 260);
    pn->Init(&crd);
    // The stored mandatory fields are filled, so the only empty mandatory field left is the note.
    pn->SetDefaultValues(nullptr, Variant::null());
    pn->GetWinCtrlByField(QStringLiteral("ORD_NUM"))->SetValue(QStringLiteral("1"));
    pn->GetWinCtrlByField(QStringLiteral("ORD_DATE"))->SetValue(Variant(qint64(45000)));
    pn->GetWinCtrlByField(QStringLiteral("CLIENT_ID"))
        ->SetValue(e.Value(QStringLiteral("select min(CLIENT_ID) from CLIENT")));
    host.show();
    TWinCtrl *w = pn->GetWinCtrlByCtrl(noteCtrl);
    auto *tabs = qobject_cast<TPageCon *>(w->ParentWinCtrl()->ParentWinCtrl()->WinControl());
    // Before the check, the first tab is in front and the note is hidden.
    EXPECT_EQ(tabs->ActiveTabShIndex(), 0);
    try {
        // CheckMand must throw ExceptionPos for the empty note; FAIL runs only if it returns
        // normally.
        pn->CheckMand();
        FAIL() << "no message";
    } catch (const ExceptionPos &ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Поле \"Примечание\" обязательно к заполнению."));
        // The exception's parent is the note's widget, and by the time it is thrown the second tab
        // is in front and that widget is visible.
        EXPECT_EQ(ex.parent(), w->WinControl());
    }
    EXPECT_EQ(tabs->ActiveTabShIndex(), 1);
    EXPECT_TRUE(w->WinControl()->isVisible());
}

TEST_F(FmCrdTest, UserCardHidesAndHashesThePassword)
{
    const qint64 admin = e.db.CurrentUserId;
    const QString stored =
        e.Value(QStringLiteral("select USR_PAS from USR where USR_ID = ") + QString::number(admin)).toString();

    auto login = CrdCreate(obj("USR"), cmCustom);
    auto *usr = dynamic_cast<TFmCrdUsr *>(login.get());
    ASSERT_NE(usr, nullptr);
    // All three flags are set before InitBySId builds the login form from the Auth card.
    login->NoDetail = login->NoPost = login->NoCancel = true;
    login->InitBySId(QStringLiteral("Auth"));
    ASSERT_NE(dynamic_cast<TWinCtrlPas *>(usr->PasCtrl()), nullptr);
    EXPECT_EQ(usr->PasCtrl()->Edit()->echoMode(), QLineEdit::Password);
    usr->LoginCtrl()->SetValue(QStringLiteral("admin"));
    // After FocusLogin, the keys go straight to the password edit, and PasText returns its text as
    // typed.
    usr->FocusLogin();
    QTest::keyClicks(usr->PasCtrl()->Edit(), QStringLiteral("secret"));
    EXPECT_EQ(usr->LoginText(), QStringLiteral("admin"));
    EXPECT_EQ(usr->PasText(), QStringLiteral("secret"));
    grab(login.get(), "card_login");

    auto card = CrdCreate(obj("USR"), cmEdit);
    card->NoDetail = true;
    card->Init();
    card->SetRecId(admin);
    TWinCtrl *pas = card->PnCtrl()->GetWinCtrlByField(QStringLiteral("USR_PAS"));
    ASSERT_NE(pas, nullptr);
    // The edit does not show the stored hash, while the record item keeps it unchanged.
    EXPECT_NE(pas->Edit()->text(), stored);
    EXPECT_EQ(pas->RecItem()->Value().toString(), stored);
    EXPECT_FALSE(pas->Modified());
    card->Save(); // unchanged password: the stored hash stays
    EXPECT_EQ(e.Value(QStringLiteral("select USR_PAS from USR where USR_ID = ") + QString::number(admin)).toString(),
              stored);
    pas->Edit()->setText(QStringLiteral("новый"));
    // A changed password is stored as the hash of its text, computed with the same Crypt and
    // provider the database object holds.
    card->Save();
    EXPECT_EQ(e.Value(QStringLiteral("select USR_PAS from USR where USR_ID = ") + QString::number(admin)).toString(),
              e.db.Crypt.SHAStr(e.db.Prov, QStringLiteral("новый")));
}
