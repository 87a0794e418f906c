#include "data/batch/BatchMemory.h"

#include <malloc.h>

namespace {

// Blocks below this size come from the heap, where a freed one is reused;
// glibc's largest allowed value, above the PDF writer's page buffers.
constexpr int kHeapBlockLimit = 32 * 1024 * 1024;
// The free memory at the heap's end that stays in the process: more than the
// few page buffers a run has free at a time.
constexpr int kKeptFreeMemory = 256 * 1024 * 1024;

} // namespace

void KeepFreedMemoryForTheRun()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
#endif
}
