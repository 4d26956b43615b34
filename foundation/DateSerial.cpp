#include "foundation/DateSerial.h"

#include <cmath>

namespace DateSerial {

namespace {

// Splits a serial into a calendar-day offset and milliseconds since midnight, carrying a time that rounds up to
// 24:00 into the next calendar day.
void split(double serial, qint64 &day, qint64 &ms)
{
    double whole = std::trunc(serial);
    day = qint64(whole);
    ms = qint64(std::llround(std::fabs(serial - whole) * MsPerDay));
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        day += 1;
        // Day 0 has a negative twin (-0.x), both meaning 30 December 1899; crossing from day -1 lands on day 0.
    }
}

} // namespace

QDate epoch()
{
    return QDate(1899, 12, 30);
}

double fromDate(const QDate &d)
{
    return double(epoch().daysTo(d));
}

double fromDateTime(const QDate &d, const QTime &t)
{
    double day = fromDate(d);
    double frac = double(t.isValid() ? t.msecsSinceStartOfDay() : 0) / MsPerDay;
    return day < 0 ? day - frac : day + frac;
}

double fromDateTime(const QDateTime &dt)
{
    return fromDateTime(dt.date(), dt.time());
}

QDate toDate(double serial)
{
    qint64 day, ms;
    split(serial, day, ms);
    return epoch().addDays(day);
}

QTime toTime(double serial)
{
    qint64 day, ms;
    split(serial, day, ms);
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime toDateTime(double serial)
{
    qint64 day, ms;
    split(serial, day, ms);
    return QDateTime(epoch().addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

qint64 dayOf(double serial)
{
    return qint64(std::trunc(serial));
}

} // namespace DateSerial
