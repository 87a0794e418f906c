#pragma once
// The batch PDF export: started with "/lm=<report file>" and
// "/pdf=<target file>", a program loads the report, sets variables from
// "/var:<name>=<value>" switches, opens its queries, runs it and writes the
// PDF without showing any window; with "/log" a record of the run is
// appended to "lumarireports.log" beside the program.
//
// Relative paths are taken from the program's folder. Messages that would
// show a box go to standard error instead; the log keeps its own lines only.

#include <QString>

// True when one command-line parameter begins with "/pdf=" and one with
// "/lm=" (either case; parameter 0 included).
bool IsBatchExport();

// Runs the export over the command line (CommandLineParams). Returns true
// only when the PDF was written; every failure is logged (with "/log") and
// echoed to standard error, and the function returns normally.
bool RunBatchExport();

// Whether the batch log is open (only after it opened).
bool BatchLogEnabled();
