#pragma once

#include "client/workspace/WinCtrlEdBtVal.h"

#include <functional>

class TFrml;
class TObj;

// The formula of a field on the field card: shows the formula's text; the button opens the formula editor (captioned
// with the control's caption) on a copy of the formula, and OK there hands the result back; Backspace or Delete
// clears the formula. The card wires the control to its record: Frml gives the formula being edited, SetFrml and
// ClearFrml change it, Obj gives the object whose fields may be operands.
class TWinCtrlFrml : public TWinCtrlEdBtVal
{
public:
    using TWinCtrlEdBtVal::TWinCtrlEdBtVal;

    std::function<const TFrml &()> Frml;
    std::function<void(const TFrml &)> SetFrml;
    std::function<void()> ClearFrml;
    std::function<TObj *()> Obj;

    void ButtonClick() override;

protected:
    bool EditKeyDown(QKeyEvent *AKey) override;
};
