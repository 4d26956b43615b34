/*
 * Holds one item of a record: its value, normalised to the field's type on every write, and the
 * flags that decide whether it goes into insert, update or select. SetValue normalises the value
 * and refreshes linked values. Unless the item is being initialised, it also marks the item
 * modified and calls its change callback. InitValue wraps SetValue so the new value becomes the
 * old one without counting as a change. Formula items that read fields through a link field are
 * registered with AddFrmlIt, which builds a select on the target object filtered by its key.
 * RefreshValues runs that select whenever the value changes, and GetFldValue hands each fetched
 * value to its formula item.
 */
#include "client/engine/RecItem.h"

#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjFld.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/Join.h"
#include "client/engine/SQL.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

#include <cmath>

namespace {

// The number of places after the point for the fixed-point types; every other type, integer
// included, gives 0.
int DecimalsOf(TFldType AType)
{
    switch (AType) {
    case ftNum182: return 2;
    case ftNum183: return 3;
    case ftNum184: return 4;
    default: return 0;
    }
}

// Computes 10^AExp by repeated multiplication and gives 1 for zero or a negative exponent. Callers
// here pass 0 to 4, so it cannot overflow.
qint64 Pow10(int AExp)
{
    qint64 p = 1;
    for (int i = 0; i < AExp; ++i)
        p *= 10;
    return p;
}

// A number as the user reads it: regional decimal separator, no thousands separators.
QString TooLargeText(const Variant &AValue)
{
    // Settings are read at each call, so the message follows the current regional format.
    const LocalFormat::Settings s = LocalFormat::Settings::current();
    switch (AValue.kind()) {
    case Variant::Kind::Int: return LocalFormat::FormatInt(AValue.toInt(), false, s);
    // Fixed-point values are held scaled by 10^4 and are printed with all four places.
    case Variant::Kind::Currency: return LocalFormat::FormatScaled(AValue.toCurrencyScaled(), 4, false, false, s);
    case Variant::Kind::Float: {
        QLocale loc = s.locale;
        loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
        return loc.toString(AValue.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    default: return AValue.toString();
    }
}

// The largest whole number an INTEGER column holds.
constexpr qint64 MaxInteg = 2147483647;

[[noreturn]] void RaiseTooLarge(const Variant &AValue, const TFld *AFld)
{
    RaiseNumberTooLarge(TooLargeText(AValue), AFld->Name());
}

// The value rounded to ADecimals places, halves away from zero: a whole number as an integer, otherwise an exact
// fixed-point value. Exact inputs are rounded exactly; others as floating numbers (the number divided by
// 10^-ADecimals, plus or minus 0.5 toward its sign, truncated). A value the field cannot hold exactly (beyond the
// four-decimal fixed-point range, or an integer beyond the INTEGER column) is refused, never wrapped around.
Variant Rounded(const Variant &AValue, int ADecimals, const TFld *AFld)
{
    // Takes the rounded value in units of 10^-ADecimals. With no decimals it must fit the 32-bit
    // INTEGER range. Otherwise it is rescaled to the four-place fixed-point form: for example,
    // 12345 units at 2 decimals (123.45) become 1234500.
    auto result = [&](qint64 AUnits) {
        if (ADecimals == 0) {
            if (AUnits > MaxInteg || AUnits < -MaxInteg - 1)
                RaiseTooLarge(AValue, AFld);
            return Variant(AUnits);
        }
        qint64 scaled = 0;
        if (__builtin_mul_overflow(AUnits, Pow10(4 - ADecimals), &scaled))
            RaiseTooLarge(AValue, AFld);
        return Variant::fromCurrencyScaled(scaled);
    };
    switch (AValue.kind()) {
    case Variant::Kind::Int:
    case Variant::Kind::Bool: {
        qint64 units = 0;
        // Exact scaling: 7 at 2 decimals gives 700 units, and a product beyond 64 bits is refused.
        if (__builtin_mul_overflow(AValue.toInt(), Pow10(ADecimals), &units))
            RaiseTooLarge(AValue, AFld);
        return result(units);
    }
    case Variant::Kind::Currency: {
        const qint64 s = AValue.toCurrencyScaled();
        const qint64 unit = Pow10(4 - ADecimals);
        // Division truncates toward zero. For example, 12.3456 at 2 decimals has s 123456 and unit
        // 100, so q is 1234 with remainder 56, which reaches half and gives 1235. Likewise
        // -12.3450 gives q -1234 with remainder -50 and rounds to -1235.
        qint64 q = s / unit;
        if (2 * std::llabs(s % unit) >= unit)
            q += s < 0 ? -1 : 1;
        return result(q);
    }
    default: {
        // Dividing by 10^-ADecimals multiplies by 10^ADecimals, so the quotient is already in
        // units.
        const double x = AValue.toDouble() / std::pow(10.0, -ADecimals);
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3 at 0 decimals.
        const double units = std::trunc(x < 0 ? x - 0.5 : x + 0.5);
        // 2^63: the first whole number beyond the 64-bit range.
        if (!std::isfinite(units) || std::fabs(units) >= 9223372036854775808.0)
            RaiseTooLarge(AValue, AFld);
        return result(qint64(units));
    }
    }
}

bool IsNumber(const Variant &AValue)
{
    // Booleans count as numbers, so true and false can be stored in number and Boolean fields.
    return AValue.isNumeric() || AValue.kind() == Variant::Kind::Bool;
}

} // namespace

void RaiseNumberTooLarge(const QString &ANumber, const QString &AFldName)
{
    RaiseErrFmt(QStringLiteral("Число \"%s\" слишком велико для поля \"%s\"."), {ANumber, AFldName});
}

ERecItemException::ERecItemException(TRecItem *ARecItem)
    : ExceptionPos(Format(QStringLiteral("Поле \"%s\" обязательно к заполнению."), {ARecItem->Fld->Name()})),
      RecItem(ARecItem)
{
}

ERecItemException::ERecItemException(TRecItem *ARecItem, const QString &AMessage)
    : ExceptionPos(AMessage), RecItem(ARecItem)
{
}

TRecItem::TRecItem() = default;

TRecItem::~TRecItem() = default;

Variant TRecItem::Normalised(const Variant &AValue) const
{
    // An empty value becomes null for every type, before any type check.
    if (AValue.isEmpty())
        return Variant::null();
    switch (Fld->FldType()) {
    case ftBool:
        // A Boolean field accepts only a number equal to 0 or 1 and stores it as an integer.
        // Anything else, text included, is refused with an error.
        if (IsNumber(AValue)) {
            const double x = AValue.toDouble();
            if (x == 0 || x == 1)
                return Variant(qint64(x));
        }
        RaiseErrFmt(QStringLiteral("TRecItem.SetValue: Недопустимое значение \"%s\" для логического поля \"%s\"."),
                    {AValue.toString(), Fld->Name()});
    case ftInteg: return Rounded(AValue, 0, Fld);
    case ftNum182:
    case ftNum183:
    case ftNum184: return Rounded(AValue, DecimalsOf(Fld->FldType()), Fld);
    // A date keeps only the whole part of the date-time value, dropping the time of day.
    case ftDate: return Variant(qint64(std::trunc(AValue.toDateTime())));
    case ftDateTime: return Variant(AValue.toDateTime());
    default: return AValue;
    }
}

void TRecItem::SetValue(const Variant &AValue)
{
    // Normalising comes first, so a refused value leaves the value and all flags as they were.
    FValue = Normalised(AValue);
    // Linked values are fetched again only when formula items read through this link.
    if (!FldValueList.empty())
        RefreshValues();
    // During InitValue the item is not marked modified, ForInsert is left as InitValue set it, and
    // OnChange is not called. The control callback still runs unless the control itself is
    // writing.
    if (ChangeType != ctInit) {
        Modified = true;
        // A virtual item is never put into insert.
        if (!Fld->Virt())
            ForInsert = true;
        if (OnChange)
            OnChange(this);
    }
    if (!WinCtrlChanging && OnChangeForWinCtrl)
        OnChangeForWinCtrl(this);
}

QString TRecItem::AsString() const
{
    return FValue.toString();
}

qint64 TRecItem::AsInteger() const
{
    return TObjFld::AsInteger(FValue);
}

bool TRecItem::AsBoolean() const
{
    return TObjFld::AsBoolean(FValue);
}

bool TRecItem::ForSelect() const
{
    // Read from the database only when the card or a formula needs it and the field is stored.
    return (ForCrd || ForFrml) && !Fld->Virt();
}

bool TRecItem::ForUpdate() const
{
    return Modified && !Fld->Virt();
}

void TRecItem::InitValue(const Variant &AValue, bool AForInsert)
{
    // ForInsert is set here because SetValue leaves it alone while initialising.
    ChangeType = ctInit;
    ForInsert = AForInsert;
    try {
        SetValue(AValue);
    } catch (...) {
        // ChangeType is restored on failure so that later SetValue calls count as changes again;
        // FOldValue is then not updated.
        ChangeType = ctDefault;
        throw;
    }
    ChangeType = ctDefault;
    // The accepted value becomes the baseline for later comparison.
    FOldValue = FValue;
}

void TRecItem::CheckEmpty()
{
    if (FValue.isEmpty())
        throw ERecItemException(this);
}

void TRecItem::AddFrmlIt(const TFrmlIt *AFrmlIt)
{
    // The select is built once, on the first registration: the target object with a single
    // equality filter on its key. NoAcc and SkipReadAcc are set.
    if (!m_sql) {
        TObj *target = Fld->FKObj();
        if (!target || !target->PKFld)
            RaiseErrFmt(QStringLiteral("TRecItem.AddFrmlIt: Поле \"%s\" не ссылается на объект."), {Fld->Name()});
        m_sql = std::make_unique<TSQL>();
        m_sql->NoAcc = true;
        m_sql->SkipReadAcc = true;
        m_sql->SetObj(target);
        m_keyFltr = std::make_unique<TFltr>();
        m_keyFltr->AddChild(nullptr, Variant::null(), target->PKFld, nullptr, false, fitEqual, fitvConst,
                            Variant::null(), fifNone, nullptr, Variant::null());
        m_sql->AddFltr(m_keyFltr.get());
    }
    // Formula items that read the same field over the same join share one selected column and one
    // fetched value.
    TJoin *join = m_sql->AddJoin(AFrmlIt->FldValue(), AFrmlIt->Path, true);
    for (const auto &v : FldValueList) {
        if (v->Fld == AFrmlIt->FldValue() && v->JoinIndex == join->Index) {
            v->FrmlItList.push_back(AFrmlIt);
            return;
        }
    }
    auto v = std::make_unique<RecItem::TFldValue>();
    v->Fld = AFrmlIt->FldValue();
    v->JoinIndex = join->Index;
    v->Column = m_sql->AddSelFld(AFrmlIt->FldValue(), join);
    v->FrmlItList.push_back(AFrmlIt);
    FldValueList.push_back(std::move(v));
    // The text changed: prepare again at the next refresh.
    m_q.reset();
}

Variant TRecItem::GetFldValue(const TFrmlIt *AFrmlIt) const
{
    // A linear search over all registered formula items; an item never registered raises an error.
    for (const auto &v : FldValueList)
        for (const TFrmlIt *it : v->FrmlItList)
            if (it == AFrmlIt)
                return v->Value;
    RaiseErr(QStringLiteral("Ошибка при получении значения поля-ссылки - не найден элемент формулы."));
}

void TRecItem::ClearFldValues()
{
    // The prepared query goes together with the select and filter it was built from, so the next
    // AddFrmlIt builds them all anew.
    FldValueList.clear();
    m_q.reset();
    m_keyFltr.reset();
    m_sql.reset();
}

void TRecItem::RefreshValues()
{
    // A null link gives null for every linked value, without running a query.
    if (FValue.isEmpty()) {
        for (const auto &v : FldValueList)
            v->Value = Variant::null();
        return;
    }
    m_keyFltr->Root()->SetValue(FValue);
    // The statement is prepared again when it was dropped or when the choice of transaction
    // changed.
    if (!m_q || m_qInChangeTr != RefreshValuesInChangeTR) {
        m_q = DB().CreateIBSQLS(RefreshValuesInChangeTR);
        m_qInChangeTr = RefreshValuesInChangeTR;
        m_q->setSQL(m_sql->GetSelectSQL(true, false));
    }
    FbStatement &q = *m_q;
    // The filter parameter takes the key set above.
    m_sql->SetFltrParams(q);
    q.execQuery();
    // The key must find a row; if none is found, the query is closed and an error is raised.
    if (q.eof()) {
        q.close();
        RaiseErrFmt(QStringLiteral("Ошибка при подготовке формулы. Запрос значений для поля \"%s\" вернул пустой "
                                   "результат."),
                    {Fld->Name()});
    }
    for (const auto &v : FldValueList) {
        Variant value = q.field(v->Column);
        // Dates are truncated to whole days, as in Normalised; nulls are kept as they are.
        if (!value.isNull()) {
            const TFldType type = v->Fld->FldType();
            if (type == ftDate)
                value = Variant(qint64(std::trunc(value.toDateTime())));
            else if (type == ftDateTime)
                value = Variant::fromDateTime(value.toDateTime());
        }
        v->Value = value;
    }
    q.close();
}
