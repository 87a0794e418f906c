// The check report queries pass before they reach a database: texts that
// each engine would read as a second statement or as a write are refused,
// whichever quoting and comment rules that engine follows.

#include "data/connections/QueryGuard.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct GuardCase
{
    const char* Sql;
    TStatementCheck Expected;
};

const char* Name(TStatementCheck check)
{
    switch (check) {
    case TStatementCheck::Query: return "Query";
    case TStatementCheck::NotAQuery: return "NotAQuery";
    case TStatementCheck::SeveralStatements: return "SeveralStatements";
    }
    return "?";
}

} // namespace

TEST(QueryGuard, ReadsEveryDialectBeforeAnythingRuns)
{
    using enum TStatementCheck;
    const GuardCase cases[] = {
        // queries, including texts that only look dangerous
        {"select * from orders where quantity >= :MinQuantity", Query},
        {"  SELECT 1;  ;\r\n", Query},
        {"select 1; -- the end; delete from t", Query},
        {"select 1 /* ; delete from t */", Query},
        {"select 'a;b', \"x;y\", 'it''s; delete from t' from t", Query},
        {"(select 1) union (select 2)", Query},
        {"with x as (select 1 a) select a from x", Query},
        {"select name from orders where status = 'deleted' or note like '%update%'", Query},
        {"select insert(name, 1, 2, 'x'), replace(name, 'a', 'b') from t", Query},
        {"select * from t for update", Query},
        {"select * from t for no key update", Query},
        {"select updated_on, deleted, into_stock from t", Query},
        {"values (1), (2)", Query},
        {"show tables", Query},
        {"", Query},
        // stacked statements
        {"select * from orders; delete from orders where quantity >= :MinQuantity", SeveralStatements},
        {"select 1;select 2", SeveralStatements},
        {"select 'x\\'; delete from t; -- '", SeveralStatements},    // one engine reads \' as an end
        {"select $$a$$; delete from t", SeveralStatements},
        {"select $a$ ; delete from t; select $a$", SeveralStatements},  // an identifier outside PostgreSQL
        {"select 1 /* /* */ ; delete from t; /* */", SeveralStatements}, // comments that nest or not
        {"select 1 --1; delete from t", SeveralStatements},             // MySQL: --1 is no comment
        {"select 1 # x\n; delete from t", SeveralStatements},
        {"select 1 /*! ; delete from t */", SeveralStatements},          // MySQL runs this comment
        {"select [a;b]; delete from t", SeveralStatements},
        // single statements that are not queries
        {"/* x */ delete from [customers]", NotAQuery},
        {"-- note\ndelete from t", NotAQuery},
        {"with x as (select 1) delete from customers", NotAQuery},
        {"with x as (delete from t returning *) select * from x", NotAQuery},
        {"replace into t values (1)", NotAQuery},
        {"attach database '/tmp/x.db' as x", NotAQuery},
        {"select * into copy_of_t from t", NotAQuery},
        {"select * from t into outfile '/tmp/t.txt'", NotAQuery},
        {"update t set a = 1", NotAQuery},
        {"insert into t values (1)", NotAQuery},
        {"merge into t using s on t.id = s.id when matched then delete", NotAQuery},
        {"drop table t", NotAQuery},
        {"create table t(a)", NotAQuery},
        {"exec p", NotAQuery},
        {"pragma user_version = 5", NotAQuery},
        {"select 1 /*! ,(delete) */", NotAQuery},
        {"select E'\\'' || (select 1) from t where 0=1 union select 1 from (delete from t returning 1) d", NotAQuery},
    };
    for (const GuardCase& c : cases) {
        const QString sql = QString::fromUtf8(c.Sql);
        EXPECT_STREQ(Name(CheckStatementText(sql)), Name(c.Expected)) << c.Sql;
        EXPECT_EQ(IsSingleQuery(sql), c.Expected == Query) << c.Sql;
        EXPECT_EQ(IsSingleStatement(sql), c.Expected != SeveralStatements) << c.Sql;
    }
}

TEST(QueryGuard, RefusalsSayWhatIsWrong)
{
    auto message = [](auto call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message([] { RequireSingleQuery(QStringLiteral("delete from t")); }),
              QStringLiteral("Only SELECT can be used in OpenQuery"));
    EXPECT_EQ(message([] { RequireSingleQuery(QStringLiteral("select 1; select 2")); }),
              QStringLiteral("Only one SQL statement can be run at a time"));
    EXPECT_EQ(message([] { RequireSingleStatement(QStringLiteral("create table t (a int); drop table u")); }),
              QStringLiteral("Only one SQL statement can be run at a time"));
    EXPECT_EQ(message([] { RequireSingleStatement(QStringLiteral("create table t (a int);")); }), QString());
}
