/*
 * Edit control with a button for a value template. The button shows only when the template button
 * is switched on and the control is not read-only. It opens the template dialog for the object
 * from Obj on a copy of List, and on acceptance writes the result back, marks it modified and runs
 * OnListChange.
 */
#include "client/admin/WinCtrlObjTmpl.h"

#include "client/admin/WinObjValue.h"
#include "client/catalog/ObjValueList.h"
#include "foundation/ExceptionPos.h"

void TWinCtrlObjTmpl::CreateControl(QWidget *AParent)
{
    TWinCtrlEdBt::CreateControl(AParent);
    // Both the flag and the read-only state decide the button; for example, a read-only control
    // keeps it hidden even with the flag on.
    ShowButton(FShowTmplButton && !FReadOnly);
}

void TWinCtrlObjTmpl::SetReadOnly(bool AValue)
{
    TWinCtrlEdBt::SetReadOnly(AValue);
    ShowButton(FShowTmplButton && !AValue);
}

void TWinCtrlObjTmpl::SetShowTmplButton(bool AValue)
{
    FShowTmplButton = AValue;
    ShowButton(FShowTmplButton && !FReadOnly);
}

void TWinCtrlObjTmpl::ButtonClick()
{
    TWinCtrlEdBt::ButtonClick();
    // Without List, the button does only what the base does.
    if (!List)
        return;
    TObj *obj = Obj ? Obj() : nullptr;
    // Raises when Obj gives no object, so the dialog never opens for an unsaved object.
    if (!obj)
        RaiseErr(QStringLiteral("Поля шаблона значения выбираются после сохранения объекта."), WinControl());
    TWinObjValue dlg(obj);
    dlg.List.Assign(List());
    if (!dlg.Execute(WinControl()))
        return;
    List().Assign(dlg.List);
    // The target list is flagged modified after the copy, and OnListChange, if set, is called
    // afterwards.
    List().Modified = true;
    if (OnListChange)
        OnListChange();
}
