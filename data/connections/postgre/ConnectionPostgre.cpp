/*
 * Connects to a PostgreSQL database through Qt's QPSQL driver, taking host, port, database and
 * login from settings that PrepareConnectionString expands, then setting search_path to the Schema
 * once the base Connect has succeeded. On a query-only connection, ReadRows first has libpq
 * prepare the text as an unnamed statement on the driver's own connection, so text the server will
 * not prepare raises its error before the base read runs. DescribeColumn tags timetz columns, and
 * ColumnValue then reads those cells from the raw libpq result. InputFiles lists where the client
 * library looks for its own files, from environment variables or home folders.
 */
#include "data/connections/postgre/ConnectionPostgre.h"

#include "data/connections/ServerTextReading.h"

#include "data/connections/SqlParams.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

// The Password property reads and writes the coded form and is written out only when SavePassword
// is true; Port falls back to DefaultPort (5432).
const ClassInfo& TConnectionPostgre::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TConnectionPostgre, TServerConnection>(QStringLiteral("TConnectionPostgre"))
            .String(QStringLiteral("Server"), &TConnectionPostgre::Server, &TConnectionPostgre::SetServer)
            .Integer(QStringLiteral("Port"), &TConnectionPostgre::Port, &TConnectionPostgre::SetPort, DefaultPort)
            .String(QStringLiteral("UserName"), &TConnectionPostgre::UserName, &TConnectionPostgre::SetUserName)
            .String(QStringLiteral("Password"), &TConnectionPostgre::CodedPassword, &TConnectionPostgre::SetCodedPassword)
            .StoredIf(&TConnectionPostgre::SavePassword)
            .Boolean(QStringLiteral("SavePassword"), &TConnectionPostgre::SavePassword,
                     &TConnectionPostgre::SetSavePassword)
            .String(QStringLiteral("Database"), &TConnectionPostgre::Database, &TConnectionPostgre::SetDatabase)
            .String(QStringLiteral("Schema"), &TConnectionPostgre::Schema, &TConnectionPostgre::SetSchema)
            .Build();
    return info;
}

TConnectionPostgre::TConnectionPostgre() = default;

void TConnectionPostgre::Assign(const TPersistent* source)
{
    // Settings are copied only from another TConnectionPostgre, with the login going through
    // AssignLogin; any other source is left to the base Assign.
    if (auto* other = ObjectCast<TConnectionPostgre>(source)) {
        FServer = other->FServer;
        FDatabase = other->FDatabase;
        FPort = other->FPort;
        FSchema = other->FSchema;
        AssignLogin(*other);
        return;
    }
    TServerConnection::Assign(source);
}

void TConnectionPostgre::ConfigureDatabase(QSqlDatabase& db)
{
    db.setHostName(PrepareConnectionString(FServer));
    db.setPort(FPort);
    db.setDatabaseName(PrepareConnectionString(FDatabase));
    QString userName, password;
    LoginValues(userName, password);
    db.setUserName(userName);
    db.setPassword(password);
}

void TConnectionPostgre::MakeSessionReadOnly(QSqlDatabase& db)
{
    FixPostgreTextReading(db);
    // Once this runs, later transactions of the session start read only unless a statement asks
    // otherwise.
    RunSessionStatement(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
}

std::unique_ptr<TSqlResultRows> TConnectionPostgre::ReadRows(const QString& sql, const std::vector<TSqlParam>& params)
{
    if (QueryOnly()) {
        const QVariant handle = TSqlConnection::Database().driver()->handle();
        // The handle is cast only when its type name is one of the two libpq connection spellings;
        // any other handle leaves conn null and raises the error below.
        const bool client = qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0;
        PGconn* conn = client ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
        if (!conn)
            RaiseError(QStringLiteral("The PostgreSQL client library is not at hand to check the statement"));
        // The extended protocol prepares one statement only; preparing
        // runs nothing.
        QString numbered = sql;
        // The references are rewritten from last to first, so each replacement leaves the
        // positions of earlier ones valid: "a = :x AND b = :y" becomes "a = $1 AND b = $2".
        const std::vector<TSqlParamRef> refs = ScanSqlParams(sql, QueryDialect());
        for (size_t i = refs.size(); i-- > 0;)
            numbered.replace(refs[i].Pos, refs[i].Length, u'$' + QString::number(i + 1));
        // With no parameter types given, the server infers them; the error text is copied before
        // PQclear frees the result.
        PGresult* prepared = PQprepare(conn, "", numbered.toUtf8().constData(), 0, nullptr);
        const bool one = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        const QString error = one ? QString() : QString::fromUtf8(PQresultErrorMessage(prepared)).trimmed();
        PQclear(prepared);
        if (!one)
            RaiseError(error);
    }
    return TServerConnection::ReadRows(sql, params);
}

namespace {
constexpr int PgTimeWithZone = 1266;   // the type of timetz
} // namespace

TSqlColumnInfo TConnectionPostgre::DescribeColumn(const QSqlQuery& query, int column) const
{
    TSqlColumnInfo info = TServerConnection::DescribeColumn(query, column);
    // Only a timetz column is changed: it becomes ftTime and keeps the type number, which tells
    // ColumnValue to read the cell itself.
    if (query.record().field(column).typeID() == PgTimeWithZone) {
        info.DataType = ftTime;
        info.NativeType = PgTimeWithZone;
    }
    return info;
}

QVariant TConnectionPostgre::ColumnValue(const QSqlQuery& query, int column, const TSqlColumnInfo& info) const
{
    // The base reading serves every other column, a query without a result and a result whose
    // handle is not a libpq result.
    if (info.NativeType != PgTimeWithZone || !query.result())
        return TServerConnection::ColumnValue(query, column, info);
    const QVariant handle = query.result()->handle();
    if (qstrcmp(handle.typeName(), "PGresult*") != 0 && qstrcmp(handle.typeName(), "pg_result*") != 0)
        return TServerConnection::ColumnValue(query, column, info);
    const PGresult* result = *static_cast<PGresult* const*>(handle.constData());
    // A forward-only result holds one row at a time.
    const int row = query.isForwardOnly() ? 0 : query.at();
    // A missing result, a row outside the result or a null cell gives an empty QVariant.
    if (!result || row < 0 || row >= PQntuples(result) || PQgetisnull(result, row, column))
        return QVariant();
    // "12:34:56.5+02": the clock time, its zone dropped.
    QString text = QString::fromLatin1(PQgetvalue(result, row, column));
    const auto zone = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'+' || c == u'-'; });
    // The cut happens only when a sign follows the first character: "12:34:56.5+02" becomes
    // "12:34:56.5", and "12:34:56" without a zone stays whole. Text that does not parse as an ISO
    // time gives an invalid QTime.
    if (zone != text.cbegin() && zone != text.cend())
        text.truncate(zone - text.cbegin());
    return QVariant(QTime::fromString(text, Qt::ISODateWithMs));
}

void TConnectionPostgre::Connect()
{
    TServerConnection::Connect();   // the driver speaks UTF-8 with the server
    const QString schema = PrepareConnectionString(FSchema);
    // An empty schema leaves the server's own search_path in place.
    if (schema.isEmpty())
        return;
    // The schema is one identifier, quoted; never pasted into the statement.
    QSqlDatabase db = TSqlConnection::Database();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET search_path TO ") + QuoteIdentifier(schema))) {
        const QString message = query.lastError().text();
        // The query is finished and the connection dropped before raising, so a failed Connect
        // leaves no session open with the default path.
        query.finish();
        Disconnect();
        RaiseError(message);
    }
}

void TConnectionPostgre::GetFieldNames(const QString& tableName, TStrings& list)
{
    GetFieldNamesOfEmptyQuery(tableName, list);
}

void TConnectionPostgre::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Server: ") + FServer);
    lines.Add(QStringLiteral("Port: ") + QString::number(FPort));
    lines.Add(QStringLiteral("UserName: ") + FUserName);
    // The description shows the coded password, not the plain one.
    lines.Add(QStringLiteral("Password: ") + CodedPassword());
    lines.Add(QStringLiteral("Database: ") + FDatabase);
}

QString TConnectionPostgre::GetPreviewSQL(const QString& tableName)
{
    // The table name goes in as given, without quoting.
    return QStringLiteral("SELECT * FROM ") + tableName + QStringLiteral(" LIMIT 100");
}

void TConnectionPostgre::GetDatabaseNames(TStrings& list)
{
    QSqlQuery query(TSqlConnection::Database());
    // Fails with the driver's error text; names are appended to whatever the list already holds.
    if (!query.exec(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname")))
        RaiseError(query.lastError().text());
    while (query.next())
        list.Add(query.value(0).toString());
}

namespace {

// The client's home folders: HOME, and the account's own folder, which the
// client takes when HOME is not set.
QStringList ClientHomeFolders()
{
    QStringList homes;
    // HOME comes first; the account's folder from the password database is added only when it
    // differs, so each folder is listed once.
    if (const QString home = qEnvironmentVariable("HOME"); !home.isEmpty())
        homes << home;
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_dir)
        if (const QString own = QString::fromLocal8Bit(account->pw_dir); !own.isEmpty() && !homes.contains(own))
            homes << own;
    return homes;
}

// The variable's file when it is set, else the file in each home folder.
QStringList ClientFile(const char* variable, const QString& inHome, const QStringList& homes)
{
    // A set variable replaces every home-folder candidate with its one file.
    if (const QString named = qEnvironmentVariable(variable); !named.isEmpty())
        return {named};
    QStringList files;
    for (const QString& home : homes)
        files << home + u'/' + inHome;
    return files;
}

} // namespace

QStringList TConnectionPostgre::InputFiles()
{
    // The list names where the client would look, whether or not each file exists.
    const QStringList homes = ClientHomeFolders();
    QStringList files = ClientFile("PGPASSFILE", QStringLiteral(".pgpass"), homes);
    files << ClientFile("PGSERVICEFILE", QStringLiteral(".pg_service.conf"), homes);
    // The system's service file; Debian's client looks in postgresql-common.
    const QString sysconf = qEnvironmentVariable("PGSYSCONFDIR", QStringLiteral("/etc/postgresql-common"));
    files << sysconf + QStringLiteral("/pg_service.conf");
    files << ClientFile("PGSSLCERT", QStringLiteral(".postgresql/postgresql.crt"), homes);
    files << ClientFile("PGSSLKEY", QStringLiteral(".postgresql/postgresql.key"), homes);
    files << ClientFile("PGSSLROOTCERT", QStringLiteral(".postgresql/root.crt"), homes);
    files << ClientFile("PGSSLCRL", QStringLiteral(".postgresql/root.crl"), homes);
    return files;
}
