#pragma once
// What a chart shows beside its series: the colours of series and points and
// the entries of the legend.

#include "engine/objects/Chart.h"

#include <QColor>
#include <QString>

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
};

// The legend's entries: with one series, or a pie, one per point of the first
// series (its label, with the value or the percentage of the total in front
// as the legend's text style says; a point without label shows its value);
// with more series, one per series with its title. None when the legend is hidden.
std::vector<TLegendEntry> LegendEntries(const TChart& chart);
