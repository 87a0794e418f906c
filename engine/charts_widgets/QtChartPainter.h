#pragma once
// The chart painter over Qt Charts: every chart object of the process draws
// through it once it is installed. Qt Charts needs a QApplication (under a
// plain QGuiApplication it crashes), so the programs and the batch export
// create one (on the offscreen platform when there is no display) before the
// first chart draws.
//
// A chart is built as a QChart in a scene of its own that is never shown and
// rendered into the page canvas through TCanvasPaintDevice, so bars, slices,
// lines and axes land in the page metafile as vectors and every text as text.
// The legend and the pointers of point series are drawn here in the
// canvas's pixels: the chart's own legend lists series, not points, and its
// markers know fewer shapes.

#include "engine/objects/Chart.h"

class TQtChartPainter : public IChartPainter
{
public:
    void Draw(const TChart& chart, TCanvas* canvas, const TRect& rect) override;
};

// Installs the Qt Charts painter for the whole process (idempotent).
void InstallChartPainter();
