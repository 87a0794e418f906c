#pragma once
// What a report's ODBC connection string may not carry. Some drivers act on
// options of the string while they connect, before any statement of ours
// and whatever the session is told later: they run statements (psqlODBC's
// ConnSettings, A6), hand the server settings of their own (pqopt), load
// code (SQLite's LoadExt, a driver named by a file instead of an installed
// driver, a file DSN that names one) or write files (SQLite's Tracefile,
// psqlODBC's Logdir, FreeTDS's DumpFile, the driver manager's SAVEFILE).
// Report connections refuse such a string with a message naming the option.

#include <QString>

// Raises EDatabaseError naming the first such option of the ODBC string.
void RequireReportOdbcString(const QString& odbc);
