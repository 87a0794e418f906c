#pragma once
// TChart: the chart a chart object keeps hidden and draws on the page. It
// holds what a chart shows (series with their points, two axes, legend,
// title, fonts) and nothing of how: the drawing belongs to the installed
// chart painter, so the report engine stays free of any widget library and a
// headless run without a painter still records everything but the chart.

#include "platform/classes/Component.h"
#include "platform/emf/GdiTypes.h"
#include "platform/graphics/Graphics.h"

#include <QString>

#include <memory>
#include <vector>

class TCanvas;

enum TChartSeriesKind { skLine, skBar, skHorizBar, skArea, skPoint, skPie };

// The shapes a point series marks its points with.
enum TSeriesPointerStyle {
    psRectangle,
    psCircle,
    psTriangle,
    psDownTriangle,
    psCross,
    psDiagCross,
    psStar,
    psDiamond,
    psSmallDot,
    psNothing,
    psLeftTriangle,
    psRightTriangle,
};
const EnumInfo& SeriesPointerStyleInfo();

// What a legend entry of a point shows beside its label.
enum TLegendTextStyle { ltsPlain, ltsLeftValue, ltsLeftPercent };

struct TChartPoint
{
    double X = 0;
    double Y = 0;
    QString Label;
    TColor Color = clDefault;   // clDefault: the series' colour (a pie slice's: the palette's)
};

class TChartSeries
{
public:
    explicit TChartSeries(TChartSeriesKind kind) : FKind(kind) {}

    TChartSeriesKind Kind() const { return FKind; }

    QString Title;                 // the series' legend text
    TColor Color = clDefault;      // clDefault: the palette's colour of the series' place
    int PenWidth = 1;              // lines, in screen pixels
    int BarWidth = 0;              // bars, in screen pixels; 0 fits the bars to the axis
    TSeriesPointerStyle PointerStyle = psRectangle;
    int PointerSize = 4;           // half the pointer's width, in screen pixels
    int ExplodeBiggest = 0;        // pies: the biggest slice moves out by this percentage of the radius
    bool XDateTime = false;        // the X values are dates
    bool YDateTime = false;        // the Y values are dates
    TFont MarksFont;               // labels drawn at the points (pie slices)

    const std::vector<TChartPoint>& Points() const { return FPoints; }
    // A point at the next X position (0, 1, 2...).
    void Add(double value, const QString& label, TColor color = clDefault);
    void AddXY(double x, double y, const QString& label, TColor color = clDefault);
    void Clear() { FPoints.clear(); }

private:
    TChartSeriesKind FKind;
    std::vector<TChartPoint> FPoints;
};

struct TChartAxis
{
    QString Title;
    TFont TitleFont;
    TFont LabelsFont;
    QString DateTimeFormat;   // empty: the locale's short date
    bool Visible = true;
    bool Labels = true;
    int LabelsAngle = 0;      // degrees, counter-clockwise
    bool Automatic = true;    // the range follows the values
    double Minimum = 0;
    double Maximum = 0;
    double Increment = 0;     // the least step between labels; 0 chooses one
};

struct TChartLegend
{
    bool Visible = true;
    TLegendTextStyle TextStyle = ltsLeftValue;
    TFont Font;
};

class TChart : public TComponent
{
    LM_CLASS(TChart)
public:
    explicit TChart(TComponent* owner = nullptr);
    ~TChart() override;

    QString Title;
    TFont TitleFont;
    TChartLegend Legend;
    bool View3D = false;   // kept for the chart object; charts draw flat
    TChartAxis LeftAxis;
    TChartAxis BottomAxis;
    int Width = 0;         // device pixels of the last drawing
    int Height = 0;

    int SeriesCount() const { return int(FSeries.size()); }
    // Raises EListError for an index outside the list.
    TChartSeries* Series(int index) const;
    int IndexOfSeries(const TChartSeries* series) const;
    TChartSeries* AddSeries(TChartSeriesKind kind);
    void RemoveSeries(TChartSeries* series);
    void RemoveAllSeries() { FSeries.clear(); }
    // Puts the series in the order given (series not listed keep their order after them).
    void OrderSeries(const std::vector<TChartSeries*>& order);

    // Draws the chart into a rectangle of the canvas through the installed
    // painter; without one nothing is drawn.
    void Draw(TCanvas* canvas, const TRect& rect) const;

private:
    std::vector<std::unique_ptr<TChartSeries>> FSeries;
};

// The colour of a series or point drawn in the palette's colour number index.
TColor ChartPaletteColor(int index);

// ---- the chart painter ---------------------------------------------------------

class IChartPainter
{
public:
    virtual ~IChartPainter() = default;
    // Draws chart into rect, in the canvas's device pixels.
    virtual void Draw(const TChart& chart, TCanvas* canvas, const TRect& rect) = 0;
};

// The installed painter; nullptr when none.
IChartPainter* ChartPainter();
// Installs a painter (not owned; nullptr removes it) and returns the previous one.
IChartPainter* SetChartPainter(IChartPainter* painter);
