#pragma once
// What a report's ODBC connection string may not carry. Some drivers act on
// options of the string while they connect, before any statement of ours
// and whatever the session is told later: they run statements (psqlODBC's
// ConnSettings, A6), hand the server settings of their own (pqopt), load
// code (SQLite's LoadExt, a driver named by a file instead of an installed
// driver, a file DSN that names one) or write files (SQLite's Tracefile,
// psqlODBC's Logdir, Debug and CommLog, FreeTDS's DumpFile, the driver
// manager's SAVEFILE) or change the database file (SQLite's JournalMode,
// SyncPragma, NoTXN, and its creating a file that is missing).
// Report connections refuse such a string with a message naming the option.

#include <QString>

// Raises EDatabaseError naming the first such option of the ODBC string.
void RequireReportOdbcString(const QString& odbc);

// The string a report's connection opens: the same checks, and the SQLite
// driver told not to create a missing database file.
QString ReportOdbcString(const QString& odbc);
