#pragma once
// Small calendar helpers shared by the expression functions, the filter
// expressions and the calendar controls.

#include "platform/values/Variant.h"

// Days of the month (1..12) of a year: 31, 28, 31, 30, 31, 30, 31, 31, 30,
// 31, 30, 31, February one more in a leap year. A month outside 1..12
// raises ERangeError "Month <m> is not between 1 and 12." rather than
// reading past the table.
int DaysInMonth(int year, int month);

// The weekday of a date: 0 = Monday, 1 = Tuesday ... 6 = Sunday. The time
// of day is ignored.
int WeekdayNumber(TDateTime date);
