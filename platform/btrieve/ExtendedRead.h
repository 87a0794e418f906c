#pragma once
// The extended get and step operations (36 to 39): the request the caller
// puts in the data buffer, the test of a record against its terms, and the
// reply of extracted records.
//
// Request: total length (2), "EG" or "UC" (2), maximum reject count (2),
// number of terms (2), the terms, then the extractor: number of records
// (2), number of fields (2) and per field its length (2) and offset (2).
// A term: data type (1), field length (2), field offset (2), comparison
// code (1), connector (1: 0 last, 1 AND, 2 OR), then the value (field
// length bytes), or with comparison bit 64 the offset (2) of the field
// compared with. Terms are combined left to right.
//
// Reply: number of records (2), then per record its length (2), its
// address (4) and the extracted fields one after another.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace btr {

struct KeyDef;

struct ExtendedTerm
{
    uint8_t Type = 0;
    uint16_t Length = 0;
    uint16_t Offset = 0;
    uint8_t Comparison = 0;   // the code with its flag bits
    uint8_t Connector = 0;
    std::string Value;        // the constant (without bit 64)
    uint16_t OtherOffset = 0; // the field compared with (bit 64)
};

struct ExtendedRequest
{
    bool UseCurrent = false;  // "UC": the current record is the first examined
    uint16_t MaxReject = 0;
    std::vector<ExtendedTerm> Terms;
    uint16_t RecordCount = 1;
    std::vector<std::pair<uint16_t, uint16_t>> Fields;   // length, offset
    size_t ExtractLength = 0;

    // Whether a record passes the terms.
    bool Matches(const std::string& record) const;
    // Whether a record that failed tells that no later record along Key,
    // read in that direction, can pass (the filter limit).
    bool BeyondLimit(const std::string& record, const KeyDef& key, bool forward) const;
    // Appends the extracted fields of a record (zeros beyond its end).
    void Extract(const std::string& record, std::string& out) const;
};

// Parses a request of Length bytes; status 62 when it is malformed.
int ParseExtendedRequest(const uint8_t* buffer, size_t length, ExtendedRequest& request);

} // namespace btr
