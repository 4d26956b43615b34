/*
 * Opens the formula editor on a copy of the current formula and hands the result back through
 * SetFrml only when the editor is accepted. Backspace or Delete clears the formula through
 * ClearFrml.
 */
#include "client/admin/WinCtrlFrml.h"

#include "client/admin/FmFrml.h"
#include "client/catalog/Frml.h"

#include <QKeyEvent>

void TWinCtrlFrml::ButtonClick()
{
    TWinCtrlEdBtVal::ButtonClick();
    // Without both the getter and the setter, the button does only what the base does.
    if (!Frml || !SetFrml)
        return;
    TFmFrml fm(Caption());
    fm.Obj = Obj ? Obj() : nullptr;
    fm.Frml.Assign(Frml());
    if (fm.Execute(WinControl()))
        SetFrml(fm.Frml);
}

bool TWinCtrlFrml::EditKeyDown(QKeyEvent *AKey)
{
    // Clears only while the button is shown and ClearFrml is set. Otherwise it returns false and
    // leaves the key unhandled here.
    if ((AKey->key() == Qt::Key_Backspace || AKey->key() == Qt::Key_Delete) && ButtonVisible() && ClearFrml) {
        ClearFrml();
        return true;
    }
    return false;
}
