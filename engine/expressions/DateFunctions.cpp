#include "engine/expressions/DateFunctions.h"

#include "engine/expressions/ExprException.h"

#include <cmath>

namespace {
bool IsLeap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
} // namespace

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        throw ERangeError(ExprMessages::MonthOutOfRange(month));
    if (month == 2 && IsLeap(year))
        return 29;
    return days[month - 1];
}

int WeekdayNumber(TDateTime date)
{
    // Day 0 (30 December 1899) was a Saturday. The day part is the integer
    // part, also before that day (the time of a negative value is its
    // fraction's absolute value).
    const double whole = std::trunc(date);
    if (!std::isfinite(whole))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    const long long day = (long long)std::fmod(whole, 7.0);
    return int(((day % 7) + 7 + 5) % 7);
}
