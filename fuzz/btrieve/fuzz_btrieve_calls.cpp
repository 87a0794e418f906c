// Feeds arbitrary call sequences to the record manager's entry: operations,
// key numbers, data and key buffers and lengths taken from the input, on a
// file with keys of several types (string, case-insensitive, lstring,
// zstring, descending decimal, autoincrement) and variable-length records.
// Besides "no crash, no leak", it checks that no call claims to return more
// bytes than its data buffer holds. Each input runs inside a transaction
// that is rolled back, so every input starts from the same file.

#include "platform/btrieve/BtrieveCodes.h"
#include "platform/btrieve/RecordManager.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Folder()
{
    return access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm/") : std::string("./");
}

const std::string kFile = Folder() + "fuzz_btrieve_" + std::to_string(getpid()) + ".btr";
const std::string kCreated = Folder() + "fuzz_btrieve_new_" + std::to_string(getpid()) + ".btr";

struct Reader
{
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
    bool More() const { return Pos < Size; }
    uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
    void Take(uint8_t* out, size_t n)
    {
        const size_t have = Pos < Size ? std::min(n, Size - Pos) : 0;
        if (have)
            std::memcpy(out, Data + Pos, have);
        std::memset(out + have, 0, n - have);
        Pos += have;
    }
};

void Segment(std::vector<uint8_t>& spec, int pos, int len, int flags, int type)
{
    uint8_t s[16] = {};
    btr::WriteU16(s + btr::layout::KeyPosition, uint16_t(pos));
    btr::WriteU16(s + btr::layout::KeyLength, uint16_t(len));
    btr::WriteU16(s + btr::layout::KeyFlags, uint16_t(flags | btr::kfExtendedType));
    s[btr::layout::KeyType] = uint8_t(type);
    spec.insert(spec.end(), s, s + 16);
}

int16_t Call(uint16_t op, uint8_t* pos, void* data, uint32_t length, const std::string& key = std::string(),
             int8_t keyNumber = 0)
{
    char keyBuffer[255] = {};
    std::memcpy(keyBuffer, key.data(), std::min<size_t>(key.size(), 254));
    return btr::Call(op, pos, data, &length, keyBuffer, 255, keyNumber, nullptr);
}

uint8_t gPos[128];

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Record: autoinc 4 | string 8 (ci) | lstring 6 | zstring 6 | decimal 4 (desc) | rest
    std::vector<uint8_t> spec(16, 0);
    btr::WriteU16(spec.data() + btr::layout::RecordLength, 40);
    btr::WriteU16(spec.data() + btr::layout::PageSize, 4096);
    spec[btr::layout::KeyCount] = 5;
    btr::WriteU16(spec.data() + btr::layout::Flags, btr::ffVarRecs);
    Segment(spec, 1, 4, 0, btr::dtAutoInc);
    Segment(spec, 5, 8, btr::kfDuplicates | btr::kfModifiable | btr::kfCaseInsensitive | btr::kfSegmented, btr::dtString);
    Segment(spec, 13, 6, btr::kfDuplicates | btr::kfModifiable, btr::dtLString);
    Segment(spec, 19, 6, btr::kfDuplicates | btr::kfModifiable | btr::kfNull, btr::dtZString);
    Segment(spec, 25, 4, btr::kfDuplicates | btr::kfModifiable | btr::kfDescending, btr::dtDecimal);
    Segment(spec, 29, 8, btr::kfDuplicates | btr::kfModifiable, btr::dtFloat);
    unlink(kFile.c_str());
    if (Call(btr::opCreate, gPos, spec.data(), uint32_t(spec.size()), kFile, 0) != 0
        || Call(btr::opOpen, gPos, nullptr, 0, kFile, 0) != 0) {
        std::fprintf(stderr, "fuzz setup failed\n");
        std::abort();
    }
    for (int i = 0; i < 20; ++i) {
        uint8_t record[60] = {};
        std::snprintf(reinterpret_cast<char*>(record) + 4, 9, "n%07d", i * 7 % 13);
        record[12] = uint8_t(i % 6);
        std::memset(record + 13, 'a' + i % 5, 5);
        record[28] = uint8_t(0x0C + (i % 2));
        const double d = i * 0.5 - 3;
        std::memcpy(record + 28, &d, 8);
        Call(btr::opInsert, gPos, record, 40 + uint32_t(i % 3) * 10, std::string(), 0);
    }
    std::atexit([] {
        for (const std::string& base : {kFile, kCreated})
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                unlink((base + suffix).c_str());
    });
}

const uint16_t kOps[] = {btr::opOpen, btr::opClose, btr::opInsert, btr::opUpdate, btr::opDelete, btr::opGetEqual,
                         btr::opGetNext, btr::opGetPrevious, btr::opGetGreater, btr::opGetGreaterOrEqual,
                         btr::opGetLess, btr::opGetLessOrEqual, btr::opGetFirst, btr::opGetLast, btr::opCreate,
                         btr::opStat, btr::opGetPosition, btr::opGetDirect, btr::opStepNext, btr::opVersion,
                         btr::opSetOwner, btr::opClearOwner, btr::opStepFirst, btr::opStepLast,
                         btr::opStepPrevious, btr::opGetNextExtended, btr::opGetPreviousExtended,
                         btr::opStepNextExtended, btr::opStepPreviousExtended, btr::opGetByPercentage,
                         btr::opFindPercentage, btr::opUpdateChunk, 77};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    // The shared handle may have been closed by an earlier input.
    uint8_t stat[1920];
    if (Call(btr::opStat, gPos, stat, sizeof stat) == btr::stFileNotOpen)
        Call(btr::opOpen, gPos, nullptr, 0, kFile, 0);
    Call(btr::opBeginTransaction, gPos, nullptr, 0);
    uint8_t second[128] = {};
    Reader r{data, size};
    std::vector<uint8_t> buffer;
    for (int step = 0; step < 48 && r.More(); ++step) {
        const uint8_t choice = r.Byte();
        uint16_t op = kOps[choice % (sizeof kOps / sizeof kOps[0])];
        if (choice & 0x80)
            op = uint16_t(op + 100 * ((choice >> 5) & 3));   // a lock bias
        const int8_t keyNumber = int8_t(r.Byte());
        const uint32_t capacity = r.Word() % 16385;
        const uint32_t filled = std::min<uint32_t>(capacity, r.Word() % 16385);
        buffer.assign(capacity + 1, 0xEE);   // one guard byte after the buffer
        r.Take(buffer.data(), filled);
        uint8_t key[255];
        r.Take(key, r.Byte() % 64);
        std::string path;
        if (btr::BaseOperation(op) == btr::opOpen)
            path = kFile;
        else if (btr::BaseOperation(op) == btr::opCreate)
            path = kCreated;
        if (!path.empty()) {
            std::memset(key, 0, sizeof key);
            std::memcpy(key, path.data(), path.size());
        }
        uint8_t* pos = (choice & 0x40) ? second : gPos;
        uint32_t length = capacity;
        btr::Call(op, pos, capacity ? buffer.data() : nullptr, &length, key, 255, keyNumber, nullptr);
        if (length > capacity || buffer[capacity] != 0xEE) {
            std::fprintf(stderr, "operation %u wrote past its data buffer (%u of %u)\n", unsigned(op),
                         unsigned(length), unsigned(capacity));
            std::abort();
        }
    }
    Call(btr::opClose, second, nullptr, 0);
    Call(btr::opAbortTransaction, gPos, nullptr, 0);
    return 0;
}
