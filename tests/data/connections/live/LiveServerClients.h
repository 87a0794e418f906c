#pragma once
// The servers' own command-line clients, for counting what a table holds
// without going through the connection kinds under test.

#include <QString>

namespace lm::test {

// The output of a query (or a script: the client reads it as its input, so
// MariaDB's DELIMITER and Firebird's SET TERM work), run by the named
// client, trimmed; a failed run gives its error output behind "failed: ".
QString PsqlQuery(const QString& sql);
QString MariadbQuery(const QString& sql);
QString IsqlQuery(const QString& sql);
QString Sqlite3Query(const QString& file, const QString& sql);

} // namespace lm::test
