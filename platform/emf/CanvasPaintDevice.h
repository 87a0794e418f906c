#pragma once
// TCanvasPaintDevice: a Qt paint device whose painting lands on a canvas, so
// that charts, barcodes and rich text drawn with QPainter become records of
// the page metafile like every other drawing.
//
// The device covers a rectangle of the canvas (its pixel (0, 0) is the
// rectangle's top-left corner) at the canvas's resolution. Its paint engine
// turns Qt's primitives into canvas calls: curves and paths are flattened into
// polygons (paths with holes go through a canvas path), wide or patterned pens
// are outlined and filled, gradients become bands of solid colour clipped to
// the shape, texture brushes tiles of the picture, text the canvas's text
// output with the matching logical font, and Qt's clipping canvas clipping.
// The canvas has no transparency: translucent colours are laid over white.

#include "platform/emf/Canvas.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <memory>

class TCanvasPaintEngine;

class TCanvasPaintDevice : public QPaintDevice
{
public:
    // Paints into area of the canvas (logical coordinates); with clipToArea
    // nothing is drawn outside it.
    TCanvasPaintDevice(TCanvas* canvas, const TRect& area, bool clipToArea = true);
    ~TCanvasPaintDevice() override;

    TCanvas* Canvas() const { return FCanvas; }
    const TRect& Area() const { return FArea; }
    bool ClipToArea() const { return FClipToArea; }
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    TCanvas* FCanvas;
    TRect FArea;
    bool FClipToArea;
    std::unique_ptr<TCanvasPaintEngine> FEngine;
};
