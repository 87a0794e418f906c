#pragma once
// Calls of the record manager for tests: a file built from a record length
// and key segments, a handle with its position block, and the record and
// key of the last read.

#include "platform/btrieve/BtrieveCodes.h"

#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lm::test {

struct SegmentSpec
{
    uint16_t Position;   // 1-based
    uint16_t Length;
    uint16_t Flags;      // kfExtendedType is added
    uint8_t Type;
    uint8_t NullValue = 0;
};

// A key of one or more segments (Segmented is set between them).
using KeySpec = std::vector<SegmentSpec>;

// The bytes of a Create data buffer.
std::string FileSpecBytes(uint16_t recordLength, const std::vector<KeySpec>& keys, uint16_t fileFlags = 0);

class BtrFile
{
public:
    BtrFile() = default;
    // Creates (overwriting) and opens a file in a temporary folder.
    BtrFile(const QTemporaryDir& dir, const char* name, uint16_t recordLength, const std::vector<KeySpec>& keys,
            uint16_t fileFlags = 0);
    ~BtrFile();

    std::string Path;
    std::array<uint8_t, btr::kPositionBlockSize> Pos{};
    std::string Record;   // the data of the last call
    std::string Key;      // the key buffer of the last call
    uint32_t Length = 0;  // the data length after the last call

    // One call with Data as the data buffer (sized to Capacity, at least its length).
    int Call(uint16_t op, const std::string& data = std::string(), int8_t keyNumber = 0, size_t capacity = 0,
             const std::string& key = std::string());
    int Open(int8_t mode = 0, const std::string& owner = std::string());
    int Close() { return Call(btr::opClose); }
    int Insert(const std::string& record, int8_t key = -1) { return Call(btr::opInsert, record, key); }
    // The physical address of the current record (0 when none).
    uint32_t Position();
};

// Records of a fixed length: values placed at offsets.
std::string Bytes(std::initializer_list<int> bytes);
std::string I16(int16_t v);
std::string I32(int32_t v);
std::string Padded(const std::string& text, size_t length, char fill = ' ');

} // namespace lm::test
