#pragma once

#include "client/workspace/WinCtrl.h"

// A password box: shows "*" for every character and never shows a stored value (a hash that cannot be shown):
// setting a value puts a random number below 1000000 in, which the record item does not take back. Typing replaces
// it; the value is then the typed text.
class TWinCtrlPas : public TWinCtrl
{
public:
    using TWinCtrl::TWinCtrl;

    void SetValue(const Variant &AValue) override;
    // The text typed (what is hashed at login or when the record is written).
    QString Text() const;

protected:
    void CreateControl(QWidget *AParent) override;
};
