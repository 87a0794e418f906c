#include "engine/objects/Chart.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <atomic>

const EnumInfo& SeriesPointerStyleInfo()
{
    static const EnumInfo info(QStringLiteral("TSeriesPointerStyle"),
                               {QStringLiteral("psRectangle"), QStringLiteral("psCircle"), QStringLiteral("psTriangle"),
                                QStringLiteral("psDownTriangle"), QStringLiteral("psCross"),
                                QStringLiteral("psDiagCross"), QStringLiteral("psStar"), QStringLiteral("psDiamond"),
                                QStringLiteral("psSmallDot"), QStringLiteral("psNothing"),
                                QStringLiteral("psLeftTriangle"), QStringLiteral("psRightTriangle")});
    return info;
}

TColor ChartPaletteColor(int index)
{
    // Distinct on paper and on screen, and none of them white.
    static const TColor palette[] = {0xC47244, 0x317DED, 0x47AD70, 0x00C0FF, 0xD59B5B, 0xA5A5A5,
                                     0x0E489E, 0x784426, 0x2B6843, 0x007399, 0x915E25, 0x636363};
    const int count = int(std::size(palette));
    return palette[((index % count) + count) % count];
}

// ---- TChartSeries ----------------------------------------------------------------

void TChartSeries::Add(double value, const QString& label, TColor color)
{
    FPoints.push_back(TChartPoint{double(FPoints.size()), value, label, color});
}

void TChartSeries::AddXY(double x, double y, const QString& label, TColor color)
{
    FPoints.push_back(TChartPoint{x, y, label, color});
}

// ---- TChart ----------------------------------------------------------------------

const ClassInfo& TChart::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TChart, TComponent>(QStringLiteral("TChart")).Build();
    return info;
}

TChart::TChart(TComponent* owner) : TComponent(owner) {}

TChart::~TChart() = default;

TChartSeries* TChart::Series(int index) const
{
    if (index < 0 || index >= SeriesCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FSeries[size_t(index)].get();
}

int TChart::IndexOfSeries(const TChartSeries* series) const
{
    for (int i = 0; i < SeriesCount(); ++i)
        if (FSeries[size_t(i)].get() == series)
            return i;
    return -1;
}

TChartSeries* TChart::AddSeries(TChartSeriesKind kind)
{
    FSeries.push_back(std::make_unique<TChartSeries>(kind));
    return FSeries.back().get();
}

void TChart::RemoveSeries(TChartSeries* series)
{
    std::erase_if(FSeries, [series](const std::unique_ptr<TChartSeries>& s) { return s.get() == series; });
}

void TChart::OrderSeries(const std::vector<TChartSeries*>& order)
{
    std::vector<std::unique_ptr<TChartSeries>> sorted;
    sorted.reserve(FSeries.size());
    for (TChartSeries* wanted : order)
        for (auto& s : FSeries)
            if (s && s.get() == wanted)
                sorted.push_back(std::move(s));
    for (auto& s : FSeries)
        if (s)
            sorted.push_back(std::move(s));
    FSeries = std::move(sorted);
}

void TChart::Draw(TCanvas* canvas, const TRect& rect) const
{
    if (IChartPainter* painter = ChartPainter())
        painter->Draw(*this, canvas, rect);
}

// ---- the installed painter -------------------------------------------------------

namespace {
std::atomic<IChartPainter*> gChartPainter{nullptr};
} // namespace

IChartPainter* ChartPainter()
{
    return gChartPainter.load();
}

IChartPainter* SetChartPainter(IChartPainter* painter)
{
    return gChartPainter.exchange(painter);
}
