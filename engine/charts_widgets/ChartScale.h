#pragma once
// The scale of a value axis: its range and the values that get a label and a
// grid line, and the texts of those labels (numbers or dates).

#include "engine/objects/Chart.h"

#include <QString>

#include <vector>

struct TAxisScale
{
    double Minimum = 0;
    double Maximum = 1;
    std::vector<double> Ticks;   // ascending, inside the range
};

// A value axis over data from dataMin to dataMax: the axis's own limits when
// it is not automatic and they make a range, else the data's widened to whole
// steps. The step is a round number (1, 2 or 5 times a power of ten) giving
// about six intervals (fewer when at most mostIntervals fit); an axis with an
// Increment steps by it while at most mostIntervals fit, else by its smallest
// multiple of 2, 5, 10, 20 ... that fits.
TAxisScale ScaleAxis(const TChartAxis& axis, double dataMin, double dataMax, int mostIntervals = 6);

// The label of a value: a date in the axis's format when dateTime is set (the
// locale's short date when the format is empty), else a number with
// thousands separators and up to three decimals.
QString AxisValueText(const TChartAxis& axis, double value, bool dateTime);

// The exponent, a multiple of three, of the unit that shows values up to
// largest (in absolute value) with one to three whole digits; 0 below 1,000.
int ScaledUnitExponent(double largest);
// A value in the unit of 10 to the exponent, saying so ("2.5E+12"), with
// thousands separators and up to decimals decimals; zero and an exponent of 0
// show the value itself.
QString ScaledValueText(double value, int exponent, int decimals);
// The decimals that tell values a step apart in the unit of 10 to the exponent.
int ScaledDecimals(int exponent, double step);

// Labels made distinct by trailing spaces (the chart's category axes keep
// one label per text), so equal labels of different points all show.
std::vector<QString> DistinctLabels(const std::vector<QString>& labels);
