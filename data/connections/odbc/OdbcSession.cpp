/*
 * Gathers what ODBC connections need beyond Qt's QODBC driver: the driver manager's file
 * locations, and the server's product name and identifier case, read through the raw ODBC handles
 * Qt exposes. It also picks a read-only statement for each product and installs a guard that each
 * SQLite database opened in the process runs through. MakeOdbcSessionReadOnly follows an open. It
 * clears the report flag that SetReportSqliteOpen set, applies the text reading fixes for
 * PostgreSQL or MySQL servers, then runs the read-only statement. Dialects are found by substrings
 * of the product name, in table order.
 */
#include "data/connections/odbc/OdbcSession.h"

#include "data/connections/ServerTextReading.h"
#include "data/connections/odbc/QuietOdbcFiles.h"
#include "data/connections/sqlite/ReportSqlite.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace {
// The ODBC handle behind a driver's or result's handle, or null. Qt hands
// out ODBC handles as SQLHANDLE, which is a void pointer.
SQLHANDLE OdbcHandle(const QVariant& handle)
{
    // Any other handle type, such as one from a driver that isn't ODBC, gives null so that no ODBC
    // call is made on it.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && handle.metaType() != QMetaType::fromType<void*>()))
        return nullptr;
    // The variant holds the handle value itself, so its data is read as an SQLHANDLE.
    return *static_cast<const SQLHANDLE*>(handle.constData());
}
} // namespace

QStringList OdbcConfigurationFiles()
{
    // The driver manager's own rules: ODBCINI names the user's file,
    // ODBCSYSINI the folder of the system's (else /etc), ODBCINSTINI the
    // name of the drivers' file in it.
    const QString user = qEnvironmentVariable("ODBCINI");
    const QString system = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString drivers = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    // The order matters to callers: the user's odbc.ini, the system's odbc.ini, then the drivers'
    // file; OdbcIniFiles takes them by position.
    return {user.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : user,
            system + QStringLiteral("/odbc.ini"), system + u'/' + drivers};
}

QStringList OdbcDriverManagerFiles()
{
    // The machine's files stay the program's once reports read quiet copies.
    QStringList files = OdbcConfigurationFiles();
    // Files already listed are not repeated; the home files are added even when ODBCINI points
    // elsewhere.
    for (const QString& file : QuietOdbcFileSources())
        if (!files.contains(file))
            files << file;
    const QString home = QDir::homePath();
    for (const QString& user : QStringList{home + QStringLiteral("/.odbc.ini"), home + QStringLiteral("/.odbcinst.ini")})
        if (!files.contains(user))
            files << user;
    return files;
}

QString OdbcReadOnlyOption()
{
    return QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
}

QString OdbcDbmsName(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return {};
    SQLHANDLE dbc = OdbcHandle(db.driver()->handle());
    if (!dbc)
        return {};
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    // A name longer than the buffer comes back cut short with success-with-info, which
    // SQL_SUCCEEDED still accepts.
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(name)).trimmed();
}

QString OdbcReadOnlyStatement(const QString& dbmsName)
{
    // Checked in this order; a name that matches none gives an empty statement, and the session is
    // then left as it is.
    if (dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    if (dbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive)
        || dbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return QStringLiteral("SET SESSION TRANSACTION READ ONLY");
    if (dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return QStringLiteral("PRAGMA query_only = ON");
    return {};
}

TSqlDialect OdbcDialect(const QString& dbmsName)
{
    // Matched in table order by substring, ignoring case, and the first hit wins; MariaDB shares
    // MySQL's dialect, and InterBase shares Firebird's.
    const struct
    {
        const char* Name;
        TSqlDialect Dialect;
    } known[] = {
        {"PostgreSQL", TSqlDialect::PostgreSQL}, {"SQLite", TSqlDialect::SQLite},
        {"MySQL", TSqlDialect::MySQL},           {"MariaDB", TSqlDialect::MySQL},
        {"SQL Server", TSqlDialect::TransactSQL}, {"Firebird", TSqlDialect::Firebird},
        {"InterBase", TSqlDialect::Firebird},    {"Oracle", TSqlDialect::Oracle},
        {"Pervasive", TSqlDialect::Standard},
    };
    for (const auto& k : known)
        if (dbmsName.contains(QLatin1String(k.Name), Qt::CaseInsensitive))
            return k.Dialect;
    // An unknown or empty product name, including one whose handle could not be read, gives AnyOf.
    return TSqlDialect::AnyOf;
}

void TOdbcDatabaseTraits::Read(const QSqlDatabase& db)
{
    Dialect = OdbcDialect(OdbcDbmsName(db));
    // Kept stays when the handle or the case query is unavailable, and also for SQL_IC_SENSITIVE
    // and SQL_IC_MIXED.
    NameCase = TNameCase::Kept;
    SQLHANDLE dbc = db.isOpen() && db.driver() ? OdbcHandle(db.driver()->handle()) : nullptr;
    SQLUSMALLINT identifierCase = 0;
    if (dbc && SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr))) {
        if (identifierCase == SQL_IC_UPPER)
            NameCase = TNameCase::Upper;
        else if (identifierCase == SQL_IC_LOWER)
            NameCase = TNameCase::Lower;
    }
}

namespace {
void RefuseLoadExtension(sqlite3_context* context, int, sqlite3_value**)
{
    // A call of load_extension in SQL fails with this message instead of loading code.
    sqlite3_result_error(context, "not authorized", -1);
}

// Set while a report's ODBC connection opens: the SQLite database opened
// then is the SQLite driver's for the report.
thread_local bool reportSqliteOpening = false;

// Run by SQLite for each database it opens.
int GuardAgainstExtensions(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    // Runs for every database, whether it belongs to a report or not.
    RefuseSqliteCodeLoading(db);
    // The driver may switch loading on again: the function stays ours.
    for (int arguments : {1, 2})
        sqlite3_create_function_v2(db, "load_extension", arguments, SQLITE_UTF8, nullptr, &RefuseLoadExtension,
                                   nullptr, nullptr, nullptr);
    // Only the first database opened in this thread after SetReportSqliteOpen(true) gets the
    // report guard; the flag is cleared at once so later opens don't.
    if (reportSqliteOpening) {
        reportSqliteOpening = false;
        GuardReportSqliteReads(db);
    }
    // Returning SQLITE_OK lets the open go on.
    return SQLITE_OK;
}
} // namespace

void RefuseSqliteExtensionLoading()
{
    // sqlite3_auto_extension takes a function of no arguments and calls it with the three-argument
    // signature; the guard then runs for each database opened afterwards through this SQLite
    // library.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&GuardAgainstExtensions));
}

void SetReportSqliteOpen(bool reportConnection)
{
    reportSqliteOpening = reportConnection;
}

void MakeOdbcSessionReadOnly(QSqlDatabase& db)
{
    reportSqliteOpening = false;   // the open is over
    const QString dbms = OdbcDbmsName(db);
    // The product name is read once and serves both the fixes and the statement.
    if (OdbcDialect(dbms) == TSqlDialect::PostgreSQL)
        FixPostgreTextReading(db);
    else if (OdbcDialect(dbms) == TSqlDialect::MySQL)
        FixMySqlTextReading(db);
    const QString statement = OdbcReadOnlyStatement(dbms);
    if (statement.isEmpty())
        return;
    QSqlQuery query(db);
    // A server that refuses the statement fails the open with its error text.
    if (!query.exec(statement))
        throw EDatabaseError(query.lastError().text());
}

QString OdbcColumnTypeName(const QSqlQuery& query, int column)
{
    if (!query.result())
        return {};
    // Null when the result isn't an ODBC one.
    SQLHANDLE statement = OdbcHandle(query.result()->handle());
    if (!statement)
        return {};
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    // ODBC counts columns from 1 and Qt from 0, so Qt's column 0 is asked as 1.
    if (!SQL_SUCCEEDED(SQLColAttribute(statement, SQLUSMALLINT(column + 1), SQL_DESC_TYPE_NAME, name, sizeof name,
                                       &length, nullptr)))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(name)).trimmed();
}

bool IsOdbcBooleanTypeName(const QString& typeName)
{
    // Names are compared whole, ignoring case: "bit" counts, but "varbit" does not.
    return typeName.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0
        || typeName.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0
        || typeName.compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0;
}
