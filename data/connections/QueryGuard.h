#pragma once
// The check every report query passes before it reaches a database: one
// statement, and that statement a query. It reads the text as each dialect
// the connection kinds speak would (quotes, escapes, comment forms, dollar
// quotes, bracket names) and refuses when any reading finds a second
// statement or a statement that changes data, so a text that one engine
// splits differently from another cannot slip a write past it.
//
// A query begins with SELECT, WITH, VALUES, TABLE, SHOW, DESCRIBE or DESC
// (after opening brackets) and holds no INSERT, UPDATE, DELETE, MERGE or
// INTO anywhere (a data-changing WITH, SELECT ... INTO); FOR UPDATE and the
// functions INSERT(...) and REPLACE(...) are queries. Trailing semicolons and
// comments count for nothing.
//
// The file connections' SQL engine calls the same functions.

#include <QString>

enum class TStatementCheck
{
    Query,               // one statement, a query (or an empty text)
    NotAQuery,           // one statement that is not a query
    SeveralStatements,   // more than one statement
};

TStatementCheck CheckStatementText(const QString& sql);

// True for Query.
bool IsSingleQuery(const QString& sql);
// True when no reading finds a second statement (any kind of statement).
bool IsSingleStatement(const QString& sql);

// Raise Exception with NotAQueryMessage or SeveralStatementsMessage.
void RequireSingleQuery(const QString& sql);
// Raises SeveralStatementsMessage for stacked statements of any kind.
void RequireSingleStatement(const QString& sql);

extern const char* const NotAQueryMessage;          // "Only SELECT can be used in OpenQuery"
extern const char* const SeveralStatementsMessage;  // "Only one SQL statement can be run at a time"
