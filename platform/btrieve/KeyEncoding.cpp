/*
 * Turns values of each segment data type into byte strings whose plain byte order (memcmp) is the
 * order of the values, and builds key images by joining the images of a key's segments.
 * EncodeRecordKey and ExtractKeyValue take each segment out of a record through SegmentBytes,
 * which pads with zeros past the record's end. EncodeKeyValue instead walks a caller's key buffer
 * one segment after another. Each segment goes through AppendOrderedValue by its OrderType, with
 * case folding and descending inversion applied to that segment alone. CompareTypedValues orders
 * two raw values by encoding both and comparing the results.
 */
#include "platform/btrieve/KeyEncoding.h"

#include <algorithm>
#include <cstring>

namespace btr {

namespace {

bool IsStringKind(uint8_t type)
{
    return type == dtString || type == dtLString || type == dtZString || type == dtNote || type == dtLVar;
}

// Little-endian two's complement to big-endian with the sign bit flipped.
void AppendSigned(const uint8_t* b, size_t n, std::string& out)
{
    // Emits bytes from most to least significant and flips the top bit of the highest one, so
    // negatives sort below positives: a 2-byte 1 (01 00) becomes 80 01 and -1 (FF FF) becomes 7F
    // FF.
    for (size_t i = n; i-- > 0;)
        out.push_back(char(i == n - 1 ? b[i] ^ 0x80 : b[i]));
}

void AppendUnsigned(const uint8_t* b, size_t n, std::string& out)
{
    for (size_t i = n; i-- > 0;)
        out.push_back(char(b[i]));
}

// IEEE floats: positive values with the sign bit set, negative ones inverted.
void AppendFloat(const uint8_t* b, size_t n, std::string& out)
{
    // The sign is the top bit of the most significant byte. Inverting every byte of a negative
    // value reverses its magnitude order, so -2.0 sorts below -1.0. Setting the sign bit of a
    // positive value lifts it above all negatives.
    const bool negative = b[n - 1] & 0x80;
    for (size_t i = n; i-- > 0;) {
        uint8_t v = b[i];
        if (negative)
            v = uint8_t(~v);
        else if (i == n - 1)
            v ^= 0x80;
        out.push_back(char(v));
    }
}

// Packed decimal, sign in the low nibble of the last byte (B or D negative):
// a sign byte, then the digit bytes (sign nibble cleared), inverted when
// negative so that larger magnitudes sort first.
void AppendDecimal(const uint8_t* b, size_t n, std::string& out)
{
    const uint8_t sign = b[n - 1] & 0x0F;
    const bool negative = sign == 0x0D || sign == 0x0B;
    // A sign byte of 0 for negatives and 1 otherwise puts every negative value before every
    // non-negative one, whatever the digits are. Sign nibbles other than B and D count as
    // non-negative.
    out.push_back(negative ? '\0' : '\1');
    for (size_t i = 0; i < n; ++i) {
        // The sign nibble is cleared so that different positive sign nibbles do not order equal
        // digits apart.
        uint8_t v = i == n - 1 ? uint8_t(b[i] & 0xF0) : b[i];
        out.push_back(char(negative ? uint8_t(~v) : v));
    }
}

void AppendText(const uint8_t* b, size_t n, bool fold, std::string& out)
{
    if (!fold) {
        out.append(reinterpret_cast<const char*>(b), n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out.push_back(char(FoldCaseByte(b[i])));
}

} // namespace

uint8_t Segment::OrderType() const
{
    if (Flags & kfExtendedType)
        return Type;
    return (Flags & kfBinary) ? uint8_t(dtUnsignedBinary) : uint8_t(dtString);
}

bool Segment::FoldsCase() const
{
    return (Flags & kfCaseInsensitive) && !(Flags & kfAlternate) && IsStringKind(OrderType());
}

size_t KeyDef::Length() const
{
    size_t n = 0;
    for (const Segment& s : Segments)
        n += s.Length;
    return n;
}

bool KeyDef::IsAutoIncrement() const
{
    // Only 2- or 4-byte single-segment AUTOINC keys qualify. A multi-segment key or another length
    // is never numbered automatically.
    return Segments.size() == 1 && Segments.front().OrderType() == dtAutoInc
        && (Segments.front().Length == 2 || Segments.front().Length == 4);
}

void AppendOrderedValue(uint8_t type, const uint8_t* b, size_t n, bool foldCase, std::string& out)
{
    // An empty value adds nothing. The cases below read b[0] or b[n-1], which do not exist when n
    // is 0.
    if (n == 0)
        return;
    switch (type) {
    case dtInteger:
    case dtAutoInc:
    case dtCurrency:
    case dtTimeStamp:
        AppendSigned(b, n, out);
        return;
    case dtUnsignedBinary:
    case dtLogical:
        AppendUnsigned(b, n, out);
        return;
    case dtFloat:
        AppendFloat(b, n, out);
        return;
    case dtDate:
        if (n == 4) {
            // day, month, year (16 bits) -> year, month, day
            out.push_back(char(b[3]));
            out.push_back(char(b[2]));
            out.push_back(char(b[1]));
            out.push_back(char(b[0]));
            return;
        }
        // Dates and times that are not 4 bytes long fall through to the plain byte copy at the
        // end.
        break;
    case dtTime:
        if (n == 4) {
            // hundredths, second, minute, hour -> hour first
            AppendUnsigned(b, n, out);
            return;
        }
        break;
    case dtDecimal:
    case dtMoney:
        AppendDecimal(b, n, out);
        return;
    case dtLString: {
        // The counted characters zero-padded, then the count: a shorter
        // text sorts before a longer one it begins.
        const size_t len = std::min<size_t>(b[0], n - 1);
        AppendText(b + 1, len, foldCase, out);
        out.append(n - 1 - len, '\0');
        out.push_back(char(len));
        return;
    }
    case dtZString: {
        // Only the characters before the first zero byte count. The rest is zero-filled so that
        // bytes after the terminator cannot affect the order. A field with no zero byte uses all n
        // bytes.
        const void* zero = std::memchr(b, 0, n);
        const size_t len = zero ? size_t(static_cast<const uint8_t*>(zero) - b) : n;
        AppendText(b, len, foldCase, out);
        out.append(n - len, '\0');
        return;
    }
    default:
        break;
    }
    // Other types, and dates or times of unusual length, order by their raw bytes. These are
    // case-folded only for the string kinds.
    AppendText(b, n, foldCase && IsStringKind(type), out);
}

int CompareTypedValues(uint8_t type, const uint8_t* a, const uint8_t* b, size_t length, bool foldCase)
{
    std::string ia, ib;
    // One spare byte covers the sign byte that packed decimals add.
    ia.reserve(length + 1);
    ib.reserve(length + 1);
    AppendOrderedValue(type, a, length, foldCase, ia);
    AppendOrderedValue(type, b, length, foldCase, ib);
    return ia.compare(ib);
}

namespace {

// The segment's bytes of a record; zeros beyond the record's end.
const uint8_t* SegmentBytes(const Segment& s, const uint8_t* record, size_t recordLength, std::string& scratch)
{
    // Position is 1-based, and Position 0 is excluded by both tests, so it yields all zeros. A
    // segment wholly inside the record is returned in place. Otherwise scratch holds what exists,
    // followed by zeros: a 4-byte segment at position 9 of a 10-byte record gets record bytes 9
    // and 10, then two zeros. The pointer stays valid only until scratch is reused.
    const size_t start = size_t(s.Position) - 1;
    if (s.Position >= 1 && start + s.Length <= recordLength)
        return record + start;
    scratch.assign(s.Length, '\0');
    if (s.Position >= 1 && start < recordLength)
        std::memcpy(scratch.data(), record + start, recordLength - start);
    return reinterpret_cast<const uint8_t*>(scratch.data());
}

bool HoldsNullValue(const Segment& s, const uint8_t* bytes)
{
    for (size_t i = 0; i < s.Length; ++i)
        if (bytes[i] != s.NullValue)
            return false;
    return true;
}

void AppendSegment(const Segment& s, const uint8_t* bytes, std::string& out)
{
    // Only the bytes this segment appended are inverted, so a descending segment reverses its own
    // order without touching earlier segments.
    const size_t start = out.size();
    AppendOrderedValue(s.OrderType(), bytes, s.Length, s.FoldsCase(), out);
    if (s.Descending())
        for (size_t i = start; i < out.size(); ++i)
            out[i] = char(~uint8_t(out[i]));
}

} // namespace

bool EncodeRecordKey(const KeyDef& key, const uint8_t* record, size_t recordLength, std::string& out)
{
    out.clear();
    // The null rules are taken from the first segment's flags for the whole key.
    const uint16_t flags = key.Flags();
    const bool nullAll = flags & kfNull;
    const bool nullAny = flags & kfNullAnySegment;
    bool allNull = true;
    std::string scratch;
    for (const Segment& s : key.Segments) {
        const uint8_t* bytes = SegmentBytes(s, record, recordLength, scratch);
        const bool isNull = HoldsNullValue(s, bytes);
        // With the any-segment null flag, one segment full of its null value leaves the record out
        // of the key. With the plain null flag, this happens only when every segment is null.
        if (nullAny && isNull)
            return false;
        allNull = allNull && isNull;
        AppendSegment(s, bytes, out);
    }
    return !(nullAll && allNull);
}

void EncodeKeyValue(const KeyDef& key, const uint8_t* keyValue, std::string& out)
{
    out.clear();
    for (const Segment& s : key.Segments) {
        // The key buffer holds the segments back to back in key order, each Length bytes long,
        // whatever their positions in the record.
        AppendSegment(s, keyValue, out);
        keyValue += s.Length;
    }
}

void ExtractKeyValue(const KeyDef& key, const uint8_t* record, size_t recordLength, uint8_t* out)
{
    std::string scratch;
    for (const Segment& s : key.Segments) {
        std::memcpy(out, SegmentBytes(s, record, recordLength, scratch), s.Length);
        out += s.Length;
    }
}

bool KeyValuesDiffer(const KeyDef& key, const std::string& a, const std::string& b)
{
    std::string sa, sb;
    const auto* ra = reinterpret_cast<const uint8_t*>(a.data());
    const auto* rb = reinterpret_cast<const uint8_t*>(b.data());
    for (const Segment& s : key.Segments) {
        const uint8_t* x = SegmentBytes(s, ra, a.size(), sa);
        const uint8_t* y = SegmentBytes(s, rb, b.size(), sb);
        // Raw bytes are compared, not images, so a change in letter case alone counts as a
        // difference even for a case-insensitive segment.
        if (std::memcmp(x, y, s.Length) != 0)
            return true;
    }
    return false;
}

} // namespace btr
