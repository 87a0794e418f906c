#include "data/connections/SqlParams.h"

#include <gtest/gtest.h>

TEST(SqlParams, FindsNamesOutsideLiteralsCommentsAndCasts)
{
    struct Case
    {
        const char* sql;
        QStringList names;
    };
    const Case cases[] = {
        {"select * from t where a = :A and b = :b_2", {"A", "b_2"}},
        {"select ':x', \"col:y\", `z:w`, [q:r] from t where a = :real", {"real"}},
        {"select 'it''s :not' from t where a=:P", {"P"}},
        {"select a::text, b from t -- :comment\n where c = :C /* :block */", {"C"}},
        {"select * from t where a = :Year or b = :YEAR", {"Year", "YEAR"}},
        {"select 1:", {}},
        {"select ':unterminated", {}},
        {"select :1abc, :_u", {"1abc", "_u"}},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const TSqlParamRef& ref : ScanSqlParams(QString::fromUtf8(c.sql)))
            found << ref.Name;
        EXPECT_EQ(found, c.names) << c.sql;
    }
}

TEST(SqlParams, DistinctNamesIgnoreCase)
{
    EXPECT_EQ(SqlParamNames(QStringLiteral("where a=:Year or b=:YEAR or c=:Month")),
              (QStringList{QStringLiteral("Year"), QStringLiteral("Month")}));
}

TEST(SqlParams, PositionalTextReplacesOnlyParameters)
{
    QStringList names;
    const QString sql = SqlWithPositionalParams(
        QStringLiteral("select ':a', x::int from t where a=:A and b=:B -- :c"), &names);
    EXPECT_EQ(sql, QStringLiteral("select ':a', x::int from t where a=? and b=? -- :c"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}
