#include "data/connections/mssql/ConnectionMSSQL.h"

#include "data/connections/odbc/FreeTds.h"
#include "data/connections/odbc/OdbcSession.h"

#include <QSqlError>
#include <QSqlQuery>

const EnumInfo& MSAuthenticationInfo()
{
    static const EnumInfo info(QStringLiteral("TMSAuthentication"),
                               {QStringLiteral("auWindows"), QStringLiteral("auServer")});
    return info;
}

const ClassInfo& TConnectionMSSQL::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TConnectionMSSQL, TServerConnection>(QStringLiteral("TConnectionMSSQL"))
            .String(QStringLiteral("Server"), &TConnectionMSSQL::Server, &TConnectionMSSQL::SetServer)
            .Enumeration(QStringLiteral("Authentication"), &TConnectionMSSQL::Authentication,
                         &TConnectionMSSQL::SetAuthentication, MSAuthenticationInfo())
            .String(QStringLiteral("Database"), &TConnectionMSSQL::Database, &TConnectionMSSQL::SetDatabase)
            .String(QStringLiteral("UserName"), &TConnectionMSSQL::UserName, &TConnectionMSSQL::SetUserName)
            .String(QStringLiteral("Password"), &TConnectionMSSQL::CodedPassword, &TConnectionMSSQL::SetCodedPassword)
            .StoredIf(&TConnectionMSSQL::SavePassword)
            .Boolean(QStringLiteral("SavePassword"), &TConnectionMSSQL::SavePassword, &TConnectionMSSQL::SetSavePassword)
            .Build();
    return info;
}

TConnectionMSSQL::TConnectionMSSQL() = default;

void TConnectionMSSQL::Assign(const TPersistent* source)
{
    if (auto* other = ObjectCast<TConnectionMSSQL>(source)) {
        FServer = other->FServer;
        FAuthentication = other->FAuthentication;
        FDatabase = other->FDatabase;
        AssignLogin(*other);
        return;
    }
    TServerConnection::Assign(source);
}

QString TConnectionMSSQL::OdbcConnectionString(const QString& userName, const QString& password)
{
    return FreeTdsConnectionString(PrepareConnectionString(FServer), PrepareConnectionString(FDatabase), userName,
                                   password, FAuthentication == auWindows);
}

void TConnectionMSSQL::ConfigureDatabase(QSqlDatabase& db)
{
    QString userName, password;
    if (FAuthentication == auServer)
        LoginValues(userName, password);
    db.setDatabaseName(OdbcConnectionString(userName, password));
    db.setConnectOptions(QueryOnly() ? OdbcReadOnlyOption() : QString());
}

void TConnectionMSSQL::MakeSessionReadOnly(QSqlDatabase& db)
{
    MakeOdbcSessionReadOnly(db);
}

void TConnectionMSSQL::GetFieldNames(const QString& tableName, TStrings& list)
{
    GetFieldNamesOfEmptyQuery(tableName, list);
}

void TConnectionMSSQL::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Server: ") + FServer);
    if (FAuthentication == auServer) {
        lines.Add(QStringLiteral("Authentication: Server"));
        lines.Add(QStringLiteral("UserName: ") + FUserName);
        lines.Add(QStringLiteral("Password: ") + CodedPassword());
    } else {
        lines.Add(QStringLiteral("Authentication: Windows"));
    }
    lines.Add(QStringLiteral("Database: ") + FDatabase);
}

QString TConnectionMSSQL::GetPreviewSQL(const QString& tableName)
{
    return QStringLiteral("SELECT TOP 100 * FROM [") + tableName + u']';
}

QString TConnectionMSSQL::StructureObjectName(const QString& tableName)
{
    const int dot = int(tableName.indexOf(u'.'));
    return dot < 0 ? tableName : tableName.mid(dot + 1);
}

QString TConnectionMSSQL::StructureText(const QString& tableName, const std::vector<TStructureColumn>& columns)
{
    if (columns.empty())
        return QStringLiteral("Unable to retrieve struct");
    QString text = QStringLiteral("CREATE TABLE ") + tableName + u'(';
    for (const TStructureColumn& column : columns) {
        text += sLineBreak + u' ' + column.Name + u' ' + column.TypeName;
        if (column.Variable)
            text += u'(' + QString::number(column.Length) + u')';
        if (column.IsNullable != 1)
            text += QStringLiteral(" NOT NULL");
        text += u',';
    }
    text.chop(1);
    return text + sLineBreak + u')';
}

QString TConnectionMSSQL::GetTableStructure(const QString& tableName)
{
    if (!GetConnected())
        return StructureText(tableName, {});
    const QString sql = QStringLiteral(
        "SELECT sys.syscolumns.name AS ColName, sys.syscolumns.length as Length, sys.systypes.name AS xtype, "
        "sys.systypes.variable AS vartype, sys.syscolumns.isnullable as isnullable\r\n"
        "FROM sys.sysobjects\r\n"
        "INNER JOIN sys.syscolumns ON sys.syscolumns.id = sys.sysobjects.id\r\n"
        "INNER JOIN sys.systypes ON sys.systypes.xtype = sys.syscolumns.xtype\r\n"
        "WHERE sys.sysobjects.name = :name");
    QSqlQuery query = Execute(sql, {TSqlParam{QStringLiteral("name"), Variant(StructureObjectName(tableName))}});
    std::vector<TStructureColumn> columns;
    while (query.next())
        columns.push_back({query.value(0).toString(), query.value(1).toInt(), query.value(2).toString(),
                           query.value(3).toBool(), query.value(4).toInt()});
    return StructureText(tableName, columns);
}

void TConnectionMSSQL::GetDatabaseNames(TStrings& list)
{
    QSqlQuery query(TSqlConnection::Database());
    if (!query.exec(QStringLiteral("SELECT name FROM sys.databases ORDER BY name")))
        RaiseError(query.lastError().text());
    while (query.next())
        list.Add(query.value(0).toString());
}
