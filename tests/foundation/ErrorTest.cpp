/*
 * Checks how RaiseErr chains errors raised while another is being handled, how ErrorText and
 * ErrorParent read that chain, how ShowException passes it to the dialog handler that
 * ScriptedDialogs captures, and the fixed dialog texts and Format placeholder rules.
 */
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

TEST(Errors, RaisingWhileHandlingKeepsTheFirstAsInner)
{
    QObject control;
    try {
        try {
            try {
                // Each raise inside a catch (...) keeps the exception being handled as its inner
                // one, so ErrorText lists the newest first, joined by CRLF.
                RaiseErr(QStringLiteral("первая"));
            } catch (...) {
                RaiseErrFmt(QStringLiteral("вторая %d"), {2});
            }
        } catch (...) {
            RaiseErr(QStringLiteral("третья"), &control);
        }
    } catch (const ExceptionPos &e) {
        // The parent comes from the outermost raise, the only one given a control.
        EXPECT_EQ(e.parent(), &control);
        const auto ptr = std::current_exception();
        EXPECT_EQ(ErrorText(ptr), QStringLiteral("третья\r\nвторая 2\r\nпервая"));
        EXPECT_EQ(ErrorParent(ptr), &control);
        return;
    }
    FAIL() << "nothing raised";
}

TEST(Errors, ErrorRaisedOutsideAHandlerHasNoInner)
{
    try {
        try {
            RaiseErr(QStringLiteral("a"));
        } catch (...) {
        }
        // The first error's handler has ended, so no exception is active and "b" gets no inner.
        RaiseErr(QStringLiteral("b"));
    } catch (const ExceptionPos &e) {
        EXPECT_FALSE(e.inner());
        EXPECT_EQ(ErrorText(std::current_exception()), QStringLiteral("b"));
    }
}

TEST(Errors, ForeignExceptionsJoinTheChain)
{
    try {
        try {
            throw std::runtime_error("low level");
        } catch (...) {
            // The std::runtime_error's what() text joins the chain like an ExceptionPos message.
            RaiseErr(QStringLiteral("Не удалось."));
        }
    } catch (...) {
        EXPECT_EQ(ErrorText(std::current_exception()), QStringLiteral("Не удалось.\r\nlow level"));
    }
}

TEST(Errors, ExceptionBoxShowsTheChainCentredOverTheNamedControl)
{
    ScriptedDialogs dialogs;
    QObject control, fallback;
    try {
        try {
            RaiseErr(QStringLiteral("старая"));
        } catch (...) {
            RaiseErr(QStringLiteral("новая"), &control);
        }
    } catch (...) {
        ShowException(std::current_exception(), &fallback);
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("новая\r\nстарая"));
    EXPECT_EQ(dialogs.shown[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.shown[0].buttons, TMsgDlgButtons(mbOK));
    // The dialog's parent is the control named at the raise, not the fallback passed to
    // ShowException.
    EXPECT_EQ(dialogs.shown[0].parent, &control);
}

TEST(Errors, MsgDlgWithoutHandlerRefusesToAnswer)
{
    TMsgDlgHandler *old = SetMsgDlgHandler(nullptr);
    EXPECT_THROW(MsgDlg(QStringLiteral("?"), TMsgDlgType::mtConfirmation, mbYes | mbNo), ExceptionPos);
    // The previous handler is restored so later tests still have their dialogs handled.
    SetMsgDlgHandler(old);
}

TEST(MsgDlgTexts, TitlesAndCaptions)
{
    EXPECT_EQ(MsgDlgTitle(TMsgDlgType::mtWarning), QStringLiteral("Внимание"));
    EXPECT_EQ(MsgDlgTitle(TMsgDlgType::mtError), QStringLiteral("Ошибка"));
    EXPECT_EQ(MsgDlgTitle(TMsgDlgType::mtConfirmation), QStringLiteral("Подтверждение"));
    EXPECT_EQ(MsgDlgTitle(TMsgDlgType::mtInformation), QString());
    EXPECT_EQ(MsgDlgButtonCaption(mbYes), QStringLiteral("&Да"));
    EXPECT_EQ(MsgDlgButtonCaption(mbNo), QStringLiteral("&Нет"));
    EXPECT_EQ(MsgDlgButtonCaption(mbCancel), QStringLiteral("&Отмена"));
    EXPECT_EQ(MsgDlgButtonCaption(mbYesToAll), QStringLiteral("Да всем"));
    EXPECT_EQ(MsgDlgButtonCaption(mbOK), QStringLiteral("OK"));
}

TEST(FormatText, Placeholders)
{
    struct Case { const char *format; QVariantList args; const char *expected; };
    // Cases cover plain and indexed placeholders, precision on %d as zero padding, a literal %%,
    // width with left alignment and 64-bit integers; too few arguments, a string for %d and a lone
    // % all throw.
    const Case cases[] = {
        {"%s и %d", {QStringLiteral("а"), 5}, "а и 5"},
        {"%0:s-%1:s-%0:s", {QStringLiteral("x"), QStringLiteral("y")}, "x-y-x"},
        {"%.2d:%.2d", {5, 12}, "05:12"},
        {"%g", {0.1}, "0.1"},
        {"100%%", {}, "100%"},
        {"%5s|%-5s|", {QStringLiteral("ab"), QStringLiteral("cd")}, "   ab|cd   |"},
        {"%d", {qlonglong(-7)}, "-7"},
        {"\"Код: %d\"", {3}, "\"Код: 3\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
    EXPECT_THROW(Format(QStringLiteral("%s %s"), {1}), ExceptionPos);
    EXPECT_THROW(Format(QStringLiteral("%d"), {QStringLiteral("x")}), ExceptionPos);
    EXPECT_THROW(Format(QStringLiteral("%"), {}), ExceptionPos);
}
