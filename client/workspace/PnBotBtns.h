#pragma once

#include "client/workspace/MyToolBar.h"
#include "client/workspace/SPanel.h"

#include <QPushButton>

enum class TBotBtnType { bbtNone, bbtOk, bbtCancel, bbtClear, bbtClose };

// A dialog button of the bottom strip. Clicking runs OnClick; when it succeeds and the button has a modal result,
// the form closes with it. When OnClick raises, the error is shown and the form stays open.
class TBotBtn : public QPushButton
{
    Q_OBJECT
public:
    TBotBtn(const QString &caption, QWidget *parent);

    TBotBtnType BtnType = TBotBtnType::bbtNone;
    int Pos = 0; // 0 is the rightmost place of the strip
    int ModalResult = 0;
    bool Cancel = false;
    TNotifyEvent OnClick;

    void Click();
};

// The strip of dialog buttons along the bottom of a form: 41 pixels high, buttons 72 × 25 at top 8, anchored
// right, 80 pixels apart (position 0 is the rightmost).
class TPnBotBtns : public TSPanel
{
    Q_OBJECT
public:
    explicit TPnBotBtns(QWidget *parent);

    QList<TBotBtn *> Buttons;

    TBotBtn *AddButton(const QString &ACaption, TNotifyEvent AOnClick, int APos, TBotBtnType ABtnType);
    // "ОК" at position 1 and "Отмена" at position 0.
    void AddOkCancel(TNotifyEvent AOkNotifyEvent, TNotifyEvent ACancelNotifyEvent);
    // "Закрыть" at position 0: the default and the cancel button, closing with OK.
    TBotBtn *AddClose(TNotifyEvent ACloseNotifyEvent);
    TBotBtn *GetButton(TBotBtnType AButtonType) const;

    bool ShowLine() const { return BevelEdges() & beTop; }
    void SetShowLine(bool on) { SetBevelEdges(on ? TBevelEdges(beTop) : TBevelEdges(0)); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
};
