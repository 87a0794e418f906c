// The 18 significant digits every float text starts from: computed with
// integer arithmetic for everyday magnitudes, they must equal the library's
// correctly rounded conversion for every double, ties included.

#include "platform/values/DecimalDigits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// Digits and exponent (value = 0.ddd * 10^exponent) from std::to_chars,
// trailing zeros dropped.
void ReferenceDigits(double value, std::string& digits, int& exponent)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 17);
    *res.ptr = '\0';
    digits.clear();
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    exponent = std::atoi(p + 1) + 1;
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

double FromBits(uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TEST(DecimalDigits, EighteenDigitsEqualTheCorrectlyRoundedConversion)
{
    std::mt19937_64 rng(20240613);
    std::uniform_real_distribution<double> decades(-7, 19);
    int mismatches = 0;
    for (int i = 0; i < 120000; ++i) {
        double value = 0;
        switch (i % 6) {
        case 0:   // any magnitude a report prints
            value = std::pow(10.0, decades(rng));
            break;
        case 1:   // dyadic fractions: exact ties at the 19th digit occur
            value = double(rng() % 100000000000000ULL) + double((rng() % 16384) | 1) / 16384.0;
            break;
        case 2:   // powers of ten and their neighbours, at the range edges too
            value = std::pow(10.0, int(rng() % 26) - 6);
            if (rng() & 1)
                value = std::nextafter(value, (rng() & 1) ? 0.0 : 1e300);
            break;
        case 3:   // money-like amounts
            value = double(rng() % 10000000000ULL) / 100.0;
            break;
        case 4:   // any bit pattern with a binary exponent around the range
            value = FromBits((rng() & 0x000FFFFFFFFFFFFFULL) | (uint64_t(1000 + rng() % 80) << 52));
            break;
        default:   // any finite double
            value = std::fabs(FromBits(rng()));
            if (!std::isfinite(value) || value == 0)
                value = 1.5;
            break;
        }
        std::string expected;
        int expectedExponent = 0;
        ReferenceDigits(value, expected, expectedExponent);
        const DecimalDigits d = FloatToDecimal(value, 18, NoDecimalLimit);
        const std::string got(d.digits.data(), d.digits.size());
        if (got != expected || d.exponent != expectedExponent) {
            ADD_FAILURE() << "value " << value << ": got " << got << "e" << d.exponent << ", expected " << expected
                          << "e" << expectedExponent;
            if (++mismatches > 5)
                return;
        }
    }
}

TEST(DecimalDigits, RoundingAtTheRequestedPlace)
{
    const struct
    {
        double value;
        int precision;
        int decimals;
        const char* digits;
        int exponent;
    } cases[] = {
        {0.125, 18, 2, "13", 0},             // half away from zero
        {1.005, 18, 2, "1", 1},              // really 1.00499999...
        {9.9999, 18, 3, "1", 2},             // the carry adds a digit
        {999999999999999.9, 15, 0, "1", 16},
        {0.6, 18, 0, "1", 1},
        {0.4, 18, 0, "", 0},                 // rounds to zero
        {123456789.123456789, 18, NoDecimalLimit, "123456789123456791", 9},
        {1e-20, 18, NoDecimalLimit, "999999999999999945", -20},   // outside the integer path
        {1.7976931348623157e308, 3, NoDecimalLimit, "18", 309},
    };
    for (const auto& c : cases) {
        const DecimalDigits d = FloatToDecimal(-c.value, c.precision, c.decimals);
        EXPECT_EQ(std::string(d.digits.data(), d.digits.size()), c.digits) << c.value;
        EXPECT_EQ(d.exponent, c.exponent) << c.value;
        EXPECT_EQ(d.negative, c.digits[0] != '\0') << c.value;
    }
    const DecimalDigits c = CurrencyToDecimal(Currency::fromScaled(INT64_MIN), 19, NoDecimalLimit);
    EXPECT_EQ(std::string(c.digits.data(), c.digits.size()), "9223372036854775808");
    EXPECT_EQ(c.exponent, 15);
}
