// The chart object: series collected per record, the group reset, axis
// settings with their rules, the settings handed to the chart, storage in
// component text, and what a print hands to the chart painter.
//
// Page geometry as in the band engine tests: A4, margins 100, 254 dpi, so
// device pixels equal layout units.

#include "tests/engine/report/RecordingChartPainter.h"
#include "tests/engine/report/ReportTestSupport.h"

#include "engine/objects/Graph.h"
#include "engine/pages/Printer.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportClasses.h"
#include "platform/core/Exceptions.h"
#include "platform/streaming/ComponentText.h"

#include <gtest/gtest.h>

namespace {

// Tests the report graph object in two ways. The print tests build page component text from the
// helpers below, load a dataset into a TReportRig and run it inside a ChartPainterScope. They then
// inspect what the TRecordingChartPainter recorded for each chart drawn: series points, titles,
// legend, rectangle and fonts. The model tests build a TvxrGraph without a report and check that
// its report series, axes and the chart model returned by Chart() stay in step through type
// changes, deletes, moves and ApplySettings. The round-trip test reads graph text into a page
// form, writes it out, reads it again and compares.
QString SerieText(const QString& values, const QString& labels, const QString& more = QString())
{
    QString text = QStringLiteral("          item\n            Values = '%1'\n").arg(values);
    if (!labels.isEmpty())
        text += QStringLiteral("            Labels = '%1'\n").arg(labels);
    return text + more + QStringLiteral("          end");
}

// Places every graph at MMLeft 100, MMTop 10, size 1000 by 600, which the rectangle test relies
// on. It appends props and then a Series collection, so props must not end in a newline. An empty
// series list yields an empty collection.
QString GraphObject(const QString& name, const QString& props, const QStringList& series)
{
    return ObjectText("TvxrGraph", name,
                      "        MMLeft = 100\n        MMTop = 10\n        MMWidth = 1000\n        MMHeight = 600\n" + props
                          + "\n        Series = <\n" + series.join(u'\n') + ">");
}

// Writes Top and MMHeight ahead of the extra band properties, so props only adds further settings.
QString Band(const QString& name, int top, int height, const QString& props, const QString& children)
{
    return BandText(name, QStringLiteral("      Top = %1\n      MMHeight = %2\n").arg(top).arg(height) + props,
                    children);
}

// Collects the Y values in point order so that a whole series can be compared in one EXPECT_EQ.
std::vector<double> Ys(const std::vector<TChartPoint>& points)
{
    std::vector<double> ys;
    for (const TChartPoint& p : points)
        ys.push_back(p.Y);
    return ys;
}

// Collects the point labels in order; a point without a label contributes an empty string.
QStringList LabelsOf(const std::vector<TChartPoint>& points)
{
    QStringList labels;
    for (const TChartPoint& p : points)
        labels << p.Label;
    return labels;
}

// Five records already sorted by Region, two North then three South, so a group on Region sees two
// groups. Qty runs 10 to 50 and Price runs 1.5 to 5.5.
std::vector<std::vector<Variant>> SalesRows()
{
    return {{Variant("North"), Variant("Jan"), Variant(10), Variant(1.5)},
            {Variant("North"), Variant("Feb"), Variant(20), Variant(2.5)},
            {Variant("South"), Variant("Jan"), Variant(30), Variant(3.5)},
            {Variant("South"), Variant("Feb"), Variant(40), Variant(4.5)},
            {Variant("South"), Variant("Mar"), Variant(50), Variant(5.5)}};
}

// Fails the test if the run aborts or if the presenter collected any message box. The texts of
// those boxes are printed to show what went wrong.
void RunClean(TReportRig& rig)
{
    try {
        rig.Run();
    } catch (const EAbort&) {
        ADD_FAILURE() << "aborted";
    }
    EXPECT_TRUE(rig.Presenter().Boxes.empty()) << rig.Presenter().Texts().join('\n').toStdString();
}

} // namespace

TEST(GraphTest, BarChartAfterTheRowsHasOnePointPerRecordPerSeries)
{
    TRecordingChartPainter painter;
    ChartPainterScope scope(&painter);
    TReportRig rig;
    rig.AddDataset("Sales", {"Region", "Month", "Qty", "Price"}, SalesRows());
    // The loop band walks all five records while the graph collects a point per record and per
    // series. The Summary band prints after the loop, so the chart is drawn once with every point.
    rig.SetPage(PageText(
        Band("Rows", 0, 50, "      BandType = btLoop\n      Dataset = 'Sales'", QString())
        + Band("Summary", 10, 700, QString(),
               GraphObject("Graph1", "        GraphType = gtBar\n        Legend = lgJustLabels",
                           {SerieText("[Sales.Qty]", "[Sales.Month]",
                                      "            Name = 'Quantity'\n            Properties.Width = 12\n"
                                      "            Properties.Color = clRed\n"),
                            SerieText("[Sales.Price] * 2", QString())}))));
    RunClean(rig);
    ASSERT_EQ(painter.Drawings.size(), 1u);
    const auto& d = painter.Drawings[0];
    ASSERT_EQ(d.Series.size(), 2u);
    EXPECT_EQ(d.Series[0].Kind, skBar);
    EXPECT_EQ(Ys(d.Series[0].Points), (std::vector<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(LabelsOf(d.Series[0].Points), (QStringList{"Jan", "Feb", "Jan", "Feb", "Mar"}));
    EXPECT_EQ(d.Series[0].Points[4].X, 4);   // points without X follow one another
    // Each point is Price * 2, so 1.5 gives 3 and 5.5 gives 11.
    EXPECT_EQ(Ys(d.Series[1].Points), (std::vector<double>{3, 5, 7, 9, 11}));
    // A series without a Labels expression still gets a point per record, each with an empty
    // label.
    EXPECT_EQ(LabelsOf(d.Series[1].Points), (QStringList{"", "", "", "", ""}));
    // The series' settings reach the chart.
    EXPECT_EQ(d.Series[0].Title, "Quantity");
    EXPECT_EQ(d.Series[0].Color, clRed);
    EXPECT_EQ(d.Series[0].BarWidth, 12);
    EXPECT_EQ(d.Series[1].Title, "TvxrGraphSerie");   // a series without name shows its default
    EXPECT_TRUE(d.LegendVisible);
    // The lgJustLabels legend setting arrives at the chart as a visible legend in the ltsPlain
    // style.
    EXPECT_EQ(d.LegendStyle, ltsPlain);
}

TEST(GraphTest, ResetAfterPrintInAGroupFooterShowsEachGroupOnly)
{
    // Runs the same report with and without ResetAfterPrint so that only the second drawing
    // differs.
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "accumulating");
        TRecordingChartPainter painter;
        ChartPainterScope scope(&painter);
        TReportRig rig;
        rig.AddDataset("Sales", {"Region", "Month", "Qty", "Price"}, SalesRows());
        const QString graph = GraphObject("Graph1", reset ? "        ResetAfterPrint = True" : "",
                                          {SerieText("[Sales.Qty]", "[Sales.Month]")});
        // The group band breaks on Region, and the footer holding the graph prints once per group.
        // That gives two drawings: North first, then South.
        rig.SetPage(PageText(Band(
            "GB", 0, 0, "      BandType = btGroupBase\n      Dataset = 'Sales'",
            Band("G", 10, 50, "      BandType = btGroup\n      Dataset = 'Sales'\n      GroupExpr = '[Sales.Region]'",
                 QString())
                + Band("GF", 20, 700, "      BandType = btFooter", graph))));
        RunClean(rig);
        ASSERT_EQ(painter.Drawings.size(), 2u);
        EXPECT_EQ(Ys(painter.Drawings[0].Series[0].Points), (std::vector<double>{10, 20}));
        // With the reset, the points are cleared after the North footer prints, so South shows
        // only 30, 40, 50. Without it, the second chart still holds North's 10 and 20.
        EXPECT_EQ(Ys(painter.Drawings[1].Series[0].Points),
                  reset ? (std::vector<double>{30, 40, 50}) : (std::vector<double>{10, 20, 30, 40, 50}));
        // Labels keep their record order in both modes, so the last point is the third South
        // month.
        EXPECT_EQ(LabelsOf(painter.Drawings[1].Series[0].Points).last(), "Mar");
    }
}

TEST(GraphTest, LabelsThatAreNumbersPlacePointsAtThatX)
{
    TRecordingChartPainter painter;
    ChartPainterScope scope(&painter);
    TReportRig rig;
    rig.AddDataset("Sales", {"Region", "Month", "Qty", "Price"}, SalesRows());
    rig.SetPage(PageText(Band("Rows", 0, 50, "      BandType = btLoop\n      Dataset = 'Sales'", QString())
                         + Band("Summary", 10, 700, QString(),
                                GraphObject("Graph1", "        GraphType = gtLine",
                                            {SerieText("[Sales.Qty]", "[Sales.Price]"),
                                             SerieText("[Sales.Qty]", "''Text '' + [Sales.Month]")}))));
    RunClean(rig);
    ASSERT_EQ(painter.Drawings.size(), 1u);
    const auto& xy = painter.Drawings[0].Series[0].Points;
    ASSERT_EQ(xy.size(), 5u);
    // The third record's label is its price, 3.5. Because it is numeric it becomes the point's X,
    // and no label text is kept.
    EXPECT_EQ(xy[2].X, 3.5);
    EXPECT_EQ(xy[2].Y, 30);
    EXPECT_TRUE(xy[2].Label.isEmpty());
    const auto& labelled = painter.Drawings[0].Series[1].Points;
    // A text label leaves X at the point's place in the sequence, here 2 for the third point
    // counting from zero.
    EXPECT_EQ(labelled[2].X, 2);
    EXPECT_EQ(labelled[2].Label, "Text Jan");
}

TEST(GraphTest, EvaluationFailuresEndTheRun)
{
    struct TCase
    {
        const char* Values;
        const char* Labels;
        const char* Message;
    };
    // A field that does not exist; a series without values beside one that registers.
    for (const TCase& c : {TCase{"[Sales.Missing]", "", "Field 'Missing' not found"},
                           TCase{"", "[Sales.Month]", "Expression missing."}}) {
        SCOPED_TRACE(c.Values);
        TRecordingChartPainter painter;
        ChartPainterScope scope(&painter);
        TReportRig rig;
        rig.AddDataset("Sales", {"Region", "Month", "Qty", "Price"}, SalesRows());
        rig.SetPage(PageText(
            Band("Rows", 0, 50, "      BandType = btLoop\n      Dataset = 'Sales'", QString())
            + Band("Summary", 10, 700, QString(),
                   GraphObject("Graph1", QString(),
                               {SerieText("[Sales.Qty]", QString()), SerieText(c.Values, c.Labels)}))));
        // The failure ends the run; its callers show it.
        try {
            rig.Run();
            ADD_FAILURE() << "the run went on";
        } catch (const Exception& e) {
            // The exception reaches the caller unchanged, and its message is the evaluator's own
            // text.
            EXPECT_EQ(e.Message(), c.Message);
        }
        // The failure comes before the Summary band prints, so the painter receives no drawing at
        // all.
        EXPECT_TRUE(painter.Drawings.empty());
    }
}

TEST(GraphTest, PrintHandsTheRectangleAndTheObjectFontAtThePageResolution)
{
    TRecordingChartPainter painter;
    ChartPainterScope scope(&painter);
    TReportRig rig;
    rig.SetPage(PageText(Band("Summary", 0, 700, QString(),
                              GraphObject("Graph1",
                                          "        Title = '  Sales  '\n        Legend = lgNoLegend\n"
                                          "        Font.Name = 'Courier New'\n        Font.Size = 8\n"
                                          "        Frame = [fbLeft, fbTop, fbRight, fbBottom]",
                                          {}))));
    RunClean(rig);
    ASSERT_EQ(painter.Drawings.size(), 1u);
    const auto& d = painter.Drawings[0];
    // Left margin 100 + MMLeft 100; top margin 100 + MMTop 10.
    EXPECT_EQ(d.Rect.Left, 200);
    EXPECT_EQ(d.Rect.Top, 110);
    EXPECT_EQ(d.Rect.Width(), 1000);
    EXPECT_EQ(d.Rect.Height(), 600);
    // The painter gets the page resolution, not a screen one, so sizes match the 254 dpi canvas.
    EXPECT_EQ(d.CanvasDpi, 254);
    // 8 points (-11 pixels at 96 dpi) at 254 dpi.
    EXPECT_EQ(d.TitleFontHeight, -28);
    EXPECT_EQ(d.LabelsFontName, "Courier New");
    EXPECT_FALSE(d.LegendVisible);
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    // The frame is drawn around the chart.
    int frameLines = 0;
    // The chart edges lie at x 200 and 1200 (200 + 1000) and at y 110 and 710 (110 + 600). Any
    // line starting on one of them is counted. Other lines may also match, hence at least four
    // rather than exactly four.
    for (const TDrawnLine& l : pages[0].Lines)
        if (l.From.x() == 200 || l.From.x() == 1200 || l.From.y() == 110 || l.From.y() == 710)
            ++frameLines;
    EXPECT_GE(frameLines, 4);
}

TEST(GraphTest, WithoutAPainterTheRestOfThePagePrints)
{
    // No painter is set for the run; the graph must then draw nothing without stopping the band.
    ChartPainterScope scope(nullptr);
    TReportRig rig;
    rig.SetPage(PageText(Band("Summary", 0, 700, QString(),
                              GraphObject("Graph1", QString(), {SerieText("1", QString())})
                                  + ObjectText("TvxrLabel", "Label1", "        Caption = 'beside the chart'"))));
    RunClean(rig);
    ASSERT_EQ(rig.Pages().size(), 1u);
    // The label beside the graph still prints, and it is the page's only text.
    EXPECT_EQ(rig.Pages()[0].TextList(), QStringList{"beside the chart"});
}

// ---- the model ---------------------------------------------------------------------------

TEST(GraphTest, ChangingTheGraphTypeRemovesEverySeries)
{
    TvxrGraph graph(nullptr);
    // A new graph starts as a pie, so series added now get pie properties.
    EXPECT_EQ(graph.GraphType(), gtPie);
    graph.Series()->Add();
    graph.Series()->Add();
    EXPECT_EQ(graph.Chart()->SeriesCount(), 2);
    // Each series' properties object matches the graph type, and the chart series kind matches as
    // well.
    EXPECT_NE(ObjectCast<TvxrPieSerie>(graph.Series()->Items(0)->Properties()), nullptr);
    EXPECT_EQ(graph.Chart()->Series(0)->Kind(), skPie);
    graph.SetGraphType(gtPie);   // unchanged: nothing happens
    EXPECT_EQ(graph.Series()->Count(), 2);
    // A real type change drops every report series together with its chart series, because their
    // property classes no longer fit.
    graph.SetGraphType(gtHBar);
    EXPECT_EQ(graph.Series()->Count(), 0);
    EXPECT_EQ(graph.Chart()->SeriesCount(), 0);
    graph.Series()->Add();
    // A series added after the change is built for the new type.
    EXPECT_NE(ObjectCast<TvxrHBarSerie>(graph.Series()->Items(0)->Properties()), nullptr);
    EXPECT_EQ(graph.Chart()->Series(0)->Kind(), skHorizBar);
}

TEST(GraphTest, ChartSeriesFollowTheReportSeriesWhenOneGoesOrMoves)
{
    TvxrGraph graph(nullptr);
    graph.SetGraphType(gtLine);
    // Three line series S0, S1, S2 with pen widths 1, 2, 3.
    for (int i = 0; i < 3; ++i) {
        TvxrGraphSerie* s = graph.Series()->Add();
        s->SetName(QStringLiteral("S%1").arg(i));
        ObjectCast<TvxrLineSerie>(s->Properties())->SetWidth(i + 1);
    }
    // Deleting a report series removes its chart series too, leaving S0 and S2.
    delete graph.Series()->Items(1);
    // Moving S0 behind S2 reverses the order of the two that remain.
    graph.Series()->Items(0)->SetIndex(1);
    // Applying the settings copies each series' name and width to its chart series, in the new
    // order.
    graph.ApplySettings();
    ASSERT_EQ(graph.Chart()->SeriesCount(), 2);
    EXPECT_EQ(graph.Chart()->Series(0)->Title, "S2");
    EXPECT_EQ(graph.Chart()->Series(0)->PenWidth, 3);
    EXPECT_EQ(graph.Chart()->Series(1)->Title, "S0");
    EXPECT_EQ(graph.Chart()->Series(1)->PenWidth, 1);
    // The script's series index is the report series' place.
    graph.Add(0, 5, "five", clBlue);
    graph.AddXY(1, 2.5, 7, QString(), clDefault);
    EXPECT_EQ(graph.Series()->Items(0)->ChartSeries()->Points()[0].Label, "five");
    EXPECT_EQ(graph.Series()->Items(0)->ChartSeries()->Points()[0].Color, clBlue);
    EXPECT_EQ(graph.Series()->Items(1)->ChartSeries()->Points()[0].X, 2.5);
    // With two series, index 2 is out of range and raises EListError rather than adding a point.
    EXPECT_THROW(graph.Add(2, 1, QString(), clDefault), EListError);
}

TEST(GraphTest, AxisLimitsFollowTheirRules)
{
    struct TStep
    {
        const char* What;
        double Value;
        double Maximum;   // what the axis reads after the step
        double Minimum;
    };
    TvxrGraph graph(nullptr);
    TvxrAxe* axis = graph.LeftAxe();
    // While the axis is automatic the limits stay.
    axis->SetMaximum(100);
    EXPECT_EQ(axis->Maximum(), 0);
    axis->SetAutomatic(false);
    EXPECT_FALSE(graph.Chart()->LeftAxis.Automatic);
    // Trace: max 100 and min 20 are accepted. A max of 10 falls below the min of 20 and is
    // refused. A min of 150 lies above the max of 100 and is refused. Max 50 is accepted. Min -30
    // is accepted, since only the other limit bounds it.
    for (const TStep& s : {TStep{"max", 100, 100, 0}, TStep{"min", 20, 100, 20}, TStep{"max below min", 10, 100, 20},
                           TStep{"min above max", 150, 100, 20}, TStep{"max down", 50, 50, 20},
                           TStep{"min below zero", -30, 50, -30}}) {
        SCOPED_TRACE(s.What);
        // The step name's prefix picks the setter, so every max step calls SetMaximum and every
        // other step calls SetMinimum.
        if (QString(s.What).startsWith("max"))
            axis->SetMaximum(s.Value);
        else
            axis->SetMinimum(s.Value);
        EXPECT_EQ(axis->Maximum(), s.Maximum);
        EXPECT_EQ(axis->Minimum(), s.Minimum);
    }
    // Only ApplySettings hands the limits to the chart axis, which then reads 50 and -30.
    graph.ApplySettings();
    EXPECT_EQ(graph.Chart()->LeftAxis.Maximum, 50);
    EXPECT_EQ(graph.Chart()->LeftAxis.Minimum, -30);

    // Limits that make no range are not handed to the chart axis.
    TvxrGraph flat(nullptr);
    // The flat graph keeps its axis limits at 0 and 0, which make no range. The chart axis
    // therefore keeps the values set here directly.
    flat.Chart()->BottomAxis.Maximum = 7;
    flat.Chart()->BottomAxis.Minimum = 3;
    flat.ApplySettings();
    EXPECT_EQ(flat.Chart()->BottomAxis.Maximum, 7);
    EXPECT_EQ(flat.Chart()->BottomAxis.Minimum, 3);
}

TEST(GraphTest, AxisSettingsReachTheChartAxisAndTheSeriesValues)
{
    TvxrGraph graph(nullptr);
    graph.SetGraphType(gtPoint);
    graph.Series()->Add();
    TvxrAxe* bottom = graph.BottomAxe();
    bottom->SetCaption("Day");
    // The date format is stored on the axis; the assertions below only check the flags and visible
    // settings.
    bottom->SetDateTimeFormat("dd.mm.");
    bottom->SetIsDateTime(true);
    bottom->SetLabelsAngle(90);
    bottom->SetVisible(false);
    bottom->SetIncrement(7);
    EXPECT_EQ(graph.Chart()->BottomAxis.Title, "Day");
    EXPECT_EQ(graph.Chart()->BottomAxis.LabelsAngle, 90);
    EXPECT_FALSE(graph.Chart()->BottomAxis.Visible);
    EXPECT_EQ(graph.Chart()->BottomAxis.Increment, 7);
    // The bottom axis marks X as a date at once on every existing series; the left axis would mark
    // Y.
    EXPECT_TRUE(graph.Chart()->Series(0)->XDateTime);
    EXPECT_FALSE(graph.Chart()->Series(0)->YDateTime);
    // A series added later gets the flag when the settings are applied.
    graph.Series()->Add();
    graph.LeftAxe()->SetIsDateTime(true);
    graph.ApplySettings();
    EXPECT_TRUE(graph.Chart()->Series(1)->XDateTime);
    EXPECT_TRUE(graph.Chart()->Series(1)->YDateTime);
}

TEST(GraphTest, ReportTextRoundTripKeepsEverySetting)
{
    // The report classes are registered before any graph text is read.
    InitReportClasses();
    // Every graph type with its series settings, and axes whose limits lie
    // below zero (read while the other limit is still 0).
    const QString axes = "        BottomAxe.Caption = 'Month'\n"
                         "        BottomAxe.IsDateTime = False\n"
                         "        BottomAxe.LabelsAngle = 45\n"
                         "        LeftAxe.IsDateTime = False\n"
                         "        LeftAxe.Automatic = False\n"
                         "        LeftAxe.Maximum = -10.000000000000000000\n"
                         "        LeftAxe.Minimum = -50.000000000000000000\n";
    const struct
    {
        const char* Type;
        const char* Properties;
    } kinds[] = {
        {"gtLine", "            Properties.Width = 3\n            Properties.Color = clRed\n"},
        {"gtBar", "            Properties.Width = 20\n            Properties.Color = clBlue\n"},
        {"gtHBar", "            Properties.Height = 20\n            Properties.Color = clGreen\n"},
        {"gtArea", "            Properties.Color = clYellow\n"},
        {"gtPoint", "            Properties.PointerStyle = psDownTriangle\n            Properties.Size = 6\n"},
        {"gtPie", "            Properties.Explode = 30\n"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Type);
        QString props = axes;
        // Pie is the type a new graph has, so its text leaves GraphType out.
        if (QString(kind.Type) != "gtPie")
            props = QStringLiteral("        GraphType = %1\n").arg(kind.Type) + props;
        const QString text = PageText(Band(
            "Band1", 0, 700, QString(),
            GraphObject("Graph1", props.chopped(1),
                        {SerieText("[Data.Qty]", "[Data.Name]",
                                   QStringLiteral("            Name = 'Qty'\n") + kind.Properties)})));
        TvxrPageForm form(nullptr);
        ReadRootFromText(&form, text, [](const QString& m) { ADD_FAILURE() << m.toStdString(); });
        auto* graph = ObjectCast<TvxrGraph>(form.FindComponent("Graph1"));
        ASSERT_NE(graph, nullptr);
        // Maximum -10 is read while Minimum is still 0, yet reading keeps it, unlike the setter
        // rule traced above.
        EXPECT_EQ(graph->LeftAxe()->Maximum(), -10);
        EXPECT_EQ(graph->LeftAxe()->Minimum(), -50);
        EXPECT_FALSE(graph->LeftAxe()->Automatic());
        EXPECT_EQ(graph->Series()->Count(), 1);
        const QString written = ComponentToText(&form);
        TvxrPageForm again(nullptr);
        ReadRootFromText(&again, written, [](const QString& m) { ADD_FAILURE() << m.toStdString(); });
        // A second read and write must give exactly the first written text, so no setting is lost
        // or changed on the way.
        EXPECT_EQ(ComponentToText(&again), written);
        // Line breaks are normalized so that the two-line series properties can be searched for as
        // written in the table.
        const QString lines = QString(written).replace("\r\n", "\n");
        EXPECT_TRUE(lines.contains(QLatin1String(kind.Properties).trimmed())) << written.toStdString();
        EXPECT_TRUE(written.contains("LeftAxe.Maximum = -10")) << written.toStdString();
        // After reading, edits are checked again.
        graph->LeftAxe()->SetMaximum(-60);
        // -60 lies below the minimum of -50, so the setter refuses it and -10 stays.
        EXPECT_EQ(graph->LeftAxe()->Maximum(), -10);
    }
}
