/*
 * Parses an extended-get descriptor into a request of filter terms and extractor fields, then
 * applies that request to records. ParseExtendedRequest checks the header, each term, the record
 * count and the field list against the declared total length. Matches tests a record against the
 * terms from left to right. BeyondLimit lets a key-ordered scan stop once an AND-only filter on
 * the key's first segment can no longer hold. Extract appends the requested field bytes of a
 * matching record.
 */
#include "platform/btrieve/ExtendedRead.h"

#include "platform/btrieve/BtrieveCodes.h"
#include "platform/btrieve/KeyEncoding.h"

#include <cstring>

namespace btr {

namespace {

// These bits are masked off to leave the bare comparison operator.
constexpr uint8_t kFlagBits = cmpAcsBit | cmpFieldBit | cmpCaseInsensitiveBit;

bool IsStringType(uint8_t type)
{
    return type == dtString || type == dtLString || type == dtZString;
}

// Length bytes at Offset of a record; zeros beyond its end.
const uint8_t* FieldBytes(const std::string& record, uint16_t offset, uint16_t length, std::string& scratch)
{
    if (size_t(offset) + length <= record.size())
        return reinterpret_cast<const uint8_t*>(record.data()) + offset;
    scratch.assign(length, '\0');
    if (offset < record.size())
        std::memcpy(scratch.data(), record.data() + offset, record.size() - offset);
    return reinterpret_cast<const uint8_t*>(scratch.data());
}

bool FoldsCase(const ExtendedTerm& t)
{
    // Folding applies only to string types, and never when the term asks for the alternate
    // collating sequence.
    return (t.Comparison & cmpCaseInsensitiveBit) && !(t.Comparison & cmpAcsBit) && IsStringType(t.Type);
}

int CompareTerm(const ExtendedTerm& t, const std::string& record)
{
    // Two separate scratch buffers are needed because both the field and a compared field may need
    // padding at the same time.
    std::string s1, s2;
    const uint8_t* field = FieldBytes(record, t.Offset, t.Length, s1);
    // With the field bit set, the value is another field of the same record at OtherOffset, using
    // the same length.
    const uint8_t* value = (t.Comparison & cmpFieldBit) ? FieldBytes(record, t.OtherOffset, t.Length, s2)
                                                        : reinterpret_cast<const uint8_t*>(t.Value.data());
    return CompareTypedValues(t.Type, field, value, t.Length, FoldsCase(t));
}

bool Holds(uint8_t op, int c)
{
    switch (op) {
    case cmpEqual: return c == 0;
    case cmpGreater: return c > 0;
    case cmpLess: return c < 0;
    case cmpNotEqual: return c != 0;
    case cmpGreaterOrEqual: return c >= 0;
    case cmpLessOrEqual: return c <= 0;
    default: return false;
    }
}

} // namespace

bool ExtendedRequest::Matches(const std::string& record) const
{
    if (Terms.empty())
        return true;
    // There is no precedence: each term's connector joins it to the next. So A AND B OR C is
    // evaluated as (A AND B) OR C.
    bool result = Holds(Terms[0].Comparison & ~kFlagBits, CompareTerm(Terms[0], record));
    for (size_t i = 1; i < Terms.size(); ++i) {
        const bool andJoin = Terms[i - 1].Connector == conAnd;
        // Left to right: a settled result skips the term.
        if (andJoin ? !result : result)
            continue;
        result = Holds(Terms[i].Comparison & ~kFlagBits, CompareTerm(Terms[i], record));
    }
    return result;
}

// Returns true only when no term uses OR, and some term covers exactly the key's first segment
// with the same type, length and case folding, and in scan direction the record has passed every
// value that term could accept. Terms that use field or ACS comparisons are ignored, and so is an
// alternate-sequence segment.
bool ExtendedRequest::BeyondLimit(const std::string& record, const KeyDef& key, bool forward) const
{
    if (Terms.empty() || key.Segments.empty())
        return false;
    for (const ExtendedTerm& t : Terms)
        if (t.Connector == conOr)
            return false;
    const Segment& seg = key.Segments.front();
    // The key order runs up along the scan when the two agree.
    const bool ascending = forward != seg.Descending();
    for (const ExtendedTerm& t : Terms) {
        if ((t.Comparison & (cmpFieldBit | cmpAcsBit)) || (seg.Flags & kfAlternate))
            continue;
        // Term offsets are 0-based, while segment positions are 1-based.
        if (t.Type != seg.OrderType() || t.Length != seg.Length || size_t(t.Offset) + 1 != seg.Position
            || FoldsCase(t) != seg.FoldsCase())
            continue;
        const int c = CompareTerm(t, record);
        const uint8_t op = t.Comparison & ~kFlagBits;
        if (ascending) {
            // In an ascending scan, an equal or less-or-equal term whose field is already greater
            // cannot hold for later records.
            if (((op == cmpEqual || op == cmpLessOrEqual) && c > 0) || (op == cmpLess && c >= 0))
                return true;
        } else {
            if (((op == cmpEqual || op == cmpGreaterOrEqual) && c < 0) || (op == cmpGreater && c <= 0))
                return true;
        }
    }
    return false;
}

// Appends to out without clearing it; fields past the record's end come out as zeros.
void ExtendedRequest::Extract(const std::string& record, std::string& out) const
{
    std::string scratch;
    for (const auto& [length, offset] : Fields)
        out.append(reinterpret_cast<const char*>(FieldBytes(record, offset, length, scratch)), length);
}

// The layout is: a 2-byte total length, a 2-byte signature, a 2-byte max reject, a 2-byte term
// count, then the terms, then a 2-byte record count, a 2-byte field count and 4-byte length/offset
// pairs. Every read is bounded by total.
int ParseExtendedRequest(const uint8_t* b, size_t length, ExtendedRequest& r)
{
    r = ExtendedRequest();
    if (length < 8)
        return stIncorrectDescriptor;
    const size_t total = ReadU16(b);
    // total must fit within the buffer the caller supplied.
    if (total < 8 || total > length)
        return stIncorrectDescriptor;
    if (b[2] == 'U' && b[3] == 'C')
        r.UseCurrent = true;
    else if (!(b[2] == 'E' && b[3] == 'G'))
        return stIncorrectDescriptor;
    r.MaxReject = ReadU16(b + 4);
    const int terms = ReadU16(b + 6);
    size_t p = 8;
    for (int i = 0; i < terms; ++i) {
        if (p + 7 > total)
            return stIncorrectDescriptor;
        ExtendedTerm t;
        t.Type = b[p];
        t.Length = ReadU16(b + p + 1);
        t.Offset = ReadU16(b + p + 3);
        t.Comparison = b[p + 5];
        t.Connector = b[p + 6];
        p += 7;
        const uint8_t op = t.Comparison & ~kFlagBits;
        // A term needs an operator from 1 to 6, a nonzero length and a known connector.
        if (op < cmpEqual || op > cmpLessOrEqual || t.Length == 0 || t.Connector > conOr)
            return stIncorrectDescriptor;
        // Only the last term may end the list, and every earlier term must join the next one with
        // AND or OR.
        if ((t.Connector == conLast) != (i == terms - 1))
            return stIncorrectDescriptor;
        if (t.Comparison & cmpFieldBit) {
            if (p + 2 > total)
                return stIncorrectDescriptor;
            t.OtherOffset = ReadU16(b + p);
            p += 2;
        } else {
            // A literal value takes Length bytes right after the term.
            if (p + t.Length > total)
                return stIncorrectDescriptor;
            t.Value.assign(reinterpret_cast<const char*>(b + p), t.Length);
            p += t.Length;
        }
        r.Terms.push_back(std::move(t));
    }
    if (p + 4 > total)
        return stIncorrectDescriptor;
    r.RecordCount = ReadU16(b + p);
    const int fields = ReadU16(b + p + 2);
    p += 4;
    // A request must ask for at least one record and at least one field, and all field pairs must
    // fit within total.
    if (r.RecordCount == 0 || fields == 0 || p + size_t(fields) * 4 > total)
        return stIncorrectDescriptor;
    for (int i = 0; i < fields; ++i, p += 4) {
        const uint16_t len = ReadU16(b + p);
        r.Fields.emplace_back(len, ReadU16(b + p + 2));
        r.ExtractLength += len;
    }
    // Fields that are all zero length are rejected, because nothing would be extracted.
    if (r.ExtractLength == 0)
        return stIncorrectDescriptor;
    return stOk;
}

} // namespace btr
