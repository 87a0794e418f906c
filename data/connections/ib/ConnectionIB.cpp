#include "data/connections/ib/ConnectionIB.h"

#include "data/connections/LoginPrompt.h"

#include <QSqlQuery>

const ClassInfo& TConnectionIB::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TConnectionIB, TServerConnection>(QStringLiteral("TConnectionIB"))
            .String(QStringLiteral("DatabaseName"), &TConnectionIB::DatabaseName, &TConnectionIB::SetDatabaseName)
            .String(QStringLiteral("UserName"), &TConnectionIB::UserName, &TConnectionIB::SetUserName)
            .String(QStringLiteral("Password"), &TConnectionIB::CodedPassword, &TConnectionIB::SetCodedPassword)
            .StoredIf(&TConnectionIB::SavePassword)
            .Boolean(QStringLiteral("SavePassword"), &TConnectionIB::SavePassword, &TConnectionIB::SetSavePassword)
            .Build();
    return info;
}

TConnectionIB::TConnectionIB() = default;

void TConnectionIB::SetUserName(const QString& value)
{
    if (!GetConnected())
        FUserName = value;
}

void TConnectionIB::SetPassword(const QString& value)
{
    if (!GetConnected())
        FPassword = value;
}

void TConnectionIB::Assign(const TPersistent* source)
{
    if (auto* other = ObjectCast<TConnectionIB>(source)) {
        FDatabaseName = other->FDatabaseName;
        AssignLogin(*other);
        return;
    }
    TServerConnection::Assign(source);
}

void TConnectionIB::ConfigureDatabase(QSqlDatabase& db)
{
    if (!FSavePassword) {
        // The answers become the login parameters themselves.
        QString userName = FUserName;
        QString password;
        RequireConnectionLogin(*this, userName, password);
        FUserName = userName;
        FPassword = password;
    }
    db.setDatabaseName(FDatabaseName);
    db.setUserName(FUserName);
    db.setPassword(FPassword);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
}

void TConnectionIB::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Database name: ") + FDatabaseName);
    lines.Add(QStringLiteral("User name: ") + FUserName);
    lines.Add(QStringLiteral("Password: ") + CodedPassword());
}

QString TConnectionIB::GetPreviewSQL(const QString& tableName)
{
    return QStringLiteral("SELECT FIRST 100 * FROM ") + tableName;
}

int TConnectionIB::ImportTable(TDataSet* source, const QString& tableName, const QString& fields,
                               const QString& keyFields, const QString& mode)
{
    return TConnection::ImportTable(source, tableName, fields, keyFields, mode);
}

QString TConnectionIB::FieldTypeName(int fieldType)
{
    switch (fieldType) {
    case 7: return QStringLiteral("smallint");
    case 8: return QStringLiteral("integer");
    case 9: return QStringLiteral("quad");
    case 10: return QStringLiteral("float");
    case 11: return QStringLiteral("d_float");
    case 12: return QStringLiteral("date");
    case 13: return QStringLiteral("time");
    case 14: return QStringLiteral("char");
    case 16: return QStringLiteral("int64");
    case 17: return QStringLiteral("boolean");
    case 27: return QStringLiteral("double");
    case 35: return QStringLiteral("timestamp");
    case 37: return QStringLiteral("varchar");
    case 40: return QStringLiteral("cstring");
    case 45: return QStringLiteral("blob_id");
    case 261: return QStringLiteral("blob");
    default: return QStringLiteral("unknown");
    }
}

QString TConnectionIB::GetTableStructure(const QString& tableName)
{
    const QString failed = QStringLiteral("Unable to retrieve struct");
    if (!GetConnected())
        return failed;
    // The table name is bound, never pasted into the statement.
    const QString sql = QStringLiteral(
        "select f.rdb$field_name as fname, r.rdb$field_type as ftype, r.rdb$field_length as flength\r\n"
        "from rdb$relation_fields f\r\n"
        "join rdb$fields r on f.rdb$field_source = r.rdb$field_name\r\n"
        "where f.rdb$relation_name = :tablename\r\n"
        "order by 1, f.rdb$field_position");
    QSqlQuery query = Execute(sql, {TSqlParam{QStringLiteral("tablename"), Variant(tableName)}});
    QString text = QStringLiteral("CREATE TABLE ") + tableName + u'(';
    bool any = false;
    while (query.next()) {
        const int type = query.value(1).toInt();
        QString length;
        if (type == 14 || type == 37 || type == 40)
            length = u'(' + query.value(2).toString() + u')';
        text += sLineBreak + u' ' + query.value(0).toString().trimmed() + u' ' + FieldTypeName(type) + length + u',';
        any = true;
    }
    if (!any)
        return failed;
    text.chop(1);
    return text + sLineBreak + u')';
}
