#include "engine/charts_widgets/ChartScale.h"

#include "platform/values/FormatSettings.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Steps that would give more labels than this are widened.
constexpr int kMostTicks = 200;

double RoundStep(double span, int intervals)
{
    const double raw = span / std::clamp(intervals, 1, 6);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    const double nice = norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10;
    return nice * magnitude;
}

} // namespace

TAxisScale ScaleAxis(const TChartAxis& axis, double dataMin, double dataMax, int mostIntervals)
{
    TAxisScale scale;
    const bool fixed = !axis.Automatic && axis.Maximum > axis.Minimum && std::isfinite(axis.Minimum)
        && std::isfinite(axis.Maximum);
    double low = fixed ? axis.Minimum : dataMin;
    double high = fixed ? axis.Maximum : dataMax;
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
        low = 0;
        high = 1;
    }
    if (high == low) {
        const double pad = low == 0 ? 1 : std::abs(low) / 10;
        low -= pad;
        high += pad;
    }
    double step = RoundStep(high - low, mostIntervals);
    if (std::isfinite(axis.Increment) && axis.Increment > 0) {
        // The increment is the step while its labels fit; else its smallest
        // round multiple (2, 5, 10, 20 ...) that fits.
        const double most = std::max(1, mostIntervals);
        step = axis.Increment;
        for (double magnitude = 1; (high - low) / step > most; magnitude *= 10) {
            for (const double k : {2.0, 5.0, 10.0}) {
                step = axis.Increment * k * magnitude;
                if ((high - low) / step <= most)
                    break;
            }
        }
    }
    if ((high - low) / step > kMostTicks)
        step = (high - low) / kMostTicks;
    if (!fixed) {
        low = std::floor(low / step) * step;
        high = std::ceil(high / step) * step;
    }
    scale.Minimum = low;
    scale.Maximum = high;
    // Ticks from the first whole step on; a small tolerance keeps the last
    // one that rounding would push past the end.
    const double tolerance = step * 1e-9;
    for (double k = std::ceil((low - tolerance) / step); k * step <= high + tolerance; k += 1) {
        const double v = k * step;
        scale.Ticks.push_back(std::abs(v) < tolerance ? 0.0 : v);
        if (int(scale.Ticks.size()) > kMostTicks)
            break;
    }
    return scale;
}

QString AxisValueText(const TChartAxis& axis, double value, bool dateTime)
{
    if (dateTime)
        return FormatDateTime(axis.DateTimeFormat.isEmpty() ? FormatSettings().ShortDateFormat : axis.DateTimeFormat,
                              value);
    return FormatFloat(QStringLiteral("#,##0.###"), value);
}

int ScaledUnitExponent(double largest)
{
    const double a = std::abs(largest);
    if (!std::isfinite(a) || a < 1000)
        return 0;
    return 3 * int(std::floor(std::log10(a) / 3));
}

QString ScaledValueText(double value, int exponent, int decimals)
{
    const QString format = QStringLiteral("#,##0") + (decimals > 0 ? u'.' + QString(decimals, u'#') : QString());
    if (exponent == 0 || value == 0)
        return FormatFloat(format, value);
    return FormatFloat(format, value / std::pow(10.0, exponent)) + QStringLiteral("E+%1").arg(exponent);
}

int ScaledDecimals(int exponent, double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return 3;
    // A little slack: a step of 0.2 is 2.0000000000000004 tenths.
    return std::clamp(exponent - int(std::floor(std::log10(step) + 1e-9)), 0, 15);
}

std::vector<QString> DistinctLabels(const std::vector<QString>& labels)
{
    std::vector<QString> result;
    result.reserve(labels.size());
    QSet<QString> used;
    for (QString label : labels) {
        while (used.contains(label))
            label += u' ';
        used.insert(label);
        result.push_back(label);
    }
    return result;
}
