#pragma once
// The batch PDF export: started with "/lm=<report file>" and
// "/pdf=<target file>", a program loads the report, sets variables from
// "/var:<name>=<value>" switches, opens its queries, runs it and writes the
// PDF without showing any window; with "/log" a record of the run is
// appended to "lumarireports.log" beside the program.
//
// A relative report path is taken from the program's folder, a relative PDF
// path from the report's folder. Messages that would show a box go to
// standard error instead; the log keeps its own lines only.
//
// The PDF never replaces an input of the run: the report, a file it read
// (ini files, pictures, the page's background, tables), a database it holds
// open or a table file of its connections.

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

// The line a signal that ends a batch run leaves on standard error and in
// the log ("%1": the signal's name).
QString BatchStoppedLine();

// The first step of a batch run, before anything else: the handlers that end
// the run cleanly on a signal (with BatchStoppedLine on standard error), and
// the record of the files the run reads.
void PrepareBatchTermination();
