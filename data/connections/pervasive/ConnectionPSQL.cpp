#include "data/connections/pervasive/ConnectionPSQL.h"

#include "data/btrieve/BtrvTable.h"
#include "data/btrieve/DDFMgr.h"
#include "data/connections/LoginPrompt.h"
#include "data/connections/odbc/OdbcSession.h"
#include "data/connections/odbc/ReportOdbcOptions.h"
#include "platform/ini/WriteGate.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sys/stat.h>

#include <sql.h>
#include <sqlext.h>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// ODBC data source names cannot hold these characters; a name with "=" or
// ";" would be read as a connection string of other attributes.
bool IsDataSourceName(const QString& name)
{
    static const QString kForbidden = QStringLiteral("[]{}(),;?*=!@\\");
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name)
        if (kForbidden.contains(c))
            return false;
    return true;
}

// What tells one state of a file from another: its identity, size and time
// of change (empty when it is missing).
QString FileStamp(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}

} // namespace

bool IsLoginRefused(const TOdbcConnectResult& result)
{
    if (result.SqlState.startsWith(QLatin1String("28")))
        return true;
    if (result.SqlState != QLatin1String("08001") && result.SqlState != QLatin1String("08004"))
        return false;
    static const char* const kRefusals[] = {"authentication failed", "password", "login failed", "access denied",
                                            "role \"", "invalid user", "not authorized"};
    for (const char* text : kRefusals)
        if (result.Message.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}

TOdbcConnectResult OdbcConnectState(const QString& target, bool dataSourceName, const QString& user,
                                    const QString& password)
{
    // Qt's driver reports the driver's own error number only; the SQLSTATE
    // that tells a refused login comes from a connect of our own.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    TOdbcConnectResult result;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return result;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        QByteArray a = target.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
        SQLRETURN rc;
        if (dataSourceName) {
            rc = SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(a.data()), SQL_NTS, reinterpret_cast<SQLCHAR*>(u.data()),
                            SQL_NTS, reinterpret_cast<SQLCHAR*>(p.data()), SQL_NTS);
        } else {
            QByteArray full = a;
            if (!user.isEmpty())
                full += ";UID=" + u;
            if (!password.isEmpty())
                full += ";PWD=" + p;
            SQLCHAR out[1024];
            SQLSMALLINT outLength = 0;
            rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(full.data()), SQL_NTS, out, sizeof out,
                                  &outLength, SQL_DRIVER_NOPROMPT);
        }
        if (SQL_SUCCEEDED(rc)) {
            SQLDisconnect(dbc);
        } else {
            SQLCHAR sqlState[6] = {};
            SQLINTEGER native = 0;
            SQLCHAR message[512];
            SQLSMALLINT messageLength = 0;
            if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, sqlState, &native, message, sizeof message,
                                            &messageLength))) {
                result.SqlState = QString::fromLatin1(reinterpret_cast<const char*>(sqlState));
                result.Message = QString::fromUtf8(reinterpret_cast<const char*>(message),
                                                   qMin<int>(messageLength, int(sizeof message) - 1));
            }
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return result;
}

const ClassInfo& TConnectionPSQL::StaticClassInfo()
{
    using T = TConnectionPSQL;
    static const ClassInfo info =
        ClassBuilder<T, TSqlConnection>(QStringLiteral("TConnectionPSQL"))
            .Boolean(QStringLiteral("UseConnectionString"), &T::UseConnectionString, &T::SetUseConnectionString, false)
            .String(QStringLiteral("DatabaseName"), &T::DatabaseName, &T::SetDatabaseName)
            .String(QStringLiteral("DDFPath"), &T::DDFPath, &T::SetDDFPath)
            .Build();
    return info;
}

TConnectionPSQL::TConnectionPSQL()
    : FBtrieve(std::make_unique<TBTRVDatabase>(nullptr))
    , FDictionaryNamesSource(writegate::AddAnyCaseInputSource([this] { return DictionaryNames(); }))
{
}

TConnectionPSQL::~TConnectionPSQL()
{
    writegate::RemoveInputSource(FDictionaryNamesSource);
}

void TConnectionPSQL::Assign(const TPersistent* source)
{
    if (const auto* other = ObjectCast<TConnectionPSQL>(source)) {
        FUseConnectionString = other->FUseConnectionString;
        FDatabaseName = other->FDatabaseName;
        FDDFPath = other->FDDFPath;
        return;
    }
    TSqlConnection::Assign(source);
}

void TConnectionPSQL::ConfigureDatabase(QSqlDatabase& db)
{
    // Every connect takes the mode from the setting, so that a connection
    // string given once does not stay on for a later data source name.
    FOdbcText.clear();
    const QString name = PrepareConnectionString(FDatabaseName);
    if (!FUseConnectionString && name.trimmed().isEmpty())
        RaiseError(QStringLiteral("No data source name is given: choose one under Database."));
    if (!FUseConnectionString && !IsDataSourceName(name))
        RaiseError(QStringLiteral("Invalid data source name: ") + name);
    QString odbc = name;
    if (QueryOnly()) {
        odbc = FUseConnectionString ? ReportOdbcString(name) : ReportOdbcDataSource(name);
        RefuseSqliteExtensionLoading();
    }
    SetReportSqliteOpen(QueryOnly());
    FOdbcText = odbc;   // stays empty when the text is refused: nothing reached the driver
    db.setDatabaseName(FOdbcText);
    db.setUserName(FUser);
    db.setPassword(FPassword);
    db.setConnectOptions(QueryOnly() ? OdbcReadOnlyOption() : QString());
}

QString TConnectionPSQL::QuotePlainName(const QString& name) const
{
    return Database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

void TConnectionPSQL::MakeSessionReadOnly(QSqlDatabase& db)
{
    MakeOdbcSessionReadOnly(db);
}

void TConnectionPSQL::Connect()
{
    FBtrieve->SetDatabaseName(PrepareConnectionString(FDDFPath));
    for (;;) {
        try {
            TSqlConnection::Connect();
            break;
        } catch (const EDatabaseError&) {
            // Nothing reached the driver when the text itself was refused.
            if (FOdbcText.isEmpty() || !IsLoginRefused(OdbcConnectState(FOdbcText, !FOdbcText.contains(u'='), FUser, FPassword)))
                throw;
            // The engine wants other credentials: the login prompt asks for
            // them (Cancel ends the action; a run without a prompt fails).
            FPassword.clear();
            RequireConnectionLogin(*this, FUser, FPassword);
        }
    }
    // The dictionary opens when the folder holds one; a folder without it
    // still connects, and tables opened later find no dictionary.
    FBtrieve->Open();
}

QStringList TConnectionPSQL::InputFiles()
{
    return OdbcConfigurationFiles() + DictionaryFiles();
}

QString TConnectionPSQL::DictionaryFolder()
{
    // The folder as the Btrieve database takes it at the next connect.
    QString folder = PrepareConnectionString(FDDFPath);
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QStringList TConnectionPSQL::DictionaryNames()
{
    // The dictionary is looked up without regard to case: a file planted
    // under another case of its name would be the dictionary next time.
    const QString folder = DictionaryFolder();
    QStringList names;
    for (int kind : {int(ddkFile), int(ddkField), int(ddkIndex), int(ddkFieldExt)})
        names << folder + DDFFileName(kind);
    return names;
}

QStringList TConnectionPSQL::DictionaryFiles()
{
    const QString folder = DictionaryFolder();
    QStringList files;
    for (int kind : {int(ddkFile), int(ddkField), int(ddkIndex), int(ddkFieldExt)})
        files << FileInFolder(folder, DDFFileName(kind));
    const QString fileDdf = files.first();
    if (!QFileInfo(fileDdf).isFile())
        return files;
    // Asked at every write the run makes: FILE.DDF is read again only when
    // it (or its write-ahead log) changed.
    const QString stamp = folder + u'|' + QString::number(int(FBtrieve->DDFVersion())) + u'|' + FileStamp(fileDdf)
        + u'|' + FileStamp(fileDdf + QStringLiteral("-wal"));
    if (stamp != FDictionaryStamp) {
        // Only ever more: a file once named stays an input, whatever
        // replaces or shadows the dictionary later in the run.
        try {
            FDictionaryDataFiles += DictionaryDataFiles(folder, FBtrieve->DDFVersion());
            FDictionaryDataFiles.removeDuplicates();
        } catch (...) {
            // A dictionary that cannot be read names no table to any reader.
        }
        FDictionaryStamp = stamp;
    }
    return files + FDictionaryDataFiles;
}

void TConnectionPSQL::GetFieldNames(const QString& tableName, TStrings& list)
{
    QSqlQuery query = Execute(QStringLiteral("SELECT * FROM ") + QuotedTableName(tableName)
                                  + QStringLiteral(" WHERE 1 = -1"),
                              {});
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        list.Add(record.fieldName(i));
}

void TConnectionPSQL::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Database name: ") + FDatabaseName);
}

TDataSet* TConnectionPSQL::OpenTable(TComponent* owner, const QString& tableName)
{
    auto* table = new TBTRVTable(owner);
    table->SetDatabase(FBtrieve.get());
    // A table named in the dictionary takes its fields from it.
    table->SetStructFromDDF(FBtrieve->DictionaryExists());
    table->SetTableName(tableName);
    return table;
}

int TConnectionPSQL::ImportTable(TDataSet* source, const QString& tableName, const QString& fields,
                                 const QString& keyFields, const QString& mode)
{
    if (!FBtrieve->Connected())
        return TConnection::ImportTable(source, tableName, fields, keyFields, mode);
    return TSqlConnection::ImportTable(source, tableName, fields, keyFields, mode);
}

QString TConnectionPSQL::QuotedTableName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TConnectionPSQL::GetPreviewSQL(const QString& tableName)
{
    return QStringLiteral("SELECT TOP 100 * FROM ") + QuotedTableName(tableName);
}

QString TConnectionPSQL::StructureTypeText(int ddfType, int size)
{
    switch (ddfType) {
    case 0: return QStringLiteral("CHAR");
    case 1: return size == 1 ? QStringLiteral("TINYINT") : size == 2 ? QStringLiteral("SMALLINT")
                 : size == 4 ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    case 2: return size == 4 ? QStringLiteral("REAL") : QStringLiteral("DOUBLE");
    case 3: return QStringLiteral("DATE");
    case 4: return QStringLiteral("TIME");
    case 5: return QStringLiteral("DECIMAL");
    case 7:
    case 16: return QStringLiteral("BIT");
    case 8: return QStringLiteral("NUMERIC");
    case 9: return size == 4 ? QStringLiteral("BFLOAT4") : QStringLiteral("BFLOAT8");
    case 11: return QStringLiteral("VARCHAR(") + QString::number(size) + QStringLiteral(")");
    case 14: return size == 1 ? QStringLiteral("UTINYINT") : size == 2 ? QStringLiteral("USMALLINT")
                  : size == 4 ? QStringLiteral("UINTEGER") : QStringLiteral("UBIGINT");
    case 15: return size == 2 ? QStringLiteral("SMALLIDENTITY") : QStringLiteral("IDENTITY");
    case 17: return QStringLiteral("NUMERICSTS");
    case 18: return QStringLiteral("NUMERICSA");
    case 19: return QStringLiteral("CURRENCY");
    case 20: return QStringLiteral("TIMESTAMP");
    case 21: return QStringLiteral("LONGVARBINARY");
    case 27: return QStringLiteral("UNIQUEIDENTIFIER");
    case 30: return QStringLiteral("DATETIME");
    default: return QString();
    }
}

QString TConnectionPSQL::GetTableStructure(const QString& tableName)
{
    QString result = QStringLiteral("Unable to retrieve struct");
    QSqlQuery query = Execute(QStringLiteral("SELECT Xe$Name, Xe$DataType, Xe$Size\n"
                                             "FROM X$File\n"
                                             "INNER JOIN X$Field ON X$Field.Xe$file = X$File.Xf$id\n"
                                             "WHERE X$File.Xf$Name = :name"),
                              {TSqlParam{QStringLiteral("name"), Variant(tableName)}});
    QString text;
    while (query.next()) {
        if (text.isEmpty())
            text = QStringLiteral("CREATE TABLE ") + tableName + QStringLiteral("(");
        text += QStringLiteral("\r\n ") + query.value(0).toString().trimmed() + QLatin1Char(' ')
            + StructureTypeText(query.value(1).toInt(), query.value(2).toInt()) + QLatin1Char(',');
    }
    if (text.isEmpty())
        return result;
    text.chop(1);
    return text + QStringLiteral("\r\n)");
}
