/*
 * Tests the workspace input controls that TWinCtrl::Make builds, checking how typed text turns
 * into a value and back for each control type. It also covers the date pickers, the number checks
 * made when Enter commits the text, three-state check boxes, link controls, the buttons that open
 * addresses, and the activation of nested tabs. The suite fixture opens one EngineDb shared by
 * every test and sets a Russian default locale, which it restores afterwards. Each test gets its
 * own host widget as the parent of its controls. Messages the controls would show are captured by
 * ScriptedDialogs, so the tests compare their exact text.
 */
#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/workspace/DatePicker.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/WinCtrl.h"
#include "client/workspace/WinCtrlEdBtLinks.h"
#include "client/workspace/WinCtrlObjComboBox.h"
#include "client/workspace/WinCtrlObjEditBtn.h"
#include "foundation/DateSerial.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QApplication>
#include <QCalendarWidget>
#include <QToolButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One shipped database and Russian regional settings for every test of the controls.
class WinCtrlTest : public ::testing::Test
{
protected:
    // The current locale is saved before it is replaced so that TearDownTestSuite can put it back.
    // The expected texts below (comma decimals, no-break-space grouping, day.month.year dates)
    // follow from the Russian default set here.
    static void SetUpTestSuite()
    {
        s_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        s_db = new EngineDb;
    }
    static void TearDownTestSuite()
    {
        // The shared database is deleted before the locale is restored, and the pointer is cleared
        // so a later suite cannot reach a deleted object.
        delete s_db;
        s_db = nullptr;
        QLocale::setDefault(s_locale);
    }

    // Only the type and width vary between tests. The caption "Поле" is the field name that the
    // error messages checked later quote. The caller owns the returned control; the host only
    // parents its widgets.
    static std::unique_ptr<TWinCtrl> make(QWidget *parent, TCtrlType type, int width = 200)
    {
        return TWinCtrl::Make<TWinCtrl>(parent, type, 8, 12, 168, 8, width, 21, QStringLiteral("Поле"));
    }

    static EngineDb *s_db;
    static QLocale s_locale;
    // A fresh host exists for each test, because gtest builds a new fixture object for every test.
    QWidget host;
};

EngineDb *WinCtrlTest::s_db = nullptr;
QLocale WinCtrlTest::s_locale;

} // namespace

// Each case types text, reads the value, sets that value back and checks the shown text. For
// example, ctNum182 with "12,5" reads as the scaled value 1250 with 2 decimals and is shown back
// as "12,50". A lone "-" reads as Null for both integer and number fields. Values are compared
// through toString, so only the rendered value matters, not its internal form.
TEST_F(WinCtrlTest, TextToValueAndBackByControlType)
{
    const QString nbsp = QString(QChar(0x00A0));
    struct Case
    {
        TCtrlType type;
        QString typed;
        Variant value;
        QString shown;
    };
    const QList<Case> cases = {
        {ctStrEdit, QStringLiteral("Стол"), Variant(QStringLiteral("Стол")), QStringLiteral("Стол")},
        {ctStrEdit, QString(), Variant::null(), QString()},
        {ctInteg, QStringLiteral("1234"), Variant(qint64(1234)), QStringLiteral("1") + nbsp + QStringLiteral("234")},
        {ctInteg, QStringLiteral("-"), Variant::null(), QString()},
        {ctNum182, QStringLiteral("12,5"), Variant::fromScaled(1250, 2), QStringLiteral("12,50")},
        {ctNum183, QStringLiteral("-0,125"), Variant::fromScaled(-125, 3), QStringLiteral("-0,125")},
        {ctNum184, QStringLiteral("1 000,5"), Variant::fromScaled(10005000, 4),
         QStringLiteral("1") + nbsp + QStringLiteral("000,5000")},
        {ctNum184, QStringLiteral("-"), Variant::null(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto w = make(&host, c.type);
        w->Edit()->setText(c.typed);
        const Variant v = w->Value();
        // Nullness is compared first, and the strings only when a value is expected, so a Null's
        // string form never enters the check.
        EXPECT_EQ(v.isNull(), c.value.isNull());
        if (!c.value.isNull()) {
            EXPECT_EQ(v.toString(), c.value.toString());
        }
        w->SetValue(v);
        EXPECT_EQ(w->Edit()->text(), c.shown);
        // Modified is still expected to be true after SetValue, so setting the value back does not
        // clear the flag raised by the typed text.
        EXPECT_TRUE(w->Modified());
    }
}

// A period key typed into a number box is replaced by the regional comma, while a string box keeps
// the period as typed. Number boxes are also expected to be right-aligned.
TEST_F(WinCtrlTest, DecimalKeysBecomeTheRegionalSeparator)
{
    auto num = make(&host, ctNum182);
    QTest::keyClicks(num->Edit(), QStringLiteral("3.5"));
    EXPECT_EQ(num->Edit()->text(), QStringLiteral("3,5"));
    EXPECT_EQ(num->Value().toString(), Variant::fromScaled(350, 2).toString());
    auto str = make(&host, ctStrEdit);
    QTest::keyClicks(str->Edit(), QStringLiteral("3.5"));
    EXPECT_EQ(str->Edit()->text(), QStringLiteral("3.5"));
    EXPECT_EQ(num->Edit()->alignment() & Qt::AlignRight, Qt::AlignRight);
}

// A date control reads Null until its check box is ticked, yet its editor already shows today's
// date taken from the common clock. Ticking the box makes that date the value and fires OnChange
// exactly once. SetValue(Null) clears the tick and setting a date ticks it again. The date-time
// variant uses a format with hours and minutes.
TEST_F(WinCtrlTest, DateControlsReadNullUntilChecked)
{
    auto date = make(&host, ctDate);
    auto *picker = qobject_cast<TDatePicker *>(date->WinControl());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(date->Value().isNull());
    EXPECT_EQ(picker->DisplayFormat(), QStringLiteral("dd.MM.yyyy"));
    int changes = 0;
    date->OnChange = [&](TWinCtrl *) { ++changes; };
    // Today is the common clock's (the service says 20 March 2024), not this computer's.
    EXPECT_EQ(picker->Editor()->text(), QStringLiteral("20.03.2024"));
    QTest::mouseClick(picker->CheckBox(), Qt::LeftButton);
    EXPECT_EQ(date->Value().toInt(), qint64(DateSerial::fromDate(QDate(2024, 3, 20))));
    EXPECT_EQ(changes, 1);
    date->SetValue(Variant::null());
    EXPECT_FALSE(picker->Checked());
    date->SetValue(Variant(qint64(DateSerial::fromDate(QDate(2024, 3, 20)))));
    EXPECT_TRUE(picker->Checked());
    EXPECT_EQ(picker->Editor()->text(), QStringLiteral("20.03.2024"));

    auto dt = make(&host, ctDateTime);
    auto *dtPicker = qobject_cast<TDatePicker *>(dt->WinControl());
    EXPECT_EQ(dtPicker->DisplayFormat(), QStringLiteral("dd.MM.yyyy HH:mm"));
    EXPECT_TRUE(dt->Value().isNull());
    EXPECT_EQ(dtPicker->Editor()->text(), QStringLiteral("20.03.2024 10:37"));
    dt->SetValue(Variant::fromDateTime(DateSerial::fromDateTime(QDate(2024, 3, 20), QTime(10, 37))));
    EXPECT_EQ(dtPicker->Editor()->text(), QStringLiteral("20.03.2024 10:37"));
    EXPECT_DOUBLE_EQ(dt->Value().toDateTime(), DateSerial::fromDateTime(QDate(2024, 3, 20), QTime(10, 37)));
}

// The window must be shown and active, because the click below has to give the editor keyboard
// focus (checked at 288) before keys are sent.
TEST_F(WinCtrlTest, DatesTypedByHand)
{
    ScriptedDialogs dialogs;
    host.resize(400, 80);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // day builds the serial-date value the control stores for a calendar day, so expected values
    // compare as plain integers.
    auto day = [](int y, int m, int d) { return Variant(qint64(DateSerial::fromDate(QDate(y, m, d)))); };
    const QString example = QStringLiteral(". Введите дату в виде 15.03.2024.");
    struct Case
    {
        QString typed;
        Variant start;    // the control's value before
        Variant expected; // its value after Enter
        QString error;    // the message shown, if any
    };
    // Covered cases are full and short years, single-digit parts, slash separators, an empty box
    // that clears to Null, and invalid or incomplete dates. Invalid or incomplete dates show a
    // message and leave the value unchanged.
    const QList<Case> cases = {
        {QStringLiteral("15.03.2024"), day(2024, 3, 20), day(2024, 3, 15), QString()},
        {QStringLiteral("15.3.24"), day(2024, 3, 20), day(2024, 3, 15), QString()},
        {QStringLiteral("5.1.2023"), day(2024, 3, 20), day(2023, 1, 5), QString()},
        {QStringLiteral("1/2/99"), day(2024, 3, 20), day(1999, 2, 1), QString()},
        {QStringLiteral("15.03.2024"), Variant::null(), day(2024, 3, 15), QString()},
        {QString(), day(2024, 3, 20), Variant::null(), QString()},
        {QStringLiteral("32.13.2024"), day(2024, 3, 20), day(2024, 3, 20),
         QStringLiteral("Неверная дата \"32.13.2024\"") + example},
        {QStringLiteral("30.02.2024"), day(2024, 3, 20), day(2024, 3, 20),
         QStringLiteral("Неверная дата \"30.02.2024\"") + example},
        {QStringLiteral("15.03"), Variant::null(), Variant::null(), QStringLiteral("Неверная дата \"15.03\"") + example},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto date = make(&host, ctDate);
        auto *picker = qobject_cast<TDatePicker *>(date->WinControl());
        date->SetValue(c.start);
        int changes = 0;
        date->OnChange = [&](TWinCtrl *) { ++changes; };
        QLineEdit *ed = picker->Editor();
        // A click into the day, as people do, then the whole date typed.
        QTest::mouseClick(ed, Qt::LeftButton, {}, QPoint(4, ed->height() / 2));
        QApplication::processEvents();
        ASSERT_TRUE(ed->hasFocus());
        // The empty case presses Delete instead of typing, and the control is expected to read the
        // result as no date.
        if (c.typed.isEmpty())
            QTest::keyClick(ed, Qt::Key_Delete);
        else
            QTest::keyClicks(ed, c.typed);
        // Typed text stays pending until it is committed; Enter commits it and clears the flag.
        EXPECT_TRUE(date->TextPending());
        // A typed date is shown as a value at once, not dimmed like an empty one until the box is left.
        if (!c.typed.isEmpty()) {
            EXPECT_EQ(ed->palette().color(QPalette::Text), picker->palette().color(QPalette::Text));
        }
        // Captured messages are cleared just before Enter, so only messages raised by the commit
        // are counted.
        dialogs.shown.clear();
        QTest::keyClick(ed, Qt::Key_Return);
        EXPECT_FALSE(date->TextPending());
        const Variant v = date->Value();
        EXPECT_EQ(v.isNull() ? QString() : v.toString(), c.expected.isNull() ? QString() : c.expected.toString());
        if (c.error.isEmpty()) {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();
            // OnChange fires once only when the committed value differs from the starting value. A
            // commit that keeps the same value stays silent.
            EXPECT_EQ(changes, c.start == c.expected ? 0 : 1);
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].message, c.error);
            EXPECT_EQ(changes, 0) << "nothing else changes";
            // The same text is expected even when the starting value was Null, because an unticked
            // picker still shows today's date in its editor.
            EXPECT_EQ(ed->text(), QStringLiteral("20.03.2024")) << "the date shown before comes back";
        }
        // The control is destroyed before the next case, so each case starts with a new control
        // and a fresh OnChange counter.
        date.reset();
    }

    // A date and time; tabbing in selects the whole text, so typing replaces it.
    auto dt = make(&host, ctDateTime);
    auto *picker = qobject_cast<TDatePicker *>(dt->WinControl());
    // Tab focus selects the whole text, so the typed date and time replace it rather than being
    // inserted into it.
    picker->Editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker->Editor(), QStringLiteral("5.1.2023 9:05"));
    // Here CommitText is called directly instead of pressing Enter. The editor then shows the text
    // re-rendered in the full zero-padded format.
    dt->CommitText();
    EXPECT_DOUBLE_EQ(dt->Value().toDateTime(), DateSerial::fromDateTime(QDate(2023, 1, 5), QTime(9, 5)));
    EXPECT_EQ(picker->Editor()->text(), QStringLiteral("05.01.2023 09:05"));
    // After the re-render the cursor sits at the end, so the x is appended. The commit error
    // quotes the whole text and names the expected format.
    QTest::keyClicks(picker->Editor(), QStringLiteral("x"));
    EXPECT_EQ(ERROR_TEXT_OF(dt->CommitText()),
              QStringLiteral("Неверные дата и время \"05.01.2023 09:05x\". Введите их в виде 15.03.2024 14:30."));

    // The calendar still picks a date.
    auto date = make(&host, ctDate);
    auto *cal = qobject_cast<TDatePicker *>(date->WinControl());
    // Clicking the button opens the calendar popup. Emitting clicked stands in for picking a day,
    // which should close the popup and set the value.
    QTest::mouseClick(cal->Button(), Qt::LeftButton);
    ASSERT_TRUE(cal->Calendar()->isVisible());
    emit cal->Calendar()->clicked(QDate(2024, 4, 2));
    EXPECT_FALSE(cal->Calendar()->isVisible());
    EXPECT_EQ(date->Value().toInt(), qint64(DateSerial::fromDate(QDate(2024, 4, 2))));
}

// Letters are refused silently while typing, and a period becomes the comma. Conversion and range
// checks wait for Enter. For example, "1,2,3" is kept in the box and only the commit reports that
// it cannot be converted to the field type "Число (3 знака)". Both a plain space and a no-break
// space are accepted as group separators.
TEST_F(WinCtrlTest, NumbersAreCheckedWhenTheBoxIsLeft)
{
    ScriptedDialogs dialogs;
    host.show();
    const QString nbsp = QString(QChar(0x00A0));
    struct Case
    {
        TCtrlType type;
        QString keys;
        QString shown;    // the text after typing: letters are refused silently
        Variant expected; // the value after Enter (Null for none)
        QString error;
    };
    const QList<Case> cases = {
        {ctNum182, QStringLiteral("12a,5f"), QStringLiteral("12,5"), Variant::fromScaled(1250, 2), QString()},
        {ctNum182, QStringLiteral("1") + nbsp + QStringLiteral("000.25"), QStringLiteral("1") + nbsp + QStringLiteral("000,25"),
         Variant::fromScaled(100025, 2), QString()},
        {ctInteg, QStringLiteral("-"), QStringLiteral("-"), Variant::null(), QString()},
        {ctInteg, QStringLiteral("1 234"), QStringLiteral("1 234"), Variant(qint64(1234)), QString()},
        {ctNum183, QStringLiteral("1,2,3"), QStringLiteral("1,2,3"), Variant::null(),
         QStringLiteral("Ошибка преобразования строки \"1,2,3\" в тип поля \"Число (3 знака)\".")},
        {ctNum182, QStringLiteral("10000000000000000"), QStringLiteral("10000000000000000"), Variant::null(),
         QStringLiteral("Число \"10000000000000000\" слишком велико для поля \"Поле\".")},
        {ctNum184, QStringLiteral("99999999999999999999"), QStringLiteral("99999999999999999999"), Variant::null(),
         QStringLiteral("Число \"99999999999999999999\" слишком велико для поля \"Поле\".")},
        {ctInteg, QStringLiteral("3000000000"), QStringLiteral("3000000000"), Variant::null(),
         QStringLiteral("Число \"3000000000\" слишком велико для поля \"Поле\".")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        auto w = make(&host, c.type);
        int changes = 0;
        w->OnChange = [&](TWinCtrl *) { ++changes; };
        dialogs.shown.clear();
        QTest::keyClicks(w->Edit(), c.keys);
        EXPECT_EQ(w->Edit()->text(), c.shown);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << "no message while typing";
        EXPECT_EQ(changes, 0);
        // Typing alone marks the control modified but fires no OnChange; that happens only on a
        // successful commit.
        EXPECT_TRUE(w->Modified());
        QTest::keyClick(w->Edit(), Qt::Key_Return);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(dialogs.shown.isEmpty());
            EXPECT_EQ(changes, 1);
            const Variant v = w->Value();
            EXPECT_EQ(v.isNull() ? QString() : v.toString(), c.expected.isNull() ? QString() : c.expected.toString());
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].message, c.error);
            // After a refused commit the box returns to its earlier text, which is empty because
            // these controls started blank.
            EXPECT_EQ(w->Edit()->text(), QString()) << "the box shows again what it held";
            EXPECT_EQ(changes, 0);
        }
    }
}

// The Boolean field comes from the suite-wide database, so Restore puts its three-state flag and
// its name back when each loop round ends. Without it, later tests would see the changed field.
// The check box takes its caption from the field name, has no separate label control and is 21
// pixels high.
TEST_F(WinCtrlTest, CheckBoxIsGrayableOnlyForThreeStateFields)
{
    for (bool bool3 : {true, false}) {
        SCOPED_TRACE(bool3);
        // A Boolean field of the catalog, made three-state for the first round.
        TFld &fld = *s_db->Fld(QStringLiteral("OBJ"), QStringLiteral("OBJ_REF"));
        const bool wasBool3 = fld.Bool3();
        const QString wasName = fld.Name();
        struct Restore
        {
            TFld &f;
            bool bool3;
            QString name;
            ~Restore()
            {
                f.SetBool3(bool3);
                f.SetName(name);
            }
        } restore{fld, wasBool3, wasName};
        fld.SetBool3(bool3);
        fld.SetName(QStringLiteral("Оплачен"));
        TCtrl ctrl(ctCheckBx, Variant::null(), Variant::null(), 8, 8, Variant::null(), Variant::null(), QString());
        ctrl.SetFld(&fld);
        auto w = TWinCtrl::Make<TWinCtrl>(&host, &ctrl);
        auto *box = qobject_cast<QCheckBox *>(w->WinControl());
        EXPECT_EQ(box->text(), QStringLiteral("Оплачен"));
        EXPECT_EQ(w->LabelControl(), nullptr);
        EXPECT_EQ(box->height(), 21);
        // Both rounds start with a Null value. With three states, three clicks cycle through 0, 1
        // and back to Null; with two states, no click ever yields Null.
        EXPECT_TRUE(w->Value().isNull()); // grayed at start
        QList<Variant> seen;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(box, Qt::LeftButton);
            seen << w->Value();
        }
        if (bool3) {
            // From grayed the clicks go unchecked, checked, grayed again.
            EXPECT_EQ(seen[0], Variant(0));
            EXPECT_EQ(seen[1], Variant(1));
            EXPECT_TRUE(seen[2].isNull());
        } else {
            for (const Variant &v : seen)
                EXPECT_FALSE(v.isNull());
        }
    }
}

TEST_F(WinCtrlTest, LinkControlsShowTheReferencedRowAndClear)
{
    TFld *clientFld = s_db->Fld(QStringLiteral("ORD"), QStringLiteral("CLIENT_ID"));
    // The client is picked with min(CLIENT_ID) so the key exists, and its name is read for the
    // text the controls are expected to show.
    const Variant clientId = s_db->Value(QStringLiteral("select min(CLIENT_ID) from CLIENT"));
    const QString clientName =
        s_db->Value(QStringLiteral("select CLIENT_NAME from CLIENT where CLIENT_ID = ") + clientId.toString())
            .toString();

    TCtrl ctrl(ctObjEditBtn, 8, 12, 168, 8, 296, 21, QString());
    ctrl.SetFld(clientFld);
    auto edit = TWinCtrl::Make<TWinCtrlObjEditBtn>(&host, &ctrl);
    edit->SetValue(clientId);
    EXPECT_EQ(edit->Edit()->text(), clientName);
    EXPECT_EQ(edit->Value().toInt(), clientId.toInt());
    // The edit box of a link control is always read-only for typing. Backspace still clears the
    // link, but only when the control itself is not set read-only.
    EXPECT_TRUE(edit->Edit()->isReadOnly()); // typed text never reaches the link
    edit->SetReadOnly(true);
    QTest::keyClick(edit->Edit(), Qt::Key_Backspace);
    EXPECT_EQ(edit->Value().toInt(), clientId.toInt());
    edit->SetReadOnly(false);
    QTest::keyClick(edit->Edit(), Qt::Key_Backspace);
    EXPECT_TRUE(edit->Value().isNull());
    EXPECT_TRUE(edit->Edit()->text().isEmpty());

    TCtrl comboCtrl(ctObjComboBox, 8, 12, 168, 8, 296, 21, QString());
    comboCtrl.SetFld(clientFld);
    auto combo = TWinCtrl::Make<TWinCtrlObjComboBox>(&host, &comboCtrl);
    QComboBox *cb = combo->ComboBox();
    ASSERT_GT(cb->count(), 1);
    // The combo box reserves index 0 as an empty item that stands for Null.
    EXPECT_TRUE(cb->itemText(0).isEmpty());
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_TRUE(combo->Value().isNull());
    // A row the list does not hold (filtered away) is added when it is set.
    const int at = cb->findText(clientName);
    // The index must be at least 1 because index 0 is the empty item. Removing the client's row
    // imitates a filtered list, and SetValue is expected to add the row back, so the count grows
    // by one.
    ASSERT_GE(at, 1);
    cb->removeItem(at);
    const int before = cb->count();
    combo->SetValue(clientId);
    EXPECT_EQ(cb->count(), before + 1);
    EXPECT_EQ(cb->currentText(), clientName);
    EXPECT_EQ(combo->Value().toInt(), clientId.toInt());
    combo->SetValue(Variant::null());
    EXPECT_EQ(cb->currentIndex(), 0);
}

TEST_F(WinCtrlTest, LinkButtonsOpenTheirAddresses)
{
    QList<QUrl> opened;
    // The shell handler is replaced so that opened addresses are recorded instead of launched, and
    // it is reset to nullptr after the loop.
    ShellOpen::SetHandler([&](const QUrl &u) {
        opened << u;
        return true;
    });
    struct Case
    {
        TCtrlType type;
        QString value;
        QUrl url;
    };
    // The relative file path with backslashes is expected to resolve against the application's
    // directory.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("docs/price.txt"));
    const QList<Case> cases = {
        {ctStrSkype, QStringLiteral("ivan.petrov"), QUrl(QStringLiteral("skype:ivan.petrov?chat"))},
        {ctStrEmail, QStringLiteral("a@b.ru"), QUrl(QStringLiteral("mailto:a@b.ru"))},
        {ctStrPhone, QStringLiteral("+74951234567"), QUrl(QStringLiteral("tel:+74951234567"))},
        {ctStrSite, QStringLiteral("http://norvalex.ru"), QUrl(QStringLiteral("http://norvalex.ru"))},
        {ctStrFile, QStringLiteral(".\\docs\\price.txt"), QUrl::fromLocalFile(beside)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TCtrl ctrl(c.type, 8, 12, 168, 8, 296, 21, QStringLiteral("Ссылка"));
        std::unique_ptr<TWinCtrlEdBt> w;
        // The switch picks the subclass that matches the control type. The default branch serves
        // the file control.
        switch (c.type) {
        case ctStrSkype: w = TWinCtrl::Make<TWinCtrlEdBtSkype>(&host, &ctrl); break;
        case ctStrEmail: w = TWinCtrl::Make<TWinCtrlEdBtEmail>(&host, &ctrl); break;
        case ctStrPhone: w = TWinCtrl::Make<TWinCtrlEdBtPhone>(&host, &ctrl); break;
        case ctStrSite: w = TWinCtrl::Make<TWinCtrlEdBtSite>(&host, &ctrl); break;
        default: w = TWinCtrl::Make<TWinCtrlEdBtFile>(&host, &ctrl); break;
        }
        opened.clear();
        // With an empty value the button opens nothing, except the file control, which would ask
        // for a file instead and is therefore skipped.
        if (c.type != ctStrFile) { // an empty file control asks for a file instead
            w->ButtonClick();
            EXPECT_TRUE(opened.isEmpty());
        }
        w->SetValue(c.value);
        opened.clear();
        // F2 in the edit box opens the address built from the value: skype: with ?chat appended,
        // mailto:, tel:, a site address unchanged, or a local file URL.
        QTest::keyClick(w->Edit(), Qt::Key_F2);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], c.url);
    }
    ShellOpen::SetHandler(nullptr);
}

// The tree built here is root, outer page control, two tabs, an inner page control on the second
// tab, and two tabs inside it with an edit box on the last. Add takes ownership of the new control
// and returns a plain pointer to it. ShowWC must switch every enclosing page control, outer and
// inner, to the tab that holds the edit box.
TEST_F(WinCtrlTest, ShowWCActivatesNestedTabs)
{
    host.resize(480, 300);
    auto root = make(&host, ctRoot);
    auto *outer = root->Add(make(root->WinControl(), ctPageCon));
    auto *tab1 = outer->Add(make(outer->WinControl(), ctTab));
    auto *tab2 = outer->Add(make(outer->WinControl(), ctTab));
    auto *inner = tab2->Add(make(tab2->WinControl(), ctPageCon));
    inner->Add(make(inner->WinControl(), ctTab));
    auto *innerTab2 = inner->Add(make(inner->WinControl(), ctTab));
    auto *edit = innerTab2->Add(make(innerTab2->WinControl(), ctStrEdit));
    host.show();
    auto *outerPc = qobject_cast<TPageCon *>(outer->WinControl());
    auto *innerPc = qobject_cast<TPageCon *>(inner->WinControl());
    EXPECT_EQ(outerPc->ActiveTabSh(), tab1->WinControl());
    EXPECT_EQ(innerPc->ActiveTabShIndex(), 0);
    edit->ShowWC();
    EXPECT_EQ(outerPc->ActiveTabSh(), tab2->WinControl());
    EXPECT_EQ(innerPc->ActiveTabSh(), innerTab2->WinControl());
    EXPECT_TRUE(edit->WinControl()->isVisible());
    // The message names the caption and is anchored at the edit box.
    try {
        edit->CheckEmpty();
        FAIL();
    } catch (const ExceptionPos &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Поле \"Поле\" обязательно к заполнению."));
        EXPECT_EQ(e.parent(), edit->WinControl());
    }
}
