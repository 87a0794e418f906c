// The kinds whose engines this system lacks: they fail with a message that
// names the engine, and keep answering what needs no engine.

#include "data/connections/abs/ConnectionABS.h"
#include "data/connections/bde/BDETable.h"
#include "data/connections/bde/ConnectionBDE.h"
#include "data/connections/ib/ConnectionIB.h"
#include "data/connections/oracle/ConnectionOracle.h"
#include "platform/core/Exceptions.h"
#include "tests/support/ExceptionMessage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace missing_engines {

using lm::test::MessageOf;

// Each kind without an engine reports it with one of these exact texts, so every expectation below
// compares whole messages, not fragments.
const QString OracleMissing = QStringLiteral("The Oracle client is not available on this system.");
const QString AbsMissing = QStringLiteral("The Absolute Database engine is not available on this system.");
const QString BdeMissing = QStringLiteral("The BDE engine is not available on this system.");

TEST(MissingEngines, EveryDataOperationNamesTheMissingEngine)
{
    TConnectionOracle oracle;
    TConnectionABS abs;
    TConnectionBDE bde;
    // The three kinds share one loop, and SCOPED_TRACE tags each failure with the class name so a
    // mismatch shows which kind broke.
    const std::vector<std::pair<TConnection*, QString>> kinds = {{&oracle, OracleMissing}, {&abs, AbsMissing}, {&bde, BdeMissing}};
    for (const auto& [c, message] : kinds) {
        SCOPED_TRACE(c->ClassName().toStdString());
        TStringList names;
        EXPECT_EQ(MessageOf([&] { c->Connect(); }), message);
        EXPECT_EQ(MessageOf([&] { c->GetTableNames(names); }), message);
        // OpenQuery is wrapped in delete so that a dataset it returned would not leak; here the
        // call is expected to throw before it returns anything.
        EXPECT_EQ(MessageOf([&] { delete c->OpenQuery(nullptr, QStringLiteral("select 1"), nullptr); }), message);
        EXPECT_EQ(MessageOf([&] { c->ExecSQL(QStringLiteral("delete from t"), nullptr); }), message);
        Variant value;
        EXPECT_EQ(MessageOf([&] { c->LookupValue(QStringLiteral("select a from t"), QStringLiteral("id"), QStringLiteral("a"), nullptr, value); }),
                  message);
        // A statement that changes data is still refused first.
        EXPECT_EQ(MessageOf([&] { delete c->OpenQuery(nullptr, QStringLiteral("delete from t"), nullptr); }),
                  QStringLiteral("Only SELECT can be used in OpenQuery: \"delete\" at line 1, column 1"));
    }
    // Oracle's own quoting is no second statement: the query gets as far
    // as the missing client.
    EXPECT_EQ(MessageOf([&] { delete oracle.OpenQuery(nullptr, QStringLiteral("select q'[it's; fine]' from dual"), nullptr); }),
              OracleMissing);
    // What the kinds answer without an engine.
    EXPECT_FALSE(oracle.GetConnected());
    // BDE answers connected even though its engine is missing, while Oracle answers not connected.
    EXPECT_TRUE(bde.GetConnected());
    // On Oracle, OpenTable gives a null dataset instead of throwing.
    EXPECT_EQ(oracle.OpenTable(nullptr, QStringLiteral("t")), nullptr);
    TLumariParams params;
    // The same list is reused. Oracle finds no parameter in its text and leaves it empty, then ABS
    // adds :A and :b, giving a size of 2.
    oracle.GetParams(QStringLiteral("select * from t where a = :A"), params);
    EXPECT_TRUE(params.empty());
    abs.GetParams(QStringLiteral("select * from t where a = :A and b = :b"), params);
    EXPECT_EQ(params.size(), 2u);
    TStringList fields;
    // Neither ABS nor BDE lets an engine error out of GetFieldNames, and after both calls the
    // shared list still holds 0 names.
    EXPECT_NO_THROW(abs.GetFieldNames(QStringLiteral("t"), fields));   // errors are swallowed
    EXPECT_NO_THROW(bde.GetFieldNames(QStringLiteral("t"), fields));
    EXPECT_EQ(fields.Count(), 0);
    // StartTransaction splits the kinds: on BDE it passes without a sign, while ABS throws its
    // missing-engine text.
    EXPECT_NO_THROW(bde.StartTransaction());
    EXPECT_EQ(MessageOf([&] { abs.StartTransaction(); }), AbsMissing);
}

// Oracle, BDE and IB refuse ImportTable with one shared text before any engine is needed, but ABS
// gets as far as its missing engine.
TEST(MissingEngines, ImportIsNotSupportedByBdeFirebirdAndOracle)
{
    TConnectionOracle oracle;
    TConnectionBDE bde;
    TConnectionIB ib;
    for (TConnection* c : std::initializer_list<TConnection*>{&oracle, &bde, &ib})
        EXPECT_EQ(MessageOf([&] { c->ImportTable(nullptr, QStringLiteral("t"), QStringLiteral("a"), QString(), QString()); }),
                  QStringLiteral("Importing not supported."));
    TConnectionABS abs;
    EXPECT_EQ(MessageOf([&] { abs.ImportTable(nullptr, QStringLiteral("t"), QStringLiteral("a"), QString(), QString()); }),
              AbsMissing);
}

TEST(MissingEngines, BdeTablesChooseTheirFileAndFailOnlyWhenOpened)
{
    QTemporaryDir dir;
    // touch makes an empty file in the temporary folder. A failed ASSERT ends only the lambda,
    // though the test is still marked failed.
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("Customer.dbf");
    touch("Notes.txt");
    TConnectionBDE bde;
    bde.SetDatabaseName(dir.path());
    // tableFile opens a table without activating it and returns the file name the BDE table picked
    // in the folder. The table must also carry the connection's database name.
    auto tableFile = [&](const char* table) {
        std::unique_ptr<TDataSet> t(bde.OpenTable(nullptr, QString::fromLatin1(table)));
        auto* bdeTable = ObjectCast<TBDETable>(t.get());
        EXPECT_NE(bdeTable, nullptr);
        EXPECT_FALSE(t->Active());
        EXPECT_EQ(bdeTable->DatabaseName(), bde.DatabaseName());
        return bdeTable->TableName();
    };
    // Traced: Customer.dbf exists, so Customer gains that extension, and Notes gains .txt the same
    // way. No Orders file exists, so that name comes back as written.
    EXPECT_EQ(tableFile("Customer"), QStringLiteral("Customer.dbf"));
    EXPECT_EQ(tableFile("Notes"), QStringLiteral("Notes.txt"));
    EXPECT_EQ(tableFile("Orders"), QStringLiteral("Orders"));
    touch("Customer.db");
    EXPECT_EQ(tableFile("Customer"), QStringLiteral("Customer.db"));   // .db wins over .dbf
    // A folder written with a trailing delimiter or a report-folder mark.
    bde.SetDatabaseName(QStringLiteral("%Dir%/"));
    // The handler is set after the name, yet Customer.db is still found through %Dir%/. So the
    // placeholder is resolved when OpenTable looks up the folder, not when the name is set.
    bde.OnPrepareText = [&](TConnection*, QString& text) { text.replace(QStringLiteral("%Dir%"), dir.path()); };
    EXPECT_EQ(tableFile("Customer"), QStringLiteral("Customer.db"));

    std::unique_ptr<TDataSet> table(bde.OpenTable(nullptr, QStringLiteral("Customer")));
    // Only activation needs the engine: Open throws the BDE text, and the table stays inactive.
    EXPECT_EQ(MessageOf([&] { table->Open(); }), BdeMissing);
    EXPECT_FALSE(table->Active());
    EXPECT_TRUE(bde.GetConnected());   // before and after a Connect
    // Connect throws EDatabaseError, yet GetConnected answers true both before and after it.
    EXPECT_THROW(bde.Connect(), EDatabaseError);
    EXPECT_TRUE(bde.GetConnected());
}

TEST(MissingEngines, AbsoluteDatabaseKeepsItsFileNameAsWritten)
{
    TConnectionABS abs;
    // The name holds a placeholder and a backslash. DatabasePath resolves both, while DatabaseName
    // and GetSummary return the text unchanged, even after a failed Connect.
    abs.SetDatabaseName(QStringLiteral("%ReportFolder%\\sales.abs"));
    abs.OnPrepareText = [](TConnection*, QString& text) {
        text.replace(QStringLiteral("%ReportFolder%"), QStringLiteral("/reports"));
    };
    // Traced: %ReportFolder% becomes /reports and the backslash becomes a slash, giving
    // /reports/sales.abs.
    EXPECT_EQ(abs.DatabasePath(), QStringLiteral("/reports/sales.abs"));
    EXPECT_THROW(abs.Connect(), EDatabaseError);
    EXPECT_EQ(abs.DatabaseName(), QStringLiteral("%ReportFolder%\\sales.abs"));
    EXPECT_EQ(abs.GetSummary(), QStringLiteral("%ReportFolder%\\sales.abs"));
}

} // namespace missing_engines
