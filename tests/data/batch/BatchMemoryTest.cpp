// The batch run's allocator set-up, each case in a process of its own: the
// allocator's settings last as long as the process.

#include "data/batch/BatchMemory.h"
#include "platform/dataset/RowStore.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

constexpr size_t kPageBuffer = 10 * 1024 * 1024;

// What Qt's PDF writer does when it closes a page: two buffers of 10 MB
// taken, used and freed. Ends the process with 0 when the freed memory
// stayed in the process for the next page.
[[noreturn]] void ClosePageBuffers(bool prepared)
{
    if (prepared)
        KeepFreedMemoryForTheRun();
    // Called through pointers the compiler cannot see through, so it keeps
    // the blocks it would otherwise find unused.
    void* (*volatile allocate)(size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    void* in = allocate(kPageBuffer);
    void* out = allocate(kPageBuffer);
    std::memset(in, 1, kPageBuffer);
    std::memset(out, 2, kPageBuffer);
    release(out);
    release(in);
    const struct mallinfo2 info = mallinfo2();
    std::_Exit(info.fordblks >= 2 * kPageBuffer ? 0 : 1);
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

// A query result six times the row store's memory limit, fetched the way a
// dataset fetches: each row's values are built in small pieces that live a
// few rows beside the records. Ends the process with 0 when the memory it
// holds grew by no more than the store's limit and a few blocks: what the
// store evicts must not stay behind in the process.
[[noreturn]] void FetchSpillingResult()
{
    KeepFreedMemoryForTheRun();
    const long before = ResidentBytes();
    TRowStore store;
    std::deque<std::string> pieces;
    const std::string tail(40, 'r');
    int64_t appended = 0;
    for (int row = 0; appended < 6 * TRowStore::kDefaultMemoryLimit; ++row) {
        const std::string record = std::to_string(row) + tail;
        store.Append(record);
        appended += int64_t(record.size());
        pieces.push_back(std::string(24 + row % 64, 'v'));
        if (pieces.size() > 32)
            pieces.pop_front();
    }
    const long grown = ResidentBytes() - before;
    std::fprintf(stderr, "grown by %ld MB\n", grown >> 20);
    std::_Exit(grown <= TRowStore::kDefaultMemoryLimit + (8 << 20) ? 0 : 1);
}

} // namespace

TEST(BatchMemory, AQueryResultThatSpillsHoldsNoMoreThanTheRowStoresLimit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FetchSpillingResult(), testing::ExitedWithCode(0), "");
}

TEST(BatchMemory, ThePageBuffersOfTheRunStayInTheProcessOnceFreed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // a fresh allocator for each case
    EXPECT_EXIT(ClosePageBuffers(true), testing::ExitedWithCode(0), "");
    // Without the set-up they go back to the system at once.
    EXPECT_EXIT(ClosePageBuffers(false), testing::ExitedWithCode(1), "");
}
