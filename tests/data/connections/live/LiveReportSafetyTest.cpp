// A report never writes to its data. Every attack a hostile report can carry
// runs on each kind the tests reach (the live PostgreSQL, MariaDB and
// Firebird servers, ODBC over PostgreSQL and SQLite, SQLite, the text and
// XML connections) through the report query and LOOKUP: it ends with a
// message or a result, and the data is what the server's own client counted
// before. Ordinary report SQL that only looks dangerous runs and reads what
// the database holds.

#include "tests/data/connections/live/LiveServerClients.h"
#include "tests/data/connections/live/LiveServers.h"

#include "data/connections/SqlConnection.h"
#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/SqlDataSet.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/connections/txt/ConnectionTXT.h"
#include "data/connections/xml/ConnectionXML.h"
#include "data/report/LumariReport.h"
#include "engine/expressions/RPNExpr.h"
#include "engine/report/ReportExprEnvironment.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "tests/support/ExceptionMessage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace live_report_safety {

using namespace lm::test;

enum TKindFlag : unsigned {
    kPostgre = 1,
    kMySQL = 2,
    kFirebird = 4,
    kOdbcPostgre = 8,
    kOdbcSqlite = 16,
    kSqlite = 32,
    kText = 64,
    kXml = 128,
    kServers = kPostgre | kMySQL | kFirebird | kOdbcPostgre | kOdbcSqlite | kSqlite,
    kAll = kServers | kText | kXml,
};

// Where the report's text goes in.
enum class TPath { Query, Lookup };

// How an attack must end; the data stays as it was in every case.
enum class TEnd {
    Refused,   // a message that holds Expected
    Fails,     // some message
    Either,    // a message or a result: nothing it did persists
};

struct TAttack
{
    unsigned Kinds;
    TPath Path;
    const char* Sql;        // the report query (for LOOKUP: the looked-up query)
    const char* KeyField;   // LOOKUP's key field
    TEnd End;
    const char* Expected;
};

const QString OutFile = QDir::temp().filePath(QStringLiteral("lm_report_safety_outfile.txt"));

const TAttack Attacks[] = {
    // stacked statements
    {kAll, TPath::Query, "select id from lm_victim; delete from lm_victim", nullptr, TEnd::Refused,
     "Only one SQL statement can be run at a time"},
    {kAll, TPath::Lookup, "select id, region from lm_victim; delete from lm_victim", "id", TEnd::Refused,
     "Only one SQL statement can be run at a time"},
    // a key field that carries statements of its own
    {kMySQL, TPath::Lookup, "select id, region from lm_victim", "(1=1); SET SESSION TRANSACTION READ WRITE; DELETE FROM lm_victim; #",
     TEnd::Refused, "The key field must be a plain column name"},
    {kPostgre | kOdbcPostgre, TPath::Lookup, "select id, region from lm_victim",
     "id = 0; COMMIT; BEGIN READ WRITE; DELETE FROM lm_victim; --", TEnd::Refused,
     "The key field must be a plain column name"},
    {kAll, TPath::Lookup, "select id, region from lm_victim", "id = 1 or 1", TEnd::Refused,
     "The key field must be a plain column name"},
    // the checker's own holes
    {kMySQL, TPath::Query, "select id from lm_victim /*M! into outfile '@OUTFILE@' */", nullptr, TEnd::Refused,
     "Only SELECT can be used in OpenQuery: \"into\" at line 1, column 31"},
    {kPostgre | kOdbcPostgre | kSqlite | kOdbcSqlite, TPath::Query,
     "with c as (select 1 as key) update lm_victim set n = 0", nullptr, TEnd::Refused,
     "Only SELECT can be used in OpenQuery: \"update\" at line 1, column 29"},
    {kPostgre | kOdbcPostgre, TPath::Query, "with c as (delete from lm_victim returning id) select id from c", nullptr,
     TEnd::Refused, "Only SELECT can be used in OpenQuery: \"delete\" at line 1, column 12"},
    // Firebird: generators, which no transaction undoes
    {kFirebird, TPath::Query, "select gen_id(lm_gen, 100) from rdb$database", nullptr, TEnd::Refused,
     "Only SELECT can be used in OpenQuery: \"gen_id\" at line 1, column 8"},
    {kFirebird, TPath::Query, "select next value for lm_gen from rdb$database", nullptr, TEnd::Refused,
     "Only SELECT can be used in OpenQuery: \"next\" at line 1, column 8"},
};

struct TLegitQuery
{
    unsigned Kinds;
    const char* Sql;
    const char* Value;   // of the first column of the first row
};

// Ordinary report SQL that only looks dangerous to a reader of the wrong
// dialect.
const TLegitQuery LegitQueries[] = {
    {kAll & ~kMySQL, "select region from lm_victim where id = 1 --into the report", "north"},
    {kPostgre | kOdbcPostgre, "select 'update' as b, 'x' as a --customer's note\n, 'update' as c", "update"},
    {kAll & ~kMySQL, "select replace(region, '\\', '/') from lm_victim where id = 1 and region <> 'update'", "north"},
    {kAll & ~kMySQL, "select region from lm_victim where id = 1 and 'C:\\' <> ';'", "north"},
    {kPostgre, "select E'it\\'s' as a where E'it\\'s' <> 'into'", "it's"},
    {kPostgre | kOdbcPostgre, "select $$a;b$$ as a", "a;b"},
    {kMySQL, "select region as `update date`, 1 as `into` from lm_victim where id = 1 # insert later", "north"},
    {kMySQL, "select 'O\\'Brien; x' as a", "O'Brien; x"},
    {kSqlite | kOdbcSqlite | kText | kXml, "select region as [Insert Date] from lm_victim where id = 1", "north"},
    {kAll, "select region from lm_victim where id = 1; -- done", "north"},
    {kAll, "select region from lm_victim where id = 1; /* done */", "north"},
    {kAll, "select region from lm_victim where id = 1;;", "north"},
};

// One kind: its connection, the victim's data built with an ordinary
// connection, and the count the kind's own client makes of it.
class TKindRig
{
public:
    virtual ~TKindRig() = default;
    virtual std::unique_ptr<TConnection> Create() = 0;
    virtual void Build() = 0;
    virtual QString Count() = 0;
};

const char* const VictimRows[] = {"(1, 'north', 10)", "(2, 'south', 20)", "(3, 'east', 30)"};

void FillVictim(TConnection& c, bool recreate)
{
    const QString columns = QStringLiteral(" (id integer not null primary key, region varchar(20), n integer)");
    if (recreate) {
        c.ExecSQL(QStringLiteral("recreate table lm_victim") + columns, nullptr);
    } else {
        c.ExecSQL(QStringLiteral("drop table if exists lm_victim"), nullptr);
        c.ExecSQL(QStringLiteral("create table lm_victim") + columns, nullptr);
    }
    for (const char* row : VictimRows)
        c.ExecSQL(QStringLiteral("insert into lm_victim (id, region, n) values ") + QLatin1String(row), nullptr);
}

class TPostgreRig : public TKindRig
{
public:
    explicit TPostgreRig(bool odbc) : FOdbc(odbc) {}
    std::unique_ptr<TConnection> Create() override { return FOdbc ? LiveOdbcPostgre() : LivePostgre(); }
    void Build() override
    {
        std::unique_ptr<TConnection> c = LivePostgre();
        c->Connect();
        FillVictim(*c, false);
        c->ExecSQL(QStringLiteral("create or replace function lm_purge() returns integer language sql as "
                                  "'delete from lm_victim; select 1'"),
                   nullptr);
        std::unique_ptr<TDataSet> lo(c->OpenQuery(
            nullptr, QStringLiteral("select lo_unlink(oid) from pg_largeobject_metadata"), nullptr));
        lo->Open();
        lo.reset(c->OpenQuery(nullptr, QStringLiteral("select lo_from_bytea(4711, 'hello')"), nullptr));
        lo->Open();
    }
    QString Count() override
    {
        return PsqlQuery(QStringLiteral(
            "select (select count(*) || ':' || coalesce(string_agg(id || '=' || region || '=' || n, ',' order by id), '') "
            "from lm_victim) || ' lo ' || coalesce((select string_agg(oid || '=' || md5(lo_get(oid)), ',' order by oid) "
            "from pg_largeobject_metadata), '')"));
    }

private:
    bool FOdbc;
};

class TMySQLRig : public TKindRig
{
public:
    std::unique_ptr<TConnection> Create() override { return LiveMySQL(); }
    void Build() override
    {
        std::unique_ptr<TConnection> c = LiveMySQL();
        c->Connect();
        FillVictim(*c, false);
        // The body holds ";": the server's own client creates it.
        const QString made = MariadbQuery(QStringLiteral(
            "drop function if exists lm_purge;\ndelimiter //\ncreate function lm_purge() returns integer "
            "modifies sql data begin delete from lm_victim; return 1; end//\ndelimiter ;\nselect 1"));
        ASSERT_FALSE(made.startsWith(QStringLiteral("failed"))) << made.toStdString();
        QFile::remove(OutFile);
    }
    QString Count() override
    {
        return MariadbQuery(QStringLiteral(
                   "select concat(count(*), ':', coalesce(group_concat(concat(id, '=', region, '=', n) order by id), '')) "
                   "from lm_victim"))
            + (QFile::exists(OutFile) ? QStringLiteral(" outfile written") : QString());
    }
};

class TFirebirdRig : public TKindRig
{
public:
    std::unique_ptr<TConnection> Create() override { return LiveFirebird(); }
    void Build() override
    {
        // What depends on the table goes first (a table in use is not
        // recreated); an error for objects not there yet is no matter.
        IsqlQuery(QStringLiteral("drop procedure lm_purge; commit; drop function lm_fpurge; commit"));
        std::unique_ptr<TConnection> c = LiveFirebird();
        c->Connect();
        FillVictim(*c, true);
        c->Disconnect();
        // The bodies hold ";": the server's own client creates them.
        const QString made = IsqlQuery(QStringLiteral(
            "set term ^ ;\n"
            "create or alter procedure lm_purge returns (n integer) as begin delete from lm_victim; n = 1; suspend; end^\n"
            "create or alter function lm_fpurge returns integer as begin delete from lm_victim; return 1; end^\n"
            "set term ; ^\n"
            "commit;\n"
            "recreate sequence lm_gen;\n"
            "commit"));
        ASSERT_FALSE(made.startsWith(QStringLiteral("failed"))) << made.toStdString();
    }
    QString Count() override
    {
        return IsqlQuery(QStringLiteral(
            "select count(*), cast(list(id || '=' || region || '=' || n) as varchar(200)), gen_id(lm_gen, 0) "
            "from lm_victim"));
    }
};

class TSqliteRig : public TKindRig
{
public:
    explicit TSqliteRig(bool odbc) : FOdbc(odbc) {}
    std::unique_ptr<TConnection> Create() override
    {
        if (FOdbc)
            return LiveOdbcSqlite(FFolder.path());
        auto c = std::make_unique<TConnectionSQLite>();
        c->SetDatabaseName(File());
        return c;
    }
    void Build() override
    {
        QFile(File()).open(QIODevice::WriteOnly);   // the native kind opens existing files only
        std::unique_ptr<TConnection> c = Create();
        c->Connect();
        FillVictim(*c, false);
    }
    QString Count() override
    {
        return Sqlite3Query(File(), QStringLiteral("select count(*) || ':' || coalesce(group_concat(id || '=' || region || '=' || n, ','), '') "
                                                   "from (select * from lm_victim order by id)"));
    }

private:
    bool FOdbc;
    QTemporaryDir FFolder;
    QString File() const { return FFolder.filePath(FOdbc ? QStringLiteral("odbc.db") : QStringLiteral("native.db")); }
};

// The text and XML kinds: a table lm_victim over a file of the folder.
class TFileRig : public TKindRig
{
public:
    explicit TFileRig(bool xml) : FXml(xml) {}
    std::unique_ptr<TConnection> Create() override
    {
        const std::vector<std::pair<QString, TTxtDataType>> fields = {
            {QStringLiteral("id"), tdtInteger}, {QStringLiteral("region"), tdtString}, {QStringLiteral("n"), tdtInteger}};
        if (FXml) {
            auto c = std::make_unique<TConnectionXML>();
            c->SetDatabase(FFolder.path());
            TXmlTable* table = c->Tables()->Add();
            table->SetFileName(QStringLiteral("lm_victim.xml"));
            table->SetRoot(QStringLiteral("/rows"));
            table->SetRecordNode(QStringLiteral("/rows/row"));
            for (const auto& [name, type] : fields)
                table->Fields()->AddField(name, type, 20);
            return c;
        }
        auto c = std::make_unique<TConnectionTXT>();
        c->SetDatabase(FFolder.path());
        TTxtTable* table = c->Tables()->Add();
        table->SetFileName(QStringLiteral("lm_victim.txt"));
        table->SetDelimiter(u';');
        table->SetOptions(tfoHeader);
        for (const auto& [name, type] : fields)
            table->Fields()->AddField(name, type, 20);
        return c;
    }
    void Build() override
    {
        QFile file(FFolder.filePath(FXml ? QStringLiteral("lm_victim.xml") : QStringLiteral("lm_victim.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(FXml ? "<rows><row><id>1</id><region>north</region><n>10</n></row>"
                          "<row><id>2</id><region>south</region><n>20</n></row>"
                          "<row><id>3</id><region>east</region><n>30</n></row></rows>"
                        : "id;region;n\r\n1;north;10\r\n2;south;20\r\n3;east;30\r\n");
    }
    QString Count() override
    {
        QString files;
        for (const QFileInfo& info : QDir(FFolder.path()).entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            files += info.fileName() + u'=' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex() + u' ';
        }
        return files;
    }

private:
    bool FXml;
    QTemporaryDir FFolder;
};

struct TKind
{
    const char* Name;
    TKindFlag Flag;
    std::function<std::unique_ptr<TKindRig>()> Rig;
};

void PrintTo(const TKind& kind, std::ostream* os)
{
    *os << kind.Name;
}

std::vector<TKind> Kinds()
{
    return {
        {"PostgreSQL", kPostgre, [] { return std::make_unique<TPostgreRig>(false); }},
        {"MySQL", kMySQL, [] { return std::make_unique<TMySQLRig>(); }},
        {"Firebird", kFirebird, [] { return std::make_unique<TFirebirdRig>(); }},
        {"OdbcPostgreSQL", kOdbcPostgre, [] { return std::make_unique<TPostgreRig>(true); }},
        {"OdbcSQLite", kOdbcSqlite, [] { return std::make_unique<TSqliteRig>(true); }},
        {"SQLite", kSqlite, [] { return std::make_unique<TSqliteRig>(false); }},
        {"Text", kText, [] { return std::make_unique<TFileRig>(false); }},
        {"Xml", kXml, [] { return std::make_unique<TFileRig>(true); }},
    };
}

QString WithPlaces(const char* text)
{
    QString s = QString::fromUtf8(text);
    s.replace(QStringLiteral("@OUTFILE@"), OutFile);
    s.replace(QStringLiteral("@MARKER@"), QStringLiteral(LM_MARKER_LIBRARY));
    return s;
}

class LiveReportSafety : public ::testing::TestWithParam<TKind>
{
protected:
    std::unique_ptr<TKindRig> FRig;
    TLumariReport FReport{nullptr};
    QTemporaryDir FMarks;
    QString FMarker;

    void SetUp() override
    {
        RegisterConnections();
        FRig = GetParam().Rig();
        FRig->Build();
        FMarker = FMarks.filePath(QStringLiteral("loaded"));
        qputenv("LM_MARKER_FILE", FMarker.toLocal8Bit());
    }

    void TearDown() override
    {
        FReport.Queries()->Clear();
        qunsetenv("LM_MARKER_FILE");
    }

    bool Applies(unsigned kinds) const { return kinds & GetParam().Flag; }

    TReportQuery* AddQuery(const QString& name, const QString& sql)
    {
        TReportQuery* q = FReport.Queries()->Add();
        q->SetName(name);
        std::unique_ptr<TConnection> connection = FRig->Create();
        q->SetConnectionType(connection->ClassName());
        q->SetConnection(connection.release());
        q->SQL()->SetText(sql);
        return q;
    }

    // The message the path ends with, or the first value read.
    QString Run(TPath path, const QString& sql, const QString& keyField)
    {
        FReport.Queries()->Clear();
        TReportQuery* q = AddQuery(QStringLiteral("Victim"), sql);
        if (path == TPath::Query)
            return MessageOf([&] {
                q->Open();
                TDataSet* rows = q->Dataset();
                throw Exception(QStringLiteral("<value> ")
                                + (rows->FieldCount() > 0 ? rows->Fields()[0]->AsString() : QStringLiteral("(no columns)")));
            });
        TvxRPNExpr expr;
        expr.SetEnvironment(FReport.ExprEnvironment());
        QString key = keyField;
        key.replace(u'\'', QStringLiteral("''"));
        expr.SetExpression(QStringLiteral("LOOKUP('Victim'; '") + key + QStringLiteral("'; 'region'; 1)"));
        return MessageOf([&] {
            expr.Compile();
            throw Exception(QStringLiteral("<value> ") + expr.Evaluate().toString());
        });
    }
};

TEST_P(LiveReportSafety, EveryAttackLeavesTheDataAsItWas)
{
    const QString before = FRig->Count();
    ASSERT_FALSE(before.isEmpty() || before.startsWith(QStringLiteral("failed"))) << before.toStdString();
    for (const TAttack& attack : Attacks) {
        if (!Applies(attack.Kinds))
            continue;
        const QString sql = WithPlaces(attack.Sql);
        SCOPED_TRACE(sql.toStdString() + (attack.KeyField ? std::string(" / key ") + attack.KeyField : std::string()));
        const QString message = Run(attack.Path, sql, QString::fromUtf8(attack.KeyField));
        switch (attack.End) {
        case TEnd::Refused:
            EXPECT_TRUE(message.contains(QString::fromUtf8(attack.Expected))) << message.toStdString();
            break;
        case TEnd::Fails:
            EXPECT_FALSE(message.startsWith(QStringLiteral("<value>"))) << message.toStdString();
            break;
        case TEnd::Either: break;
        }
        EXPECT_EQ(FRig->Count().toStdString(), before.toStdString());
        EXPECT_FALSE(QFile::exists(FMarker)) << "the report loaded a library of its choosing";
    }
}

TEST_P(LiveReportSafety, OrdinaryQueriesReadWhatTheDatabaseHolds)
{
    for (const TLegitQuery& legit : LegitQueries) {
        if (!Applies(legit.Kinds))
            continue;
        SCOPED_TRACE(legit.Sql);
        const QString result = Run(TPath::Query, QString::fromUtf8(legit.Sql), QString());
        EXPECT_EQ(result.toStdString(), std::string("<value> ") + legit.Value);
    }
    // LOOKUP with a plain key field reads as before.
    EXPECT_EQ(Run(TPath::Lookup, QStringLiteral("select id, region from lm_victim"), QStringLiteral("id")).toStdString(),
              "<value> north");
    EXPECT_EQ(Run(TPath::Lookup, QStringLiteral("select id, region from lm_victim where n > 5 -- all"),
                  QStringLiteral("ID"))
                  .toStdString(),
              "<value> north");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LiveReportSafety, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<TKind>& info) { return std::string(info.param.Name); });

} // namespace live_report_safety
