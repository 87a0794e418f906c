// What each kind answers without a database: its name, description,
// summary, preview and structure texts, capabilities, and its place in the
// registry.

#include "data/connections/abs/ConnectionABS.h"
#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/ado/ConnectionMDBXLS.h"
#include "data/connections/bde/ConnectionBDE.h"
#include "data/connections/ib/ConnectionIB.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/mssql/ConnectionMSSQL.h"
#include "data/connections/mysql/ConnectionMySQL.h"
#include "data/connections/oracle/ConnectionOracle.h"
#include "data/connections/postgre/ConnectionPostgre.h"
#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/passwords/StoredStrings.h"

#include <gtest/gtest.h>

namespace kind_texts {

// Expected answers of one configured connection, compared field by field by the test below.
struct KindTexts
{
    // Held through the base class so the test asks every kind through TConnection's methods alone.
    std::shared_ptr<TConnection> Connection;
    QString TypeName;
    // The lines GetDescription fills, in order.
    QStringList Description;
    QString Summary;
    QString PreviewSQL;    // of the table T
    QString Structure;     // of the table T, not connected
    QString Capabilities;  // CanOpenQuery, CanOpenTable, CanEditTable, SupportsTransactions,
                           // IsServerDatabase, UsesTableDefinitions, UsesSQLDatabase as T/F
};

std::vector<KindTexts> AllKinds()
{
    // Descriptions show a saved password in coded form, so the expected lines use the coding of
    // "pw"; Oracle, the one exception here, shows its password plain.
    const QString coded = EncodeStoredString(QStringLiteral("pw"));
    std::vector<KindTexts> kinds;

    auto mdb = std::make_shared<TConnectionMDBXLS>();
    // Setting the file name derives the connection string: .mdb gives the Jet provider with an
    // empty Password and Persist Security Info. The summary picks Provider and Data Source from
    // that string. Structure is empty for the kinds whose fifth flag is F, while the server kinds
    // answer "Unable to retrieve struct" when not connected.
    mdb->SetFileName(QStringLiteral("C:\\d\\x.mdb"));
    kinds.push_back({mdb, QStringLiteral("Excel and Access files"),
                     {QStringLiteral("Connection string:"),
                      QStringLiteral("  Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=C:\\d\\x.mdb;Persist Security Info=True")},
                     QStringLiteral("Provider Microsoft.Jet.OLEDB.4.0, Data Source C:\\d\\x.mdb"),
                     QStringLiteral("SELECT * FROM T"), QString(), QStringLiteral("TTTTFFT")});

    auto ado = std::make_shared<TConnectionADO>();
    // The summary lists Provider, Data Source and Initial Catalog in that fixed order, although
    // this string has Initial Catalog before Data Source.
    ado->SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=sales;Data Source=srv"));
    kinds.push_back({ado, QStringLiteral("ADO"),
                     {QStringLiteral("Connection string:"),
                      QStringLiteral("  Provider=SQLOLEDB.1;Initial Catalog=sales;Data Source=srv")},
                     QStringLiteral("Provider SQLOLEDB.1, Data Source srv, Initial Catalog sales"),
                     QStringLiteral("SELECT * FROM T"), QString(), QStringLiteral("TTTTFFT")});

    auto bde = std::make_shared<TConnectionBDE>();
    bde->SetDatabaseName(QStringLiteral("/data/paradox"));
    // BDE's flags differ from the other local kinds only in the fourth letter: no transactions.
    kinds.push_back({bde, QStringLiteral("BDE"), {QStringLiteral("Database name: /data/paradox")},
                     QStringLiteral("/data/paradox"), QStringLiteral("SELECT * FROM T"), QString(),
                     QStringLiteral("TTTFFFT")});

    auto mysql = std::make_shared<TConnectionMySQL>();
    // No port is set, so description and summary show the default 3306, and the summary reads
    // "database on host:port".
    mysql->SetHost(QStringLiteral("db"));
    mysql->SetDatabaseName(QStringLiteral("sales"));
    mysql->SetUserName(QStringLiteral("u"));
    mysql->SetPassword(QStringLiteral("pw"));
    kinds.push_back({mysql, QStringLiteral("MySQL"),
                     {QStringLiteral("Host: db"), QStringLiteral("Port: 3306"), QStringLiteral("Database name: sales"),
                      QStringLiteral("User name: u"), QStringLiteral("Password: ") + coded},
                     QStringLiteral("sales on db:3306"), QStringLiteral("SELECT * FROM T LIMIT 100"),
                     QStringLiteral("Unable to retrieve struct"), QStringLiteral("TTTTTFT")});

    auto sqlite = std::make_shared<TConnectionSQLite>();
    sqlite->SetDatabaseName(QStringLiteral("x.db"));
    // SQLite previews with LIMIT like MySQL, yet its flags mark it as no server database.
    kinds.push_back({sqlite, QStringLiteral("SQLite"), {QStringLiteral("Database name: x.db")}, QStringLiteral("x.db"),
                     QStringLiteral("SELECT * FROM T LIMIT 100"), QString(), QStringLiteral("TTTTFFT")});

    auto ib = std::make_shared<TConnectionIB>();
    // The name keeps its server prefix in description and summary; the preview limits rows with
    // FIRST.
    ib->SetDatabaseName(QStringLiteral("srv:/d/x.fdb"));
    ib->SetUserName(QStringLiteral("SYSDBA"));
    ib->SetPassword(QStringLiteral("pw"));
    kinds.push_back({ib, QStringLiteral("Interbase/Firebird"),
                     {QStringLiteral("Database name: srv:/d/x.fdb"), QStringLiteral("User name: SYSDBA"),
                      QStringLiteral("Password: ") + coded},
                     QStringLiteral("srv:/d/x.fdb"), QStringLiteral("SELECT FIRST 100 * FROM T"),
                     QStringLiteral("Unable to retrieve struct"), QStringLiteral("TTTTTFT")});

    auto abs = std::make_shared<TConnectionABS>();
    abs->SetDatabaseName(QStringLiteral("x.abs"));
    abs->SetPassword(QStringLiteral("pw"));
    kinds.push_back({abs, QStringLiteral("AbsoluteDatabase"),
                     {QStringLiteral("Database name: x.abs"), QStringLiteral("Password: ") + coded}, QStringLiteral("x.abs"),
                     QStringLiteral("SELECT * FROM T"), QString(), QStringLiteral("TTTTFFT")});

    auto mssqlServer = std::make_shared<TConnectionMSSQL>();
    mssqlServer->SetServer(QStringLiteral("srv"));
    mssqlServer->SetDatabase(QStringLiteral("sales"));
    mssqlServer->SetUserName(QStringLiteral("sa"));
    mssqlServer->SetPassword(QStringLiteral("pw"));
    // Under server authentication the description lists UserName and Password before Database; the
    // preview quotes the table in brackets and limits with TOP.
    kinds.push_back({mssqlServer, QStringLiteral("MSSQL"),
                     {QStringLiteral("Server: srv"), QStringLiteral("Authentication: Server"), QStringLiteral("UserName: sa"),
                      QStringLiteral("Password: ") + coded, QStringLiteral("Database: sales")},
                     QStringLiteral("sales on srv"), QStringLiteral("SELECT TOP 100 * FROM [T]"),
                     QStringLiteral("Unable to retrieve struct"), QStringLiteral("TTTTTFT")});

    auto mssqlWindows = std::make_shared<TConnectionMSSQL>();
    // Assign copies the server-login connection; switching to Windows authentication leaves
    // UserName and Password out of the description.
    mssqlWindows->Assign(mssqlServer.get());
    mssqlWindows->SetAuthentication(auWindows);
    kinds.push_back({mssqlWindows, QStringLiteral("MSSQL"),
                     {QStringLiteral("Server: srv"), QStringLiteral("Authentication: Windows"), QStringLiteral("Database: sales")},
                     QStringLiteral("sales on srv"), QStringLiteral("SELECT TOP 100 * FROM [T]"),
                     QStringLiteral("Unable to retrieve struct"), QStringLiteral("TTTTTFT")});

    auto oracle = std::make_shared<TConnectionOracle>();
    oracle->SetServer(QStringLiteral("ORCL"));
    oracle->SetUserName(QStringLiteral("scott"));
    oracle->SetPassword(QStringLiteral("tiger"));
    // Oracle's summary is the server name alone, and its preview limits rows with ROWNUM.
    kinds.push_back({oracle, QStringLiteral("Oracle"),
                     {QStringLiteral("Server: ORCL"), QStringLiteral("UserName: scott"), QStringLiteral("Password: tiger")},
                     QStringLiteral("ORCL"), QStringLiteral("SELECT * FROM T WHERE ROWNUM <= 100"),
                     QStringLiteral("Unable to retrieve struct"), QStringLiteral("TTTTTFT")});

    auto postgre = std::make_shared<TConnectionPostgre>();
    postgre->SetServer(QStringLiteral("pg"));
    postgre->SetDatabase(QStringLiteral("sales"));
    postgre->SetUserName(QStringLiteral("r"));
    postgre->SetPassword(QStringLiteral("pw"));
    postgre->SetSchema(QStringLiteral("reports"));
    // Port 5432 is the default shown; the schema appears neither in the description nor in the
    // summary.
    kinds.push_back({postgre, QStringLiteral("PostgreSQL"),
                     {QStringLiteral("Server: pg"), QStringLiteral("Port: 5432"), QStringLiteral("UserName: r"),
                      QStringLiteral("Password: ") + coded, QStringLiteral("Database: sales")},
                     QStringLiteral("sales on pg"), QStringLiteral("SELECT * FROM T LIMIT 100"),
                     QStringLiteral("Unable to retrieve struct"), QStringLiteral("TTTTTFT")});
    return kinds;
}

QString CapabilityFlags(TConnection& c)
{
    // Turns the seven answers into T or F in a fixed order, so MySQL's TTTTTFT means every
    // capability but UsesTableDefinitions.
    QString flags;
    for (bool b : {c.CanOpenQuery(), c.CanOpenTable(), c.CanEditTable(), c.SupportsTransactions(), c.IsServerDatabase(),
                   c.UsesTableDefinitions(), c.UsesSQLDatabase()})
        flags += b ? u'T' : u'F';
    return flags;
}

TEST(KindTexts, NamesDescriptionsSummariesPreviewsStructuresAndCapabilities)
{
    for (const KindTexts& kind : AllKinds()) {
        TConnection& c = *kind.Connection;
        // Names the kind in any failure message within this iteration.
        SCOPED_TRACE(c.ClassName().toStdString());
        EXPECT_EQ(c.GetTypeName(), kind.TypeName);
        TStringList lines;
        c.GetDescription(lines);
        QStringList got;
        // Copies the TStringList into a QStringList so gtest can compare the lines as a whole and
        // print them.
        for (int i = 0; i < lines.Count(); ++i)
            got << lines[i];
        EXPECT_EQ(got, kind.Description);
        EXPECT_EQ(c.GetSummary(), kind.Summary);
        EXPECT_EQ(c.GetPreviewSQL(QStringLiteral("T")), kind.PreviewSQL);
        // Asked without connecting, which is what the expected structure texts describe.
        EXPECT_EQ(c.GetTableStructure(QStringLiteral("T")), kind.Structure);
        EXPECT_EQ(CapabilityFlags(c), kind.Capabilities);
        // Every kind's editor frame class is named after its class with "Frame" appended.
        EXPECT_EQ(c.FrameClassName(), c.ClassName() + QStringLiteral("Frame"));
    }
}

TEST(KindTexts, DescriptionsPassTheirTextsThroughThePreparationHook)
{
    TConnectionADO ado;
    ado.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%ReportFolder%\\x.mdb"));
    // The hook gets each text GetDescription shows and may change it in place; here it resolves
    // %ReportFolder%.
    ado.OnPrepareText = [](TConnection*, QString& text) { text.replace(QStringLiteral("%ReportFolder%"), QStringLiteral("/r")); };
    TStringList lines;
    ado.GetDescription(lines);
    // lines[1] is the indented string line under the "Connection string:" header.
    EXPECT_EQ(lines[1], QStringLiteral("  Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/r\\x.mdb"));
    // The summary names the string as stored; a coded string shows no parts.
    EXPECT_EQ(ado.GetSummary(), QStringLiteral("Provider Microsoft.Jet.OLEDB.4.0, Data Source %ReportFolder%\\x.mdb"));
    ado.SetCoded(true);
    EXPECT_EQ(ado.GetSummary(), QString());
}

TEST(KindTexts, MSSQLStructureFromTheSystemTables)
{
    using Column = TConnectionMSSQL::TStructureColumn;
    // Each column yields one line after a space: the name, the type, the length in parentheses for
    // varchar but not for int, and NOT NULL when the fourth field is false; lines join with
    // ",\r\n" inside CREATE TABLE name(...).
    EXPECT_EQ(TConnectionMSSQL::StructureText(QStringLiteral("dbo.Orders"),
                                              {Column{QStringLiteral("ID"), 4, QStringLiteral("int"), false, 0},
                                               Column{QStringLiteral("Name"), 40, QStringLiteral("varchar"), true, 1}}),
              QStringLiteral("CREATE TABLE dbo.Orders(\r\n ID int NOT NULL,\r\n Name varchar(40)\r\n)"));
    // No columns means no structure, answered with the same text as an unconnected server kind.
    EXPECT_EQ(TConnectionMSSQL::StructureText(QStringLiteral("T"), {}), QStringLiteral("Unable to retrieve struct"));
    // Drops the first dotted part when there is more than one: db.dbo.Orders keeps dbo.Orders, and
    // a name without a dot stays as it is.
    EXPECT_EQ(TConnectionMSSQL::StructureObjectName(QStringLiteral("dbo.Orders")), QStringLiteral("Orders"));
    EXPECT_EQ(TConnectionMSSQL::StructureObjectName(QStringLiteral("db.dbo.Orders")), QStringLiteral("dbo.Orders"));
    EXPECT_EQ(TConnectionMSSQL::StructureObjectName(QStringLiteral("Orders")), QStringLiteral("Orders"));
}

TEST(KindTexts, FirebirdTypeNames)
{
    // Code and name pairs as FieldTypeName answers them; a code with no name, such as 0, gives
    // "unknown".
    const std::vector<std::pair<int, const char*>> types = {
        {7, "smallint"}, {8, "integer"}, {9, "quad"}, {10, "float"}, {11, "d_float"}, {12, "date"},
        {13, "time"}, {14, "char"}, {16, "int64"}, {17, "boolean"}, {23, "unknown"}, {27, "double"},
        {35, "timestamp"}, {37, "varchar"}, {40, "cstring"}, {45, "blob_id"}, {261, "blob"}, {0, "unknown"}};
    for (const auto& [code, name] : types)
        EXPECT_EQ(TConnectionIB::FieldTypeName(code), QString::fromLatin1(name)) << code;
}

TEST(KindTexts, ExcelAndAccessConnectionStrings)
{
    // File, read-only flag and expected string. The extension chooses the provider, ignoring case
    // (.XLSX gets ACE 12.0); read-only adds Mode=Read after the Excel properties but changes
    // nothing for .mdb, and .accdb gets no string.
    const std::vector<std::tuple<const char*, bool, const char*>> cases = {
        {"C:\\a.xls", false,
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.xls;Extended Properties=\"Excel 8.0;HDR=Yes\";Persist Security Info=true"},
        {"C:\\a.xls", true,
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.xls;Extended Properties=\"Excel 8.0;HDR=Yes\";;Mode=Read;Persist Security Info=true"},
        {"C:\\A.XLSX", false,
         "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\A.XLSX;Extended Properties=\"Excel 12.0;HDR=Yes\";Persist Security Info=true"},
        {"C:\\a.mdb", true, "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=C:\\a.mdb;Persist Security Info=True"},
        {"C:\\a.accdb", false, ""},
    };
    for (const auto& [file, readOnly, expected] : cases)
        EXPECT_EQ(TConnectionMDBXLS::ConnectionStringOfFile(QString::fromUtf8(file), readOnly), QString::fromUtf8(expected))
            << file;
    // Another extension keeps the string as it was.
    TConnectionMDBXLS c;
    c.SetFileName(QStringLiteral("a.xls"));
    const QString xls = c.ConnectionStringText();
    // A file name whose extension has no string leaves the previous string in place, so a fresh
    // connection stays empty.
    c.SetFileName(QStringLiteral("a.accdb"));
    EXPECT_EQ(c.ConnectionStringText(), xls);
    TConnectionMDBXLS fresh;
    fresh.SetFileName(QStringLiteral("a.accdb"));
    EXPECT_EQ(fresh.ConnectionStringText(), QString());
}

TEST(KindTexts, RegistryListsTheKindsInOrderAndKeepsBdeOutOfTheList)
{
    RegisterConnections();
    const QStringList order = {QStringLiteral("TConnectionMDBXLS"), QStringLiteral("TConnectionADO"),
                               QStringLiteral("TConnectionTXT"), QStringLiteral("TConnectionMySQL"),
                               QStringLiteral("TConnectionSQLite"), QStringLiteral("TConnectionIB"),
                               QStringLiteral("TConnectionXML"), QStringLiteral("TConnectionABS"),
                               QStringLiteral("TConnectionMSSQL"), QStringLiteral("TConnectionOracle"),
                               QStringLiteral("TConnectionPostgre")};
    // Only relative order is checked: each name must come after the previous one, with other kinds
    // allowed between; a missing name's index -1 can never exceed last, which starts at -1.
    int last = -1;
    for (const QString& name : order) {
        const int index = int(ConnectionTypes().indexOf(name));
        EXPECT_GT(index, last) << name.toStdString();
        last = index;
    }
    // BDE is not available, so it is kept out of the listed types while GetClass still finds its
    // class.
    EXPECT_FALSE(IsBDEAvailable());
    EXPECT_FALSE(ConnectionTypes().contains(QStringLiteral("TConnectionBDE")));
    EXPECT_NE(GetClass(QStringLiteral("TConnectionBDE")), nullptr);
    // A second RegisterConnections adds no duplicate entry.
    EXPECT_EQ(ConnectionTypes().count(QStringLiteral("TConnectionMySQL")), 1);
    RegisterConnections();
    EXPECT_EQ(ConnectionTypes().count(QStringLiteral("TConnectionMySQL")), 1);
}

} // namespace kind_texts
