// The row store keeps records in memory up to its limit and the rest in a
// spill file that has no name in the folder.

#include "platform/dataset/RowStore.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string RowText(int i)
{
    // Records of varied length, some longer than a length byte can say.
    return "row " + std::to_string(i) + std::string(size_t(i % 300), char('a' + i % 26));
}

} // namespace

TEST(RowStore, RecordsComeBackInAnyOrderWhetherInMemoryOrSpilled)
{
    QTemporaryDir folder;
    TRowStore store(64 * 1024);
    store.SetSpillFolder(folder.path());
    std::vector<uint64_t> positions;
    for (int i = 0; i < 5000; ++i)
        positions.push_back(store.Append(RowText(i)));
    positions.push_back(store.Append(std::string()));
    positions.push_back(store.Append(std::string(200000, 'x'))); // larger than a block

    EXPECT_GT(store.SpilledBytes(), 0);
    EXPECT_LE(store.MemoryBytes(), 64 * 1024 + 200010); // the limit, and the block being written
    // The spill file has no name: nothing is left in the folder at any time.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());

    for (int i = 0; i < 5000; i += 7)
        ASSERT_EQ(store.Record(positions[size_t(i)]), RowText(i)) << i;
    for (int i = 4999; i >= 0; i -= 3)
        ASSERT_EQ(store.Record(positions[size_t(i)]), RowText(i)) << i;
    EXPECT_EQ(store.Record(positions[5000]), std::string());
    EXPECT_EQ(store.Record(positions[5001]), std::string(200000, 'x'));
    EXPECT_LE(store.MemoryBytes(), 64 * 1024 + 200010);
    // Each record leads to the one appended after it, across blocks and spills.
    for (size_t i = positions.size() - 1; i-- > 0;)
        ASSERT_EQ(store.NextPosition(positions[i]), positions[i + 1]) << i;
}

TEST(RowStore, ALargeResultComesBackFromBlocksReusedForOthers)
{
    // Beyond the default limit blocks are huge pages, and the memory of an
    // evicted block carries the next one written or read back.
    QTemporaryDir folder;
    TRowStore store;
    store.SetSpillFolder(folder.path());
    std::vector<uint64_t> positions;
    for (int i = 0; store.SpilledBytes() < 3 * TRowStore::kDefaultMemoryLimit; ++i)
        positions.push_back(store.Append(RowText(i)));
    const int rows = int(positions.size());
    for (int i = 0; i < rows; i += 101)
        ASSERT_EQ(store.Record(positions[size_t(i)]), RowText(i)) << i;
    for (int i = rows - 1; i >= 0; i -= 997)
        ASSERT_EQ(store.Record(positions[size_t(i)]), RowText(i)) << i;
    EXPECT_LE(store.MemoryBytes(), TRowStore::kDefaultMemoryLimit);
    EXPECT_EQ(store.NextPosition(positions[size_t(rows - 2)]), positions[size_t(rows - 1)]);
}

TEST(RowStore, SmallContentsNeverTouchTheDisk)
{
    QTemporaryDir folder;
    TRowStore store;
    store.SetSpillFolder(QStringLiteral("/nonexistent/folder")); // would fail if used
    const uint64_t a = store.Append("alpha");
    const uint64_t b = store.Append("beta");
    EXPECT_EQ(store.Record(b), "beta");
    EXPECT_EQ(store.Record(a), "alpha");
    EXPECT_EQ(store.SpilledBytes(), 0);
    store.Clear();
    EXPECT_EQ(store.MemoryBytes(), 0);
}

TEST(RowStore, AFolderThatCannotTakeTheSpillFileFailsClearly)
{
    TRowStore store(8 * 1024);
    store.SetSpillFolder(QStringLiteral("/nonexistent/folder"));
    try {
        for (int i = 0; i < 1000; ++i)
            store.Append(RowText(i));
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("/nonexistent/folder"))) << e.what();
    }
    EXPECT_THROW(store.Record(uint64_t(999) << 32), EInOutError); // no such record
}
