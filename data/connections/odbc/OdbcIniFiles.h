#pragma once
// The driver manager's own files read the way unixODBC reads them: a data
// source's entry where the driver manager would look it up (the user's
// odbc.ini, then the system's) and the library an installed driver names.

#include <QString>

#include <utility>
#include <vector>

// One section's "name=value" lines in file order, names and values trimmed.
using TOdbcIniEntries = std::vector<std::pair<QString, QString>>;

// The entries of every section of that name (without regard to case) in the
// user's and the system's odbc.ini, the user's first. A name found in neither
// file falls back to the "Default" data source, as unixODBC does; empty when
// that is missing too.
std::vector<TOdbcIniEntries> OdbcDataSourceEntries(const QString& dataSource);
// The value of a name in the entries (without regard to case); empty when absent.
QString OdbcIniValue(const TOdbcIniEntries& entries, const QString& name);
// The library file odbcinst.ini gives for an installed driver; empty when the
// driver is not installed.
QString OdbcDriverLibrary(const QString& driverName);
// The value of a name in a section of the drivers' file (odbcinst.ini);
// empty when absent.
QString OdbcDriversFileValue(const QString& section, const QString& name);
// The same in any file read the driver manager's way.
QString OdbcIniFileValue(const QString& file, const QString& section, const QString& name);
// The installed driver whose library that file is; empty when none is.
QString OdbcDriverOfLibrary(const QString& library);
