#pragma once
// How the batch run's process uses the C library's allocator.

// Keeps memory the run frees in the process for its next use instead of
// giving it back to the system at once. Qt's PDF writer takes two work
// buffers of 10 MB for every page it closes; glibc would return them to the
// system after each page and fault them in again for the next, which costs
// more than drawing the page. Only for a process that ends with the run: the
// setting cannot be undone.
void KeepFreedMemoryForTheRun();
