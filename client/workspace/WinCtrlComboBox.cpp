/*
 * Each item stores its id as item data, and the value is read back from the current item's data,
 * with no selection and an empty id both reading as Null. SetValue finds the item by id and
 * selects it; when the index would not move, it calls DoChange itself so the set is still
 * reported.
 */
#include "client/workspace/WinCtrlComboBox.h"

#include <QComboBox>

QComboBox *TWinCtrlComboBox::ComboBox() const { return qobject_cast<QComboBox *>(WinControl()); }

void TWinCtrlComboBox::AddValue(const QString &AStr, const Variant &AId)
{
    ComboBox()->addItem(AStr, QVariant::fromValue(AId));
}

void TWinCtrlComboBox::ClearValues() { ComboBox()->clear(); }
int TWinCtrlComboBox::CountValues() const { return ComboBox()->count(); }

int TWinCtrlComboBox::IndexOf(const Variant &AId) const
{
    const QComboBox *c = ComboBox();
    for (int i = 0; i < c->count(); ++i) {
        const Variant id = c->itemData(i).value<Variant>();
        // An empty id matches only an empty AId, and a non-empty id only an equal non-empty AId;
        // e.g. a Null value finds the blank item.
        if (id.isEmpty() ? AId.isEmpty() : !AId.isEmpty() && id == AId)
            return i;
    }
    return -1;
}

Variant TWinCtrlComboBox::GetValue() const
{
    const QComboBox *c = ComboBox();
    if (!c || c->currentIndex() < 0)
        return Variant::null();
    const Variant id = c->currentData().value<Variant>();
    return id.isEmpty() ? Variant::null() : id;
}

void TWinCtrlComboBox::SetValue(const Variant &AValue)
{
    QComboBox *c = ComboBox();
    // A Null value selects -1 (no item), and so does an id with no item.
    const int i = AValue.isEmpty() ? -1 : IndexOf(AValue);
    if (c->currentIndex() != i)
        c->setCurrentIndex(i);
    else
        DoChange();
}
