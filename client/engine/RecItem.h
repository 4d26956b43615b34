#pragma once

#include "client/catalog/Frml.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class FbStatement;
class TFld;
class TFltr;
class TFltrIt;
class TFrmlIt;
class TJoin;
class TRecItem;
class TSQL;

// Whether a value write is a user change or an initialisation (TRecItem::InitValue).
enum TChangeType { ctDefault, ctInit };

// The formula state of a record item: up to date, to be recomputed, being computed now.
enum TCalcState { csNorm, csNeed, csCalc };

namespace RecItem {

// A value that formulas read through a foreign-key path starting at one record item: the field at the end of the
// path, its value for the item's current key, the join of the item's query that holds it, and the formula nodes that
// read it. Distinct from the field/value pair ::TFldValue of default values.
class TFldValue
{
public:
    TFld *Fld = nullptr;
    Variant Value = Variant::null();
    int JoinIndex = 0;
    // Position of the value in the item's query.
    int Column = 0;
    // Not owned.
    std::vector<const TFrmlIt *> FrmlItList;
};

} // namespace RecItem

// A mandatory field left empty: "Поле \"%s\" обязательно к заполнению." with the field's name. The card catches
// it to focus the control of RecItem.
class ERecItemException : public ExceptionPos
{
public:
    explicit ERecItemException(TRecItem *ARecItem);
    // Another fault of the item's value, with its own message.
    ERecItemException(TRecItem *ARecItem, const QString &AMessage);

    TRecItem *RecItem;
};

// Raises "Число \"%s\" слишком велико для поля \"%s\"." with the number as the user reads it and the field's name.
[[noreturn]] void RaiseNumberTooLarge(const QString &ANumber, const QString &AFldName);

// One field of a record (TRec): the current and the loaded value, whether it is selected, inserted or updated, a
// private copy of the field's formula and the items whose formulas read it. Owned by its record; UI thread only.
//
// Writing Value normalises it by field type (Booleans to 0 and 1, numbers rounded to the field's decimals halves
// away from zero and kept exact, or refused when the field cannot hold them, never wrapped around; dates to whole
// day numbers, date-times to floating day serials), refreshes the values formulas read through this item's foreign
// key, and, unless it is an initialisation, marks the item modified and tells the record (OnChange), which
// recomputes dependent formulas. OnChangeForWinCtrl tells the card control showing the item, unless that control is
// writing the value itself (WinCtrlChanging).
class TRecItem
{
public:
    TRecItem();
    virtual ~TRecItem();
    TRecItem(const TRecItem &) = delete;
    TRecItem &operator=(const TRecItem &) = delete;

    const Variant &Value() const { return FValue; }
    // Raises "TRecItem.SetValue: Недопустимое значение \"%s\" для логического поля \"%s\"." for a Boolean field
    // given anything but 0, 1, False or True, the conversion error of a number field given text that is none, and
    // "Число \"%s\" слишком велико для поля \"%s\"." for a number the field cannot hold exactly (an integer
    // beyond the 32-bit range, a decimal beyond the four-decimal fixed-point range); the value is left as it was.
    void SetValue(const Variant &AValue);
    // The value as loaded or initialised.
    const Variant &OldValue() const { return FOldValue; }
    // The value as text (empty for Null); as an integer and as a Boolean ("Variant is null" for Null).
    QString AsString() const;
    qint64 AsInteger() const;
    bool AsBoolean() const;

    TFld *Fld = nullptr;
    // A copy of the field's formula, adapted by the record (a parent-id formula becomes a path operand).
    TFrml Frml;
    std::function<void(TRecItem *)> OnChange;
    std::function<void(TRecItem *)> OnChangeForWinCtrl;
    // The items whose formulas read this one (directly or through a path starting here); each once, not owned.
    std::vector<TRecItem *> FrmlRecItemList;

    bool Modified = false;
    TChangeType ChangeType = ctDefault;
    bool ForInsert = false;
    TCalcState CalcState = csNorm;
    bool ForCrd = false;
    bool ForFrml = false;
    // The path queries run in the change transaction, so that they see rows written there and not yet committed.
    bool RefreshValuesInChangeTR = false;
    bool WinCtrlChanging = false;

    // Loaded by the record's select: shown by the card or read by a formula, and stored (not virtual).
    bool ForSelect() const;
    // A column of the next update: changed by the user and stored.
    bool ForUpdate() const;

    // Writes the value as an initialisation: no Modified, no OnChange; OldValue becomes the value.
    void InitValue(const Variant &AValue, bool AForInsert);
    // Raises ERecItemException when the value is Null.
    void CheckEmpty();

    // Registers a formula node that reads a field through a path whose first field is this item's field. The first
    // call binds the item's query to the object that field refers to; nodes reading the same field at the same join
    // share one value. One query per item fetches every such value.
    void AddFrmlIt(const TFrmlIt *AFrmlIt);
    // The value read for the node. Raises "Ошибка при получении значения поля-ссылки - не найден элемент формулы."
    // for a node that was not registered.
    Variant GetFldValue(const TFrmlIt *AFrmlIt) const;
    // Forgets the registered nodes and their values (before the record prepares its formulas again).
    void ClearFldValues();

    // The value as a write would store it (normalised by field type); raises as SetValue does.
    Variant Normalised(const Variant &AValue) const;

private:
    void RefreshValues();

    Variant FValue = Variant::null();
    Variant FOldValue = Variant::null();
    std::vector<std::unique_ptr<RecItem::TFldValue>> FldValueList;
    // The path query: a builder without rights bound to the referenced object, its key filter and the statement.
    std::unique_ptr<TSQL> m_sql;
    std::unique_ptr<TFltr> m_keyFltr;
    std::unique_ptr<FbStatement> m_q;
    bool m_qInChangeTr = false;
};
