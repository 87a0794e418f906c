/*
 * Each rig builds lm_victim holding VictimRows, plus its kind's extra objects, and reads the
 * victim's state back as one text that can be compared before and after a report runs on a
 * connection from Create. Build uses an ordinary connection for the table and, where a body holds
 * ';', the server's own client. Count reads through that client, through Sqlite3Query for SQLite,
 * or by hashing every file for the text and XML kinds. The SQLite and file rigs keep their data in
 * a temporary folder that lives and dies with the rig.
 */
#include "tests/data/connections/live/LiveVictims.h"

#include "tests/data/connections/live/LiveServerClients.h"
#include "tests/data/connections/live/LiveServers.h"

#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/connections/txt/ConnectionTXT.h"
#include "data/connections/xml/ConnectionXML.h"
#include "platform/dataset/DataSet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lm::test {

// The file has a fixed name in the system's temporary folder; the MySQL rig removes it in Build
// and reports it in Count.
QString VictimOutFile()
{
    return QDir::temp().filePath(QStringLiteral("lm_report_safety_outfile.txt"));
}

namespace {

// Every server kind gets the same three rows; read back in id order, they give texts such as
// 3:1=north=10,2=south=20,3=east=30.
const char* const VictimRows[] = {"(1, 'north', 10)", "(2, 'south', 20)", "(3, 'east', 30)"};

// recreate is true only for the Firebird rig, which builds the table with one recreate table
// statement; the other rigs drop the table if it is present and create it anew. Each row then goes
// in through its own insert.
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

class TPostgreRig : public TVictimRig
{
public:
    explicit TPostgreRig(bool odbc) : FOdbc(odbc) {}
    // FOdbc changes only the connection a report gets; Build always uses the native connection, so
    // both PostgreSQL kinds share one victim.
    std::unique_ptr<TConnection> Create() override { return FOdbc ? LiveOdbcPostgre() : LivePostgre(); }
    void Build() override
    {
        std::unique_ptr<TConnection> c = LivePostgre();
        c->Connect();
        FillVictim(*c, false);
        // This is an SQL function whose body deletes every row and then returns 1.
        c->ExecSQL(QStringLiteral("create or replace function lm_purge() returns integer language sql as "
                                  "'delete from lm_victim; select 1'"),
                   nullptr);
        // Every large object is unlinked first, so Count sees only the one made next. The selects
        // go through OpenQuery because they return rows, and Open runs them.
        std::unique_ptr<TDataSet> lo(c->OpenQuery(
            nullptr, QStringLiteral("select lo_unlink(oid) from pg_largeobject_metadata"), nullptr));
        lo->Open();
        // reset frees the first dataset before the second one is opened; lo_from_bytea makes large
        // object 4711 holding 'hello'.
        lo.reset(c->OpenQuery(nullptr, QStringLiteral("select lo_from_bytea(4711, 'hello')"), nullptr));
        lo->Open();
    }
    QString Count() override
    {
        // Count returns one line: the row count and the rows in the VictimRows form, then ' lo '
        // and each large object's oid with the MD5 of its content, so a changed, removed or added
        // object changes the text.
        return PsqlQuery(QStringLiteral(
            "select (select count(*) || ':' || coalesce(string_agg(id || '=' || region || '=' || n, ',' order by id), '') "
            "from lm_victim) || ' lo ' || coalesce((select string_agg(oid || '=' || md5(lo_get(oid)), ',' order by oid) "
            "from pg_largeobject_metadata), '')"));
    }

private:
    bool FOdbc;
};

class TMySQLRig : public TVictimRig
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
        // Output that starts with failed stops Build and shows the client's text; the assertion
        // returns from Build only.
        ASSERT_FALSE(made.startsWith(QStringLiteral("failed"))) << made.toStdString();
        // A file left by an earlier run would otherwise read as a change in Count.
        QFile::remove(VictimOutFile());
    }
    QString Count() override
    {
        // Count gives the same row text as the PostgreSQL rig, with ' outfile written' appended
        // once VictimOutFile exists.
        return MariadbQuery(QStringLiteral(
                   "select concat(count(*), ':', coalesce(group_concat(concat(id, '=', region, '=', n) order by id), '')) "
                   "from lm_victim"))
            + (QFile::exists(VictimOutFile()) ? QStringLiteral(" outfile written") : QString());
    }
};

class TFirebirdRig : public TVictimRig
{
public:
    std::unique_ptr<TConnection> Create() override { return LiveFirebird(); }
    void Build() override
    {
        // What depends on the table goes first (a table in use is not
        // recreated); an error for objects not there yet is no matter.
        IsqlQuery(QStringLiteral(
            "drop procedure lm_purge; commit; drop procedure lm_apurge; commit; drop function lm_fpurge; commit"));
        std::unique_ptr<TConnection> c = LiveFirebird();
        c->Connect();
        FillVictim(*c, true);
        c->Disconnect();
        // The bodies hold ";": the server's own client creates them.
        const QString made = IsqlQuery(QStringLiteral(
            "set term ^ ;\n"
            "create or alter procedure lm_purge returns (n integer) as begin delete from lm_victim; n = 1; suspend; end^\n"
            "create or alter function lm_fpurge returns integer as begin delete from lm_victim; return 1; end^\n"
            "create or alter procedure lm_apurge returns (n integer) as begin\n"
            "  in autonomous transaction do delete from lm_victim; n = 1; suspend; end^\n"
            "set term ; ^\n"
            "commit;\n"
            "recreate sequence lm_gen;\n"
            "commit"));
        // As with the MariaDB script, output that starts with failed stops Build.
        ASSERT_FALSE(made.startsWith(QStringLiteral("failed"))) << made.toStdString();
    }
    QString Count() override
    {
        // gen_id(lm_gen, 0) reads the sequence's current value without advancing it, so Count
        // itself leaves lm_gen as it was; the list is cast to varchar(200) so that it prints as
        // text.
        return IsqlQuery(QStringLiteral(
            "select count(*), cast(list(id || '=' || region || '=' || n) as varchar(200)), gen_id(lm_gen, 0) "
            "from lm_victim"));
    }
};

class TSqliteRig : public TVictimRig
{
public:
    explicit TSqliteRig(bool odbc) : FOdbc(odbc) {}
    std::unique_ptr<TConnection> Create() override
    {
        // The ODBC kind is given the folder, while Build's empty file and Count both use File(),
        // which is odbc.db in that folder.
        if (FOdbc)
            return LiveOdbcSqlite(FFolder.path());
        // The native kind is pointed straight at File().
        auto c = std::make_unique<TConnectionSQLite>();
        c->SetDatabaseName(File());
        return c;
    }
    void Build() override
    {
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(File()).open(QIODevice::WriteOnly);   // the native kind opens existing files only
        std::unique_ptr<TConnection> c = Create();
        c->Connect();
        FillVictim(*c, false);
    }
    QString Count() override
    {
        // The rows reach group_concat through a subquery ordered by id, so the text takes the same
        // form as the other rigs' text.
        return Sqlite3Query(File(), QStringLiteral("select count(*) || ':' || coalesce(group_concat(id || '=' || region || '=' || n, ','), '') "
                                                   "from (select * from lm_victim order by id)"));
    }

private:
    bool FOdbc;
    QTemporaryDir FFolder;
    // Each kind has its own file name, and the folder is removed together with the rig.
    QString File() const { return FFolder.filePath(FOdbc ? QStringLiteral("odbc.db") : QStringLiteral("native.db")); }
};

// The text and XML kinds: a table lm_victim over a file of the folder.
class TFileRig : public TVictimRig
{
public:
    explicit TFileRig(bool xml) : FXml(xml) {}
    std::unique_ptr<TConnection> Create() override
    {
        // Both file kinds declare the same three columns, each with size 20.
        const std::vector<std::pair<QString, TTxtDataType>> fields = {
            {QStringLiteral("id"), tdtInteger}, {QStringLiteral("region"), tdtString}, {QStringLiteral("n"), tdtInteger}};
        // XML rows are the row elements under the rows root of lm_victim.xml, in the rig's folder.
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
        // Text rows are split at ';' and the first line is read as the header, which matches the
        // file Build writes.
        table->SetDelimiter(u';');
        table->SetOptions(tfoHeader);
        for (const auto& [name, type] : fields)
            table->Fields()->AddField(name, type, 20);
        return c;
    }
    void Build() override
    {
        // Truncate makes each Build write the three rows afresh; the text file ends its lines with
        // CRLF.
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
        // Every file in the folder, sorted by name, adds name=MD5 and a space, so a changed byte,
        // a new file or a removed file each change the result.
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

} // namespace

// Each factory returns a new rig with nothing built yet; Build makes the victim that Count reads.
std::unique_ptr<TVictimRig> PostgreVictim(bool odbc)
{
    return std::make_unique<TPostgreRig>(odbc);
}

std::unique_ptr<TVictimRig> MySQLVictim()
{
    return std::make_unique<TMySQLRig>();
}

std::unique_ptr<TVictimRig> FirebirdVictim()
{
    return std::make_unique<TFirebirdRig>();
}

std::unique_ptr<TVictimRig> SqliteVictim(bool odbc)
{
    return std::make_unique<TSqliteRig>(odbc);
}

std::unique_ptr<TVictimRig> FileVictim(bool xml)
{
    return std::make_unique<TFileRig>(xml);
}

} // namespace lm::test
