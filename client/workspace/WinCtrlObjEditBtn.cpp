/*
 * The key is held in ObjRecId, and the edit box only shows the referenced row's text from
 * GetValueById, so reading the value never parses text. The referenced object comes from the field
 * at creation unless the field is virtual, and a tree object makes the control read-only. The
 * button opens a selection dialog seeded with the current key and sets the chosen key when the
 * dialog returns true.
 */
#include "client/workspace/WinCtrlObjEditBtn.h"

#include "client/catalog/Ctrl.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/engine/FldTmpl.h"
#include "client/workspace/FmSelVal.h"
#include "foundation/ExceptionPos.h"

#include <QKeyEvent>
#include <QLineEdit>

void TWinCtrlObjEditBtn::CreateControl(QWidget *AParent)
{
    TWinCtrlEdBtVal::CreateControl(AParent);
    if (Fld() && !Fld()->Virt())
        Obj = Fld()->FKObj();
    if (Obj && Obj->Tree())
        SetReadOnly(true);
}

Variant TWinCtrlObjEditBtn::GetValue() const
{
    if (CtrlType() != ctObjEditBtn)
        RaiseErrFmt(QStringLiteral("TWinCtrlObjEditBtn.GetValue: Неизвестный тип контрола \"%s\"."), {TypeName()});
    return ObjRecId;
}

void TWinCtrlObjEditBtn::SetValue(const Variant &AValue)
{
    if (CtrlType() != ctObjEditBtn)
        RaiseErrFmt(QStringLiteral("TWinCtrlObjEditBtn.SetValue: Неизвестный тип контрола \"%s\"."), {TypeName()});
    const QString text = AValue.isEmpty() || !Obj ? QString() : GetValueById(Obj, AValue);
    ObjRecId = AValue.isEmpty() ? Variant::null() : AValue;
    QLineEdit *e = Edit();
    // When the text stays the same, DoChange is called directly, so a new key with unchanged text
    // (two rows with one name) is still reported.
    if (e->text() != text)
        e->setText(text);
    else
        DoChange();
}

QString TWinCtrlObjEditBtn::StrValue() const { return Edit()->text(); }

bool TWinCtrlObjEditBtn::EditKeyDown(QKeyEvent *AKey)
{
    if ((AKey->key() == Qt::Key_Backspace || AKey->key() == Qt::Key_Delete) && ButtonVisible()) {
        SetValue(Variant::null());
        return true;
    }
    return false;
}

void TWinCtrlObjEditBtn::InitSelVal(TFmSelVal *AFmSelVal) { AFmSelVal->Init(Obj, nullptr, QString(), Caption()); }

void TWinCtrlObjEditBtn::ButtonClick()
{
    TWinCtrlEdBtVal::ButtonClick();
    auto fm = std::make_unique<TFmSelVal>();
    FmSelVal = fm.get();
    try {
        InitSelVal(fm.get());
        fm->Value = ObjRecId;
        if (fm->Execute(WinControl()))
            SetValue(fm->Value);
    } catch (...) {
        // FmSelVal points at the dialog only while it runs; it is cleared on both paths before the
        // unique_ptr frees the dialog.
        FmSelVal = nullptr;
        throw;
    }
    FmSelVal = nullptr;
}
