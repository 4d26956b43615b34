/*
 * Implements Variant's conversions, text forms and comparison. Each reader switches on the held
 * kind, returns what it can read and otherwise falls through to cannotConvert, which raises with
 * the value's text. Currency stays an integer scaled by CurrencyScale, so its text, rounding and
 * Int comparison work on integers; Float, DateTime and Str reach currency through double.
 */
#include "foundation/Variant.h"

#include "foundation/ExceptionPos.h"

#include <cmath>

namespace {

// Writes a scaled currency without trailing zeros: 1234500 gives 123.45, 1230000 gives 123, and -5
// gives -0.0005.
QString currencyText(qint64 scaled)
{
    const bool neg = scaled < 0;
    // Takes the magnitude without negating the signed value itself, so the most negative qint64
    // does not overflow.
    quint64 a = neg ? quint64(-(scaled + 1)) + 1 : quint64(scaled);
    QString whole = QString::number(a / Variant::CurrencyScale);
    quint64 frac = a % Variant::CurrencyScale;
    QString s = whole;
    if (frac) {
        // Padding to four digits before chopping keeps the fraction's leading zeros: 50 becomes
        // 0050 and then 005.
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

[[noreturn]] void cannotConvert(const Variant &v, const char *to)
{
    RaiseErrFmt("Значение \"%s\" нельзя преобразовать в %s.", {v.toString(), QString::fromUtf8(to)});
}

} // namespace

const char *kindName(Variant::Kind k)
{
    switch (k) {
    case Variant::Kind::Unassigned: return "Unassigned";
    case Variant::Kind::Null: return "Null";
    case Variant::Kind::Int: return "Int";
    case Variant::Kind::Float: return "Float";
    case Variant::Kind::Currency: return "Currency";
    case Variant::Kind::Bool: return "Bool";
    case Variant::Kind::Str: return "Str";
    case Variant::Kind::DateTime: return "DateTime";
    }
    return "?";
}

// A scale of 0 or less multiplies by ten once per step and gives an Int: 12 with scale -2 is 1200.
Variant Variant::fromScaled(qint64 value, int scale)
{
    if (scale <= 0) {
        qint64 v = value;
        for (int i = 0; i < -scale; ++i)
            v *= 10;
        return Variant(v);
    }
    if (scale <= 4) {
        // Exact while it fits the four-decimal range; beyond it the value can only be approximated.
        qint64 v = value;
        bool overflow = false;
        // Brings the value to four decimals: 12345 with scale 2 becomes 1234500, which is Currency
        // 123.45. A product outside qint64 stops the loop and falls through to double.
        for (int i = scale; i < 4 && !overflow; ++i)
            overflow = __builtin_mul_overflow(v, qint64(10), &v);
        if (!overflow)
            return fromCurrencyScaled(v);
    }
    // Scales above four, or an overflow, give a Float: 123456 with scale 6 is 0.123456.
    return Variant(double(value) / std::pow(10.0, scale));
}

Variant Variant::fromCurrency(double v)
{
    // Rounds to the nearest ten-thousandth, with halves away from zero: 1.23456 becomes 12346.
    return fromCurrencyScaled(qint64(std::llround(v * CurrencyScale)));
}

qint64 Variant::toInt() const
{
    switch (kind()) {
    case Kind::Int: return std::get<qint64>(m_v);
    case Kind::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case Kind::Float: return qint64(std::llround(std::get<double>(m_v)));
    case Kind::Currency: {
        // Round halves away from zero, as the rest of the system does.
        qint64 s = std::get<CurrencyValue>(m_v).scaled;
        // C++ division truncates, so the remainder decides the rounding: s = -25000 (-2.5) gives q
        // = -2 and r = -5000, and since 2*5000 >= 10000, q becomes -3.
        qint64 q = s / CurrencyScale, r = s % CurrencyScale;
        if (2 * std::llabs(r) >= CurrencyScale)
            q += s < 0 ? -1 : 1;
        return q;
    }
    // A date-time drops its time of day: serial 45000.75 gives 45000.
    case Kind::DateTime: return qint64(std::trunc(std::get<DateTimeValue>(m_v).serial));
    case Kind::Str: {
        bool ok = false;
        // Text must be a whole integer after trimming; 12.5 raises instead of rounding.
        qint64 v = std::get<QString>(m_v).trimmed().toLongLong(&ok);
        if (ok)
            return v;
        break;
    }
    default: break;
    }
    cannotConvert(*this, "целое число");
}

double Variant::toDouble() const
{
    switch (kind()) {
    case Kind::Int: return double(std::get<qint64>(m_v));
    case Kind::Float: return std::get<double>(m_v);
    case Kind::Currency: return double(std::get<CurrencyValue>(m_v).scaled) / CurrencyScale;
    case Kind::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case Kind::DateTime: return std::get<DateTimeValue>(m_v).serial;
    case Kind::Str: {
        bool ok = false;
        double v = std::get<QString>(m_v).trimmed().toDouble(&ok);
        if (ok)
            return v;
        break;
    }
    default: break;
    }
    cannotConvert(*this, "число");
}

qint64 Variant::toCurrencyScaled() const
{
    switch (kind()) {
    case Kind::Currency: return std::get<CurrencyValue>(m_v).scaled;
    case Kind::Int: return std::get<qint64>(m_v) * CurrencyScale;
    case Kind::Bool: return std::get<bool>(m_v) ? CurrencyScale : 0;
    default: return qint64(std::llround(toDouble() * CurrencyScale));
    }
}

bool Variant::toBool() const
{
    switch (kind()) {
    case Kind::Bool: return std::get<bool>(m_v);
    case Kind::Int: return std::get<qint64>(m_v) != 0;
    case Kind::Float: return std::get<double>(m_v) != 0;
    case Kind::Currency: return std::get<CurrencyValue>(m_v).scaled != 0;
    case Kind::Str: {
        const QString s = std::get<QString>(m_v).trimmed();
        // Text accepts true or false in any letter case, or an integer where nonzero means true;
        // any other word raises.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        qint64 v = s.toLongLong(&ok);
        if (ok)
            return v != 0;
        break;
    }
    default: break;
    }
    cannotConvert(*this, "логическое значение");
}

double Variant::toDateTime() const
{
    // Only a date-time or a number reads as a date; Bool and Str raise instead of being parsed.
    if (kind() == Kind::DateTime)
        return std::get<DateTimeValue>(m_v).serial;
    if (isNumeric())
        return toDouble();
    cannotConvert(*this, "дату");
}

QString Variant::toString() const
{
    switch (kind()) {
    case Kind::Unassigned:
    case Kind::Null: return QString();
    case Kind::Int: return QString::number(std::get<qint64>(m_v));
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3.
    case Kind::Float: return QString::number(std::get<double>(m_v), 'g', 15);
    case Kind::Currency: return currencyText(std::get<CurrencyValue>(m_v).scaled);
    case Kind::Bool: return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Str: return std::get<QString>(m_v);
    case Kind::DateTime: return QString::number(std::get<DateTimeValue>(m_v).serial, 'g', 15);
    }
    return QString();
}

bool Variant::operator==(const Variant &o) const
{
    if (kind() == o.kind())
        return m_v == o.m_v;
    // Across numeric kinds, a Float forces a double comparison; Int against Currency compares the
    // scaled integers exactly, so Int 3 equals Currency 30000.
    if (isNumeric() && o.isNumeric()) {
        if (kind() == Kind::Float || o.kind() == Kind::Float)
            return toDouble() == o.toDouble();
        return toCurrencyScaled() == o.toCurrencyScaled();
    }
    // Any other mix of kinds is unequal, such as Str 1 against Int 1 or DateTime against Float.
    return false;
}

QString Variant::debugText() const
{
    return QString::fromLatin1(kindName(kind())) + QLatin1Char('(') + toString() + QLatin1Char(')');
}
