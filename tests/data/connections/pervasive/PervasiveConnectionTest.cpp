// The Pervasive connection over a stand-in data source: the SQLite ODBC
// driver named by a private odbc.ini, with the sample database and the
// X$File and X$Field tables the structure text reads. Tables and imports go
// through the Btrieve table on a DDF dictionary made from the sample
// definition.

#include "data/btrieve/BtrieveApi.h"
#include "data/btrieve/BtrvDefinition.h"
#include "data/btrieve/BtrvTable.h"
#include "data/btrieve/DDFMgr.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/pervasive/ConnectionPSQL.h"
#include "data/report/LumariReport.h"
#include "platform/streaming/ComponentText.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/QtPrinters.h"
#include "tests/data/connections/ScriptedLogin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <utility>

using namespace lm::test;

namespace {

// Data source name used as the section header in the private odbc.ini written by SetUp. Without a
// connection string, OdbcConnectionText and GetSummary are expected to equal it.
const QString kDsn = QStringLiteral("LumariPervasive");

// Feeds the script to the sqlite3 command-line program's standard input for the given database
// file. Closing the write channel sends end of input, so sqlite3 can exit instead of waiting until
// the 30 second timeout. The result is false if the program cannot start, does not finish in time,
// or exits nonzero.
bool RunSqlite(const QString& db, const QString& script)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {db});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    return sqlite.waitForFinished(30000) && sqlite.exitCode() == 0;
}

// Reads the whole file as UTF-8. Returns an empty string when the file cannot be opened, so the
// caller gets no error of its own.
QString FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Raw bytes of a file, or an empty array when it cannot be opened. A file that does not exist
// therefore compares as empty.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh temporary folder holding the SQLite database, the dictionary tables,
// odbc.ini and any outputs. Environment variables point ODBC and the Btrieve side at them.
class PervasiveConnectionTest : public ::testing::Test
{
protected:
    // QTemporaryDir removes the folder and everything written into it when the fixture is
    // destroyed.
    QTemporaryDir Dir;
    QString Database;

    // The order matters. Connection kinds are registered first. The sample schema is built before
    // the dictionary tables are added. The ini and environment are set before any connection or
    // child process is made.
    void SetUp() override
    {
        RegisterConnections();
        Database = Dir.filePath(QStringLiteral("pervasive.db"));
        // An empty script from a missing sample file is not caught here; only the sqlite3 result
        // is checked. A fatal failure in SetUp keeps gtest from running the test body.
        ASSERT_TRUE(RunSqlite(Database, FileText(QStringLiteral(LM_SOURCE_DIR "/examples/data/sample.sql"))));
        // The dictionary views of the relational engine.
        ASSERT_TRUE(RunSqlite(Database, QStringLiteral(
            "CREATE TABLE \"X$File\" (\"Xf$Id\" INTEGER, \"Xf$Name\" VARCHAR(20));"
            "CREATE TABLE \"X$Field\" (\"Xe$Id\" INTEGER, \"Xe$File\" INTEGER, \"Xe$Name\" VARCHAR(20),"
            " \"Xe$DataType\" INTEGER, \"Xe$Size\" INTEGER);"
            "INSERT INTO \"X$File\" VALUES (5, 'Orders');"
            "INSERT INTO \"X$Field\" VALUES (1, 5, 'Id', 1, 4), (2, 5, 'Price', 5, 6), (3, 5, 'Product', 11, 30);"
            "CREATE TABLE \"we\"\"ird\" (a INTEGER, b VARCHAR(5));")));
        // The odbc.ini section named by kDsn maps the data source to the SQLite3 driver and this
        // test's database file.
        QFile ini(Dir.filePath(QStringLiteral("odbc.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\n").arg(kDsn, Database).toUtf8());
        ini.close();
        // qputenv changes the process environment. Child processes started later with QProcess
        // inherit it too, including the batch program.
        qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
        qputenv("LUMARI_BTRIEVE_LIBRARY", LM_WBTRV32_PATH);
    }

    // Returns a new, unconnected connection on kDsn that the caller owns. The default empty
    // ddfPath gives no dictionary folder; only the Btrieve test passes one.
    std::unique_ptr<TConnectionPSQL> Connection(const QString& ddfPath = QString())
    {
        auto c = std::make_unique<TConnectionPSQL>();
        c->SetDatabaseName(kDsn);
        c->SetDDFPath(ddfPath);
        return c;
    }
};

TEST_F(PervasiveConnectionTest, AnswersThroughTheDataSource)
{
    auto c = Connection();
    EXPECT_FALSE(c->GetConnected());
    c->Connect();
    EXPECT_TRUE(c->GetConnected());
    EXPECT_EQ(c->OdbcConnectionText(), kDsn);
    TStringList tables;
    c->GetTableNames(tables);
    EXPECT_TRUE(tables.IndexOf(QStringLiteral("customers")) >= 0);
    TStringList fields;
    c->GetFieldNames(QStringLiteral("customers"), fields);
    // Field names come back in the sample schema's column order. Text() ends every line, the last
    // one included, with CRLF.
    EXPECT_EQ(fields.Text(), QStringLiteral("id\r\nname\r\nregion\r\ncity\r\n"));
    fields.Clear();
    // The table name holds a double quote. Two fields can only be found if the name is quoted with
    // the quote doubled, as it was created in SetUp.
    c->GetFieldNames(QStringLiteral("we\"ird"), fields);
    EXPECT_EQ(fields.Count(), 2);
    // OpenQuery hands back a raw pointer, which the caller takes ownership of.
    std::unique_ptr<TDataSet> q(c->OpenQuery(nullptr, QStringLiteral("select name from customers where region = 'Coast'"),
                                             nullptr));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Adria d.o.o."));
    // The key condition filters the query's rows.
    TLumariParams params;
    // With id = 6, LookupValue runs the query, keeps only the row whose id matches, and returns
    // that row's name column.
    AddLumariParam(params, QStringLiteral("id"), Variant(6));
    Variant value;
    c->LookupValue(QStringLiteral("select id, name from customers where region = 'Coast'"), QStringLiteral("id"),
                   QStringLiteral("name"), &params, value);
    EXPECT_EQ(value.toString(), QStringLiteral("Fructal"));
    TStringList description;
    c->GetDescription(description);
    EXPECT_EQ(description.Text(), QStringLiteral("Database name: LumariPervasive\r\n"));
    EXPECT_EQ(c->GetSummary(), kDsn);
    EXPECT_EQ(c->GetTypeName(), QStringLiteral("PervasiveSQL"));
    EXPECT_TRUE(c->IsServerDatabase());
    EXPECT_FALSE(c->CanEditTable());
    EXPECT_TRUE(c->SupportsTransactions());
    EXPECT_TRUE(c->CanOpenQuery());
    // Disconnect closes the ODBC side only. The Btrieve database object stays connected, as the
    // last check shows.
    c->Disconnect();
    EXPECT_FALSE(c->GetConnected());
    EXPECT_TRUE(c->BtrieveDatabase()->Connected());   // the Btrieve side keeps its state
}

// Connect reads UseConnectionString anew each time. With it set, the full DatabaseName text goes
// to ODBC as a connection string. After clearing it, the next Connect is back to the plain data
// source name.
TEST_F(PervasiveConnectionTest, EveryConnectTakesTheModeFromTheSetting)
{
    auto c = Connection();
    c->SetUseConnectionString(true);
    c->SetDatabaseName(QStringLiteral("DRIVER={SQLite3};Database=") + Database + QLatin1Char(';'));
    c->Connect();
    EXPECT_EQ(c->OdbcConnectionText(), c->DatabaseName());
    c->Disconnect();
    c->SetUseConnectionString(false);
    c->SetDatabaseName(kDsn);
    c->Connect();
    EXPECT_EQ(c->OdbcConnectionText(), kDsn);
}

TEST_F(PervasiveConnectionTest, ADataSourceNameCannotCarryOtherAttributes)
{
    const QString other = Dir.filePath(QStringLiteral("other.db"));
    auto c = Connection();
    // A name carrying attribute pairs is rejected as a data source name before any driver opens
    // it. SQLite would create other.db on opening, so its absence shows no open was attempted.
    const QString name = QStringLiteral("Driver={SQLite3};Database=") + other;
    c->SetDatabaseName(name);
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { c->Connect(); }), QStringLiteral("Invalid data source name: ") + name);
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_FALSE(c->GetConnected());
    // None given at all is said as such.
    for (const char* none : {"", "  "}) {
        // Both the empty and the blank name count as no name given and produce the same message.
        c->SetDatabaseName(QString::fromLatin1(none));
        EXPECT_EQ(MessageOf<EDatabaseError>([&] { c->Connect(); }),
                  QStringLiteral("No data source name is given: choose one under Database."));
    }
}

TEST(PervasiveLogin, ARefusedLoginIsToldFromOtherConnectFailures)
{
    // One row pairs an ODBC SQLSTATE and driver message with whether IsLoginRefused should call it
    // a refused login.
    struct Case
    {
        const char* State;
        const char* Message;
        bool Refused;
    };
    // 28000 and 28P01 count as refused even with an empty message. 08001 counts only when the
    // message tells of failed password authentication or a missing role. The 08S01 row contains
    // the word password yet is not refused, so that word alone is not enough. An empty state and
    // message are not refused.
    const Case cases[] = {
        {"28000", "[Pervasive][ODBC Engine Interface]Invalid user name or password", true},
        {"28P01", "", true},
        {"08001", "FATAL:  password authentication failed for user \"ann\"", true},
        {"08001", "FATAL:  role \"nobody\" does not exist", true},
        {"08004", "Login failed for user 'sa'.", true},
        {"08001", "could not connect to server: Connection refused", false},
        {"08S01", "Communication link failure: password", false},
        {"IM002", "Data source name not found and no default driver specified", false},
        {"", "", false},
    };
    // On a mismatch, the state and message are streamed out so the failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(IsLoginRefused({QString::fromLatin1(c.State), QString::fromUtf8(c.Message)}), c.Refused)
            << c.State << ' ' << c.Message;
}

TEST_F(PervasiveConnectionTest, AFailureOtherThanARefusedLoginAsksNothing)
{
    // An empty SqlState means the attempt through the private data source succeeded. An unknown
    // source gets IM002 from the driver manager.
    EXPECT_EQ(OdbcConnectState(kDsn, true, {}, {}).SqlState, QString());
    const TOdbcConnectResult missing = OdbcConnectState(QStringLiteral("NoSuchSource"), true, {}, {});
    EXPECT_EQ(missing.SqlState, QStringLiteral("IM002")) << missing.Message.toStdString();

    // ScriptedLogin records each login prompt in Asked. A connect failure that is not a refused
    // login must throw without any prompt being recorded.
    ScriptedLogin prompt;
    auto c = Connection();
    c->SetDatabaseName(QStringLiteral("NoSuchSource"));
    EXPECT_THROW(c->Connect(), EDatabaseError);
    EXPECT_TRUE(prompt.Asked.empty());
    EXPECT_FALSE(c->GetConnected());
}

TEST_F(PervasiveConnectionTest, StructureAndPreviewTexts)
{
    auto c = Connection();
    c->Connect();
    // Built from the X$File row with id 5 and its three X$Field rows. Type 5 with size 6 is
    // written as DECIMAL without a size. Type 11 with size 30 becomes VARCHAR(30).
    EXPECT_EQ(c->GetTableStructure(QStringLiteral("Orders")),
              QStringLiteral("CREATE TABLE Orders(\r\n Id INTEGER,\r\n Price DECIMAL,\r\n Product VARCHAR(30)\r\n)"));
    // A table missing from X$File gives this fixed text instead of an exception.
    EXPECT_EQ(c->GetTableStructure(QStringLiteral("Nothing")), QStringLiteral("Unable to retrieve struct"));
    // The preview is limited to 100 rows and quotes the table name, doubling the embedded quote.
    EXPECT_EQ(c->GetPreviewSQL(QStringLiteral("we\"ird")), QStringLiteral("SELECT TOP 100 * FROM \"we\"\"ird\""));
    // One type code can give different names by size, for example 1 with size 1 gives TINYINT and
    // with size 8 gives BIGINT, and 15 gives SMALLIDENTITY or IDENTITY. Codes 7 and 16 both give
    // BIT. Code 12 gives an empty string.
    const struct
    {
        int Type;
        int Size;
        const char* Text;
    } types[] = {{0, 10, "CHAR"},      {1, 1, "TINYINT"},     {1, 8, "BIGINT"},        {2, 4, "REAL"},
                 {2, 8, "DOUBLE"},     {7, 1, "BIT"},         {16, 1, "BIT"},          {9, 4, "BFLOAT4"},
                 {11, 30, "VARCHAR(30)"}, {14, 2, "USMALLINT"}, {15, 2, "SMALLIDENTITY"}, {15, 4, "IDENTITY"},
                 {20, 8, "TIMESTAMP"}, {21, 8, "LONGVARBINARY"}, {27, 16, "UNIQUEIDENTIFIER"}, {30, 8, "DATETIME"},
                 {12, 10, ""}};
    // StructureTypeText is static, so no connection is needed for these checks.
    for (const auto& t : types)
        EXPECT_EQ(TConnectionPSQL::StructureTypeText(t.Type, t.Size), QString::fromLatin1(t.Text)) << t.Type;
}

TEST_F(PervasiveConnectionTest, TablesAndImportsGoThroughTheBtrieveTable)
{
    const QString ddf = Dir.filePath(QStringLiteral("ddf"));
    // Builds the DDF dictionary files in the ddf folder from the sample definition. The Customers
    // data file starts with three records.
    CreateFromDefinition(FileText(QStringLiteral(LM_SOURCE_DIR "/examples/btrieve/sales.def")), ddf);
    auto c = Connection(ddf);
    std::unique_ptr<TDataSet> source(c->OpenQuery(nullptr, QStringLiteral("select id, name from customers"), nullptr));
    // ImportTable called before Connect throws this message. The source query has not even been
    // opened yet.
    EXPECT_EQ(MessageOf([&] {
                  c->ImportTable(source.get(), QStringLiteral("Customers"), QStringLiteral("Id,Name"),
                                 QStringLiteral("Id"), QStringLiteral("SKIP"));
              }),
              QStringLiteral("Importing not supported."));
    c->Connect();
    EXPECT_TRUE(c->CanOpenTable());
    std::unique_ptr<TDataSet> table(c->OpenTable(nullptr, QStringLiteral("Customers")));
    // ObjectCast gives null when the table is not a Btrieve table. The ASSERT then stops the test
    // before it dereferences the pointer.
    auto* btrieve = ObjectCast<TBTRVTable>(table.get());
    ASSERT_NE(btrieve, nullptr);
    EXPECT_TRUE(btrieve->StructFromDDF());
    table->Open();
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(table->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Adams Ltd."));
    table->Close();
    // The source query returns ids 1 to 5, which is five rows.
    source.reset(c->OpenQuery(nullptr, QStringLiteral("select id, name from customers where id <= 5"), nullptr));
    source->Open();
    // In SKIP mode keyed on Id, rows already present are skipped. The return counts every source
    // row handled: 3 skipped plus 2 inserted gives 5.
    const int handled = c->ImportTable(source.get(), QStringLiteral("Customers"), QStringLiteral("Id,Name"),
                                       QStringLiteral("Id"), QStringLiteral("SKIP"));
    EXPECT_EQ(handled, 5);
    // The table is reopened so the record count includes the rows the import added.
    table->Open();
    EXPECT_EQ(table->RecordCount(), 5);   // 1..3 were there, 4 and 5 came in
    EXPECT_EQ(table->Lookup(QStringLiteral("Id"), Variant(5), QStringLiteral("Name")).toString(),
              QStringLiteral("Elektro Kranj"));
}

namespace {

// The sample report on the Pervasive connection, its dictionary in the
// folder "ddf" beside it.
QString PervasiveReport()
{
    // The replace only matches the exact indented, CRLF-ended connection lines of the sample
    // report. If they differ, the report stays on SQLite, which the contains check in the test
    // catches. The report is written into the test folder, so %ReportFolder% leads to that
    // folder's pervasive.db and ddf.
    QString report = FileText(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders.lm"));
    report.replace(QStringLiteral("      ConnectionType = 'TConnectionSQLite'\r\n"
                                  "      Connection.DatabaseName = '%ReportFolder%\\sample.db'\r\n"),
                   QStringLiteral("      ConnectionType = 'TConnectionPSQL'\r\n"
                                  "      Connection.UseConnectionString = True\r\n"
                                  "      Connection.DatabaseName = 'DRIVER={SQLite3};Database=%ReportFolder%/pervasive.db'\r\n"
                                  "      Connection.DDFPath = '%ReportFolder%\\ddf\\'\r\n"));
    return report;
}

} // namespace

TEST_F(PervasiveConnectionTest, APervasiveReportExportsThroughTheBatchCommand)
{
    QString report = PervasiveReport();
    ASSERT_TRUE(report.contains(QStringLiteral("TConnectionPSQL")));
    // Its settings read and write back byte for byte.
    TLumariReport parsed(nullptr);
    ReadComponentFromText(&parsed, report);
    // The first query's connection must come back as a TConnectionPSQL carrying both the
    // UseConnectionString and DDFPath settings.
    auto* connection = ObjectCast<TConnectionPSQL>(parsed.Queries()->GetItem(0)->Connection());
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->UseConnectionString());
    EXPECT_EQ(connection->DDFPath(), QStringLiteral("%ReportFolder%\\ddf\\"));
    report = ComponentToText(&parsed);
    EXPECT_TRUE(report.contains(QStringLiteral("      ConnectionType = 'TConnectionPSQL'\r\n"
                                               "      Connection.UseConnectionString = True\r\n"
                                               "      Connection.DatabaseName = 'DRIVER={SQLite3};Database=%ReportFolder%/pervasive.db'\r\n"
                                               "      Connection.DDFPath = '%ReportFolder%\\ddf\\'\r\n")));
    TLumariReport again(nullptr);
    ReadComponentFromText(&again, report);
    EXPECT_EQ(ComponentToText(&again).toStdString(), report.toStdString());

    const QString lm = Dir.filePath(QStringLiteral("pervasive.lm"));
    QFile out(lm);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(report.toUtf8());
    out.close();
    const QString pdf = Dir.filePath(QStringLiteral("pervasive.pdf"));
    QProcess batch;
    // Runs the designer as a batch command with the report and the PDF target. Standard error is
    // printed if the exit code is not 0.
    batch.start(QStringLiteral(LM_DESIGNER_EXE), {QStringLiteral("/lm=") + lm, QStringLiteral("/pdf=") + pdf});
    ASSERT_TRUE(batch.waitForFinished(120000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    QProcess text;
    // pdftotext writes the PDF's text to standard output because the second argument is "-".
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QStringLiteral("Region: Coast"))) << words.left(300).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Pekarna Sonček")));
}

// The batch program runs from a folder of its own, whose ini trusts the
// report's folder, on the Pervasive report whose dictionary names data files
// no table of the report opens.
class PervasiveBatchTest : public PervasiveConnectionTest
{
protected:
    // Path of the linked copy of the designer inside the test folder's bin folder.
    QString Program;
    // Dictionary folder beside the report. Each test in this fixture adds its own tables to it.
    QString Ddf;

    // The base SetUp runs first, so the database, odbc.ini and environment exist before the
    // program and dictionary are set up here.
    void SetUp() override
    {
        PervasiveConnectionTest::SetUp();
        const QString bin = Dir.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        Program = bin + QStringLiteral("/LumariReports");
        // A hard link (the program looks for its ini beside its own file).
        ASSERT_TRUE(::link(LM_DESIGNER_EXE, QFile::encodeName(Program).constData()) == 0
                    || QFile::copy(QStringLiteral(LM_DESIGNER_EXE), Program));
        QFile ini(Program + QStringLiteral(".ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The trusted location is the test folder, where the report and its scripts live.
        ini.write(QStringLiteral("[Trusted Locations]\r\nPath1=%1\r\n").arg(Dir.path()).toUtf8());
        Ddf = Dir.filePath(QStringLiteral("ddf"));
        CreateFromDefinition(FileText(QStringLiteral(LM_SOURCE_DIR "/examples/btrieve/sales.def")), Ddf);
    }

    // Runs the report with the script's lines; standard error.
    QString Run(const QString& pdf, const QStringList& script = {})
    {
        // The script lines become a Code.Strings list inserted before the DebugMode line. If that
        // line is not in the report, no script is added.
        QString report = PervasiveReport();
        if (!script.isEmpty()) {
            QString code = QStringLiteral("  Code.Strings = (\r\n");
            for (const QString& line : script)
                code += QStringLiteral("    '%1'\r\n").arg(QString(line).replace(u'\'', QStringLiteral("'#39'")));
            // Removes the last CRLF so the closing parenthesis follows the last string line.
            code.chop(2);
            report.replace(QStringLiteral("  DebugMode = False"), code + QStringLiteral(")\r\n  DebugMode = False"));
        }
        const QString lm = Dir.filePath(QStringLiteral("pervasive.lm"));
        QFile out(lm);
        // Truncate keeps a shorter report from leaving the tail of an earlier, longer one.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(report.toUtf8());
        out.close();
        QProcess batch;
        batch.start(Program, {QStringLiteral("/lm=") + lm, QStringLiteral("/pdf=") + pdf});
        EXPECT_TRUE(batch.waitForFinished(120000));
        // Every run in this fixture is expected to be refused with exit code 1. Its standard
        // error, decoded as local 8-bit text, is returned for the message checks.
        EXPECT_EQ(batch.exitCode(), 1);
        return QString::fromLocal8Bit(batch.readAllStandardError());
    }
};

// A data file is the run's input from the start, not once a table opens it:
// the run ends naming it, whether the PDF or a script in a trusted location
// would replace it, wherever the dictionary places it, and even when it does
// not exist yet.
TEST_F(PervasiveBatchTest, NoOutputReplacesADataFileTheDictionaryNames)
{
    const QString items = Dir.filePath(QStringLiteral("items"));
    ASSERT_TRUE(QDir().mkpath(items));
    // Items has a location relative to the dictionary folder, which reaches the items folder
    // outside it. Later lies inside the dictionary folder and is never created.
    for (const auto& [name, location] : {std::pair{"Items", "..\\items\\items.btr"}, std::pair{"Later", "later.btr"}}) {
        TDdfTable table;
        table.Name = QString::fromLatin1(name);
        table.Location = QString::fromLatin1(location);
        AddDictionaryTable(Ddf, table, dvPSQLv2000);
    }
    // Known content, so the bytes can be compared after both runs.
    QFile placeholder(items + QStringLiteral("/items.btr"));
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
    placeholder.write("the items");
    placeholder.close();
    const QString lateFile = Ddf + QStringLiteral("/later.btr");
    // Each case pairs the output target with the path the message is expected to name. Here they
    // are the same, and they cover the two sample tables, the outside file and the missing file.
    const std::pair<QString, QString> cases[] = {
        {Ddf + QStringLiteral("/customers.btr"), Ddf + QStringLiteral("/customers.btr")},
        {Ddf + QStringLiteral("/orders.btr"), Ddf + QStringLiteral("/orders.btr")},
        {items + QStringLiteral("/items.btr"), items + QStringLiteral("/items.btr")},
        {lateFile, lateFile},
    };
    for (const auto& [target, input] : cases) {
        SCOPED_TRACE(target.toStdString());
        // For the missing file this is empty.
        const QByteArray before = FileBytes(target);
        const QString reads = QStringLiteral("the report reads it: ") + input;
        // First run: the PDF itself would overwrite the data file.
        const QString pdf = Run(target);
        EXPECT_TRUE(pdf.contains(QStringLiteral("Invalid pdf file %1 (%2)").arg(target, reads))) << pdf.toStdString();
        // Second run: the PDF goes to out.pdf, but the script tries to write the data file.
        const QString script = Run(Dir.filePath(QStringLiteral("out.pdf")),
                                   {QStringLiteral("var L: TStringList;"), QStringLiteral("begin"),
                                    QStringLiteral("  L := TStringList.Create;"), QStringLiteral("  L.Add('replaced');"),
                                    QStringLiteral("  L.SaveToFile('%1');").arg(target), QStringLiteral("end.")});
        EXPECT_TRUE(script.contains(QStringLiteral("Cannot write \"%1\": %2").arg(target, reads))) << script.toStdString();
        // The missing file must still not exist, and the existing ones must keep their bytes.
        EXPECT_EQ(QFile::exists(target), target != lateFile);
        if (target != lateFile) {
            EXPECT_EQ(FileBytes(target), before);
        }
        // No PDF appears, so the script's refused write ends the run before any output is made.
        EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("out.pdf"))));
    }
}
