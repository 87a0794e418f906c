// Format settings taken from a Qt locale, and the process-wide settings.

#include "platform/values/FormatSettings.h"
#include "tests/platform/values/PinnedSettings.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(FormatSettingsFromLocale, SlovenianAndUs)
{
    const TFormatSettings si = TFormatSettings::FromLocale(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    EXPECT_EQ(si.DecimalSeparator, u',');
    EXPECT_EQ(si.ThousandSeparator, u'.');
    EXPECT_EQ(si.DateSeparator, u'.');
    EXPECT_EQ(si.TimeSeparator, u':');
    EXPECT_EQ(si.FirstDayOfWeek, 1);
    EXPECT_EQ(si.LongMonthNames.value(2), "marec");
    EXPECT_EQ(si.LongDayNames.value(0), "nedelja");
    EXPECT_FALSE(si.ShortDateFormat.contains(u'h'));
    // Whatever Qt's pattern looks like, the date and time come out in the
    // locale's order and read back.
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    EXPECT_TRUE(DateToStr(v, si).contains(QStringLiteral("2024"))) << DateToStr(v, si).toStdString();
    EXPECT_TRUE(DateToStr(v, si).startsWith(u'5')) << DateToStr(v, si).toStdString();
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v, si), si), v) << DateTimeToStr(v, si).toStdString();
    EXPECT_EQ(TimeToStr(v, si), "14:07:09");

    const TFormatSettings us = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.DecimalSeparator, u'.');
    EXPECT_EQ(us.DateSeparator, u'/');
    EXPECT_EQ(us.FirstDayOfWeek, 7);
    EXPECT_EQ(DateToStr(v, us), "3/5/2024");
    EXPECT_EQ(TimeToStr(v, us), "2:07:09 PM");
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v, us), us), v);
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, us), "$1,234.50");
}

TEST(FormatSettingsGlobal, ScopeRestores)
{
    SetFormatSettings(UsSettings());
    {
        FormatSettingsScope scope(SloveneSettings());
        EXPECT_EQ(FloatToStr(1.5), "1,5");
        EXPECT_EQ(StrToFloat(QStringLiteral("2,5")), 2.5);
    }
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    InitFormatSettingsFromSystem();   // must not throw whatever the machine's locale
    SetFormatSettings(UsSettings());
}
