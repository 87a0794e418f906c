// FormatVariant with and without masks. Kept apart from the drawing tests:
// the locale formats and the metafile layer both declare a rounding helper
// of the same name.

#include "engine/objects/TextHelpers.h"
#include "platform/values/FormatSettings.h"

#include <gtest/gtest.h>

TEST(TextHelpersTest, FormatVariant)
{
    struct Case
    {
        QString mask;
        Variant value;
        QString expected;
    };
    const Case cases[] = {
        {"", Variant::null(), "0"},
        {"0.00", Variant::null(), "0.00"},
        {"", Variant(42), "42"},
        {"#,##0.00", Variant(1234.5), "1,234.50"},
        {"0.0", Variant(Currency::fromDouble(2.25)), "2.3"},
        {"", Variant::fromDate(45000), "3/15/2023"},
        {"", Variant::fromDate(45000.75), "3/15/2023"},
        {"yyyy-mm-dd", Variant::fromDate(45000), "2023-03-15"},
        // A time has no date part: it prints as a time, and a mask still rules.
        {"", Variant::fromDate(EncodeTime(12, 34, 56, 0)), "12:34:56 PM"},
        {"", Variant::fromDate(0), "12:00:00 AM"},
        {"hh:nn", Variant::fromDate(EncodeTime(12, 34, 56, 0)), "12:34"},
        {"", Variant::fromDate(1), "12/31/1899"},
        {"0.00", Variant("1234.5"), "1234.50"},
        {"yyyy", Variant("3/15/2023"), "2023"},
        {"0.00", Variant("not a number"), "not a number"},
        {"", Variant("text"), "text"},
        {"", Variant(true), "True"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatVariant(c.mask, c.value), c.expected) << c.mask.toStdString() << " " << c.expected.toStdString();

    // A number written in the local notation.
    TFormatSettings comma = TFormatSettings::Default();
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    FormatSettingsScope scope(comma);
    EXPECT_EQ(FormatVariant("0.00", Variant("1234,5")), "1234,50");
}

