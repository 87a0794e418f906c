// Which script procedures events may name, and which event references a
// save clears.

#include "engine/design/EventRefs.h"
#include "engine/objects/Label.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportClasses.h"

#include <gtest/gtest.h>

// Checks GetProcedureNames, which scans script lines for parameterless procedure heads, and
// ClearMissingEventRefs, which empties event properties naming none of the names found. The first
// test drives the head rules through a case table, where a head counts only once its semicolon is
// found with no parameter list before it. The second test builds a page, a band and a label,
// attaches event names, lists them with EventReferences, and clears them against the found names.
TEST(ProcedureNames, OnlyParameterlessProceduresCount)
{
    struct Case
    {
        const char* what;
        QStringList code;
        QStringList names;
    };
    const Case cases[] = {
        {"plain head", {"procedure PrintTotal;", "begin", "end;"}, {"PrintTotal"}},
        {"any case and indentation", {"  PROCEDURE Sum;", "Procedure other ;"}, {"Sum", "other"}},
        {"blanks before the semicolon", {"procedure   Spaced   ;"}, {"Spaced"}},
        {"parameters on the same line", {"procedure X(a: Integer);"}, {}},
        {"blank before the parameters", {"procedure X (a: Integer);"}, {}},
        {"parameters on the next line", {"procedure Y", "  (a: Integer);"}, {}},
        {"the head's semicolon on a later line", {"procedure Z", ";"}, {"Z"}},
        {"the body's brackets come after the head", {"procedure W;", "begin", "  Foo(1);", "end;"}, {"W"}},
        {"functions and words that only start alike",
         {"function F: Integer;", "procedures;", "procedurex;", "// procedure Hidden;"},
         {}},
        {"a head without an ending", {"procedure Open"}, {}},
        {"underscores and digits", {"procedure _Print2;"}, {"_Print2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetProcedureNames(c.code), c.names) << c.what;
}

// Event values are matched against names ignoring case: "printtotal" survives because "PrintTotal"
// is listed, while "gone" is cleared because Gone takes a parameter and so is not listed.
TEST(ProcedureNames, ClearingKeepsValidEventsAndEmptiesMissingOnes)
{
    // Registers the report classes before the form and its objects are created.
    InitReportClasses();
    TvxrPageForm form(nullptr);
    auto* page = new TvxrPage(&form);
    page->SetName(QStringLiteral("vxrPage1"));
    page->SetParent(&form);
    page->SetOnNewPage(QStringLiteral("Missing"));
    auto* band = new TvxrBand(&form);
    band->SetName(QStringLiteral("Band1"));
    band->SetParent(page);
    band->SetOnBeforePrint(QStringLiteral("gone"));
    band->SetOnPrint(QStringLiteral("printtotal"));
    auto* label = new TvxrLabel(&form);
    label->SetName(QStringLiteral("Label1"));
    label->SetParent(band);
    label->SetOnPrint(QStringLiteral("PrintSum"));
    label->SetOnPrinted(QStringLiteral("AlsoMissing"));

    // PrintSum counts as a name although its semicolon sits on the next line.
    const QStringList names =
        GetProcedureNames({"procedure PrintTotal;", "procedure PrintSum", "  ;", "procedure Gone(x: Integer);"});
    ASSERT_EQ(names, QStringList({"PrintTotal", "PrintSum"}));

    // References come in tree order (page, band, label) and hold their current values, including
    // those that name no procedure.
    const auto refs = EventReferences(&form);
    QStringList seen;
    for (const TEventReference& r : refs)
        seen << r.Component->Name() + QLatin1Char('.') + r.Property->Name + QLatin1Char('=') + r.Value;
    EXPECT_EQ(seen, QStringList({"vxrPage1.OnNewPage=Missing", "Band1.OnBeforePrint=gone", "Band1.OnPrint=printtotal",
                                 "Label1.OnPrint=PrintSum", "Label1.OnPrinted=AlsoMissing"}));

    // Clearing changes the objects in place; the expected values are read back from each object
    // afterwards.
    ClearMissingEventRefs(&form, names);
    EXPECT_EQ(band->OnBeforePrint(), QString());   // "gone" has parameters
    EXPECT_EQ(band->OnPrint(), QStringLiteral("printtotal"));
    EXPECT_EQ(label->OnPrint(), QStringLiteral("PrintSum"));
    // Only OnPrint and OnBeforePrint are cleared.
    EXPECT_EQ(label->OnPrinted(), QStringLiteral("AlsoMissing"));
    // The page's OnNewPage also keeps its missing name, as it is neither OnPrint nor
    // OnBeforePrint.
    EXPECT_EQ(page->OnNewPage(), QStringLiteral("Missing"));
}
