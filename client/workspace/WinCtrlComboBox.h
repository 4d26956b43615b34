#pragma once

#include "client/workspace/WinCtrl.h"

class QComboBox;

// A drop-down list of coded choices: each item carries an id; the value is the selected item's id (Null when none
// is selected). Read-only disables the list.
class TWinCtrlComboBox : public TWinCtrl
{
public:
    using TWinCtrl::TWinCtrl;

    void AddValue(const QString &AStr, const Variant &AId);
    void ClearValues();
    int CountValues() const;
    void SetValue(const Variant &AValue) override;
    QComboBox *ComboBox() const;

protected:
    Variant GetValue() const override;
    // The index of the item carrying that id, -1 when none.
    int IndexOf(const Variant &AId) const;
};
