// The platform's Format: types, index, width, precision, "*", and errors.

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"
#include "tests/platform/values/PinnedSettings.h"

#include <gtest/gtest.h>

TEST(Format, TypesWidthsPrecisions)
{
    const TFormatSettings us = UsSettings();
    const Variant cur = Currency::fromScaled(12345000);
    const struct
    {
        const char* format;
        std::vector<Variant> args;
        const char* text;
    } cases[] = {
        {"%d items", {42}, "42 items"},
        {"[%5d]", {42}, "[   42]"},
        {"[%-5d]", {42}, "[42   ]"},
        {"%.4d", {-5}, "-0005"},
        {"%d", {Variant::fromInt(VarType::Int64, -9000000000LL)}, "-9000000000"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%p", {4096}, "00001000"},
        {"%s", {"abc"}, "abc"},
        {"%.2s", {"abc"}, "ab"},
        {"[%5s]", {"ab"}, "[   ab]"},
        {"%f", {3.14159}, "3.14"},
        {"%.3f", {2.0005}, "2.001"},
        {"%.0f", {2.5}, "3"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%m", {1234.5}, "$1,234.50"},
        {"%m", {cur}, "$1,234.50"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.00012}, "-1.20E-004"},
        {"%g", {0.5}, "0.5"},
        {"%g", {1.0 / 3}, "0.333333333333333"},
        {"%g", {1e20}, "1E20"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d|%-*s|", {4, 7, 3, "x"}, "   7|x  |"},
        {"%-*.*f|", {8, 1, 2.25}, "2.3     |"},
        {"100%%", {}, "100%"},
        {"%s=%d", {"n", 1}, "n=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(QString::fromLatin1(c.format), c.args, us), QString::fromLatin1(c.text)) << c.format;
    const TFormatSettings si = SloveneSettings();
    EXPECT_EQ(Format(QStringLiteral("%.2f / %n"), {3.14159, 1234567.891}, si), "3,14 / 1.234.567,89");
}

TEST(Format, MismatchesRaise)
{
    const struct
    {
        const char* format;
        std::vector<Variant> args;
        const char* message;
    } cases[] = {
        {"%d", {"x"}, "Format '%d' invalid or incompatible with argument"},
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        {"%z", {1}, "Format '%z' invalid or incompatible with argument"},
        {"50%", {}, "Format '50%' invalid or incompatible with argument"},
        {"%*d", {"w", 1}, "Format '%*d' invalid or incompatible with argument"},
        {"%d %d", {1}, "No argument for format '%d %d'"},
        {"%3:d", {1}, "No argument for format '%3:d'"},
    };
    for (const auto& c : cases) {
        try {
            Format(QString::fromLatin1(c.format), c.args, UsSettings());
            ADD_FAILURE() << c.format;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.format;
        }
    }
}
