#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Day serials: the date form the whole system stores and computes with. The integer part counts days since
// 30 December 1899; the fraction is the time of day. For days before the epoch the integer part is negative and
// the fraction still adds time (-1.25 is 29 December 1899, 06:00), so the time of day is |fraction|.
// Conversions are exact to the millisecond; a time that rounds to midnight moves to the next day.
namespace DateSerial {

constexpr qint64 MsPerDay = 86400000;

QDate epoch();

double fromDate(const QDate &d);
double fromDateTime(const QDate &d, const QTime &t);
// Wall-clock fields of `dt` (its time zone is not applied).
double fromDateTime(const QDateTime &dt);

// The calendar day of a serial (the time of day is ignored).
QDate toDate(double serial);
QTime toTime(double serial);
// Date and time of a serial; the result carries Qt::UTC so that no daylight-saving rule can move it.
QDateTime toDateTime(double serial);

// Whole day number of a date serial (truncated toward zero, as the integer part).
qint64 dayOf(double serial);

} // namespace DateSerial
