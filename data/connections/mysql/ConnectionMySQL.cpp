#include "data/connections/mysql/ConnectionMySQL.h"

#include "platform/values/FormatSettings.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace {
// MySQL's type code of TIME columns, which the driver hands out as texts.
constexpr int MySqlTimeType = 11;
// Result lengths are counted in bytes of the connection's character set
// (utf8mb4: up to four a character).
constexpr int MySqlBytesPerChar = 4;
} // namespace

const ClassInfo& TConnectionMySQL::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TConnectionMySQL, TServerConnection>(QStringLiteral("TConnectionMySQL"))
            .String(QStringLiteral("Host"), &TConnectionMySQL::Host, &TConnectionMySQL::SetHost)
            .Integer(QStringLiteral("Port"), &TConnectionMySQL::Port, &TConnectionMySQL::SetPort, DefaultPort)
            .String(QStringLiteral("UserName"), &TConnectionMySQL::UserName, &TConnectionMySQL::SetUserName)
            .String(QStringLiteral("Password"), &TConnectionMySQL::CodedPassword, &TConnectionMySQL::SetCodedPassword)
            .StoredIf(&TConnectionMySQL::SavePassword)
            .Boolean(QStringLiteral("SavePassword"), &TConnectionMySQL::SavePassword, &TConnectionMySQL::SetSavePassword)
            .String(QStringLiteral("DatabaseName"), &TConnectionMySQL::DatabaseName, &TConnectionMySQL::SetDatabaseName)
            .Build();
    return info;
}

TConnectionMySQL::TConnectionMySQL() = default;

void TConnectionMySQL::Assign(const TPersistent* source)
{
    if (auto* other = ObjectCast<TConnectionMySQL>(source)) {
        FHost = other->FHost;
        FPort = other->FPort;
        FDatabaseName = other->FDatabaseName;
        AssignLogin(*other);
        return;
    }
    TServerConnection::Assign(source);
}

void TConnectionMySQL::ConfigureDatabase(QSqlDatabase& db)
{
    db.setHostName(PrepareConnectionString(FHost));
    db.setPort(FPort);
    db.setDatabaseName(PrepareConnectionString(FDatabaseName));
    QString userName, password;
    LoginValues(userName, password);
    db.setUserName(userName);
    db.setPassword(password);
    // Rows a statement matched count as affected, as with other servers
    // (an update that leaves a row as it was still finds it).
    db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS"));
}

void TConnectionMySQL::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Host: ") + FHost);
    lines.Add(QStringLiteral("Port: ") + QString::number(FPort));
    lines.Add(QStringLiteral("Database name: ") + FDatabaseName);
    lines.Add(QStringLiteral("User name: ") + FUserName);
    lines.Add(QStringLiteral("Password: ") + CodedPassword());
}

QString TConnectionMySQL::GetSummary()
{
    return FDatabaseName + QStringLiteral(" on ") + FHost + u':' + QString::number(FPort);
}

QString TConnectionMySQL::GetPreviewSQL(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM ") + tableName + QStringLiteral(" LIMIT 100");
}

QString TConnectionMySQL::GetTableStructure(const QString& tableName)
{
    const QString failed = QStringLiteral("Unable to retrieve struct");
    if (!GetConnected())
        return failed;
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("DESCRIBE ") + EscapeTableName(tableName)))
        return failed;
    QString text = QStringLiteral("CREATE TABLE ") + tableName + u'(';
    bool any = false;
    while (query.next()) {
        text += sLineBreak + u' ' + query.value(0).toString() + u' ' + query.value(1).toString() + u',';
        any = true;
    }
    if (!any)
        return failed;
    text.chop(1);
    return text + sLineBreak + u')';
}

TSqlColumnInfo TConnectionMySQL::DescribeColumn(const QSqlQuery& query, int column) const
{
    TSqlColumnInfo info = TServerConnection::DescribeColumn(query, column);
    const QSqlField field = query.record().field(column);
    if (field.typeID() == MySqlTimeType)
        info.DataType = ftTime;
    else if (info.DataType == ftString && info.Size > 0)
        info.Size = std::max(1, info.Size / MySqlBytesPerChar);
    // A double's "decimals" of 31 means none were declared.
    if (info.DataType == ftBCD && field.metaType().id() == QMetaType::Double && field.precision() > 4)
        info.DataType = ftFloat;
    return info;
}

Variant TConnectionMySQL::ValueFromSql(const QVariant& value, const TSqlColumnInfo& column) const
{
    if (column.DataType == ftTime && value.metaType().id() == QMetaType::QString && !value.isNull()) {
        const QTime time = QTime::fromString(value.toString(), QStringLiteral("hh:mm:ss"));
        if (time.isValid())
            return Variant::fromDate(EncodeTime(time.hour(), time.minute(), time.second(), 0));
    }
    return TServerConnection::ValueFromSql(value, column);
}

QString TConnectionMySQL::QuoteIdentifier(const QString& name) const
{
    QString quoted = name;
    quoted.replace(u'`', QStringLiteral("``"));
    return u'`' + quoted + u'`';
}
