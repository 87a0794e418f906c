/*
 * Checks that TranslateAdoToOdbc turns ADO connection strings into ODBC ones, reports the database
 * file for Access providers and refuses strings that no installed driver can open. It also checks
 * the FreeTDS helpers that list the servers of the FreeTDS configuration and write connection
 * strings for them. Each translation is compared as exact text, so the attribute order, the
 * trailing ';' and the quoting of values are all part of what is checked.
 */
#include "data/connections/odbc/AdoToOdbc.h"
#include "data/connections/odbc/FreeTds.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ExceptionMessage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ado_to_odbc {

using lm::test::MessageOf;

TEST(AdoToOdbc, TranslationsByProvider)
{
    // The expected strings are exact: 'srv,1444' splits into Server and Port, 'Password=p;w' keeps
    // p and drops the bare w, a quoted 'a;b' is rebraced as {a;b}, the empty Jet password
    // disappears, and the backslashes in an Access path turn into slashes.
    const std::vector<std::pair<const char*, const char*>> cases = {
        // ODBC strings pass through; ADO's own parts are dropped.
        {"Driver={SQLite3};Database=/d/x.db;Persist Security Info=True", "Driver={SQLite3};Database=/d/x.db;"},
        {"DSN=Sales;UID=a;PWD={b;c}", "DSN=Sales;UID=a;PWD={b;c};"},
        // The provider for ODBC: its data source is the DSN.
        {"Provider=MSDASQL.1;Data Source=Sales;User ID=a;Password=b;Initial Catalog=db",
         "DSN=Sales;UID=a;PWD=b;Database=db;"},
        {"Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL Unicode};Server=h\"", "Driver={PostgreSQL Unicode};Server=h;"},
        // SQL Server providers go to FreeTDS.
        {"Provider=SQLOLEDB.1;Data Source=srv,1444;Initial Catalog=sales;User ID=sa;Password=p;w",
         "Driver={FreeTDS};Server=srv;Port=1444;Database=sales;UID=sa;PWD=p;ClientCharset=UTF-8;"},
        {"Provider=SQLNCLI11;Integrated Security=SSPI;Data Source=srv\\INST",
         "Driver={FreeTDS};Server=srv\\INST;Trusted_Connection=Yes;ClientCharset=UTF-8;"},
        {"Provider=MSOLEDBSQL;Data Source=srv;User ID=sa;Password='a;b'",
         "Driver={FreeTDS};Server=srv;UID=sa;PWD={a;b};ClientCharset=UTF-8;"},
        // Access databases go to MDBTools.
        {"Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=C:\\d\\x.mdb;Persist Security Info=True",
         "Driver={MDBTools};DBQ=C:/d/x.mdb;"},
    };
    // Each failure streams the ADO text it came from.
    for (const auto& [ado, odbc] : cases)
        EXPECT_EQ(TranslateAdoToOdbc(QString::fromUtf8(ado)).ConnectionString.toStdString(), std::string(odbc)) << ado;
    // Only Access providers set AccessFile; an ODBC string leaves it empty.
    EXPECT_EQ(TranslateAdoToOdbc(QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/x.mdb")).AccessFile,
              QStringLiteral("/d/x.mdb"));
    EXPECT_EQ(TranslateAdoToOdbc(QStringLiteral("DSN=x")).AccessFile, QString());
}

TEST(AdoToOdbc, StringsNoDriverHereCanOpen)
{
    EXPECT_EQ(MessageOf([] { TranslateAdoToOdbc(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=ORCL")); }),
              QStringLiteral("OLE DB provider OraOLEDB.Oracle is not available"));
    EXPECT_EQ(MessageOf([] {
                  TranslateAdoToOdbc(QStringLiteral(
                      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.xls;Extended Properties=\"Excel 8.0;HDR=Yes\""));
              }),
              QStringLiteral("Excel files can't be opened on this system: no ODBC driver for Excel is available (/d/a.xls)."));
    // The upper-case .XLSX is refused as well, so the extension is matched regardless of case;
    // only the exception type is checked here.
    EXPECT_THROW(TranslateAdoToOdbc(QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/A.XLSX")), EDatabaseError);
    // Separators alone count as an empty string, while a string made only of ADO's own parts has
    // content but names nothing to open.
    EXPECT_EQ(MessageOf([] { TranslateAdoToOdbc(QStringLiteral(" ; ")); }), QStringLiteral("The connection string is empty."));
    EXPECT_EQ(MessageOf([] { TranslateAdoToOdbc(QStringLiteral("Persist Security Info=True")); }),
              QStringLiteral("The connection string names no driver or data source."));
}

TEST(AdoToOdbc, FreeTdsServersComeFromItsConfiguration)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("freetds.conf"));
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has a global section, two servers and a commented-out [Hidden]; the listed names
    // must leave out global and the commented line, and lose the spaces around [Stock Server].
    f.write("[global]\n  tds version = auto\n[Sales]\n  host = sales.example.com\n  port = 1433\n;[Hidden]\n"
            "  [Stock Server]  \n");
    f.close();
    // FREETDSCONF points the helpers at this file until it is unset at the end of the test.
    qputenv("FREETDSCONF", conf.toLocal8Bit());
    // The names come back in file order; below, the lower-case sales still counts as the
    // configured Sales and is written as Servername.
    EXPECT_EQ(FreeTdsServerNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Stock Server")}));
    // A configured name is looked up by FreeTDS itself.
    EXPECT_EQ(FreeTdsConnectionString(QStringLiteral("sales"), QStringLiteral("db"), QStringLiteral("u"), QStringLiteral("p"), false),
              QStringLiteral("Driver={FreeTDS};Servername=sales;Database=db;UID=u;PWD=p;ClientCharset=UTF-8;"));
    // An unconfigured host is written as Server, and a trusted login writes Trusted_Connection
    // with no UID or PWD, even though empty strings are passed for them.
    EXPECT_EQ(FreeTdsConnectionString(QStringLiteral("host.example.com"), QString(), QString(), QString(), true),
              QStringLiteral("Driver={FreeTDS};Server=host.example.com;Trusted_Connection=Yes;ClientCharset=UTF-8;"));
    qunsetenv("FREETDSCONF");
}

} // namespace ado_to_odbc
