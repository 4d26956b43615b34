#pragma once

#include "client/workspace/WinCtrlEdBtVal.h"

class TFmSelVal;
class TObj;

// A link field chosen in the selection dialog of the referenced object: shows the referenced row's display text,
// holds its key (ObjRecId). Backspace or Delete clears the link while the button is shown (not read-only). A link
// to a tree object (changed in the group tree) is read-only from the start.
class TWinCtrlObjEditBtn : public TWinCtrlEdBtVal
{
public:
    using TWinCtrlEdBtVal::TWinCtrlEdBtVal;

    void SetValue(const Variant &AValue) override;
    void ButtonClick() override;
    QString StrValue() const;

    Variant ObjRecId = Variant::null();
    // The referenced object: the field's link target unless the field is virtual (then set by the owner).
    TObj *Obj = nullptr;
    // The dialog while it is open.
    TFmSelVal *FmSelVal = nullptr;

protected:
    void CreateControl(QWidget *AParent) override;
    Variant GetValue() const override;
    bool EditKeyDown(QKeyEvent *AKey) override;
    // Prepares the dialog: the referenced object, the user's view, the control's caption.
    virtual void InitSelVal(TFmSelVal *AFmSelVal);
};
