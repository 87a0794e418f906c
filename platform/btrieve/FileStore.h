#pragma once
// FileStore: one data file of the record manager, kept as an SQLite
// database (which gives atomic writes and safe concurrent readers).
//
//   meta(...)                      the file and key layouts, the owner,
//                                  counters (next address, next sequence, records)
//   rec(addr, data)                the records under 32-bit addresses; address
//                                  order is the physical order
//   k<n>(v, s, addr)               key n: the byte-comparable image of the key
//                                  value (KeyEncoding.h) and a sequence number
//                                  that keeps duplicates in insert order
//
// Every handle that opens the same path in this process shares one store.
// Navigation reads rows through Scans: prepared statements that step along
// an order and are reused while nothing was written, so a scan costs one
// step of SQLite per record.

#include "platform/btrieve/KeyEncoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace btr {

class Client;

// One row of an order: the key image and sequence (empty and 0 in the
// physical order), the address and the record.
struct Row
{
    std::string Value;
    int64_t Seq = 0;
    uint32_t Addr = 0;
    std::string Data;
};

// How a search places itself in a key order.
enum class Seek { First, Last, Equal, Greater, GreaterOrEqual, Less, LessOrEqual, After, Before };

class FileStore;
class Borrowed;

// A statement stepping through one order from a starting point; dies when
// the store is written.
class Scan
{
public:
    ~Scan();
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;
    // The next row; false at the end or when the scan died.
    bool Step(Row& row);
    bool Alive() const { return FStmt != nullptr; }
    int Key() const { return FKey; }
    bool Forward() const { return FForward; }

private:
    friend class FileStore;
    Scan(FileStore* store, sqlite3_stmt* stmt, const std::string* sql, int key, bool forward);
    void Kill();
    FileStore* FStore;
    sqlite3_stmt* FStmt;
    const std::string* FSql;
    int FKey;
    bool FForward;
};

class FileStore
{
public:
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Creates a file from a file layout followed by key
    // layouts; with Overwrite false an existing file gives 59.
    static int Create(const std::string& path, const uint8_t* spec, size_t length, bool overwrite);
    // Opens (or shares) the store of a path. Status 12 when missing, 30 when
    // the file is not one of ours.
    static std::shared_ptr<FileStore> Open(const std::string& path, int& status);

    const std::string& Path() const { return FPath; }
    uint16_t RecordLength() const { return FRecordLength; }
    uint16_t PageSize() const { return FPageSize; }
    uint16_t FileFlags() const { return FFlags; }
    bool VariableLength() const { return FFlags & ffVarRecs; }
    bool ReadOnlyFile() const { return FReadOnlyFile; }
    const std::vector<KeyDef>& Keys() const { return FKeys; }
    const KeyDef* FindKey(int number) const;
    // The key layouts as Create received them (with the key numbers filled in).
    const std::string& KeySpecBytes() const { return FKeySpecs; }
    uint32_t RecordCount();

    const std::string& Owner() const { return FOwner; }
    int OwnerMode() const { return FOwnerMode; }
    int SetOwner(const std::string& owner, int mode, Client* client);

    // ---- reading ----
    bool Read(uint32_t addr, std::string& data);
    // The entry of a record in a key; false when the record is not in it.
    bool EntryOf(int key, uint32_t addr, std::string& value, int64_t& seq);
    // One row found in an order (Key -1: physical), with its record.
    // After/Before take the row (Value, Seq, Addr) they start from.
    bool Find(int key, Seek seek, const Row& from, Row& row);
    // A scan from a row (exclusive) or, with From nullptr, from an end.
    std::unique_ptr<Scan> OpenScan(int key, bool forward, const Row* from);
    // The number of rows before a row (its rank) in an order, and the row of a rank.
    uint32_t RankOf(int key, const Row& row);
    bool RowAtRank(int key, uint32_t rank, Row& row);

    // ---- writing (status results) ----
    int Insert(Client* client, std::string& data, uint32_t& addr);
    int Update(Client* client, uint32_t addr, std::string& data);
    int Delete(Client* client, uint32_t addr);
    // Bumped by every write; rows and scans read before it are stale.
    uint64_t ChangeCount() const { return FChanges; }

    // A read that met a damaged page or row answers "nothing found" to its
    // caller and leaves the status here, so that the call reports the
    // damage instead of the end of the data. Taking it clears it.
    int TakeFault()
    {
        const int fault = FFault;
        FFault = 0;
        return fault;
    }

    // ---- transactions of a client ----
    int JoinTransaction(Client* client);
    int EndTransaction(bool commit);
    Client* TransactionOwner() const { return FTransactionOwner; }

    // ---- handles ----
    int OpenHandles() const { return FHandles; }
    bool HeldExclusively() const { return FExclusive; }
    void AddHandle(bool exclusive);
    void RemoveHandle();

private:
    friend class Scan;
    friend class Borrowed;
    FileStore() = default;
    std::string FPath;
    sqlite3* FDb = nullptr;
    bool FReadOnlyFile = false;
    uint16_t FRecordLength = 0;
    uint16_t FPageSize = 0;
    uint16_t FFlags = 0;
    std::vector<KeyDef> FKeys;
    std::string FKeySpecs;
    std::string FOwner;
    int FOwnerMode = 0;
    uint64_t FChanges = 0;
    int FHandles = 0;
    bool FExclusive = false;
    Client* FTransactionOwner = nullptr;
    int FFault = 0;
    std::vector<Scan*> FScans;
    // Prepared statements by text, reused after reset.
    struct Pooled
    {
        std::string Sql;
        std::vector<sqlite3_stmt*> Free;
    };
    std::vector<std::unique_ptr<Pooled>> FPool;

    bool LoadMeta();
    bool TablesAreOurs(bool withKeys);
    void NoteFault(int status) { if (!FFault) FFault = status; }
    // A statement's step that ended other than with a row or at its end.
    bool StepFailed(int rc);
    bool RecordFits(const std::string& data) const;
    sqlite3_stmt* Borrow(const std::string& sql, const std::string** pooledSql = nullptr);
    void Return(const std::string& sql, sqlite3_stmt* stmt);
    bool Exec(const char* sql);
    // Runs a statement that binds an address (?1) and, when given, a record (?2).
    int StepWithAddress(const std::string& sql, uint32_t addr, const std::string* data = nullptr);
    void KillScans();
    int BeginWrite(Client* client, bool& ownTransaction);
    int FinishWrite(bool ownTransaction, int status);
    // The images of every key of a record (empty optional = not in the key).
    int ComputeKeys(std::string& data, std::vector<std::pair<bool, std::string>>& images, uint32_t selfAddr);
    int FillAutoIncrement(std::string& data);
    bool LastValueOf(const KeyDef& key, std::string& record);
    int InsertKeyEntry(const KeyDef& key, const std::string& image, uint32_t addr, int64_t& seqCounter);
    bool KeyImageExists(int key, const std::string& image, uint32_t exceptAddr);
    std::string KeyTable(int number) const;
    std::string SelectSql(int key, Seek seek) const;
};

} // namespace btr
