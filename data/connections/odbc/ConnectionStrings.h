#pragma once
// Connection strings made of "name=value" parts joined by ";" (ADO and ODBC
// both write them). A value may be quoted with "...", '...' (a doubled
// quote stands for one) or ODBC's {...} (a doubled "}" stands for one); a
// ";" inside quotes belongs to the value.

#include <QString>

#include <vector>

struct TConnectionStringPart
{
    QString Name;    // trimmed
    QString Value;   // trimmed, quotes removed
    QString Text;    // the part as written, trimmed
};
using TConnectionStringParts = std::vector<TConnectionStringPart>;

// The parts in order; empty parts are left out.
TConnectionStringParts SplitConnectionString(const QString& text);
// The part of that name (without regard to case); nullptr when absent.
const TConnectionStringPart* FindConnectionStringPart(const TConnectionStringParts& parts, const QString& name);
// Its value; empty when absent.
QString ConnectionStringValue(const TConnectionStringParts& parts, const QString& name);

// One ODBC attribute "Name=Value"; the value goes in braces when it holds
// ";", "{", "}" or "=", or starts or ends with a blank, so that no value
// can add attributes of its own.
QString OdbcAttribute(const QString& name, const QString& value);
// The ODBC string with the attribute set (replaced in place, else added).
QString WithOdbcAttribute(const QString& odbc, const QString& name, const QString& value);
