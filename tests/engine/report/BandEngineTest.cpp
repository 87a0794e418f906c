// The band engine through recorded pages: loops, columns, first label,
// page breaks, groups, page limits, repeated headers and footers, side
// pages, the structure checks and the guards against endless runs.
//
// Geometry of every page text here: A4 (2100 x 2970), margins 100, so the
// content runs from y 100 to 2870 and x 100 to 2000; the page store measures
// at 254 dpi, so device pixels equal layout units.

#include "tests/engine/report/ReportTestSupport.h"

#include "engine/objects/Label.h"
#include "engine/pages/Printer.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/ReportClasses.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/Canvas.h"

#include <gtest/gtest.h>

namespace {

// Builds the text of a TvxrLabel with its left, top and caption. The caption goes inside single
// quotes as given, so any quote in it must already be doubled. The string ends without a newline,
// so two labels can be joined with +, as the side-page test does.
QString Label(const QString& name, const QString& caption, int left = 0, int top = 0)
{
    // The property lines carry eight spaces of indentation, one level deeper than the six used for
    // band properties in Band below.
    return ObjectText("TvxrLabel", name,
                      QStringLiteral("        MMLeft = %1\n        MMTop = %2\n        Caption = '%3'")
                          .arg(left)
                          .arg(top)
                          .arg(caption));
}

// Builds the text of a TvxrExprLabel whose Expression is evaluated at print time. Inside the
// quoted expression a doubled quote stands for one, so "''Group '' + [Data.Grp]" prints as "Group
// A". Any extra property lines are appended after the Expression line.
QString Field(const QString& name, const QString& expr, int left = 0, int top = 0, const QString& extra = QString())
{
    // The Expression line ends with a newline so that extra can begin directly with its own
    // indented property, for example ResetAfterPrint.
    return ObjectText("TvxrExprLabel", name,
                      QStringLiteral("        MMLeft = %1\n        MMTop = %2\n        Expression = '%3'\n")
                              .arg(left)
                              .arg(top)
                              .arg(expr)
                          + extra);
}

// Builds a band with Top, MMHeight and any further properties, and its children nested inside. The
// tests give sibling bands rising Top values 0, 10, 20. The printed y comes from the flow of
// heights instead: After with Top 20 lands at 100 + 150 = 250 in the first test.
QString Band(const QString& name, int top, int height, const QString& props, const QString& children)
{
    // props is appended right after the MMHeight line, so it must use the same six-space
    // indentation and lines separated by \n.
    return BandText(name, QStringLiteral("      Top = %1\n      MMHeight = %2\n").arg(top).arg(height) + props,
                    children);
}

// Returns prefix1 ... prefixn, for example R1, R2, R3 for n = 3. A count of zero or less gives an
// empty list.
QStringList Names(int n, const QString& prefix = "R")
{
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list << prefix + QString::number(i);
    return list;
}

} // namespace

// An empty loop band takes no room: Title (150) prints at 100, and After follows directly at 100 +
// 150 = 250.
TEST(BandEngineTest, LoopOverEmptyDatasetPrintsNothingAndDoesNotAdvance)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, {});
    rig.SetPage(PageText(Band("Title", 0, 150, "", Label("L1", "title"))
                         + Band("Rows", 10, 100, "      BandType = btLoop\n      Dataset = 'Data'",
                                Field("F1", "[Data.Name]"))
                         + Band("After", 20, 100, "", Label("L2", "after"))));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].TextList(), (QStringList{"title", "after"}));
    // 250 is the content top 100 plus the title height 150, with nothing added for the loop.
    EXPECT_EQ(pages[0].Find("after")->Y, 250);
}

TEST(BandEngineTest, ColumnsAndFirstLabel)
{
    struct Case
    {
        int firstLabel;
        std::vector<std::pair<int, int>> cells;   // column, row of each record
    };
    // Cells are counted from 1, left to right and then down. FirstLabel 5 skips cells 1 to 4, so
    // R1 lands in column 1 of row 1 (zero-based), which is cell 5.
    const Case cases[] = {
        {0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}}},
        // Label 5 of a sheet of three columns: the first row stays empty and
        // printing starts in the second column.
        {5, {{1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}}},
    };
    for (const Case& c : cases) {
        TReportRig rig;
        rig.AddDataset("Data", {"Name"}, Column(Names(7)));
        rig.SetPage(PageText(Band("Rows", 0, 100,
                                  QStringLiteral("      BandType = btLoop\n      Dataset = 'Data'\n      Columns = 3\n"
                                                 "      FirstLabel = %1")
                                      .arg(c.firstLabel),
                                  Field("F1", "[Data.Name]"))));
        rig.Run();
        const auto pages = rig.Pages();
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].Texts.size(), 7u);
        // The content width 2000 - 100 = 1900 split into three columns gives 633 in integer
        // division, so column 2 starts at 100 + 1266 = 1366.
        const int columnWidth = 1900 / 3;
        for (int i = 0; i < 7; ++i) {
            const TDrawnText* t = pages[0].Find("R" + QString::number(i + 1));
            ASSERT_NE(t, nullptr);
            // Each record's x is the left margin plus whole column widths, and its y is the
            // content top plus one band height (100) per row.
            EXPECT_EQ(t->X, 100 + columnWidth * c.cells[size_t(i)].first) << c.firstLabel << " R" << i + 1;
            EXPECT_EQ(t->Y, 100 + 100 * c.cells[size_t(i)].second) << c.firstLabel << " R" << i + 1;
        }
    }
}

// With FirstLabelQuestion the engine calls OnUserInput once with action 1 and the band as sender.
// The handler's SetFirstLabel(2) then decides where printing starts.
TEST(BandEngineTest, FirstLabelQuestionAsksTheHost)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, Column(Names(2)));
    rig.SetPage(PageText(Band("Rows", 0, 100,
                              "      BandType = btLoop\n      Dataset = 'Data'\n      Columns = 2\n"
                              "      FirstLabel = 7\n      FirstLabelQuestion = True",
                              Field("F1", "[Data.Name]"))));
    int asked = 0;
    // The handler runs inside the run. It checks that FirstLabel was reset to 0 before the call,
    // then chooses label 2.
    rig.Report()->OnUserInput = [&](TObject* sender, int action) {
        ++asked;
        EXPECT_EQ(action, 1);
        auto* band = ObjectCast<TvxrCustomBand>(sender);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->FirstLabel(), 0);   // cleared before the question
        band->SetFirstLabel(2);
    };
    rig.Run();
    EXPECT_EQ(asked, 1);
    const auto pages = rig.Pages();
    // With two columns of 1900 / 2 = 950, label 2 is column 1 of row 0, so R1 sits at x 100 + 950
    // and y 100.
    EXPECT_EQ(pages[0].Find("R1")->X, 100 + 950);
    // R2 wraps to column 0 of the next row: y 100 + 100 = 200.
    EXPECT_EQ(pages[0].Find("R2")->Y, 200);
}

TEST(BandEngineTest, BreakPageBands)
{
    {
        // A loop band prints its first record where the page stands and
        // every later one on a new page.
        TReportRig rig;
        rig.AddDataset("Data", {"Name"}, Column(Names(3)));
        rig.SetPage(PageText(Band("Title", 0, 100, "", Label("T", "title"))
                             + Band("Rows", 10, 100, "      BandType = btLoop\n      Dataset = 'Data'\n      BreakPage = True",
                                    Field("F1", "[Data.Name]"))));
        rig.Run();
        const auto pages = rig.Pages();
        ASSERT_EQ(pages.size(), 3u);
        EXPECT_EQ(pages[0].TextList(), (QStringList{"title", "R1"}));
        EXPECT_EQ(pages[1].TextList(), QStringList{"R2"});
        EXPECT_EQ(pages[2].TextList(), QStringList{"R3"});
        // A record moved by BreakPage starts at the content top of its new page.
        EXPECT_EQ(pages[1].Find("R2")->Y, 100);
    }
    {
        // A once band that is the first thing printed does not break.
        TReportRig rig;
        rig.SetPage(PageText(Band("First", 0, 100, "      BreakPage = True", Label("A", "a"))
                             + Band("Second", 10, 100, "      BreakPage = True", Label("B", "b"))));
        rig.Run();
        const auto pages = rig.Pages();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].TextList(), QStringList{"a"});
        EXPECT_EQ(pages[1].TextList(), QStringList{"b"});
    }
}

// A band that does not fit below the current position moves to a new page. A band taller than the
// whole content area (2770) never fits, and it starts no page.
TEST(BandEngineTest, FitTestStartsNewPagesAndIgnoresBandsThatNeverFit)
{
    {
        TReportRig rig;
        rig.AddDataset("Data", {"Name"}, Column(Names(6)));
        rig.SetPage(PageText(Band("Rows", 0, 1000, "      BandType = btLoop\n      Dataset = 'Data'",
                                  Field("F1", "[Data.Name]"))));
        rig.Run();
        const auto pages = rig.Pages();
        // Rows of 1000 from y 100 end at 1100 and 2100. A third would end at 3100, beyond 2870, so
        // six records give three pages of two.
        ASSERT_EQ(pages.size(), 3u);   // 100 + 2 x 1000 fits, a third row would end at 3100
        EXPECT_EQ(pages[1].TextList(), (QStringList{"R3", "R4"}));
        EXPECT_EQ(pages[1].Find("R3")->Y, 100);
    }
    {
        TReportRig rig;
        rig.AddDataset("Data", {"Name"}, Column(Names(3)));
        rig.SetPage(PageText(Band("Rows", 0, 3000, "      BandType = btLoop\n      Dataset = 'Data'",
                                  Field("F1", "[Data.Name]"))));
        rig.Run();
        // 3000 exceeds the 2770 of content on any page, so the run stays on its single page.
        EXPECT_EQ(rig.Pages().size(), 1u);
    }
}

// The group base runs one pass per value of GroupExpr, each with its header, its records and its
// footer. ResetAfterPrint restarts the SUM, so group A gives 1 + 2 = 3 and group B gives 3 + 4 + 5
// = 12.
TEST(BandEngineTest, GroupsPrintOneGroupBasePassPerGroup)
{
    TReportRig rig;
    TTestDataset* data = rig.AddDataset(
        "Data", {"Name", "Grp", "Amount"},
        {{Variant("A1"), Variant("A"), Variant(1)}, {Variant("A2"), Variant("A"), Variant(2)},
         {Variant("B1"), Variant("B"), Variant(3)}, {Variant("B2"), Variant("B"), Variant(4)},
         {Variant("B3"), Variant("B"), Variant(5)}});
    const QString groupBase = Band(
        "GB", 0, 0, "      BandType = btGroupBase\n      Dataset = 'Data'",
        Band("GH", 0, 100, "      BandType = btHeader", Field("H1", "''Group '' + [Data.Grp]"))
            + Band("G", 10, 100, "      BandType = btGroup\n      Dataset = 'Data'\n      GroupExpr = '[Data.Grp]'",
                   Field("N1", "[Data.Name]"))
            + Band("GF", 20, 100, "      BandType = btFooter",
                   Field("S1", "''Sum '' + SUM([Data.Amount])", 0, 0, "        ResetAfterPrint = True")));
    rig.SetPage(PageText(groupBase));
    rig.Run();
    // Presenter().Boxes holds error boxes shown during the run; their texts are printed if any
    // appear.
    EXPECT_TRUE(rig.Presenter().Boxes.empty()) << rig.Presenter().Texts().join('\n').toStdString();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].TextList(),
              (QStringList{"Group A", "A1", "A2", "Sum 3", "Group B", "B1", "B2", "B3", "Sum 12"}));
    // "Sum 12" is the ninth text, so it lies eight band heights below the content top: 100 + 800 =
    // 900.
    EXPECT_EQ(pages[0].Find("Sum 12")->Y, 100 + 100 * 8);
    // After printing, the dataset is expected back at its first record.
    EXPECT_EQ(data->Position, 0);   // the run brought the dataset back
}

TEST(BandEngineTest, GroupBandWithObjectsRowsEndWithTheGroup)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Name", "Grp"},
                   {{Variant("A1"), Variant("A")}, {Variant("A2"), Variant("A")}, {Variant("B1"), Variant("B")}});
    rig.SetPage(PageText(Band("GB", 0, 0, "      BandType = btGroupBase\n      Dataset = 'Data'",
                              Band("G", 0, 100,
                                   "      BandType = btGroup\n      Dataset = 'Data'\n      GroupExpr = '[Data.Grp]'\n"
                                   "      Columns = 3",
                                   Field("N1", "[Data.Name]")))));
    // A group's records share rows of three columns. A new group value starts a fresh row, even
    // when the previous row has free columns.
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    // Group A fills two columns of a row, group B starts a row of its own.
    EXPECT_EQ(pages[0].Find("A2")->Y, 100);
    EXPECT_EQ(pages[0].Find("B1")->Y, 200);
    EXPECT_EQ(pages[0].Find("B1")->X, 100);
}

// MaxPages 2 stops the bands after two pages of the limit. Rows of 1000 start below the 100-high
// header at 200, so two fit per page (200 to 2200).
TEST(BandEngineTest, MaxPagesStopsTheBands)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, Column(Names(10)));
    rig.SetPage(PageText(Band("PH", 0, 100, "      BandType = btHeader\n      PrintOnEveryPage = True", Label("H", "head"))
                             + Band("Rows", 10, 1000, "      BandType = btLoop\n      Dataset = 'Data'",
                                    Field("F1", "[Data.Name]")),
                         "    MaxPages = 2\n"));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].TextList(), (QStringList{"head", "R1", "R2"}));
    EXPECT_EQ(pages[1].TextList(), (QStringList{"head", "R3", "R4"}));
    // The third page, begun for R5, ends up with only its repeated header and no rows.
    EXPECT_EQ(pages[2].TextList(), QStringList{"head"});
}

// A header and a bottom-aligned footer repeat on each page, and rows stop where a row plus the
// footer would pass the content bottom.
TEST(BandEngineTest, RepeatedHeadersAndFooters)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, Column(Names(30)));
    rig.SetPage(PageText(Band("PH", 0, 100, "      BandType = btHeader\n      PrintOnEveryPage = True", Label("H", "head"))
                         + Band("Rows", 10, 200, "      BandType = btLoop\n      Dataset = 'Data'",
                                Field("F1", "[Data.Name]"))
                         + Band("PF", 20, 100,
                                "      BandType = btFooter\n      PrintOnEveryPage = True\n      AlignToBottom = True",
                                Label("F", "foot"))));
    rig.Run();
    const auto pages = rig.Pages();
    // Each page: header at 100, rows from 200 while row + footer fit above 2870.
    ASSERT_EQ(pages.size(), 3u);
    for (const TInspectedPage& page : pages) {
        EXPECT_EQ(page.Count("head"), 1);
        EXPECT_EQ(page.Count("foot"), 1);
        EXPECT_EQ(page.Find("head")->Y, 100);
        // An AlignToBottom footer of 100 sits at 2870 - 100 = 2770.
        EXPECT_EQ(page.Find("foot")->Y, 2770);
    }
    EXPECT_EQ(pages[0].Find("R1")->Y, 200);
    // Rows of 200 start at 200. A row at y fits while y + 200 + 100 <= 2870, so y runs 200, 400,
    // ..., 2400, which is 12 rows. The page then holds 12 rows plus the head and foot texts.
    EXPECT_EQ(pages[0].Texts.size(), 2u + 12u);   // rows at 200 ... 2400
    // Thirty records split 12, 12 and 6 over three pages, so R13 opens page two at 200.
    EXPECT_EQ(pages[1].Find("R13")->Y, 200);
}

// SidePages = 2 lays out one report page two sheets wide and prints each sheet as its own page.
TEST(BandEngineTest, SidePagesSplitTheReportPage)
{
    TReportRig rig;
    rig.SetPage(PageText(Band("B", 0, 100, "", Label("Left", "left", 100) + Label("Right", "right", 2500)),
                         "    SidePages = 2\n"));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].TextList(), QStringList{"left"});
    // MMLeft 100 plus the left margin 100 gives x 200 on the first sheet.
    EXPECT_EQ(pages[0].Find("left")->X, 200);
    EXPECT_EQ(pages[1].TextList(), QStringList{"right"});
    // On the second sheet, x is shifted back by one page width (2100): 100 + 2500 - 2100 = 500.
    EXPECT_EQ(pages[1].Find("right")->X, 100 + 2500 - 2100);
}

// Page numbers count report pages, not sheets. Four rows of 1000 make two report pages, which
// print as four sheets.
TEST(BandEngineTest, PageNumbersCountReportPagesWithSidePages)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, Column(Names(4)));
    rig.SetPage(PageText(Band("Rows", 0, 1000, "      BandType = btLoop\n      Dataset = 'Data'",
                              ObjectText("TvxrSysLabel", "P", "        SysData = sdPageNumber")),
                         "    SidePages = 2\n"));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 4u);
    // Both rows of the first report page print on its left sheet, each showing page number 1.
    EXPECT_EQ(pages[0].TextList(), (QStringList{"1", "1"}));
    EXPECT_EQ(pages[2].TextList(), (QStringList{"2", "2"}));
    // The right sheet of a report page holds nothing here, since every object sits at MMLeft 0.
    EXPECT_TRUE(pages[1].Texts.empty());
}

TEST(BandEngineTest, StructureChecks)
{
    struct Case
    {
        QString bands;
        QString message;
        // true means the engine shows the message in a box and throws EAbort; false means it
        // throws an Exception that carries the message.
        bool box;   // error box and silent abort, else an exception
    };
    // The fourth case reports the same fault as a missing group band, because the group's dataset
    // differs from its group base's.
    const Case cases[] = {
        {Band("GB", 0, 0, "      BandType = btGroupBase\n      Dataset = 'Data'",
              Band("X", 0, 100, "      BandType = btLoop\n      Dataset = 'Data'", Label("L", "x"))),
         "Band GB is GroupBase band. You must put Group band on GroupBase band.", true},
        {Band("GB", 0, 100, "      BandType = btGroupBase\n      Dataset = 'Data'", Label("L", "x")),
         "Band GB is GroupBase band. You can't put controls on GroupBase band.", true},
        {Band("G", 0, 100, "      BandType = btGroup\n      Dataset = 'Data'\n      GroupExpr = '1'", Label("L", "x")),
         "Band G is Group band. You must put Group band on GroupBase band.", true},
        {Band("GB", 0, 0, "      BandType = btGroupBase\n      Dataset = 'Other'",
              Band("G", 0, 100, "      BandType = btGroup\n      Dataset = 'Data'\n      GroupExpr = '1'",
                   Label("L", "x"))),
         "Band GB is GroupBase band. You must put Group band on GroupBase band.", true},
        {Band("GB", 0, 0, "      BandType = btGroupBase\n      Dataset = 'Data'",
              Band("G", 0, 100, "      BandType = btGroup\n      Dataset = 'Data'", Label("L", "x"))),
         "Can't use group band if GroupExpr not assigned.", false},
    };
    for (const Case& c : cases) {
        TReportRig rig;
        TTestDataset* data = rig.AddDataset("Data", {"Name"}, Column({"a"}));
        rig.SetPage(PageText(c.bands));
        if (c.box) {
            // The box message is checked through the presenter, since EAbort carries it nowhere
            // the test reads.
            EXPECT_THROW(rig.Report()->PrepareReport(), EAbort) << c.message.toStdString();
            EXPECT_EQ(rig.Presenter().Texts(), QStringList{c.message});
        } else {
            try {
                rig.Report()->PrepareReport();
                ADD_FAILURE();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
        // Whichever way the check fails, the dataset has been ended exactly once.
        EXPECT_EQ(data->EndCount, 1) << c.message.toStdString();
    }
}

// Two headers, or two footers, at one level make PrepareReport throw an Exception. The second
// block compares the message as UTF-8 bytes.
TEST(BandEngineTest, TwoHeadersOrFootersAtOneLevel)
{
    const QString header = "      BandType = btHeader";
    const QString footer = "      BandType = btFooter";
    {
        TReportRig rig;
        rig.SetPage(PageText(Band("H1", 0, 100, header, Label("A", "a")) + Band("H2", 10, 100, header, Label("B", "b"))));
        try {
            rig.Report()->PrepareReport();
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8("Ve\xc4\x8d headerjev na enem bandu."));
        }
    }
    {
        TReportRig rig;
        TTestDataset* data = rig.AddDataset("Data", {"Name"}, Column({"a"}));
        rig.SetPage(PageText(Band("Outer", 0, 0, "      BandType = btOnce",
                                  Band("F1", 0, 100, footer, Label("A", "a")) + Band("F2", 10, 100, footer, Label("B", "b")))));
        try {
            rig.Report()->PrepareReport();
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().toUtf8(), QByteArray("Ve\xc4\x8d footerjev na enem bandu."));
        }
        // The footer check fails only after the run has begun, and the dataset is still ended
        // once.
        EXPECT_EQ(data->EndCount, 1);   // raised while the run started
    }
}

// Without a rig, InitReportClasses runs first. Asking a loose band for its page, or a loose label
// for its band, throws an Exception naming the object.
TEST(BandEngineTest, BandOutsideAPage)
{
    InitReportClasses();
    TForm form(nullptr);
    auto* band = new TvxrBand(&form);
    band->SetName("Loose");
    try {
        band->GetPage();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Loose is not on a page.");
    }
    auto* label = new TvxrLabel(&form);
    label->SetName("Lonely");
    try {
        label->GetBand();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Control Lonely is not on a band.");
    }
}

// ---- guards against endless runs ----------------------------------------------------------

TEST(BandEngineTest, DisabledGroupBaseEndsItsPass)
{
    // A disabled group base prints none of its group's records, and the run goes on to the band
    // after it.
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, Column(Names(3)));
    rig.SetPage(PageText(Band("GB", 0, 0, "      BandType = btGroupBase\n      Dataset = 'Data'\n      Enabled = False",
                              Band("G", 0, 100, "      BandType = btGroup\n      Dataset = 'Data'\n      GroupExpr = '1'",
                                   Field("N", "[Data.Name]")))
                         + Band("After", 10, 100, "", Label("A", "after"))));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    // Only "after" is printed, so the disabled pass neither loops nor prints the group's three
    // records.
    EXPECT_EQ(pages[0].TextList(), QStringList{"after"});
}

// The top margin of 2200 leaves 670 of content, less than the 800-high header. That header also
// has BreakPage, yet every record must print exactly once.
TEST(BandEngineTest, RepeatedBandsNeverStartPagesThemselves)
{
    // A repeated header with BreakPage, and one that does not fit below a
    // deep top margin: both would start new pages from inside a new page.
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, Column(Names(8)));
    rig.SetPage(PageText(Band("PH", 0, 800,
                              "      BandType = btHeader\n      PrintOnEveryPage = True\n      BreakPage = True",
                              Label("H", "head"))
                             + Band("Rows", 10, 300, "      BandType = btLoop\n      Dataset = 'Data'",
                                    Field("F1", "[Data.Name]")),
                         "    PageSettings.Margins.Top = 2200\n"));
    rig.Run();
    const auto pages = rig.Pages();
    // These bounds only require that the run ends with a modest page count, with no exact layout
    // fixed.
    EXPECT_GE(pages.size(), 8u);
    EXPECT_LE(pages.size(), 20u);
    for (int i = 1; i <= 8; ++i) {
        int count = 0;
        for (const auto& page : pages)
            count += page.Count("R" + QString::number(i));
        EXPECT_EQ(count, 1) << i;
    }
}

namespace {

// An object that asks for a new page whenever it prints.
class TNewPageObject : public TvxrPrintable
{
    // Registered under the name passed to ClassBuilder, so page text can create it by that name.
    LM_CLASS(TNewPageObject)
public:
    using TvxrPrintable::TvxrPrintable;
    // Static, so it counts prints across every instance; the test resets it before the run.
    static int Calls;
    void Print(int offsetX, int offsetY) override
    {
        ++Calls;
        // Each print requests a new page from the page that owns this object.
        GetPage()->NewPage();
    }
};
int TNewPageObject::Calls = 0;

// The ClassInfo is built once and marks TvxrPrintable as the base, so the object loads like any
// printable.
const ClassInfo& TNewPageObject::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TNewPageObject, TvxrPrintable>("TNewPageObject").Build();
    return info;
}

} // namespace

// A header that asks for a new page while a new page is starting must not start another one.
TEST(BandEngineTest, NewPageFromInsideANewPageIsIgnored)
{
    InitReportClasses();
    RegisterClass(TNewPageObject::StaticClassInfo());
    TNewPageObject::Calls = 0;
    TReportRig rig;
    rig.SetPage(PageText(Band("PH", 0, 100, "      BandType = btHeader\n      PrintOnEveryPage = True",
                              ObjectText("TNewPageObject", "NP", ""))
                         + Band("B", 10, 100, "", Label("L", "body"))));
    rig.Run();
    const auto pages = rig.Pages();
    // The header asks once on the first page (a new page starts and prints
    // the header again, whose request is ignored); the body follows.
    ASSERT_EQ(pages.size(), 2u);
    // Two calls: the first on page one starts page two, and the repeated header's second call
    // there is ignored.
    EXPECT_EQ(TNewPageObject::Calls, 2);
    EXPECT_EQ(pages[1].TextList(), QStringList{"body"});
    // Unregistered so later tests do not find the class.
    UnRegisterClass(TNewPageObject::StaticClassInfo());
}

namespace {

// An object that continues on the next page as long as its budget lasts;
// with a budget below 0 it never finishes and draws nothing after its first
// round.
class TFlowObject : public TvxrPrintable
{
    // Rounds counts calls to Print on this instance, and Budget is shared by every instance
    // through its static value.
    LM_CLASS(TFlowObject)
public:
    using TvxrPrintable::TvxrPrintable;
    static int Budget;
    int Rounds = 0;
    // With a budget of 3, rounds 1 and 2 report more and round 3 ends it. A negative budget always
    // reports more.
    bool HasMoreToPrint() override { return Budget < 0 || Rounds < Budget; }
    void Print(int offsetX, int offsetY) override
    {
        ++Rounds;
        // With a negative budget only the first round draws "flow 1", and later rounds draw
        // nothing.
        if (Rounds == 1 || Budget >= 0)
            Printer()->Canvas()->TextOut(0, 0, QStringLiteral("flow %1").arg(Rounds));
    }
};
int TFlowObject::Budget = 0;

const ClassInfo& TFlowObject::StaticClassInfo()
{
    // The Enabled property is declared, with default true, so page text can set Enabled = False on
    // this class.
    static const ClassInfo info = ClassBuilder<TFlowObject, TvxrPrintable>("TFlowObject")
                                      .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled, true)
                                      .Build();
    return info;
}

} // namespace

TEST(BandEngineTest, ObjectsThatContinueOverPages)
{
    InitReportClasses();
    RegisterClass(TFlowObject::StaticClassInfo());
    struct Case
    {
        int budget;
        bool enabled;
        size_t pages;
    };
    // Each case pairs a budget and the Enabled flag with the page count expected.
    const Case cases[] = {
        {3, true, 3},     // two more rounds, each on a new page
        {-1, true, 2},    // never finishes: the round on a fresh page that drew nothing ends it
        {-1, false, 1},   // disabled: it does not count as having more
    };
    for (const Case& c : cases) {
        TFlowObject::Budget = c.budget;
        TReportRig rig;
        // Left and right frames let the test see the band's frame lines drawn on the first page.
        rig.SetPage(PageText(Band("B", 0, 100, "      Frame = [fbLeft, fbRight]",
                                  ObjectText("TFlowObject", "Flow1", c.enabled ? "" : "        Enabled = False"))));
        rig.Run();
        const auto pages = rig.Pages();
        EXPECT_EQ(pages.size(), c.pages) << c.budget << c.enabled;
        if (c.budget == 3) {
            // The band's frame runs to the page bottom before each new page.
            bool toBottom = false;
            // 2870 is the content bottom, where the frame must end before the next page begins.
            for (const TDrawnLine& line : pages[0].Lines)
                if (line.From.y() == 2870 || line.To.y() == 2870)
                    toBottom = true;
            EXPECT_TRUE(toBottom);
        }
    }
    UnRegisterClass(TFlowObject::StaticClassInfo());
}

// A zero page width must raise a plain Exception whose message names the width, not a silent
// abort.
TEST(BandEngineTest, ZeroPageWidthFailsClearly)
{
    TReportRig rig;
    rig.SetPage(PageText(Band("B", 0, 100, "", Label("L", "x")),
                         "    PageSettings.PageSize = psCustom\n    PageSettings.PageWidth = 0\n"));
    try {
        rig.Report()->PrepareReport();
        FAIL();
    } catch (const EAbort&) {
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("width")) << e.Message().toStdString();
    }
}

// A band's brush fills its rectangle, and its frame draws one line per side asked for.
TEST(BandEngineTest, BackgroundsAndFramesOfBands)
{
    TReportRig rig;
    rig.SetPage(PageText(Band("B", 0, 200, "      Brush.Color = clSilver\n      Frame = [fbTop, fbBottom]",
                              Label("L", "x"))));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    // The band's background is the page's only fill (the paper is left as it is).
    ASSERT_EQ(pages[0].Rectangles.size(), 1u);
    // The band spans the content width (100 to 2000) and its height of 200 from the content top,
    // so it ends at 300.
    EXPECT_EQ(pages[0].Rectangles[0], TRect(100, 100, 2000, 300));
    ASSERT_EQ(pages[0].Lines.size(), 2u);
    EXPECT_EQ(pages[0].Lines[0].From, TPoint(100, 100));
    EXPECT_EQ(pages[0].Lines[0].To, TPoint(2000, 100));
    // The bottom rule on the band's own last row, clear of the band below.
    EXPECT_EQ(pages[0].Lines[1].From, TPoint(2000, 299));
    EXPECT_EQ(pages[0].Lines[1].To, TPoint(100, 299));
}
