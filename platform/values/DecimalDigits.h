#pragma once
// Internal to the value layer: a number as a string of decimal digits, the
// form every float-to-text routine formats from. Digits are produced the way
// the platform does it: the value to 18 significant digits first, then
// rounded half away from zero at the requested place, so 0.125 with two
// decimals gives 0.13 and 1.005 (really 1.00499999...) gives 1.00.

#include "platform/values/Variant.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

// The few significant digits of one number (a double has 18, a currency
// 19, one more after a rounding carry), kept in place so that formatting a
// number allocates nothing for them.
class DigitString
{
public:
    static constexpr int Capacity = 24;

    bool empty() const { return FSize == 0; }
    size_t size() const { return FSize; }
    const char* data() const { return FData; }
    char operator[](size_t index) const { return FData[index]; }
    char& operator[](size_t index) { return FData[index]; }
    char back() const { return FData[FSize - 1]; }
    void clear() { FSize = 0; }
    void pop_back() { --FSize; }
    // Digits beyond the capacity are dropped; no caller has that many.
    void push_back(char c)
    {
        if (FSize < Capacity)
            FData[FSize++] = c;
    }
    void resize(size_t size) { FSize = uint8_t(std::min<size_t>(size, FSize)); }   // shrinks only
    void push_front(char c)
    {
        if (FSize == Capacity)
            --FSize;
        std::memmove(FData + 1, FData, FSize);
        FData[0] = c;
        ++FSize;
    }

private:
    char FData[Capacity];
    uint8_t FSize = 0;
};

struct DecimalDigits
{
    enum Kind { Finite, NaN, PosInf, NegInf };
    Kind kind = Finite;
    bool negative = false;
    // value = 0.d1 d2 d3 ... * 10^exponent; digits carry no trailing zeros and
    // are empty for zero (exponent 0 then).
    int exponent = 0;
    DigitString digits;

    bool isZero() const { return kind == Finite && digits.empty(); }
};

// At most `precision` significant digits (1..18) and at most `decimals`
// digits after the decimal point (a large number means no limit).
DecimalDigits FloatToDecimal(double value, int precision, int decimals);
DecimalDigits CurrencyToDecimal(Currency value, int precision, int decimals);

constexpr int NoDecimalLimit = 9999;

// A decimal text read strictly: optional blanks, sign, digits with one
// decimal separator, optional exponent, optional blanks. No thousand
// separators. Returns false for anything else.
struct ParsedDecimal
{
    bool negative = false;
    std::string digits;   // all digits written, leading zeros dropped
    int exponent = 0;     // value = 0.digits * 10^exponent
};
bool ParseDecimalText(const QString& text, QChar decimalSeparator, ParsedDecimal& out);
// The parsed number as the nearest double (may be infinite when too large).
double ParsedToDouble(const ParsedDecimal& p);
// The parsed number as a currency (rounded to four decimals, ties to even);
// false when it does not fit.
bool ParsedToCurrency(const ParsedDecimal& p, Currency& out);
