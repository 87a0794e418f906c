/*
 * Checks the connection-string helpers. SplitConnectionString turns text into name/value parts,
 * ConnectionStringValue looks one part up by name, and OdbcAttribute and WithOdbcAttribute write
 * values back so that a value cannot add attributes of its own. The round trip through
 * OdbcAttribute and SplitConnectionString must return the original value.
 */
#include "data/connections/odbc/ConnectionStrings.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace connection_strings {

// Joins each part as Name|Value, so a whole split compares as one list and an empty value still
// shows.
QStringList Rendered(const TConnectionStringParts& parts)
{
    QStringList out;
    for (const TConnectionStringPart& p : parts)
        out << p.Name + u'|' + p.Value;
    return out;
}

TEST(ConnectionStrings, PartsRespectQuotesAndBraces)
{
    // In these cases spaces are trimmed and empty parts dropped, a doubled quote inside single
    // quotes and }} inside braces each stand for one character, and quotes inside an unquoted
    // value stay as they are.
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"a=1;b=2", {"a|1", "b|2"}},
        {" a = 1 ;; b=;", {"a|1", "b|"}},
        {"Extended Properties=\"Excel 8.0;HDR=Yes\";X=1",
         {"Extended Properties|Excel 8.0;HDR=Yes", "X|1"}},
        {"Password='it''s;secret';User ID=me", {"Password|it's;secret", "User ID|me"}},
        {"PWD={a;b}}c};UID=u", {"PWD|a;b}c", "UID|u"}},
        {"Data Source=C:\\x \"y\".mdb;Z=1", {"Data Source|C:\\x \"y\".mdb", "Z|1"}},   // quotes inside a value stay
        {"Password=\"\";Data Source=f", {"Password|", "Data Source|f"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Rendered(SplitConnectionString(QString::fromUtf8(text))), expected) << text;
    // The lookup ignores the case of the name; a name that is not there gives an empty QString.
    const auto parts = SplitConnectionString(QStringLiteral("Persist Security Info=True;provider=x"));
    EXPECT_EQ(ConnectionStringValue(parts, QStringLiteral("PROVIDER")), QStringLiteral("x"));
    EXPECT_EQ(ConnectionStringValue(parts, QStringLiteral("Mode")), QString());
}

TEST(ConnectionStrings, OdbcValuesCannotAddAttributes)
{
    EXPECT_EQ(OdbcAttribute(QStringLiteral("PWD"), QStringLiteral("plain")), QStringLiteral("PWD=plain"));
    // A value with ';' is wrapped in braces and each '}' in it is doubled, so x;Driver={Evil}
    // stays one PWD value.
    EXPECT_EQ(OdbcAttribute(QStringLiteral("PWD"), QStringLiteral("x;Driver={Evil}")), QStringLiteral("PWD={x;Driver={Evil}}}"));
    // A leading space is braced too, so it survives the trimming that the split does.
    EXPECT_EQ(OdbcAttribute(QStringLiteral("UID"), QStringLiteral(" padded")), QStringLiteral("UID={ padded}"));
    // What the braces hide reads back as the value.
    const auto parts = SplitConnectionString(OdbcAttribute(QStringLiteral("PWD"), QStringLiteral("a}b;c")) + QStringLiteral(";X=1"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Value, QStringLiteral("a}b;c"));

    // An existing attribute is replaced in place, whatever its case, and written with the given
    // name; a new attribute is appended, and the result always ends with ';'.
    EXPECT_EQ(WithOdbcAttribute(QStringLiteral("DSN=x;uid=a;PWD=b"), QStringLiteral("UID"), QStringLiteral("c")),
              QStringLiteral("DSN=x;UID=c;PWD=b;"));
    EXPECT_EQ(WithOdbcAttribute(QStringLiteral("DSN=x"), QStringLiteral("PWD"), QStringLiteral("p;q")),
              QStringLiteral("DSN=x;PWD={p;q};"));
}

} // namespace connection_strings
