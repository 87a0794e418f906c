/*
 * Connects to Firebird through Qt's driver, but reads some results through the client library
 * itself. When a result has a scaled 64-bit integer column and only column types it can read,
 * BeginRows takes over fetching into buffers of its own, so decimals arrive as exact text. A
 * result that also has blobs runs again in a read-only transaction of its own, which EndRows
 * commits; the calls run BeginRows, FetchRow per row, then EndRows. A QueryOnly connection reads
 * every statement through ReadOnlyRows, which rolls back afterwards. ConfigureDatabase refuses
 * databases with active database triggers, and Opened records the server's file name for
 * InputFiles.
 */
#include "data/connections/ib/ConnectionIB.h"

#include "data/connections/LoginPrompt.h"
#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

const ClassInfo& TConnectionIB::StaticClassInfo()
{
    // StoredIf follows the Password property, so the coded password is written only when
    // SavePassword is true.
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

// The rows of one result read through the client library into buffers of
// our own: the statement the driver executed, described anew (a result
// with blobs runs again in a read-only transaction of ours, the one its
// blobs are then read in), or one we prepared ourselves.
struct TConnectionIB::ExactRows
{
    // Database and Transaction stay 0 unless a transaction of our own is started; Statement is
    // either the driver's handle copied out or one ReadOnlyRows allocated.
    isc_db_handle Database = 0;
    isc_stmt_handle Statement = 0;
    isc_tr_handle Transaction = 0;
    // Allocated with calloc by DescribedArea, hence the std::free in the destructor; the handles
    // are not released here but by EndOwnTransaction or ReadOnlyRows::End.
    XSQLDA* Sqlda = nullptr;
    // Each XSQLVAR's sqldata and sqlind point into these vectors, so they must not be resized
    // after PrepareBuffers.
    std::vector<std::vector<char>> Buffers;
    std::vector<short> Nulls;

    ~ExactRows() { std::free(Sqlda); }

    // Buffers of our own for every column of Sqlda.
    void PrepareBuffers()
    {
        // With no Sqlda there are no columns, and both vectors end up empty.
        const short count = Sqlda ? Sqlda->sqld : 0;
        Buffers.resize(size_t(count));
        Nulls.assign(size_t(count), 0);
        for (short i = 0; i < count; ++i) {
            XSQLVAR& var = Sqlda->sqlvar[i];
            // A VARYING value carries a short length before its bytes, and every buffer has at
            // least 8 bytes: VARCHAR(10) with sqllen 10 gets 12 bytes, SMALLINT with sqllen 2 gets
            // 8.
            const int size = var.sqllen + ((var.sqltype & ~1) == SQL_VARYING ? int(sizeof(short)) : 0);
            Buffers[size_t(i)].assign(size_t(std::max(size, 8)), 0);
            var.sqldata = Buffers[size_t(i)].data();
            var.sqlind = &Nulls[size_t(i)];
            // Setting the low bit marks every column nullable, so the library fills its indicator
            // in Nulls, which FetchOwnRow checks for a negative value.
            var.sqltype |= 1;
        }
    }
};

TConnectionIB::TConnectionIB() = default;

TConnectionIB::~TConnectionIB() = default;

namespace {

// fb_interpret advances the vector past each message it writes and returns its length, 0 at the
// end; messages are joined by single spaces, and no message gives empty text.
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
    // Negation happens after the cast to unsigned long long, so even the smallest int64 gets its
    // digits. Padding to one more digit than the places keeps a zero before the point: 5 with
    // scale -3 becomes "0005", then "0.005"; -123400 with scale -4 becomes "12.3400", then
    // "-12.3400".
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -(unsigned long long)(value) : (unsigned long long)(value));
    const int places = -scale;
    if (digits.size() <= places)
        digits = QString(places + 1 - int(digits.size()), u'0') + digits;
    digits.insert(digits.size() - places, u'.');
    return negative ? u'-' + digits : digits;
}

// The whole content of a blob, read in the transaction given.
QByteArray FirebirdBlob(isc_db_handle database, isc_tr_handle transaction, ISC_QUAD id, ISC_STATUS* status)
{
    isc_blob_handle blob = 0;
    // On a failed open the status is left set for the caller, and an empty array comes back.
    if (isc_open_blob2(status, &database, &transaction, &blob, &id, 0, nullptr))
        return QByteArray();
    QByteArray bytes;
    // Each read takes at most 32768 bytes, and longer blobs are appended over several reads.
    char segment[32768];
    unsigned short length = 0;
    // isc_segment: the segment went on beyond the buffer; more follows.
    while (isc_get_segment(status, &blob, &length, sizeof segment, segment) == 0 || status[1] == isc_segment)
        bytes.append(segment, length);
    // The blob closes with a status array of its own, so the caller's status keeps the outcome of
    // the last read.
    ISC_STATUS_ARRAY closing{};
    isc_close_blob(closing, &blob);
    // The loop ends with isc_segstr_eof at the end of the blob; clearing it leaves only real
    // errors for the caller to raise.
    if (status[1] == isc_segstr_eof)
        status[0] = status[1] = 0;
    return bytes;
}

// A bound value as the text the server converts to its parameter's type
// (numbers stay exact that way).
QByteArray FirebirdParameterText(const QVariant& value)
{
    // A double goes out with 17 significant digits, enough to read back the same double. Types not
    // listed fall back to their QString form in UTF-8. A null never reaches here, because
    // BindAsTexts skips it.
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    case QMetaType::Double: return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool: return value.toBool() ? "TRUE" : "FALSE";
    case QMetaType::QByteArray: return value.toByteArray();
    default: return value.toString().toUtf8();
    }
}

// The low type bit is the nullable flag and is masked off; the caller checks the null indicator
// before calling.
QVariant FirebirdValue(const XSQLVAR& var)
{
    const char* data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_TEXT: {
        // CHAR is read over its full declared byte length, and trailing spaces are removed,
        // including those the value itself ended with.
        QString text = QString::fromUtf8(data, var.sqllen);
        while (text.endsWith(u' '))   // CHAR is padded
            text.chop(1);
        return text;
    }
    case SQL_VARYING: {
        // The first short of a VARYING buffer is the count of bytes used.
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
        // A negative scale means a decimal, so it comes back as exact text rather than a double:
        // INT64 123456 with scale -2 gives "1234.56".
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
        // ISC_TIME counts ten-thousandths of a second, so the remainder by 10000 divided by 10
        // gives milliseconds: 1234 ten-thousandths past the second give 123 ms.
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
    // Blobs and other types give a null variant here; FetchOwnRow reads blobs itself.
    default: return QVariant();
    }
}

// The columns (input: the parameters) of a prepared statement, described
// into an area of our own (freed with std::free); null when the client
// library cannot describe it.
XSQLDA* DescribedArea(isc_stmt_handle& statement, bool input)
{
    // Starts with room for one column; when sqld reports more, say 3, the area is freed and
    // described again with room for 3.
    short count = 1;
    for (;;) {   // a second round when the first area was too small
        auto* sqlda = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(count)));
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = count;
        ISC_STATUS_ARRAY status{};
        // A zero handle or a failed describe gives null, and the status is dropped.
        if (!statement
            || (input ? isc_dsql_describe_bind(status, &statement, SQLDA_VERSION1, sqlda)
                      : isc_dsql_describe(status, &statement, SQLDA_VERSION1, sqlda))) {
            std::free(sqlda);
            return nullptr;
        }
        if (sqlda->sqld <= count)
            return sqlda;
        count = sqlda->sqld;
        std::free(sqlda);
    }
}

// The result columns of the driver's statement, described into an area of
// our own; null when the result is not the client library's.
XSQLDA* DescribedColumns(const QSqlQuery& query, isc_stmt_handle& statement)
{
    // Only a result whose handle has the type isc_stmt_handle, as the Firebird driver's does, can
    // be described; the handle is copied out to the caller.
    if (!query.result())
        return nullptr;
    const QVariant handle = query.result()->handle();
    if (handle.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return nullptr;
    statement = *static_cast<const isc_stmt_handle*>(handle.constData());
    XSQLDA* sqlda = DescribedArea(statement, false);
    // A statement without result columns gives null, like one that can't be described.
    if (sqlda && sqlda->sqld == 0) {
        std::free(sqlda);
        return nullptr;
    }
    return sqlda;
}

bool IsTextBlob(const XSQLVAR& var)
{
    // Subtype isc_blob_text marks a text blob, which callers report as ftMemo instead of ftBlob.
    return (var.sqltype & ~1) == SQL_BLOB && var.sqlsubtype == isc_blob_text;
}

// Parameter values bound as texts, which the server converts to each
// parameter's type (numbers stay exact that way).
struct TTextInput
{
    // Area owns the described input area. Texts and Nulls hold the bytes and indicators its
    // entries point at, so the whole struct must outlive the execute that uses it.
    std::unique_ptr<XSQLDA, decltype(&std::free)> Area{nullptr, &std::free};
    std::vector<QByteArray> Texts;
    std::vector<short> Nulls;

    // With no parameters, execute gets null instead of an area.
    XSQLDA* Parameters() const { return Texts.empty() ? nullptr : Area.get(); }
};

// False when the statement takes another number of parameters, or a value
// is too long for a text parameter.
bool BindAsTexts(isc_stmt_handle& statement, const QVariantList& values, TTextInput& input)
{
    // The number of values must equal the statement's parameter count exactly; on a mismatch the
    // caller leaves the read to the driver or fails.
    const short count = short(values.size());
    input.Area.reset(DescribedArea(statement, true));
    if (!input.Area || input.Area->sqld != count)
        return false;
    input.Texts.assign(size_t(count), QByteArray());
    input.Nulls.assign(size_t(count), 0);
    for (short i = 0; i < count; ++i) {
        XSQLVAR& var = input.Area->sqlvar[i];
        const QVariant& value = values[i];
        QByteArray& text = input.Texts[size_t(i)];
        // A null value keeps an empty text, and its indicator becomes -1.
        if (!value.isNull())
            text = FirebirdParameterText(value);
        // sqllen is a short, so a text over 32767 bytes can't be described.
        if (text.size() > std::numeric_limits<short>::max())
            return false;
        input.Nulls[size_t(i)] = value.isNull() ? -1 : 0;
        // Each parameter is described again as a nullable CHAR of its text's length, and the
        // server converts it to the parameter's real type.
        var.sqltype = SQL_TEXT | 1;
        var.sqlsubtype = 0;
        var.sqlscale = 0;
        var.sqllen = short(text.size());
        var.sqldata = text.data();
        var.sqlind = &input.Nulls[size_t(i)];
    }
    return true;
}

// The client library's handle of the driver's database; 0 when the driver
// hands out none.
isc_db_handle ClientHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return *static_cast<const isc_db_handle*>(handle.constData());
}

// A column as the driver would describe it (its types, the text's length in
// bytes, a decimal's scale as the precision).
QSqlField FieldOf(const XSQLVAR& var)
{
    // Scaled SHORT, LONG and INT64 columns report Double, with the scale as the precision: an
    // INT64 with scale -2 gives Double with precision 2. Types not listed keep UnknownType.
    QMetaType::Type type = QMetaType::UnknownType;
    const bool scaled = var.sqlscale < 0;
    switch (var.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT: type = QMetaType::QString; break;
    case SQL_SHORT:
    case SQL_LONG: type = scaled ? QMetaType::Double : QMetaType::Int; break;
    case SQL_INT64: type = scaled ? QMetaType::Double : QMetaType::LongLong; break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: type = QMetaType::Double; break;
    case SQL_TIMESTAMP: type = QMetaType::QDateTime; break;
    case SQL_TYPE_TIME: type = QMetaType::QTime; break;
    case SQL_TYPE_DATE: type = QMetaType::QDate; break;
    case SQL_BLOB: type = QMetaType::QByteArray; break;
    case SQL_BOOLEAN: type = QMetaType::Bool; break;
    default: break;
    }
    // The alias name is simplified, which drops padding and collapses inner whitespace.
    QSqlField field(QString::fromUtf8(var.aliasname, var.aliasname_length).simplified(), QMetaType(type));
    field.setLength(var.sqllen);
    field.setPrecision(scaled ? -var.sqlscale : 0);
    return field;
}

// Read-only, concurrency (snapshot) isolation, waiting on lock conflicts; used both by the rerun
// of a blob result and by ReadOnlyRows.
const char ReadOnlyTransaction[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};

} // namespace

TSqlColumnInfo TConnectionIB::DescribeColumn(const QSqlQuery& query, int column) const
{
    // The base description is kept. Only a column it reports as ftBlob is described again through
    // the client library, to tell text blobs apart. When that fails or the column is out of range,
    // ftBlob stays.
    TSqlColumnInfo info = TServerConnection::DescribeColumn(query, column);
    if (info.DataType != ftBlob)
        return info;
    // A text blob is a memo: its text prints, not "(BLOB)".
    isc_stmt_handle statement = 0;
    if (XSQLDA* sqlda = DescribedColumns(query, statement)) {
        if (column < sqlda->sqld && IsTextBlob(sqlda->sqlvar[column]))
            info.DataType = ftMemo;
        std::free(sqlda);
    }
    return info;
}

void TConnectionIB::BeginRows(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns)
{
    // An earlier reader is dropped first, so every early return below leaves FetchRow on the
    // driver.
    FExactRows.reset();
    auto rows = std::make_unique<ExactRows>();
    const short count = short(columns.size());
    rows->Sqlda = DescribedColumns(query, rows->Statement);
    // The caller's column count must match the description; otherwise the temporary rows are
    // discarded and the driver reads.
    if (!rows->Sqlda || rows->Sqlda->sqld != count)
        return;
    bool needed = false;
    bool blobs = false;
    for (short i = 0; i < count; ++i) {
        const XSQLVAR& var = rows->Sqlda->sqlvar[i];
        switch (var.sqltype & ~1) {
        case SQL_INT64:
            // Only a scaled INT64 column makes the own reader needed; a blob on its own doesn't.
            needed = needed || var.sqlscale < 0;
            break;
        case SQL_BLOB:
            blobs = true;
            break;
        case SQL_TEXT: case SQL_VARYING: case SQL_SHORT: case SQL_LONG: case SQL_FLOAT: case SQL_DOUBLE:
        case SQL_D_FLOAT: case SQL_BOOLEAN: case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TIMESTAMP:
            break;
        default:
            return;   // arrays: the driver reads
        }
    }
    if (!needed)
        return;
    // Without blobs, the driver's open cursor is fetched directly through the copied statement
    // handle, into these buffers.
    rows->PrepareBuffers();
    // A blob id is good only in the transaction that fetched it (the blob
    // of a LIST lives there), and the driver's is out of reach.
    if (blobs && !RunAgainInOwnTransaction(*rows, query))
        return;
    FExactRows = std::move(rows);
}

bool TConnectionIB::RunAgainInOwnTransaction(ExactRows& rows, const QSqlQuery& query)
{
    // Without a client database handle nothing is touched, and the driver keeps reading.
    rows.Database = ClientHandle(Database());
    if (!rows.Database)
        return false;
    TTextInput input;
    if (!BindAsTexts(rows.Statement, query.boundValues(), input))
        return false;   // the driver reads
    ISC_STATUS_ARRAY status{};
    // The driver's cursor closes; from here on the rows come from ours.
    isc_dsql_free_statement(status, &rows.Statement, DSQL_close);
    // DSQL_close keeps the statement prepared, so it runs again with the same SQL and the rebound
    // text parameters inside our read-only transaction.
    if (isc_start_transaction(status, &rows.Transaction, 1, &rows.Database, short(sizeof ReadOnlyTransaction),
                              ReadOnlyTransaction)
        || isc_dsql_execute(status, &rows.Transaction, &rows.Statement, SQLDA_VERSION1, input.Parameters())) {
        const QString error = FirebirdStatusText(status);
        // Does nothing when the start itself failed and left Transaction at 0.
        EndOwnTransaction(rows);
        RaiseError(error);
    }
    return true;
}

void TConnectionIB::EndOwnTransaction(ExactRows& rows)
{
    // Without a transaction of ours the statement is still the driver's, and it is left alone.
    if (!rows.Transaction)
        return;
    ISC_STATUS_ARRAY status{};
    // The cursor closes before the commit; a failed commit falls back to a rollback, and the
    // handle is cleared either way, so a second call does nothing.
    isc_dsql_free_statement(status, &rows.Statement, DSQL_close);
    if (isc_commit_transaction(status, &rows.Transaction))
        isc_rollback_transaction(status, &rows.Transaction);
    rows.Transaction = 0;
}

bool TConnectionIB::FetchRow(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns, std::vector<QVariant>& values)
{
    // Without an exact reader from BeginRows, the driver fetches.
    if (!FExactRows)
        return TServerConnection::FetchRow(query, columns, values);
    return FetchOwnRow(*FExactRows, values);
}

bool TConnectionIB::FetchOwnRow(ExactRows& rows, std::vector<QVariant>& values) const
{
    ISC_STATUS_ARRAY status{};
    // 100 is the client library's end-of-cursor result, which becomes false.
    const ISC_STATUS result = isc_dsql_fetch(status, &rows.Statement, SQLDA_VERSION1, rows.Sqlda);
    if (result == 100)
        return false;
    // A nonzero result or an error in the status vector raises the library's message.
    if (result != 0 || (status[0] == 1 && status[1] != 0))
        RaiseError(FirebirdStatusText(status));
    // One column is read per slot of values, so values must not be longer than the described
    // columns.
    for (size_t i = 0; i < values.size(); ++i) {
        const XSQLVAR& var = rows.Sqlda->sqlvar[i];
        if (*var.sqlind < 0) {
            values[i] = QVariant();
        } else if ((var.sqltype & ~1) == SQL_BLOB) {
            ISC_QUAD id;
            std::memcpy(&id, var.sqldata, sizeof id);
            // A blob id is read in the transaction that fetched it: the rerun's own transaction,
            // or the read-only one of ReadOnlyRows.
            values[i] = FirebirdBlob(rows.Database, rows.Transaction, id, status);
            if (status[0] == 1 && status[1] != 0)
                RaiseError(FirebirdStatusText(status));
        } else {
            values[i] = FirebirdValue(var);
        }
    }
    return true;
}

// A read of a QueryOnly connection: the statement is prepared, run and
// fetched by the client library in a read-only transaction of ours, which
// is rolled back once the rows are read.
class TConnectionIB::ReadOnlyRows : public TSqlResultRows
{
public:
    // Each failing step calls Fail, which ends whatever was started and throws, so a constructed
    // object holds an executed statement.
    ReadOnlyRows(TConnectionIB& connection, const QString& sql, const std::vector<TSqlParam>& params)
        : C(connection)
    {
        std::vector<Variant> values;
        // Named parameters become positional markers, their values collected in order, then
        // converted by ValueToSql for BindAsTexts.
        const QByteArray text = C.PositionalStatement(sql, params, values).toUtf8();
        QVariantList bound;
        for (const Variant& value : values)
            bound << C.ValueToSql(value);
        R.Database = ClientHandle(C.Database());
        // This check comes before any transaction starts, so nothing has to be undone on this
        // path.
        if (!R.Database)
            C.RaiseError(QStringLiteral("The Firebird driver hands out no database handle"));
        ISC_STATUS_ARRAY status{};
        if (isc_start_transaction(status, &R.Transaction, 1, &R.Database, short(sizeof ReadOnlyTransaction),
                                  ReadOnlyTransaction)
            || isc_dsql_allocate_statement(status, &R.Database, &R.Statement)
            || isc_dsql_prepare(status, &R.Transaction, &R.Statement, 0, text.constData(), SQL_DIALECT_V6, nullptr))
            Fail(FirebirdStatusText(status));
        // The output columns are described after the prepare; the parameters are described and
        // bound as texts separately.
        R.Sqlda = DescribedArea(R.Statement, false);
        TTextInput input;
        if (!R.Sqlda || !BindAsTexts(R.Statement, bound, input))
            Fail(QStringLiteral("The statement's parameters can't be bound"));
        R.PrepareBuffers();
        if (isc_dsql_execute(status, &R.Transaction, &R.Statement, SQLDA_VERSION1, input.Parameters()))
            Fail(FirebirdStatusText(status));
        // Names come from aliases and types from FieldOf, as the driver would give them, with text
        // blobs reported as ftMemo.
        for (short i = 0; i < R.Sqlda->sqld; ++i) {
            const XSQLVAR& var = R.Sqlda->sqlvar[i];
            FNames << QString::fromUtf8(var.aliasname, var.aliasname_length).simplified();
            TSqlColumnInfo info = ColumnInfoOf(FieldOf(var));
            if (IsTextBlob(var))
                info.DataType = ftMemo;
            FInfos.push_back(info);
        }
    }

    // End zeroes both handles, so calling it again after Finish does nothing.
    ~ReadOnlyRows() override { End(); }

    int ColumnCount() const override { return int(FInfos.size()); }
    QString ColumnName(int column) const override { return FNames[column]; }
    TSqlColumnInfo ColumnInfo(int column) const override { return FInfos[size_t(column)]; }
    // A statement without columns has no cursor to fetch from.
    bool Next(std::vector<QVariant>& values) override { return !FInfos.empty() && C.FetchOwnRow(R, values); }

    // Finish reports a failed rollback; the destructor ignores one.
    void Finish() override
    {
        if (!End())
            C.RaiseError(FEndError);
    }

private:
    [[noreturn]] void Fail(const QString& error)
    {
        End();
        throw EDatabaseError(error);
    }

    // Drops the statement and rolls the transaction back; false with
    // FEndError when the rollback failed.
    bool End()
    {
        ISC_STATUS_ARRAY status{};
        if (R.Statement)
            isc_dsql_free_statement(status, &R.Statement, DSQL_drop);
        R.Statement = 0;
        if (!R.Transaction)
            return true;
        const bool undone = isc_rollback_transaction(status, &R.Transaction) == 0;
        if (!undone)
            FEndError = FirebirdStatusText(status);
        R.Transaction = 0;
        return undone;
    }

    TConnectionIB& C;
    ExactRows R;
    QStringList FNames;
    std::vector<TSqlColumnInfo> FInfos;
    QString FEndError;
};

std::unique_ptr<TSqlResultRows> TConnectionIB::ReadRows(const QString& sql, const std::vector<TSqlParam>& params)
{
    // Connections without QueryOnly read through the base class.
    if (!QueryOnly())
        return TServerConnection::ReadRows(sql, params);
    return std::make_unique<ReadOnlyRows>(*this, sql, params);
}

void TConnectionIB::EndRows()
{
    // A transaction of ours is committed when the result ends; without one, only the reader is
    // dropped.
    if (FExactRows)
        EndOwnTransaction(*FExactRows);
    FExactRows.reset();
}

void TConnectionIB::SetUserName(const QString& value)
{
    // While connected, a new user name is ignored, so the open attach keeps its login; SetPassword
    // behaves the same.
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
    // Another TConnectionIB passes on its database name and login; any other source goes to the
    // base Assign.
    if (auto* other = ObjectCast<TConnectionIB>(source)) {
        FDatabaseName = other->FDatabaseName;
        AssignLogin(*other);
        return;
    }
    TServerConnection::Assign(source);
}

namespace {

// The active database-level triggers (connect, disconnect, transaction
// start, commit, rollback) of a database, read through an attach that fires
// none of them. Empty when the login may not attach so (only the owner and
// SYSDBA may): such a login's triggers run with its own, lesser rights.
QStringList DatabaseTriggers(const QString& database, const QString& user, const QString& password)
{
    // The parameter buffer is a version byte followed by entries of tag, one length byte and
    // value; values longer than 255 bytes are cut to fit the length byte.
    QByteArray dpb(1, char(isc_dpb_version1));
    auto add = [&dpb](char tag, const QByteArray& value) {
        dpb += tag;
        dpb += char(qMin(value.size(), qsizetype(255)));
        dpb += value.left(255);
    };
    add(char(isc_dpb_user_name), user.toUtf8());
    add(char(isc_dpb_password), password.toUtf8());
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    // isc_dpb_no_db_triggers, with a one-byte value of 1, attaches without firing the triggers the
    // query looks for.
    dpb += char(isc_dpb_no_db_triggers);
    dpb += char(1);
    dpb += char(1);
    const QByteArray name = database.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // A failed attach gives an empty list, which ConfigureDatabase treats as no triggers.
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        return {};
    QStringList triggers;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
    static const char sql[] = "select cast(trim(rdb$trigger_name) as varchar(63) character set utf8) from rdb$triggers "
                              "where rdb$trigger_type between 8192 and 8196 and coalesce(rdb$trigger_inactive, 0) = 0";
    // Room for 63 UTF-8 characters of up to four bytes each, after the VARCHAR's two-byte length.
    char value[63 * 4 + 2];
    short null = 0;
    XSQLDA* out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    // Each step runs only when the one before succeeded; the prepare also describes the single
    // output column into out.
    if (isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb) == 0
        && isc_dsql_allocate_statement(status, &db, &stmt) == 0
        && isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, out) == 0) {
        out->sqlvar[0].sqldata = value;
        out->sqlvar[0].sqlind = &null;
        if (isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, nullptr) == 0)
            while (isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out) == 0) {
                // The length is clamped to the buffer, so the text is never read past its end.
                const auto length = *reinterpret_cast<const unsigned short*>(value);
                triggers << QString::fromUtf8(value + 2, qMin<int>(length, int(sizeof value) - 2));
            }
    }
    // Cleanup runs in reverse order whichever step failed, and the transaction is rolled back
    // because it only read.
    std::free(out);
    if (stmt)
        isc_dsql_free_statement(status, &stmt, DSQL_drop);
    if (tr)
        isc_rollback_transaction(status, &tr);
    isc_detach_database(status, &db);
    return triggers;
}

} // namespace

// "employee" becomes "localhost:employee" and "/data/db.fdb" becomes "localhost:/data/db.fdb".
// "srv:/data/db.fdb" and an empty name come back unchanged, surrounding spaces included.
QString FirebirdClientDatabaseName(const QString& databaseName)
{
    // Every form that names a server has a colon: "host:path",
    // "host/port:path", "inet://host/path", "xnet://name".
    const QString name = databaseName.trimmed();
    if (name.isEmpty() || name.contains(u':'))
        return databaseName;
    return QStringLiteral("localhost:") + name;
}

void TConnectionIB::ConfigureDatabase(QSqlDatabase& db)
{
    // When no password is at hand, the user is asked before anything attaches.
    if (!PasswordAtHand()) {
        // The answers become the login parameters themselves.
        QString userName = FUserName;
        QString password;
        RequireConnectionLogin(*this, userName, password);
        FUserName = userName;
        FPassword = password;
    }
    // A database's own triggers would run at the attach, in a transaction
    // the engine commits, before any read-only transaction of ours.
    const QString name = FirebirdClientDatabaseName(FDatabaseName);
    // The trigger check attaches separately with the same login, before Qt's driver does; a
    // refusal throws before the QSqlDatabase receives any setting.
    if (const QStringList triggers = DatabaseTriggers(name, FUserName, FPassword); !triggers.isEmpty())
        throw EDatabaseError(QStringLiteral("The Firebird database %1 runs database triggers (%2) when it is opened; "
                                            "a report does not open it.")
                                 .arg(FDatabaseName, triggers.join(QStringLiteral(", "))));
    db.setDatabaseName(name);
    db.setUserName(FUserName);
    db.setPassword(FPassword);
    // The client character set is UTF8, matching the fromUtf8 reads throughout.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
}

namespace {

bool IsLocalHost(const QString& host)
{
    // An empty host also counts as local, and the comparison ignores case.
    static const QStringList local = {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("[::1]"), QStringLiteral("::1"), QString()};
    return local.contains(host.toLower());
}

// The path an address names on its host when the host is this machine:
// "host[/port]:path", "inet[4|6]://host[:port]/path" or a path alone.
QString LocalDatabasePath(QString name)
{
    name = name.trimmed();
    if (name.startsWith(u'/'))
        return name;
    // The host may be a bracketed IPv6 address; the optional port runs up to the next slash, and
    // everything after that slash is the path.
    static const QRegularExpression url(QStringLiteral("^inet[46]?://(\\[[^\\]]*\\]|[^/:]*)(:[^/]*)?/(.*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = url.match(name); m.hasMatch())
        return IsLocalHost(m.captured(1)) && m.captured(3).startsWith(u'/') ? m.captured(3) : QString();
    const qsizetype colon = name.indexOf(u':');
    // No colon, or a colon at position 0, means no host. The host part is cut at a slash, which
    // drops a port.
    if (colon <= 0 || !IsLocalHost(name.left(colon).section(u'/', 0, 0)))
        return QString();
    const QString path = name.mid(colon + 1);
    return path.startsWith(u'/') ? path : QString();
}

} // namespace

QStringList TConnectionIB::InputFiles()
{
    // Only absolute paths on this machine are listed. The server's own name is added only while it
    // was recorded for the current DatabaseName, so changing the name drops it.
    QStringList files;
    if (const QString path = LocalDatabasePath(FDatabaseName); !path.isEmpty())
        files << path;
    // A server elsewhere names a file of its own machine: refusing that name
    // here as well costs nothing.
    if (!FServerFileName.isEmpty() && FServerFileFor == FDatabaseName && !files.contains(FServerFileName))
        files << FServerFileName;
    return files;
}

void TConnectionIB::Opened(QSqlDatabase& db)
{
    // The server resolves aliases and addresses itself: it says which file
    // it opened, so an output never replaces it under another name.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // When the query fails, the earlier values stay, and InputFiles ignores them once DatabaseName
    // differs.
    if (query.exec(QStringLiteral("select mon$database_name from mon$database")) && query.next()) {
        FServerFileName = query.value(0).toString().trimmed();
        FServerFileFor = FDatabaseName;
    }
    // Finishing frees the query's result before the local query goes out of scope.
    query.finish();
}

void TConnectionIB::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Database name: ") + FDatabaseName);
    lines.Add(QStringLiteral("User name: ") + FUserName);
    // Only the coded form of the password is shown.
    lines.Add(QStringLiteral("Password: ") + CodedPassword());
}

QString TConnectionIB::GetPreviewSQL(const QString& tableName)
{
    // FIRST 100 limits the preview, and the table name goes in as given.
    return QStringLiteral("SELECT FIRST 100 * FROM ") + tableName;
}

int TConnectionIB::ImportTable(TDataSet* source, const QString& tableName, const QString& fields,
                               const QString& keyFields, const QString& mode)
{
    // Calls TConnection's implementation by name.
    return TConnection::ImportTable(source, tableName, fields, keyFields, mode);
}

QString TConnectionIB::FieldTypeName(int fieldType)
{
    // The codes are rdb$fields.rdb$field_type values as GetTableStructure reads them; any other
    // code gives "unknown".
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
    // Without a connection, the same failure text is returned as for a table without fields.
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
        // char, varchar and cstring get their rdb$field_length in parentheses.
        if (type == 14 || type == 37 || type == 40)
            length = u'(' + query.value(2).toString() + u')';
        text += sLineBreak + u' ' + query.value(0).toString().trimmed() + u' ' + FieldTypeName(type) + length + u',';
        any = true;
    }
    // When no rows come back, as for an unknown table, the result is the failure text.
    if (!any)
        return failed;
    // Drops the comma after the last field: a table T gives "CREATE TABLE T(", then " ID integer,"
    // and " NAME varchar(40)" on lines of their own, then ")".
    text.chop(1);
    return text + sLineBreak + u')';
}
