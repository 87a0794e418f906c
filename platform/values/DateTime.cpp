// Calendar arithmetic on TDateTime (days since 30 December 1899). A negative
// value counts whole days backwards and keeps its time of day as the
// absolute fraction: -1.25 is 29 December 1899, 06:00.

#include "platform/core/Exceptions.h"
#include "platform/values/DateUtils.h"
#include "platform/values/FormatSettings.h"

#include <QDateTime>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
constexpr int64_t DateDelta = 693594;   // days from 1 January 0001 to 30 December 1899
constexpr double MinDateTime = -693593.0;          // 1 January 0001
constexpr double MaxDateTime = 2958466.0;          // 1 January 10000

const int DaysPerMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                 {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// A moment as whole calendar days and milliseconds of the day; a time that
// rounds up to midnight carries into the next day.
struct DayAndTime
{
    int64_t days = 0;
    int64_t msec = 0;
    bool valid = false;
};

DayAndTime split(TDateTime value)
{
    DayAndTime r;
    if (!std::isfinite(value) || value <= MinDateTime - 1 || value >= MaxDateTime + 1)
        return r;
    r.valid = true;
    r.days = int64_t(std::trunc(value));
    r.msec = int64_t(std::llround(std::fabs(value - std::trunc(value)) * double(MSecsPerDay)));
    if (r.msec >= MSecsPerDay) {
        r.msec -= MSecsPerDay;
        r.days += 1;
    }
    return r;
}

// Milliseconds on a straight line through the calendar (no sign trick).
int64_t toLinear(TDateTime value)
{
    const DayAndTime dt = split(value);
    if (!dt.valid)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return dt.days * MSecsPerDay + dt.msec;
}

TDateTime fromLinear(int64_t ms)
{
    int64_t days = ms / MSecsPerDay;
    int64_t rest = ms % MSecsPerDay;
    if (rest < 0) {
        rest += MSecsPerDay;
        --days;
    }
    return ComposeDateTime(double(days), double(rest) / double(MSecsPerDay));
}

void decodeDays(int64_t days, int& year, int& month, int& day)
{
    int64_t t = days + DateDelta;   // 1 = 1 January 0001
    if (t <= 0 || t > 3652059) {
        year = month = day = 0;
        return;
    }
    --t;
    int64_t y = 1 + (t / 146097) * 400;
    t %= 146097;
    int64_t i = t / 36524;
    t %= 36524;
    if (i == 4) {
        i = 3;
        t += 36524;
    }
    y += i * 100;
    y += (t / 1461) * 4;
    t %= 1461;
    i = t / 365;
    t %= 365;
    if (i == 4) {
        i = 3;
        t += 365;
    }
    y += i;
    const int leap = IsLeapYear(int(y)) ? 1 : 0;
    int m = 0;
    while (t >= DaysPerMonth[leap][m]) {
        t -= DaysPerMonth[leap][m];
        ++m;
    }
    year = int(y);
    month = m + 1;
    day = int(t) + 1;
}

} // namespace

// ---- encode and decode -------------------------------------------------------------------

bool IsLeapYear(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

int DaysInAMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return DaysPerMonth[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
        && day <= DaysInAMonth(year, month);
}

bool IsValidTime(int hour, int min, int sec, int msec)
{
    return hour >= 0 && hour < 24 && min >= 0 && min < 60 && sec >= 0 && sec < 60 && msec >= 0
        && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (!IsValidDate(year, month, day))
        return false;
    int dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += DaysInAMonth(year, m);
    const int64_t i = year - 1;
    value = double(i * 365 + i / 4 - i / 100 + i / 400 + dayOfYear - DateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return v;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value)
{
    if (!IsValidTime(hour, min, sec, msec))
        return false;
    value = double(((int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime v = 0;
    if (!TryEncodeTime(hour, min, sec, msec, v))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return v;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    const double d = std::trunc(date);
    const double t = std::fabs(time - std::trunc(time));
    return d < 0 ? d - t : d + t;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const DayAndTime dt = split(value);
    if (!dt.valid) {
        year = month = day = 0;
        return;
    }
    decodeDays(dt.days, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    const DayAndTime dt = split(value);
    int64_t ms = dt.valid ? dt.msec : 0;
    hour = int(ms / 3600000);
    ms %= 3600000;
    min = int(ms / 60000);
    ms %= 60000;
    sec = int(ms / 1000);
    msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec)
{
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value)
{
    const DayAndTime dt = split(value);
    if (!dt.valid)
        return 0;
    const int64_t t = dt.days + DateDelta;
    return int(((t % 7) + 7) % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    if (y == 0)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    int64_t ny = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int nm = int(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const int nd = std::min(d, DaysInAMonth(int(ny), nm));
    return ComposeDateTime(EncodeDate(int(ny), nm, nd), value);
}

TDateTime QDateToDateTime(const QDate& value)
{
    return double(QDate(1899, 12, 30).daysTo(value));
}

TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    return ComposeDateTime(QDateToDateTime(value.date()),
                           double(value.time().msecsSinceStartOfDay()) / double(MSecsPerDay));
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const DayAndTime dt = split(value);
    if (!dt.valid)
        return QDateTime();
    return QDateTime(QDate(1899, 12, 30).addDays(dt.days), QTime::fromMSecsSinceStartOfDay(int(dt.msec)));
}

namespace {
// The moment a test pinned the clock at; NaN while the system clock runs.
std::atomic<double> gFixedNow{std::nan("")};
}

FixedNowScope::FixedNowScope(TDateTime now) : FSaved(gFixedNow.exchange(now)) {}

FixedNowScope::~FixedNowScope()
{
    gFixedNow = FSaved;
}

TDateTime Now()
{
    const double fixed = gFixedNow;
    if (!std::isnan(fixed))
        return fixed;
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    const double fixed = gFixedNow;
    if (!std::isnan(fixed))
        return DateOf(fixed);
    return QDateToDateTime(QDate::currentDate());
}

TDateTime Time()
{
    const double fixed = gFixedNow;
    if (!std::isnan(fixed))
        return TimeOf(fixed);
    return double(QTime::currentTime().msecsSinceStartOfDay()) / double(MSecsPerDay);
}

// ---- date utilities ----------------------------------------------------------------------

int YearOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

int MonthOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return m;
}

int DayOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return d;
}

int HourOf(TDateTime value)
{
    int h, n, s, z;
    DecodeTime(value, h, n, s, z);
    return h;
}

int MinuteOf(TDateTime value)
{
    int h, n, s, z;
    DecodeTime(value, h, n, s, z);
    return n;
}

int SecondOf(TDateTime value)
{
    int h, n, s, z;
    DecodeTime(value, h, n, s, z);
    return s;
}

int MilliSecondOf(TDateTime value)
{
    int h, n, s, z;
    DecodeTime(value, h, n, s, z);
    return z;
}

int DayOfTheWeek(TDateTime value)
{
    const int dow = DayOfWeek(value);   // 1 Sunday
    return dow == 1 ? 7 : dow - 1;
}

int DayOfTheYear(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    if (y == 0)
        return 0;
    return int(std::trunc(DateOf(value)) - EncodeDate(y, 1, 1)) + 1;
}

int WeekOfTheYear(TDateTime value, int& year)
{
    // The ISO week holds the Thursday of its own week.
    const DayAndTime dt = split(value);
    if (!dt.valid) {
        year = 0;
        return 0;
    }
    const TDateTime day = double(dt.days);
    const TDateTime thursday = day + (4 - DayOfTheWeek(day));
    int m, d;
    DecodeDate(thursday, year, m, d);
    if (year == 0)
        return 0;
    return int((thursday - EncodeDate(year, 1, 1)) / 7) + 1;
}

int WeekOf(TDateTime value)
{
    int year;
    return WeekOfTheYear(value, year);
}

int DaysInMonth(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return DaysInAMonth(y, m);
}

int DaysInYear(TDateTime value)
{
    return IsLeapYear(YearOf(value)) ? 366 : 365;
}

TDateTime DateOf(TDateTime value)
{
    const DayAndTime dt = split(value);
    return dt.valid ? double(dt.days) : std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    const DayAndTime dt = split(value);
    return dt.valid ? double(dt.msec) / double(MSecsPerDay) : 0.0;
}

TDateTime Today()
{
    return Date();
}

TDateTime Yesterday()
{
    return Date() - 1;
}

TDateTime Tomorrow()
{
    return Date() + 1;
}

bool IsToday(TDateTime value)
{
    return IsSameDay(value, Date());
}

bool IsSameDay(TDateTime value, TDateTime basis)
{
    return DateOf(value) == DateOf(basis);
}

TDateTime StartOfTheDay(TDateTime value)
{
    return DateOf(value);
}

TDateTime EndOfTheDay(TDateTime value)
{
    return ComposeDateTime(DateOf(value), EncodeTime(23, 59, 59, 999));
}

TDateTime StartOfTheWeek(TDateTime value)
{
    return DateOf(value) - (DayOfTheWeek(value) - 1);
}

TDateTime EndOfTheWeek(TDateTime value)
{
    return EndOfTheDay(StartOfTheWeek(value) + 6);
}

TDateTime StartOfAMonth(int year, int month)
{
    return EncodeDate(year, month, 1);
}

TDateTime EndOfAMonth(int year, int month)
{
    return ComposeDateTime(EncodeDate(year, month, DaysInAMonth(year, month)), EncodeTime(23, 59, 59, 999));
}

TDateTime StartOfTheMonth(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return StartOfAMonth(y, m);
}

TDateTime EndOfTheMonth(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return EndOfAMonth(y, m);
}

TDateTime StartOfTheYear(TDateTime value)
{
    return EncodeDate(YearOf(value), 1, 1);
}

TDateTime EndOfTheYear(TDateTime value)
{
    return EndOfAMonth(YearOf(value), 12);
}

int64_t MilliSecondsBetween(TDateTime now, TDateTime then)
{
    return std::llabs(toLinear(now) - toLinear(then));
}

int64_t SecondsBetween(TDateTime now, TDateTime then)
{
    return MilliSecondsBetween(now, then) / 1000;
}

int64_t MinutesBetween(TDateTime now, TDateTime then)
{
    return MilliSecondsBetween(now, then) / 60000;
}

int64_t HoursBetween(TDateTime now, TDateTime then)
{
    return MilliSecondsBetween(now, then) / 3600000;
}

int64_t DaysBetween(TDateTime now, TDateTime then)
{
    return MilliSecondsBetween(now, then) / MSecsPerDay;
}

int64_t WeeksBetween(TDateTime now, TDateTime then)
{
    return DaysBetween(now, then) / 7;
}

int64_t MonthsBetween(TDateTime now, TDateTime then)
{
    // Whole calendar months from the earlier moment to the later one.
    int64_t a = toLinear(now), b = toLinear(then);
    if (a > b)
        std::swap(a, b);
    const TDateTime from = fromLinear(a), to = fromLinear(b);
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(from, y1, m1, d1);
    DecodeDate(to, y2, m2, d2);
    int64_t months = (int64_t(y2) - y1) * 12 + (m2 - m1);
    if (months > 0 && toLinear(IncMonth(from, int(months))) > b)
        --months;
    return months;
}

int64_t YearsBetween(TDateTime now, TDateTime then)
{
    return MonthsBetween(now, then) / 12;
}

double DaySpan(TDateTime now, TDateTime then)
{
    return double(MilliSecondsBetween(now, then)) / double(MSecsPerDay);
}

TDateTime IncYear(TDateTime value, int years)
{
    return IncMonth(value, years * 12);
}

TDateTime IncWeek(TDateTime value, int weeks)
{
    return IncMilliSecond(value, int64_t(weeks) * 7 * MSecsPerDay);
}

TDateTime IncDay(TDateTime value, int days)
{
    return IncMilliSecond(value, int64_t(days) * MSecsPerDay);
}

TDateTime IncHour(TDateTime value, int64_t hours)
{
    return IncMilliSecond(value, hours * 3600000);
}

TDateTime IncMinute(TDateTime value, int64_t minutes)
{
    return IncMilliSecond(value, minutes * 60000);
}

TDateTime IncSecond(TDateTime value, int64_t seconds)
{
    return IncMilliSecond(value, seconds * 1000);
}

TDateTime IncMilliSecond(TDateTime value, int64_t msecs)
{
    return fromLinear(toLinear(value) + msecs);
}

int CompareDateTime(TDateTime a, TDateTime b)
{
    const int64_t x = toLinear(a), y = toLinear(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int CompareDate(TDateTime a, TDateTime b)
{
    const double x = DateOf(a), y = DateOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int CompareTime(TDateTime a, TDateTime b)
{
    const double x = TimeOf(a), y = TimeOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

bool SameDateTime(TDateTime a, TDateTime b)
{
    return CompareDateTime(a, b) == 0;
}

bool SameDate(TDateTime a, TDateTime b)
{
    return CompareDate(a, b) == 0;
}

bool SameTime(TDateTime a, TDateTime b)
{
    return CompareTime(a, b) == 0;
}
