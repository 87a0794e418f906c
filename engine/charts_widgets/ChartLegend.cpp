#include "engine/charts_widgets/ChartLegend.h"

#include "platform/values/FormatSettings.h"

#include <cmath>

QColor SeriesColor(const TChartSeries& series, int seriesIndex)
{
    return ColorToQColor(series.Color == clDefault || series.Color == clNone ? ChartPaletteColor(seriesIndex)
                                                                              : series.Color);
}

QColor PointColor(const TChartSeries& series, int seriesIndex, int pointIndex)
{
    const TColor own = series.Points()[size_t(pointIndex)].Color;
    if (own != clDefault && own != clNone)
        return ColorToQColor(own);
    if (series.Kind() == skPie)
        return ColorToQColor(ChartPaletteColor(pointIndex));
    return SeriesColor(series, seriesIndex);
}

namespace {

QString PointLegendText(const TChartPoint& point, TLegendTextStyle style, double total)
{
    const QString value = FormatFloat(QStringLiteral("#,##0.###"), point.Y);
    if (style == ltsPlain)
        return point.Label.isEmpty() ? value : point.Label;
    const QString front = style == ltsLeftPercent
        ? FormatFloat(QStringLiteral("##0.## %"), total == 0 ? 0 : std::abs(point.Y) / total * 100)
        : value;
    return point.Label.isEmpty() ? front : front + u' ' + point.Label;
}

} // namespace

std::vector<TLegendEntry> LegendEntries(const TChart& chart)
{
    std::vector<TLegendEntry> entries;
    if (!chart.Legend.Visible || chart.SeriesCount() == 0)
        return entries;
    const TChartSeries& first = *chart.Series(0);
    if (chart.SeriesCount() == 1 || first.Kind() == skPie) {
        double total = 0;
        for (const TChartPoint& p : first.Points())
            total += std::abs(p.Y);
        for (int i = 0; i < int(first.Points().size()); ++i)
            entries.push_back(TLegendEntry{PointLegendText(first.Points()[size_t(i)], chart.Legend.TextStyle, total),
                                           PointColor(first, 0, i)});
        return entries;
    }
    for (int i = 0; i < chart.SeriesCount(); ++i)
        entries.push_back(TLegendEntry{chart.Series(i)->Title, SeriesColor(*chart.Series(i), i)});
    return entries;
}
