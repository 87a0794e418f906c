#pragma once
// The programs' first step: before any window exists, a command line with the
// batch switches runs the batch export headless and ends the program.
//
//     int main(int argc, char** argv)
//     {
//         if (const std::optional<int> code = RunBatchIfRequested(argc, argv))
//             return *code;
//         ... the program's windows ...
//     }

#include <optional>

// When the command line holds "/pdf=" and "/lm=": runs the export without a
// display (QT_QPA_PLATFORM=offscreen unless one is set) and returns the exit
// code: 0 when the PDF was written, 1 otherwise. Otherwise returns nothing
// and changes nothing.
std::optional<int> RunBatchIfRequested(int& argc, char** argv);

// The resolution the batch export measures pages in: that of a common
// printer, whatever printers the machine has, so a report gives the same PDF
// everywhere.
inline constexpr int kBatchReferenceDpi = 600;

// Pages the batch export keeps in memory while a report runs; the others wait
// in the page store's swap file, so a long report needs no more memory than a
// short one. (A report script may choose another window.)
inline constexpr int kBatchSwapPages = 32;
