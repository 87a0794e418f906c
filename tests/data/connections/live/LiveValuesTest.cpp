// Values as each server kind hands them to a report: decimals print their
// own digits and stay exact, booleans print one way on every kind, text
// with a binary collation is text, and values the drivers cannot turn into
// dates print empty instead of a wrong day or an error for the whole result.

#include "tests/data/connections/live/LiveServers.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/values/FormatSettings.h"
#include "tests/support/ExceptionMessage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace live_values {

using namespace lm::test;

// Each ValuesKind pairs a connection factory with the statements that build lm_values on one
// server kind and the text every checked column must print. Kinds lists five such kinds, and
// INSTANTIATE_TEST_SUITE_P runs DataFieldsPrintTheValuesAsStored once per kind. That test
// connects, runs Setup in order, opens select * and compares each Expected column with the field's
// printed text, reading memo fields through AsString and nulls as the Null marker. Two further
// tests, for MySQL and for Firebird alone, check that bound parameters come back whole in a select
// list and that long blobs are read whole beside exact decimals.
struct ValuesKind
{
    // Name labels the gtest instance through the generator lambda and through PrintTo, so it may
    // hold only letters, digits and underscores, as gtest requires of parameter names.
    const char* Name;
    // Create is handed the fixture's temporary folder; only the OdbcSQLite kind uses it, and the
    // server kinds ignore the argument.
    std::function<std::unique_ptr<TConnection>(const QString& folder)> Create;
    QStringList Setup;   // statements that make lm_values
    // column -> the text a data field prints
    std::vector<std::pair<QString, QString>> Expected;
};

// gtest finds PrintTo by argument-dependent lookup in this namespace and uses it to show the
// parameter in failure output, instead of dumping the struct's bytes.
void PrintTo(const ValuesKind& kind, std::ostream* os)
{
    *os << kind.Name;
}

// Used as the printed text whenever IsNull() is true, so an expected null is told apart from a
// field that prints an empty string.
const QString Null = QStringLiteral("<null>");

std::vector<ValuesKind> Kinds()
{
    // Every kind, SQLite over ODBC included, has these four columns: d6 and d5 must print all six
    // and all five of their decimals, and the two booleans must print True and False.
    const std::vector<std::pair<QString, QString>> common = {
        {QStringLiteral("d6"), QStringLiteral("1234.567891")},
        {QStringLiteral("d5"), QStringLiteral("98765.43219")},
        {QStringLiteral("flag"), QStringLiteral("True")},
        {QStringLiteral("flag_off"), QStringLiteral("False")},
    };
    // Returns a copy of common with the kind's own columns appended; the test looks each column up
    // by name, so the order only decides which mismatch is reported first.
    auto with = [&](std::vector<std::pair<QString, QString>> more) {
        auto all = common;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // pgTable and pgRow serve both PostgreSQL kinds, so both read the same row; only the native
    // kind checks endless and zoned, while the ODBC kind expects just the common columns and
    // pgExpected.
    const QString pgTable = QStringLiteral(
        "create table lm_values (id integer primary key, d6 numeric(12,6), d5 numeric(15,5), d18 numeric(18,4), "
        "d30 numeric(30,6), d20 numeric(20,4), flag boolean, flag_off boolean, endless date, zoned timetz)");
    const QString pgRow = QStringLiteral(
        "insert into lm_values values (1, 1234.567891, 98765.43219, 12345678901234.5678, "
        "123456789012345678.123456, 1234567890123456.1234, true, false, 'infinity', '12:34:56+02')");
    // (The ODBC driver turns 'infinity' into a day of its own choosing.)
    const std::vector<std::pair<QString, QString>> pgExpected = {
        {QStringLiteral("d18"), QStringLiteral("12345678901234.5678")},
        {QStringLiteral("d30"), QStringLiteral("123456789012345678.123456")},
        {QStringLiteral("d20"), QStringLiteral("1234567890123456.1234")},
    };
    // MySQL runs set session sql_mode = '' before its insert, so that the server accepts the date
    // '0000-00-00', which must then print as Null; big holds 18446744073709551615, the largest
    // bigint unsigned (2^64 - 1), and must print every digit. Firebird builds its table with
    // recreate table, so it needs no drop, and SQLite over ODBC inserts its booleans as 1 and 0
    // yet still expects True and False.
    return {
        {"MySQL",
         [](const QString&) { return LiveMySQL(); },
         {QStringLiteral("drop table if exists lm_values"),
          QStringLiteral("create table lm_values (id integer primary key, d6 decimal(12,6), d5 decimal(15,5), "
                         "d18 decimal(18,4), d30 decimal(30,6), d20 decimal(20,4), flag boolean, flag_off boolean, "
                         "big bigint unsigned, bin varchar(20) collate utf8mb4_bin, memo text collate utf8mb4_bin, "
                         "doc json, zero date)"),
          QStringLiteral("set session sql_mode = ''"),
          QStringLiteral("insert into lm_values values (1, 1234.567891, 98765.43219, 12345678901234.5678, "
                         "123456789012345678.123456, 1234567890123456.1234, true, false, 18446744073709551615, "
                         "'Kyiv \u041a\u0438\u0457\u0432', 'long text', '{\"a\": 1}', '0000-00-00')")},
         with({{QStringLiteral("d18"), QStringLiteral("12345678901234.5678")},
               {QStringLiteral("d30"), QStringLiteral("123456789012345678.123456")},
               {QStringLiteral("d20"), QStringLiteral("1234567890123456.1234")},
               {QStringLiteral("big"), QStringLiteral("18446744073709551615")},
               {QStringLiteral("bin"), QStringLiteral("Kyiv \u041a\u0438\u0457\u0432")},
               {QStringLiteral("memo"), QStringLiteral("long text")},
               {QStringLiteral("doc"), QStringLiteral("{\"a\": 1}")},
               {QStringLiteral("zero"), Null}})},
        {"PostgreSQL",
         [](const QString&) { return LivePostgre(); },
         {QStringLiteral("drop table if exists lm_values"), pgTable, pgRow},
         with([&] {
             // This is a copy, so the extra columns reach the native kind only and pgExpected
             // stays as the ODBC kind uses it.
             auto e = pgExpected;
             // For the native kind, 'infinity' in a date column must print as null instead of
             // failing the whole result.
             e.push_back({QStringLiteral("endless"), Null});
             // The timetz value '12:34:56+02' must print as a 12-hour time under the default
             // format settings, with no offset shown.
             e.push_back({QStringLiteral("zoned"), QStringLiteral("12:34:56 PM")});
             return e;
         }())},
        {"Firebird",
         [](const QString&) { return LiveFirebird(); },
         // Blobs beside the exact decimals: both are read.
         {QStringLiteral("recreate table lm_values (id integer not null primary key, d6 numeric(12,6), "
                         "d5 numeric(15,5), d18 numeric(18,4), flag boolean, flag_off boolean, "
                         "memo blob sub_type text, raw blob sub_type binary, empty_memo blob sub_type text)"),
          QStringLiteral("insert into lm_values values (1, 1234.567891, 98765.43219, 12345678901234.5678, true, false, "
                         "'long text \u041a\u0438\u0457\u0432', x'00FF41', null)")},
         with({{QStringLiteral("d18"), QStringLiteral("12345678901234.5678")},
               {QStringLiteral("memo"), QStringLiteral("long text \u041a\u0438\u0457\u0432")},
               {QStringLiteral("empty_memo"), Null}})},
        {"OdbcPostgreSQL",
         [](const QString&) { return LiveOdbcPostgre(); },
         {QStringLiteral("drop table if exists lm_values"), pgTable, pgRow},
         with(pgExpected)},
        {"OdbcSQLite",
         [](const QString& folder) { return LiveOdbcSqlite(folder); },
         {QStringLiteral("drop table if exists lm_values"),
          QStringLiteral("create table lm_values (id integer primary key, d6 numeric(12,6), d5 numeric(15,5), "
                         "flag boolean, flag_off boolean)"),
          QStringLiteral("insert into lm_values values (1, 1234.567891, 98765.43219, 1, 0)")},
         common},
    };
}

// Each test gets its own temporary folder, and FFormats holds TFormatSettings::Default() for as
// long as the fixture lives; expected texts such as 12:34:56 PM or 3/15/2024 10:20:30 AM are
// written against those defaults.
class LiveValues : public ::testing::TestWithParam<ValuesKind>
{
protected:
    QTemporaryDir FFolder;
    FormatSettingsScope FFormats{TFormatSettings::Default()};
};

TEST_P(LiveValues, DataFieldsPrintTheValuesAsStored)
{
    // The folder path is passed before Connect; the server kinds leave it unused.
    std::unique_ptr<TConnection> c = GetParam().Create(FFolder.path());
    ASSERT_NO_THROW(c->Connect());
    // Setup runs in order (drop, create, insert), and the failing statement is streamed into the
    // failure message.
    for (const QString& sql : GetParam().Setup)
        ASSERT_NO_THROW(c->ExecSQL(sql, nullptr)) << sql.toStdString();
    std::unique_ptr<TDataSet> q(c->OpenQuery(nullptr, QStringLiteral("select * from lm_values"), nullptr));
    // MessageOf turns an exception from Open into its text, so a failure shows the driver's
    // message instead of an uncaught exception; a success reads as <no exception>.
    ASSERT_EQ(MessageOf([&] { q->Open(); }), QStringLiteral("<no exception>"));
    for (const auto& [column, expected] : GetParam().Expected) {
        SCOPED_TRACE(column.toStdString());
        // FindField returns null for an absent column, and ASSERT_NE stops this kind there instead
        // of dereferencing it.
        TField* field = q->FindField(column);
        ASSERT_NE(field, nullptr);
        // As a data field prints it: memo fields by their text.
        const bool memo = field->DataType() == ftMemo || field->DataType() == ftWideMemo;
        // IsNull is tested first, so a null memo such as Firebird's empty_memo prints as Null, not
        // as the empty text AsString would give.
        const QString printed = field->IsNull() ? Null : memo ? field->AsString() : field->DisplayText();
        EXPECT_EQ(printed.toStdString(), expected.toStdString());
    }
    // Booleans are booleans on every kind.
    EXPECT_EQ(q->FieldByName(QStringLiteral("flag"))->DataType(), ftBoolean);
}

// Each case binds one value to :Name, opens the query on MySQL and compares column n as printed;
// memo results are read through AsString, as in the parameterised test.
TEST(LiveMySQLValues, ParametersInTheSelectListKeepTheirWholeValue)
{
    std::unique_ptr<TConnection> c = LiveMySQL();
    ASSERT_NO_THROW(c->Connect());
    const QString unicode = QString::fromUtf8("Київ € 😀");
    const QString longText = QString(3000, u'y');
    // The value is 70000 characters long, so a value cut short at the size of a first buffer would
    // differ from the expected text.
    const QString longerThanAFirstBuffer = QString(70000, u'z');
    struct Case
    {
        QString Sql;
        Variant Value;
        QString Printed;
    };
    // The numeric-looking string must come back as the same text, digits unchanged, and the
    // integer 42 as 42. The last two cases read n as a datetime or a decimal, with the parameter
    // beside it in column m.
    const Case cases[] = {
        {QStringLiteral("select :Name as n"), Variant(QStringLiteral("Hello world")), QStringLiteral("Hello world")},
        {QStringLiteral("select upper(:Name) as n"), Variant(QStringLiteral("Hello world")), QStringLiteral("HELLO WORLD")},
        {QStringLiteral("select :Name as n"), Variant(unicode), unicode},
        {QStringLiteral("select concat(:Name, '!') as n"), Variant(longText), longText + u'!'},
        {QStringLiteral("select :Name as n"), Variant(QStringLiteral("x")), QStringLiteral("x")},
        {QStringLiteral("select :Name as n"), Variant(QStringLiteral("12345678901234567890")),
         QStringLiteral("12345678901234567890")},
        {QStringLiteral("select :Name as n"), Variant(longerThanAFirstBuffer), longerThanAFirstBuffer},
        {QStringLiteral("select :Name as n"), Variant(42), QStringLiteral("42")},
        // The other columns of such a result print as without parameters.
        {QStringLiteral("select cast('2024-03-15 10:20:30' as datetime) as n, :Name as m"), Variant(QStringLiteral("x")),
         QStringLiteral("3/15/2024 10:20:30 AM")},
        {QStringLiteral("select cast(12345678901234.5678 as decimal(18,4)) as n, :Name as m"),
         Variant(QStringLiteral("x")), QStringLiteral("12345678901234.5678")},
    };
    for (const Case& k : cases) {
        // Only the first 20 characters of the expected text go into the trace, which keeps the
        // output of the 70000-character case short.
        SCOPED_TRACE(k.Sql.toStdString() + " " + k.Printed.left(20).toStdString());
        // Each case gets a fresh parameter list that holds only Name.
        TLumariParams params;
        AddLumariParam(params, QStringLiteral("Name"), k.Value);
        std::unique_ptr<TDataSet> q(c->OpenQuery(nullptr, k.Sql, &params));
        ASSERT_EQ(MessageOf([&] { q->Open(); }).toStdString(), "<no exception>");
        TField* n = q->FieldByName(QStringLiteral("n"));
        // There is no IsNull branch here, because every case expects text.
        EXPECT_EQ((n->DataType() == ftMemo ? n->AsString() : n->DisplayText()).toStdString(), k.Printed.toStdString());
    }
}

// The test writes two rows to lm_blobs. It then reads row 1's text blob back whole, both from a
// plain select and from a LIST over it, each time beside an exact numeric(18,4), and finally reads
// row 2's binary blob on its own.
TEST(LiveFirebirdValues, BlobsBesideExactDecimalsAreReadWhole)
{
    std::unique_ptr<TConnection> c = LiveFirebird();
    ASSERT_NO_THROW(c->Connect());
    ASSERT_NO_THROW(c->ExecSQL(QStringLiteral("recreate table lm_blobs (id integer not null primary key, "
                                              "d18 numeric(18,4), memo blob sub_type text, raw blob sub_type binary)"),
                               nullptr));
    // Longer than one segment of the client library.
    const QString longText = QString(70000, u'x') + QString::fromUtf8("Київ");
    // Row 1 carries the long text and row 2 the word short; both rows get the same d18 and the
    // same binary blob.
    for (int id = 1; id <= 2; ++id) {
        TLumariParams row;
        AddLumariParam(row, QStringLiteral("Id"), id);
        AddLumariParam(row, QStringLiteral("Memo"), id == 1 ? longText : QStringLiteral("short"));
        // d18 has the same value in both rows, so max(d18) in the second query equals it too.
        ASSERT_NO_THROW(c->ExecSQL(QStringLiteral("insert into lm_blobs values (:Id, 12345678901235.5678, :Memo, "
                                                  "cast(x'00FF41' as blob sub_type binary))"),
                                   &row));
    }
    // A table's blobs, and a blob the statement makes (LIST); the values
    // the parameters bind.
    TLumariParams params;
    // All three parameters are bound to both queries, but only the first query names them, binding
    // an integer, a text and a date beside the blobs.
    AddLumariParam(params, QStringLiteral("MinId"), 1);
    AddLumariParam(params, QStringLiteral("City"), QString::fromUtf8("Київ"));
    AddLumariParam(params, QStringLiteral("Since"), Variant::fromDate(EncodeDate(2020, 1, 1)));
    // The first query orders by id, so its current record is row 1 with the long text; the second
    // aggregates row 1 alone, so LIST yields the long text with no separator.
    for (const QString& sql : {QStringLiteral("select d18, memo, raw from lm_blobs where id >= :MinId and "
                                              "cast(:City as varchar(10)) = 'Київ' and :Since < current_date order by id"),
                               QStringLiteral("select max(d18) as d18, list(memo, '|') as memo from lm_blobs where id = 1")}) {
        SCOPED_TRACE(sql.toStdString());
        std::unique_ptr<TDataSet> q(c->OpenQuery(nullptr, sql, &params));
        ASSERT_EQ(MessageOf([&] { q->Open(); }).toStdString(), "<no exception>");
        EXPECT_EQ(q->FieldByName(QStringLiteral("d18"))->DisplayText().toStdString(), "12345678901235.5678");
        EXPECT_EQ(q->FieldByName(QStringLiteral("memo"))->AsString(), longText);
    }
    // Row 2's binary blob is read on its own, and AsString must give the three stored bytes as
    // three characters with the same codes.
    std::unique_ptr<TDataSet> q(c->OpenQuery(nullptr, QStringLiteral("select raw from lm_blobs where id = 2"), nullptr));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("raw"))->AsString(), QString::fromLatin1("\x00\xFF\x41", 3));
}

// Kinds() runs once when the suite is registered, and the lambda names each instance by Name, for
// example Kinds/LiveValues.DataFieldsPrintTheValuesAsStored/MySQL.
INSTANTIATE_TEST_SUITE_P(Kinds, LiveValues, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<ValuesKind>& info) { return std::string(info.param.Name); });

} // namespace live_values
