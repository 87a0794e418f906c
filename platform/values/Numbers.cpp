// Integer text conversions, rounding and the checked arithmetic helpers.
// Errors the processor would signal (or silently produce as NaN and
// infinity) are detected here and raised with the platform's messages.

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void invalidOp()
{
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

// The platform's integer reading: leading blanks, a sign, decimal digits or
// hexadecimal after "$", "0x" or "x"; nothing may follow.
bool parseInteger(const QString& s, int64_t& value)
{
    const int n = int(s.size());
    int i = 0;
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    }
    if (i >= n)
        return false;
    // Hexadecimal texts may fill all 64 bits (two's complement), decimal ones
    // must fit the signed range.
    const uint64_t limit = base == 16 ? std::numeric_limits<uint64_t>::max()
                                      : uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        if (acc > (limit - uint64_t(digit)) / uint64_t(base))
            return false;
        acc = acc * uint64_t(base) + uint64_t(digit);
    }
    value = negative ? int64_t(uint64_t(0) - acc) : int64_t(acc);
    return true;
}

QString notAnInteger(const QString& s)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(s);
}

} // namespace

QString IntToStr(int64_t value)
{
    return QString::number(qlonglong(value));
}

QString IntToHex(int64_t value, int digits)
{
    // Negative values that fit 32 bits print as their 32-bit pattern.
    const uint64_t bits = (value < 0 && value >= std::numeric_limits<int32_t>::min())
        ? uint64_t(uint32_t(int32_t(value)))
        : uint64_t(value);
    QString text = QString::number(qulonglong(bits), 16).toUpper();
    if (text.size() < digits)
        text = QString(digits - text.size(), u'0') + text;
    return text;
}

bool TryStrToInt64(const QString& s, int64_t& value)
{
    return parseInteger(s, value);
}

bool TryStrToInt(const QString& s, int& value)
{
    int64_t v = 0;
    if (!parseInteger(s, v))
        return false;
    // Hexadecimal texts of up to eight digits wrap into the 32-bit pattern.
    if (v > std::numeric_limits<int32_t>::max() && v <= int64_t(std::numeric_limits<uint32_t>::max())
        && (s.contains(u'$') || s.contains(u'x') || s.contains(u'X')) && !s.trimmed().startsWith(u'-'))
        v = int32_t(uint32_t(v));
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString& s)
{
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(notAnInteger(s));
    return v;
}

int64_t StrToInt64(const QString& s)
{
    int64_t v = 0;
    if (!TryStrToInt64(s, v))
        throw EConvertError(notAnInteger(s));
    return v;
}

int StrToIntDef(const QString& s, int def)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(const QString& s, int64_t def)
{
    int64_t v = 0;
    return TryStrToInt64(s, v) ? v : def;
}

// ---- rounding and checked arithmetic --------------------------------------------------

int64_t RoundHalfEven(double value)
{
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
        invalidOp();
    const double floor = std::floor(value);
    const double diff = value - floor;
    double r = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0))
        r = floor + 1;
    if (r >= 9.2233720368547758e18)
        invalidOp();
    return int64_t(r);
}

int64_t TruncToInt64(double value)
{
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
        invalidOp();
    return int64_t(value);
}

double CheckedFloat(double value)
{
    if (std::isnan(value))
        invalidOp();
    if (std::isinf(value))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return value;
}

double FloatDivide(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        invalidOp();
    if (b == 0) {
        if (a == 0)
            invalidOp();   // 0/0
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    }
    return CheckedFloat(a / b);
}

int64_t IntDivide(int64_t a, int64_t b)
{
    if (b == 0)
        throw EDivByZero(QStringLiteral("Division by zero"));
    if (a == std::numeric_limits<int64_t>::min() && b == -1)
        throw EIntOverflow(QStringLiteral("Integer overflow"));
    return a / b;
}

int64_t IntModulo(int64_t a, int64_t b)
{
    if (b == 0)
        throw EDivByZero(QStringLiteral("Division by zero"));
    if (b == -1)
        return 0;
    return a % b;
}

bool SameValue(double a, double b, double epsilon)
{
    constexpr double resolution = 1e-12;
    if (epsilon == 0)
        epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * resolution, resolution);
    return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

bool IsZero(double a, double epsilon)
{
    return std::fabs(a) <= (epsilon == 0 ? 1e-12 : epsilon);
}
