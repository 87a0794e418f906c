// Scripts that fill charts: Add and AddXY of the chart object.

#include "engine/scripting/ScriptBindings.h"
#include "tests/engine/report/RecordingChartPainter.h"
#include "tests/engine/report/ReportTestSupport.h"

#include "engine/report/Report.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Builds a page whose summary band holds one line chart, Graph1, with two empty series items.
// Series indexes 0 and 1 are therefore valid and 2 is out of range. The band's OnBeforePrint runs
// SummaryBefore.
QString ChartPage()
{
    return PageText(BandText("Summary", "      MMHeight = 700\n      OnBeforePrint = SummaryBefore",
                             ObjectText("TvxrGraph", "Graph1",
                                        "        GraphType = gtLine\n        MMWidth = 1000\n        MMHeight = 600\n"
                                        "        Series = <\n          item\n          end\n          item\n"
                                        "          end>")));
}

} // namespace

TEST(GraphBindingsTest, ScriptsAddPointsToTheSeriesOfTheirIndex)
{
    InstallScriptBindings();
    TRecordingChartPainter painter;
    ChartPainterScope scope(&painter);
    TReportRig rig;
    rig.SetPage(ChartPage());
    // The main block runs before printing and adds two points to series 0. The first argument of
    // Add and AddXY picks the series. SummaryBefore runs just before the summary band prints and
    // adds the only point of series 1.
    rig.Report()->Code()->SetText(QStringLiteral("procedure SummaryBefore;\n"
                                                 "begin\n"
                                                 "  Graph1.AddXY(1, 2.5, 7, 'late', clBlue);\n"
                                                 "end;\n"
                                                 "begin\n"
                                                 "  Graph1.Add(0, 5, 'first', clRed);\n"
                                                 "  Graph1.Add(0, 6, '', clRed);\n"
                                                 "end.\n"));
    // A failed script makes Run throw EAbort. Catching it here reports the message boxes the
    // presenter recorded as the failure text.
    try {
        rig.Run();
    } catch (const EAbort&) {
        ADD_FAILURE() << rig.Presenter().Texts().join('\n').toStdString();
    }
    // One drawing shows that the chart painted once, holding the points from both the main block
    // and the band event.
    ASSERT_EQ(painter.Drawings.size(), 1u);
    const auto& series = painter.Drawings[0].Series;
    ASSERT_EQ(series.size(), 2u);
    ASSERT_EQ(series[0].Points.size(), 2u);
    EXPECT_EQ(series[0].Points[0].Label, "first");
    EXPECT_EQ(series[0].Points[0].Y, 5);
    EXPECT_EQ(series[0].Points[0].Color, clRed);
    // Add takes no X, and the second point added to series 0 reads back X = 1, its index in the
    // series.
    EXPECT_EQ(series[0].Points[1].X, 1);
    ASSERT_EQ(series[1].Points.size(), 1u);
    EXPECT_EQ(series[1].Points[0].X, 2.5);
    EXPECT_EQ(series[1].Points[0].Y, 7);
    EXPECT_EQ(series[1].Points[0].Color, clBlue);
}

TEST(GraphBindingsTest, ASeriesIndexOutsideTheChartIsAnErrorOfTheRun)
{
    InstallScriptBindings();
    TRecordingChartPainter painter;
    ChartPainterScope scope(&painter);
    TReportRig rig;
    rig.SetPage(ChartPage());
    // Index 2 is past the two series ChartPage defines. The main block fails before any band
    // prints, so the run aborts with a single box and the painter never draws.
    rig.Report()->Code()->SetText(QStringLiteral("procedure SummaryBefore; begin end;\n"
                                                 "begin\n  Graph1.Add(2, 1, 'x', clRed);\nend.\n"));
    EXPECT_THROW(rig.Run(), EAbort);
    ASSERT_EQ(rig.Presenter().Boxes.size(), 1u);
    EXPECT_TRUE(rig.Presenter().Texts()[0].contains("List index out of bounds (2)"))
        << rig.Presenter().Texts()[0].toStdString();
    EXPECT_TRUE(painter.Drawings.empty());
}
