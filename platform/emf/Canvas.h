#pragma once
// TCanvas: the drawing surface of report objects. It keeps the persistent
// font, pen and brush, the device-context state (text colour and alignment,
// background mode, current position, clipping, mapping mode and world
// transform, saved states) and offers the drawing calls of the platform's
// canvas, from TextOut and Rectangle down to ExtTextOut with character
// advances and StretchDIBits.
//
// The canvas works in logical coordinates. It maps them through the world
// transform and the mapping mode itself and hands device coordinates to its
// device, the protected Dev* operations, which are exactly the operations a
// metafile can record and replay: a recording canvas writes them as records
// (TMetafileCanvas), a painter canvas draws them with Qt (TPainterCanvas).
// Shapes that a transform turns (rectangles, ellipses, arcs) reach the device
// as polygons, rotated text as a font escapement, and restoring a saved state
// re-applies the state with explicit device calls, so devices never see a
// transform or a saved state.
//
// Persistent objects are made current lazily, as the platform's canvas does:
// a solid brush also sets an opaque background in the brush colour (text
// backgrounds are painted with it), any other brush a transparent one; the
// font also sets the text colour.

#include "platform/emf/FontMetrics.h"
#include "platform/emf/GdiTypes.h"
#include "platform/graphics/Graphics.h"

#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class TMetafile;

enum TFillStyle { fsSurface, fsBorder };

// World-transform modification modes.
constexpr int MWT_IDENTITY = 1;
constexpr int MWT_LEFTMULTIPLY = 2;
constexpr int MWT_RIGHTMULTIPLY = 3;
constexpr int MWT_SET = 4;

// Persistent objects made current by Realize.
enum : unsigned {
    csPenValid = 1,
    csBrushValid = 2,
    csFontValid = 4,
    csAllValid = 7,
};

// A device-independent bitmap handed to StretchDIBits: its info (header and
// colour table) and its bits, as a metafile stores them.
struct TDibBlit
{
    int XDest = 0, YDest = 0, CXDest = 0, CYDest = 0;   // destination; negative sizes mirror
    int XSrc = 0, YSrc = 0, CXSrc = 0, CYSrc = 0;
    const uint8_t* Info = nullptr;
    int InfoSize = 0;
    const uint8_t* Bits = nullptr;
    int BitsSize = 0;
    uint32_t Usage = DIB_RGB_COLORS;
    uint32_t Rop = SRCCOPY;
    // Blended over what lies below by the bitmap's own alpha (32 bits,
    // premultiplied) and a constant alpha: an alpha-blend record.
    bool AlphaBlend = false;
    uint8_t ConstantAlpha = 255;
};

class TCanvas : public TPersistent
{
    LM_CLASS(TCanvas)
public:
    TCanvas();
    ~TCanvas() override;

    // ---- persistent objects ----
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* value) { FFont->Assign(value); }
    TPen* Pen() const { return FPen.get(); }
    void SetPen(const TPen* value) { FPen->Assign(value); }
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(const TBrush* value) { FBrush->Assign(value); }
    // Makes the named persistent objects current on the device now.
    void Realize(unsigned what);
    // Forgets which objects are current, so the next drawing selects them again.
    void Refresh() { FValid = 0; }

    // Resolution of the device (logical pixels per inch).
    int DpiX() const { return FDpiX; }
    int DpiY() const { return FDpiY; }

    // ---- drawing ----
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(const TPoint& p) { MoveTo(p.x(), p.y()); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);    // with the brush, right and bottom edges excluded
    void FrameRect(const TRect& r);   // one-pixel border with the brush
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void AngleArc(int x, int y, int radius, float startAngle, float sweepAngle);
    void Polygon(const TPoint* points, int count);
    void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), int(points.size())); }
    void Polyline(const TPoint* points, int count);
    void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), int(points.size())); }
    void PolyBezier(const TPoint* points, int count);
    void PolyBezierTo(const TPoint* points, int count);
    void PolylineTo(const TPoint* points, int count);
    void SetPixel(int x, int y, COLORREF color);
    void FloodFill(int x, int y, TColor color, TFillStyle style);
    void ExtFloodFill(int x, int y, COLORREF color, int type);

    // ---- text ----
    void TextOut(int x, int y, const QString& text);
    // Text clipped to the rectangle; a brush that is not clear paints the rectangle.
    void TextRect(const TRect& rect, int x, int y, const QString& text);
    TSize TextExtent(const QString& text);
    int TextWidth(const QString& text) { return TextExtent(text).cx; }
    int TextHeight(const QString& text) { return TextExtent(text).cy; }
    // Text at a reference point with options (ETO_*), an optional clipping or
    // opaque rectangle and optional advances (one per character; two with
    // ETO_PDY). Without advances the font's own are used.
    void ExtTextOut(int x, int y, uint32_t options, const TRect* rect, QStringView text, const int* dx = nullptr);
    // Formatted text in a rectangle (DT_* flags); returns the text height.
    // With DT_CALCRECT the rectangle is adjusted and nothing is drawn.
    int DrawText(const QString& text, TRect& rect, uint32_t format);
    TTextMetric GetTextMetrics();
    // Advances of the characters of a text with the current font.
    std::vector<int> CharAdvances(QStringView text);
    // How many characters fit into maxExtent, with the running extents.
    int TextFit(QStringView text, int maxExtent, std::vector<int>* extents = nullptr);
    // Metrics of the current font (in device pixels).
    const TFontMetrics& FontMetrics();

    // ---- pictures ----
    void Draw(int x, int y, const QImage& image);
    // An image with transparent pixels is blended over what lies below.
    void StretchDraw(const TRect& rect, const QImage& image);
    // A JPEG file (decoded as image) kept as JPEG data in the bitmap, so
    // that outputs which store pictures may keep its own compression.
    void StretchDrawJpeg(const TRect& rect, const QByteArray& jpeg, const QImage& image);
    // Plays a metafile into the rectangle (its frame stretched over it).
    void StretchDraw(const TRect& rect, const TMetafile& metafile);
    void StretchDIBits(const TDibBlit& blit);
    // A blit without a source: PATCOPY fills with the brush, BLACKNESS and
    // WHITENESS with black and white, DSTINVERT and PATINVERT invert.
    void PatBlt(const TRect& rect, uint32_t rop);

    // ---- device-context state ----
    COLORREF TextColor() const { return FState.TextColor; }
    void SetTextColor(COLORREF color);
    COLORREF BkColor() const { return FState.BkColor; }
    void SetBkColor(COLORREF color);
    int BkMode() const { return FState.BkMode; }
    void SetBkMode(int mode);
    uint32_t TextAlign() const { return FState.TextAlign; }
    void SetTextAlign(uint32_t align);
    int PolyFillMode() const { return FState.PolyFillMode; }
    void SetPolyFillMode(int mode);
    int ArcDirection() const { return FState.ArcDirection; }
    void SetArcDirection(int direction);
    int StretchBltMode() const { return FState.StretchMode; }
    void SetStretchBltMode(int mode);

    // Mapping mode and world transform (logical to device).
    int MapMode() const { return FState.MapMode; }
    void SetMapMode(int mode);
    void SetWindowOrgEx(int x, int y);
    void SetWindowExtEx(int cx, int cy);
    void SetViewportOrgEx(int x, int y);
    void SetViewportExtEx(int cx, int cy);
    const QTransform& WorldTransform() const { return FState.World; }
    void SetWorldTransform(const QTransform& t);
    void ModifyWorldTransform(const QTransform& t, int mode);
    // The whole logical-to-device transform.
    const QTransform& DeviceTransform() const { return FXform; }

    // Extents scaled by num / denom (the scalable mapping modes only).
    void ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom);
    void ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom);

    // A drawing of its own inside the canvas (a metafile played into a
    // rectangle): the mapping goes back to MM_TEXT without a world
    // transform, then outer takes the drawing's device pixels to the
    // canvas's device, the metric mapping modes measure at the drawing's
    // reference resolution, and the clipping set now stays as the meta
    // region that selecting a region in copy mode returns to. Bracket it
    // with SaveDC and RestoreDC.
    void BeginEmbeddedDrawing(const QTransform& outer, double referenceDpiX, double referenceDpiY);
    const QTransform& OuterTransform() const { return FState.Outer; }

    // Saved states: SaveDC returns the new level; RestoreDC takes a level or,
    // when negative, how many levels to go back. The path being built or
    // closed belongs to the saved state too.
    int SaveDC();
    bool RestoreDC(int saved);
    int SavedLevels() const { return int(FSaved.size()); }

    // ---- clipping ----
    void IntersectClipRect(const TRect& r);
    void ExcludeClipRect(const TRect& r);
    // Region selection without a region: RGN_COPY removes the clipping (back
    // to the meta region of an embedded drawing).
    void ExtSelectClipRgn(int mode);
    // A region of rectangles in the drawing's device pixels (before the
    // outer transform) combined with the clipping by mode (RGN_AND, RGN_OR,
    // RGN_XOR, RGN_DIFF, RGN_COPY).
    void SelectClipRegion(const std::vector<TRect>& deviceRects, int mode);
    // Moves the clipping (not the meta region) by a logical offset.
    void OffsetClipRgn(int dx, int dy);
    void SelectClipPath(int mode);
    bool HasClip() const { return !FState.Clip.empty(); }
    // Bounding box of the clipping in logical coordinates (the device area when none).
    TRect ClipRect() const;

    // ---- paths ----
    void BeginPath();
    void EndPath();
    void AbortPath();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    // Closes the path's current figure with a line back to where it began.
    void CloseFigure();
    bool InPath() const { return FInPath; }

protected:
    // The device behind the canvas; all coordinates in device pixels.
    virtual void DevSelectPen(const TLogPen& pen) = 0;
    virtual void DevSelectBrush(const TLogBrush& brush) = 0;
    virtual void DevSelectFont(const TLogFont& font, const std::shared_ptr<const TFontMetrics>& metrics) = 0;
    virtual void DevSetTextColor(COLORREF color) = 0;
    virtual void DevSetBkColor(COLORREF color) = 0;
    virtual void DevSetBkMode(int mode) = 0;
    virtual void DevSetTextAlign(uint32_t align) = 0;
    virtual void DevSetPolyFillMode(int mode) = 0;
    virtual void DevSetArcDirection(int direction) = 0;
    virtual void DevSetStretchBltMode(int mode) = 0;
    virtual void DevMoveTo(const TPoint& p) = 0;
    virtual void DevLineTo(const TPoint& p) = 0;
    enum TPolyKind { pkPolygon, pkPolyline, pkPolyBezier, pkPolyBezierTo, pkPolylineTo };
    virtual void DevPoly(TPolyKind kind, const TPoint* points, int count) = 0;
    virtual void DevRectangle(const TRect& box) = 0;
    virtual void DevEllipse(const TRect& box) = 0;
    virtual void DevRoundRect(const TRect& box, const TSize& corner) = 0;
    enum TArcKind { akArc, akChord, akPie, akArcTo };
    virtual void DevArc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end) = 0;
    virtual void DevAngleArc(const TPoint& center, int radius, float startAngle, float sweepAngle) = 0;
    virtual void DevSetPixel(const TPoint& p, COLORREF color) = 0;
    virtual void DevFloodFill(const TPoint& p, COLORREF color, int type) = 0;
    // Text at a device reference point; dx always holds the advances.
    virtual void DevExtTextOut(const TPoint& p, uint32_t options, const TRect* rect, QStringView text,
                               const int* dx) = 0;
    // While DevExtTextOut runs under a scaling transform: the reference point
    // and advances before rounding to device pixels, for devices that place
    // glyphs between pixels (empty advances otherwise).
    QPointF ExactTextOrigin() const { return FTextOriginExact; }
    const std::vector<double>& ExactTextAdvances() const { return FDxExact; }
    // The unrounded em over the em of the device font (its height is whole pixels).
    double ExactTextEmScale() const { return FTextEmScale; }
    // The text's rectangle before rounding (with exact advances only).
    QRectF ExactTextRect() const { return FTextRectExact; }
    // The device advances the canvas holds for the last run.
    const std::vector<int>& TextAdvances() const { return FDxBuf; }
    virtual void DevStretchDIBits(const TDibBlit& blit) = 0;
    virtual void DevPatBlt(const TRect& rect, uint32_t rop) = 0;
    virtual void DevIntersectClipRect(const TRect& r) = 0;
    virtual void DevExcludeClipRect(const TRect& r) = 0;
    virtual void DevResetClip() = 0;
    virtual void DevSelectClipPath(int mode) = 0;
    // A region of rectangles combined with the clipping by mode; by default
    // as a clip path of its rectangles (they do not overlap).
    virtual void DevSelectClipRegion(const QRegion& region, int mode);
    enum TPathOp { poBegin, poEnd, poAbort, poFill, poStroke, poStrokeAndFill };
    virtual void DevPath(TPathOp op) = 0;

    // The device's area in device pixels (for clip boxes).
    virtual TRect DeviceArea() const = 0;
    // Runs of more characters than this may reach the device narrowed.
    static constexpr int kLongTextRun = 4096;
    // For a long level run: the device x range within which its characters
    // can show, false when the device takes every run whole. The device then
    // gets only the characters in that range (with the rounded advances, not
    // the exact ones), so the canvas never holds the advances of the rest.
    virtual bool DevTextReach(int64_t& low, int64_t& high) const
    {
        (void)low;
        (void)high;
        return false;
    }

    void SetResolution(int dpiX, int dpiY);
    // The device's current position as the canvas last set it.
    TPoint DeviceCurrentPosition() const { return FDevCp; }
    // The metrics of the font selected on the device.
    const std::shared_ptr<const TFontMetrics>& SelectedFontMetrics() const { return FSelMetrics; }

private:
    struct TClipOp
    {
        enum Kind { Intersect, Exclude, Path, Region } Kind;
        TRect Rect;
        int Mode = RGN_AND;
        QPainterPath Geometry;   // device coordinates, for re-selection after a restore
        // A region stays a list of rectangles: as a path, every union and
        // intersection with it costs the square of its size.
        QRegion Rectangles;
        bool operator==(const TClipOp& o) const
        {
            return Kind == o.Kind && Rect == o.Rect && Mode == o.Mode && Geometry == o.Geometry
                   && Rectangles == o.Rectangles;
        }
    };
    struct TDcState
    {
        COLORREF TextColor = 0;
        COLORREF BkColor = 0xFFFFFF;
        int BkMode = OPAQUE;
        uint32_t TextAlign = 0;
        int PolyFillMode = ALTERNATE;
        int ArcDirection = AD_COUNTERCLOCKWISE;
        int StretchMode = BLACKONWHITE;
        int MapMode = MM_TEXT;
        TPoint WindowOrg, ViewportOrg;
        TSize WindowExt{1, 1}, ViewportExt{1, 1};
        QTransform World;
        std::vector<TClipOp> Clip;
        // An embedded drawing's placement, reference resolution (0: the
        // canvas's) and the count of clip operations of its meta region.
        QTransform Outer;
        double MetricDpiX = 0;
        double MetricDpiY = 0;
        size_t MetaClip = 0;
    };
    struct TSaved
    {
        TDcState State;
        TPoint PenPos;
        std::unique_ptr<TFont> Font;
        std::unique_ptr<TPen> Pen;
        std::unique_ptr<TBrush> Brush;
        bool InPath = false;
        bool PathClosed = false;
        QPainterPath PathGeometry;
        bool PathFigureOpen = false;
        TPoint FigureStart;
    };

    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    unsigned FValid = 0;
    int FDpiX = 96;
    int FDpiY = 96;

    TDcState FState;
    std::vector<TSaved> FSaved;
    TPoint FPenPos;
    TPoint FFigureStart;
    TPoint FDevCp;
    bool FDevCpKnown = true;

    // What the device has selected.
    std::optional<TLogPen> FSelPen;
    std::optional<TLogBrush> FSelBrush;
    std::optional<TLogFont> FSelFont;
    std::shared_ptr<const TFontMetrics> FSelMetrics;

    // Logical-to-device mapping and what it does to shapes.
    QTransform FXform;
    bool FIdentity = true;
    bool FAxisAligned = true;
    double FLinearScale = 1;
    double FXScale = 1;
    double FYScale = 1;
    int FAngle = 0;   // tenths of a degree, counter-clockwise

    bool FInPath = false;
    bool FPathClosed = false;
    // The path in device coordinates, one subpath a figure.
    QPainterPath FPathGeometry;
    // Whether lines drawn from the last figure's end continue that figure
    // (no MoveTo and no closing since).
    bool FPathFigureOpen = false;

    std::vector<int> FDxBuf;
    // The device width of the last run (the sum of its advances).
    int64_t FTextRunWidth = 0;
    std::vector<double> FDxExact;
    QPointF FTextOriginExact;
    double FTextEmScale = 1;
    QRectF FTextRectExact;
    std::vector<TPoint> FPtBuf;

    void ObjectChanged(unsigned which);
    void UpdateTransform();
    TPoint Map(int x, int y) const;
    // How much the transform scales lengths along and across a text whose
    // font is turned by the escapement (tenths of a degree).
    void TextScales(int escapement, double& along, double& across) const;
    // Narrows a long run to the characters within [low, high] of the device,
    // their advances in FDxBuf, moving the device reference point to match.
    void SliceLongRun(QStringView& text, uint32_t options, const int* dx, TPoint& ref, int64_t low, int64_t high);
    TPoint Map(const TPoint& p) const { return Map(p.x(), p.y()); }
    TRect MapBox(const TRect& r) const;   // only for axis-aligned mappings
    // The pixels a mapped box touches (also only axis-aligned): a clipping
    // box under a scaling mapping keeps whatever lies within it, where
    // rounding its edges to the nearest pixel could cut half a pixel off
    // what it holds, such as the last glyph of a text laid out within it.
    TRect MapBoxTouched(const TRect& r) const;
    std::vector<TPoint>& MapPoints(const TPoint* pts, int n);
    TLogPen DevicePen() const;
    TLogFont DeviceFont() const;
    void EnsureDeviceCp();
    void AfterCpChange(const TPoint& logical, const TPoint& device);

    // Stores a changed state value and passes it to the device.
    template <typename T>
    void ChangeState(T& slot, std::type_identity_t<T> value, void (TCanvas::*deviceSetter)(T));
    void SetExtent(TSize& extent, int cx, int cy);
    void ScaleExtent(TSize& extent, int xNum, int xDenom, int yNum, int yDenom);
    void ClipToRect(const TRect& r, enum TClipOp::Kind kind, int mode);
    // Forgets the path built or closed so far.
    void DropPath();
    // Closes the path and fills and/or strokes it with the tools named.
    void DrawPath(unsigned tools, TPathOp op);
    // Rectangle and Ellipse: the device draws the box while the mapping keeps
    // it upright; a turned one is drawn as a polygon.
    void DrawBoxShape(const TRect& box, QPainterPath (*shapePath)(const QRectF&),
                      void (TCanvas::*deviceDraw)(const TRect&));
    void ShapeAsPolygon(const QPainterPath& logicalPath, bool fill);
    void DrawImageTransformed(const TRect& rect, const QImage& image);
    void ArcCommon(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // A figure of its own in the path (device coordinates).
    void AddPathFigure(const QPainterPath& devicePath, bool closed);
    // Lines or curves drawn from the current position: they continue the
    // last figure where it is open and ends there.
    void ContinuePathFigure(const QPainterPath& devicePath);
    // Gives the device the figures of a path as they were drawn.
    void SendPathFigures(const QPainterPath& devicePath);
    void ApplyClip(const TClipOp& op);
    void ReapplyClip();
    void EmitPathClip(const QPainterPath& devicePath, int mode);
    void RestoreState(const TSaved& s);
    // Gives the device back the path a saved state had (none, open or closed).
    void RestorePath(const TSaved& s, bool deviceLostPath);
    int DrawTextLine(QStringView line, int x, int y, int lineWidth, const TRect& clip, bool clipped,
                     uint32_t format, int tabWidth);
    int MeasureTabbed(QStringView line, int tabWidth);
    int RunWidth(QStringView text);
};

// Helpers between the persistent objects and the logical objects.
TLogPen LogPenFromPen(const TPen& pen);
TLogBrush LogBrushFromBrush(const TBrush& brush);
TLogFont LogFontFromFont(const TFont& font);
void AssignLogPen(TPen& pen, const TLogPen& log);
void AssignLogBrush(TBrush& brush, const TLogBrush& log);
void AssignLogFont(TFont& font, const TLogFont& log);
