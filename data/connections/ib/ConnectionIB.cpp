#include "data/connections/ib/ConnectionIB.h"

#include "data/connections/LoginPrompt.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlResult>

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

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

// The rows of one result read through the client library: the statement
// the driver executed, described anew into buffers of our own.
struct TConnectionIB::ExactRows
{
    isc_stmt_handle Statement = 0;
    XSQLDA* Sqlda = nullptr;
    std::vector<std::vector<char>> Buffers;
    std::vector<short> Nulls;

    ~ExactRows() { std::free(Sqlda); }
};

TConnectionIB::TConnectionIB() = default;

TConnectionIB::~TConnectionIB() = default;

namespace {

QString FirebirdStatusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS* vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::fromUtf8(buffer);
    }
    return text;
}

// A scaled integer as exact decimal text ("-12.3400").
QString ScaledIntegerText(int64_t value, int scale)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -(unsigned long long)(value) : (unsigned long long)(value));
    const int places = -scale;
    if (digits.size() <= places)
        digits = QString(places + 1 - int(digits.size()), u'0') + digits;
    digits.insert(digits.size() - places, u'.');
    return negative ? u'-' + digits : digits;
}

QVariant FirebirdValue(const XSQLVAR& var)
{
    const char* data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
        QString text = QString::fromUtf8(data, var.sqllen);
        while (text.endsWith(u' '))   // CHAR is padded
            text.chop(1);
        return text;
    }
    case SQL_VARYING: {
        short length = 0;
        std::memcpy(&length, data, sizeof length);
        if (var.sqlsubtype == 1)   // OCTETS
            return QByteArray(data + sizeof length, length);
        return QString::fromUtf8(data + sizeof length, length);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        int64_t value = 0;
        if ((var.sqltype & ~1) == SQL_SHORT) {
            int16_t v;
            std::memcpy(&v, data, sizeof v);
            value = v;
        } else if ((var.sqltype & ~1) == SQL_LONG) {
            int32_t v;
            std::memcpy(&v, data, sizeof v);
            value = v;
        } else {
            std::memcpy(&value, data, sizeof value);
        }
        if (var.sqlscale < 0)
            return ScaledIntegerText(value, var.sqlscale);
        return QVariant(qlonglong(value));
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return QVariant(double(v));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return QVariant(v);
    }
    case SQL_BOOLEAN: return QVariant(data[0] != 0);
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, data, sizeof date);
        tm t{};
        isc_decode_sql_date(&date, &t);
        return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME time;
        std::memcpy(&time, data, sizeof time);
        tm t{};
        isc_decode_sql_time(&time, &t);
        return QTime(t.tm_hour, t.tm_min, t.tm_sec, int(time % 10000) / 10);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP stamp;
        std::memcpy(&stamp, data, sizeof stamp);
        tm t{};
        isc_decode_timestamp(&stamp, &t);
        return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                         QTime(t.tm_hour, t.tm_min, t.tm_sec, int(stamp.timestamp_time % 10000) / 10));
    }
    default: return QVariant();
    }
}

} // namespace

void TConnectionIB::BeginRows(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns)
{
    FExactRows.reset();
    if (!query.result() || columns.empty())
        return;
    const QVariant handle = query.result()->handle();
    if (handle.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return;
    auto rows = std::make_unique<ExactRows>();
    rows->Statement = *static_cast<const isc_stmt_handle*>(handle.constData());
    const short count = short(columns.size());
    rows->Sqlda = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count)));
    rows->Sqlda->version = SQLDA_VERSION1;
    rows->Sqlda->sqln = count;
    ISC_STATUS_ARRAY status{};
    if (!rows->Statement || isc_dsql_describe(status, &rows->Statement, SQLDA_VERSION1, rows->Sqlda)
        || rows->Sqlda->sqld != count)
        return;
    bool needed = false;
    for (short i = 0; i < count; ++i) {
        const XSQLVAR& var = rows->Sqlda->sqlvar[i];
        switch (var.sqltype & ~1) {
        case SQL_INT64:
            needed = needed || var.sqlscale < 0;
            break;
        case SQL_TEXT: case SQL_VARYING: case SQL_SHORT: case SQL_LONG: case SQL_FLOAT: case SQL_DOUBLE:
        case SQL_D_FLOAT: case SQL_BOOLEAN: case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TIMESTAMP:
            break;
        default:
            return;   // blobs and arrays need the driver's transaction: the driver reads
        }
    }
    if (!needed)
        return;
    rows->Buffers.resize(size_t(count));
    rows->Nulls.assign(size_t(count), 0);
    for (short i = 0; i < count; ++i) {
        XSQLVAR& var = rows->Sqlda->sqlvar[i];
        const int size = var.sqllen + ((var.sqltype & ~1) == SQL_VARYING ? int(sizeof(short)) : 0);
        rows->Buffers[size_t(i)].assign(size_t(std::max(size, 8)), 0);
        var.sqldata = rows->Buffers[size_t(i)].data();
        var.sqlind = &rows->Nulls[size_t(i)];
        var.sqltype |= 1;
    }
    FExactRows = std::move(rows);
}

bool TConnectionIB::FetchRow(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns, std::vector<QVariant>& values)
{
    if (!FExactRows)
        return TServerConnection::FetchRow(query, columns, values);
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = isc_dsql_fetch(status, &FExactRows->Statement, SQLDA_VERSION1, FExactRows->Sqlda);
    if (result == 100)
        return false;
    if (result != 0 || (status[0] == 1 && status[1] != 0))
        RaiseError(FirebirdStatusText(status));
    for (size_t i = 0; i < values.size(); ++i) {
        const XSQLVAR& var = FExactRows->Sqlda->sqlvar[i];
        values[i] = *var.sqlind < 0 ? QVariant() : FirebirdValue(var);
    }
    return true;
}

void TConnectionIB::EndRows()
{
    FExactRows.reset();
}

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
