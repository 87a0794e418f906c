#pragma once
// The driver manager's system files as a report's connections read them:
// private copies with every log switch off. The drivers' file switches the
// driver manager's trace and psqlODBC's logs on for the whole process, where
// no connection string turns them off (Debian's psqlODBC has CommLog=1).

#include <QString>
#include <QStringList>

// Writes the drivers' file (named drivers in folder) and odbc.ini of folder
// into target as odbcinst.ini and odbc.ini, with Trace and TraceFile dropped
// and CommLog and Debug set to 0; a missing file is written empty.
void WriteQuietOdbcFiles(const QString& folder, const QString& drivers, const QString& target);

// Before the driver manager is called for a report: points ODBCSYSINI at
// quiet copies of the files it names now (ODBCINSTINI unset), in a folder of
// the process (0700, removed at exit) the write gate counts as the program's,
// and drops FreeTDS's TDSDUMP and TDSDUMPCONFIG from the environment. Copies
// again only when ODBCSYSINI was pointed elsewhere since.
void UseQuietOdbcFiles();

// The files the copies were made from and the copies; empty before the first.
QStringList QuietOdbcFileSources();
