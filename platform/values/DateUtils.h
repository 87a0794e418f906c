#pragma once
// Date and time arithmetic on TDateTime beyond the basic encode and decode
// routines of FormatSettings.h: parts of a date, spans, starts and ends of
// periods, and increments. Weeks are ISO weeks (Monday first) as the
// platform's date utilities count them.

#include "platform/values/FormatSettings.h"

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);
int DayOfTheWeek(TDateTime value);   // 1 Monday ... 7 Sunday
int DayOfTheYear(TDateTime value);   // 1 for 1 January
int WeekOf(TDateTime value);         // ISO 8601 week number 1..53
int WeekOfTheYear(TDateTime value, int& year);   // the week and the year it belongs to
int DaysInMonth(TDateTime value);
int DaysInYear(TDateTime value);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int min, int sec, int msec);

TDateTime DateOf(TDateTime value);   // the date part, time 00:00
TDateTime TimeOf(TDateTime value);   // the time part, date 30 December 1899
TDateTime Today();
TDateTime Yesterday();
TDateTime Tomorrow();
bool IsToday(TDateTime value);
bool IsSameDay(TDateTime value, TDateTime basis);

TDateTime StartOfTheDay(TDateTime value);
TDateTime EndOfTheDay(TDateTime value);     // 23:59:59.999
TDateTime StartOfTheWeek(TDateTime value);  // Monday
TDateTime EndOfTheWeek(TDateTime value);    // Sunday 23:59:59.999
TDateTime StartOfTheMonth(TDateTime value);
TDateTime EndOfTheMonth(TDateTime value);
TDateTime StartOfTheYear(TDateTime value);
TDateTime EndOfTheYear(TDateTime value);
TDateTime StartOfAMonth(int year, int month);
TDateTime EndOfAMonth(int year, int month);

// Whole units between two moments, never negative; a span short of a whole
// unit by less than half a millisecond counts as whole.
int64_t DaysBetween(TDateTime now, TDateTime then);
int64_t WeeksBetween(TDateTime now, TDateTime then);
int64_t MonthsBetween(TDateTime now, TDateTime then);   // whole calendar months
int64_t YearsBetween(TDateTime now, TDateTime then);    // whole calendar years
int64_t HoursBetween(TDateTime now, TDateTime then);
int64_t MinutesBetween(TDateTime now, TDateTime then);
int64_t SecondsBetween(TDateTime now, TDateTime then);
int64_t MilliSecondsBetween(TDateTime now, TDateTime then);
double DaySpan(TDateTime now, TDateTime then);

TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncWeek(TDateTime value, int weeks = 1);
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncHour(TDateTime value, int64_t hours = 1);
TDateTime IncMinute(TDateTime value, int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, int64_t msecs = 1);

// -1, 0 or 1.
int CompareDateTime(TDateTime a, TDateTime b);   // to the millisecond
int CompareDate(TDateTime a, TDateTime b);       // the date parts only
int CompareTime(TDateTime a, TDateTime b);       // the time parts only
bool SameDateTime(TDateTime a, TDateTime b);
bool SameDate(TDateTime a, TDateTime b);
bool SameTime(TDateTime a, TDateTime b);
