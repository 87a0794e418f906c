// The viewer's command line: which report, "P", and the variables it sets.

#include "data/report/LumariReport.h"
#include "engine/datasets/Variables.h"
#include "platform/core/Exceptions.h"
#include "viewer/ViewerCommandLine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TVars = std::vector<std::pair<QString, QString>>;

// One parse case. Params go in; the expected report is the real file when Opens is set and empty
// otherwise, followed by the expected P switch and the name and value pairs in order.
struct TCommandLineCase
{
    const char* What;
    QStringList Params; // "<file>" stands for an existing report file
    bool Opens;
    bool Preview;
    TVars Variables;
};

TEST(ViewerCommandLine, ParsesTheReportThePreviewSwitchAndVariables)
{
    // An empty file is enough, since parsing asks only that the path exists and is a file; nothing
    // is loaded.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sales.lm"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString F = QStringLiteral("<file>");

    // Together the cases give the rules. The first parameter must be an existing file, or nothing
    // after it counts. "P" in either case sets preview. A parameter with '=' splits at the first
    // '=', and both sides are trimmed. Anything else, such as "Px", is dropped.
    const std::vector<TCommandLineCase> cases = {
        {"nothing", {}, false, false, {}},
        {"the report alone", {F}, true, false, {}},
        {"P", {F, QStringLiteral("P")}, true, true, {}},
        {"p in lower case", {F, QStringLiteral("p")}, true, true, {}},
        {"blanks around the sign", {F, QStringLiteral("Customer = 42")}, true, false, {{"Customer", "42"}}},
        {"value keeps inner blanks and later signs", {F, QStringLiteral("Where= a = b ")}, true, false,
            {{"Where", "a = b"}}},
        {"no name", {F, QStringLiteral("=5")}, true, false, {{"", "5"}}},
        {"empty value", {F, QStringLiteral("City=")}, true, false, {{"City", ""}}},
        {"order kept, others ignored",
            {F, QStringLiteral("A=1"), QStringLiteral("Px"), QStringLiteral("P"), QStringLiteral("B=2")},
            true, true, {{"A", "1"}, {"B", "2"}}},
        {"missing first file: all ignored",
            {dir.filePath(QStringLiteral("gone.lm")), QStringLiteral("P"), QStringLiteral("A=1")}, false,
            false, {}},
        {"a folder is no report", {dir.path(), QStringLiteral("P")}, false, false, {}},
    };
    for (const TCommandLineCase& c : cases) {
        SCOPED_TRACE(c.What);
        QStringList params = c.Params;
        params.replaceInStrings(F, file);
        const TViewerCommandLine line = ParseViewerCommandLine(params);
        EXPECT_EQ(line.ReportFile, c.Opens ? file : QString());
        EXPECT_EQ(line.PreviewAndClose, c.Preview);
        // The variables are compared as an ordered vector, so order and duplicates count.
        EXPECT_EQ(line.Variables, c.Variables);
    }
}

TEST(ViewerCommandLine, VariablesAreSetByNameWithoutRegardToCaseOrRaise)
{
    // A report built in code with one integer variable; no file is loaded.
    TLumariReport report(nullptr);
    TvxrVariable* customer = report.Variables()->Add();
    customer->SetName(QStringLiteral("Customer"));
    customer->SetDataType(itInteger);

    TViewerCommandLine line;
    line.Variables = {{QStringLiteral("CUSTOMER"), QStringLiteral("42")}};
    // The name matches without regard to case, so CUSTOMER sets Customer.
    ApplyCommandLineVariables(line, report);
    // Stored as the text typed, whatever the variable's type.
    EXPECT_EQ(customer->StoredValue().toString(), QStringLiteral("42"));

    const std::vector<std::pair<QString, QString>> unknown = {
        {QStringLiteral("Nobody"), QStringLiteral("Can't find variable with name Nobody.")},
        {QString(), QStringLiteral("Can't find variable with name .")},
    };
    // Each run puts a known name before an unknown one, so the exception comes after the first
    // pair was already applied. An empty name raises the same message with nothing after "name".
    for (const auto& [name, message] : unknown) {
        line.Variables = {{QStringLiteral("Customer"), QStringLiteral("7")}, {name, QStringLiteral("1")}};
        try {
            ApplyCommandLineVariables(line, report);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
        // The ones before it are set.
        EXPECT_EQ(customer->StoredValue().toString(), QStringLiteral("7"));
    }
}

} // namespace
