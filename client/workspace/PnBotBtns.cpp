/*
 * Buttons for the bottom strip of a dialog. AddButton sets a button's default, cancel and
 * modal-result flags by its type, records its position and lays out every button from the right
 * edge; a resize lays them out again. A click runs the button's handler and, only when it returns
 * normally and a modal result is set, ends the enclosing QDialog with that result.
 */
#include "client/workspace/PnBotBtns.h"

#include "client/workspace/App.h"
#include "client/workspace/Form.h"

TBotBtn::TBotBtn(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // Auto-default is off, so focus alone does not make a button the Enter target; OK and Close
    // are made default explicitly below.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TBotBtn::Click);
}

void TBotBtn::Click()
{
    try {
        if (OnClick)
            OnClick(this);
    } catch (...) {
        // The form keeps its place: a failed OK (a validation message) leaves the dialog open.
        ShowCurrentException(this);
        return;
    }
    // A button without a modal result, such as Clear, only runs its handler.
    if (ModalResult != mrNone)
        if (auto *form = qobject_cast<QDialog *>(window()))
            form->done(ModalResult);
}

TPnBotBtns::TPnBotBtns(QWidget *parent) : TSPanel(parent)
{
    setFixedHeight(41);
    SetAlign(TAlign::alBottom);
}

TBotBtn *TPnBotBtns::AddButton(const QString &ACaption, TNotifyEvent AOnClick, int APos, TBotBtnType ABtnType)
{
    auto *b = new TBotBtn(ACaption, this);
    b->BtnType = ABtnType;
    b->OnClick = std::move(AOnClick);
    b->Pos = APos;
    b->resize(72, 25);
    switch (ABtnType) {
    case TBotBtnType::bbtOk:
        b->setDefault(true);
        b->ModalResult = mrOk;
        break;
    case TBotBtnType::bbtCancel:
        b->Cancel = true;
        b->ModalResult = mrCancel;
        break;
    case TBotBtnType::bbtClose:
        b->setDefault(true);
        b->Cancel = true;
        b->ModalResult = mrOk;
        break;
    case TBotBtnType::bbtClear:
    case TBotBtnType::bbtNone:
        break;
    }
    Buttons.append(b);
    // 80 pixels per slot plus 8 of margin: two buttons need at least 168.
    setMinimumWidth(80 * int(Buttons.size()) + 8);
    place();
    b->show();
    return b;
}

void TPnBotBtns::AddOkCancel(TNotifyEvent AOkNotifyEvent, TNotifyEvent ACancelNotifyEvent)
{
    AddButton(QStringLiteral("ОК"), std::move(AOkNotifyEvent), 1, TBotBtnType::bbtOk);
    AddButton(QStringLiteral("Отмена"), std::move(ACancelNotifyEvent), 0, TBotBtnType::bbtCancel);
}

TBotBtn *TPnBotBtns::AddClose(TNotifyEvent ACloseNotifyEvent)
{
    return AddButton(QStringLiteral("Закрыть"), std::move(ACloseNotifyEvent), 0, TBotBtnType::bbtClose);
}

TBotBtn *TPnBotBtns::GetButton(TBotBtnType AButtonType) const
{
    for (TBotBtn *b : Buttons)
        if (b->BtnType == AButtonType)
            return b;
    return nullptr;
}

void TPnBotBtns::place()
{
    for (TBotBtn *b : Buttons)
        b->move(width() - 80 * b->Pos - 80, 8);
}

void TPnBotBtns::resizeEvent(QResizeEvent *event)
{
    TSPanel::resizeEvent(event);
    // Placement depends on the width, so it is redone after each resize.
    place();
}
