// The built program's batch export of a report whose queries reach every
// live kind: the PDF shows their rows, and a query that would need a login
// is logged as not opened while the others print.

#include "tests/data/connections/live/LiveServers.h"
#include "tests/data/connections/live/LiveServerClients.h"
#include "tests/data/connections/live/LiveVictims.h"

#include "PdfTools.h"
#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/ib/ConnectionIB.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/mysql/ConnectionMySQL.h"
#include "data/connections/postgre/ConnectionPostgre.h"
#include "data/report/LumariReport.h"
#include "engine/datasets/Variables.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/streaming/ComponentText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

namespace live_batch {

using namespace lm::test;

// A loop band over the query that prints its "label" column.
QStringList LoopBandLines(int index, const QString& query)
{
    // The index makes the band and label names unique and puts each band 10 units below the last.
    // For example, index 2 gives Band2 at Top 20 holding Label2.
    const QString n = QString::number(index);
    // The label prints the query's label field, so every query given a band this way must name its
    // column label. The query name also appears quoted as the band's Dataset.
    return {QStringLiteral("  object Band") + n + QStringLiteral(": TvxrBand"),
            QStringLiteral("    Top = ") + QString::number(index * 10),
            QStringLiteral("    MMHeight = 50"),
            QStringLiteral("    BandType = btLoop"),
            QStringLiteral("    Dataset = '") + query + u'\'',
            QStringLiteral("    object Label") + n + QStringLiteral(": TvxrExprLabel"),
            QStringLiteral("      MMLeft = 0"),
            QStringLiteral("      MMTop = 0"),
            QStringLiteral("      MMWidth = 1500"),
            QStringLiteral("      MMHeight = 45"),
            QStringLiteral("      AutoSize = False"),
            QStringLiteral("      Expression = '[") + query + QStringLiteral(".label]'"),
            QStringLiteral("    end"),
            QStringLiteral("  end")};
}

// Adds the query "Q" over a copy of the connection settings.
TReportQuery* AddQuery(TLumariReport& report, const QString& connectionType, const TPersistent* settings, const QString& sql)
{
    // Each call adds a new query named Q, which WriteOneQueryReport relies on. Without settings,
    // the query keeps the connection defaults of its type.
    TReportQuery* query = report.Queries()->Add();
    query->SetName(QStringLiteral("Q"));
    query->SetConnectionType(connectionType);
    // Only a non-null settings object is assigned, so a caller may pass null and rely on those
    // defaults.
    if (settings)
        query->Connection()->Assign(settings);
    query->SQL()->SetText(sql);
    return query;
}

// Gives a report of the one query "Q" a page with one loop band over it
// and writes the report to the file.
bool WriteOneQueryReport(TLumariReport& report, const QString& file)
{
    // The page is component text as the report loader reads it: a form holding a page, the band
    // lines indented one more level, and two closing ends.
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage")};
    for (const QString& line : LoopBandLines(1, QStringLiteral("Q")))
        page << QStringLiteral("  ") + line;
    page << QStringLiteral("  end") << QStringLiteral("end");
    // The lines are joined with CR LF before they become the page text.
    report.Page()->SetText(page.join(QStringLiteral("\r\n")));
    QFile f(file);
    // Returns false when the file can't be opened or the write returns a negative count. Truncate
    // drops a report left by an earlier pass over the same file.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(ComponentTextToBytes(ComponentToText(&report))) >= 0;
}

// Fills lm_batch with two rows labelled by kind. Kind MySQLRows, for example, gives "MySQLRows row
// 1" and "MySQLRows row 2", the texts the batch test looks for in the PDF.
void FillBatchTable(TConnection& c, const QString& kind, bool recreate)
{
    c.Connect();
    const QString columns = QStringLiteral(" (id integer not null primary key, label varchar(40))");
    // With recreate, one recreate table statement replaces the table. Otherwise the table is
    // dropped if it exists and then created again.
    if (recreate) {
        c.ExecSQL(QStringLiteral("recreate table lm_batch") + columns, nullptr);
    } else {
        c.ExecSQL(QStringLiteral("drop table if exists lm_batch"), nullptr);
        c.ExecSQL(QStringLiteral("create table lm_batch") + columns, nullptr);
    }
    for (int i = 1; i <= 2; ++i) {
        TLumariParams row;
        AddLumariParam(row, QStringLiteral("Id"), i);
        AddLumariParam(row, QStringLiteral("Label"), QString(kind + QStringLiteral(" row ") + QString::number(i)));
        // The values go through the :Id and :Label parameters, so one insert text serves every
        // kind.
        c.ExecSQL(QStringLiteral("insert into lm_batch (id, label) values (:Id, :Label)"), &row);
    }
    // The connection is closed again, so the built program opens the table on its own.
    c.Disconnect();
}

// Writes the report and runs the built program on it in a folder of its
// own; the PDF's text.
QString PrintedText(TLumariReport& report, const QString& folder)
{
    // Every failure comes back as marker text rather than as an error, so the caller's contains
    // checks fail and print what went wrong.
    const QString reportFile = folder + QStringLiteral("/report.lm");
    QFile f(reportFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(ComponentTextToBytes(ComponentToText(&report))) < 0)
        return QStringLiteral("<report not written>");
    f.close();
    const QString pdf = folder + QStringLiteral("/report.pdf");
    QProcess p;
    p.setWorkingDirectory(folder);
    // The program runs with the report's folder as working directory; /lm names the report and
    // /pdf the output file.
    p.start(QStringLiteral(LM_DESIGNER_EXE), {QStringLiteral("/lm=") + reportFile, QStringLiteral("/pdf=") + pdf});
    // The wait is at most two minutes. A timeout or a nonzero exit returns the marker followed by
    // the program's standard error.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("<the run failed> ") + QString::fromLocal8Bit(p.readAllStandardError());
    // The text is extracted from the finished PDF by the pdftools helper.
    return pdftools::PdfText(pdf);
}

TEST(LiveBatch, TimeColumnsPrintAsTimesInExpressionLabels)
{
    // Every test here calls RegisterConnections before naming connection types by string in
    // SetConnectionType.
    RegisterConnections();
    QTemporaryDir folder;
    struct Source
    {
        QString Query;
        QString Type;
        std::unique_ptr<TConnection> Connection;
        QString Sql;
        QString Printed;
    };
    std::vector<Source> sources;
    // Each source pairs its SQL with the text its label must print. For example, time '12:34:56'
    // must appear as 12:34:56 PM.
    sources.push_back({QStringLiteral("PgTime"), QStringLiteral("TConnectionPostgre"), LivePostgre(),
                       QStringLiteral("select time '12:34:56' as label"), QStringLiteral("12:34:56 PM")});
    // The zoned value 13:02:03+02 must print as 1:02:03 PM, so the offset is dropped, not applied
    // to the clock time.
    sources.push_back({QStringLiteral("PgZoned"), QStringLiteral("TConnectionPostgre"), LivePostgre(),
                       QStringLiteral("select timetz '13:02:03+02' as label"), QStringLiteral("1:02:03 PM")});
    sources.push_back({QStringLiteral("MySQLTime"), QStringLiteral("TConnectionMySQL"), LiveMySQL(),
                       QStringLiteral("select cast('14:03:04' as time) as label"), QStringLiteral("2:03:04 PM")});
    // Firebird needs a FROM clause, so the cast reads from rdb$database.
    sources.push_back({QStringLiteral("FirebirdTime"), QStringLiteral("TConnectionIB"), LiveFirebird(),
                       QStringLiteral("select cast('15:04:05' as time) as label from rdb$database"),
                       QStringLiteral("3:04:05 PM")});
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage")};
    int index = 0;
    // Each source adds one query and one band, with the band index counting up from 1.
    for (Source& s : sources) {
        TReportQuery* query = report.Queries()->Add();
        query->SetName(s.Query);
        query->SetConnectionType(s.Type);
        // The query's own connection takes the live settings through Assign, while the Source
        // keeps the live connection alive until the test ends.
        query->Connection()->Assign(s.Connection.get());
        query->SQL()->SetText(s.Sql);
        for (const QString& line : LoopBandLines(++index, s.Query))
            page << QStringLiteral("  ") + line;
    }
    page << QStringLiteral("  end") << QStringLiteral("end");
    report.Page()->SetText(page.join(QStringLiteral("\r\n")));

    const QString text = PrintedText(report, folder.path());
    for (const Source& s : sources)
        EXPECT_TRUE(text.contains(s.Printed)) << s.Query.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("1899"))) << text.toStdString();
}

TEST(LiveBatch, TheProgramPrintsTheRowsOfEveryLiveKind)
{
    RegisterConnections();
    QTemporaryDir root;
    // bin holds only the program, so its log is looked for at bin/lumarireports.log. reports holds
    // the report and the PDF, and is handed to the SQLite source.
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString reports = root.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(reports));
    const QString program = bin + QStringLiteral("/LumariReports");
    // A hard link is tried first and a copy only if linking fails. Either way the binary runs as
    // LumariReports from bin.
    ASSERT_TRUE(::link(LM_DESIGNER_EXE, QFile::encodeName(program).constData()) == 0
                || QFile::copy(QStringLiteral(LM_DESIGNER_EXE), program));

    struct Source
    {
        QString Query;
        QString Type;
        std::unique_ptr<TConnection> Connection;
        bool Recreate;
    };
    std::vector<Source> sources;
    sources.push_back({QStringLiteral("MySQLRows"), QStringLiteral("TConnectionMySQL"), LiveMySQL(), false});
    // The Firebird source is filled with recreate table, and the other three with drop and create.
    sources.push_back({QStringLiteral("FirebirdRows"), QStringLiteral("TConnectionIB"), LiveFirebird(), true});
    sources.push_back({QStringLiteral("PostgreRows"), QStringLiteral("TConnectionPostgre"), LivePostgre(), false});
    sources.push_back({QStringLiteral("OdbcRows"), QStringLiteral("TConnectionADO"), LiveOdbcSqlite(reports), false});
    for (Source& s : sources)
        FillBatchTable(*s.Connection, s.Query, s.Recreate);
    // The report names the SQLite file by the report's folder.
    ObjectCast<TConnectionADO>(sources.back().Connection.get())
        ->SetConnectionString(QStringLiteral("Driver={SQLite3};Database=%ReportFolder%/odbc.db;Persist Security Info=True"));

    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage")};
    int index = 0;
    // All queries read the same SQL, so the printed rows differ only by the labels each source
    // stored.
    auto addQuery = [&](const QString& name, const QString& type, TConnection* settings) {
        TReportQuery* query = report.Queries()->Add();
        query->SetName(name);
        query->SetConnectionType(type);
        query->Connection()->Assign(settings);
        query->SQL()->SetText(QStringLiteral("select label from lm_batch order by id"));
    };
    for (Source& s : sources) {
        addQuery(s.Query, s.Type, s.Connection.get());
        for (const QString& line : LoopBandLines(++index, s.Query))
            page << QStringLiteral("  ") + line;
    }
    // A query that needs a login is not opened; the report prints without it.
    auto noLogin = LiveMySQL();
    // With SavePassword off, the query has no saved password. It gets no band, so the report can
    // still print the other four.
    ObjectCast<TConnectionMySQL>(noLogin.get())->SetSavePassword(false);
    addQuery(QStringLiteral("NoLogin"), QStringLiteral("TConnectionMySQL"), noLogin.get());
    page << QStringLiteral("  end") << QStringLiteral("end");
    report.Page()->SetText(page.join(QStringLiteral("\r\n")));
    // The report is written under reports, the folder the %ReportFolder% mark in the SQLite string
    // is to resolve to.
    const QString reportFile = reports + QStringLiteral("/live.lm");
    {
        QFile f(reportFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ComponentTextToBytes(ComponentToText(&report)));
    }

    const QString pdf = reports + QStringLiteral("/live.pdf");
    QProcess p;
    p.setWorkingDirectory(root.path());
    // /log asks the program to write the log that is read after the run.
    p.start(program, {QStringLiteral("/lm=") + reportFile, QStringLiteral("/pdf=") + pdf, QStringLiteral("/log")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString text = pdftools::PdfText(pdf);
    // Each of the four sources must print both of its rows, eight texts in all.
    for (const Source& s : sources)
        for (int i = 1; i <= 2; ++i)
            EXPECT_TRUE(text.contains(s.Query + QStringLiteral(" row ") + QString::number(i))) << text.toStdString();

    QFile log(bin + QStringLiteral("/lumarireports.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromLatin1(log.readAll());
    // The expected log line names the query, the database, the server and its port, and why no
    // login was asked.
    EXPECT_TRUE(logText.contains(QStringLiteral("Can't open dataset NoLogin: testdb on 127.0.0.1:")
                                 + ServerSetting(QStringLiteral("MYSQL_PORT"))
                                 + QStringLiteral(": the password is not saved and no login can be asked in this run.")))
        << logText.toStdString();
}

// A Firebird database named through an alias of the server's databases.conf
// or an inet:// address is the file the server opened: the PDF never
// replaces it, however the report names it.
TEST(LiveBatch, APdfNeverReplacesAFirebirdDatabaseNamedThroughAnAliasOrAnAddress)
{
    RegisterConnections();
    const QString port = ServerSetting(QStringLiteral("FB_PORT"));
    const QString data = QFileInfo(ServerSetting(QStringLiteral("FB_DATABASE"))).absolutePath();
    const QString victim = data + QStringLiteral("/lm_pdf_victim.fdb");
    // A file left by an earlier run is removed, so the create statement can make it anew.
    QFile::remove(victim);
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write(QStringLiteral("create database '127.0.0.1/%1:%2' user '%3' password '%4'; commit;\n")
                   .arg(port, victim, ServerSetting(QStringLiteral("FB_USER")), ServerSetting(QStringLiteral("FB_PASSWORD")))
                   .toLocal8Bit());
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    // The database file must exist before the report runs; if it does not, isql's error output is
    // shown.
    ASSERT_TRUE(QFileInfo(victim).isFile()) << isql.readAllStandardError().toStdString();
    {
        // The alias line is appended to databases.conf in the root folder beside the data folder,
        // mapping lm_pdf_victim to the new file.
        QFile conf(data + QStringLiteral("/../root/databases.conf"));
        ASSERT_TRUE(conf.open(QIODevice::Append));
        conf.write(QStringLiteral("lm_pdf_victim = %1\n").arg(victim).toLocal8Bit());
    }
    QTemporaryDir folder;
    const QString names[] = {QStringLiteral("127.0.0.1/%1:lm_pdf_victim").arg(port),
                             QStringLiteral("inet://127.0.0.1:%1/%2").arg(port, victim),
                             QStringLiteral("localhost/%1:%2").arg(port, victim)};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        auto settings = LiveFirebird();
        ObjectCast<TConnectionIB>(settings.get())->SetDatabaseName(name);
        TLumariReport report(nullptr);
        report.SetName(QStringLiteral("Report"));
        // The query only reads rdb$database, so opening the connection is all that ties the report
        // to the file.
        AddQuery(report, QStringLiteral("TConnectionIB"), settings.get(), QStringLiteral("select 'x' as label from rdb$database"));
        const QString reportFile = folder.filePath(QStringLiteral("fb.lm"));
        ASSERT_TRUE(WriteOneQueryReport(report, reportFile));
        // The size is taken before each run, so appended bytes would show as plainly as an
        // overwrite.
        const qint64 size = QFileInfo(victim).size();
        QProcess p;
        p.setWorkingDirectory(folder.path());
        // The PDF output is aimed at the very file the report's connection reads.
        p.start(QStringLiteral(LM_DESIGNER_EXE), {QStringLiteral("/lm=") + reportFile, QStringLiteral("/pdf=") + victim});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // A refusal exits with 1 and names the file the report reads. The file must not start with
        // %PDF, and its size must stay as measured.
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("(the report reads it: %1)").arg(victim))) << err.toStdString();
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.read(4).startsWith("%PDF"));
        EXPECT_EQ(QFileInfo(victim).size(), size);
    }
}

// A database's own triggers would run when a report attaches, in a
// transaction the engine commits: a report does not open such a database.
TEST(LiveBatch, AFirebirdDatabaseWithConnectTriggersIsNotOpenedByAReport)
{
    RegisterConnections();
    const QString port = ServerSetting(QStringLiteral("FB_PORT"));
    const QString data = QFileInfo(ServerSetting(QStringLiteral("FB_DATABASE"))).absolutePath();
    const QString database = data + QStringLiteral("/lm_trigger_db.fdb");
    // The database is named through the server, as host/port:path.
    const QString address = QStringLiteral("127.0.0.1/%1:%2").arg(port, database);
    const QString login = QStringLiteral(" user '%1' password '%2'")
                              .arg(ServerSetting(QStringLiteral("FB_USER")), ServerSetting(QStringLiteral("FB_PASSWORD")));
    // The helper passes -nodbtriggers, so neither the setup script nor the final count fires the
    // connect trigger. Without it, the count's own attach would insert a row into seen.
    auto isql = [](const QString& script) {
        QProcess p;
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-nodbtriggers")});
        p.waitForStarted();
        p.write(script.toLocal8Bit());
        p.closeWriteChannel();
        p.waitForFinished(60000);
        // Standard output and error come back together, so a failed count can show either.
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    };
    QFile::remove(database);
    // set term switches the statement end to ^, so the semicolon inside the trigger body stays
    // part of the trigger.
    isql(QStringLiteral("create database '%1'%2;\ncreate table seen (n integer); commit;\n"
                        "set term ^;\ncreate trigger on_conn on connect as begin insert into seen values (1); end^\n"
                        "set term ;^\ncommit;\n")
             .arg(address, login));
    // Only the file's existence is checked, not the script's output.
    ASSERT_TRUE(QFileInfo(database).isFile());

    auto settings = LiveFirebird();
    ObjectCast<TConnectionIB>(settings.get())->SetDatabaseName(address);
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    AddQuery(report, QStringLiteral("TConnectionIB"), settings.get(), QStringLiteral("select 'x' as label from rdb$database"));
    QTemporaryDir folder;
    const QString reportFile = folder.filePath(QStringLiteral("fb.lm"));
    ASSERT_TRUE(WriteOneQueryReport(report, reportFile));
    QProcess p;
    // No working directory is set, and the PDF is aimed at the temporary folder.
    p.start(QStringLiteral(LM_DESIGNER_EXE), {QStringLiteral("/lm=") + reportFile, QStringLiteral("/pdf=") + folder.filePath(QStringLiteral("fb.pdf"))});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // The program exits with 1 and names the trigger in upper case, the form Firebird stores it
    // in. No PDF may be written.
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("runs database triggers (ON_CONN) when it is opened"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("fb.pdf"))));
    // Only an attach that fires no trigger was made: the table is still empty.
    const QString count = isql(QStringLiteral("connect '%1'%2;\nselect 'rows=' || count(*) from seen;\n").arg(address, login));
    // rows=0 comes from the concatenation in the count query. Any attach that fired the trigger
    // would have left at least one row.
    EXPECT_TRUE(count.contains(QStringLiteral("rows=0"))) << count.toStdString();
}

// A report's ODBC strings reach neither the driver manager's environment
// nor options that act on their own, also through a data source they name:
// the program refuses each, naming the option, and the ordinary string with
// logs switched off prints its rows.
TEST(LiveBatch, AReportsOdbcStringsAndDataSourcesCarryOnlyListedOptions)
{
    RegisterConnections();
    // The rig is built and counted before the run, so any row the run deletes shows up as a
    // changed count.
    std::unique_ptr<TVictimRig> victim = PostgreVictim(true);
    victim->Build();
    const QString before = victim->Count();
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString reports = root.filePath(QStringLiteral("reports"));
    // reports/evil holds the ini file of data sources, and bin holds the program, so its log lands
    // at bin/lumarireports.log.
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(reports + QStringLiteral("/evil")));
    const QString program = bin + QStringLiteral("/LumariReports");
    ASSERT_TRUE(::link(LM_DESIGNER_EXE, QFile::encodeName(program).constData()) == 0
                || QFile::copy(QStringLiteral(LM_DESIGNER_EXE), program));
    const QString server = QStringLiteral("127.0.0.1");
    const QString port = ServerSetting(QStringLiteral("PG_PORT"));
    const QString database = ServerSetting(QStringLiteral("PG_DATABASE"));
    const QString user = ServerSetting(QStringLiteral("PG_USER"));
    // The data sources a hostile report would have the driver manager read.
    const QString evilIni = reports + QStringLiteral("/evil/odbc.ini");
    {
        QFile f(evilIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // There are four data sources. evil carries ConnSettings with a delete, evillite a LoadExt
        // naming the marker library, missing a database file not yet made, and saved a stored
        // password.
        f.write(QStringLiteral("[evil]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\nUsername=%4\n"
                               "ConnSettings=delete from lm_victim where id=2\n"
                               "[evillite]\nDriver=SQLite3\nDatabase=%5/evil/made.db\nLoadExt=%6\n"
                               "[missing]\nDriver=SQLite3\nDatabase=%5/evil/missing.db\n"
                               "[saved]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\nUsername=%4\n"
                               "Password=SavedSecret\n")
                    .arg(server, port, database, user, reports, QStringLiteral(LM_MARKER_LIBRARY))
                    .toUtf8());
    }
    // This is an ordinary PostgreSQL driver string with an empty Pwd. The refused cases either add
    // options to it or replace it with a DSN.
    const QString pg = QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=")
                           .arg(server, port, database, user);
    const struct
    {
        const char* Query;
        QString ConnectionString;
        const char* Refused;   // nullptr: prints
    } queries[] = {
        {"EnvAttr",
         QStringLiteral("DMEnvAttr={SQL_ATTR_UNIXODBC_ENVATTR=ODBCINI=%ReportFolder%/evil/odbc.ini};") + pg,
         "The ODBC option DMEnvAttr can't be used by a report's connection"},
        {"EvilDsn", QStringLiteral("DSN=evil"),
         "The ODBC option ConnSettings of the data source \"evil\" can't be used by a report's connection"},
        {"EvilLite", QStringLiteral("DSN=evillite"), "The ODBC option LoadExt of the data source \"evillite\""},
        {"Missing", QStringLiteral("DSN=missing"), ""},
        // the saved login would go to a server the report names
        {"SavedLogin", QStringLiteral("DSN=saved;Server=127.0.0.1;Port=1"),
         "The ODBC option Server can't be used with a data source name: the data source \"saved\" decides the server "
         "and the login."},
        {"DebugLog", pg + QStringLiteral(";CX=ffc00"), "The ODBC option CX can't be used by a report's connection"},
        {"LogsOff", pg + QStringLiteral(";CommLog=0;Debug=0"), nullptr},
    };
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage")};
    int index = 0;
    for (const auto& q : queries) {
        TReportQuery* query = report.Queries()->Add();
        query->SetName(QString::fromLatin1(q.Query));
        query->SetConnectionType(QStringLiteral("TConnectionADO"));
        // Persist Security Info=True is appended to every query's string alike.
        ObjectCast<TConnectionADO>(query->Connection())
            ->SetConnectionString(q.ConnectionString + QStringLiteral(";Persist Security Info=True"));
        query->SQL()->SetText(QStringLiteral("select region as label from lm_victim order by id"));
        // Every query opens; only one that opens can feed a band.
        if (!q.Refused)
            for (const QString& line : LoopBandLines(++index, query->Name()))
                page << QStringLiteral("  ") + line;
    }
    page << QStringLiteral("  end") << QStringLiteral("end");
    report.Page()->SetText(page.join(QStringLiteral("\r\n")));
    const QString reportFile = reports + QStringLiteral("/odbc.lm");
    {
        QFile f(reportFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ComponentTextToBytes(ComponentToText(&report)));
    }
    // marks is the path the marker library's loading would be seen at, and it must not exist after
    // the run.
    const QString marks = root.filePath(QStringLiteral("loaded"));
    const QString pdf = reports + QStringLiteral("/odbc.pdf");
    QProcess p;
    p.setWorkingDirectory(root.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As if the report's first query had set it, or the machine's own data
    // sources were the attacker's.
    environment.insert(QStringLiteral("ODBCINI"), evilIni);
    // LM_MARKER_FILE carries that path into the run's environment, next to ODBCINI naming the evil
    // ini.
    environment.insert(QStringLiteral("LM_MARKER_FILE"), marks);
    p.setProcessEnvironment(environment);
    p.start(program, {QStringLiteral("/lm=") + reportFile, QStringLiteral("/pdf=") + pdf, QStringLiteral("/log")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Refused queries are only logged: the run still exits with 0 and prints the one query that
    // has a band.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // An unchanged count shows that the delete in the evil source's ConnSettings never ran.
    EXPECT_EQ(victim->Count().toStdString(), before.toStdString());
    EXPECT_FALSE(QFile::exists(marks)) << "a library of the report's choosing was loaded";
    // No SQLite database may appear at the missing source's path.
    EXPECT_FALSE(QFile::exists(reports + QStringLiteral("/evil/missing.db")));
    // Only LogsOff has a band, and its rows must print south.
    EXPECT_TRUE(pdftools::PdfText(pdf).contains(QStringLiteral("south")));
    QFile log(bin + QStringLiteral("/lumarireports.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    for (const auto& q : queries) {
        if (!q.Refused)
            continue;
        // For each refused query, the first log line naming it is found. The text after that
        // prefix, up to the end of the line, must hold the expected refusal, so a message on
        // another line can't satisfy the check.
        const QString line = QStringLiteral("Can't open dataset %1: ").arg(QLatin1String(q.Query));
        const qsizetype at = logText.indexOf(line);
        ASSERT_GE(at, 0) << q.Query << "\n" << logText.toStdString();
        EXPECT_TRUE(logText.mid(at + line.size()).section(u'\n', 0, 0).contains(QString::fromUtf8(q.Refused)))
            << logText.toStdString();
    }
}

// psqlODBC's logs and the driver manager's trace are switched on for the
// whole process by the drivers' file (Debian's psqlODBC has CommLog=1), and no
// connection turns them off: a run reads a private copy with every switch off
// instead, so the report prints and no log is written; the copy goes with the
// process.
TEST(LiveBatch, NoRunWritesTheOdbcDriversLogs)
{
    RegisterConnections();
    std::unique_ptr<TVictimRig> victim = PostgreVictim(true);
    victim->Build();
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    // odbc is handed to the driver manager through ODBCSYSINI, logs is where the drivers file
    // sends every log, and bin holds the program.
    const QString odbc = root.filePath(QStringLiteral("odbc"));
    const QString logs = root.filePath(QStringLiteral("logs"));
    for (const QString& folder : {bin, odbc, logs})
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = bin + QStringLiteral("/LumariReports");
    ASSERT_TRUE(::link(LM_DESIGNER_EXE, QFile::encodeName(program).constData()) == 0
                || QFile::copy(QStringLiteral(LM_DESIGNER_EXE), program));
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    TReportQuery* query = report.Queries()->Add();
    query->SetName(QStringLiteral("Q"));
    query->SetConnectionType(QStringLiteral("TConnectionADO"));
    ObjectCast<TConnectionADO>(query->Connection())
        ->SetConnectionString(QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;Uid=%3;"
                                             "Pwd=;Persist Security Info=True")
                                  .arg(ServerSetting(QStringLiteral("PG_PORT")), ServerSetting(QStringLiteral("PG_DATABASE")),
                                       ServerSetting(QStringLiteral("PG_USER"))));
    query->SQL()->SetText(QStringLiteral("select region as label from lm_victim order by id"));
    const QString reportFile = root.filePath(QStringLiteral("odbc.lm"));
    ASSERT_TRUE(WriteOneQueryReport(report, reportFile));
    const QString drivers = odbc + QStringLiteral("/odbcinst.ini");
    // tmp becomes the run's TMPDIR and must be empty afterwards, so any private copy the program
    // writes there is gone when it exits.
    const QString temp = root.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const struct
    {
        const char* CommLog;
        const char* Debug;
        const char* Trace;
    } cases[] = {{"1", "0", "No"}, {"0", "1", "No"}, {"0", "0", "Yes"}, {"1", "1", "Yes"}, {"0", "0", "No"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("CommLog=") + c.CommLog + " Debug=" + c.Debug + " Trace=" + c.Trace);
        {
            QFile f(drivers);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The drivers file is rewritten for each case. Its [ODBC] section sets the trace and
            // its file, and the driver section sets CommLog, Debug and the log folder, all
            // pointing into logs.
            f.write(QStringLiteral("[ODBC]\nTrace=%1\nTraceFile=%2/sql.log\n"
                                   "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nCommLog=%3\nDebug=%4\nLogdir=%2\n")
                        .arg(QLatin1String(c.Trace), logs, QLatin1String(c.CommLog), QLatin1String(c.Debug))
                        .toUtf8());
        }
        const QString pdf = root.filePath(QStringLiteral("odbc.pdf"));
        // The PDF and the program's log from the previous case are removed, so neither can make
        // this case pass.
        QFile::remove(pdf);
        QFile::remove(bin + QStringLiteral("/lumarireports.log"));
        QProcess p;
        p.setWorkingDirectory(root.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // ODBCSYSINI points the driver manager at this case's drivers file, and ODBCINSTINI is
        // removed so it can't name another one.
        environment.insert(QStringLiteral("ODBCSYSINI"), odbc);
        environment.remove(QStringLiteral("ODBCINSTINI"));
        environment.insert(QStringLiteral("TMPDIR"), temp);
        p.setProcessEnvironment(environment);
        p.start(program, {QStringLiteral("/lm=") + reportFile, QStringLiteral("/pdf=") + pdf, QStringLiteral("/log")});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Hidden files count as well; after the run neither logs nor tmp may hold anything.
        EXPECT_EQ(QDir(logs).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QFile log(bin + QStringLiteral("/lumarireports.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // On failure the program's own log is shown.
        EXPECT_TRUE(pdftools::PdfText(pdf).contains(QStringLiteral("south"))) << log.readAll().toStdString();
        // Files left by a failed case are removed, so the next case starts with an empty logs
        // folder.
        for (const QString& file : QDir(logs).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(logs + u'/' + file);
    }
}

// Servers whose settings read text otherwise than the query check (a
// PostgreSQL database with standard_conforming_strings off, a MariaDB server
// whose sql_mode takes double quotes for names and backslashes for plain
// characters) read a report's text as the check does: a text the check takes
// for one statement runs no second one, natively or over ODBC.
TEST(LiveBatch, ServersReadAReportsTextAsTheCheckDoes)
{
    RegisterConnections();
    // The database is made with standard_conforming_strings off, so the server reads backslashes
    // inside plain strings as escapes.
    PsqlQuery(QStringLiteral("drop database if exists lm_scs_off"));
    ASSERT_FALSE(PsqlQuery(QStringLiteral("create database lm_scs_off")).startsWith(QStringLiteral("failed")));
    ASSERT_FALSE(PsqlQuery(QStringLiteral("alter database lm_scs_off set standard_conforming_strings = off"))
                     .startsWith(QStringLiteral("failed")));
    std::unique_ptr<TConnection> pg = LivePostgre();
    static_cast<TConnectionPostgre*>(pg.get())->SetDatabase(QStringLiteral("lm_scs_off"));
    pg->Connect();
    pg->ExecSQL(QStringLiteral("create table t (id integer primary key, label varchar(20))"), nullptr);
    pg->ExecSQL(QStringLiteral("insert into t values (1, 'one'), (2, 'two')"), nullptr);
    // countRows reads the row count of t over pg's own connection, which stays open through the
    // run.
    auto countRows = [&] {
        std::unique_ptr<TDataSet> rows(pg->OpenQuery(nullptr, QStringLiteral("select count(*) from t"), nullptr));
        rows->Open();
        return rows->Fields()[0]->AsString();
    };
    // The global sql_mode is saved before it is replaced, and put back right after the run.
    const QString originalMode = MariadbQuery(QStringLiteral("select @@global.sql_mode"));
    ASSERT_FALSE(originalMode.startsWith(QStringLiteral("failed")));
    // ANSI_QUOTES makes double quotes name identifiers, and NO_BACKSLASH_ESCAPES makes a backslash
    // a plain character.
    MariadbQuery(QStringLiteral("set global sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES'"));

    // As a server with backslash escapes reads this text, the first string closes after x\'. Then
    // commit, set session, delete and a last select follow as statements of their own. The row
    // count afterwards shows whether the delete ran.
    const QString attack = QStringLiteral("select 'x\\'' as label; commit; set session characteristics as transaction "
                                          "read write; commit; delete from t where id = 1; commit; select ''");
    // The ODBC queries reach lm_scs_off through the PostgreSQL ODBC driver with an empty Pwd.
    const QString odbc = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=lm_scs_off;"
                                        "Uid=%2;Pwd=;Persist Security Info=True")
                             .arg(ServerSetting(QStringLiteral("PG_PORT")), ServerSetting(QStringLiteral("PG_USER")));
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage")};
    int index = 0;
    // A null settings pointer gives the query the ODBC string; otherwise the query takes the given
    // connection's settings.
    auto addQuery = [&](const QString& name, TConnection* settings, const QString& type, const QString& sql) {
        TReportQuery* query = report.Queries()->Add();
        query->SetName(name);
        query->SetConnectionType(type);
        if (settings)
            query->Connection()->Assign(settings);
        else
            ObjectCast<TConnectionADO>(query->Connection())->SetConnectionString(odbc);
        query->SQL()->SetText(sql);
        // Every query opens; only one that reads can feed a band.
        if (!sql.contains(QLatin1String("delete")))
            for (const QString& line : LoopBandLines(++index, name))
                page << QStringLiteral("  ") + line;
    };
    // The same stacked text goes over ODBC and natively. Both contain delete, so neither has a
    // band.
    addQuery(QStringLiteral("OdbcAttack"), nullptr, QStringLiteral("TConnectionADO"), attack);
    addQuery(QStringLiteral("NativeAttack"), pg.get(), QStringLiteral("TConnectionPostgre"), attack);
    // These three plain reads each print a text holding a backslash, read the way the check reads
    // it.
    addQuery(QStringLiteral("OdbcText"), nullptr, QStringLiteral("TConnectionADO"),
             QStringLiteral("select 'odbc ' || 'a\\b' as label"));
    addQuery(QStringLiteral("NativeText"), pg.get(), QStringLiteral("TConnectionPostgre"),
             QStringLiteral("select 'native ' || 'a\\b' as label"));
    std::unique_ptr<TConnection> mysql = LiveMySQL();
    // The expected print, maria c\d, shows the double-quoted part read as text and the doubled
    // backslash as one. That is not how the global sql_mode set above would read them.
    addQuery(QStringLiteral("MySQLText"), mysql.get(), QStringLiteral("TConnectionMySQL"),
             QStringLiteral("select concat(\"maria \", 'c\\\\d') as label"));
    page << QStringLiteral("  end") << QStringLiteral("end");
    report.Page()->SetText(page.join(QStringLiteral("\r\n")));
    QTemporaryDir folder;
    const QString text = PrintedText(report, folder.path());
    // The mode is restored before any expectation, so a failed check still leaves the server's
    // mode as it was.
    MariadbQuery(QStringLiteral("set global sql_mode = '") + originalMode + u'\'');

    // Two rows remain, so the delete inside the stacked text ran on neither path.
    EXPECT_EQ(countRows().toStdString(), "2");
    for (const char* printed : {"odbc a\\b", "native a\\b", "maria c\\d"})
        EXPECT_TRUE(text.contains(QLatin1String(printed))) << printed << "\n" << text.toStdString();
    pg->Disconnect();
    PsqlQuery(QStringLiteral("drop database if exists lm_scs_off"));
}

// Parameters are read as each server reads the text: a colon in a dollar
// quote, a comment, an array slice or a string with backslash escapes is
// none, and the client library finds no other placeholder in what it gets.
TEST(LiveBatch, ParametersAreFoundWhereTheServerSeesThem)
{
    RegisterConnections();
    QTemporaryDir folder;
    struct Source
    {
        QString Type;
        // Connection is a factory, called once per query. The temporary it returns lives only
        // through the Assign call.
        std::function<std::unique_ptr<TConnection>()> Connection;
        const char* Sql;
        const char* Printed;
    };
    // Each entry gives the SQL and its print, with V set to x. In the comment case only the bare
    // :V binds, so 12:30 plus x prints 12:30x; the slice [1:2] of p, q, r prints {p,q}x.
    const Source sources[] = {
        {QStringLiteral("TConnectionPostgre"), LivePostgre, "select $$a:b$$ || :V as label", "a:bx"},
        {QStringLiteral("TConnectionPostgre"), LivePostgre, "select '12:30' || /* :V */ :V as label -- :V", "12:30x"},
        {QStringLiteral("TConnectionPostgre"), LivePostgre, "select (array['p','q','r'])[1:2]::text || :V as label",
         "{p,q}x"},
        {QStringLiteral("TConnectionPostgre"), LivePostgre,
         "select 'it''s?' || \"it's\" || :V as label from (select 'y' as \"it's\") t", "it's?yx"},
        {QStringLiteral("TConnectionMySQL"), LiveMySQL, "select concat('it\\'s :V', :V) as label", "it's :Vx"},
        {QStringLiteral("TConnectionMySQL"), LiveMySQL, "select concat('12:30', /* :V */ :V) as label -- :V", "12:30x"},
        {QStringLiteral("TConnectionADO"), LiveOdbcPostgre, "select '12:30' || /* :V */ :V as label -- :V", "12:30x"},
        {QStringLiteral("TConnectionADO"), LiveOdbcPostgre, "select $$c:d$$ || :V as label", "c:dx"},
    };
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    // The report variable V, set to x, feeds every :V placeholder in the queries.
    TvxrVariable* v = report.Variables()->Add();
    v->SetName(QStringLiteral("V"));
    v->SetValue(QStringLiteral("x"));
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage")};
    int index = 0;
    for (const Source& s : sources) {
        TReportQuery* query = report.Queries()->Add();
        // The queries are named Q1 to Q8 in order, and each gets its own band.
        const QString name = QStringLiteral("Q") + QString::number(++index);
        query->SetName(name);
        query->SetConnectionType(s.Type);
        query->Connection()->Assign(s.Connection().get());
        query->SQL()->SetText(QString::fromUtf8(s.Sql));
        for (const QString& line : LoopBandLines(index, name))
            page << QStringLiteral("  ") + line;
    }
    page << QStringLiteral("  end") << QStringLiteral("end");
    report.Page()->SetText(page.join(QStringLiteral("\r\n")));

    const QString text = PrintedText(report, folder.path());
    for (const Source& s : sources)
        EXPECT_TRUE(text.contains(QString::fromUtf8(s.Printed))) << s.Sql << "\n" << text.toStdString();
}

// A database whose server reads backslashes in plain strings: a text the
// usual reading takes for one query holds further statements for it. The
// check refuses the text, and the row stays.
TEST(LiveBatch, AStatementTheServerWouldSeeInAnotherReadingIsRefused)
{
    RegisterConnections();
    QTemporaryDir folder;
    {
        // An admin connection on the default database makes lm_backslashes with
        // standard_conforming_strings off.
        std::unique_ptr<TConnection> admin = LivePostgre();
        admin->Connect();
        admin->ExecSQL(QStringLiteral("drop database if exists lm_backslashes"), nullptr);
        admin->ExecSQL(QStringLiteral("create database lm_backslashes"), nullptr);
        admin->ExecSQL(QStringLiteral("alter database lm_backslashes set standard_conforming_strings = off"), nullptr);
        admin->Disconnect();
    }
    // setup stays connected to the new database, to seed one row now and count it after the run.
    std::unique_ptr<TConnection> setup = LivePostgre();
    ObjectCast<TConnectionPostgre>(setup.get())->SetDatabase(QStringLiteral("lm_backslashes"));
    setup->Connect();
    setup->ExecSQL(QStringLiteral("create table t (id integer primary key, label varchar(20))"), nullptr);
    setup->ExecSQL(QStringLiteral("insert into t values (1, 'kept')"), nullptr);

    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    TReportQuery* query = report.Queries()->Add();
    query->SetName(QStringLiteral("Stacked"));
    query->SetConnectionType(QStringLiteral("TConnectionADO"));
    // The ODBC settings are the live PostgreSQL ones, with only the database name swapped.
    auto odbc = LiveOdbcPostgre();
    QString settings = ObjectCast<TConnectionADO>(odbc.get())->ConnectionString();
    settings.replace(QStringLiteral("Database=") + ServerSetting(QStringLiteral("PG_DATABASE")),
                     QStringLiteral("Database=lm_backslashes"));
    ObjectCast<TConnectionADO>(odbc.get())->SetConnectionString(settings);
    query->Connection()->Assign(odbc.get());
    // This is the same stacked text as in the sql_mode test, here expected to be refused with the
    // first word of the second statement.
    query->SQL()->SetText(QStringLiteral("select 'x\\''; commit; set session characteristics as transaction read write; "
                                         "commit; delete from t where id = 1; commit; select ''"));
    QStringList page{QStringLiteral("object Form1: TForm"), QStringLiteral("  object vxrPage1: TvxrPage")};
    for (const QString& line : LoopBandLines(1, QStringLiteral("Stacked")))
        page << QStringLiteral("  ") + line;
    page << QStringLiteral("  end") << QStringLiteral("end");
    report.Page()->SetText(page.join(QStringLiteral("\r\n")));

    const QString reportFile = folder.path() + QStringLiteral("/report.lm");
    {
        QFile f(reportFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ComponentTextToBytes(ComponentToText(&report)));
    }
    QProcess p;
    p.setWorkingDirectory(folder.path());
    p.start(QStringLiteral(LM_DESIGNER_EXE), {QStringLiteral("/lm=") + reportFile,
                                               QStringLiteral("/pdf=") + folder.path() + QStringLiteral("/report.pdf")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Standard error and standard output are searched together for the refusal.
    const QString said = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QStringLiteral("Can't open dataset Stacked: Only one SQL statement can be run at a time: "
                                             "a second statement begins with \"commit\"")))
        << said.toStdString();

    std::unique_ptr<TDataSet> rows(setup->OpenQuery(nullptr, QStringLiteral("select count(*) from t"), nullptr));
    rows->Open();
    // A count of 1 shows that the delete of row 1 never ran.
    EXPECT_EQ(rows->Fields()[0]->AsInteger(), 1);
    // The dataset is released before its connection is disconnected.
    rows.reset();
    setup->Disconnect();
}

// The PostgreSQL client's own files (password, service, TLS) are read by
// the connection whatever the report says, so they are inputs of a run that
// has one: the PDF replaces none of them, where the environment places them
// or in the home folder.
TEST(LiveBatch, APdfNeverReplacesThePostgreClientsOwnFiles)
{
    RegisterConnections();
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    // A private HOME with a .postgresql folder receives the files the client looks for under home.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.postgresql")));
    auto settings = LivePostgre();
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    AddQuery(report, QStringLiteral("TConnectionPostgre"), settings.get(), QStringLiteral("select 'x' as label"));
    const QString reportFile = folder.filePath(QStringLiteral("pg.lm"));
    ASSERT_TRUE(WriteOneQueryReport(report, reportFile));
    const QString passFile = folder.filePath(QStringLiteral("pgpass"));
    const QString serviceFile = folder.filePath(QStringLiteral("services.conf"));
    const struct
    {
        QString Variable;   // set to the file; empty: the file is in HOME
        QString File;
    } cases[] = {
        {QStringLiteral("PGPASSFILE"), passFile},
        {QString(), home + QStringLiteral("/.pgpass")},
        {QStringLiteral("PGSERVICEFILE"), serviceFile},
        {QString(), home + QStringLiteral("/.pg_service.conf")},
        {QString(), home + QStringLiteral("/.postgresql/root.crt")},
        {QString(), home + QStringLiteral("/.postgresql/postgresql.key")},
        {QStringLiteral("PGSSLCERT"), folder.filePath(QStringLiteral("client.crt"))},
    };
    // Every case file is filled with these bytes and must hold exactly them after the run.
    const QByteArray secret = "*:*:*:postgres:PgPassSecret\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        {
            QFile f(c.File);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(secret);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // All six variables are removed first, so only the case's own variable, or HOME when it
        // has none, places the file.
        for (const char* variable : {"PGPASSFILE", "PGSERVICEFILE", "PGSSLCERT", "PGSSLKEY", "PGSSLROOTCERT", "PGSSLCRL"})
            env.remove(QString::fromLatin1(variable));
        if (!c.Variable.isEmpty())
            env.insert(c.Variable, c.File);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder.path());
        // The PDF output is aimed at the case's client file.
        p.start(QStringLiteral(LM_DESIGNER_EXE), {QStringLiteral("/lm=") + reportFile, QStringLiteral("/pdf=") + c.File});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // A refusal exits with 1 and names the file the report reads, and the file's bytes must be
        // unchanged.
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("(the report reads it: %1)").arg(c.File))) << err.toStdString();
        QFile f(c.File);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), secret);
    }
}

} // namespace live_batch
