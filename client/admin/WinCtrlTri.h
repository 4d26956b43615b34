#pragma once

#include "client/engine/TriSave.h"
#include "client/workspace/WinCtrlEdBtVal.h"

class TFld;
class TFmTriList;

// A count of the field card (FLD_TRIDST, FLD_TRISRC, FLD_TRISRC2) with a button that opens the list of those
// triggers; afterwards the count shows the list's rows without marking the card modified.
class TWinCtrlTri : public TWinCtrlEdBtVal
{
public:
    using TWinCtrlEdBtVal::TWinCtrlEdBtVal;

    void ButtonClick() override;
    // The role by the control's field.
    TTriRole FldTri() const;
    // The open list, while it is open.
    TFmTriList *FmTriList = nullptr;
    // The card's field (looked up by the card's record when null).
    TFld *Fld = nullptr;
};
