#include "platform/values/DecimalDigits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Rounds the significant digits in `d.digits` (first one non-zero) half
// away from zero to `precision` significant digits and `decimals` digits
// after the point, then drops trailing zeros.
void roundDigits(DecimalDigits& d, int exponent, int precision, int decimals)
{
    DigitString& digits = d.digits;
    const long long keep = std::min<long long>(precision, (long long)exponent + decimals);
    if (keep < 0) {
        digits.clear();
    } else if (size_t(keep) < digits.size()) {
        const bool roundUp = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (roundUp) {
            long long i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9') {
                digits[size_t(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[size_t(i)];
            } else {
                digits.push_front('1');
                ++exponent;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    d.exponent = exponent;
    if (digits.empty()) {
        d.exponent = 0;
        d.negative = false;   // a value that rounds to zero prints without a sign
    }
}

// The 18 significant digits of a double are those of the exact binary
// value rounded once, to nearest with ties to even, as the platform's
// extended-precision digits are.

// For 1e-4 <= value < 1e17 the digits come from 128-bit integer arithmetic:
// value = m * 2^e, and m * 10^s / 2^-e with s chosen for 18 digits is
// exact. Returns false outside that range.
bool exactEighteenDigits(double value, DigitString& digits, int& integerDigits)
{
    if (!(value >= 1e-4 && value < 1e17))
        return false;
    using u128 = unsigned __int128;
    constexpr uint64_t Eighteen = 1000000000000000000ULL;   // 10^18
    static constexpr auto powers = [] {
        std::array<u128, 23> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i)
            p[i] = p[i - 1] * 10;
        return p;
    }();
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int binaryExponent = int((bits >> 52) & 0x7FF) - 1075;   // value = mantissa * 2^binaryExponent
    // floor(log10(2^(bitLength - 1))) + 1: the integer digits, or one short.
    const int bitLength = binaryExponent + 53;
    int k = (((bitLength - 1) * 78913) >> 18) + 1;
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        const int scale = 18 - k;   // 1..22 in this range
        if (scale < 0 || scale >= int(powers.size()))
            return false;
        const u128 scaled = u128(mantissa) * powers[size_t(scale)];
        uint64_t q = 0;
        bool roundUp = false;
        if (binaryExponent >= 0) {
            q = uint64_t(scaled << binaryExponent);
        } else {
            const int shift = -binaryExponent;   // at most 66 in this range
            q = uint64_t(scaled >> shift);
            const u128 rest = scaled & ((u128(1) << shift) - 1);
            const u128 half = u128(1) << (shift - 1);
            roundUp = rest > half || (rest == half && (q & 1));
        }
        if (q >= Eighteen)
            continue;   // k was one short
        if (q < Eighteen / 10)
            return false;   // never expected: k is never too large
        if (roundUp && ++q == Eighteen) {
            q = Eighteen / 10;
            ++k;
        }
        char text[18];
        for (int i = 17; i >= 0; --i, q /= 10)
            text[i] = char('0' + q % 10);
        for (char c : text)
            digits.push_back(c);
        integerDigits = k;
        return true;
    }
    return false;
}

// Any finite positive double, through the library's correctly rounded
// conversion: "d.ddddddddddddddddde[+-]x".
void eighteenDigitsByText(double value, DigitString& digits, int& integerDigits)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    int e10 = 0;
    if (p < res.ptr && *p == 'e') {
        ++p;
        const bool negativeExponent = p < res.ptr && *p == '-';
        if (p < res.ptr && (*p == '-' || *p == '+'))
            ++p;
        for (; p < res.ptr && *p >= '0' && *p <= '9'; ++p)
            e10 = e10 * 10 + (*p - '0');
        if (negativeExponent)
            e10 = -e10;
    }
    integerDigits = e10 + 1;
}

} // namespace

DecimalDigits FloatToDecimal(double value, int precision, int decimals)
{
    DecimalDigits d;
    if (std::isnan(value)) {
        d.kind = DecimalDigits::NaN;
        return d;
    }
    if (std::isinf(value)) {
        d.kind = value > 0 ? DecimalDigits::PosInf : DecimalDigits::NegInf;
        return d;
    }
    if (value == 0)
        return d;
    d.negative = value < 0;
    precision = std::clamp(precision, 1, 18);

    int integerDigits = 0;   // value = 0.d1 d2 ... * 10^integerDigits
    if (!exactEighteenDigits(std::fabs(value), d.digits, integerDigits))
        eighteenDigitsByText(std::fabs(value), d.digits, integerDigits);
    roundDigits(d, integerDigits, precision, decimals);
    return d;
}

DecimalDigits CurrencyToDecimal(Currency value, int precision, int decimals)
{
    DecimalDigits d;
    if (value.scaled == 0)
        return d;
    d.negative = value.scaled < 0;
    uint64_t magnitude = d.negative ? uint64_t(0) - uint64_t(value.scaled) : uint64_t(value.scaled);
    char reversed[24];
    int count = 0;
    for (; magnitude != 0; magnitude /= 10)
        reversed[count++] = char('0' + magnitude % 10);
    for (int i = count - 1; i >= 0; --i)
        d.digits.push_back(reversed[i]);
    roundDigits(d, count - 4, std::clamp(precision, 1, 19), decimals);
    return d;
}

bool ParseDecimalText(const QString& text, QChar decimalSeparator, ParsedDecimal& out)
{
    out = ParsedDecimal();
    const int n = int(text.size());
    int i = 0;
    auto isBlank = [&](int k) { return text[k] == u' ' || text[k] == u'\t'; };
    while (i < n && isBlank(i))
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        out.negative = text[i] == u'-';
        ++i;
    }
    std::string all;
    int intCount = 0;
    bool seenSeparator = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            all.push_back(char(c.unicode()));
            if (!seenSeparator)
                ++intCount;
        } else if (c == decimalSeparator && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (all.empty())
        return false;
    long long exp = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        if (i >= n || text[i] < u'0' || text[i] > u'9')
            return false;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
            exp = std::min<long long>(exp * 10 + (text[i].unicode() - u'0'), 100000);
        if (expNegative)
            exp = -exp;
    }
    while (i < n && isBlank(i))
        ++i;
    if (i != n)
        return false;

    long long exponent = intCount + exp;
    size_t lead = 0;
    while (lead < all.size() && all[lead] == '0')
        ++lead;
    exponent -= (long long)lead;
    all.erase(0, lead);
    while (!all.empty() && all.back() == '0')
        all.pop_back();
    if (all.empty())
        exponent = 0;
    out.digits = std::move(all);
    out.exponent = int(std::clamp<long long>(exponent, -200000, 200000));
    return true;
}

double ParsedToDouble(const ParsedDecimal& p)
{
    if (p.digits.empty())
        return p.negative ? -0.0 : 0.0;
    // Far outside the double range: decide without building huge texts.
    if (p.exponent > 400)
        return p.negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
    if (p.exponent < -400)
        return p.negative ? -0.0 : 0.0;
    std::string text = p.digits;
    text += 'e';
    text += std::to_string(p.exponent - int(p.digits.size()));
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves v alone on range errors: tell overflow from underflow.
        v = p.exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return p.negative ? -v : v;
}

bool ParsedToCurrency(const ParsedDecimal& p, Currency& out)
{
    if (p.digits.empty()) {
        out = Currency{0};
        return true;
    }
    const long long intDigits = (long long)p.exponent + 4;   // digits of the scaled integer
    if (intDigits > 19)
        return false;
    unsigned __int128 scaled = 0;
    for (long long k = 0; k < intDigits; ++k) {
        const char c = size_t(k) < p.digits.size() ? p.digits[size_t(k)] : '0';
        scaled = scaled * 10 + unsigned(c - '0');
    }
    // Rounding to four decimals, ties to the even neighbour; below 0.00001
    // (intDigits < 0) the value rounds to zero.
    if (intDigits >= 0 && size_t(intDigits) < p.digits.size()) {
        const char first = p.digits[size_t(intDigits)];
        const bool more = size_t(intDigits) + 1 < p.digits.size();   // no trailing zeros kept
        if (first > '5' || (first == '5' && (more || (scaled & 1))))
            scaled += 1;
    }
    const unsigned __int128 limit = p.negative ? (unsigned __int128)1 << 63
                                               : ((unsigned __int128)1 << 63) - 1;
    if (scaled > limit)
        return false;
    out.scaled = p.negative ? int64_t(uint64_t(0) - uint64_t(scaled)) : int64_t(scaled);
    return true;
}
