#pragma once
// Named parameters (:Name) of an SQL text. The scanner skips quoted
// literals ('...', "...", `...`, [...]), line and block comments and "::"
// casts, so a colon inside them is no parameter. Parameters are bound as
// values, never pasted into the text.

#include <QString>
#include <QStringList>

#include <vector>

struct TSqlParamRef
{
    QString Name;   // without the colon
    int Pos = 0;    // position of the colon
    int Length = 0; // colon and name
};

// Every parameter reference of the text, in order.
std::vector<TSqlParamRef> ScanSqlParams(const QString& sql);
// The distinct parameter names, in order of first use (compared without
// regard to case).
QStringList SqlParamNames(const QString& sql);
// The text with each reference replaced by "?", and the name of each "?"
// in order, for drivers that bind by position.
QString SqlWithPositionalParams(const QString& sql, QStringList* names);
