/*
 * Converts between field values and their bytes in a record image. ReadRecordValue and
 * WriteRecordValue dispatch on the field's data type, locate the field's slot from its offset and
 * storage size, and use the encoders above them for dates, times, time stamps, packed decimals and
 * 6-byte reals; strings pass through the supplied codec. A read returns false for no value: a set
 * null indicator byte, a type's null pattern, or a slot outside the image. A write stores such a
 * pattern for an empty or null Variant.
 */
#include "data/btrieve/BtrvRecord.h"

#include "data/btrieve/BtrvFields.h"
#include "platform/btrieve/BtrieveCodes.h"
#include "platform/values/FormatSettings.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Milliseconds in one day.
constexpr int64_t kMsPerDay = 86'400'000;
// Days from 1 January 0001 (day 1) to 30 December 1899.
constexpr int64_t kDateDelta = 693594;

// Assembles the bytes from last to first, so p[0] is least significant: the bytes 0x34 0x12 give
// 0x1234. Only an 8-byte read can come out negative; shorter sizes are not sign-extended.
int64_t ReadLE(const uint8_t* p, int size)
{
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return int64_t(v);
}

// Stores the low size bytes of v, least significant first, and drops the higher bytes. A negative
// value written with size 2 therefore keeps its low 16 two's-complement bits.
void WriteLE(uint8_t* p, int size, uint64_t v)
{
    for (int i = 0; i < size; ++i, v >>= 8)
        p[i] = uint8_t(v);
}


// Multiplies v by 10 in place; returns false when the product overflows.
bool CheckedMul10(int64_t& v)
{
    return !__builtin_mul_overflow(v, int64_t(10), &v);
}

} // namespace

// ==== time stamps, dates and times ============================================================================

int64_t DateTimeToEngineTimeStamp(TDateTime value)
{
    // Whole days plus kDateDelta count days from day 1. The time part is taken as an absolute
    // value, because date-time values before the base date keep the time as a positive fraction.
    // The result is shifted by kTimeStampShiftMs and scaled so that one millisecond is 10000
    // units. For example, 1.5 gives days 1 and ms 43,200,000.
    const double days = std::trunc(value);
    const int64_t ms = std::llround(std::fabs(value - days) * double(kMsPerDay));
    const int64_t msecs = (int64_t(days) + kDateDelta) * kMsPerDay + ms;
    return (msecs - kTimeStampShiftMs) * 10000;
}

TDateTime EngineTimeStampToDateTime(int64_t value)
{
    // The inverse of the conversion above; the integer division drops anything finer than a
    // millisecond.
    const int64_t msecs = value / 10000 + kTimeStampShiftMs;
    const int64_t day = msecs / kMsPerDay - kDateDelta;
    const double fraction = double(msecs % kMsPerDay) / double(kMsPerDay);
    // Before 30 December 1899 the time of day is subtracted, as the date-time values count.
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

void WriteEngineDate(uint8_t* p, TDateTime value)
{
    int y = 0, m = 0, d = 0;
    // The day goes in byte 0, the month in byte 1, and the year as 16 bits in bytes 2–3.
    DecodeDate(value, y, m, d);
    p[0] = uint8_t(d);
    p[1] = uint8_t(m);
    btr::WriteU16(p + 2, uint16_t(y));
}

bool ReadEngineDate(const uint8_t* p, TDateTime& value)
{
    // Four zero bytes mean no date; TryEncodeDate also rejects impossible stored dates such as
    // month 13.
    if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0)
        return false;
    return TryEncodeDate(btr::ReadU16(p + 2), p[1], p[0], value);
}

void WriteEngineTime(uint8_t* p, TDateTime value)
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    // Milliseconds are truncated to hundredths: 12:00:00.456 is stored as 45.
    int hundredths = ms / 10;
    // Midnight would be all zeros, which reads as no value.
    if (h == 0 && n == 0 && s == 0 && hundredths == 0)
        hundredths = 1;
    p[0] = uint8_t(hundredths);
    p[1] = uint8_t(s);
    p[2] = uint8_t(n);
    p[3] = uint8_t(h);
}

bool ReadEngineTime(const uint8_t* p, TDateTime& value)
{
    if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0)
        return false;
    // The pattern for 23:59:59.99 is also read as no value.
    if (p[0] == 99 && p[1] == 59 && p[2] == 59 && p[3] == 23)
        return false;
    // One hundredth with zero hours, minutes and seconds is what the writer stores for midnight,
    // so it reads back as exact midnight.
    const int hundredths = (p[0] == 1 && p[1] == 0 && p[2] == 0 && p[3] == 0) ? 0 : p[0];
    if (hundredths > 99)
        return false;
    return TryEncodeTime(p[3], p[2], p[1], hundredths * 10, value);
}

// ==== packed decimals ==========================================================================================

bool ReadPackedDecimal(const uint8_t* p, int size, int decimals, int64_t& scaled, double& approx)
{
    scaled = 0;
    approx = 0;
    if (size <= 0)
        return true;
    // The sign is the low nibble of the last byte: 0x0D means negative, and anything else
    // positive. The other 2·size−1 nibbles are digits, high nibble first; a nibble above 9 counts
    // as 9. The long double keeps an approximation in case the exact integer overflows.
    const bool negative = (p[size - 1] & 0x0F) == 0x0D;
    int64_t digits = 0;
    bool fits = true;
    long double wide = 0;
    for (int i = 0; i < 2 * size - 1; ++i) {
        const uint8_t nibble = (i % 2 == 0) ? uint8_t(p[i / 2] >> 4) : uint8_t(p[i / 2] & 0x0F);
        const int digit = nibble > 9 ? 9 : nibble;
        wide = wide * 10 + digit;
        fits = fits && CheckedMul10(digits) && !__builtin_add_overflow(digits, int64_t(digit), &digits);
    }
    // Kept scaled by 10^4, then one decimal place at a time, rounded.
    int64_t v = digits;
    // Example: size 3, 2 decimals, digits 12345 (123.45). v becomes 123,450,000, and two rounding
    // divisions give 1,234,500, which is 123.45 scaled by 10^4.
    for (int i = 0; i < 4 && fits; ++i)
        fits = CheckedMul10(v);
    if (fits) {
        for (int i = 0; i < decimals; ++i)
            v = (v + 5) / 10;
        scaled = negative ? -v : v;
        approx = double(scaled) / 10000.0;
        return true;
    }
    // When the exact value cannot be held, scaled stays 0 and only the long double approximation
    // is returned, with false.
    approx = double(wide / std::pow(10.0L, decimals)) * (negative ? -1 : 1);
    return false;
}

void WritePackedDecimal(uint8_t* p, int size, int decimals, int64_t scaled, const QString& fieldName)
{
    if (size <= 0)
        return;
    auto overflow = [&]() {
        throw EBTRVException(QStringLiteral("The value does not fit into the packed decimal field ") + fieldName
                             + QStringLiteral("."));
    };
    int64_t v = scaled;
    // Rescales from 10^4 to the field's decimals. More than four decimals multiply, and may raise
    // on overflow; fewer decimals divide, truncating toward zero. For example, 1,234,500 with 2
    // decimals gives 12,345.
    for (int i = 4; i < decimals; ++i)
        if (!CheckedMul10(v))
            overflow();
    for (int i = decimals; i < 4; ++i)
        v /= 10;
    const bool negative = v < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative int64 has one.
    uint64_t m = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    std::memset(p, 0, size_t(size));
    p[size - 1] = negative ? 0x0D : 0x0F;
    // The lowest digit goes into the high nibble of the last byte, then two
    // digits a byte from the second-to-last byte back to the first.
    p[size - 1] |= uint8_t((m % 10) << 4);
    m /= 10;
    for (int i = size - 2; i >= 0; --i) {
        p[i] = uint8_t(m % 10);
        m /= 10;
        p[i] |= uint8_t((m % 10) << 4);
        m /= 10;
    }
    // Digits left over raise; by then the field already holds the low digits.
    if (m != 0)
        overflow();
}

// ==== 6-byte reals ================================================================================================

double Real48ToDouble(const uint8_t* p)
{
    // An exponent byte of zero means 0 whatever the mantissa bytes hold. Otherwise the value is
    // 1.mantissa × 2^(p[0]−129), with the sign in bit 7 of byte 5: 0x81 followed by zeros is 1.0.
    if (p[0] == 0)
        return 0.0;
    double mantissa = 1.0;
    double weight = 0.5;
    // 39 mantissa bits, most significant first: byte 5 bits 6..0, then bytes 4..1.
    for (int byte = 5; byte >= 1; --byte) {
        for (int bit = (byte == 5 ? 6 : 7); bit >= 0; --bit) {
            if (p[byte] & (1 << bit))
                mantissa += weight;
            weight /= 2;
        }
    }
    const double value = std::ldexp(mantissa, int(p[0]) - 129);
    return (p[5] & 0x80) ? -value : value;
}

void DoubleToReal48(double value, uint8_t* p)
{
    std::memset(p, 0, 6);
    if (value == 0.0 || !std::isfinite(value))
        return;
    int exponent = 0;
    // frexp gives a mantissa in [0.5, 1); doubling it and lowering the exponent by one matches the
    // hidden leading 1 the reader adds. For example, 1.0 gives mantissa 1, exponent 0 and biased
    // 129.
    double mantissa = std::frexp(std::fabs(value), &exponent);   // [0.5, 1)
    mantissa *= 2;                                                // [1, 2)
    exponent -= 1;
    const int biased = exponent + 129;
    // Magnitudes too small for the exponent byte are stored as zero; values too large get the
    // largest-magnitude pattern, with the sign set below.
    if (biased <= 0)
        return;
    if (biased > 255) {
        p[0] = 255;
        std::memset(p + 1, 0xFF, 4);
        p[5] = 0x7F;
    } else {
        // The fraction below the hidden bit is scaled to 39 bits and rounded.
        uint64_t bits = uint64_t(std::llround(std::ldexp(mantissa - 1.0, 39)));
        // When rounding reaches 2^39, the mantissa has become 2.0, so the fraction is cleared and
        // the exponent raised by one.
        if (bits >> 39) {   // rounding carried into the hidden bit
            bits = 0;
            if (biased + 1 > 255)
                return;
            p[0] = uint8_t(biased + 1);
        } else {
            p[0] = uint8_t(biased);
        }
        // The bits are stored least significant first in bytes 1–5; bit 7 of byte 5 is then
        // cleared, because it holds the sign.
        for (int i = 1; i <= 5; ++i) {
            p[i] = uint8_t(bits & 0xFF);
            bits >>= 8;
        }
        p[5] &= 0x7F;
    }
    if (value < 0)
        p[5] |= 0x80;
}

// ==== field values ================================================================================================

namespace {

// The pattern that marks a null 6-byte real: reads compare against it and null writes store it.
const uint8_t kNullReal48[6] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x80};

bool AllZero(const uint8_t* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// The field's slot in the image; nullptr when it reaches beyond the image.
uint8_t* Slot(const TBTRVField& field, QByteArray& image)
{
    // The whole storage size must fit inside the image, so callers may touch StorageSize bytes
    // from the returned pointer.
    if (field.Offset() < 0 || field.Offset() + field.StorageSize() > image.size())
        return nullptr;
    return reinterpret_cast<uint8_t*>(image.data()) + field.Offset();
}

const uint8_t* Slot(const TBTRVField& field, const QByteArray& image)
{
    return Slot(field, const_cast<QByteArray&>(image));
}

// A value scaled by 10^4 for a packed decimal; raises when it cannot be.
int64_t ScaledForDecimal(const Variant& value, const QString& fieldName)
{
    // Currency is already scaled by 10^4 and is used exactly. Other values are rounded to the
    // nearest 1/10000: 1.23456 gives 12346. Magnitudes from 9.2e18 up raise, and so does NaN,
    // because its comparison is false.
    if (value.type() == VarType::Currency)
        return value.toCurrency().scaled;
    const double scaled = std::round(value.toDouble() * 10000.0);
    if (!(std::fabs(scaled) < 9.2e18))
        throw EBTRVException(QStringLiteral("The value does not fit into the packed decimal field ") + fieldName
                             + QStringLiteral("."));
    return int64_t(scaled);
}

} // namespace

bool NullIndicatorSet(const TBTRVField& field, const QByteArray& image)
{
    // For a TrueNull field, the byte just before its offset is the null indicator, and 1 means
    // null. A field at offset 0 has no such byte.
    return field.TrueNull() && field.Offset() >= 1 && field.Offset() - 1 < image.size()
        && image[field.Offset() - 1] == 1;
}

QByteArray FitStringToField(const TBTRVField& field, QByteArray bytes)
{
    // An LString needs its first byte for the length: with Size 10 there is room for 9 bytes. A
    // negative room is clamped to an empty result.
    const int room = field.DataType() == btLString ? field.Size() - 1 : field.Size();
    if (bytes.size() > room)
        bytes.truncate(std::max(room, 0));
    return bytes;
}

bool ReadRecordValue(const TBTRVField& field, const QByteArray& image, const TBtrvStringCodec& codec, Variant& value)
{
    // The indicator is checked first, so the data bytes are ignored when it is set.
    if (NullIndicatorSet(field, image))
        return false;
    const uint8_t* p = Slot(field, image);
    if (!p)
        return false;
    const int size = field.Size();
    switch (field.DataType()) {
    case btTinyInt:
        value = Variant(int(int8_t(p[0])));
        return true;
    case btSmallInt:
    case btAutoIncSmall:
        value = Variant(int(int16_t(btr::ReadU16(p))));
        return true;
    case btInteger:
    case btAutoInc: {
        const int32_t v = int32_t(btr::ReadU32(p));
        if (v == kNullInteger)
            return false;
        value = Variant(int(v));
        return true;
    }
    case btCardinal: {
        const uint32_t v = btr::ReadU32(p);
        if (v == uint32_t(kNullInteger))
            return false;
        // Returned as long long, so values above the int range stay positive.
        value = Variant((long long)v);
        return true;
    }
    case btByte:
        value = Variant(int(p[0]));
        return true;
    case btInt64:
        value = Variant((long long)ReadLE(p, 8));
        return true;
    case btWord: {
        const uint16_t v = btr::ReadU16(p);
        if (v == kNullWord)
            return false;
        value = Variant(int(v));
        return true;
    }
    case btSingle: {
        const uint32_t bits = btr::ReadU32(p);
        if (bits == kNullSingleBits)
            return false;
        float f = 0;
        std::memcpy(&f, &bits, 4);
        value = Variant(double(f));
        return true;
    }
    case btReal48:
        if (std::memcmp(p, kNullReal48, 6) == 0)
            return false;
        value = Variant(Real48ToDouble(p));
        return true;
    case btDouble: {
        double d = 0;
        std::memcpy(&d, p, 8);
        if (d == kNullDouble)
            return false;
        value = Variant(d);
        return true;
    }
    case btString: {
        if (AllZero(p, size))
            return false;
        // Text ends at the first zero byte, and trailing bytes up to the space character are
        // dropped: "AB  " in a 4-byte field reads as "AB".
        int n = 0;
        while (n < size && p[n])
            ++n;
        while (n > 0 && p[n - 1] <= ' ')
            --n;
        value = Variant(codec.Decode(QByteArray(reinterpret_cast<const char*>(p), n)));
        return true;
    }
    case btLString: {
        if (AllZero(p, size))
            return false;
        // The length byte is clamped to Size−1, so the read stays inside the slot.
        const int n = std::min<int>(p[0], size - 1);
        value = Variant(codec.Decode(QByteArray(reinterpret_cast<const char*>(p + 1), n)));
        return true;
    }
    case btZString:
    case btVarChar: {
        if (AllZero(p, size))
            return false;
        int n = 0;
        while (n < size && p[n])
            ++n;
        value = Variant(codec.Decode(QByteArray(reinterpret_cast<const char*>(p), n)));
        return true;
    }
    case btDate: {
        TDateTime d = 0;
        if (!ReadEngineDate(p, d))
            return false;
        value = Variant::fromDate(d);
        return true;
    }
    case btTime: {
        TDateTime t = 0;
        if (!ReadEngineTime(p, t))
            return false;
        value = Variant::fromDate(t);
        return true;
    }
    case btTimeStamp: {
        const int64_t v = ReadLE(p, 8);
        if (v == 0)
            return false;
        value = Variant::fromDate(EngineTimeStampToDateTime(v));
        return true;
    }
    case btCurrency: {
        const int64_t v = ReadLE(p, 8);
        if (v == kNullCurrency)
            return false;
        value = Variant(Currency::fromScaled(v));
        return true;
    }
    case btBit:
        // OffsetBit is the mask of this field's bit within the byte.
        value = Variant((p[0] & field.OffsetBit()) != 0);
        return true;
    case btBCD: {
        int64_t scaled = 0;
        double approx = 0;
        // The approximation is used even when the exact value does not fit, so a packed decimal
        // always reads as a double and never as no value.
        ReadPackedDecimal(p, size, field.Decimals(), scaled, approx);
        value = Variant(approx);
        return true;
    }
    case btSmallBool:
    case btLongBool:
        value = Variant(p[0] != 0);
        return true;
    case btBLOB:
    case btMemo:
    case btLVAR:
    case btNOTE:
        // These types are not read from the fixed image, so they always report no value here.
        return false;
    }
    return false;
}

void WriteRecordValue(const TBTRVField& field, QByteArray& image, const Variant& value, const TBtrvStringCodec& codec)
{
    const bool isNull = value.isEmptyOrNull();
    // The indicator is written whenever the field has one, before the slot check and even if the
    // slot lies outside the image.
    if (field.TrueNull() && field.Offset() >= 1 && field.Offset() - 1 < image.size())
        image[field.Offset() - 1] = char(isNull ? 1 : 0);
    uint8_t* p = Slot(field, image);
    if (!p)
        return;
    const int size = field.Size();
    switch (field.DataType()) {
    case btTinyInt:
    case btSmallInt:
    case btInteger:
    case btCardinal:
    case btAutoInc:
    case btByte:
    case btInt64:
    case btAutoIncSmall:
        if (isNull)
            WriteLE(p, size, size == 4 ? uint64_t(uint32_t(kNullInteger)) : 0);
        else
            WriteLE(p, size, uint64_t(value.toInt64()));
        return;
    case btWord:
        btr::WriteU16(p, isNull ? kNullWord : uint16_t(value.toInt64()));
        return;
    case btSingle: {
        uint32_t bits = kNullSingleBits;
        if (!isNull) {
            const float f = float(value.toDouble());
            std::memcpy(&bits, &f, 4);
        }
        btr::WriteU32(p, bits);
        return;
    }
    case btReal48:
        if (isNull)
            std::memcpy(p, kNullReal48, 6);
        else
            DoubleToReal48(value.toDouble(), p);
        return;
    case btDouble: {
        const double d = isNull ? kNullDouble : value.toDouble();
        std::memcpy(p, &d, 8);
        return;
    }
    case btString: {
        // Blank-padded; the encoded text overwrites the start of the slot.
        std::memset(p, ' ', size_t(size));
        if (!isNull) {
            const QByteArray bytes = FitStringToField(field, codec.Encode(value.toString()));
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        }
        return;
    }
    case btLString: {
        std::memset(p, 0, size_t(size));
        if (!isNull) {
            const QByteArray bytes = FitStringToField(field, codec.Encode(value.toString()));
            // The length byte holds the fitted length, which is at most Size−1.
            p[0] = uint8_t(bytes.size());
            std::memcpy(p + 1, bytes.constData(), size_t(bytes.size()));
        }
        return;
    }
    case btZString:
    case btVarChar: {
        // Cleared over the whole storage size, so every byte after the text is zero.
        std::memset(p, 0, size_t(field.StorageSize()));
        if (!isNull) {
            const QByteArray bytes = FitStringToField(field, codec.Encode(value.toString()));
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        }
        return;
    }
    case btDate:
        // A null date or time is left as four zero bytes, the pattern the readers treat as no
        // value.
        std::memset(p, 0, 4);
        if (!isNull)
            WriteEngineDate(p, value.toDateTime());
        return;
    case btTime:
        std::memset(p, 0, 4);
        if (!isNull)
            WriteEngineTime(p, value.toDateTime());
        return;
    case btTimeStamp:
        // A null time stamp is stored as 0, which the reader takes as no value.
        WriteLE(p, 8, isNull ? 0 : uint64_t(DateTimeToEngineTimeStamp(value.toDateTime())));
        return;
    case btCurrency:
        WriteLE(p, 8, uint64_t(isNull ? kNullCurrency : value.toCurrency().scaled));
        return;
    case btBit:
        // Only this field's bit changes; the other bits of the shared byte are kept.
        if (!isNull && value.toBool())
            p[0] |= uint8_t(field.OffsetBit());
        else
            p[0] &= uint8_t(~field.OffsetBit());
        return;
    case btBCD: {
        // A null packed decimal is written as zero, since the format has no null pattern.
        const int64_t scaled = isNull ? 0 : ScaledForDecimal(value, field.FieldName());
        WritePackedDecimal(p, size, field.Decimals(), scaled, field.FieldName());
        return;
    }
    case btSmallBool:
    case btLongBool:
        // Every byte is set to 0xFF or 0; reading checks only the first byte.
        std::memset(p, (!isNull && value.toBool()) ? 0xFF : 0x00, size_t(size));
        return;
    case btBLOB:
    case btMemo:
    case btLVAR:
    case btNOTE:
        // These types are not written into the fixed image.
        return;
    }
}
