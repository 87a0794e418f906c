// LumariReportsViewer, the report viewer.

#include "data/batch/BatchMain.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // The batch switches are checked before any window exists.
    if (const std::optional<int> code = RunBatchIfRequested(argc, argv))
        return *code;

    // The viewer's main window comes here.
    std::printf("Usage: LumariReportsViewer /lm=<report file> /pdf=<PDF file> [/var:<name>=<value>]... [/log]\n");
    return 0;
}
