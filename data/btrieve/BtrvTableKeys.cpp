// TBTRVTable: key buffers for keyed searches and ranges, and the range test.

#include "data/btrieve/BtrvTable.h"

#include "platform/values/FormatSettings.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Fill bytes of a key: Get Less Than and Get Less or Equal fill ascending
// segments with 0xFF, the other operations with 0x00; descending segments
// the other way round.
uint8_t KeyFill(uint16_t op, bool descending)
{
    // Segments that get no value keep these bytes. With 0xFF they sort after, and with 0x00
    // before, every record that has the same leading values. Descending segments flip the choice.
    // For example, Get Less on an ascending segment gives 0xFF, and Get Greater on a descending
    // one also gives 0xFF.
    const bool less = op == btr::opGetLess || op == btr::opGetLessOrEqual;
    return uint8_t((less != descending) ? 0xFF : 0x00);
}

// Writes the low `size` bytes in little-endian order and drops the higher bytes. For example, size
// 2 and 0x1234 give the bytes 34 12, and -1 gives FF FF.
void WriteInt(uint8_t* p, int size, int64_t v)
{
    for (int i = 0; i < size; ++i, v >>= 8)
        p[i] = uint8_t(v);
}

// Builds the value starting from the highest-addressed byte. When `isSigned` is set and the width
// is under 8 bytes, the shift pair sign-extends it. For example, bytes FF FF give -1 when signed
// and 65535 when unsigned.
int64_t ReadIntLE(const uint8_t* p, int size, bool isSigned)
{
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    if (isSigned && size < 8) {
        const int shift = 64 - 8 * size;
        return int64_t(v << shift) >> shift;
    }
    return int64_t(v);
}

// An integer from a value; a text that is not a number gives nothing.
bool IntegerOf(const Variant& value, int64_t& out)
{
    // Text is trimmed and parsed, and on failure the result is false, so the caller leaves the
    // segment's fill bytes unchanged. Any other kind goes through `toInt64` and always counts as a
    // number.
    if (value.isText())
        return TryStrToInt64(value.toString().trimmed(), out);
    out = value.toInt64();
    return true;
}

// Empty text clears `ok`, so the caller keeps the fill bytes. An integer is taken as the numeric
// value of a TDateTime.
TDateTime DateOf(const Variant& value, bool& ok)
{
    ok = true;
    if (value.isText()) {
        const QString text = value.toString();
        if (text.isEmpty()) {
            ok = false;
            return 0;
        }
        return StrToDateTime(text);
    }
    if (value.isInteger())
        return double(value.toInt64());
    return value.toDateTime();
}

// A date, a time or a time stamp in its engine layout.
void WriteDateLike(TBTRVDataType type, uint8_t* p, TDateTime value)
{
    // Dates and times use the engine's own writers. Anything else is a time stamp, converted to an
    // engine value and stored as an 8-byte little-endian integer.
    if (type == btDate)
        WriteEngineDate(p, value);
    else if (type == btTime)
        WriteEngineTime(p, value);
    else
        WriteInt(p, 8, DateTimeToEngineTimeStamp(value));
}

} // namespace

// ==== key buffers =====================================================================================

namespace {

// Writes the extreme value of a type (the minimum for fill 0x00, the maximum for 0xFF).
void WriteExtreme(const TBTRVField& f, uint8_t* p, uint8_t fill)
{
    // The signed minimums set only the top bit, for example 0x8000 for a small integer. The
    // unsigned minimums are zero.
    const bool max = fill == 0xFF;
    switch (f.DataType()) {
    case btTinyInt: p[0] = max ? 0x7F : 0x80; return;
    case btSmallInt:
    case btAutoIncSmall: WriteInt(p, 2, max ? 0x7FFF : 0x8000); return;
    case btInteger:
    case btAutoInc: WriteInt(p, 4, max ? 0x7FFFFFFF : 0x80000000LL); return;
    case btWord: WriteInt(p, 2, max ? 0xFFFF : 0); return;
    case btCardinal: WriteInt(p, 4, max ? 0xFFFFFFFFLL : 0); return;
    case btByte: p[0] = max ? 0xFF : 0; return;
    case btInt64:
    case btCurrency:
        // Currencies are signed 64-bit numbers: their extremes are those of int64.
        WriteInt(p, 8, max ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min());
        return;
    case btSingle: btr::WriteU32(p, max ? 0x7F7FC99Eu : 0xFF7FC99Eu); return;
    case btDouble: {
        const uint64_t bits = max ? 0x7FEE42D130773B76ULL : 0xFFEE42D130773B76ULL;
        std::memcpy(p, &bits, 8);
        return;
    }
    case btBCD:
        // All nines, with the sign of the end of the order.
        if (f.Size() > 0) {
            // With a size of 0, nothing is written and the caller's fill bytes stay.
            std::memset(p, 0x99, size_t(f.Size()));
            p[f.Size() - 1] = max ? 0x9F : 0x9D;
        }
        return;
    default:
        return;
    }
}

} // namespace

// Builds the engine key in FKeyBuffer from `values` for segments 0 to `lastIndex` of the current
// index, in segment order. Later segments, and those without a value, keep the fill bytes from
// KeyFill. If there is no current index, Error is raised.
void TBTRVTable::FillKeyBuffer(const std::vector<Variant>& values, uint16_t op, int lastIndex)
{
    // Zeroed first, so the bytes after the last segment are 0 whatever the operation.
    FKeyBuffer.fill(0);
    const TBTRVIndex* index = CurrentIndex();
    if (!index)
        Error(QStringLiteral("IndexName not assigned"));
    int pos = 0;
    for (int i = 0; i < index->Segments()->Count(); ++i) {
        const TBTRVSegment* seg = index->Segments()->Items(i);
        const TBTRVField& f = *FBTRVFields->FieldByName(seg->Field());
        const int size = f.StorageSize();
        // The limit counts the null indicator byte of a true-null field. The whole key must fit in
        // FKeyBuffer, otherwise Error stops the search.
        if (pos + size + (f.TrueNull() ? 1 : 0) > int(FKeyBuffer.size()))
            Error(QStringLiteral("The key of index ") + index->Name() + QStringLiteral(" is longer than 255 bytes"));
        const uint8_t fill = KeyFill(op, seg->Flags() & Descending);
        // A true-null field's segment starts with a zero indicator byte. `pos` moves past it, so
        // `p` points at the value itself.
        if (f.TrueNull())
            FKeyBuffer[size_t(pos++)] = 0;
        uint8_t* p = FKeyBuffer.data() + pos;
        // The fill is written before any value. A value that fails to convert therefore leaves the
        // segment as if it had not been given.
        std::memset(p, fill, size_t(size));
        // A segment takes a value only when it is both within `lastIndex` and covered by `values`.
        if (i <= lastIndex && size_t(i) < values.size()) {
            const Variant& v = values[size_t(i)];
            int64_t n = 0;
            switch (f.DataType()) {
            case btTinyInt:
            case btByte:
                // Only the low byte is kept, so 300 becomes 44.
                if (IntegerOf(v, n))
                    p[0] = uint8_t(n);
                break;
            case btSmallInt:
            case btWord:
            case btAutoIncSmall:
                if (IntegerOf(v, n))
                    WriteInt(p, 2, n);
                break;
            case btInteger:
            case btCardinal:
            case btAutoInc:
                if (IntegerOf(v, n))
                    WriteInt(p, 4, n);
                break;
            case btInt64:
                if (IntegerOf(v, n))
                    WriteInt(p, 8, n);
                break;
            case btSingle: {
                const float x = float(v.toDouble());
                std::memcpy(p, &x, 4);
                break;
            }
            case btDouble: {
                const double x = v.toDouble();
                std::memcpy(p, &x, 8);
                break;
            }
            case btString:
            case btLString:
            case btZString:
            case btVarChar: {
                // For zero-terminated and varchar strings under 0xFF fill, the area is zeroed
                // first. The bytes after the string are then 0, not 0xFF.
                if ((f.DataType() == btZString || f.DataType() == btVarChar) && fill == 0xFF)
                    std::memset(p, 0, size_t(size));
                QByteArray image(size, char(fill));
                std::memcpy(image.data(), p, size_t(size));
                // The string itself, as records hold it.
                TBTRVField copy;
                copy.Assign(&f);
                copy.SetOffset(0);
                copy.SetFlags(f.Flags() & ~ffTrueNull);
                WriteRecordValue(copy, image, v, FCodec);
                std::memcpy(p, image.constData(), size_t(size));
                break;
            }
            case btDate:
            case btTime:
            case btTimeStamp: {
                bool ok = false;
                const TDateTime d = DateOf(v, ok);
                if (ok)
                    WriteDateLike(f.DataType(), p, d);
                break;
            }
            case btCurrency:
                // The key takes the currency's scaled 64-bit integer as-is.
                WriteInt(p, 8, v.toCurrency().scaled);
                break;
            case btBCD:
                WritePackedDecimal(p, f.Size(), f.Decimals(), v.toCurrency().scaled, f.FieldName());
                break;
            case btSmallBool:
            case btLongBool:
                // True as records hold it: every bit set.
                std::memset(p, v.toBool() ? 0xFF : 0x00, size_t(size));
                break;
            default:
                // Any other type raises Error, so a key with such a segment cannot be built.
                Error(QStringLiteral("FillKeyBuffer on unsupported data type ") + BTRVDataTypeName(f.DataType()));
            }
        }
        // Only the storage size is added here, because the indicator byte was counted when it was
        // written.
        pos += size;
    }
}

// Works like FillKeyBuffer, but into the caller's `key`, with values read from a record image such
// as FRangeStart or FRangeEnd. Segments after `lastIndex` take the extreme values of their type.
void TBTRVTable::FillRangeKeyBuffer(QByteArray& key, const TBtrvRecord& keyRecord, uint16_t op, int lastIndex)
{
    key = QByteArray(btr::kKeyBufferSize, '\0');
    const TBTRVIndex* index = CurrentIndex();
    if (!index)
        Error(QStringLiteral("IndexName not assigned"));
    int pos = 0;
    for (int i = 0; i < index->Segments()->Count(); ++i) {
        const TBTRVSegment* seg = index->Segments()->Items(i);
        const TBTRVField& f = *FBTRVFields->FieldByName(seg->Field());
        const int size = f.StorageSize();
        if (pos + size + (f.TrueNull() ? 1 : 0) > key.size())
            Error(QStringLiteral("The key of index ") + index->Name() + QStringLiteral(" is longer than 255 bytes"));
        const uint8_t fill = KeyFill(op, seg->Flags() & Descending);
        if (f.TrueNull())
            key[pos++] = 0;
        auto* p = reinterpret_cast<uint8_t*>(key.data()) + pos;
        std::memset(p, fill, size_t(size));
        if (i > lastIndex) {
            // Segments past the given values take the extreme that places the
            // search beyond every record sharing the given part: the highest
            // for an excluded start (Get Greater), the lowest for an excluded
            // end (Get Less), so that KeyExclusive skips them all.
            const bool high = (op == btr::opGetGreater || op == btr::opGetLessOrEqual) != bool(seg->Flags() & Descending);
            const uint8_t extreme = high ? 0xFF : 0x00;
            std::memset(p, extreme, size_t(size));
            // The memset comes first, so types WriteExtreme does not handle, such as strings,
            // dates and booleans, keep the plain 0xFF or 0x00 bytes.
            WriteExtreme(f, p, extreme);
            pos += size;
            continue;
        }
        const QByteArray& image = keyRecord.Image;
        Variant value;
        // A value that is not present makes the numeric and boolean cases write 0.
        const bool present = ReadRecordValue(f, image, FCodec, value);
        switch (f.DataType()) {
        case btTinyInt:
        case btByte:
        case btSmallInt:
        case btWord:
        case btAutoIncSmall:
        case btInteger:
        case btCardinal:
        case btAutoInc:
            // All integer types are written with their storage width, taken from the value that
            // was read.
            WriteInt(p, size, present ? value.toInt64() : 0);
            break;
        case btInt64:
            // The 8 bytes are copied unchanged from the record image at the field offset. If the
            // image is too short, the fill stays.
            if (f.Offset() + 8 <= image.size())
                std::memcpy(p, image.constData() + f.Offset(), 8);
            break;
        case btSingle: {
            const float x = present ? float(value.toDouble()) : 0.0f;
            std::memcpy(p, &x, 4);
            break;
        }
        case btDouble: {
            const double x = present ? value.toDouble() : 0.0;
            std::memcpy(p, &x, 8);
            break;
        }
        case btString:
        case btLString:
        case btZString:
        case btVarChar:
            if ((f.DataType() == btZString || f.DataType() == btVarChar) && fill == 0xFF)
                std::memset(p, 0, size_t(size));
            // The string's raw bytes are copied as the record holds them, without going through
            // the codec, provided they lie inside the image.
            if (f.Offset() + size <= image.size())
                std::memcpy(p, image.constData() + f.Offset(), size_t(size));
            break;
        case btDate:
        case btTime:
        case btTimeStamp:
            // Zeroed before writing, so a missing date gives all zero bytes whatever the fill.
            std::memset(p, 0, size_t(size));
            if (present)
                WriteDateLike(f.DataType(), p, value.toDateTime());
            break;
        case btCurrency:
            // The value is read as a double, scaled by 10000 and rounded. For example, 12.34 gives
            // 123400.
            WriteInt(p, 8, present ? std::llround(value.toDouble() * 10000.0) : 0);
            break;
        case btBCD:
            WritePackedDecimal(p, f.Size(), f.Decimals(), present ? std::llround(value.toDouble() * 10000.0) : 0,
                               f.FieldName());
            break;
        case btSmallBool:
        case btLongBool:
            std::memset(p, present && value.toBool() ? 0xFF : 0x00, size_t(size));
            break;
        default:
            Error(QStringLiteral("FillRangeKeyBuffer on unsupported data type ") + BTRVDataTypeName(f.DataType()));
        }
        pos += size;
    }
}

// ==== the range test ==================================================================================

namespace {

int Sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

} // namespace

// Returns stEndOfFile when `buffer` is outside the active range, and 0 when it is inside. The
// start test uses the first FRangeStartCount segments and the end test uses the first
// FRangeEndCount segments. Without a current index, every record passes. `compare` gives the sign
// of the first segment that differs.
int16_t TBTRVTable::CheckRangeCompliance(const TBtrvRecord& buffer)
{
    const TBTRVIndex* index = CurrentIndex();
    if (!index)
        return 0;
    auto compare = [&](const TBtrvRecord& a, const TBtrvRecord& b, int count) {
        for (int i = 0; i < count && i < index->Segments()->Count(); ++i) {
            const TBTRVSegment* seg = index->Segments()->Items(i);
            const TBTRVField& f = *FBTRVFields->FieldByName(seg->Field());
            const int size = f.Size();
            // If either image is too short for a segment, the whole comparison counts as equal.
            if (f.Offset() + size > a.Image.size() || f.Offset() + size > b.Image.size())
                return 0;
            const auto* pa = reinterpret_cast<const uint8_t*>(a.Image.constData()) + f.Offset();
            const auto* pb = reinterpret_cast<const uint8_t*>(b.Image.constData()) + f.Offset();
            int c = 0;
            switch (f.DataType()) {
            case btTinyInt: case btSmallInt: case btInteger: case btAutoInc: case btInt64: case btAutoIncSmall:
            case btDate: case btTime: case btTimeStamp: case btSmallBool: case btLongBool: {
                // Signed integers, and dates, times, time stamps and booleans, are compared as
                // signed little-endian integers of up to 8 bytes. Unsigned types are compared as
                // unsigned.
                const int n = std::min(size, 8);
                const int64_t x = ReadIntLE(pa, n, true), y = ReadIntLE(pb, n, true);
                c = x < y ? -1 : x > y ? 1 : 0;
                break;
            }
            case btWord: case btCardinal: case btByte: {
                const int n = std::min(size, 8);
                const uint64_t x = uint64_t(ReadIntLE(pa, n, false)), y = uint64_t(ReadIntLE(pb, n, false));
                c = x < y ? -1 : x > y ? 1 : 0;
                break;
            }
            case btSingle: case btDouble: case btCurrency: case btBCD: {
                Variant x, y;
                ReadRecordValue(f, a.Image, FCodec, x);
                ReadRecordValue(f, b.Image, FCodec, y);
                c = Sign(x.toDouble() - y.toDouble());
                // For currency, an exact comparison of the stored 64-bit integers replaces the
                // comparison of doubles.
                if (f.DataType() == btCurrency) {
                    const int64_t sx = ReadIntLE(pa, 8, true), sy = ReadIntLE(pb, 8, true);
                    c = sx < sy ? -1 : sx > sy ? 1 : 0;
                }
                break;
            }
            case btString: case btZString: case btVarChar: case btLString: {
                Variant x, y;
                ReadRecordValue(f, a.Image, FCodec, x);
                ReadRecordValue(f, b.Image, FCodec, y);
                QString sx = x.toString(), sy = y.toString();
                // Case-insensitive segments are uppercased before the locale-aware comparison.
                if (seg->Flags() & CaseInsensitive) {
                    sx = sx.toUpper();
                    sy = sy.toUpper();
                }
                c = Sign(QString::localeAwareCompare(sx, sy));
                break;
            }
            default:
                Error(QStringLiteral("CheckRangeCompliance on unsupported data type ") + BTRVDataTypeName(f.DataType()));
            }
            // A descending segment's order runs the other way.
            if (seg->Flags() & Descending)
                c = -c;
            if (c != 0)
                return c;
        }
        return 0;
    };
    // A count of 0 compares as equal. Without KeyExclusive, a record equal to the start on the
    // compared segments passes, for example start 5 and record 5. With KeyExclusive, records that
    // are equal at either end are rejected.
    const int start = compare(buffer, *FRangeStart, FRangeStartCount);
    if (start < 0 || (start == 0 && FKeyExclusive))
        return btr::stEndOfFile;
    const int end = compare(buffer, *FRangeEnd, FRangeEndCount);
    if (end > 0 || (end == 0 && FKeyExclusive))
        return btr::stEndOfFile;
    return 0;
}
