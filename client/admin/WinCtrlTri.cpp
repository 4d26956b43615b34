/*
 * Opens the trigger list of the card's field from the control's button and then writes the list's
 * row count back into the control.
 */
#include "client/admin/WinCtrlTri.h"

#include "client/admin/FmTriList.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/ObjList.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "foundation/ExceptionPos.h"

TTriRole TWinCtrlTri::FldTri() const { return TriRoleOf(Ctrl()->Fld()->Field()); }

void TWinCtrlTri::ButtonClick()
{
    TWinCtrlEdBtVal::ButtonClick();
    TFld *fld = Fld;
    if (!fld) {
        // A new or unsaved field has no id to look triggers up by, so the click stops here with an
        // error shown at the control.
        if (!Rec || Rec->New || Rec->RecId() == 0)
            RaiseErr(QStringLiteral("Сначала сохраните поле."), WinControl());
        fld = ObjList().GetFldById(Rec->RecId());
    }
    TFmTriList fm(FldTri(), fld);
    // Points at the stack form only while it runs, and is reset on both the normal and the
    // exception path.
    FmTriList = &fm;
    try {
        fm.Init();
        fm.Execute(WinControl());
    } catch (...) {
        FmTriList = nullptr;
        throw;
    }
    FmTriList = nullptr;
    // Both paths set the count without the usual change notice, so OnChange is raised by hand just
    // below.
    if (TRecItem *item = RecItem())
        item->InitValue(fm.Count, false);
    else
        SetValueNoOnChange(fm.Count);
    if (OnChange)
        OnChange(this);
}
