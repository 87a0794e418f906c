#pragma once
// The call interface of the Btrieve record manager: operation codes, status
// codes, file and key flags, key data types and the byte layouts of the
// file and key layouts. Shared by our record manager (this folder)
// and the client binding (data/btrieve), so both read the same numbers.
// Plain C++ without Qt: the record manager is a library of its own.

#include <cstdint>

namespace btr {

// ---- operations (a lock bias of 100, 200, 300 or 400 may be added to reads) ----
enum Operation : uint16_t {
    opOpen = 0,
    opClose = 1,
    opInsert = 2,
    opUpdate = 3,
    opDelete = 4,
    opGetEqual = 5,
    opGetNext = 6,
    opGetPrevious = 7,
    opGetGreater = 8,
    opGetGreaterOrEqual = 9,
    opGetLess = 10,
    opGetLessOrEqual = 11,
    opGetFirst = 12,
    opGetLast = 13,
    opCreate = 14,
    opStat = 15,
    opBeginTransaction = 19,
    opEndTransaction = 20,
    opAbortTransaction = 21,
    opGetPosition = 22,
    opGetDirect = 23,
    opStepNext = 24,
    opStop = 25,
    opVersion = 26,
    opReset = 28,
    opSetOwner = 29,
    opClearOwner = 30,
    opStepFirst = 33,
    opStepLast = 34,
    opStepPrevious = 35,
    opGetNextExtended = 36,
    opGetPreviousExtended = 37,
    opStepNextExtended = 38,
    opStepPreviousExtended = 39,
    opGetByPercentage = 44,
    opFindPercentage = 45,
    opUpdateChunk = 53,
};

// Lock biases added to read operations; the record manager accepts and
// strips them (it serves one process, whose tables do not lock records).
inline constexpr uint16_t kSingleWaitLock = 100;
inline constexpr uint16_t kSingleNoWaitLock = 200;
inline constexpr uint16_t kMultiWaitLock = 300;
inline constexpr uint16_t kMultiNoWaitLock = 400;
// Begin Transaction + 1000: concurrent transaction.
inline constexpr uint16_t kConcurrentTransaction = 1000;

// The operation without its lock bias.
inline constexpr uint16_t BaseOperation(uint16_t op)
{
    return op >= kConcurrentTransaction ? uint16_t(op % kConcurrentTransaction) : uint16_t(op % 100);
}

// ---- status codes ----
enum Status : int16_t {
    stOk = 0,
    stInvalidOperation = 1,   // also: the binding got no position block, data or key buffer
    stIoError = 2,
    stFileNotOpen = 3,
    stKeyNotFound = 4,
    stDuplicateKey = 5,
    stInvalidKeyNumber = 6,
    stDifferentKeyNumber = 7,
    stInvalidPositioning = 8,
    stEndOfFile = 9,
    stModifiableKeyChanged = 10,
    stInvalidFileName = 11,
    stFileNotFound = 12,
    stDiskFull = 18,
    stRecordManagerInactive = 20,   // the binding could not load the client library
    stKeyBufferTooShort = 21,
    stDataBufferTooShort = 22,
    stCreateIoError = 25,
    stNumberOfKeys = 26,
    stInvalidKeyPosition = 27,
    stInvalidRecordLength = 28,
    stInvalidKeyLength = 29,
    stNotABtrieveFile = 30,
    stTransactionActive = 37,
    stEndTransactionError = 38,
    stNoBeginTransaction = 39,
    stFindPercentageNotAllowed = 41,
    stInvalidRecordAddress = 43,
    stAccessDenied = 46,
    stOwnerAlreadySet = 50,
    stInvalidOwner = 51,
    stFileExists = 59,
    stRejectCountReached = 60,
    stWorkSpaceTooSmall = 61,
    stIncorrectDescriptor = 62,
    stInvalidExtendedInsert = 63,
    stFilterLimitReached = 64,
    stIncorrectFieldOffset = 65,
    stLostPosition = 82,
    stRecordLocked = 84,
    stFileLocked = 85,
    stIncompatibleMode = 88,
    stDataBufferTooSmall = 97,
    stChunkOffsetTooBig = 103,
};

// ---- open modes (key number of Open) ----
inline constexpr int8_t kOpenNormal = 0;
inline constexpr int8_t kOpenAccelerated = -1;
inline constexpr int8_t kOpenReadOnly = -2;
inline constexpr int8_t kOpenVerify = -3;
inline constexpr int8_t kOpenExclusive = -4;

// Key number of Get Direct/Chunk (a plain Get Direct reads the whole record).
inline constexpr int8_t kChunkKeyNumber = -2;

// ---- file flags (file layout offset 10) ----
enum FileFlag : uint16_t {
    ffVarRecs = 1 << 0,
    ffBlankTrunc = 1 << 1,
    ffPagePreAlloc = 1 << 2,
    ffDataCompression = 1 << 3,
    ffKeyOnly = 1 << 4,
    ffBalancedIndex = 1 << 5,
    ffFree10 = 1 << 6,
    ffFree20 = 1 << 7,
    ffReserveDuplicates = 1 << 8,
    ffIncSystemData = 1 << 9,
    ffSpecifyKeyNums = 1 << 10,
    ffUseVats = 1 << 11,
    ffNoSysData = 1 << 12,
};

// ---- key flags (key layout offset 4) ----
enum KeyFlag : uint16_t {
    kfDuplicates = 1 << 0,
    kfModifiable = 1 << 1,
    kfBinary = 1 << 2,
    kfNull = 1 << 3,            // null key: left out when every segment holds the null value
    kfSegmented = 1 << 4,       // another segment of the same key follows
    kfAlternate = 1 << 5,       // alternate collating sequence
    kfDescending = 1 << 6,
    kfRepeatDuplicates = 1 << 7,
    kfExtendedType = 1 << 8,    // offset 10 holds the key data type
    kfNullAnySegment = 1 << 9,  // left out when any segment holds the null value
    kfCaseInsensitive = 1 << 10,
    kfNamedAcs = 1 << 11,
    kfAutoIncrement = 1 << 12,
    kfKeyOnly = 1 << 14,
    kfPendingKey = 1 << 15,
};

// ---- key and field data types (also the type codes of extended-get terms) ----
enum DataType : uint8_t {
    dtString = 0,
    dtInteger = 1,
    dtFloat = 2,
    dtDate = 3,
    dtTime = 4,
    dtDecimal = 5,
    dtMoney = 6,
    dtLogical = 7,
    dtNumeric = 8,
    dtBFloat = 9,
    dtLString = 10,
    dtZString = 11,
    dtNote = 12,
    dtLVar = 13,
    dtUnsignedBinary = 14,
    dtAutoInc = 15,
    dtBit = 16,
    dtNumericSts = 17,
    dtNumericSa = 18,
    dtCurrency = 19,
    dtTimeStamp = 20,
    dtBlob = 21,
    dtNullIndicator = 255,
};

// ---- extended-get comparison codes ----
enum Comparison : uint8_t {
    cmpEqual = 1,
    cmpGreater = 2,
    cmpLess = 3,
    cmpNotEqual = 4,
    cmpGreaterOrEqual = 5,
    cmpLessOrEqual = 6,
    cmpAcsBit = 32,              // compare with the alternate collating sequence
    cmpFieldBit = 64,            // the value is the offset of another field
    cmpCaseInsensitiveBit = 128,
};
enum Connector : uint8_t { conLast = 0, conAnd = 1, conOr = 2 };

// ---- chunk subfunctions (Get Direct/Chunk, Update Chunk) ----
inline constexpr uint32_t kRandomChunk = 0x80000000u;
inline constexpr uint32_t kTruncateChunk = 0x80000004u;

// ---- layouts ----
inline constexpr int kPositionBlockSize = 128;
inline constexpr int kKeyBufferSize = 255;
inline constexpr int kFileSpecSize = 16;
inline constexpr int kKeySpecSize = 16;
inline constexpr int kClientIdSize = 16;
inline constexpr int kMaxKeys = 119;

// File layout (Create, Stat), little-endian:
//   0 record length (2)   2 page size (2)   4 number of keys (1)   5 file version (1)
//   6 number of records (4)   10 file flags (2)   12 duplicate pointers (1)   13 unused (1)
//   14 unused pages (2)
// Key layout, one per segment:
//   0 key position, 1-based (2)   2 key length (2)   4 key flags (2)   6 unique values (4)
//   10 extended data type (1)   11 null value (1)   12 reserved (2)   14 key number (1)
//   15 alternate collating sequence number (1)
namespace layout {
inline constexpr int RecordLength = 0, PageSize = 2, KeyCount = 4, FileVersion = 5, RecordCount = 6, Flags = 10;
inline constexpr int KeyPosition = 0, KeyLength = 2, KeyFlags = 4, UniqueValues = 6, KeyType = 10, NullValue = 11,
                     KeyNumber = 14, AcsNumber = 15;
} // namespace layout

// The engine's case folding of one byte (case-insensitive keys and
// comparisons): ASCII letters and the letters of the Windows Latin code
// pages (1250, 1252) that have an upper-case form: 0xE0..0xFE but the
// division sign, and 0x9A..0x9F, which those code pages place 16 above
// their capitals.
constexpr uint8_t FoldCaseByte(uint8_t b)
{
    if (b >= 'a' && b <= 'z')
        return uint8_t(b - 32);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return uint8_t(b - 32);
    if (b == 0x9A || b == 0x9C || b == 0x9D || b == 0x9E || b == 0x9F)
        return uint8_t(b - 16);
    return b;
}

inline uint16_t ReadU16(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t ReadU32(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline void WriteU16(void* p, uint16_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void WriteU32(void* p, uint32_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

} // namespace btr
