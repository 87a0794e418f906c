// Calendar arithmetic, FormatDateTime patterns and reading dates and times.

#include "platform/core/Exceptions.h"
#include "platform/values/DateUtils.h"
#include "platform/values/FormatSettings.h"
#include "tests/platform/values/PinnedSettings.h"

#include <gtest/gtest.h>

namespace {

// In the date tables, y == 0 marks a text that must be refused.
struct Ymd
{
    int y, m, d;
};

Ymd ymdOf(TDateTime v)
{
    Ymd r{};
    DecodeDate(v, r.y, r.m, r.d);
    return r;
}

// The year StrToDate must give a two-digit year with a 50-year window.
int windowed(int twoDigits)
{
    const int start = YearOf(Date()) - 50;
    int y = twoDigits + start / 100 * 100;
    return y < start ? y + 100 : y;
}

} // namespace

TEST(Calendar, EncodeDecodeAndLimits)
{
    // Day 0 is 30 Dec 1899, so 1 Jan 1900 is day 2. The range from -693593 to 2958465 covers years
    // 1 to 9999, and 0.75 of a day is 18:00.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_EQ(EncodeTime(18, 0, 0, 0), 0.75);
    // Every 37th day from year 1 to 9999 decodes to what encodes it.
    for (int day = -693593; day <= 2958465; day += 37) {
        const Ymd d = ymdOf(day);
        ASSERT_EQ(EncodeDate(d.y, d.m, d.d), day) << day;
    }
    // A non-leap 29 February, month 13, years 0 and 10000, and 31 April all throw EConvertError
    // with the same message.
    for (const Ymd bad : {Ymd{2023, 2, 29}, Ymd{2024, 13, 1}, Ymd{0, 1, 1}, Ymd{10000, 1, 1}, Ymd{2024, 4, 31}}) {
        try {
            EncodeDate(bad.y, bad.m, bad.d);
            ADD_FAILURE() << bad.y << "-" << bad.m << "-" << bad.d;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode");
        }
    }
    try {
        // Hour 24 is refused even when the rest of the time is zero.
        EncodeTime(24, 0, 0, 0);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to time encode");
    }
}

TEST(Calendar, TimeOfDayAndNegativeDates)
{
    int h, n, s, z;
    // A time that rounds up to midnight carries into the next day.
    const TDateTime almost = EncodeDate(2024, 3, 5) + 0.9999999999;
    DecodeTime(almost, h, n, s, z);
    // The packed sum is 0 only when all four parts are 0, since none of them is negative.
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 0);
    EXPECT_EQ(ymdOf(almost).d, 6);
    // Before 1899 the whole days count backwards, the time stays a positive fraction.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(ymdOf(-1.25).d, 29);
    // DayOfWeek counts from Sunday as 1 to Saturday as 7. DayOfTheWeek counts from Monday as 1, so
    // Sunday is 7.
    EXPECT_EQ(DayOfWeek(0), 7);                        // 30 Dec 1899, a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 17)), 1);  // a Sunday
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 17)), 7);
    const TDateTime t = EncodeDateTime(2024, 1, 31, 10, 30, 0, 0);
    // IncMonth keeps the time and moves the day back to the end of a shorter month: 31 January
    // plus one month is 29 February in 2024.
    EXPECT_EQ(IncMonth(t, 1), EncodeDateTime(2024, 2, 29, 10, 30, 0, 0));
    EXPECT_EQ(IncMonth(t, -13), EncodeDateTime(2022, 12, 31, 10, 30, 0, 0));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 31), -1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(DateTimeToQDateTime(t), QDateTime(QDate(2024, 1, 31), QTime(10, 30)));
    // QDateTime conversion follows the same rule for negative values.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST(FormatDateTime, PatternsUs)
{
    // "m" after "h" means minutes. An am/pm marker keeps the case written in the pattern, while
    // "ampm" uses the settings' strings. "c" and an empty pattern both give the short date plus
    // the long time. "ddddd" and "dddddd" give the short and long date, and "t" and "tt" give the
    // short and long time. Quoted text is copied as it stands. "z" gives unpadded milliseconds and
    // "zzz" pads them to three digits.
    const TFormatSettings us = UsSettings();
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);   // a Tuesday
    const struct
    {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {"d/m/yy", "5/3/24"},
        {"dddd, mmmm d, yyyy", "Tuesday, March 5, 2024"},
        {"ddd mmm", "Tue Mar"},
        {"mm", "03"},
        {"h:mm", "14:07"},                  // m after h is minutes
        {"hh 'h' mm", "14 h 07"},
        {"h:mm am/pm", "2:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"h:nn a/p", "2:07 p"},
        {"h:nn ampm", "2:07 PM"},
        {"c", "3/5/2024 2:07:09 PM"},
        {"", "3/5/2024 2:07:09 PM"},
        {"ddddd", "3/5/2024"},
        {"dddddd", "Tuesday, March 5, 2024"},
        {"t", "2:07 PM"},
        {"tt", "2:07:09 PM"},
        {"\"Date:\" dd.mm.yyyy", "Date: 05.03.2024"},
        {"z", "45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.format), v, us), QString::fromLatin1(c.text)) << c.format;
    // At midnight DateTimeToStr leaves out the time.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5), us), "3/5/2024");   // midnight: no time
    // 00:30 in 12-hour form is 12 am. In 24-hour form it is 00:30.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h am/pm"), EncodeTime(0, 30, 0, 0), us), "12 am");
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), EncodeTime(0, 30, 0, 0), us), "00:30");
}

TEST(FormatDateTime, PatternsSlovene)
{
    const TFormatSettings si = SloveneSettings();
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), v, si), "5.3.2024");
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), v, si), "5.3.2024 14:07:09");
    // "/" in a pattern stands for the settings' date separator, so it prints as "." here. Day and
    // month names come from the settings, in lower case.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), v, si), "05.03.2024 14:07");
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd, d. mmmm yyyy"), v, si), "torek, 5. marec 2024");
    EXPECT_EQ(DateToStr(v, si), "5.3.2024");
    EXPECT_EQ(TimeToStr(v, si), "14:07:09");
    // Milliseconds alone are no time part; a second is.
    TFormatSettings dmy = si;
    dmy.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    dmy.LongTimeFormat = QStringLiteral("hh:nn:ss");
    // Judged to the second: 1 ms or 999 ms past midnight still prints only the date, and 1 s adds
    // the time.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDateTime(2009, 1, 4, 0, 0, 0, 1), dmy), "04.01.2009");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2009, 1, 4, 0, 0, 0, 999), dmy), "04.01.2009");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2009, 1, 4, 0, 0, 1, 0), dmy), "04.01.2009 00:00:01");
}

TEST(StrToDate, OrderSeparatorsAndYears)
{
    const TFormatSettings us = UsSettings();
    const TFormatSettings si = SloveneSettings();
    TFormatSettings iso = UsSettings();
    iso.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    iso.DateSeparator = u'-';
    const int thisYear = YearOf(Date());
    const struct
    {
        const char* text;
        const TFormatSettings* fs;
        // Spaces around the parts are allowed, a missing year means the current year, and four
        // digits are taken as written. A bad day or month, the wrong separator, trailing
        // characters, a five-digit year and empty text are all refused. Slovene text may carry a
        // trailing dot, and text in US order is refused with Slovene settings.
        Ymd expected;   // y == 0: refused
    } cases[] = {
        {"3/5/2024", &us, {2024, 3, 5}},
        {" 3 / 5 / 2024 ", &us, {2024, 3, 5}},
        {"3/5", &us, {thisYear, 3, 5}},
        {"12/31/99", &us, {windowed(99), 12, 31}},
        {"1/2/30", &us, {windowed(30), 1, 2}},
        {"1/2/0030", &us, {30, 1, 2}},   // four digits: taken as written
        {"2/30/2024", &us, {0, 0, 0}},
        {"13/1/2024", &us, {0, 0, 0}},
        {"3-5-2024", &us, {0, 0, 0}},
        {"3/5/2024x", &us, {0, 0, 0}},
        {"3/5/20245", &us, {0, 0, 0}},
        {"", &us, {0, 0, 0}},
        {"5.3.2024", &si, {2024, 3, 5}},
        {"5. 3. 2024", &si, {2024, 3, 5}},
        {"5.3.2024.", &si, {2024, 3, 5}},
        {"5.3.", &si, {thisYear, 3, 5}},
        {"3/5/2024", &si, {0, 0, 0}},
        {"2024-03-05", &iso, {2024, 3, 5}},
        {"03-05", &iso, {thisYear, 3, 5}},
    };
    for (const auto& c : cases) {
        TDateTime v = 0;
        const bool ok = TryStrToDate(QString::fromLatin1(c.text), v, *c.fs);
        EXPECT_EQ(ok, c.expected.y != 0) << c.text;
        if (ok && c.expected.y != 0) {
            const Ymd d = ymdOf(v);
            // Packing into one yyyymmdd number makes a failure show a single readable value.
            EXPECT_EQ(d.y * 10000 + d.m * 100 + d.d, c.expected.y * 10000 + c.expected.m * 100 + c.expected.d)
                << c.text;
        }
    }
    TFormatSettings currentCentury = us;
    // A window of 0 puts a two-digit year in the current century: with a current year of 2070,
    // "07" gives 2007.
    currentCentury.TwoDigitYearCenturyWindow = 0;
    EXPECT_EQ(ymdOf(StrToDate(QStringLiteral("5/6/07"), currentCentury)).y, thisYear / 100 * 100 + 7);
    try {
        StrToDate(QStringLiteral("31.2.2024"), si);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        // The message quotes the input text.
        EXPECT_EQ(e.Message(), "'31.2.2024' is not a valid date");
    }
}

TEST(StrToTime, ClockFormsAndErrors)
{
    const TFormatSettings us = UsSettings();
    const struct
    {
        const char* text;
        int hms;   // hhmmss, -1: refused
        int msec;
    } cases[] = {
        {"14:07", 140700, 0},   {"2:07 PM", 140700, 0}, {"12:00 AM", 0, 0},    {"12:30 pm", 123000, 0},
        {"14:07:09", 140709, 0}, {"14:07:09.5", 140709, 500}, {"2 PM", 140000, 0}, {"AM 9:15", 91500, 0},
        {"25:00", -1, 0},        {"13:00 PM", -1, 0},    {"14", -1, 0},         {"14:60", -1, 0},
        {"14:07 xx", -1, 0},     {"", -1, 0},
    };
    for (const auto& c : cases) {
        TDateTime v = 0;
        const bool ok = TryStrToTime(QString::fromLatin1(c.text), v, us);
        EXPECT_EQ(ok, c.hms >= 0) << c.text;
        if (ok && c.hms >= 0) {
            int h, n, s, z;
            DecodeTime(v, h, n, s, z);
            EXPECT_EQ(h * 10000 + n * 100 + s, c.hms) << c.text;
            EXPECT_EQ(z, c.msec) << c.text;
        }
    }
    try {
        StrToTime(QStringLiteral("25:00"), us);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'25:00' is not a valid time");
    }
}

// Milliseconds follow the locale's decimal separator and nothing else.
TEST(StrToTime, MillisecondsAfterTheDecimalSeparatorOnly)
{
    const TFormatSettings si = SloveneSettings();   // ',' decimal separator
    TDateTime v = 0;
    // The Slovene decimal separator is a comma, so only the comma introduces milliseconds. US
    // settings refuse the comma in turn.
    ASSERT_TRUE(TryStrToTime(QStringLiteral("14:07:09,123"), v, si));
    EXPECT_EQ(v, EncodeTime(14, 7, 9, 123));
    EXPECT_FALSE(TryStrToTime(QStringLiteral("14:07:09.123"), v, si));
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("5.3.2024 14:07:09.123"), v, si));
    try {
        StrToTime(QStringLiteral("14:07:09.123"), si);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'14:07:09.123' is not a valid time");
    }
    EXPECT_FALSE(TryStrToTime(QStringLiteral("14:07:09,123"), v, UsSettings()));
}

TEST(StrToDateTime, DateTimeTimeOnlyAndRoundTrip)
{
    const TFormatSettings us = UsSettings();
    const TFormatSettings si = SloveneSettings();
    EXPECT_EQ(StrToDateTime(QStringLiteral("3/5/2024 2:07:09 PM"), us), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    // A date alone gives midnight of that day, and a time alone gives the fraction on day 0.
    EXPECT_EQ(StrToDateTime(QStringLiteral("3/5/2024"), us), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateTime(QStringLiteral("14:07"), us), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToDateTime(QStringLiteral("5.3.2024 14:07"), si), EncodeDateTime(2024, 3, 5, 14, 7, 0, 0));
    EXPECT_EQ(StrToDateTime(QStringLiteral("29.12.1899 6:00"), si), -1.25);
    try {
        StrToDateTime(QStringLiteral("3/5/2024 25:00"), us);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'3/5/2024 25:00' is not a valid date and time");
    }
    // The value has whole seconds, so the text written with each locale's settings must read back
    // exactly.
    for (const TFormatSettings* fs : {&us, &si}) {
        const TDateTime v = EncodeDateTime(2031, 11, 30, 23, 59, 58, 0);
        EXPECT_EQ(StrToDateTime(DateTimeToStr(v, *fs), *fs), v);
    }
}

TEST(DateUtils, WeeksSpansPeriods)
{
    // ISO weeks: 3 January 2021 still lies in week 53 of 2020. WeekOfTheYear returns the year the
    // week belongs to through its reference argument.
    EXPECT_EQ(WeekOf(EncodeDate(2021, 1, 3)), 53);   // ISO: still 2020's last week
    int year = 0;
    EXPECT_EQ(WeekOfTheYear(EncodeDate(2024, 12, 30), year), 1);
    EXPECT_EQ(year, 2025);
    // The order of the arguments does not matter. Only whole days count: 06:00 on the 2nd minus
    // 07:00 on the 1st is 23 hours, so the result is 0.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
    EXPECT_EQ(DaysBetween(EncodeDateTime(2024, 3, 2, 6, 0, 0, 0), EncodeDateTime(2024, 3, 1, 7, 0, 0, 0)), 0);
    // -1.75 is 29 December 18:00 and 0.25 is 30 December 06:00, so 12 hours. Subtracting the raw
    // values would give 2 days, or 48 hours.
    EXPECT_EQ(HoursBetween(-1.75, 0.25), 12);   // across the sign change of 1899
    // 15 January to 14 March falls one day short of two months, so the result is 1.
    EXPECT_EQ(MonthsBetween(EncodeDate(2024, 1, 15), EncodeDate(2024, 3, 14)), 1);
    EXPECT_EQ(MonthsBetween(EncodeDate(2024, 3, 15), EncodeDate(2024, 1, 15)), 2);
    EXPECT_EQ(StartOfTheMonth(EncodeDateTime(2024, 2, 17, 8, 0, 0, 0)), EncodeDate(2024, 2, 1));
    EXPECT_EQ(EndOfTheMonth(EncodeDate(2024, 2, 17)), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(StartOfTheWeek(EncodeDate(2024, 3, 17)), EncodeDate(2024, 3, 11));   // Monday
    EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 12, 31)), 366);
    // Six hours before day 0 is 29 December 18:00, which is written -1.75 under the negative-date
    // rule.
    EXPECT_EQ(IncHour(EncodeDate(1899, 12, 30), -6), -1.75);
    EXPECT_EQ(IncHour(-1.75, 12), 0.25);
    EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
}
