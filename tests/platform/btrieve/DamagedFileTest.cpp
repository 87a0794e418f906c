// Damaged files: a page or row that fails its checks is a status error,
// never the end of the data or a record read from what was there before.

#include "ManagerFixture.h"

#include "platform/btrieve/RecordManager.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include <functional>
#include <random>

using namespace lm::test;
using namespace btr;

namespace {

constexpr uint16_t kItemLength = 12;

std::string ItemRecord(int id, const std::string& name)
{
    return I16(int16_t(id)) + Padded(name, 10);
}

// Runs SQL on a closed file, as a tool that edits it behind our back would.
void TamperWith(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The byte offset and size of the first page of a table of the file.
std::pair<qint64, int> RootPageOf(const std::string& path, const std::string& table)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = '"
                            + table + "'").c_str(),
                       -1, &stmt, nullptr);
    std::pair<qint64, int> page{-1, 0};
    if (sqlite3_step(stmt) == SQLITE_ROW)
        page = {(sqlite3_column_int64(stmt, 0) - 1) * sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 1)};
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return page;
}

// Overwrites a whole page with the same random bytes on every run.
void ScribbleOver(const std::string& path, std::pair<qint64, int> page)
{
    ASSERT_GT(page.first, 0);
    std::mt19937 random(8192);
    QByteArray noise(page.second, '\0');
    for (char& c : noise)
        c = char(random());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(page.first));
    ASSERT_EQ(file.write(noise), noise.size());
}

// The statuses of a walk: each record read, then the status that ended it.
std::vector<int> WalkStatuses(BtrFile& f, int8_t key)
{
    std::vector<int> seen;
    const uint16_t first = key < 0 ? opStepFirst : opGetFirst;
    const uint16_t next = key < 0 ? opStepNext : opGetNext;
    int st = f.Call(first, {}, key, kItemLength);
    for (int guard = 0; st == 0 && guard < 1000; ++guard) {
        seen.push_back(int16_t(ReadU16(f.Record.data())));
        st = f.Call(next, {}, key, kItemLength);
    }
    seen.push_back(-st);
    return seen;
}

} // namespace

TEST(BtrieveDamagedFile, DamageIsAStatusErrorWhereverItIsMet)
{
    const int records = 40;
    std::vector<int> all;
    for (int id = 1; id <= records; ++id)
        all.push_back(id);
    auto whole = all;
    whole.push_back(-stEndOfFile);

    const struct
    {
        const char* Name;
        std::function<void(const std::string&)> Damage;
        std::vector<int> Physical;   // ids read, then minus the status that ended the walk
        std::vector<int> ByKey;
        int Direct;                  // the status of a direct read of record 3
    } cases[] = {
        {"untouched", [](const std::string&) {}, whole, whole, stOk},
        {"record page scribbled", [](const std::string& p) { ScribbleOver(p, RootPageOf(p, "rec")); }, {-stIoError},
         {-stIoError}, stIoError},
        {"key page scribbled", [](const std::string& p) { ScribbleOver(p, RootPageOf(p, "k0")); }, whole, {-stIoError}, stOk},
        {"a record emptied", [](const std::string& p) { TamperWith(p, "UPDATE rec SET data = x'' WHERE addr = 3"); },
         {1, 2, -stIoError}, {1, 2, -stIoError}, stIoError},
        {"a record cut short",
         [](const std::string& p) { TamperWith(p, "UPDATE rec SET data = substr(data, 1, 5) WHERE addr = 3"); },
         {1, 2, -stIoError}, {1, 2, -stIoError}, stIoError},
        {"a key entry without its record", [](const std::string& p) { TamperWith(p, "DELETE FROM rec WHERE addr = 3"); },
         {}, {1, 2, -stIoError}, stInvalidRecordAddress},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        std::string path;
        {
            BtrFile f(dir, "items.btr", kItemLength, {{{1, 2, 0, dtInteger}}});
            path = f.Path;
            for (int id = 1; id <= records; ++id)
                ASSERT_EQ(f.Insert(ItemRecord(id, "item")), 0);
        }
        c.Damage(path);
        BtrFile f;
        f.Path = path;
        ASSERT_EQ(f.Open(), 0);
        if (!c.Physical.empty()) {
            EXPECT_EQ(WalkStatuses(f, -1), c.Physical);
        }
        EXPECT_EQ(WalkStatuses(f, 0), c.ByKey);
        EXPECT_EQ(f.Call(opGetDirect, I32(3), -1, kItemLength), c.Direct);
        // A damaged record hands back no bytes a caller could take for it.
        if (c.Direct == stIoError) {
            EXPECT_EQ(f.Length, 0u);
        }
    }
}

TEST(BtrieveDamagedFile, TablesReplacedOrMissingRefuseTheOpen)
{
    const struct
    {
        const char* Name;
        const char* Sql;
    } cases[] = {
        {"record table missing", "DROP TABLE rec;"},
        {"record table a view that never ends",
         "DROP TABLE rec; CREATE VIEW rec(addr, data) AS WITH RECURSIVE r(a) AS (SELECT 1 UNION ALL SELECT a + 1 FROM r)"
         " SELECT a, zeroblob(12) FROM r;"},
        {"key table missing", "DROP TABLE k0;"},
        {"layout table a view", "ALTER TABLE meta RENAME TO m; CREATE VIEW meta AS SELECT * FROM m;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        std::string path;
        {
            BtrFile f(dir, "items.btr", kItemLength, {{{1, 2, 0, dtInteger}}});
            path = f.Path;
            ASSERT_EQ(f.Insert(ItemRecord(1, "one")), 0);
        }
        TamperWith(path, c.Sql);
        BtrFile f;
        f.Path = path;
        EXPECT_EQ(f.Open(), stNotABtrieveFile);
        EXPECT_EQ(f.Call(opStepFirst, {}, -1, kItemLength), stFileNotOpen);
    }
}
