// The gateway's conversions of field values between variants, the user's local text and the locale-free text kept
// in catalog columns, and the start of date periods.

#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"

#include <cmath>
#include <cstdlib>

using namespace LocalFormat;

namespace {

// Decimal places of the fixed-point field types, -1 for the others.
int DecimalsOf(TFldType t)
{
    // Only the three fixed-point types have places, and every caller in this file passes one of
    // them.
    switch (t) {
    case ftNum182: return 2;
    case ftNum183: return 3;
    case ftNum184: return 4;
    default: return -1;
    }
}

qint64 Pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The value rounded to `decimals` places, scaled by 10^decimals. Floating values are rounded as the shortest
// decimal text that reads back as the same double, i.e. as the number the user sees, not its binary neighbour.
qint64 RoundScaled(const Variant &v, int decimals)
{
    switch (v.kind()) {
    case Variant::Kind::Currency: {
        // The currency value is scaled by 10^4, so dividing by 10^(4 - decimals) rescales it. Ties
        // round away from zero: with decimals 2, 12345 gives q 123, r 45, 90 < 100, so 123 (1.23);
        // -12350 gives q -123, r -50, 100 >= 100, so -124.
        const qint64 s = v.toCurrencyScaled();
        const qint64 div = Pow10(4 - decimals);
        qint64 q = s / div;
        const qint64 r = s % div;
        if (2 * std::llabs(r) >= div)
            q += s < 0 ? -1 : 1;
        return q;
    }
    case Variant::Kind::Int:
    case Variant::Kind::Bool: {
        qint64 out = 0;
        // On overflow the value falls through to the double rounding at the end.
        if (!__builtin_mul_overflow(v.toInt(), Pow10(decimals), &out))
            return out;
        break;
    }
    case Variant::Kind::Str: {
        qint64 out = 0;
        // Strings are read locale-free with '.' as separator. Text that fails to parse falls
        // through to the double rounding.
        if (ParseScaled(v.toString().trimmed(), QStringLiteral("."), decimals, out))
            return out;
        break;
    }
    default: {
        qint64 out = 0;
        const double x = v.toDouble();
        // Printing shortest first means 1.005 is parsed as the digits 1.005, not as the binary
        // value just below it.
        if (ParseScaled(QString::number(x, 'f', QLocale::FloatingPointShortest), QStringLiteral("."), decimals, out))
            return out;
        break;
    }
    }
    // Beyond the fixed-point range: the value cannot be shown exactly anyway.
    return qint64(std::llround(v.toDouble() * double(Pow10(decimals))));
}

// 1 for true, 0 for false, -1 for anything that is neither.
int TruthOf(const Variant &v)
{
    // Numbers count only when exactly 1 or 0; 2 or 0.5 give -1, which VarToStrByFldType turns into
    // an error.
    if (v.kind() == Variant::Kind::Bool)
        return v.toBool() ? 1 : 0;
    if (v.isNumeric()) {
        const double x = v.toDouble();
        return x == 1 ? 1 : x == 0 ? 0 : -1;
    }
    if (v.kind() == Variant::Kind::Str) {
        const QString t = v.toString().trimmed();
        return t == QLatin1String("1") ? 1 : t == QLatin1String("0") ? 0 : -1;
    }
    return -1;
}

const char *ConvertError = "Ошибка преобразования строки \"%s\" в тип поля \"%s\".";

} // namespace

Variant TDB::StrToVarByFldType(const QString &AStr, TFldType AFldType)
{
    // Empty text is Null for every field type, checked before the type.
    if (AStr.isEmpty())
        return Variant::null();
    const Settings s = Settings::current();
    switch (AFldType) {
    case ftStr:
        return Variant(AStr);
    case ftBool: {
        qint64 v = 0;
        // Booleans are read as a whole number with no decimal separator, not as the Да/Нет text
        // that VarToStrByFldType produces.
        if (ParseScaled(AStr.trimmed(), QString(), 0, v))
            return Variant(v);
        break;
    }
    case ftNum182:
    case ftNum183:
    case ftNum184: {
        const int d = DecimalsOf(AFldType);
        qint64 scaled = 0;
        if (ParseLocalScaled(AStr, s, d, scaled))
            return Variant::fromScaled(scaled, d);
        break;
    }
    case ftDate: {
        QDate d;
        if (ParseDate(AStr, s, d))
            return Variant::fromDateTime(DateSerial::fromDate(d));
        break;
    }
    case ftDateTime: {
        QDate d;
        QTime t;
        if (ParseDateTime(AStr, s, d, t))
            return Variant::fromDateTime(DateSerial::fromDateTime(d, t));
        break;
    }
    case ftPK:
    case ftFK:
    case ftInteg: {
        qint64 v = 0;
        if (ParseLocalInt32(AStr, s, v))
            return Variant(v);
        break;
    }
    default:
        break;
    }
    // Every parse failure and every unsupported type ends here, with the field type's display name
    // in the message.
    RaiseErrFmt(QString::fromUtf8(ConvertError), {AStr, FldTypeToName(AFldType)});
}

QString TDB::VarToStrByFldType(const Variant &AValue, TFldType AFldType, bool AFormat)
{
    if (AValue.isEmpty())
        return QString();
    const Settings s = Settings::current();
    switch (AFldType) {
    case ftStr:
        return AValue.toString();
    case ftBool:
        switch (TruthOf(AValue)) {
        case 1: return QStringLiteral("Да");
        case 0: return QStringLiteral("Нет");
        default: RaiseErr(QStringLiteral("TDB.VarToStrByFldType: Невозможно конвертировать логическое значение в строку"));
        }
    case ftNum182:
    case ftNum183:
    case ftNum184: {
        const int d = DecimalsOf(AFldType);
        // The value is rounded to the field's places before formatting: a currency of 1.2345 in an
        // ftNum182 field shows as 1.23.
        return FormatScaled(RoundScaled(AValue, d), d, AFormat, AFormat, s);
    }
    case ftDate:
        return DateText(AValue.toDateTime(), s);
    case ftDateTime:
        return DateTimeText(AValue.toDateTime(), s);
    case ftPK:
    case ftFK:
    case ftInteg:
        return FormatInt(AValue.toInt(), AFormat, s);
    default:
        break;
    }
    RaiseErrFmt(QStringLiteral("TMain.VarToStrByFldType: Для типа поля \"%s\" преобразование невозможно."),
                {FldTypeToName(AFldType)});
}

// Produces the locale-free catalog text that DBStrToVarByFldType reads back. Types not listed pass
// through unchanged, even when the value is not a string.
Variant TDB::VarToDBStrByFldType(const Variant &AValue, TFldType AFldType)
{
    if (AValue.isEmpty())
        return AValue;
    switch (AFldType) {
    case ftNum182:
    case ftNum183:
    case ftNum184:
        switch (AValue.kind()) {
        // Strings are passed through as they are, without any check that they parse.
        case Variant::Kind::Str: return AValue;
        case Variant::Kind::Currency:
        case Variant::Kind::Int: return Variant(AValue.toString());
        case Variant::Kind::Bool: return Variant(QString::number(AValue.toInt()));
        default: return Variant(QString::number(AValue.toDouble(), 'f', QLocale::FloatingPointShortest));
        }
    case ftDate:
        // Only the whole day number is stored, so any time of day is dropped.
        return Variant(QString::number(DateSerial::dayOf(AValue.toDateTime())));
    case ftDateTime:
        // The date-time serial is written as the shortest text that reads back to the same double.
        return Variant(QString::number(AValue.toDateTime(), 'f', QLocale::FloatingPointShortest));
    default:
        return AValue;
    }
}

Variant TDB::DBStrToVarByFldType(const Variant &AValue, TFldType AFldType)
{
    if (AValue.isEmpty())
        return Variant::null();
    // Numeric and date-time variants are read by value for date types, not by their text.
    const bool typed = AValue.isNumeric() || AValue.kind() == Variant::Kind::DateTime;
    const QString text = AValue.toString().trimmed();
    // Whitespace-only text is Null here too, which StrToVarByFldType would reject.
    if (text.isEmpty())
        return Variant::null();
    switch (AFldType) {
    case ftNum182:
    case ftNum183:
    case ftNum184: {
        const int d = DecimalsOf(AFldType);
        qint64 scaled = 0;
        if (ParseScaled(text, QStringLiteral("."), d, scaled))
            return Variant::fromScaled(scaled, d);
        break;
    }
    case ftDate: {
        // Typed values are cut down to their day, the same way VarToDBStrByFldType writes them.
        if (typed)
            return Variant::fromDateTime(double(DateSerial::dayOf(AValue.toDateTime())));
        bool ok = false;
        const qint64 day = text.toLongLong(&ok);
        if (ok)
            return Variant::fromDateTime(double(day));
        break;
    }
    case ftDateTime: {
        if (typed)
            return Variant::fromDateTime(AValue.toDateTime());
        bool ok = false;
        // The C locale fixes '.' as the separator whatever the user's locale. Infinite or NaN
        // serials are rejected.
        const double serial = QLocale::c().toDouble(text, &ok);
        if (ok && std::isfinite(serial))
            return Variant::fromDateTime(serial);
        break;
    }
    default:
        // All other types are read as the user's local text.
        return StrToVarByFldType(AValue.toString(), AFldType);
    }
    RaiseErrFmt(QString::fromUtf8(ConvertError), {AValue.toString(), FldTypeToName(AFldType)});
}

// Finds the start of the period that contains ADate, then moves it by ALag whole periods, which
// may be negative.
double TDB::StartOfThe(double ADate, TDateGrp AGrp, int ALag)
{
    const QDate d = DateSerial::toDate(ADate);
    QDate start;
    switch (AGrp) {
    case dgDay: start = d; break;
    // Monday is day 1, so a Sunday (day 7) goes back six days to its Monday.
    case dgWeek: start = d.addDays(1 - d.dayOfWeek()); break;
    // Decades start on the 1st, 11th and 21st: the 25th gives the 21st.
    case dgDecade: start = QDate(d.year(), d.month(), d.day() <= 10 ? 1 : d.day() <= 20 ? 11 : 21); break;
    case dgMonth: start = QDate(d.year(), d.month(), 1); break;
    // Quarters start in months 1, 4, 7 and 10: August gives (7 / 3) * 3 + 1 = 7.
    case dgQuarter: start = QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1); break;
    case dgHalfyear: start = QDate(d.year(), d.month() <= 6 ? 1 : 7, 1); break;
    case dgYear: start = QDate(d.year(), 1, 1); break;
    case dgNone: RaiseErr(QStringLiteral("TMain.StartOfThe: Не указана группировка даты."));
    default: RaiseErr(QStringLiteral("TMain.StartOfThe: Неизвестная группировка даты."));
    }
    if (ALag != 0) {
        switch (AGrp) {
        case dgDay: start = start.addDays(ALag); break;
        case dgWeek: start = start.addDays(7LL * ALag); break;
        // The start always falls on day 1 here, so adding months never clips to a shorter month.
        case dgMonth: start = start.addMonths(ALag); break;
        case dgQuarter: start = start.addMonths(3 * ALag); break;
        case dgHalfyear: start = start.addMonths(6 * ALag); break;
        case dgYear: start = start.addMonths(12 * ALag); break;
        case dgDecade: {
            // Decades are numbered through the months: three per month, the third one running to the month's end.
            // Stepping one at a time as the calendar does is the same as moving this number.
            const qint64 index = (qint64(start.year()) * 12 + (start.month() - 1)) * 3 + (start.day() - 1) / 10 + ALag;
            // C++ division truncates toward zero, so a negative remainder takes one off to give
            // floor division: index -1 gives month -1 and decade 2.
            const qint64 month = index / 3 - (index % 3 < 0 ? 1 : 0);
            const int decade = int(index - month * 3);
            const qint64 year = month / 12 - (month % 12 < 0 ? 1 : 0);
            start = QDate(int(year), int(month - year * 12) + 1, 1 + 10 * decade);
            break;
        }
        default: break;
        }
    }
    return DateSerial::fromDate(start);
}
