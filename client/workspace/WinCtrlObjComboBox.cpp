/*
 * Fills the link list once at creation from the referenced object's combo template and adds a
 * blank Null item when the template gives none. Reading and setting are allowed only for the
 * ctObjComboBox type. Setting a key that is not in the list appends it, with its display text
 * looked up by id.
 */
#include "client/workspace/WinCtrlObjComboBox.h"

#include "client/catalog/Fld.h"
#include "client/engine/FldTmpl.h"
#include "foundation/ExceptionPos.h"

#include <QComboBox>

void TWinCtrlObjComboBox::CreateControl(QWidget *AParent)
{
    TWinCtrlComboBox::CreateControl(AParent);
    if (CtrlType() != ctObjComboBox || !Fld() || !Fld()->FKObj())
        return;
    const bool was = RecItemChanging;
    // RecItemChanging is held true while the list is filled and item 0 selected, then set back to
    // its earlier value.
    RecItemChanging = true;
    TFldTmpl tmpl(Fld()->FKObj());
    if (tmpl.CreateSQL(TFldTmplType::fttCombo, Variant::null()))
        for (const TFldTmplItem &item : tmpl.ComboItems())
            AddValue(item.Text, item.Key);
    if (CountValues() == 0)
        AddValue(QString(), Variant::null());
    ComboBox()->setCurrentIndex(0);
    RecItemChanging = was;
}

Variant TWinCtrlObjComboBox::GetValue() const
{
    if (CtrlType() != ctObjComboBox)
        RaiseErrFmt(QStringLiteral("TWinCtrlObjComboBox.GetValue: Неизвестный тип контрола \"%s\"."), {TypeName()});
    return TWinCtrlComboBox::GetValue();
}

void TWinCtrlObjComboBox::SetValue(const Variant &AValue)
{
    if (CtrlType() != ctObjComboBox)
        RaiseErrFmt(QStringLiteral("TWinCtrlObjComboBox.SetValue: Неизвестный тип контрола \"%s\"."), {TypeName()});
    QComboBox *c = ComboBox();
    int i = IndexOf(AValue.isEmpty() ? Variant::null() : AValue);
    if (i < 0 && !AValue.isEmpty() && Fld() && Fld()->FKObj()) {
        // A key missing from the list gets a new last item, so i becomes count - 1; e.g. with 3
        // items it is 3.
        AddValue(GetValueById(Fld()->FKObj(), AValue), AValue);
        i = c->count() - 1;
    }
    if (c->currentIndex() != i)
        c->setCurrentIndex(i);
    else
        DoChange();
}
