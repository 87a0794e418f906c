#pragma once
// Keys of the record manager: the definition of a key (its segments, as the
// key layouts of Create and Stat describe them) and the
// byte-comparable image of a key value. Every segment type is turned into
// bytes whose plain byte order (memcmp) is the order of the values: signed
// and unsigned integers big-endian, floats by their sign, dates and times
// from their largest unit down, packed decimals by sign and digits, the
// string kinds by their characters (upper-cased for case-insensitive
// segments); a descending segment inverts its bytes. Each segment's image
// has a length fixed by its type and length, so a key's image is the
// concatenation of its segments' images and compares segment by segment.

#include "platform/btrieve/BtrieveCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace btr {

struct Segment
{
    uint16_t Position = 1;   // 1-based position in the record
    uint16_t Length = 0;
    uint16_t Flags = 0;
    uint8_t Type = dtString; // the extended data type as given
    uint8_t NullValue = 0;
    uint8_t Acs = 0;

    // The type that decides the order: the extended type when the key says
    // so, else unsigned binary or string.
    uint8_t OrderType() const;
    bool Descending() const { return Flags & kfDescending; }
    // Case folding applies to the string kinds of a case-insensitive
    // segment without an alternate collating sequence.
    bool FoldsCase() const;
};

struct KeyDef
{
    uint8_t Number = 0;
    std::vector<Segment> Segments;

    uint16_t Flags() const { return Segments.empty() ? 0 : Segments.front().Flags; }
    bool Unique() const { return !(Flags() & kfDuplicates); }
    bool Modifiable() const { return Flags() & kfModifiable; }
    // Bytes of a key value in a key buffer: the segments one after another.
    size_t Length() const;
    // A one-segment key of type AUTOINC: Insert numbers a record whose value is 0.
    bool IsAutoIncrement() const;
};

// Appends the ordered image of one value of Type and Length bytes.
void AppendOrderedValue(uint8_t type, const uint8_t* bytes, size_t length, bool foldCase, std::string& out);
// Compares two values of one type (< 0, 0, > 0) by their ordered images.
int CompareTypedValues(uint8_t type, const uint8_t* a, const uint8_t* b, size_t length, bool foldCase);

// The image of the key of a record. Bytes beyond the record's end count as
// zeros. False when the record is left out of the key (a null key).
bool EncodeRecordKey(const KeyDef& key, const uint8_t* record, size_t recordLength, std::string& out);
// The image of a key value as a caller passes it in a key buffer
// (Key.Length() bytes, segments one after another).
void EncodeKeyValue(const KeyDef& key, const uint8_t* keyValue, std::string& out);
// Copies the key value of a record (Key.Length() bytes) to Out.
void ExtractKeyValue(const KeyDef& key, const uint8_t* record, size_t recordLength, uint8_t* out);
// Whether the key's segments in two records differ.
bool KeyValuesDiffer(const KeyDef& key, const std::string& a, const std::string& b);

} // namespace btr
