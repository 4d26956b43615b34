/*
 * TMsgDlgBox shows the system's messages in a QMessageBox. Build sets icon, text and title, widens
 * the box so the title fits, and adds the requested buttons in kButtons order, each carrying its
 * modal result in a property. Show owns the built box, centres it, runs it, and returns the
 * clicked button's stored result. Title takes MsgDlgTitle first, then "Информация" for information
 * boxes, then the program title or, if that is empty, the application display name.
 */
#include "client/workspace/MsgDlgBox.h"

#include "client/workspace/CenterForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

struct ButtonInfo
{
    TMsgDlgBtn button;
    QMessageBox::ButtonRole role;
};

// The order here is the order of the buttons, and the first button present becomes the default:
// mbYes|mbNo makes Yes the default, and mbOK|mbCancel makes OK the default.
const ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::YesRole},      {mbNo, QMessageBox::NoRole},         {mbOK, QMessageBox::AcceptRole},
    {mbCancel, QMessageBox::RejectRole}, {mbAbort, QMessageBox::RejectRole}, {mbRetry, QMessageBox::AcceptRole},
    {mbIgnore, QMessageBox::AcceptRole}, {mbAll, QMessageBox::YesRole},      {mbNoToAll, QMessageBox::NoRole},
    {mbYesToAll, QMessageBox::YesRole},  {mbHelp, QMessageBox::HelpRole},    {mbClose, QMessageBox::RejectRole},
};

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
    }
    // mtCustom, and any value the switch does not list, get no icon.
    return QMessageBox::NoIcon;
}

// The window system's icon and buttons on a title bar, with margins.
constexpr int TitleBarButtonsWidth = 150;

} // namespace

QString &TMsgDlgBox::ProgramTitle()
{
    static QString title;
    return title;
}

QString TMsgDlgBox::Title(TMsgDlgType type)
{
    const QString title = MsgDlgTitle(type);
    if (!title.isEmpty())
        return title;
    if (type == TMsgDlgType::mtInformation)
        return QStringLiteral("Информация");
    return ProgramTitle().isEmpty() ? QApplication::applicationDisplayName() : ProgramTitle();
}

QMessageBox *TMsgDlgBox::Build(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QWidget *parent)
{
    // Without a parent, the active window becomes the owner; in Show, the unique_ptr deletes the
    // box.
    auto *box = new QMessageBox(parent ? parent->window() : QApplication::activeWindow());
    box->setIcon(iconOf(type));
    box->setText(message);
    const QString title = Title(type);
    box->setWindowTitle(title);
    // The window system cuts a title that does not fit between the icon and its buttons ("Подт… ение"); the box
    // keeps room for it.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        // Room for the title plus a quarter, plus the width of the title-bar buttons: a 120-pixel
        // title gives 120 * 5 / 4 + 150 = 300 pixels.
        const int need = QFontMetrics(titleFont).horizontalAdvance(title) * 5 / 4 + TitleBarButtonsWidth;
        // The spacer goes in a new bottom row across every column and has no height, so it only
        // sets the minimum width.
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    QAbstractButton *first = nullptr;
    for (const ButtonInfo &b : kButtons) {
        // Each button is a bit in the buttons mask; any bit not set is skipped.
        if (!(buttons & b.button))
            continue;
        QPushButton *btn = box->addButton(MsgDlgButtonCaption(b.button), b.role);
        // The modal result travels on the button, so Show needs no lookup table.
        btn->setProperty("modalResult", int(MsgDlgButtonResult(b.button)));
        if (!first)
            first = btn;
    }
    if (first)
        box->setDefaultButton(static_cast<QPushButton *>(first));
    return box;
}

int TMsgDlgBox::Show(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QObject *parent)
{
    QWidget *over = qobject_cast<QWidget *>(parent);
    std::unique_ptr<QMessageBox> box(Build(message, type, buttons, over));
    box->adjustSize();
    CenterForm(over, box.get());
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    if (!clicked) // closed with Esc or the title bar: the cancelling answer
        return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
    return clicked->property("modalResult").toInt();
}

void TMsgDlgBox::Beep()
{
    QApplication::beep();
}
