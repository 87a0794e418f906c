#include "platform/values/DecimalDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Rounds `raw` (the significant digits, first one non-zero) half away from
// zero to `precision` significant digits and `decimals` digits after the
// point, then drops trailing zeros.
void roundDigits(DecimalDigits& d, std::string raw, int exponent, int precision, int decimals)
{
    const int keep = std::min<long long>(precision, (long long)exponent + decimals);
    if (keep < 0) {
        d.digits.clear();
    } else if (size_t(keep) >= raw.size()) {
        d.digits = std::move(raw);
    } else {
        const bool roundUp = raw[size_t(keep)] >= '5';
        raw.resize(size_t(keep));
        if (roundUp) {
            int i = keep - 1;
            while (i >= 0 && raw[size_t(i)] == '9') {
                raw[size_t(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++raw[size_t(i)];
            } else {
                raw.insert(raw.begin(), '1');
                ++exponent;
            }
        }
        d.digits = std::move(raw);
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    d.exponent = exponent;
    if (d.digits.empty()) {
        d.exponent = 0;
        d.negative = false;   // a value that rounds to zero prints without a sign
    }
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

    // 18 significant digits, as the platform's extended-precision digits.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value),
                                   std::chars_format::scientific, 17);
    *res.ptr = '\0';
    std::string raw;
    raw.reserve(18);
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            raw.push_back(*p);
    const int e10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    roundDigits(d, std::move(raw), e10 + 1, precision, decimals);
    return d;
}

DecimalDigits CurrencyToDecimal(Currency value, int precision, int decimals)
{
    DecimalDigits d;
    if (value.scaled == 0)
        return d;
    d.negative = value.scaled < 0;
    const uint64_t magnitude = d.negative ? uint64_t(0) - uint64_t(value.scaled) : uint64_t(value.scaled);
    std::string raw = std::to_string(magnitude);
    const int exponent = int(raw.size()) - 4;
    roundDigits(d, std::move(raw), exponent, std::clamp(precision, 1, 19), decimals);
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
