#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

// Numbers, dates and times in the user's regional settings (the default QLocale) and in the locale-free form kept in
// catalog columns. Fixed-point numbers travel as integers scaled by 10^decimals, so that no value passes through
// binary floating point on its way between text and the database. Rounding is to the nearest, halves away from zero.
namespace LocalFormat {

// The user's settings: decimal and thousands separators, the short date format (a two-digit year is shown with four
// digits, so that dates survive being shown and typed again) and the short time format.
struct Settings
{
    QLocale locale;
    QString decimal;
    QString group;
    QString dateFormat;
    QString timeFormat;

    static Settings current();
};

// The programs speak Russian: on a machine without regional settings (the C locale) numbers and dates are shown in
// the Russian formats rather than the C ones. Other regional settings stay as they are. Call once at start-up.
void UseRussianWithoutRegionalSettings();

// Reads a fixed-point number: optional sign, digits, optionally `decimal` and more digits, nothing else. The result
// is rounded to `decimals` places and scaled by 10^decimals. False when the text is no such number or too large.
bool ParseScaled(const QString &text, const QString &decimal, int decimals, qint64 &scaled);
// Like ParseScaled after removing every `group` separator and every space from the text.
bool ParseLocalScaled(const QString &text, const Settings &s, int decimals, qint64 &scaled);
// An integer in local form (thousands separators and spaces are ignored) within the 32-bit range.
bool ParseLocalInt32(const QString &text, const Settings &s, qint64 &value);

// `scaled` / 10^decimals as text: with `exact`, every decimal is written; otherwise trailing zeros (and a bare
// separator) are dropped. With `grouped`, the integer part carries the thousands separators.
QString FormatScaled(qint64 scaled, int decimals, bool exact, bool grouped, const Settings &s);
QString FormatInt(qint64 value, bool grouped, const Settings &s);

// The short local date, and date and time, of a day serial.
QString DateText(double serial, const Settings &s);
QString DateTimeText(double serial, const Settings &s);

// A date typed in the order of the short date format with any separators ("1.2.2024", "01.02.24"); two-digit years
// fall into 1950-2049. A date-time is a date optionally followed by a time (hours, minutes, optional seconds and
// milliseconds, optional AM/PM marker).
bool ParseDate(const QString &text, const Settings &s, QDate &date);
bool ParseDateTime(const QString &text, const Settings &s, QDate &date, QTime &time);

} // namespace LocalFormat
