#pragma once
// What a chart shows beside its series: the colours of series and points and
// the entries of the legend.

#include "engine/objects/Chart.h"

#include <QColor>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The colour a series draws in (its own, else the palette's for its place).
QColor SeriesColor(const TChartSeries& series, int seriesIndex);
// The colour of one point: its own; else a pie slice takes the palette's
// colour of its place and any other point its series' colour.
QColor PointColor(const TChartSeries& series, int seriesIndex, int pointIndex);

struct TLegendEntry
{
    QString Text;
    QColor Color;
    // An entry that shows a point's value: the value and the label after it
    // (Text is both), for a legend too narrow for Text.
    std::optional<double> Value;
    QString Label;
};

// The legend's entries: with one series, or a pie, one per point of the first
// series (its label, with the value or the percentage of the total in front
// as the legend's text style says; a point without label shows its value);
// with more series, one per series with its title. None when the legend is hidden.
std::vector<TLegendEntry> LegendEntries(const TChart& chart);

// The lines of an entry in a legend at most width wide (in the font of
// metrics): its Text when that fits; else, when it shows a value, the value
// (in a scaled unit where that is narrower) and its label, on a second line
// when they do not fit on one; else Text shortened. Only a label is ever
// shortened, never a number.
QStringList FittedLegendLines(const TLegendEntry& entry, const QFontMetricsF& metrics, double width);
