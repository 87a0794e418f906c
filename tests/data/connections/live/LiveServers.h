#pragma once
// The servers the test run started (scripts/test-servers.sh) and the
// connection kinds the live tests run against them.

#include "data/connections/Connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace lm::test {

// A value of the servers' state file ("PG_PORT"...); raises a test failure
// (an exception) when the servers were not started.
QString ServerSetting(const QString& key);

// The connection settings of each live kind, SavePassword set.
std::unique_ptr<TConnection> LiveMySQL();
std::unique_ptr<TConnection> LivePostgre();
std::unique_ptr<TConnection> LiveFirebird();
// The ADO kind over the ODBC drivers for PostgreSQL and SQLite (a database
// file in the folder given).
std::unique_ptr<TConnection> LiveOdbcPostgre();
std::unique_ptr<TConnection> LiveOdbcSqlite(const QString& folder);

} // namespace lm::test
