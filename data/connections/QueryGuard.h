#pragma once
// The early check of every report query: one statement, and that statement
// a query. The text is read as the connection's own database reads it (its
// quotes, escapes, comment forms and names), so whatever that database takes
// for a string, a name or a comment is never taken for a statement, and a
// refusal names the word and where it stands.
//
// It refuses only what it can see for sure:
//   - a second statement (trailing ";", blanks and comments are no statement);
//   - a statement, or a part of a WITH, that does not start as a query
//     (SELECT, WITH, VALUES, TABLE, SHOW, DESCRIBE, DESC, after brackets);
//   - the clauses of a query that write: INTO where the database reserves it
//     (SELECT ... INTO), Firebird's generators (GEN_ID, NEXT VALUE FOR, which
//     no transaction undoes) and, on SQL Server, whose batches need no ";",
//     the words that start a statement;
//   - on PostgreSQL, calls of the usual functions whose effect outlives the
//     rolled-back read (lo_export, replication slots, pg_terminate_backend,
//     dblink, pg_file_write); only a login without those rights stops them all.
// The check is the friendly first line only: report connections keep the
// database itself from writing (read-only sessions, one statement per call,
// a transaction rolled back once the rows are read).
//
// The text a connection sends is the one statement checked: the text up to
// its last word, without trailing separators and comments.

#include <QString>

// How a database reads SQL text.
enum class TSqlDialect
{
    Standard,     // '...' strings, "..." names, -- and /* */ comments
    SQLite,       // also `...` and [...] names
    PostgreSQL,   // also E'...' with backslash escapes, $tag$...$tag$, nested /* */, non-ASCII names
    MySQL,        // backslash escapes, `...`, # and "-- " comments, /*! */ and /*M! */ run as code, non-ASCII names
    Firebird,     // also q'[...]' strings
    TransactSQL,  // also [...] names, @ and # names, nested /* */
    Oracle,       // also q'[...]' strings
    AnyOf,        // a database not known: every reading above must accept the text
};

enum class TStatementCheck
{
    Query,               // one statement, a query (or an empty text)
    NotAQuery,           // a statement that is not a query, or a query that writes
    SeveralStatements,   // more than one statement
};

struct TQueryCheck
{
    TStatementCheck Result = TStatementCheck::Query;
    QString Word;          // the refused word as written
    int Line = 0;          // where it stands, from 1
    int Column = 0;
    QString Statement;     // the text to send (for Query)
    QString Message() const;   // empty for Query
};

TQueryCheck CheckStatementText(const QString& sql, TSqlDialect dialect);

// The statement to send; raises Exception with the check's message for a
// text that is not one query.
QString RequireSingleQuery(const QString& sql, TSqlDialect dialect);
// The same for a text of one statement of any kind.
QString RequireSingleStatement(const QString& sql, TSqlDialect dialect);

extern const char* const NotAQueryMessage;          // "Only SELECT can be used in OpenQuery"
extern const char* const SeveralStatementsMessage;  // "Only one SQL statement can be run at a time"
