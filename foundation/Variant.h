#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <variant>

// The one value type of the system: what travels between the database, the catalog, records, formulas and
// controls. A value is Null (SQL NULL, "unknown"), Unassigned (no value given at all), or one of the typed states.
// Date and date-time values are day serials: days since 30 December 1899, the fraction being the time of day.
// Currency keeps fixed-point numbers exact as an integer scaled by 10,000 (four decimals).
class Variant
{
public:
    enum class Kind { Unassigned, Null, Int, Float, Currency, Bool, Str, DateTime };

    struct Unassigned_ { bool operator==(const Unassigned_ &) const = default; };
    struct Null_ { bool operator==(const Null_ &) const = default; };
    struct CurrencyValue { qint64 scaled = 0; bool operator==(const CurrencyValue &) const = default; };
    struct DateTimeValue { double serial = 0; bool operator==(const DateTimeValue &) const = default; };

    static constexpr qint64 CurrencyScale = 10000;

    Variant() = default;                       // Unassigned
    Variant(int v) : m_v(qint64(v)) {}
    Variant(qint64 v) : m_v(v) {}
    Variant(double v) : m_v(v) {}
    Variant(bool v) : m_v(v) {}
    Variant(const QString &v) : m_v(v) {}
    Variant(const char *v) : m_v(QString::fromUtf8(v)) {}

    static Variant null() { Variant r; r.m_v = Null_{}; return r; }
    static Variant unassigned() { return Variant(); }
    static Variant fromCurrencyScaled(qint64 scaled) { Variant r; r.m_v = CurrencyValue{scaled}; return r; }
    // Exact fixed-point value from an integer with `scale` decimals (e.g. 12345 with scale 2 is 123.45).
    static Variant fromScaled(qint64 value, int scale);
    static Variant fromCurrency(double v);
    static Variant fromDateTime(double serial) { Variant r; r.m_v = DateTimeValue{serial}; return r; }

    Kind kind() const { return Kind(m_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isUnassigned() const { return kind() == Kind::Unassigned; }
    // Null or Unassigned: no usable value.
    bool isEmpty() const { return isNull() || isUnassigned(); }
    bool isNumeric() const { return kind() == Kind::Int || kind() == Kind::Float || kind() == Kind::Currency; }

    // Conversions raise ExceptionPos when the value cannot be read as the asked type; Null and Unassigned
    // raise as well, so callers test isEmpty() first where Null is allowed.
    qint64 toInt() const;
    double toDouble() const;
    qint64 toCurrencyScaled() const;
    bool toBool() const;
    double toDateTime() const;
    // The value's text in the locale-free form ("." as decimal separator); Null and Unassigned give "".
    QString toString() const;

    // Same kind and same value (Null equals Null); numbers of different kinds compare by value.
    bool operator==(const Variant &o) const;
    bool operator!=(const Variant &o) const { return !(*this == o); }

    // Short description for diagnostics and test output.
    QString debugText() const;

private:
    std::variant<Unassigned_, Null_, qint64, double, CurrencyValue, bool, QString, DateTimeValue> m_v;
};

const char *kindName(Variant::Kind k);
