// Numbers to text and back, with pinned US-like and Slovenian-like settings.

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"
#include "tests/platform/values/PinnedSettings.h"
#include "tests/support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lm::test::MessageOf;

TEST(FloatToStr, GeneralFormWithFifteenDigits)
{
    const TFormatSettings us = UsSettings();
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1e20, "1E20"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {1234567890123456.0, "1.23456789012346E15"},
        {0.0001, "0.0001"},
        {1e-5, "1E-5"},
        {2.5e-10, "2.5E-10"},
        {0.1 + 0.2, "0.3"},
        {-1.5, "-1.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value, us), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(FloatToStr(1234.5, SloveneSettings()), QStringLiteral("1234,5"));
    EXPECT_EQ(FloatToStr(-2.5e-10, SloveneSettings()), QStringLiteral("-2,5E-10"));
}

TEST(FloatToStrF, FixedNumberExponentCurrency)
{
    const TFormatSettings us = UsSettings();
    const TFormatSettings si = SloveneSettings();
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2, us), "1234.57");
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 4, 2, us), "1234.57");   // precision: only the integer part
    EXPECT_EQ(FloatToStrF(12345.678, ffFixed, 4, 2, us), "1.235E4");
    EXPECT_EQ(FloatToStrF(2.5, ffFixed, 15, 0, us), "3");   // half away from zero
    EXPECT_EQ(FloatToStrF(-0.5, ffFixed, 15, 0, us), "-1");
    EXPECT_EQ(FloatToStrF(0.0, ffFixed, 15, 3, us), "0.000");
    EXPECT_EQ(FloatToStrF(1e20, ffFixed, 15, 2, us), "1E20");   // more digits than the precision
    EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 15, 2, us), "1,234,567.89");
    EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 15, 2, si), "1.234.567,89");
    EXPECT_EQ(FloatToStrF(-999.5, ffNumber, 15, 0, us), "-1,000");
    EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2, us), "1.235E+03");
    EXPECT_EQ(FloatToStrF(-0.00012, ffExponent, 3, 0, si), "-1,20E-4");
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, us), "$1,234.50");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, us), "($1,234.50)");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, si), "-1.234,50 €");
    EXPECT_EQ(FloatToStrF(1.0 / 3, ffGeneral, 4, 0, us), "0.3333");
    EXPECT_EQ(FloatToStrF(12345.0, ffGeneral, 3, 2, us), "1.23E04");
}

TEST(FormatFloat, Patterns)
{
    const TFormatSettings us = UsSettings();
    const struct
    {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0.00", -1234.567, "-1,234.57"},
        {"#,##0", 1234567, "1,234,567"},
        {"0.00", 0.125, "0.13"},       // exact half: away from zero
        {"0.00", 1.005, "1.00"},       // 1.005 is really 1.00499999...
        {"0.00", 2.675, "2.67"},
        {"0.00", -0.001, "0.00"},      // rounds to zero: no sign
        {"0.##", 1.0, "1"},
        {"0.0#", 1.5, "1.5"},
        {"#.##", 0.5, ".5"},
        {"#", 0, ""},
        {"00000", 123, "00123"},
        {"00-00", 1234, "12-34"},
        {"0-0", 1234, "123-4"},
        {"\"Total: \"0.0", 5, "Total: 5.0"},
        {"'x'#,##0' y'", 1234, "x1,234 y"},
        {"0.00;(0.00);zero", -5, "(5.00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;(0.00);zero", 0.001, "zero"},   // rounds to zero: the zero section
        {"0.00;;zero", -5, "-5.00"},           // empty negative section: the first, with sign
        {"0.###E+00", 12345, "1.235E+04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.0E-0", 12345, "1.2E4"},
        {"00.00E+00", 12345, "12.35E+03"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00", 1e20, "1E20"},                // beyond 18 digits: the general form
        {"", 1.5, "1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, us), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
    const TFormatSettings si = SloveneSettings();
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.891, si), "1.234.567,89");
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0"), -0.05, si), "-0,1");
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), Currency::fromScaled(12345675), us), "1,234.57");
}

TEST(StrToFloat, LocaleSeparatorBlanksExponent)
{
    const TFormatSettings us = UsSettings();
    const TFormatSettings si = SloveneSettings();
    const struct
    {
        const char* text;
        bool ok;
        double value;
        const TFormatSettings* fs;
    } cases[] = {
        {"1.5", true, 1.5, &us},
        {"  -2.5E-2 ", true, -0.025, &us},
        {"1e3", true, 1000, &us},
        {".5", true, 0.5, &us},
        {"+7", true, 7, &us},
        {"1,5", false, 0, &us},
        {"1,234.5", false, 0, &us},   // no thousand separators
        {"", false, 0, &us},
        {"abc", false, 0, &us},
        {"1e", false, 0, &us},
        {"1e400", false, 0, &us},
        {"1,5", true, 1.5, &si},
        {"1.5", false, 0, &si},
        {"-1234,25e1", true, -12342.5, &si},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v, *c.fs), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(MessageOf<EConvertError>([&] { StrToFloat(QStringLiteral("1,5"), us); }),
              "'1,5' is not a valid floating point value");
    EXPECT_EQ(StrToFloat(QStringLiteral("0.1"), us), 0.1);   // correctly rounded
}

TEST(StrToInt, DecimalHexAndErrors)
{
    EXPECT_EQ(StrToInt(QStringLiteral("123")), 123);
    EXPECT_EQ(StrToInt(QStringLiteral("  -42")), -42);
    EXPECT_EQ(StrToInt(QStringLiteral("$FF")), 255);
    EXPECT_EQ(StrToInt(QStringLiteral("0x10")), 16);
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), std::numeric_limits<int>::min());
    EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<int64_t>::max());
    int v = 0;
    for (const char* bad : {"", "12a", "3000000000", "1.5", " ", "-", "42 "})
        EXPECT_FALSE(TryStrToInt(QString::fromLatin1(bad), v)) << bad;
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 7), 7);
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt(QStringLiteral("12a")); }),
              "'12a' is not a valid integer value");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
}

TEST(Currency, TextBothWays)
{
    const TFormatSettings us = UsSettings();
    EXPECT_EQ(CurrToStr(Currency::fromScaled(12345), us), "1.2345");
    EXPECT_EQ(CurrToStr(Currency::fromScaled(15000), us), "1.5");
    EXPECT_EQ(CurrToStr(Currency::fromScaled(-1), us), "-0.0001");
    EXPECT_EQ(CurrToStr(Currency::fromScaled(std::numeric_limits<int64_t>::max()), us),
              "922337203685477.5807");
    EXPECT_EQ(CurrToStr(Currency::fromScaled(15000), SloveneSettings()), "1,5");
    EXPECT_EQ(CurrToStrF(Currency::fromScaled(-12345000), ffCurrency, 2, us), "($1,234.50)");
    const struct
    {
        const char* text;
        int64_t scaled;
    } cases[] = {{"1.23456", 12346}, {"0.00005", 0}, {"0.00015", 2}, {"-0.00025", -2}, {"12", 120000}};
    for (const auto& c : cases)
        EXPECT_EQ(StrToCurr(QString::fromLatin1(c.text), us).scaled, c.scaled) << c.text;
    Currency cur;
    EXPECT_FALSE(TryStrToCurr(QStringLiteral("1e20"), cur, us));
}

TEST(Rounding, HalfToEvenAndRange)
{
    const struct
    {
        double value;
        int64_t rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {-2.6, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    EXPECT_THROW(RoundHalfEven(1e300), EInvalidOp);
    EXPECT_THROW(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
}

TEST(CheckedArithmetic, RaisesThePlatformErrors)
{
    EXPECT_EQ(MessageOf<EZeroDivide>([] { FloatDivide(1, 0); }), "Floating point division by zero");
    EXPECT_EQ(MessageOf<EInvalidOp>([] { FloatDivide(0, 0); }), "Invalid floating point operation");
    EXPECT_EQ(MessageOf<EOverflow>([] { FloatDivide(1e308, 1e-10); }), "Floating point overflow");
    EXPECT_EQ(MessageOf<EInvalidOp>([] { CheckedFloat(std::sqrt(-1.0)); }), "Invalid floating point operation");
    EXPECT_EQ(MessageOf<EDivByZero>([] { IntDivide(1, 0); }), "Division by zero");
    EXPECT_EQ(MessageOf<EDivByZero>([] { IntModulo(1, 0); }), "Division by zero");
    EXPECT_EQ(IntDivide(-7, 2), -3);   // truncates towards zero
    EXPECT_EQ(IntModulo(-7, 2), -1);
    EXPECT_EQ(FloatDivide(1, 4), 0.25);
}

TEST(BoolText, BothWays)
{
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false, true), "False");
    EXPECT_TRUE(StrToBool(QStringLiteral("tRUE")));
    EXPECT_FALSE(StrToBool(QStringLiteral("0")));
    EXPECT_TRUE(StrToBool(QStringLiteral("2")));
    EXPECT_THROW(StrToBool(QStringLiteral("yes")), EConvertError);
}
