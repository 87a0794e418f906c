// ODBC sources without servers: a private odbc.ini with a DSN, the SQLite3
// driver as the ADO kind's source, and Access and Excel files.

#include "data/connections/ado/ConnectionADO.h"
#include "data/connections/ado/ConnectionMDBXLS.h"
#include "data/connections/odbc/OdbcCatalog.h"
#include "data/connections/odbc/ReportOdbcOptions.h"
#include "data/connections/pervasive/ConnectionPSQL.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ini/WriteGate.h"
#include "tests/data/connections/ScriptedLogin.h"
#include "tests/support/ExceptionMessage.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace odbc_files {

using lm::test::MessageOf;

// A private odbc.ini (ODBCINI) naming an SQLite database, set before
// unixODBC first reads its files.
class PrivateOdbcIni : public ::testing::Environment
{
public:
    // SetUp creates this file with two rows; the data sources LumariItems and LumariLoads name it.
    static QString DatabaseFile() { return Dir().filePath(QStringLiteral("dsn.db")); }
    // This file is never created, and the tests check that opening LumariMissing leaves it absent.
    static QString MissingFile() { return Dir().filePath(QStringLiteral("missing.db")); }

    // Runs once before any test: it builds the SQLite database with Qt's own driver, then writes
    // the odbc.ini that names it.
    void SetUp() override
    {
        {
            // db and q live in the inner block, so they are gone before removeDatabase runs; Qt
            // warns when a connection is removed while a handle to it is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odbc_files_setup"));
            db.setDatabaseName(DatabaseFile());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("create table items(id integer, name varchar(20))")));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into items values (1, 'Pen'), (2, 'Ink')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("odbc_files_setup"));
        const QString ini = Dir().filePath(QStringLiteral("odbc.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds five sources: LumariItems with an accepted Timeout, LumariLoads with
        // LoadExt, LumariMissing on an absent file, LumariPg with ConnSettings, and LumariPgQuiet
        // with only Servername and Debug. The refusals the later tests expect rest on these
        // entries.
        f.write(("[LumariItems]\nDriver=SQLite3\nDatabase=" + DatabaseFile() + "\nTimeout = 1000\n"
                 "[LumariLoads]\nDriver=SQLite3\nDatabase=" + DatabaseFile() + "\nLoadExt=/nowhere/x.so\n"
                 "[LumariMissing]\nDriver=libsqlite3odbc.so\nDatabase=" + MissingFile()
                 + "\n"
                 "[LumariPg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nDebug=0\nCommLog=0\n"
                 "ConnSettings=delete from items\n"
                 "[LumariPgQuiet]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nDebug=0\n")
                    .toUtf8());
        f.close();
        // ODBCINI tells unixODBC to read its data sources from this file.
        qputenv("ODBCINI", ini.toLocal8Bit());
    }

private:
    // A function-local static, so the folder exists the first time SetUp uses it and keeps one
    // path for every test until the program ends.
    static QTemporaryDir& Dir()
    {
        static QTemporaryDir dir;
        return dir;
    }
};
// Registered during static initialisation; gtest takes ownership of the environment and runs SetUp
// before the first test.
const auto* const gPrivateOdbcIni = ::testing::AddGlobalTestEnvironment(new PrivateOdbcIni);

TEST(OdbcFiles, DriversAndTheDataSourcesOfThePrivateIni)
{
    const QStringList drivers = OdbcDriverNames();
    // The four drivers must be installed on the machine for these tests to pass.
    for (const char* name : {"SQLite3", "PostgreSQL Unicode", "FreeTDS", "MDBTools"})
        EXPECT_TRUE(drivers.contains(QLatin1String(name))) << name << " in " << drivers.join(u',').toStdString();
    EXPECT_TRUE(OdbcDataSourceNames().contains(QStringLiteral("LumariItems")));
}

TEST(OdbcFiles, AdoStringsReachADataSourceAndADriver)
{
    // The same database is reached three ways: through a DSN, through the ODBC provider naming it
    // as Data Source, and through the SQLite3 driver with the file.
    for (const QString& text : {QStringLiteral("DSN=LumariItems;Persist Security Info=True"),
                                QStringLiteral("Provider=MSDASQL.1;Data Source=LumariItems;Persist Security Info=True"),
                                QString(QStringLiteral("Driver={SQLite3};Database=") + PrivateOdbcIni::DatabaseFile()
                                        + QStringLiteral(";Persist Security Info=True"))}) {
        TConnectionADO ado;
        ado.SetConnectionString(text);
        ASSERT_NO_THROW(ado.Connect()) << text.toStdString();
        std::unique_ptr<TDataSet> q(ado.OpenQuery(nullptr, QStringLiteral("select name from items where id = :Id"), nullptr));
        TLumariParams params;
        // The parameter is added as id while the query says :Id, so this relies on AssignParams
        // matching names regardless of case.
        AddLumariParam(params, QStringLiteral("id"), 2);
        ado.AssignParams(q.get(), &params);
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Ink"));
        q->Close();
        ado.Disconnect();
    }
}

TEST(OdbcFiles, AdoAsksForALoginUnlessTheStringKeepsItAndCancelIsAnError)
{
    lm::test::ScriptedLogin login;
    TConnectionADO ado;
    ado.SetConnectionString(QStringLiteral("DSN=LumariItems;UID=clerk"));
    // A UID in the string without Persist Security Info still asks for a login, with clerk filled
    // in; the scripted answer supplies the password.
    login.Accept(QStringLiteral("clerk"), QStringLiteral("x"));
    ado.Connect();
    ASSERT_EQ(login.Asked.size(), 1u);
    EXPECT_EQ(login.Asked[0].UserName, QStringLiteral("clerk"));
    EXPECT_TRUE(ado.GetConnected());
    ado.Disconnect();

    // Cancel makes the next ask fail with Login cancelled, and the connection stays closed.
    login.Cancel();
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { ado.Connect(); }), QStringLiteral("Login cancelled"));
    EXPECT_FALSE(ado.GetConnected());

    ado.SetConnectionString(QStringLiteral("DSN=LumariItems;Persist Security Info=true"));
    ado.Connect();
    // Persist Security Info=true skips the ask, so the count stays at 2: one for the first connect
    // and one for the cancelled connect.
    EXPECT_EQ(login.Asked.size(), 2u);
}

// A report's string, and the entry of a data source it names, carry only the
// options listed for the driver; options that only turn something off pass.
TEST(OdbcFiles, AReportsStringAndDataSourceCarryOnlyTheListedOptions)
{
    const QString lite = QStringLiteral("Driver={SQLite3};Database=") + PrivateOdbcIni::DatabaseFile();
    // pg carries a braced password with ';' inside, which must not be read as a further option.
    const QString pg = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;UID=u;PWD={a;b}");
    const struct
    {
        QString Odbc;
        const char* Refused;   // the message's start; nullptr when accepted
    } cases[] = {
        {pg + QStringLiteral(";SSLmode=require;ReadOnly=1;CommLog=0;Debug=0;B2=0;B3=0;Pqopt="), nullptr},
        {lite + QStringLiteral(";Timeout=100;NoCreat=1;NoTXN=0;LoadExt="), nullptr},
        {QStringLiteral("DSN=LumariItems;Timeout=100;NoCreat=1"), nullptr},
        // a data source's saved login goes to its own server only
        {QStringLiteral("DSN=LumariItems;UID=clerk"),
         "The ODBC option UID can't be used with a data source name: the data source \"LumariItems\" decides"},
        {QStringLiteral("DSN=LumariPgQuiet;Server=127.0.0.1;Port=1"), "The ODBC option Server can't be used with a "
                                                                      "data source name"},
        {QStringLiteral("DSN=LumariPgQuiet;servername={h};PORT=1"), "The ODBC option servername can't be used with a "
                                                                    "data source name"},
        {QStringLiteral("DSN=LumariItems;Database=/tmp/other.db"), "The ODBC option Database can't be used with a "
                                                                   "data source name"},
        {QStringLiteral("DSN=LumariItems;Driver={SQLite3}"), "The ODBC option Driver can't be used with a data "
                                                             "source name"},
        {QStringLiteral("Driver={FreeTDS};Server=h;Port=1;TDS_Version=7.4;ClientCharset=UTF-8;Encrypt=require"),
         nullptr},
        {pg + QStringLiteral(";CX=ffc00"), "The ODBC option CX can't be used by a report's connection: it turns on"},
        {pg + QStringLiteral(";CommLog=1"), "The ODBC option CommLog can't be used by a report's connection: it writes"},
        {pg + QStringLiteral(";UseDeclareFetch=1"),
         "The ODBC option UseDeclareFetch can't be used by a report's connection: it is none of the options a report "
         "may set for the PostgreSQL driver."},
        {QStringLiteral("DMEnvAttr={SQL_ATTR_UNIXODBC_ENVATTR=ODBCINI=/tmp/evil/odbc.ini};") + lite,
         "The ODBC option DMEnvAttr can't be used by a report's connection: it sets the program's environment"},
        {lite + QStringLiteral(";BigInt=1"), "The ODBC option BigInt can't be used"},
        // braces the SQLite driver keeps as the value
        {lite + QStringLiteral(";LoadExt={}"), "The ODBC option LoadExt can't be used"},
        {QStringLiteral("Driver={MDBTools};DBQ=/x.mdb;Timeout=1"), "The ODBC option Timeout can't be used"},
        {QStringLiteral("DSN=LumariLoads"),
         "The ODBC option LoadExt of the data source \"LumariLoads\" can't be used by a report's connection: it "
         "loads code"},
        {QStringLiteral("DSN=LumariPg"), "The ODBC option ConnSettings of the data source \"LumariPg\""},
        // the driver named by the string decides the list the data source is read by
        {QStringLiteral("Driver={SQLite3};DSN=LumariPg"), "The ODBC option Servername of the data source"},
    };
    // Each string goes through RequireReportOdbcString; a refusal is matched by its start only, so
    // the rest of the message may add details.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Odbc.toStdString());
        const QString message = MessageOf<EDatabaseError>([&] { RequireReportOdbcString(c.Odbc); });
        if (c.Refused)
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.Refused))) << message.toStdString();
        else
            EXPECT_EQ(message, QStringLiteral("<no exception>"));
    }
}

// Every psqlODBC connection of a report opens with the driver's logs off and
// every SQLite one without creating a file; a data source is written out in
// full to carry them.
TEST(OdbcFiles, AReportsConnectionOpensWithItsDriversLogsOff)
{
    // ReportOdbcString adds what the driver needs to keep its logs off or to create no file. It
    // leaves strings for other drivers, FreeTDS here, as given, without even adding a trailing
    // ';'.
    const QString pg = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x");
    const QString lite = QStringLiteral("Driver={SQLite3};Database=") + PrivateOdbcIni::DatabaseFile();
    // A commlog=0 already in the string is rewritten as CommLog=0 where it stands, and only
    // Debug=0 is appended; a DSN is replaced by its entry from the private odbc.ini plus the
    // missing CommLog=0.
    const std::pair<QString, QString> cases[] = {
        {pg, pg + QStringLiteral(";CommLog=0;Debug=0;")},
        // a value the string gives already is set in its place, once
        {pg + QStringLiteral(";commlog=0;B2=0"), pg + QStringLiteral(";CommLog=0;B2=0;Debug=0;")},
        {QStringLiteral("DSN=LumariPgQuiet"),
         QStringLiteral("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Debug=0;CommLog=0;")},
        {lite, lite + QStringLiteral(";NoCreat=1;")},
        {QStringLiteral("Driver={FreeTDS};Server=h;Port=1"), QStringLiteral("Driver={FreeTDS};Server=h;Port=1")},
    };
    for (const auto& [odbc, opened] : cases)
        EXPECT_EQ(ReportOdbcString(odbc).toStdString(), opened.toStdString());
    // ReportOdbcDataSource(name) gives the same string as ReportOdbcString of DSN=name.
    EXPECT_EQ(ReportOdbcDataSource(QStringLiteral("LumariPgQuiet")), ReportOdbcString(QStringLiteral("DSN=LumariPgQuiet")));
    EXPECT_TRUE(ReportOdbcDataSource(QStringLiteral("LumariItems")).endsWith(QStringLiteral(";NoCreat=1;")));
}

// psqlODBC's logs and the driver manager's trace are switched for the whole
// process in the drivers' file, where no connection turns them off. A
// report's connection reads a private copy with every switch off instead,
// the machine's file left as it is, and the write gate keeps both; only the
// user's own trace, which the driver manager reads whatever the copy says,
// keeps it closed.
TEST(OdbcFiles, AReportsConnectionReadsTheDriversFileWithEveryLogOff)
{
    QTemporaryDir dir;
    // ODBCSYSINI is saved so it can be restored; ODBCINSTINI names the drivers file relative to
    // that folder.
    const QByteArray saved = qgetenv("ODBCSYSINI");
    qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
    qputenv("ODBCINSTINI", "drivers.ini");
    // As Debian installs it, with the trace on besides.
    const QByteArray debian = "[ODBC]\nTrace = Yes\nTraceFile=/tmp/sql.log\n"
                              "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\n"
                              "Driver=psqlodbcw.so\nDebug=1\n  CommLog = 1\n# CommLog=1\n"
                              "[SQLite3]\nDriver=libsqlite3odbc.so\n";
    const QString drivers = dir.filePath(QStringLiteral("drivers.ini"));
    const QString sources = dir.filePath(QStringLiteral("odbc.ini"));
    // Writes the Debian-style drivers file and a data source file whose CommLog=1 the copy must
    // also switch off.
    for (const auto& [file, text] : {std::pair{drivers, debian}, std::pair{sources, QByteArray("[Pg]\nCommLog=1\n")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QString pg = QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x");
    // The trace and logs switched on in the system file do not get the connection refused, because
    // a copy is read instead.
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { ReportOdbcString(pg); }).toStdString(), "<no exception>");

    // After the call, ODBCSYSINI points at the copy's folder, ODBCINSTINI is removed so it cannot
    // redirect the drivers file, and the folder is closed to group and others.
    const QString copies = qEnvironmentVariable("ODBCSYSINI");
    EXPECT_NE(copies, dir.path());
    EXPECT_FALSE(qEnvironmentVariableIsSet("ODBCINSTINI"));
    EXPECT_EQ(QFile(copies).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    const auto textOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // In the copy, the [ODBC] section loses its Trace lines, Debug and CommLog are set to 0 with
    // their spaces dropped, and the commented line is kept as it was.
    EXPECT_EQ(textOf(copies + QStringLiteral("/odbcinst.ini")).toStdString(),
              "[ODBC]\n[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\n"
              "Driver=psqlodbcw.so\nDebug=0\nCommLog=0\n# CommLog=1\n[SQLite3]\nDriver=libsqlite3odbc.so\n");
    EXPECT_EQ(textOf(copies + QStringLiteral("/odbc.ini")).toStdString(), "[Pg]\nCommLog=0\n");
    // The machine's file must be unchanged, byte for byte.
    EXPECT_EQ(textOf(drivers), debian);
    // The write gate refuses report output to the originals and to the copies alike.
    for (const QString& file : QStringList{drivers, sources, copies + QStringLiteral("/odbcinst.ini"), copies + QStringLiteral("/odbc.ini")})
        EXPECT_TRUE(writegate::WriteRefusal(file, TWriteKind::Output).startsWith(QStringLiteral("it is a file of the program")))
            << file.toStdString();

    // The user's list of drivers switches the trace on whatever the system's says.
    const QByteArray home = qgetenv("HOME");
    // HOME is moved to the temporary folder, so the driver manager reads .odbcinst.ini from there.
    qputenv("HOME", QFile::encodeName(dir.path()));
    QFile user(dir.filePath(QStringLiteral(".odbcinst.ini")));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("[ODBC]\nTrace=1\n");
    user.close();
    // Now the connection is refused and the user's file is named, since the copy cannot stop that
    // trace.
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { ReportOdbcString(pg); }).toStdString(),
              QStringLiteral("No ODBC driver can be used by a report's connection: Trace=1 in [ODBC] of %1 has the driver "
                             "manager write a trace of every call, and no connection can turn that off; set it to No there.")
                  .arg(user.fileName())
                  .toStdString());
    // HOME and ODBCSYSINI get their saved values back.
    qputenv("HOME", home);
    qputenv("ODBCSYSINI", saved);
}

// FreeTDS writes its log where its configuration or the environment tells
// it, for every session: the environment's switches are dropped before a
// report connects, and while the configuration sets one the connection is
// refused.
TEST(OdbcFiles, AFreeTdsDumpFileKeepsAReportFromConnecting)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("freetds.conf"));
    qputenv("FREETDSCONF", QFile::encodeName(conf));
    const QString odbc = QStringLiteral("Driver={FreeTDS};Server=h;Port=1");
    const QString lead = QStringLiteral("The ODBC driver \"FreeTDS\" can't be used by a report's connection: ");
    const QString tail = QStringLiteral(" has it write a log of every session, and no connection can turn that off; remove it there.");
    // A dump file in [global] is refused and that section is named. An empty one in [global] is
    // passed over, but Dump File in [Sales] is refused, the key being read regardless of case.
    // Commented lines count for nothing, and TDSDUMP alone never gets a connection refused.
    const struct
    {
        const char* Conf;
        const char* Environment;   // TDSDUMP
        QString Refused;
    } cases[] = {
        {"[global]\n  tds version = auto\n  dump file = /tmp/freetds.log\n", "",
         lead + QStringLiteral("dump file = /tmp/freetds.log in [global] of ") + conf + tail},
        {"[global]\n  dump file =\n[Sales]\n  host = s\n  Dump File = /tmp/sales.log\n", "",
         lead + QStringLiteral("dump file = /tmp/sales.log in [Sales] of ") + conf + tail},
        {"[global]\n;  dump file = /tmp/off.log\n", "/tmp/env.log", QString()},
        {"[global]\n;  dump file = /tmp/off.log\n", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Conf);
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Conf);
        f.close();
        // An empty Environment still sets TDSDUMP, to an empty value.
        qputenv("TDSDUMP", c.Environment);
        const QString message = MessageOf<EDatabaseError>([&] { ReportOdbcString(odbc); });
        EXPECT_EQ(message.toStdString(), c.Refused.isEmpty() ? "<no exception>" : c.Refused.toStdString());
        // After every call, accepted or refused, TDSDUMP is gone from the environment.
        EXPECT_FALSE(qEnvironmentVariableIsSet("TDSDUMP"));
    }
    qunsetenv("TDSDUMP");
    qunsetenv("FREETDSCONF");
}

// A report's data source is checked before the driver sees it: one that
// would load code is refused, and the SQLite driver creates no missing file
// for one; an ordinary data source reads as before.
TEST(OdbcFiles, AReportsDataSourceIsCheckedBeforeTheDriverOpensIt)
{
    TConnectionADO ado;
    // With query-only set, an ordinary data source still opens and is read as before.
    ado.SetQueryOnly(true);
    ado.SetConnectionString(QStringLiteral("DSN=LumariItems;Persist Security Info=True"));
    ado.Connect();
    std::unique_ptr<TDataSet> q(ado.OpenQuery(nullptr, QStringLiteral("select name from items where id = 2"), nullptr));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Ink"));
    q.reset();
    ado.Disconnect();

    // LumariLoads is refused for its LoadExt before the driver opens it.
    ado.SetConnectionString(QStringLiteral("DSN=LumariLoads;Persist Security Info=True"));
    EXPECT_TRUE(MessageOf<EDatabaseError>([&] { ado.Connect(); }).startsWith(QStringLiteral("The ODBC option LoadExt")));
    ado.SetConnectionString(QStringLiteral("DSN=LumariMissing;Persist Security Info=True"));
    // Whatever error LumariMissing gives, the missing file must not have been created.
    EXPECT_NE(MessageOf<EDatabaseError>([&] { ado.Connect(); }), QStringLiteral("<no exception>"));
    EXPECT_FALSE(QFile::exists(PrivateOdbcIni::MissingFile()));

    // The Pervasive kind's data source name alone is held to the same list.
    TConnectionPSQL pervasive;
    pervasive.SetQueryOnly(true);
    // The Pervasive kind takes the bare data source name as its database, and the same three
    // sources give the same results.
    pervasive.SetDatabaseName(QStringLiteral("LumariLoads"));
    EXPECT_TRUE(MessageOf<EDatabaseError>([&] { pervasive.Connect(); })
                    .startsWith(QStringLiteral("The ODBC option LoadExt of the data source \"LumariLoads\"")));
    pervasive.SetDatabaseName(QStringLiteral("LumariMissing"));
    EXPECT_NE(MessageOf<EDatabaseError>([&] { pervasive.Connect(); }), QStringLiteral("<no exception>"));
    EXPECT_FALSE(QFile::exists(PrivateOdbcIni::MissingFile()));
    pervasive.SetDatabaseName(QStringLiteral("LumariItems"));
    pervasive.Connect();
    std::unique_ptr<TDataSet> items(
        pervasive.OpenQuery(nullptr, QStringLiteral("select name from items where id = 1"), nullptr));
    items->Open();
    EXPECT_EQ(items->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Pen"));
}

TEST(OdbcFiles, AccessFilesThatCannotBeOpenedAreNamedAndExcelFilesSayWhy)
{
    QTemporaryDir dir;
    const QString notMdb = dir.filePath(QStringLiteral("notes.mdb"));
    QFile f(notMdb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an Access database");
    f.close();
    // A missing file and a file that is not an Access database both end their message with the
    // file in parentheses, and neither one connects.
    for (const QString& file : {dir.filePath(QStringLiteral("missing.mdb")), notMdb}) {
        TConnectionMDBXLS access;
        access.SetFileName(file);
        const QString message = MessageOf<EDatabaseError>([&] { access.Connect(); });
        EXPECT_TRUE(message.endsWith(u'(' + file + u')')) << message.toStdString();
        EXPECT_FALSE(access.GetConnected());
    }
    TConnectionMDBXLS excel;
    excel.SetFileName(QStringLiteral("%ReportFolder%\\stock.xlsx"));
    // OnPrepareText rewrites the file name before the connect; only the placeholder is replaced,
    // so the backslash stays in the message.
    excel.OnPrepareText = [](TConnection*, QString& text) { text.replace(QStringLiteral("%ReportFolder%"), QStringLiteral("/r")); };
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { excel.Connect(); }),
              QStringLiteral("Excel files can't be opened on this system: no ODBC driver for Excel is available (/r\\stock.xlsx)."));
}

} // namespace odbc_files
