#pragma once
// TPainterCanvas: a canvas that draws on a QPainter (a screen, an image, a
// printer or a PDF writer) with the device-context rules of the platform:
// pens one pixel wide or geometric with round ends, styled thin pens with
// their dash lengths in pixels and opaque gaps, hatched brushes over the
// background colour, the right and bottom edges of boxes excluded, arcs
// between radial points in the arc direction, text placed by its alignment
// with the given character advances and painted over an opaque background
// cell, and clipping kept as a region of device pixels.
//
// Coordinates reaching the device are pixels of the painter at the moment
// the canvas was made (its transform then is kept as the base). The painter's
// state is saved when the canvas is made and restored when it is destroyed.

#include "platform/emf/Canvas.h"

#include <QBrush>
#include <QHash>
#include <QPen>
#include <QRawFont>

class QPainter;

class TPainterCanvas : public TCanvas
{
    LM_CLASS(TPainterCanvas)
public:
    // Resolution from the painter's device.
    explicit TPainterCanvas(QPainter* painter);
    TPainterCanvas(QPainter* painter, int dpiX, int dpiY);
    ~TPainterCanvas() override;

    QPainter* Painter() const { return FPainter; }

protected:
    void DevSelectPen(const TLogPen& pen) override;
    void DevSelectBrush(const TLogBrush& brush) override;
    void DevSelectFont(const TLogFont& font, const std::shared_ptr<const TFontMetrics>& metrics) override;
    void DevSetTextColor(COLORREF color) override { FTextColor = color; }
    void DevSetBkColor(COLORREF color) override { FBkColor = color; }
    void DevSetBkMode(int mode) override { FBkMode = mode; }
    void DevSetTextAlign(uint32_t align) override { FAlign = align; }
    void DevSetPolyFillMode(int mode) override { FFillMode = mode; }
    void DevSetArcDirection(int direction) override { FArcDirection = direction; }
    void DevSetStretchBltMode(int mode) override { FStretchMode = mode; }
    void DevMoveTo(const TPoint& p) override;
    void DevLineTo(const TPoint& p) override;
    void DevPoly(TPolyKind kind, const TPoint* points, int count) override;
    void DevRectangle(const TRect& box) override;
    void DevEllipse(const TRect& box) override;
    void DevRoundRect(const TRect& box, const TSize& corner) override;
    void DevArc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end) override;
    void DevAngleArc(const TPoint& center, int radius, float startAngle, float sweepAngle) override;
    void DevSetPixel(const TPoint& p, COLORREF color) override;
    void DevFloodFill(const TPoint& p, COLORREF color, int type) override;
    void DevExtTextOut(const TPoint& p, uint32_t options, const TRect* rect, QStringView text, const int* dx) override;
    void DevStretchDIBits(const TDibBlit& blit) override;
    void DevPatBlt(const TRect& rect, uint32_t rop) override;
    void DevIntersectClipRect(const TRect& r) override;
    void DevExcludeClipRect(const TRect& r) override;
    void DevResetClip() override;
    void DevSelectClipPath(int mode) override;
    void DevSelectClipRegion(const QRegion& region, int mode) override;
    void DevPath(TPathOp op) override;
    TRect DeviceArea() const override;

private:
    // Text is drawn with the painter's pen; it changes only with the colour.
    void SetTextPen(const QColor& color);
    // The area, in the frame text positions are given in, where a glyph can
    // show (the device and the clip, widened by a few ems).
    struct TVisibleBand
    {
        bool Limited = false;
        QRectF Area;
        bool Contains(const QPointF& p) const { return !Limited || Area.contains(p); }
    };
    TVisibleBand VisibleBand(double stretch, double em) const;

    QPainter* FPainter;
    QTransform FBase;
    bool FRaster = true;
    bool FHasBaseClip = false;
    QPainterPath FBaseClip;

    // Selected objects.
    QPen FQPen;
    bool FPenNull = false;
    bool FPenStyled = false;
    int FPenWidth = 1;
    bool FPenInside = false;
    QBrush FQBrush;
    bool FBrushNull = false;
    bool FBrushHatched = false;
    std::shared_ptr<const TFontMetrics> FMetrics;
    TLogFont FLogFont;

    COLORREF FTextColor = 0;
    COLORREF FBkColor = 0xFFFFFF;
    int FBkMode = OPAQUE;
    uint32_t FAlign = 0;
    int FFillMode = ALTERNATE;
    int FArcDirection = AD_COUNTERCLOCKWISE;
    int FStretchMode = BLACKONWHITE;
    QPointF FCp;   // device pixels

    // Clipping: off, a rectangle, a region (rectangles only) or a path.
    bool FClipOn = false;
    bool FClipIsRect = false;
    QRect FClipRect;
    bool FClipIsRegion = false;
    QRegion FClipRegion;
    QPainterPath FClipPath;
    bool FClipDirty = true;

    bool FInPath = false;
    bool FPathReady = false;
    QPainterPath FPath;

    QHash<quint64, QRawFont> FRawFonts;
    QList<quint32> FGlyphs;
    QList<QPointF> FPositions;

    void Init(int dpiX, int dpiY);
    void PrepareClip();
    QPainterPath CurrentClipPath() const;
    void SetClipPath(const QPainterPath& p);
    Qt::FillRule FillRule() const { return FFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill; }
    void Fill(const QPainterPath& path);
    void Stroke(const QPainterPath& path);
    void FillAndStroke(const QPainterPath& fillPath, const QPainterPath& outline);
    QRectF OutlineBox(const TRect& box) const;
    const QRawFont& RawFont(const TFontFace& face, double pixelSize);
    bool IsRaster() const;
};
