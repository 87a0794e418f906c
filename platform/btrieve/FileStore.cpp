/*
 * Keeps a record file in an SQLite database: a single-row meta table holds the layout, owner and
 * counters, table rec maps each record address to its bytes, and one table per key holds (image,
 * sequence, address) entries ordered by image and then sequence. Create parses the key layouts and
 * builds the schema; Open shares one FileStore per canonical path, checks the tables and rebuilds
 * the keys from the stored layouts. Reads go through prepared statements pooled by SQL text, and
 * Scan walks a key or address order row by row. Every write first kills the open scans, then runs
 * either in its own IMMEDIATE transaction or in the calling client's transaction, and FinishWrite
 * commits or rolls back only the former.
 */
#include "platform/btrieve/FileStore.h"

#include "platform/btrieve/Client.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

namespace btr {

namespace {

// Written into meta.magic by Create and compared by LoadMeta; a database whose magic differs is
// refused as not a Btrieve file.
constexpr const char* kMagic = "LMBTRV1";

// The stores open in this process by path. Never freed: stores still open
// when the process ends (held by the manager's cursors) look it up as they
// close, whatever order the process's statics go in.
std::map<std::string, std::weak_ptr<FileStore>>& OpenStores()
{
    static auto* stores = new std::map<std::string, std::weak_ptr<FileStore>>;
    return *stores;
}

// Only a regular file counts, so a directory or a missing path gives false: Create then makes a
// new file and Open reports file not found.
bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One name for one file, however the caller spells its path.
std::string CanonicalPath(const std::string& path)
{
    // realpath fails on a path that does not exist yet; the spelling given is then kept, which is
    // the case for a file Create is about to make.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string result(real);
    std::free(real);
    return result;
}

// Removes the database together with the WAL, shared-memory and rollback-journal files SQLite may
// keep beside it; unlink on an absent file just fails and is ignored.
void RemoveDatabaseFiles(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        ::unlink((path + suffix).c_str());
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before the statement
// steps.
void BindBlob(sqlite3_stmt* stmt, int index, const std::string& bytes)
{
    sqlite3_bind_blob(stmt, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
}

// A NULL column and an empty blob both come back as an empty string.
std::string ColumnBlob(sqlite3_stmt* stmt, int column)
{
    const void* p = sqlite3_column_blob(stmt, column);
    const int n = sqlite3_column_bytes(stmt, column);
    return p && n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
}

// Parses the key layouts of Create: keys of one or more segments
// (a Segmented flag continues the key), numbered in order or, with the
// SpecifyKeyNums file flag, by their key number byte.
int ParseKeySpecs(const uint8_t* spec, size_t length, uint16_t recordLength, uint16_t fileFlags, int keyCount,
                  std::vector<KeyDef>& keys, std::string& specBytes)
{
    // The key count comes from a single byte, so up to 255 reaches this check.
    if (keyCount > kMaxKeys)
        return stNumberOfKeys;
    // Key layouts follow the fixed file spec, one kKeySpecSize block per segment.
    size_t offset = kFileSpecSize;
    for (int k = 0; k < keyCount; ++k) {
        KeyDef key;
        const size_t firstSegment = offset;
        // Reads segments until one lacks the Segmented flag; e.g. flags set on segments 1 and 2
        // but not on 3 make one key of three segments.
        for (;;) {
            if (offset + kKeySpecSize > length)
                return stDataBufferTooShort;
            const uint8_t* s = spec + offset;
            Segment seg;
            seg.Position = ReadU16(s + layout::KeyPosition);
            seg.Length = ReadU16(s + layout::KeyLength);
            seg.Flags = ReadU16(s + layout::KeyFlags);
            seg.Type = s[layout::KeyType];
            seg.NullValue = s[layout::NullValue];
            seg.Acs = s[layout::AcsNumber];
            if (seg.Length == 0)
                return stInvalidKeyLength;
            // Positions are 1-based: a segment at position 5 of length 4 covers bytes 4 to 7 and
            // needs a record length of at least 8.
            if (seg.Position == 0 || size_t(seg.Position) - 1 + seg.Length > recordLength)
                return stInvalidKeyPosition;
            key.Segments.push_back(seg);
            offset += kKeySpecSize;
            if (!(seg.Flags & kfSegmented))
                break;
        }
        // The sum of all segment lengths must fit the key buffer.
        if (key.Length() > size_t(kKeyBufferSize))
            return stInvalidKeyLength;
        // Without SpecifyKeyNums a key is numbered by its index k; with it, by the key number byte
        // of its first segment.
        key.Number = (fileFlags & ffSpecifyKeyNums) ? spec[firstSegment + layout::KeyNumber] : uint8_t(k);
        // Numbers must differ, since each one names its own k<number> table.
        for (const KeyDef& other : keys)
            if (other.Number == key.Number)
                return stInvalidKeyNumber;
        // Each segment is saved for meta.key_specs with its unique-value count zeroed and the
        // final key number written in, so LoadMeta can rebuild the keys from these bytes alone.
        for (size_t p = firstSegment; p < offset; p += kKeySpecSize) {
            std::string one(reinterpret_cast<const char*>(spec + p), kKeySpecSize);
            WriteU32(one.data() + layout::UniqueValues, 0);
            one[layout::KeyNumber] = char(key.Number);
            specBytes += one;
        }
        keys.push_back(std::move(key));
    }
    return stOk;
}

} // namespace

// ==== Scan ====================================================================================

Scan::Scan(FileStore* store, sqlite3_stmt* stmt, const std::string* sql, int key, bool forward)
    : FStore(store), FStmt(stmt), FSql(sql), FKey(key), FForward(forward)
{
    // Registers with the store so KillScans and the store's destructor can release this scan's
    // statement.
    FStore->FScans.push_back(this);
}

Scan::~Scan()
{
    // Returns the statement before unregistering; the store must still be alive when a scan is
    // destroyed.
    Kill();
    std::erase(FStore->FScans, this);
}

// Idempotent: after the first call FStmt is null, so Step returns false and the destructor returns
// nothing twice.
void Scan::Kill()
{
    if (FStmt) {
        FStore->Return(*FSql, FStmt);
        FStmt = nullptr;
    }
}

bool Scan::Step(Row& row)
{
    if (!FStmt)
        return false;
    // Any result but a row ends the scan; SQLITE_DONE is the normal end, which StepFailed does not
    // note, while errors are noted as a fault.
    const int rc = sqlite3_step(FStmt);
    if (rc != SQLITE_ROW) {
        FStore->StepFailed(rc);
        Kill();
        return false;
    }
    // A negative key walks rec, whose rows carry only address and data; a key scan carries the
    // entry's image, sequence and address, then the joined record bytes.
    if (FKey < 0) {
        row.Value.clear();
        row.Seq = 0;
        row.Addr = uint32_t(sqlite3_column_int64(FStmt, 0));
        row.Data = ColumnBlob(FStmt, 1);
    } else {
        row.Value = ColumnBlob(FStmt, 0);
        row.Seq = sqlite3_column_int64(FStmt, 1);
        row.Addr = uint32_t(sqlite3_column_int64(FStmt, 2));
        // A key entry whose record is gone is damage, not a gap to skip.
        if (sqlite3_column_type(FStmt, 3) == SQLITE_NULL) {
            FStore->NoteFault(stIoError);
            Kill();
            return false;
        }
        row.Data = ColumnBlob(FStmt, 3);
    }
    // A record whose size breaks the file's length rule (exact, or at least that long for
    // variable-length files) is treated as damage, not returned.
    if (!FStore->RecordFits(row.Data)) {
        FStore->NoteFault(stIoError);
        Kill();
        return false;
    }
    return true;
}

// ==== creating and opening ======================================================================

int FileStore::Create(const std::string& path, const uint8_t* spec, size_t length, bool overwrite)
{
    if (path.empty())
        return stInvalidFileName;
    if (length < size_t(kFileSpecSize))
        return stDataBufferTooShort;
    const uint16_t recordLength = ReadU16(spec + layout::RecordLength);
    uint16_t pageSize = ReadU16(spec + layout::PageSize);
    const int keyCount = spec[layout::KeyCount];
    const uint16_t flags = ReadU16(spec + layout::Flags);
    if (recordLength == 0)
        return stInvalidRecordLength;
    // A page size of zero becomes 4096; the value is only stored in meta.
    if (pageSize == 0)
        pageSize = 4096;
    std::vector<KeyDef> keys;
    std::string specBytes;
    if (int st = ParseKeySpecs(spec, length, recordLength, flags, keyCount, keys, specBytes))
        return st;

    // Resolves only when the file exists, which is the one case the open-store check below needs.
    const std::string canonical = CanonicalPath(path);
    if (FileExists(path)) {
        if (!overwrite)
            return stFileExists;
        // An overwrite is refused while a live FileStore in this process holds the file; an
        // expired entry does not block it.
        if (auto open = OpenStores().find(canonical); open != OpenStores().end() && !open->second.expired())
            return stFileLocked;
        // Old WAL and journal files go too, so they cannot be replayed into the new database.
        RemoveDatabaseFiles(path);
    }

    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed either way.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return stCreateIoError;
    }
    std::string sql =
        // A new file is of no use until Create returns: no need to wait for the disk.
        "PRAGMA synchronous=OFF;"
        "PRAGMA journal_mode=WAL;"
        "BEGIN;"
        "CREATE TABLE meta(id INTEGER PRIMARY KEY CHECK(id = 1), magic TEXT NOT NULL, record_length INTEGER NOT NULL,"
        " page_size INTEGER NOT NULL, flags INTEGER NOT NULL, key_specs BLOB NOT NULL, owner BLOB NOT NULL,"
        " owner_mode INTEGER NOT NULL, next_addr INTEGER NOT NULL, next_seq INTEGER NOT NULL,"
        " record_count INTEGER NOT NULL);"
        "CREATE TABLE rec(addr INTEGER PRIMARY KEY, data BLOB NOT NULL);";
    // One table k<number> per key: the primary key (v, s) orders entries by image and then
    // sequence, and the addr index serves lookups and deletes by record address.
    for (const KeyDef& key : keys) {
        const std::string table = "k" + std::to_string(key.Number);
        sql += "CREATE TABLE " + table + "(v BLOB NOT NULL, s INTEGER NOT NULL, addr INTEGER NOT NULL,"
               " PRIMARY KEY(v, s)) WITHOUT ROWID;"
               "CREATE INDEX " + table + "_addr ON " + table + "(addr);";
    }
    bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_stmt* stmt = nullptr;
        // The literal columns start with an empty owner of mode 0, both the address and sequence
        // counters at 1, and no records.
        ok = sqlite3_prepare_v2(db,
                                "INSERT INTO meta VALUES(1, ?1, ?2, ?3, ?4, ?5, x'', 0, 1, 1, 0)", -1, &stmt,
                                nullptr)
            == SQLITE_OK;
        if (ok) {
            sqlite3_bind_text(stmt, 1, kMagic, -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 2, recordLength);
            sqlite3_bind_int(stmt, 3, pageSize);
            sqlite3_bind_int(stmt, 4, flags);
            BindBlob(stmt, 5, specBytes);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
    }
    // COMMIT runs only if every step succeeded; otherwise closing the connection drops the open
    // transaction and the files are removed, so a failed Create leaves nothing behind.
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) {
        RemoveDatabaseFiles(path);
        return stCreateIoError;
    }
    return stOk;
}

std::shared_ptr<FileStore> FileStore::Open(const std::string& path, int& status)
{
    status = stOk;
    if (path.empty()) {
        status = stInvalidFileName;
        return nullptr;
    }
    if (!FileExists(path)) {
        status = stFileNotFound;
        return nullptr;
    }
    // Any spelling of an already open file gets the same live store, so all its handles share one
    // connection, one scan list and one transaction owner.
    const std::string canonical = CanonicalPath(path);
    if (auto it = OpenStores().find(canonical); it != OpenStores().end())
        if (std::shared_ptr<FileStore> open = it->second.lock())
            return open;

    std::shared_ptr<FileStore> store(new FileStore);
    store->FPath = canonical;
    // A file that cannot be opened for writing is tried read-only; FReadOnlyFile then makes
    // BeginWrite refuse every write with access denied.
    if (sqlite3_open_v2(canonical.c_str(), &store->FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(store->FDb);
        store->FDb = nullptr;
        if (sqlite3_open_v2(canonical.c_str(), &store->FDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            status = stIoError;
            return nullptr;
        }
        store->FReadOnlyFile = true;
    }
    // Waits up to 5000 ms on a lock held by another connection before a statement reports busy,
    // which StepFailed turns into record locked.
    sqlite3_busy_timeout(store->FDb, 5000);
    sqlite3_exec(store->FDb, "PRAGMA synchronous=NORMAL; PRAGMA cell_size_check=ON;", nullptr, nullptr, nullptr);
    // The fixed tables are checked before meta is trusted, and the key tables only after LoadMeta
    // has learned which keys exist.
    if (!store->TablesAreOurs(false) || !store->LoadMeta() || !store->TablesAreOurs(true)) {
        status = stNotABtrieveFile;
        return nullptr;
    }
    // Only a weak reference is kept, so the store dies with its last shared owner.
    OpenStores()[canonical] = store;
    return store;
}

// The file's tables are plain tables of the layout Create made: a view or
// a virtual table in their place could answer anything, or never end.
bool FileStore::TablesAreOurs(bool withKeys)
{
    std::vector<std::string> names{"meta", "rec"};
    if (withKeys)
        for (const KeyDef& key : FKeys)
            names.push_back(KeyTable(key.Number));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(FDb, "SELECT type, sql FROM sqlite_master WHERE name = ?1", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = true;
    for (const std::string& name : names) {
        // One statement serves every name, reset and rebound each time.
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            ok = false;
            break;
        }
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        // A missing name, a view or a virtual table (whose SQL starts CREATE VIRTUAL) all fail the
        // check.
        if (!type || !sql || std::strcmp(type, "table") != 0 || std::strncmp(sql, "CREATE TABLE", 12) != 0) {
            ok = false;
            break;
        }
    }
    sqlite3_finalize(stmt);
    return ok;
}

// Returns true and notes a fault only for an error code: busy or locked becomes record locked,
// anything else an I/O error. ROW and DONE return false with nothing noted.
bool FileStore::StepFailed(int rc)
{
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return false;
    NoteFault(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? stRecordLocked : stIoError);
    return true;
}

bool FileStore::RecordFits(const std::string& data) const
{
    // Fixed-length files need exactly FRecordLength bytes, variable-length files at least that
    // many.
    return VariableLength() ? data.size() >= FRecordLength : data.size() == FRecordLength;
}

bool FileStore::LoadMeta()
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(FDb,
                           "SELECT magic, record_length, page_size, flags, key_specs, owner, owner_mode FROM meta"
                           " WHERE id = 1",
                           -1, &stmt, nullptr)
        != SQLITE_OK)
        return false;
    bool ok = sqlite3_step(stmt) == SQLITE_ROW;
    if (ok) {
        const auto* magic = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        ok = magic && std::strcmp(magic, kMagic) == 0;
        FRecordLength = uint16_t(sqlite3_column_int(stmt, 1));
        FPageSize = uint16_t(sqlite3_column_int(stmt, 2));
        FFlags = uint16_t(sqlite3_column_int(stmt, 3));
        FKeySpecs = ColumnBlob(stmt, 4);
        FOwner = ColumnBlob(stmt, 5);
        FOwnerMode = sqlite3_column_int(stmt, 6);
    }
    sqlite3_finalize(stmt);
    // Refuses a wrong magic, a zero record length or a layout blob that is not a whole number of
    // segments.
    if (!ok || FRecordLength == 0 || FKeySpecs.size() % kKeySpecSize != 0)
        return false;
    // The stored layouts were checked by Create; rebuild the keys.
    FKeys.clear();
    const auto* s = reinterpret_cast<const uint8_t*>(FKeySpecs.data());
    // Segments regroup into keys as ParseKeySpecs read them: a key ends at its first segment
    // without the Segmented flag and takes its number from its first segment.
    for (size_t p = 0; p < FKeySpecs.size();) {
        KeyDef key;
        key.Number = s[p + layout::KeyNumber];
        for (;;) {
            // A blob whose last segment still has the Segmented flag runs off the end and fails
            // the load.
            if (p >= FKeySpecs.size())
                return false;
            Segment seg;
            seg.Position = ReadU16(s + p + layout::KeyPosition);
            seg.Length = ReadU16(s + p + layout::KeyLength);
            seg.Flags = ReadU16(s + p + layout::KeyFlags);
            seg.Type = s[p + layout::KeyType];
            seg.NullValue = s[p + layout::NullValue];
            seg.Acs = s[p + layout::AcsNumber];
            key.Segments.push_back(seg);
            p += kKeySpecSize;
            if (!(seg.Flags & kfSegmented))
                break;
        }
        FKeys.push_back(std::move(key));
    }
    return true;
}

FileStore::~FileStore()
{
    // Killing the scans first returns their statements to the pool, so the loop below finalizes
    // them along with the rest.
    for (Scan* scan : FScans)
        scan->Kill();
    for (auto& pooled : FPool)
        for (sqlite3_stmt* stmt : pooled->Free)
            sqlite3_finalize(stmt);
    // A client transaction still open on this store is detached from that client and rolled back,
    // so its writes here are lost.
    if (FTransactionOwner) {
        FTransactionOwner->RemoveTransactionStore(this);
        Exec("ROLLBACK;");
    }
    sqlite3_close(FDb);
    auto& stores = OpenStores();
    // Erased only when expired, since a newer store for the same path may already have taken the
    // entry.
    if (auto it = stores.find(FPath); it != stores.end() && it->second.expired())
        stores.erase(it);
}

const KeyDef* FileStore::FindKey(int number) const
{
    // Searches by key number, not by index; null for a number the file lacks.
    for (const KeyDef& key : FKeys)
        if (key.Number == number)
            return &key;
    return nullptr;
}

void FileStore::AddHandle(bool exclusive)
{
    // Once any handle is exclusive the store stays exclusive until the handle count drops back to
    // zero.
    ++FHandles;
    FExclusive = FExclusive || exclusive;
}

void FileStore::RemoveHandle()
{
    // Clamped at zero so an extra RemoveHandle cannot leave a negative count.
    if (--FHandles <= 0) {
        FHandles = 0;
        FExclusive = false;
    }
}

// ==== statements ================================================================================

sqlite3_stmt* FileStore::Borrow(const std::string& sql, const std::string** pooledSql)
{
    // Pools are matched by exact SQL text; each keeps its statements not in use, so two scans with
    // the same SQL each get their own statement.
    Pooled* pooled = nullptr;
    for (auto& p : FPool)
        if (p->Sql == sql) {
            pooled = p.get();
            break;
        }
    if (!pooled) {
        FPool.push_back(std::make_unique<Pooled>());
        pooled = FPool.back().get();
        pooled->Sql = sql;
    }
    // The pool's own copy of the SQL is handed out; Pooled objects sit behind unique_ptr, so that
    // pointer stays valid as FPool grows and can be given to Return later.
    if (pooledSql)
        *pooledSql = &pooled->Sql;
    if (!pooled->Free.empty()) {
        sqlite3_stmt* stmt = pooled->Free.back();
        pooled->Free.pop_back();
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        // The tables were checked at open: a statement that no longer
        // prepares meets a damaged schema.
        NoteFault(stIoError);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void FileStore::Return(const std::string& sql, sqlite3_stmt* stmt)
{
    // Reset and cleared bindings let the next borrower start fresh; a statement whose SQL has no
    // pool is finalized instead.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (auto& p : FPool)
        if (p->Sql == sql) {
            p->Free.push_back(stmt);
            return;
        }
    sqlite3_finalize(stmt);
}

// Borrows a statement for one scope.
class Borrowed
{
public:
    // FSql is declared before FStmt, so it is already null when Borrow writes the pooled SQL
    // address into it.
    Borrowed(FileStore& store, const std::string& sql) : FStore(store), FStmt(store.Borrow(sql, &FSql)) {}
    ~Borrowed()
    {
        // A failed borrow holds no statement, so there is nothing to return.
        if (FStmt)
            FStore.Return(*FSql, FStmt);
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    sqlite3_stmt* get() const { return FStmt; }
    explicit operator bool() const { return FStmt != nullptr; }

private:
    FileStore& FStore;
    const std::string* FSql = nullptr;
    sqlite3_stmt* FStmt;
};

// Binds addr to ?1 and, when data is given, the bytes to ?2; only SQLITE_DONE counts as success,
// so the statement must not yield rows.
int FileStore::StepWithAddress(const std::string& sql, uint32_t addr, const std::string* data)
{
    Borrowed q(*this, sql);
    if (!q)
        return stIoError;
    sqlite3_bind_int64(q.get(), 1, addr);
    if (data)
        BindBlob(q.get(), 2, *data);
    return sqlite3_step(q.get()) == SQLITE_DONE ? stOk : stIoError;
}

bool FileStore::Exec(const char* sql)
{
    return sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void FileStore::KillScans()
{
    // Counts the change in FChanges and ends every open scan, whose next Step then returns false.
    ++FChanges;
    for (Scan* scan : FScans)
        scan->Kill();
}

std::string FileStore::KeyTable(int number) const
{
    return "k" + std::to_string(number);
}

std::string FileStore::SelectSql(int key, Seek seek) const
{
    // Address order: After and Before are strict bounds on ?1, and any other seek fetches address
    // ?1 exactly.
    if (key < 0) {
        switch (seek) {
        case Seek::First: return "SELECT addr, data FROM rec ORDER BY addr";
        case Seek::Last: return "SELECT addr, data FROM rec ORDER BY addr DESC";
        case Seek::After: return "SELECT addr, data FROM rec WHERE addr > ?1 ORDER BY addr";
        case Seek::Before: return "SELECT addr, data FROM rec WHERE addr < ?1 ORDER BY addr DESC";
        default: return "SELECT addr, data FROM rec WHERE addr = ?1";
        }
    }
    // LEFT JOIN keeps an entry whose record is missing, so Scan::Step sees NULL data and reports
    // damage instead of skipping it.
    const std::string from =
        "SELECT k.v, k.s, k.addr, r.data FROM " + KeyTable(key) + " k LEFT JOIN rec r ON r.addr = k.addr ";
    const char* up = "ORDER BY k.v, k.s";
    const char* down = "ORDER BY k.v DESC, k.s DESC";
    switch (seek) {
    case Seek::First: return from + up;
    case Seek::Last: return from + down;
    case Seek::Equal: return from + "WHERE k.v = ?1 " + up;
    case Seek::Greater: return from + "WHERE k.v > ?1 " + up;
    case Seek::GreaterOrEqual: return from + "WHERE k.v >= ?1 " + up;
    case Seek::Less: return from + "WHERE k.v < ?1 " + down;
    case Seek::LessOrEqual: return from + "WHERE k.v <= ?1 " + down;
    // Row-value comparison continues past one entry among duplicates: (v, s) > (?1, ?2) means a
    // larger image, or the same image with a larger sequence.
    case Seek::After: return from + "WHERE (k.v, k.s) > (?1, ?2) " + up;
    case Seek::Before: return from + "WHERE (k.v, k.s) < (?1, ?2) " + down;
    }
    // Reached only for a seek value outside the cases above.
    return from + up;
}

// ==== reading ===================================================================================

uint32_t FileStore::RecordCount()
{
    Borrowed q(*this, "SELECT record_count FROM meta WHERE id = 1");
    if (!q)
        return 0;
    const int rc = sqlite3_step(q.get());
    if (rc != SQLITE_ROW) {
        // A step that ends with no row means meta lost its row; StepFailed ignores DONE, so the
        // fault is noted here.
        if (!StepFailed(rc))
            NoteFault(stIoError);
        return 0;
    }
    return uint32_t(sqlite3_column_int64(q.get(), 0));
}

// A missing address returns false with no fault noted; a step error or a wrong-sized record notes
// one.
bool FileStore::Read(uint32_t addr, std::string& data)
{
    Borrowed q(*this, "SELECT data FROM rec WHERE addr = ?1");
    if (!q)
        return false;
    sqlite3_bind_int64(q.get(), 1, addr);
    if (const int rc = sqlite3_step(q.get()); rc != SQLITE_ROW) {
        StepFailed(rc);
        return false;
    }
    data = ColumnBlob(q.get(), 0);
    if (!RecordFits(data)) {
        NoteFault(stIoError);
        return false;
    }
    return true;
}

// Finds a record's entry in one key table; false when it has none there, as for a record whose
// image was not stored for that key.
bool FileStore::EntryOf(int key, uint32_t addr, std::string& value, int64_t& seq)
{
    Borrowed q(*this, "SELECT v, s FROM " + KeyTable(key) + " WHERE addr = ?1");
    if (!q)
        return false;
    sqlite3_bind_int64(q.get(), 1, addr);
    if (const int rc = sqlite3_step(q.get()); rc != SQLITE_ROW) {
        StepFailed(rc);
        return false;
    }
    value = ColumnBlob(q.get(), 0);
    seq = sqlite3_column_int64(q.get(), 1);
    return true;
}

namespace {

void BindFrom(sqlite3_stmt* stmt, int key, Seek seek, const Row& from)
{
    // First and Last take no parameters; address order binds the address, and key order binds the
    // image plus, for After and Before, the sequence.
    if (seek == Seek::First || seek == Seek::Last)
        return;
    if (key < 0) {
        sqlite3_bind_int64(stmt, 1, from.Addr);
        return;
    }
    BindBlob(stmt, 1, from.Value);
    if (seek == Seek::After || seek == Seek::Before)
        sqlite3_bind_int64(stmt, 2, from.Seq);
}

} // namespace

bool FileStore::Find(int key, Seek seek, const Row& from, Row& row)
{
    const std::string* sql = nullptr;
    sqlite3_stmt* stmt = Borrow(SelectSql(key, seek), &sql);
    if (!stmt)
        return false;
    // The Scan exists only to hand the statement back when this call ends; its one Step yields the
    // first matching row.
    Scan scan(this, stmt, sql, key, true);
    BindFrom(stmt, key, seek, from);
    return scan.Step(row);
}

std::unique_ptr<Scan> FileStore::OpenScan(int key, bool forward, const Row* from)
{
    // Without a start row the scan begins at one end; with one it continues strictly after or
    // before it, so the start row is not returned again.
    const Seek seek = from ? (forward ? Seek::After : Seek::Before) : (forward ? Seek::First : Seek::Last);
    const std::string* sql = nullptr;
    sqlite3_stmt* stmt = Borrow(SelectSql(key, seek), &sql);
    if (!stmt)
        return nullptr;
    if (from)
        BindFrom(stmt, key, seek, *from);
    return std::unique_ptr<Scan>(new Scan(this, stmt, sql, key, forward));
}

uint32_t FileStore::RankOf(int key, const Row& row)
{
    // Counts the rows before the given one in that order, which is its zero-based rank; e.g. with
    // addresses 3, 7 and 9 the rank of 9 is 2.
    const std::string sql = key < 0 ? std::string("SELECT count(*) FROM rec WHERE addr < ?1")
                                    : "SELECT count(*) FROM " + KeyTable(key) + " WHERE (v, s) < (?1, ?2)";
    Borrowed q(*this, sql);
    if (!q)
        return 0;
    // Seek::After binds both image and sequence, matching the two parameters of the key query.
    BindFrom(q.get(), key, Seek::After, row);
    if (const int rc = sqlite3_step(q.get()); rc != SQLITE_ROW) {
        StepFailed(rc);
        return 0;
    }
    return uint32_t(sqlite3_column_int64(q.get(), 0));
}

bool FileStore::RowAtRank(int key, uint32_t rank, Row& row)
{
    const std::string* sql = nullptr;
    // Rank 0 is the first row; ?9 keeps the offset clear of the parameters of other queries, and
    // the First query uses none.
    sqlite3_stmt* stmt = Borrow(SelectSql(key, Seek::First) + " LIMIT 1 OFFSET ?9", &sql);
    if (!stmt)
        return false;
    Scan scan(this, stmt, sql, key, true);
    sqlite3_bind_int64(stmt, 9, rank);
    return scan.Step(row);
}

// ==== writing ===================================================================================

int FileStore::BeginWrite(Client* client, bool& ownTransaction)
{
    ownTransaction = false;
    if (FReadOnlyFile)
        return stAccessDenied;
    // Another client's open transaction on this store blocks the write.
    if (FTransactionOwner && FTransactionOwner != client)
        return stRecordLocked;
    // Open scans stop before any table changes rather than read on over altered rows.
    KillScans();
    // Inside a client transaction the write joins it and is committed only when that transaction
    // ends; otherwise it gets its own IMMEDIATE transaction, which takes the write lock up front.
    if (client && client->InTransaction()) {
        if (int st = JoinTransaction(client))
            return st;
        return stOk;
    }
    // A failing BEGIN, e.g. another connection holding the write lock past the busy timeout, is
    // reported as record locked.
    if (!Exec("BEGIN IMMEDIATE;"))
        return stRecordLocked;
    ownTransaction = true;
    return stOk;
}

int FileStore::FinishWrite(bool ownTransaction, int status)
{
    // Joined writes are left for the client's transaction to settle; an own transaction commits on
    // success and rolls back on any failure, so a failed write leaves no partial rows.
    if (!ownTransaction)
        return status;
    if (status == stOk) {
        if (Exec("COMMIT;"))
            return stOk;
        // A failed commit becomes an I/O error and the transaction is rolled back.
        status = stIoError;
    }
    Exec("ROLLBACK;");
    return status;
}

int FileStore::JoinTransaction(Client* client)
{
    // The first write of a client transaction opens the SQLite transaction and registers this
    // store with the client, so ending the transaction reaches every store it touched.
    if (FTransactionOwner == client)
        return stOk;
    if (FTransactionOwner)
        return stRecordLocked;
    if (!Exec("BEGIN IMMEDIATE;"))
        return stRecordLocked;
    FTransactionOwner = client;
    client->AddTransactionStore(this);
    return stOk;
}

int FileStore::EndTransaction(bool commit)
{
    // The owner is cleared and scans are killed in either case; a failed commit is rolled back and
    // reported as end transaction error, while an abort reports success.
    FTransactionOwner = nullptr;
    KillScans();
    if (commit && Exec("COMMIT;"))
        return stOk;
    Exec("ROLLBACK;");
    return commit ? stEndTransactionError : stOk;
}

bool FileStore::LastValueOf(const KeyDef& key, std::string& record)
{
    Row none, row;
    // The last entry along the key is the record holding that key's highest value.
    if (!Find(key.Number, Seek::Last, none, row))
        return false;
    record = std::move(row.Data);
    return true;
}

// Only a field that is all zeros gets a value, the last value along the key plus one, read as a
// signed 2- or 4-byte integer from the first segment; e.g. a last value of 41 gives 42, an empty
// file gives 1.
int FileStore::FillAutoIncrement(std::string& data)
{
    for (const KeyDef& key : FKeys) {
        if (!key.IsAutoIncrement())
            continue;
        const Segment& seg = key.Segments.front();
        const size_t at = size_t(seg.Position) - 1;
        // A variable-length record shorter than the field is padded with zeros so the field can be
        // written.
        if (data.size() < at + seg.Length)
            data.resize(at + seg.Length, '\0');
        auto* bytes = reinterpret_cast<uint8_t*>(data.data() + at);
        bool zero = true;
        for (size_t i = 0; i < seg.Length; ++i)
            zero = zero && bytes[i] == 0;
        if (!zero)
            continue;
        int64_t next = 1;
        std::string last;
        if (LastValueOf(key, last) && last.size() >= at + seg.Length) {
            const auto* lb = reinterpret_cast<const uint8_t*>(last.data() + at);
            const int64_t value = seg.Length == 2 ? int64_t(int16_t(ReadU16(lb))) : int64_t(int32_t(ReadU32(lb)));
            next = value + 1;
        }
        // A value past the field's signed maximum, such as 32768 in two bytes, is refused as a
        // duplicate key.
        if ((seg.Length == 2 && next > INT16_MAX) || next > INT32_MAX)
            return stDuplicateKey;
        if (seg.Length == 2)
            WriteU16(bytes, uint16_t(next));
        else
            WriteU32(bytes, uint32_t(next));
    }
    return stOk;
}

bool FileStore::KeyImageExists(int key, const std::string& image, uint32_t exceptAddr)
{
    // Looks for the same image held by any other record; Update passes the record's own address so
    // its entry is ignored, Insert passes 0.
    Borrowed q(*this, "SELECT 1 FROM " + KeyTable(key) + " WHERE v = ?1 AND addr <> ?2 LIMIT 1");
    if (!q)
        return false;
    BindBlob(q.get(), 1, image);
    sqlite3_bind_int64(q.get(), 2, exceptAddr);
    return sqlite3_step(q.get()) == SQLITE_ROW;
}

int FileStore::ComputeKeys(std::string& data, std::vector<std::pair<bool, std::string>>& images, uint32_t selfAddr)
{
    // first is false when the record yields no entry for a key; a unique key whose image another
    // record holds stops with duplicate key before anything is written.
    images.assign(FKeys.size(), {false, std::string()});
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    for (size_t i = 0; i < FKeys.size(); ++i) {
        images[i].first = EncodeRecordKey(FKeys[i], bytes, data.size(), images[i].second);
        if (images[i].first && FKeys[i].Unique() && KeyImageExists(FKeys[i].Number, images[i].second, selfAddr))
            return stDuplicateKey;
    }
    return stOk;
}

int FileStore::InsertKeyEntry(const KeyDef& key, const std::string& image, uint32_t addr, int64_t& seqCounter)
{
    Borrowed q(*this, "INSERT INTO " + KeyTable(key.Number) + "(v, s, addr) VALUES(?1, ?2, ?3)");
    if (!q)
        return stIoError;
    BindBlob(q.get(), 1, image);
    // Unique keys all use sequence 0, so the (v, s) primary key itself rejects a second equal
    // image; duplicates take and advance the shared counter, keeping them in insertion order.
    sqlite3_bind_int64(q.get(), 2, key.Unique() ? 0 : seqCounter++);
    sqlite3_bind_int64(q.get(), 3, addr);
    const int rc = sqlite3_step(q.get());
    if (rc == SQLITE_CONSTRAINT)
        return stDuplicateKey;
    return rc == SQLITE_DONE ? stOk : stIoError;
}

namespace {

// One insert's copy of meta.next_addr and meta.next_seq, written back when the insert succeeds.
struct Counters
{
    int64_t NextAddr = 1;
    int64_t NextSeq = 1;
};

} // namespace

int FileStore::Insert(Client* client, std::string& data, uint32_t& addr)
{
    // A wrong size is refused before any transaction begins.
    if (VariableLength() ? data.size() < FRecordLength : data.size() != FRecordLength)
        return stDataBufferTooShort;
    bool own = false;
    if (int st = BeginWrite(client, own))
        return st;
    // All work runs in the lambda so every early return still passes through FinishWrite, which
    // rolls back an own transaction on failure.
    auto run = [&]() -> int {
        if (int st = FillAutoIncrement(data))
            return st;
        std::vector<std::pair<bool, std::string>> images;
        if (int st = ComputeKeys(data, images, 0))
            return st;
        Counters c;
        {
            Borrowed q(*this, "SELECT next_addr, next_seq FROM meta WHERE id = 1");
            if (!q || sqlite3_step(q.get()) != SQLITE_ROW)
                return stIoError;
            c.NextAddr = sqlite3_column_int64(q.get(), 0);
            c.NextSeq = sqlite3_column_int64(q.get(), 1);
        }
        // next_addr only grows, so a value past 32 bits means every address was handed out once;
        // the query picks the first unused address following a used one, or 1 when none is found.
        if (c.NextAddr > int64_t(UINT32_MAX)) {
            // The addresses ran out once; take the first free one.
            Borrowed q(*this, "SELECT coalesce((SELECT a.addr + 1 FROM rec a WHERE a.addr < 4294967295 AND NOT EXISTS"
                              " (SELECT 1 FROM rec b WHERE b.addr = a.addr + 1) ORDER BY a.addr LIMIT 1), 1)");
            if (!q || sqlite3_step(q.get()) != SQLITE_ROW)
                return stDiskFull;
            c.NextAddr = sqlite3_column_int64(q.get(), 0);
            std::string probe;
            // A result still out of range, or an address that turns out to be in use, means no
            // address is free.
            if (c.NextAddr > int64_t(UINT32_MAX) || Read(uint32_t(c.NextAddr), probe))
                return stDiskFull;
        }
        addr = uint32_t(c.NextAddr);
        if (int st = StepWithAddress("INSERT INTO rec(addr, data) VALUES(?1, ?2)", addr, &data))
            return st;
        for (size_t i = 0; i < FKeys.size(); ++i)
            if (images[i].first)
                if (int st = InsertKeyEntry(FKeys[i], images[i].second, addr, c.NextSeq))
                    return st;
        // Advances both counters and the record count inside the same transaction as the new rows.
        Borrowed q(*this, "UPDATE meta SET next_addr = ?1, next_seq = ?2, record_count = record_count + 1 WHERE id = 1");
        if (!q)
            return stIoError;
        sqlite3_bind_int64(q.get(), 1, c.NextAddr + 1);
        sqlite3_bind_int64(q.get(), 2, c.NextSeq);
        return sqlite3_step(q.get()) == SQLITE_DONE ? stOk : stIoError;
    };
    return FinishWrite(own, run());
}

int FileStore::Update(Client* client, uint32_t addr, std::string& data)
{
    if (VariableLength() ? data.size() < FRecordLength : data.size() != FRecordLength)
        return stDataBufferTooShort;
    std::string old;
    // The record must exist before the transaction starts; a missing one gives invalid
    // positioning.
    if (!Read(addr, old))
        return stInvalidPositioning;
    // A key not marked modifiable may not change its value.
    for (const KeyDef& key : FKeys)
        if (!key.Modifiable() && KeyValuesDiffer(key, old, data))
            return stModifiableKeyChanged;
    bool own = false;
    if (int st = BeginWrite(client, own))
        return st;
    auto run = [&]() -> int {
        std::vector<std::pair<bool, std::string>> images;
        // Passing addr keeps this record's own entries out of the duplicate test.
        if (int st = ComputeKeys(data, images, addr))
            return st;
        int64_t nextSeq = 0;
        {
            Borrowed q(*this, "SELECT next_seq FROM meta WHERE id = 1");
            if (!q || sqlite3_step(q.get()) != SQLITE_ROW)
                return stIoError;
            nextSeq = sqlite3_column_int64(q.get(), 0);
        }
        if (int st = StepWithAddress("UPDATE rec SET data = ?2 WHERE addr = ?1", addr, &data))
            return st;
        const int64_t seqBefore = nextSeq;
        for (size_t i = 0; i < FKeys.size(); ++i) {
            const KeyDef& key = FKeys[i];
            std::string oldImage;
            int64_t oldSeq = 0;
            const bool had = EntryOf(key.Number, addr, oldImage, oldSeq);
            // An unchanged key value keeps its place among its duplicates.
            if (had == images[i].first && (!had || oldImage == images[i].second))
                continue;
            // A changed entry is deleted and inserted anew, so a duplicate key gives it a fresh
            // sequence and moves it to the end of its equal images.
            if (had)
                if (int st = StepWithAddress("DELETE FROM " + KeyTable(key.Number) + " WHERE addr = ?1", addr))
                    return st;
            if (images[i].first)
                if (int st = InsertKeyEntry(key, images[i].second, addr, nextSeq))
                    return st;
        }
        // meta is written only when a duplicate sequence was used up.
        if (nextSeq == seqBefore)
            return stOk;
        Borrowed q(*this, "UPDATE meta SET next_seq = ?1 WHERE id = 1");
        if (!q)
            return stIoError;
        sqlite3_bind_int64(q.get(), 1, nextSeq);
        return sqlite3_step(q.get()) == SQLITE_DONE ? stOk : stIoError;
    };
    return FinishWrite(own, run());
}

int FileStore::Delete(Client* client, uint32_t addr)
{
    std::string old;
    if (!Read(addr, old))
        return stInvalidPositioning;
    bool own = false;
    if (int st = BeginWrite(client, own))
        return st;
    auto run = [&]() -> int {
        // Deletes the record and its entry from every key table; a key table with no entry for it
        // deletes nothing and still succeeds.
        std::vector<std::string> statements{"DELETE FROM rec WHERE addr = ?1"};
        for (const KeyDef& key : FKeys)
            statements.push_back("DELETE FROM " + KeyTable(key.Number) + " WHERE addr = ?1");
        for (const std::string& sql : statements)
            if (int st = StepWithAddress(sql, addr))
                return st;
        // The count drops inside the same transaction as the deletes.
        Borrowed q(*this, "UPDATE meta SET record_count = record_count - 1 WHERE id = 1");
        return q && sqlite3_step(q.get()) == SQLITE_DONE ? stOk : stIoError;
    };
    return FinishWrite(own, run());
}

int FileStore::SetOwner(const std::string& owner, int mode, Client* client)
{
    bool own = false;
    if (int st = BeginWrite(client, own))
        return st;
    // Runs inside the usual write transaction, so it also kills scans and respects another
    // client's transaction.
    Borrowed q(*this, "UPDATE meta SET owner = ?1, owner_mode = ?2 WHERE id = 1");
    int status = stIoError;
    if (q) {
        BindBlob(q.get(), 1, owner);
        sqlite3_bind_int(q.get(), 2, mode);
        status = sqlite3_step(q.get()) == SQLITE_DONE ? stOk : stIoError;
    }
    status = FinishWrite(own, status);
    // The cached owner and mode follow the stored values only when the write reported success.
    if (status == stOk) {
        FOwner = owner;
        FOwnerMode = mode;
    }
    return status;
}


} // namespace btr
