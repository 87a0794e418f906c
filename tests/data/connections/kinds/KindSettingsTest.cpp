// Settings of every connection kind in report files: what is written for a
// new connection, which settings are left out, coded passwords, and files
// that read and write back byte for byte.

#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/ado/ConnectionMDBXLS.h"
#include "data/connections/ib/ConnectionIB.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/mysql/ConnectionMySQL.h"
#include "data/connections/oracle/ConnectionOracle.h"
#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/passwords/StoredStrings.h"
#include "data/report/LumariReport.h"
#include "platform/ini/WriteGate.h"
#include "platform/streaming/ComponentText.h"
#include "tests/data/connections/QueryReportText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kind_settings {

// Builds the whole text of a report holding one query with SQL "select 1", whose connection has
// the given type and Connection lines; the tests compare written text against it byte for byte, so
// the lines must be given in the order the writer puts them.
QString ReportWithQuery(const QString& connectionType, const QStringList& connectionLines)
{
    return lm::test::QueryReportText(connectionType, connectionLines, QStringLiteral("select 1"));
}

// The "Connection." lines the report file holds for its one query.
QStringList ConnectionLines(TLumariReport& report)
{
    // Splits the written text at CRLF and keeps only lines indented by exactly six spaces, the
    // depth of the query's own properties; mid(17) drops those six spaces and the 11 characters of
    // "Connection.", so "      Connection.ReadOnly = False" gives "ReadOnly = False".
    QStringList lines;
    for (const QString& line : ComponentToText(&report).split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1String("      Connection.")))
            lines << line.mid(17);
    return lines;
}

// Adds a query named Q and sets its connection type before reading Connection(), so the object
// returned is of that kind; the tests cast it to the kind they named and change it through the
// report that holds it.
TConnection* NewQueryConnection(TLumariReport& report, const QString& type)
{
    TReportQuery* query = report.Queries()->Add();
    query->SetName(QStringLiteral("Q"));
    query->SetConnectionType(type);
    query->SQL()->SetText(QStringLiteral("select 1"));
    return query->Connection();
}

// Wraps text in single quotes as string values appear in the file; inner quotes are not doubled,
// so it suits only texts without one.
QString Quoted(const QString& text)
{
    return u'\'' + text + u'\'';
}

class KindSettings : public ::testing::Test
{
protected:
    // Registers the connection kinds before each test so the type names in report texts resolve; a
    // repeated call adds no duplicates, as the registry test checks.
    void SetUp() override { RegisterConnections(); }
};

TEST_F(KindSettings, NewConnectionsWriteOnlyWhatTheirRulesStore)
{
    // Each kind's expected lines for a fresh connection: only the settings its rules store even at
    // their defaults, in the order written. MDBXLS writes ReadOnly, MSSQL its Authentication and
    // SavePassword, the other kinds with a password SavePassword, and ADO, BDE and SQLite nothing;
    // comparing whole lists also catches an extra or reordered line.
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"TConnectionMDBXLS", {QStringLiteral("ReadOnly = False")}},
        {"TConnectionADO", {}},
        {"TConnectionBDE", {}},
        {"TConnectionMySQL", {QStringLiteral("SavePassword = False")}},
        {"TConnectionSQLite", {}},
        {"TConnectionIB", {QStringLiteral("SavePassword = False")}},
        {"TConnectionABS", {QStringLiteral("SavePassword = False")}},
        {"TConnectionMSSQL", {QStringLiteral("Authentication = auServer"), QStringLiteral("SavePassword = False")}},
        {"TConnectionOracle", {QStringLiteral("SavePassword = False")}},
        {"TConnectionPostgre", {QStringLiteral("SavePassword = False")}},
    };
    for (const auto& [type, expected] : cases) {
        // A new report per kind, so no query from an earlier case is left in the text.
        TLumariReport report(nullptr);
        report.SetName(QStringLiteral("Report"));
        NewQueryConnection(report, QString::fromLatin1(type));
        EXPECT_EQ(ConnectionLines(report), expected) << type;
    }
}

TEST_F(KindSettings, FilesWithEverySettingReadAndWriteBackByteIdentically)
{
    // One coded password shared by the cases; the é checks that coding keeps a character beyond
    // ASCII through a write and a read.
    const QString coded = EncodeStoredString(QStringLiteral("s3cr\u00e9t"));
    // Connections with every setting their kind writes, in the writer's order. Kinds listed twice
    // cover both branches of a rule: ADO plain and coded, MySQL with a saved password and without
    // (then no Password line, and no Port line since 3306 is left out as the default), MSSQL by
    // Windows and by server login. Oracle's password stays plain; the others are coded.
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"TConnectionMDBXLS", {QStringLiteral("FileName = '%ReportFolder%\\stock.xlsx'"), QStringLiteral("ReadOnly = True")}},
        {"TConnectionADO", {QStringLiteral("ConnectionString = 'Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=sales'")}},
        {"TConnectionADO", {QStringLiteral("Coded = True"),
                            QStringLiteral("ConnectionString = ") + Quoted(EncodeStoredString(QStringLiteral("DSN=Sales;UID=a;PWD=b")))}},
        {"TConnectionBDE", {QStringLiteral("DatabaseName = 'C:\\Data\\Paradox'")}},
        {"TConnectionMySQL", {QStringLiteral("Host = 'db.example.com'"), QStringLiteral("Port = 3307"),
                              QStringLiteral("UserName = 'report'"), QStringLiteral("Password = ") + Quoted(coded),
                              QStringLiteral("SavePassword = True"), QStringLiteral("DatabaseName = 'sales'")}},
        {"TConnectionMySQL", {QStringLiteral("Host = 'db'"), QStringLiteral("UserName = 'report'"),
                              QStringLiteral("SavePassword = False")}},
        {"TConnectionIB", {QStringLiteral("DatabaseName = 'db/3050:/data/sales.fdb'"), QStringLiteral("UserName = 'SYSDBA'"),
                           QStringLiteral("Password = ") + Quoted(coded), QStringLiteral("SavePassword = True")}},
        {"TConnectionABS", {QStringLiteral("DatabaseName = '%ReportFolder%\\sales.abs'"),
                            QStringLiteral("Password = ") + Quoted(coded), QStringLiteral("SavePassword = True")}},
        {"TConnectionMSSQL", {QStringLiteral("Server = 'srv\\SQLEXPRESS'"), QStringLiteral("Authentication = auWindows"),
                              QStringLiteral("Database = 'sales'"), QStringLiteral("SavePassword = False")}},
        {"TConnectionMSSQL", {QStringLiteral("Server = 'srv'"), QStringLiteral("Authentication = auServer"),
                              QStringLiteral("Database = 'sales'"), QStringLiteral("UserName = 'sa'"),
                              QStringLiteral("Password = ") + Quoted(coded), QStringLiteral("SavePassword = True")}},
        {"TConnectionOracle", {QStringLiteral("Server = 'ORCL'"), QStringLiteral("UserName = 'scott'"),
                               QStringLiteral("Password = 'tiger'"), QStringLiteral("SavePassword = True")}},
        {"TConnectionPostgre", {QStringLiteral("Server = 'pg'"), QStringLiteral("Port = 5433"), QStringLiteral("UserName = 'r'"),
                                QStringLiteral("Password = ") + Quoted(coded), QStringLiteral("SavePassword = True"),
                                QStringLiteral("Database = 'sales'"), QStringLiteral("Schema = 'reports'")}},
    };
    for (const auto& [type, lines] : cases) {
        // Reads the text into a new report and writes it back; the comparison goes through
        // std::string so a failure prints both texts.
        const QString text = ReportWithQuery(QString::fromLatin1(type), lines);
        TLumariReport report(nullptr);
        ReadComponentFromText(&report, text);
        EXPECT_EQ(ComponentToText(&report).toStdString(), text.toStdString()) << type;
        // A copy made through Assign writes the same settings.
        TLumariReport copy(nullptr);
        copy.SetName(QStringLiteral("Report"));
        // Copies the read connection into a new query of the same kind through Assign, to check
        // that Assign carries every stored setting.
        NewQueryConnection(copy, QString::fromLatin1(type))->Assign(report.Queries()->GetItem(0)->Connection());
        QStringList withoutCoded = lines;
        withoutCoded.removeAll(QStringLiteral("Coded = True"));   // Assign leaves Coded alone
        // Sizes differ only when a Coded line was removed; such a copy writes its string plainly,
        // as the ADO test below shows, so only cases without Coded are compared.
        if (withoutCoded.size() == lines.size())
            EXPECT_EQ(ConnectionLines(copy), lines) << type;
    }
}

TEST_F(KindSettings, PasswordsAreCodedInFilesAndPlainInMemory)
{
    TLumariReport report(nullptr);
    report.SetName(QStringLiteral("Report"));
    auto* mysql = ObjectCast<TConnectionMySQL>(NewQueryConnection(report, QStringLiteral("TConnectionMySQL")));
    mysql->SetPassword(QStringLiteral("p\u00e4ss"));
    // With SavePassword false the password is not written at all, though one is set.
    EXPECT_EQ(ConnectionLines(report), QStringList{QStringLiteral("SavePassword = False")});
    mysql->SetSavePassword(true);
    const QString coded = EncodeStoredString(QStringLiteral("p\u00e4ss"));
    // Once saved, the file holds the coded form of the text, not the plain one.
    EXPECT_TRUE(ConnectionLines(report).contains(QStringLiteral("Password = ") + Quoted(coded)));

    TLumariReport read(nullptr);
    // Reading the written text back decodes the password, so memory holds the plain text again.
    ReadComponentFromText(&read, ComponentToText(&report));
    EXPECT_EQ(ObjectCast<TConnectionMySQL>(read.Queries()->GetItem(0)->Connection())->Password(), QStringLiteral("p\u00e4ss"));

    // Oracle keeps its password as it is.
    TLumariReport oracleReport(nullptr);
    oracleReport.SetName(QStringLiteral("Report"));
    auto* oracle = ObjectCast<TConnectionOracle>(NewQueryConnection(oracleReport, QStringLiteral("TConnectionOracle")));
    oracle->SetPassword(QStringLiteral("tiger"));
    oracle->SetSavePassword(true);
    EXPECT_TRUE(ConnectionLines(oracleReport).contains(QStringLiteral("Password = 'tiger'")));

    // An empty password is stored empty: the property is left out.
    mysql->SetPassword(QString());
    EXPECT_EQ(ConnectionLines(report), QStringList{QStringLiteral("SavePassword = True")});
}

TEST_F(KindSettings, CodedConnectionStringsAndFirebirdLoginParameters)
{
    const QString plain = QStringLiteral("DSN=Sales;UID=a;PWD=b");
    TLumariReport report(nullptr);
    // Reads an ADO connection whose string is stored coded, marked by the Coded = True line
    // written before it.
    ReadComponentFromText(&report, ReportWithQuery(QStringLiteral("TConnectionADO"),
                                                   {QStringLiteral("Coded = True"),
                                                    QStringLiteral("ConnectionString = ") + Quoted(EncodeStoredString(plain))}));
    auto* ado = ObjectCast<TConnectionADO>(report.Queries()->GetItem(0)->Connection());
    // ConnectionStringText answers the decoded string.
    EXPECT_EQ(ado->ConnectionStringText(), plain);
    // Assign copies the plain string, not Coded: a new connection stores it plainly.
    TConnectionADO copy;
    copy.Assign(ado);
    EXPECT_FALSE(copy.Coded());
    // With Coded false, ConnectionString itself holds the plain text the copy would write.
    EXPECT_EQ(copy.ConnectionString(), plain);

    // A stored text that is not Base 64 is an error of the property.
    TLumariReport broken(nullptr);
    // '***' cannot be read as Base 64, so reading the report throws Exception out of
    // ReadComponentFromText instead of yielding some password.
    EXPECT_THROW(ReadComponentFromText(&broken, ReportWithQuery(QStringLiteral("TConnectionMySQL"),
                                                                {QStringLiteral("Password = '***'"),
                                                                 QStringLiteral("SavePassword = True")})),
                 Exception);
}

} // namespace kind_settings

// A PDF target must not name the database a server on this machine opens:
// the file behind a local host's name is an input of the run.
TEST(KindInputs, AFirebirdDatabaseOnThisMachineIsAnInputFile)
{
    const struct
    {
        const char* Name;
        QStringList Files;
    } cases[] = {
        {"/data/sales.fdb", {"/data/sales.fdb"}},
        {"127.0.0.1/3050:/data/sales.fdb", {"/data/sales.fdb"}},
        {"LocalHost:/data/sales.fdb", {"/data/sales.fdb"}},
        {"db.example.com/3050:/data/sales.fdb", {}},
        {"inet://127.0.0.1:3050//data/sales.fdb", {"/data/sales.fdb"}},
        {"INET4://localhost//data/sales.fdb", {"/data/sales.fdb"}},
        {"inet6://[::1]:3050//data/sales.fdb", {"/data/sales.fdb"}},
        {"inet://db.example.com:3050//data/sales.fdb", {}},
        // An alias: the file the server opens for it is known once connected.
        {"inet://127.0.0.1/sales", {}},
        {"127.0.0.1:sales", {}},
        {"sales", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        TConnectionIB connection;
        // A new connection per case with only the name set, so each result comes from the name
        // alone.
        connection.SetDatabaseName(QString::fromLatin1(c.Name));
        EXPECT_EQ(connection.InputFiles(), c.Files) << c.Name;
    }
}

// An SQLite database is an input of the run while its connection exists,
// also once closed and when its name was relative to a folder left since.
TEST(KindInputs, AnSQLiteDatabaseIsAnInputFileAlsoOnceClosed)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("sample.db"));
    {
        // Creates the file empty, which SQLite opens as an empty database, so Connect finds one.
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    // The relative name is set and opened while the temporary folder is current, and the earlier
    // folder is restored before checking, so the check needs the name to have been made absolute
    // against the temporary folder.
    QDir::setCurrent(dir.path());
    TConnectionSQLite connection;
    connection.SetDatabaseName(QStringLiteral("sample.db"));
    connection.Connect();
    connection.Disconnect();
    QDir::setCurrent(before);
    // value(0) gives an empty string when the list is empty, so a missing entry fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(connection.InputFiles().value(0), db);
    // The write gate refuses an Output write to the file, naming it as read by the report, even
    // after Disconnect.
    EXPECT_EQ(writegate::WriteRefusal(db, TWriteKind::Output), QStringLiteral("the report reads it: ") + db);
}

// ODBC's data sources and drivers are read from ini files the environment
// places; a PDF target must not name one, nor an Access file a report reads.
TEST(KindInputs, OdbcConnectionsReadTheDriverManagersFiles)
{
    // Saves the four variables; qgetenv answers a null array for an unset one, so the restore at
    // the end can tell unset from empty.
    const QByteArray saved[] = {qgetenv("ODBCINI"), qgetenv("ODBCSYSINI"), qgetenv("ODBCINSTINI"), qgetenv("HOME")};
    qputenv("HOME", "/home/someone");
    qunsetenv("ODBCINI");
    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINSTINI");
    // With the ODBC variables unset, the files are .odbc.ini under HOME and the two files under
    // /etc.
    TConnectionADO odbc;
    EXPECT_EQ(odbc.InputFiles(),
              QStringList({"/home/someone/.odbc.ini", "/etc/odbc.ini", "/etc/odbcinst.ini"}));
    // An absolute ODBCINI is used as it is; ODBCSYSINI names a folder holding odbc.ini, and a
    // relative ODBCINSTINI is taken inside that folder, giving /opt/odbc/drivers.ini.
    qputenv("ODBCINI", "/srv/my.ini");
    qputenv("ODBCSYSINI", "/opt/odbc");
    qputenv("ODBCINSTINI", "drivers.ini");
    // MDBXLS reads the same ODBC files and then its own file, left relative as given.
    TConnectionMDBXLS access;
    access.SetFileName(QStringLiteral("sales.mdb"));
    EXPECT_EQ(access.InputFiles(),
              QStringList({"/srv/my.ini", "/opt/odbc/odbc.ini", "/opt/odbc/drivers.ini", "sales.mdb"}));
    // A failed EXPECT does not return, so this restore runs even after one; a variable that was
    // unset is unset again rather than set empty.
    const char* names[] = {"ODBCINI", "ODBCSYSINI", "ODBCINSTINI", "HOME"};
    for (int i = 0; i < 4; ++i)
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
}

namespace firebird_names {

TEST(FirebirdNames, ANameWithoutAServerGoesToTheServerOnThisMachine)
{
    // Each case: the name as written in the report and as handed to the client. A name with no
    // server part, path or alias, gets "localhost:" in front; names that already name a host, in
    // either form, pass unchanged, and an empty name stays empty.
    const struct {
        const char* written;
        const char* handed;
    } cases[] = {
        {"/data/sales.fdb", "localhost:/data/sales.fdb"},
        {"sales", "localhost:sales"},   // an alias alone
        {"127.0.0.1/3051:/data/sales.fdb", "127.0.0.1/3051:/data/sales.fdb"},
        {"db.example.com:sales", "db.example.com:sales"},
        {"inet://127.0.0.1:3051//data/sales.fdb", "inet://127.0.0.1:3051//data/sales.fdb"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirebirdClientDatabaseName(QString::fromUtf8(c.written)), QString::fromUtf8(c.handed)) << c.written;

    // Opened for real, a path alone never reaches the engine inside this
    // process (which would open the file itself, unchecked): the client asks
    // the server on this machine, and none listens here.
    QTemporaryDir folder;
    // A path in a fresh temporary folder where no file exists yet.
    const QString database = folder.filePath(QStringLiteral("none.fdb"));
    TConnectionIB ib;
    ib.SetDatabaseName(database);
    ib.SetUserName(QStringLiteral("SYSDBA"));
    ib.SetPassword(QStringLiteral("masterkey"));
    // With a saved password no login is asked, so Connect goes straight to the server.
    ib.SetSavePassword(true);
    try {
        ib.Connect();
        ADD_FAILURE() << "a connection without a server";
    } catch (const EDatabaseError& e) {
        // The error names localhost, showing the path was sent to a server there.
        EXPECT_TRUE(e.Message().contains(QLatin1String("localhost"))) << e.Message().toStdString();
    }
    // No file appears at the path, so nothing in this process opened or created it.
    EXPECT_FALSE(QFile::exists(database));
}

} // namespace firebird_names
