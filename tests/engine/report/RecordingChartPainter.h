#pragma once
// A chart painter for tests: it draws nothing and keeps what every drawing of
// a chart was asked to show.

#include "engine/objects/Chart.h"
#include "platform/emf/Canvas.h"

#include <vector>

class TRecordingChartPainter : public IChartPainter
{
public:
    struct TSeriesSeen
    {
        TChartSeriesKind Kind;
        QString Title;
        TColor Color;
        int BarWidth;
        std::vector<TChartPoint> Points;
    };
    struct TDrawing
    {
        TRect Rect;
        int CanvasDpi = 0;
        std::vector<TSeriesSeen> Series;
        bool LegendVisible = false;
        TLegendTextStyle LegendStyle = ltsPlain;
        int TitleFontHeight = 0;
        QString LabelsFontName;
        bool LeftAutomatic = true;
        double LeftMinimum = 0;
        double LeftMaximum = 0;
    };
    std::vector<TDrawing> Drawings;

    void Draw(const TChart& chart, TCanvas* canvas, const TRect& rect) override
    {
        TDrawing d;
        d.Rect = rect;
        d.CanvasDpi = canvas->DpiY();
        for (int i = 0; i < chart.SeriesCount(); ++i) {
            const TChartSeries& s = *chart.Series(i);
            d.Series.push_back(TSeriesSeen{s.Kind(), s.Title, s.Color, s.BarWidth, s.Points()});
        }
        d.LegendVisible = chart.Legend.Visible;
        d.LegendStyle = chart.Legend.TextStyle;
        d.TitleFontHeight = chart.TitleFont.Height();
        d.LabelsFontName = chart.BottomAxis.LabelsFont.Name();
        d.LeftAutomatic = chart.LeftAxis.Automatic;
        d.LeftMinimum = chart.LeftAxis.Minimum;
        d.LeftMaximum = chart.LeftAxis.Maximum;
        Drawings.push_back(std::move(d));
    }
};

class ChartPainterScope
{
public:
    explicit ChartPainterScope(IChartPainter* painter) : FSaved(SetChartPainter(painter)) {}
    ~ChartPainterScope() { SetChartPainter(FSaved); }

private:
    IChartPainter* FSaved;
};
