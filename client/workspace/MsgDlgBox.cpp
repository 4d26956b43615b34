#include "client/workspace/MsgDlgBox.h"

#include "client/workspace/CenterForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

struct ButtonInfo
{
    TMsgDlgBtn button;
    QMessageBox::ButtonRole role;
};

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
    return QMessageBox::NoIcon;
}

} // namespace

QMessageBox *TMsgDlgBox::Build(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, QWidget *parent)
{
    auto *box = new QMessageBox(parent ? parent->window() : QApplication::activeWindow());
    box->setIcon(iconOf(type));
    box->setText(message);
    const QString title = MsgDlgTitle(type);
    box->setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    QAbstractButton *first = nullptr;
    for (const ButtonInfo &b : kButtons) {
        if (!(buttons & b.button))
            continue;
        QPushButton *btn = box->addButton(MsgDlgButtonCaption(b.button), b.role);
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
