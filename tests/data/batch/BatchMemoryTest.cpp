// The batch run's allocator set-up, each case in a process of its own: the
// allocator's settings last as long as the process.

#include "data/batch/BatchMemory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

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

} // namespace

TEST(BatchMemory, ThePageBuffersOfTheRunStayInTheProcessOnceFreed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // a fresh allocator for each case
    EXPECT_EXIT(ClosePageBuffers(true), testing::ExitedWithCode(0), "");
    // Without the set-up they go back to the system at once.
    EXPECT_EXIT(ClosePageBuffers(false), testing::ExitedWithCode(1), "");
}
