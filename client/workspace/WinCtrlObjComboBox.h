#pragma once

#include "client/workspace/WinCtrlComboBox.h"

// A link field chosen from a list of the referenced object's rows (its value template, list form): an empty first
// item (Null), then one item per row the user may see. A key that is not in the list (filtered away) is added with
// its display text when it is set.
class TWinCtrlObjComboBox : public TWinCtrlComboBox
{
public:
    using TWinCtrlComboBox::TWinCtrlComboBox;

    void SetValue(const Variant &AValue) override;

protected:
    void CreateControl(QWidget *AParent) override;
    Variant GetValue() const override;
};
