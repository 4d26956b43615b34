/*
 * Converts between text in the user's regional form and fixed-point integers, dates and times.
 * Numbers are read by parseNumber, after stripGroups for local text, and written by FormatScaled
 * on top of FormatInt. Dates are read through dateOrder and digitGroups, so any separators are
 * accepted in the short format's order. When the format spells months in words, reading falls back
 * to QLocale. Settings carries the locale, its separators and its formats into each call.
 */
#include "client/core/LocalFormat.h"

#include "foundation/DateSerial.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace LocalFormat {

namespace {

// Holds 10^0 to 10^18, the powers that fit in qint64. parseNumber refuses decimals outside 0..18,
// and FormatScaled uses decimals as an index into this array.
constexpr std::array<qint64, 19> Pow10 = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                                          100000000LL, 1000000000LL, 10000000000LL, 100000000000LL,
                                          1000000000000LL, 10000000000000LL, 100000000000000LL,
                                          1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                                          1000000000000000000LL};

bool isMinus(QChar c)
{
    // Accepts the Unicode minus sign U+2212 as well as the hyphen.
    return c == QLatin1Char('-') || c == QChar(0x2212);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number in `text`: sign, digits, and when `decimal` is not empty a fractional part after it. Rounded to
// `decimals` places, halves away from zero, and scaled.
bool parseNumber(const QString &text, const QString &decimal, int decimals, qint64 &scaled)
{
    if (decimals < 0 || decimals >= int(Pow10.size()))
        return false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool neg = false;
    if (i < n && (isMinus(text[i]) || text[i] == QLatin1Char('+'))) {
        neg = isMinus(text[i]);
        ++i;
    }
    qint64 value = 0;
    int digits = 0;
    // Integer and fractional digits build up one integer, and the overflow builtins make a number
    // that is too long fail instead of wrapping.
    for (; i < n && isDigit(text[i]); ++i, ++digits) {
        if (__builtin_mul_overflow(value, qint64(10), &value)
            || __builtin_add_overflow(value, qint64(text[i].unicode() - '0'), &value))
            return false;
    }
    int fracDigits = 0;
    bool roundUp = false;
    // Digits up to `decimals` go into the value, the next digit only decides rounding, and any
    // further digits are skipped. For "12.345" with decimals 2 the value is 1234, the 5 sets
    // roundUp, and the result is 1235.
    if (!decimal.isEmpty() && text.mid(i, decimal.size()) == decimal) {
        i += decimal.size();
        for (; i < n && isDigit(text[i]); ++i, ++digits) {
            const int d = text[i].unicode() - '0';
            if (fracDigits < decimals) {
                if (__builtin_mul_overflow(value, qint64(10), &value) || __builtin_add_overflow(value, qint64(d), &value))
                    return false;
                ++fracDigits;
            } else if (fracDigits == decimals) {
                roundUp = d >= 5;
                ++fracDigits;
            }
        }
    }
    // Anything left after the number, or a text with no digit at all ("-", "."), makes the parse
    // fail.
    if (i != n || digits == 0)
        return false;
    // Pads the missing decimals: "1.5" with decimals 3 gives 15, then 1500.
    for (int k = std::min(fracDigits, decimals); k < decimals; ++k)
        if (__builtin_mul_overflow(value, qint64(10), &value))
            return false;
    if (roundUp && __builtin_add_overflow(value, qint64(1), &value))
        return false;
    // The sign is applied after rounding the magnitude, so halves round away from zero: "-0.125"
    // with decimals 2 gives -13.
    scaled = neg ? -value : value;
    return true;
}

QString stripGroups(const QString &text, const Settings &s)
{
    QString t;
    t.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Drops every group separator and every whitespace character, so "1 234,5" with a space as
        // group separator reads as "1234,5".
        if (!s.group.isEmpty() && text.mid(i, s.group.size()) == s.group) {
            i += s.group.size() - 1;
            continue;
        }
        if (!text[i].isSpace())
            t += text[i];
    }
    return t;
}

// The order of day, month and year in a date format, or false when the format names months in words.
bool dateOrder(const QString &format, std::array<char, 3> &order)
{
    // For "dd.MM.yyyy" the letters stand at 0, 3 and 6, giving the order d, M, y. A format with
    // months in words gives false, and the callers then parse with QLocale.
    if (format.contains(QLatin1String("MMM")))
        return false;
    std::array<std::pair<qsizetype, char>, 3> pos = {
        std::pair{format.indexOf(QLatin1Char('d')), 'd'}, std::pair{format.indexOf(QLatin1Char('M')), 'M'},
        std::pair{format.indexOf(QLatin1Char('y')), 'y'}};
    for (const auto &p : pos)
        if (p.first < 0)
            return false;
    std::sort(pos.begin(), pos.end());
    for (size_t i = 0; i < 3; ++i)
        order[i] = pos[i].second;
    return true;
}

// Runs of digits separated by anything but letters; false when a letter occurs.
bool digitGroups(const QString &text, QStringList &groups)
{
    QString cur;
    for (QChar c : text) {
        if (isDigit(c)) {
            cur += c;
            continue;
        }
        // A letter means the text is not only digits and separators, so parseTime removes any
        // AM/PM marker before calling this.
        if (c.isLetter())
            return false;
        if (!cur.isEmpty())
            groups << cur;
        cur.clear();
    }
    if (!cur.isEmpty())
        groups << cur;
    return true;
}

bool parseTime(QString text, const Settings &s, QTime &time)
{
    int half = 0; // 1 before noon, 2 after
    // The locale's own markers are tried before the Latin AM and PM, and only the first marker
    // found is removed.
    const std::array<std::pair<QString, int>, 4> markers = {std::pair{s.locale.amText(), 1},
                                                            std::pair{s.locale.pmText(), 2},
                                                            std::pair{QStringLiteral("AM"), 1},
                                                            std::pair{QStringLiteral("PM"), 2}};
    for (const auto &m : markers) {
        if (m.first.isEmpty())
            continue;
        const qsizetype at = text.indexOf(m.first, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            half = m.second;
            text.remove(at, m.first.size());
            break;
        }
    }
    QStringList g;
    if (!digitGroups(text, g) || g.size() < 2 || g.size() > 4)
        return false;
    // The groups are hours, minutes, then optional seconds and milliseconds, so "14:30" gives
    // 14:30:00.
    int h = g[0].toInt(), mi = g[1].toInt(), sec = g.size() > 2 ? g[2].toInt() : 0, ms = 0;
    if (g.size() > 3) {
        if (g[3].size() > 3)
            return false;
        // Milliseconds read as a fraction of a second: "5" becomes 500 and "05" becomes 50.
        ms = g[3].leftJustified(3, QLatin1Char('0')).toInt();
    }
    if (half) {
        if (h < 1 || h > 12)
            return false;
        // With a marker, 12 maps to 0 before 12 is added for the afternoon: "12 AM" is hour 0, "2
        // PM" is hour 14.
        h = (h % 12) + (half == 2 ? 12 : 0);
    }
    if (!QTime::isValid(h, mi, sec, ms))
        return false;
    time = QTime(h, mi, sec, ms);
    return true;
}

} // namespace

void UseRussianWithoutRegionalSettings()
{
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

Settings Settings::current()
{
    // A default-constructed QLocale is the default locale, so UseRussianWithoutRegionalSettings
    // must run before this for its choice to show.
    Settings s;
    s.decimal = s.locale.decimalPoint();
    s.group = s.locale.groupSeparator();
    s.dateFormat = s.locale.dateFormat(QLocale::ShortFormat);
    // "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!s.dateFormat.contains(QLatin1String("yyyy")))
        s.dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    s.timeFormat = s.locale.timeFormat(QLocale::ShortFormat);
    return s;
}

bool ParseScaled(const QString &text, const QString &decimal, int decimals, qint64 &scaled)
{
    return parseNumber(text, decimal, decimals, scaled);
}

bool ParseLocalScaled(const QString &text, const Settings &s, int decimals, qint64 &scaled)
{
    return parseNumber(stripGroups(text, s), s.decimal, decimals, scaled);
}

bool ParseLocalInt32(const QString &text, const Settings &s, qint64 &value)
{
    qint64 v = 0;
    // No decimal separator is passed, so any fractional part fails; the range test then keeps the
    // value within qint32.
    if (!parseNumber(stripGroups(text, s), QString(), 0, v) || v < -2147483648LL || v > 2147483647LL)
        return false;
    value = v;
    return true;
}

QString FormatScaled(qint64 scaled, int decimals, bool exact, bool grouped, const Settings &s)
{
    const bool neg = scaled < 0;
    // The magnitude is computed as -(scaled+1)+1 in unsigned form, so that negating the smallest
    // qint64 does not overflow.
    const quint64 a = neg ? quint64(-(scaled + 1)) + 1 : quint64(scaled);
    const quint64 p = quint64(Pow10[size_t(decimals)]);
    QString text = FormatInt(qint64(a / p), grouped, s);
    // The integer and fractional parts are split from the magnitude and the sign is added in front
    // of the whole text. So -5 with decimals 2 gives "-0,05" in a comma locale, and -12345 gives
    // "-123,45". With exact off, 1200 gives "12".
    QString frac = decimals ? QString::number(a % p).rightJustified(decimals, QLatin1Char('0')) : QString();
    if (!exact) {
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    }
    if (!frac.isEmpty())
        text += s.decimal + frac;
    return neg ? s.locale.negativeSign() + text : text;
}

QString FormatInt(qint64 value, bool grouped, const Settings &s)
{
    QLocale loc = s.locale;
    // Only the local copy of the locale changes.
    loc.setNumberOptions(grouped ? (loc.numberOptions() & ~QLocale::OmitGroupSeparator)
                                 : (loc.numberOptions() | QLocale::OmitGroupSeparator));
    return loc.toString(qlonglong(value));
}

QString DateText(double serial, const Settings &s)
{
    return s.locale.toString(DateSerial::toDate(serial), s.dateFormat);
}

QString DateTimeText(double serial, const Settings &s)
{
    return DateText(serial, s) + QLatin1Char(' ') + s.locale.toString(DateSerial::toTime(serial), s.timeFormat);
}

bool ParseDate(const QString &text, const Settings &s, QDate &date)
{
    const QString t = text.trimmed();
    std::array<char, 3> order{};
    if (!dateOrder(s.dateFormat, order)) {
        date = s.locale.toDate(t, s.dateFormat);
        return date.isValid();
    }
    QStringList g;
    if (!digitGroups(t, g) || g.size() != 3)
        return false;
    int d = 0, m = 0, y = 0;
    for (size_t i = 0; i < 3; ++i) {
        const int v = g[qsizetype(i)].toInt();
        switch (order[i]) {
        case 'd': d = v; break;
        case 'M': m = v; break;
        default:
            // A year of one or two digits is windowed, so "5" gives 2005 and "75" gives 1975;
            // longer years are used as typed.
            y = g[qsizetype(i)].size() <= 2 ? v + (v < 50 ? 2000 : 1900) : v;
            break;
        }
    }
    if (!QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

bool ParseDateTime(const QString &text, const Settings &s, QDate &date, QTime &time)
{
    const QString t = text.trimmed();
    std::array<char, 3> order{};
    if (!dateOrder(s.dateFormat, order)) {
        // With months in words the whole text is tried against the date and time formats together.
        // If that fails, it is read as a date alone at midnight.
        const QDateTime dt = s.locale.toDateTime(t, s.dateFormat + QLatin1Char(' ') + s.timeFormat);
        if (dt.isValid()) {
            date = dt.date();
            time = dt.time();
            return true;
        }
        time = QTime(0, 0);
        return ParseDate(t, s, date);
    }
    qsizetype sp = 0;
    // The date ends at the first whitespace; whatever follows is the time, and no time means
    // midnight.
    while (sp < t.size() && !t[sp].isSpace())
        ++sp;
    if (!ParseDate(t.left(sp), s, date))
        return false;
    const QString rest = t.mid(sp).trimmed();
    if (rest.isEmpty()) {
        time = QTime(0, 0);
        return true;
    }
    return parseTime(rest, s, time);
}

} // namespace LocalFormat
