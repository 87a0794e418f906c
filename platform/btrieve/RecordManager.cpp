/*
 * Serves the record manager's single call entry point. Call gathers the caller's buffers into
 * CallArgs, applies any injected fault, and hands the call to the process-wide Manager under its
 * recursive mutex. Dispatch handles operations that need no open file; otherwise it finds the
 * Cursor named by the position block and passes it to Operate, which routes each operation to one
 * method. Cursors share FileStores and remember their current row plus the Scan that last moved
 * them, which Move reuses for consecutive Next or Previous calls in the same order. Clients end
 * their transaction on every store they list. An optional log records each call's operation,
 * lengths and status.
 */
#include "platform/btrieve/RecordManager.h"

#include "platform/btrieve/BtrieveCodes.h"
#include "platform/btrieve/Client.h"
#include "platform/btrieve/ExtendedRead.h"
#include "platform/btrieve/FileStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace btr {

// ==== clients ===================================================================================

int Client::Begin()
{
    // Transactions do not nest; a second Begin is refused and leaves the first transaction open.
    if (FInTransaction)
        return stTransactionActive;
    FInTransaction = true;
    return stOk;
}

int Client::End(bool commit)
{
    if (!FInTransaction)
        return stNoBeginTransaction;
    FInTransaction = false;
    int status = stOk;
    std::vector<FileStore*> stores;
    // The list is swapped out first, so the client is left with no stores whatever happens. Every
    // store is still ended after a failure, and only the first nonzero status is reported.
    stores.swap(FStores);
    for (FileStore* store : stores)
        if (int st = store->EndTransaction(commit); st && !status)
            status = st;
    return status;
}

namespace {

// The largest record the manager keeps (variable-length records grow by chunks).
constexpr size_t kMaxRecordSize = 16u << 20;
// The reject count of an extended read that names none.
constexpr int kDefaultMaxReject = 4095;
// Open writes these four bytes at the start of a position block, with the cursor's handle in bytes
// 4 to 7. CursorOf treats a block without them as no open file.
constexpr uint8_t kPositionMagic[4] = {'L', 'M', 'P', 'B'};

// One open handle on a store. It holds a share of the store, counted by AddHandle until its
// destructor calls RemoveHandle, and it holds the cursor's place in an order.
struct Cursor
{
    // Deleted keeps Current (address, and key entry when known) so that Next and Previous can
    // continue from the removed row. Update, Delete and Get Position refuse it.
    enum class Pos { None, OnRecord, Deleted };
    uint32_t Handle = 0;
    std::shared_ptr<FileStore> Store;
    Client* OpenedBy = nullptr;
    bool ReadOnly = false;
    Pos State = Pos::None;
    int Key = -1;   // the order Current.Value and Seq belong to; -1 physical only
    Row Current;    // Addr always; Value and Seq with a key
    // The scan that last moved the cursor, reused while it stands where
    // the scan left it.
    std::unique_ptr<Scan> Stepping;
    // The address the Stepping scan last returned. Move reuses the scan only while this equals
    // Current.Addr, so any other placement forces a new scan.
    uint32_t SteppingAddr = 0;

    ~Cursor()
    {
        // The scan is dropped explicitly before RemoveHandle, while Store still keeps the store
        // alive.
        Stepping.reset();
        if (Store)
            Store->RemoveHandle();
    }
    // In the physical order (key -1), Value and Seq are cleared. A later move in a key then looks
    // the record's entry up through FromRow.
    void Place(int key, const Row& row)
    {
        State = Pos::OnRecord;
        Key = key;
        Current.Addr = row.Addr;
        Current.Value = key >= 0 ? row.Value : std::string();
        Current.Seq = key >= 0 ? row.Seq : 0;
    }
};

// An injected failure. Calls whose base operation is Operation pass untouched Skip times, then
// fail with Status. A positive Count limits how many calls fail, zero disables the fault, and a
// negative Count never runs out.
struct Fault
{
    int Operation;
    int Status;
    int Skip;
    int Count;
};

// Base is BaseOperation of Operation and is what every switch tests. InLength is the data length
// given at entry (0 without a data buffer), while *Length receives the length of the reply.
struct CallArgs
{
    uint16_t Operation;
    uint16_t Base;
    uint8_t* Pos;
    uint8_t* Data;
    uint32_t* Length;
    uint8_t* Key;
    uint8_t KeyLength;
    int8_t KeyNumber;
    Client* Caller;
    uint32_t InLength;
};

// One instance per process. It owns every cursor by handle number and every client by id.
class Manager
{
public:
    std::recursive_mutex Lock;
    bool LogOn = false;
    std::string Log;
    std::vector<Fault> Faults;

    int16_t Dispatch(CallArgs& a);
    int16_t Operate(CallArgs& a, Cursor* c);
    Client* ClientOf(const uint8_t* id);
    ~Manager()
    {
        // Transactions still open at process end are rolled back by their stores.
        Cursors.clear();
    }

private:
    std::map<uint32_t, std::unique_ptr<Cursor>> Cursors;
    std::map<Client::Id, std::unique_ptr<Client>> Clients;
    uint32_t NextHandle = 1;

    Cursor* CursorOf(const uint8_t* pos);
    void Forget(uint8_t* pos);
    int Open(CallArgs& a);
    int Close(CallArgs& a);
    int Create(CallArgs& a);
    int Stat(CallArgs& a, Cursor& c);
    int Insert(CallArgs& a, Cursor& c);
    int Update(CallArgs& a, Cursor& c);
    int Delete(CallArgs& a, Cursor& c);
    int KeyedGet(CallArgs& a, Cursor& c);
    int Step(CallArgs& a, Cursor& c);
    int GetPosition(CallArgs& a, Cursor& c);
    int GetDirect(CallArgs& a, Cursor& c);
    int GetChunk(CallArgs& a, Cursor& c);
    int UpdateChunk(CallArgs& a, Cursor& c);
    int Extended(CallArgs& a, Cursor& c);
    int ByPercentage(CallArgs& a, Cursor& c);
    int FindPercentage(CallArgs& a, Cursor& c);
    int Owner(CallArgs& a, Cursor& c, bool set);
    int Stop();
    int Reset(Client* client);

    int StartScan(Cursor& c, int key, bool forward, const Row* from, Row& row);
    int Move(Cursor& c, int key, bool forward, Row& row);
    int FromRow(Cursor& c, int key, Row& from);
    int Deliver(CallArgs& a, Cursor& c, int key, const Row& row);
    int CheckKey(CallArgs& a, Cursor& c, const KeyDef*& key);
    void ReturnKeyValue(CallArgs& a, const KeyDef* key, const std::string& record);
    int PutBytes(CallArgs& a, const std::string& bytes);
};

// The data buffer's bytes (none without a buffer).
std::string DataBytes(const CallArgs& a)
{
    // The record bytes are copied, so the store may rewrite them (for example, an automatic
    // number) without touching the caller's buffer.
    return a.Data && a.InLength ? std::string(reinterpret_cast<const char*>(a.Data), a.InLength) : std::string();
}

Manager& TheManager()
{
    static Manager manager;
    return manager;
}

Client* Manager::ClientOf(const uint8_t* id)
{
    // A null id maps to the zero-filled id, so all callers that pass none share one client.
    Client::Id key{};
    if (id)
        std::memcpy(key.data(), id, key.size());
    // operator[] inserts an empty slot for a new id, which is filled on first use, so a client
    // lives until process end.
    auto& slot = Clients[key];
    if (!slot)
        slot = std::make_unique<Client>(key);
    return slot.get();
}

Cursor* Manager::CursorOf(const uint8_t* pos)
{
    if (std::memcmp(pos, kPositionMagic, 4) != 0)
        return nullptr;
    // The handle number is looked up, so a stale block whose cursor was erased yields nullptr
    // rather than a dangling cursor.
    auto it = Cursors.find(ReadU32(pos + 4));
    return it == Cursors.end() ? nullptr : it->second.get();
}

void Manager::Forget(uint8_t* pos)
{
    // Erasing destroys the Cursor, whose destructor releases its handle on the store. The block is
    // zeroed even when it named no cursor.
    if (Cursor* c = CursorOf(pos))
        Cursors.erase(c->Handle);
    std::memset(pos, 0, kPositionBlockSize);
}

// ==== replies ===================================================================================

int Manager::PutBytes(CallArgs& a, const std::string& bytes)
{
    // When the reply fits, it is copied and its size reported. Otherwise the first InLength bytes
    // are copied, InLength is reported, and the status is data buffer too short: a 100-byte record
    // into a 60-byte buffer gives 60 bytes and that status.
    if (bytes.size() <= a.InLength) {
        if (!bytes.empty())
            std::memcpy(a.Data, bytes.data(), bytes.size());
        *a.Length = uint32_t(bytes.size());
        return stOk;
    }
    if (a.InLength > 0)
        std::memcpy(a.Data, bytes.data(), a.InLength);
    *a.Length = a.InLength;
    return stDataBufferTooShort;
}

void Manager::ReturnKeyValue(CallArgs& a, const KeyDef* key, const std::string& record)
{
    // A missing or too-short key buffer silently skips returning the key value; the operation
    // itself still succeeds.
    if (key && a.Key && a.KeyLength >= key->Length())
        ExtractKeyValue(*key, reinterpret_cast<const uint8_t*>(record.data()), record.size(), a.Key);
}

int Manager::CheckKey(CallArgs& a, Cursor& c, const KeyDef*& key)
{
    // A negative key number becomes a large unsigned value in the cast. The explicit test for a
    // negative number then rejects it whatever FindKey found.
    key = c.Store->FindKey(uint8_t(a.KeyNumber));
    if (a.KeyNumber < 0 || !key)
        return stInvalidKeyNumber;
    if (!a.Key || a.KeyLength < key->Length())
        return stKeyBufferTooShort;
    return stOk;
}

// The record of a move: into the data buffer, its key value into the key
// buffer, and the cursor onto it.
int Manager::Deliver(CallArgs& a, Cursor& c, int key, const Row& row)
{
    // The cursor is placed before the copy, so a too-short data buffer still moves the cursor onto
    // the record.
    c.Place(key, row);
    ReturnKeyValue(a, key >= 0 ? c.Store->FindKey(key) : nullptr, row.Data);
    return PutBytes(a, row.Data);
}

// ==== moving ====================================================================================

int Manager::FromRow(Cursor& c, int key, Row& from)
{
    // Builds the row a scan in order key starts after. The same order reuses the stored Value and
    // Seq, which survive a Delete. Another order needs the record's entry in that key, which
    // exists only while the record does and is not left out of the key.
    if (c.State == Cursor::Pos::None)
        return stInvalidPositioning;
    from.Addr = c.Current.Addr;
    if (key < 0)
        return stOk;
    if (c.Key == key) {
        from.Value = c.Current.Value;
        from.Seq = c.Current.Seq;
        return stOk;
    }
    if (c.State == Cursor::Pos::OnRecord && c.Store->EntryOf(key, c.Current.Addr, from.Value, from.Seq))
        return stOk;
    return stLostPosition;
}

int Manager::StartScan(Cursor& c, int key, bool forward, const Row* from, Row& row)
{
    // A null From opens the scan at an end. Otherwise the scan starts just past From, so the first
    // Step returns the neighbour of the current row.
    c.Stepping = c.Store->OpenScan(key, forward, from);
    if (!c.Stepping || !c.Stepping->Step(row)) {
        c.Stepping.reset();
        return stEndOfFile;
    }
    c.SteppingAddr = row.Addr;
    return stOk;
}

int Manager::Move(Cursor& c, int key, bool forward, Row& row)
{
    Scan* s = c.Stepping.get();
    // The scan is reused only if it is still valid (no write since), runs in the same order and
    // direction, and the cursor sits on the record it last returned. Any other case restarts from
    // the cursor's row, which costs a new statement.
    if (s && s->Alive() && s->Key() == key && s->Forward() == forward && c.State == Cursor::Pos::OnRecord
        && c.SteppingAddr == c.Current.Addr && (key < 0 || c.Key == key)) {
        // At the end, the cursor stays on its record, because Place is not called.
        if (!s->Step(row))
            return stEndOfFile;
        c.SteppingAddr = row.Addr;
        return stOk;
    }
    Row from;
    if (int st = FromRow(c, key, from))
        return st;
    return StartScan(c, key, forward, &from, row);
}

// ==== operations ================================================================================

int Manager::Create(CallArgs& a)
{
    if (!a.Key || !a.Data)
        return stInvalidOperation;
    // A key length of 0 means the whole key buffer. The path ends at the first zero byte within
    // that length.
    const size_t keyLen = a.KeyLength ? a.KeyLength : size_t(kKeyBufferSize);
    const std::string path(reinterpret_cast<const char*>(a.Key),
                           strnlen(reinterpret_cast<const char*>(a.Key), keyLen));
    // Key number -1 refuses to replace an existing file; any other number overwrites it.
    return FileStore::Create(path, a.Data, a.InLength, a.KeyNumber != -1);
}

int Manager::Open(CallArgs& a)
{
    if (!a.Key)
        return stInvalidOperation;
    // The block is forgotten first, so opening through a block already in use closes its old
    // cursor.
    Forget(a.Pos);
    const size_t keyLen = a.KeyLength ? a.KeyLength : size_t(kKeyBufferSize);
    const std::string path(reinterpret_cast<const char*>(a.Key),
                           strnlen(reinterpret_cast<const char*>(a.Key), keyLen));
    int status = stOk;
    std::shared_ptr<FileStore> store = FileStore::Open(path, status);
    if (!store)
        return status;
    const bool exclusive = a.KeyNumber == kOpenExclusive;
    // An exclusive holder blocks every other open, and an exclusive open needs the store to have
    // no handles yet.
    if (store->HeldExclusively() || (exclusive && store->OpenHandles() > 0))
        return stFileLocked;
    bool readOnly = a.KeyNumber == kOpenReadOnly || store->ReadOnlyFile();
    if (!store->Owner().empty()) {
        // The owner name is read from the data buffer, up to 9 bytes or the first zero byte.
        const std::string owner =
            a.Data ? std::string(reinterpret_cast<const char*>(a.Data),
                                 strnlen(reinterpret_cast<const char*>(a.Data), std::min<size_t>(a.InLength, 9)))
                   : std::string();
        if (owner != store->Owner()) {
            // Owner mode 1 and 3 allow reading without the name.
            if (!(store->OwnerMode() & 1))
                return stInvalidOwner;
            readOnly = true;
        }
    }
    auto cursor = std::make_unique<Cursor>();
    cursor->Handle = NextHandle++;
    cursor->Store = store;
    cursor->OpenedBy = a.Caller;
    cursor->ReadOnly = readOnly;
    store->AddHandle(exclusive);
    std::memset(a.Pos, 0, kPositionBlockSize);
    std::memcpy(a.Pos, kPositionMagic, 4);
    WriteU32(a.Pos + 4, cursor->Handle);
    Cursors[cursor->Handle] = std::move(cursor);
    return stOk;
}

int Manager::Close(CallArgs& a)
{
    if (!CursorOf(a.Pos))
        return stFileNotOpen;
    Forget(a.Pos);
    return stOk;
}

int Manager::Stat(CallArgs& a, Cursor& c)
{
    FileStore& s = *c.Store;
    std::string out(kFileSpecSize, '\0');
    WriteU16(out.data() + layout::RecordLength, s.RecordLength());
    WriteU16(out.data() + layout::PageSize, s.PageSize());
    out[layout::KeyCount] = char(s.Keys().size());
    out[layout::FileVersion] = 0x70;
    WriteU32(out.data() + layout::RecordCount, s.RecordCount());
    WriteU16(out.data() + layout::Flags, s.FileFlags());
    // The key layouts follow the file layout in the form Create received them.
    out += s.KeySpecBytes();
    return PutBytes(a, out);
}

int Manager::Insert(CallArgs& a, Cursor& c)
{
    if (c.ReadOnly)
        return stAccessDenied;
    const KeyDef* key = nullptr;
    // With a negative key number, no key value is returned and the cursor is placed in the
    // physical order.
    if (a.KeyNumber >= 0)
        if (int st = CheckKey(a, c, key))
            return st;
    std::string data = DataBytes(a);
    uint32_t addr = 0;
    // Insert may change the data, for example by filling an automatic number, so the stored form
    // is copied back below.
    if (int st = c.Store->Insert(a.Caller, data, addr))
        return st;
    // The record as stored (an automatic number filled in) goes back.
    if (a.InLength > 0)
        std::memcpy(a.Data, data.data(), std::min<size_t>(data.size(), a.InLength));
    Row row;
    row.Addr = addr;
    if (key)
        c.Store->EntryOf(key->Number, addr, row.Value, row.Seq);
    // An empty Value means the record is left out of that key (a null key), so the cursor falls
    // back to the physical order.
    c.Place(key && !row.Value.empty() ? key->Number : -1, row);
    ReturnKeyValue(a, key, data);
    return stOk;
}

int Manager::Update(CallArgs& a, Cursor& c)
{
    if (c.ReadOnly)
        return stAccessDenied;
    if (c.State != Cursor::Pos::OnRecord)
        return stInvalidPositioning;
    const KeyDef* key = nullptr;
    if (a.KeyNumber >= 0)
        if (int st = CheckKey(a, c, key))
            return st;
    std::string data = DataBytes(a);
    if (int st = c.Store->Update(a.Caller, c.Current.Addr, data))
        return st;
    Row row;
    row.Addr = c.Current.Addr;
    if (key)
        c.Store->EntryOf(key->Number, row.Addr, row.Value, row.Seq);
    c.Place(key && !row.Value.empty() ? key->Number : -1, row);
    ReturnKeyValue(a, key, data);
    return stOk;
}

int Manager::Delete(CallArgs& a, Cursor& c)
{
    if (c.ReadOnly)
        return stAccessDenied;
    if (c.State != Cursor::Pos::OnRecord)
        return stInvalidPositioning;
    // Next and Previous continue from the deleted record's place in the
    // order it was reached by.
    if (c.Key >= 0 && c.Current.Value.empty())
        c.Store->EntryOf(c.Key, c.Current.Addr, c.Current.Value, c.Current.Seq);
    if (int st = c.Store->Delete(a.Caller, c.Current.Addr))
        return st;
    // Current keeps its address and key entry, which FromRow uses for the next move.
    c.State = Cursor::Pos::Deleted;
    return stOk;
}

int Manager::KeyedGet(CallArgs& a, Cursor& c)
{
    const KeyDef* key = nullptr;
    if (int st = CheckKey(a, c, key))
        return st;
    Row row, probe;
    int status = stOk;
    auto find = [&](Seek seek, int missing) {
        // CheckKey has ensured that the key buffer holds Length() bytes, which EncodeKeyValue
        // reads.
        EncodeKeyValue(*key, a.Key, probe.Value);
        return c.Store->Find(key->Number, seek, probe, row) ? int(stOk) : missing;
    };
    switch (a.Base) {
    // Only an exact miss reports key not found; a search with nothing beyond it reports end of
    // file.
    case opGetEqual: status = find(Seek::Equal, stKeyNotFound); break;
    case opGetGreater: status = find(Seek::Greater, stEndOfFile); break;
    case opGetGreaterOrEqual: status = find(Seek::GreaterOrEqual, stEndOfFile); break;
    case opGetLess: status = find(Seek::Less, stEndOfFile); break;
    case opGetLessOrEqual: status = find(Seek::LessOrEqual, stEndOfFile); break;
    case opGetFirst: status = StartScan(c, key->Number, true, nullptr, row); break;
    case opGetLast: status = StartScan(c, key->Number, false, nullptr, row); break;
    case opGetNext: status = Move(c, key->Number, true, row); break;
    case opGetPrevious: status = Move(c, key->Number, false, row); break;
    default: return stInvalidOperation;
    }
    if (status)
        return status;
    return Deliver(a, c, key->Number, row);
}

int Manager::Step(CallArgs& a, Cursor& c)
{
    Row row;
    int status = stOk;
    switch (a.Base) {
    case opStepFirst: status = StartScan(c, -1, true, nullptr, row); break;
    case opStepLast: status = StartScan(c, -1, false, nullptr, row); break;
    case opStepNext: status = Move(c, -1, true, row); break;
    case opStepPrevious: status = Move(c, -1, false, row); break;
    default: return stInvalidOperation;
    }
    if (status)
        return status;
    return Deliver(a, c, -1, row);
}

int Manager::GetPosition(CallArgs& a, Cursor& c)
{
    if (c.State != Cursor::Pos::OnRecord)
        return stInvalidPositioning;
    if (a.InLength < 4)
        return stDataBufferTooShort;
    WriteU32(a.Data, c.Current.Addr);
    *a.Length = 4;
    return stOk;
}

int Manager::GetDirect(CallArgs& a, Cursor& c)
{
    // The chunk key number turns Get Direct into a chunk read of the record named in the
    // descriptor.
    if (a.KeyNumber == kChunkKeyNumber)
        return GetChunk(a, c);
    if (a.InLength < 4)
        return stDataBufferTooShort;
    const KeyDef* key = nullptr;
    if (a.KeyNumber >= 0)
        if (int st = CheckKey(a, c, key))
            return st;
    Row row;
    // The first 4 bytes of the data buffer hold the record's address. Address 0 is refused before
    // any read.
    row.Addr = ReadU32(a.Data);
    if (row.Addr == 0 || !c.Store->Read(row.Addr, row.Data))
        return stInvalidRecordAddress;
    // A record that is not in the requested key is delivered in the physical order instead.
    if (key && !c.Store->EntryOf(key->Number, row.Addr, row.Value, row.Seq))
        key = nullptr;
    return Deliver(a, c, key ? key->Number : -1, row);
}

int Manager::GetChunk(CallArgs& a, Cursor& c)
{
    // The descriptor is an address, a subfunction and a count, then count 12-byte entries whose
    // first two fields are offset and length. For example, count 2 needs 12 + 24 = 36 bytes.
    if (a.InLength < 12)
        return stIncorrectDescriptor;
    const uint32_t addr = ReadU32(a.Data);
    const uint32_t sub = ReadU32(a.Data + 4);
    const uint32_t count = ReadU32(a.Data + 8);
    if (sub != kRandomChunk || count == 0 || count > 4096 || 12 + size_t(count) * 12 > a.InLength)
        return stIncorrectDescriptor;
    Row row;
    row.Addr = addr;
    if (addr == 0 || !c.Store->Read(addr, row.Data))
        return stInvalidRecordAddress;
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* d = a.Data + 12 + size_t(i) * 12;
        const uint32_t offset = ReadU32(d), length = ReadU32(d + 4);
        // An offset equal to the record's size yields an empty piece, and a length running past
        // the end is clipped to it.
        if (offset > row.Data.size())
            return stChunkOffsetTooBig;
        out.append(row.Data, offset, std::min<size_t>(length, row.Data.size() - offset));
        // Collecting stops once the reply outgrows the buffer; PutBytes then cuts it and reports
        // too short.
        if (out.size() > a.InLength)
            break;
    }
    // The cursor moves onto the record in the physical order only.
    c.Place(-1, row);
    return PutBytes(a, out);
}

int Manager::UpdateChunk(CallArgs& a, Cursor& c)
{
    if (c.ReadOnly)
        return stAccessDenied;
    if (c.State != Cursor::Pos::OnRecord)
        return stInvalidPositioning;
    if (a.InLength < 8)
        return stIncorrectDescriptor;
    FileStore& s = *c.Store;
    std::string record;
    if (!s.Read(c.Current.Addr, record))
        return stInvalidPositioning;
    const uint32_t sub = ReadU32(a.Data);
    if (sub == kTruncateChunk) {
        const uint32_t offset = ReadU32(a.Data + 4);
        // Truncation is allowed only in variable-length files, and never inside the fixed-length
        // part.
        if (!s.VariableLength() || offset < s.RecordLength())
            return stChunkOffsetTooBig;
        if (offset < record.size())
            record.resize(offset);
    } else if (sub == kRandomChunk) {
        const uint32_t count = ReadU32(a.Data + 4);
        if (count == 0 || count > 4096 || 8 + size_t(count) * 12 > a.InLength)
            return stIncorrectDescriptor;
        // The bytes of the pieces follow all the descriptors, in the order the pieces are listed.
        size_t dataAt = 8 + size_t(count) * 12;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* d = a.Data + 8 + size_t(i) * 12;
            const size_t offset = ReadU32(d), length = ReadU32(d + 4);
            if (dataAt + length > a.InLength)
                return stIncorrectDescriptor;
            if (offset + length > kMaxRecordSize || (!s.VariableLength() && offset + length > s.RecordLength()))
                return stChunkOffsetTooBig;
            // Writing past the end grows the record, and any gap is zero-filled.
            if (record.size() < offset + length)
                record.resize(offset + length, '\0');
            std::memcpy(record.data() + offset, a.Data + dataAt, length);
            dataAt += length;
        }
    } else {
        return stIncorrectDescriptor;
    }
    // The whole rebuilt record is written through Update, so its keys are recomputed as for any
    // update.
    return s.Update(a.Caller, c.Current.Addr, record);
}

int Manager::Extended(CallArgs& a, Cursor& c)
{
    ExtendedRequest request;
    if (int st = ParseExtendedRequest(a.Data, a.InLength, request))
        return st;
    // Next directions move forward; Previous directions move backward. Only the Get forms use a
    // key; the Step forms use the physical order.
    const bool forward = a.Base == opGetNextExtended || a.Base == opStepNextExtended;
    const KeyDef* key = nullptr;
    if (a.Base == opGetNextExtended || a.Base == opGetPreviousExtended)
        if (int st = CheckKey(a, c, key))
            return st;
    const int order = key ? key->Number : -1;
    const int maxReject = request.MaxReject ? request.MaxReject : kDefaultMaxReject;

    // The reply starts with a 2-byte count of returned records, written once the loop ends.
    std::string reply(2, '\0');
    int found = 0, rejected = 0, status = stOk;
    bool first = true;
    Row row;
    for (;;) {
        // When UseCurrent is set, the first record examined is the cursor's own instead of its
        // neighbour.
        if (first && request.UseCurrent) {
            if (c.State != Cursor::Pos::OnRecord)
                return stInvalidPositioning;
            row.Addr = c.Current.Addr;
            row.Value = c.Current.Value;
            row.Seq = c.Current.Seq;
            if (!c.Store->Read(row.Addr, row.Data))
                return stInvalidPositioning;
            if (key && c.Key != order && !c.Store->EntryOf(order, row.Addr, row.Value, row.Seq))
                return stLostPosition;
        } else if (int st = Move(c, order, forward, row)) {
            status = st;
            break;
        }
        first = false;
        // The cursor is placed on every record examined, rejected ones too, so the next call
        // continues after the last one seen.
        c.Place(order, row);
        if (request.Matches(row.Data)) {
            // Each returned record takes a 2-byte length, a 4-byte address, and then its extracted
            // image.
            const size_t need = 6 + request.ExtractLength;
            std::string image;
            request.Extract(row.Data, image);
            if (reply.size() + need > a.InLength) {
                // The record that does not fit is returned cut; the cursor
                // stays on it so that "UC" continues with it.
                const size_t room = a.InLength > reply.size() + 6 ? a.InLength - reply.size() - 6 : 0;
                if (reply.size() + 6 <= a.InLength) {
                    std::string head(6, '\0');
                    WriteU16(head.data(), uint16_t(room));
                    WriteU32(head.data() + 2, row.Addr);
                    reply += head;
                    reply.append(image, 0, room);
                    ++found;
                }
                status = stDataBufferTooShort;
                break;
            }
            std::string head(6, '\0');
            WriteU16(head.data(), uint16_t(request.ExtractLength));
            WriteU32(head.data() + 2, row.Addr);
            reply += head;
            reply += image;
            if (++found >= request.RecordCount)
                break;
        } else {
            // Only a keyed read can stop at the filter's limit. A rejected record past it ends the
            // read before the reject count is reached.
            if (key && request.BeyondLimit(row.Data, *key, forward)) {
                status = stFilterLimitReached;
                break;
            }
            if (++rejected >= maxReject) {
                status = stRejectCountReached;
                break;
            }
        }
    }
    WriteU16(reply.data(), uint16_t(found));
    // The key buffer receives the key value of the record the cursor ends on.
    if (key && c.State == Cursor::Pos::OnRecord) {
        std::string record;
        if (c.Store->Read(c.Current.Addr, record))
            ReturnKeyValue(a, key, record);
    }
    const size_t n = std::min<size_t>(reply.size(), a.InLength);
    if (n > 0)
        std::memcpy(a.Data, reply.data(), n);
    *a.Length = uint32_t(n);
    return status;
}

int Manager::ByPercentage(CallArgs& a, Cursor& c)
{
    if (a.InLength < 2)
        return stDataBufferTooShort;
    const KeyDef* key = nullptr;
    if (a.KeyNumber >= 0)
        if (int st = CheckKey(a, c, key))
            return st;
    const uint32_t count = c.Store->RecordCount();
    if (count == 0)
        return stEndOfFile;
    // The percentage is in hundredths of a percent, capped at 10000. For example, count 4 and 5000
    // give llround(2.0) - 1 = rank 1, the second row; 0 gives -1, clamped to rank 0.
    const uint32_t percent = std::min<uint32_t>(ReadU16(a.Data), 10000);
    // The inverse of Find Percentage: percentage (rank + 1) / count.
    const long long rank =
        std::clamp<long long>(std::llround(double(percent) * count / 10000.0) - 1, 0, (long long)count - 1);
    Row row;
    const int order = key ? key->Number : -1;
    if (!c.Store->RowAtRank(order, uint32_t(rank), row))
        return stEndOfFile;
    return Deliver(a, c, order, row);
}

int Manager::FindPercentage(CallArgs& a, Cursor& c)
{
    if (a.InLength < 4)
        return stDataBufferTooShort;
    const uint32_t count = c.Store->RecordCount();
    Row at;
    if (a.KeyNumber < 0) {
        // With a negative key number, the data buffer names the record by its address instead of
        // the cursor's place.
        at.Addr = ReadU32(a.Data);
        std::string probe;
        if (at.Addr == 0 || !c.Store->Read(at.Addr, probe))
            return stInvalidRecordAddress;
    } else {
        const KeyDef* key = nullptr;
        if (int st = CheckKey(a, c, key))
            return st;
        if (int st = FromRow(c, key->Number, at))
            return st;
    }
    const uint32_t rank = c.Store->RankOf(a.KeyNumber < 0 ? -1 : a.KeyNumber, at);
    // The rank is counted from 1, so the last row gives 10000: rank 1 of 4 gives 2 * 10000 / 4 =
    // 5000, which Get By Percentage maps back to rank 1.
    const uint32_t percent = count ? uint32_t(std::lround((rank + 1) * 10000.0 / count)) : 0;
    WriteU32(a.Data, std::min<uint32_t>(percent, 10000));
    *a.Length = 4;
    return stOk;
}

int Manager::Owner(CallArgs& a, Cursor& c, bool set)
{
    if (c.ReadOnly)
        return stAccessDenied;
    // Clearing the owner passes an empty name and mode 0.
    if (!set)
        return c.Store->SetOwner(std::string(), 0, a.Caller);
    if (!c.Store->Owner().empty())
        return stOwnerAlreadySet;
    if (!a.Key)
        return stInvalidOwner;
    const std::string name = a.Data ? std::string(reinterpret_cast<const char*>(a.Data),
                                                  strnlen(reinterpret_cast<const char*>(a.Data),
                                                          std::min<size_t>(a.InLength, 9)))
                                    : std::string();
    const std::string again(reinterpret_cast<const char*>(a.Key),
                            strnlen(reinterpret_cast<const char*>(a.Key), std::min<size_t>(a.KeyLength, 9)));
    // The name must be given identically in the data and key buffers and be 1 to 8 characters
    // long. The key number is the owner mode, 0 to 3.
    if (name.empty() || name.size() > 8 || name != again || a.KeyNumber < 0 || a.KeyNumber > 3)
        return stInvalidOwner;
    return c.Store->SetOwner(name, a.KeyNumber, a.Caller);
}

int Manager::Stop()
{
    // Stop rolls back every client's open transaction, then closes all cursors of all clients.
    for (auto& [id, client] : Clients)
        if (client->InTransaction())
            client->End(false);
    Cursors.clear();
    return stOk;
}

int Manager::Reset(Client* client)
{
    if (client->InTransaction())
        client->End(false);
    for (auto it = Cursors.begin(); it != Cursors.end();)
        it = it->second->OpenedBy == client ? Cursors.erase(it) : std::next(it);
    return stOk;
}

int16_t Manager::Dispatch(CallArgs& a)
{
    switch (a.Base) {
    case opOpen: return int16_t(Open(a));
    case opClose: return int16_t(Close(a));
    case opCreate: return int16_t(Create(a));
    case opStop: return int16_t(Stop());
    case opReset: return int16_t(Reset(a.Caller));
    case opBeginTransaction: return int16_t(a.Caller->Begin());
    case opEndTransaction: return int16_t(a.Caller->End(true));
    case opAbortTransaction: return int16_t(a.Caller->End(false));
    case opVersion: {
        // These fixed bytes are the whole version reply.
        const std::string version{'\x01', '\x00', '\x00', '\x00', 'L'};
        return int16_t(PutBytes(a, version));
    }
    default: break;
    }
    Cursor* c = CursorOf(a.Pos);
    if (!c)
        return stFileNotOpen;
    // A damaged page or row met on the way outweighs what the operation
    // made of the missing row (not found, end of file).
    const std::shared_ptr<FileStore> store = c->Store;
    // A fault left by an earlier operation is cleared so that only faults met during this call
    // count.
    store->TakeFault();
    const int16_t status = Operate(a, c);
    if (const int fault = store->TakeFault()) {
        *a.Length = 0;
        return int16_t(fault);
    }
    return status;
}

int16_t Manager::Operate(CallArgs& a, Cursor* c)
{
    switch (a.Base) {
    case opStat: return int16_t(Stat(a, *c));
    case opInsert: return int16_t(Insert(a, *c));
    case opUpdate: return int16_t(Update(a, *c));
    case opDelete: return int16_t(Delete(a, *c));
    case opGetEqual:
    case opGetNext:
    case opGetPrevious:
    case opGetGreater:
    case opGetGreaterOrEqual:
    case opGetLess:
    case opGetLessOrEqual:
    case opGetFirst:
    case opGetLast: return int16_t(KeyedGet(a, *c));
    case opStepFirst:
    case opStepLast:
    case opStepNext:
    case opStepPrevious: return int16_t(Step(a, *c));
    case opGetPosition: return int16_t(GetPosition(a, *c));
    case opGetDirect: return int16_t(GetDirect(a, *c));
    case opUpdateChunk: return int16_t(UpdateChunk(a, *c));
    case opGetNextExtended:
    case opGetPreviousExtended:
    case opStepNextExtended:
    case opStepPreviousExtended: return int16_t(Extended(a, *c));
    case opGetByPercentage: return int16_t(ByPercentage(a, *c));
    case opFindPercentage: return int16_t(FindPercentage(a, *c));
    case opSetOwner: return int16_t(Owner(a, *c, true));
    case opClearOwner: return int16_t(Owner(a, *c, false));
    default: return stInvalidOperation;
    }
}

// Operations that take no buffer beyond the position block.
bool NeedsDataBuffer(uint16_t base)
{
    return base != opClose && base != opStop && base != opReset && base != opBeginTransaction
        && base != opEndTransaction && base != opAbortTransaction && base != opDelete;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int16_t Call(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
             uint8_t keyLength, int8_t keyNumber, const uint8_t* clientId)
{
    Manager& m = TheManager();
    // The mutex is recursive, so a thread may reenter Call while holding it.
    std::lock_guard<std::recursive_mutex> guard(m.Lock);
    uint32_t spareLength = 0;
    CallArgs a{};
    a.Operation = operation;
    a.Base = BaseOperation(operation);
    a.Pos = static_cast<uint8_t*>(positionBlock);
    a.Data = static_cast<uint8_t*>(dataBuffer);
    // A caller without a length gets a local one, so every write through a.Length stays valid.
    a.Length = dataLength ? dataLength : &spareLength;
    a.Key = static_cast<uint8_t*>(keyBuffer);
    a.KeyLength = keyLength;
    a.KeyNumber = keyNumber;
    a.InLength = *a.Length;
    if (!a.Data)
        a.InLength = 0;
    a.Caller = m.ClientOf(clientId);

    int16_t status = stOk;
    bool faulted = false;
    // The first active fault for this operation counts down its Skip before it fires; once it
    // fires, no later fault in the list is considered.
    for (Fault& f : m.Faults) {
        if (f.Operation != a.Base || f.Count == 0)
            continue;
        if (f.Skip > 0) {
            --f.Skip;
            continue;
        }
        if (f.Count > 0)
            --f.Count;
        status = int16_t(f.Status);
        // A failed call hands back no data.
        *a.Length = 0;
        faulted = true;
        break;
    }
    // The signature of an extended request, read before the reply overwrites it.
    std::string signature;
    // Bytes 2 and 3 of an extended request are copied now, because the reply overwrites the data
    // buffer.
    if (a.Base >= opGetNextExtended && a.Base <= opStepPreviousExtended && a.Data && a.InLength >= 4)
        signature.assign(reinterpret_cast<const char*>(a.Data) + 2, 2);
    if (!faulted) {
        // A missing position block is refused for every operation, as is a data length with no
        // buffer for operations that read the data buffer.
        if (!a.Pos || (NeedsDataBuffer(a.Base) && !a.Data && a.InLength > 0))
            status = stInvalidOperation;
        else
            status = m.Dispatch(a);
    }
    if (m.LogOn) {
        char line[160];
        std::snprintf(line, sizeof line, "op=%u key=%d len=%u>%u st=%d", unsigned(operation), int(keyNumber),
                      unsigned(a.InLength), unsigned(*a.Length), int(status));
        m.Log += line;
        if (!signature.empty())
            m.Log += " sig=" + signature;
        if (a.Base == opOpen && a.Key)
            m.Log += " file=" + FileNameOf(std::string(reinterpret_cast<const char*>(a.Key),
                                                       strnlen(reinterpret_cast<const char*>(a.Key), keyLength)));
        m.Log += '\n';
    }
    return status;
}

void SetCallLog(bool enable)
{
    Manager& m = TheManager();
    std::lock_guard<std::recursive_mutex> guard(m.Lock);
    m.LogOn = enable;
    m.Log.clear();
}

std::string CallLogText()
{
    Manager& m = TheManager();
    std::lock_guard<std::recursive_mutex> guard(m.Lock);
    return m.Log;
}

void InjectFault(int operation, int status, int skip, int count)
{
    Manager& m = TheManager();
    std::lock_guard<std::recursive_mutex> guard(m.Lock);
    // A negative skip is stored as 0, so the fault fires on the next matching call.
    m.Faults.push_back(Fault{operation, status, std::max(skip, 0), count});
}

void ClearFaults()
{
    Manager& m = TheManager();
    std::lock_guard<std::recursive_mutex> guard(m.Lock);
    m.Faults.clear();
}

} // namespace btr
