/*
 * Carries out the canvas's device operations with a QPainter: pens, brushes, clipping, lines,
 * shapes, text, bitmaps and paths become Qt paths, fills, glyph runs and images. Construction
 * saves the painter's state and records its transform and clip as a base, and destruction restores
 * that state, so the painter must outlive the canvas. The clip is kept as one of several forms
 * (none, rectangle, region or path) and reaches the painter only through PrepareClip, which each
 * drawing call runs first and which acts only after a change. Between DevPath's begin and end,
 * shapes add to FPath instead of drawing; a later fill, stroke or clip selection uses that path
 * once and then discards it.
 */
#include "platform/emf/PainterCanvas.h"

#include "platform/emf/Dib.h"
#include "platform/emf/GdiGeometry.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Devices that keep what is drawn as a document rather than as pixels.
bool DrawsOnADocument(QPainter& painter)
{
    // A painter with no engine counts as a pixel device.
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine)
        return false;
    // Only PDF, picture and SVG engines give true; the raster engine and every other type give
    // false.
    switch (engine->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::Picture:
    case QPaintEngine::SVG: return true;
    default: return false;
    }
}

QColor Qc(COLORREF c)
{
    // QColor::fromRgb ignores the alpha byte of the QRgb, so every colour made here is opaque.
    return QColor::fromRgb(ColorRefToRgb(c));
}

// Unknown hatch values give a solid brush.
Qt::BrushStyle HatchStyle(uint32_t hatch)
{
    switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    case HS_DIAGCROSS: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// Keeps the raw fonts alive together with the faces they were made from.
struct RawFontEntry
{
    // Shares ownership of the face whose address is part of the map key, so that address stays
    // valid while the entry exists.
    std::shared_ptr<const TFontFace> Face;
    // The face rendered at one pixel size; the key holds that size in 1/64 pixel.
    QRawFont Font;
};
using RawFontMap = std::map<std::pair<const TFontFace*, int64_t>, RawFontEntry>;

} // namespace

const ClassInfo& TPainterCanvas::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TPainterCanvas, TCanvas>(QStringLiteral("TPainterCanvas")).BuildAbstract();
    return info;
}

// The resolution is the device's logical dpi, or 96 on each axis when the painter has no device.
TPainterCanvas::TPainterCanvas(QPainter* painter) : FPainter(painter)
{
    const QPaintDevice* dev = painter->device();
    Init(dev ? dev->logicalDpiX() : 96, dev ? dev->logicalDpiY() : 96);
}

// Uses the given resolution instead of reading one from the device.
TPainterCanvas::TPainterCanvas(QPainter* painter, int dpiX, int dpiY) : FPainter(painter)
{
    Init(dpiX, dpiY);
}

void TPainterCanvas::Init(int dpiX, int dpiY)
{
    SetResolution(dpiX, dpiY);
    FRaster = IsRaster();
    // Paired with the restore in the destructor, so the pens, transforms, clips and render hints
    // set here are undone when the canvas goes away.
    FPainter->save();
    // FBase is the transform in force when the canvas was made; turned text and the device area
    // are worked out relative to it.
    FBase = FPainter->transform();
    // A clip already on the painter is kept, and every clip of the canvas is intersected with it
    // rather than replacing it.
    FHasBaseClip = FPainter->hasClipping();
    if (FHasBaseClip)
        FBaseClip = FPainter->clipPath();
    // The device context starts with the stock black pen and white brush.
    DevSelectPen(TLogPen{PS_SOLID, 0, 0});
    // Colour 0xFFFFFF is white.
    DevSelectBrush(TLogBrush{BS_SOLID, 0xFFFFFF, 0});
}

// Undoes the save made in Init; the painter must still exist.
TPainterCanvas::~TPainterCanvas()
{
    FPainter->restore();
}

// Only Qt's raster engine counts: pixel-exact thin lines and raster operations are used on it
// alone.
bool TPainterCanvas::IsRaster() const
{
    const QPaintEngine* e = FPainter->paintEngine();
    return e && e->type() == QPaintEngine::Raster;
}

// The device rectangle in canvas coordinates, mapped back through the inverse of the base
// transform and widened to whole pixels.
TRect TPainterCanvas::DeviceArea() const
{
    const QPaintDevice* dev = FPainter->device();
    const QRectF full(0, 0, dev ? dev->width() : 0, dev ? dev->height() : 0);
    // Example: a 100 by 50 device under a base scale of 2 gives 0, 0, 50, 25; a base shift of 0.5
    // gives -0.5 to 99.5, widened to -1 and 100.
    const QRectF r = FBase.isIdentity() ? full : FBase.inverted().mapRect(full);
    return TRect(int(std::floor(r.left())), int(std::floor(r.top())), int(std::ceil(r.right())),
                 int(std::ceil(r.bottom())));
}

// ---- objects -------------------------------------------------------------------------------

void TPainterCanvas::DevSelectPen(const TLogPen& pen)
{
    // Only the style bits decide null, inside-frame and dashed pens.
    const uint32_t style = pen.Style & PS_STYLE_MASK;
    FPenNull = style == PS_NULL;
    // Widths of zero or below draw as one pixel.
    FPenWidth = std::max(1, pen.Width);
    FPenInside = style == PS_INSIDEFRAME;
    FPenStyled = false;
    QPen p(Qc(pen.Color));
    // Non-cosmetic, so the width scales with the painter's transform.
    p.setCosmetic(false);
    if (FPenWidth <= 1) {
        p.setWidthF(1.0);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        // Dash lengths of thin styled pens, in pixels.
        switch (style) {
        case PS_DASH: p.setDashPattern({18, 6}); FPenStyled = true; break;
        case PS_DOT: p.setDashPattern({3, 3}); FPenStyled = true; break;
        case PS_DASHDOT: p.setDashPattern({9, 6, 3, 6}); FPenStyled = true; break;
        case PS_DASHDOTDOT: p.setDashPattern({9, 3, 3, 3, 3, 3}); FPenStyled = true; break;
        default: break;
        }
    } else {
        // Wide pens are solid with round ends and joins.
        p.setWidthF(std::min(FPenWidth, 1 << 16));
        // Width is held to at most 65536; dash styles are ignored for wide pens, so FPenStyled
        // stays false.
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    // Stored only; Stroke reads its colour, width and dashes when drawing.
    FQPen = p;
}

void TPainterCanvas::DevSelectBrush(const TLogBrush& brush)
{
    // Both flags are read by Fill and DevPatBlt.
    FBrushNull = brush.Style == BS_NULL;
    FBrushHatched = brush.Style == BS_HATCHED;
    // Every style other than hatched, null included, becomes a solid brush of the colour; the null
    // flag keeps a null brush from painting.
    FQBrush = QBrush(Qc(brush.Color), FBrushHatched ? HatchStyle(brush.Hatch) : Qt::SolidPattern);
}

// Stored only: DevExtTextOut reads the escapement, underline and strike-out from FLogFont and the
// glyphs and sizes from FMetrics.
void TPainterCanvas::DevSelectFont(const TLogFont& font, const std::shared_ptr<const TFontMetrics>& metrics)
{
    FLogFont = font;
    FMetrics = metrics;
}

// ---- clipping ---------------------------------------------------------------------------------

QPainterPath TPainterCanvas::CurrentClipPath() const
{
    // The canvas's own clip as a path, without the base clip; with no clip it is the whole device
    // area.
    QPainterPath p;
    if (!FClipOn) {
        const TRect a = DeviceArea();
        p.addRect(QRectF(a.Left, a.Top, a.Width(), a.Height()));
    } else if (FClipIsRect) {
        p.addRect(QRectF(FClipRect));
    } else if (FClipIsRegion) {
        p.addRegion(FClipRegion);
    } else {
        p = FClipPath;
    }
    return p;
}

// Switches the clip to the path form and drops any region; PrepareClip applies it before the next
// drawing.
void TPainterCanvas::SetClipPath(const QPainterPath& p)
{
    FClipOn = true;
    FClipIsRect = false;
    FClipIsRegion = false;
    FClipRegion = QRegion();
    FClipPath = p;
    FClipDirty = true;
}

// Sends the clip to the painter only when it changed since the last call.
void TPainterCanvas::PrepareClip()
{
    if (!FClipDirty)
        return;
    FClipDirty = false;
    if (!FClipOn) {
        if (FHasBaseClip)
            FPainter->setClipPath(FBaseClip, Qt::ReplaceClip);
        else
            FPainter->setClipping(false);
        return;
    }
    // With a base clip, a rectangle falls through to the path branch below, where it is
    // intersected with the base clip.
    if (FClipIsRect && !FHasBaseClip) {
        FPainter->setClipRect(FClipRect, Qt::ReplaceClip);
        return;
    }
    // The base clip is set first and the region intersected with it.
    if (FClipIsRegion) {
        // The painter takes the rectangles as they are.
        if (FHasBaseClip) {
            FPainter->setClipPath(FBaseClip, Qt::ReplaceClip);
            FPainter->setClipRegion(FClipRegion, Qt::IntersectClip);
        } else {
            FPainter->setClipRegion(FClipRegion, Qt::ReplaceClip);
        }
        return;
    }
    // Reached for path clips, and for rectangle clips when a base clip exists.
    QPainterPath p = CurrentClipPath();
    if (FHasBaseClip)
        p = p.intersected(FBaseClip);
    FPainter->setClipPath(p, Qt::ReplaceClip);
}

// Normalizes and clamps the rectangle; its right and bottom edges are excluded and an inverted one
// becomes empty.
static QRect ClipRectOf(const TRect& r)
{
    const TRect n = r.Normalized();
    const int l = int(gdigeom::ClampCoord(n.Left)), t = int(gdigeom::ClampCoord(n.Top));
    const int rr = int(gdigeom::ClampCoord(n.Right)), b = int(gdigeom::ClampCoord(n.Bottom));
    // Example: TRect(10, 20, 4, 8) normalizes to 4, 8, 10, 20 and gives QRect(4, 8, 6, 12),
    // covering columns 4 to 9.
    return QRect(l, t, std::max(0, rr - l), std::max(0, b - t));
}

// Narrows whichever form the clip has; with no clip the rectangle itself becomes the clip.
void TPainterCanvas::DevIntersectClipRect(const TRect& r)
{
    const QRect q = ClipRectOf(r);
    if (!FClipOn) {
        FClipOn = true;
        FClipIsRect = true;
        FClipRect = q;
    } else if (FClipIsRect) {
        FClipRect = FClipRect.intersected(q);
    } else if (FClipIsRegion) {
        FClipRegion &= q;
    } else {
        QPainterPath p;
        p.addRect(QRectF(q));
        FClipPath = FClipPath.intersected(p);
    }
    FClipDirty = true;
}

// A region clip stays a region; any other form, no clip included, becomes a path of the current
// clip with the rectangle cut out.
void TPainterCanvas::DevExcludeClipRect(const TRect& r)
{
    if (FClipIsRegion) {
        FClipRegion -= ClipRectOf(r);
        FClipDirty = true;
        return;
    }
    QPainterPath p;
    p.addRect(QRectF(ClipRectOf(r)));
    SetClipPath(CurrentClipPath().subtracted(p));
}

// Drops every form of clip; PrepareClip then brings back the base clip or turns clipping off.
void TPainterCanvas::DevResetClip()
{
    FClipOn = false;
    FClipIsRect = false;
    FClipIsRegion = false;
    FClipRegion = QRegion();
    FClipPath = QPainterPath();
    FClipDirty = true;
}

namespace {

// A path of many upright rectangles on whole pixels (a region recorded as
// a clip path) as the region it fills under the rule; false for any other
// path. The rectangles merge pairwise, n log n in all.
bool ClipPathRectangles(const QPainterPath& path, Qt::FillRule rule, QRegion& region)
{
    // A rectangle subpath has five elements (a move and four lines), so paths of fewer than 80
    // elements are refused.
    constexpr int kMinRectangles = 16;   // small paths go the plain way
    if (path.elementCount() < 5 * kMinRectangles)
        return false;
    std::vector<QRegion> parts;
    int orientation = 0;
    for (QPolygonF poly : path.toSubpathPolygons()) {
        // A closed polygon repeats its first point; dropping it leaves the four corners.
        if (poly.size() == 5 && poly.first() == poly.last())
            poly.removeLast();
        if (poly.size() != 4)
            return false;
        // Every corner must lie on whole pixels and within the coordinate limit tested here.
        for (const QPointF& p : poly)
            if (p.x() != std::round(p.x()) || p.y() != std::round(p.y()) || std::abs(p.x()) > 8388608.0
                || std::abs(p.y()) > 8388608.0)
                return false;
        // Across means the edges go horizontal, vertical, horizontal, vertical; down means the
        // reverse order; either makes an upright rectangle.
        const bool across = poly[0].y() == poly[1].y() && poly[1].x() == poly[2].x() && poly[2].y() == poly[3].y()
                            && poly[3].x() == poly[0].x();
        const bool down = poly[0].x() == poly[1].x() && poly[1].y() == poly[2].y() && poly[2].x() == poly[3].x()
                          && poly[3].y() == poly[0].y();
        if (!across && !down)
            return false;
        // Rectangles with no area add nothing to either rule.
        const QRectF box = poly.boundingRect();
        if (box.isEmpty())
            continue;
        // Under the winding rule rectangles turning both ways cancel where they overlap.
        const double turn = (poly[1].x() - poly[0].x()) * (poly[2].y() - poly[1].y())
                            - (poly[1].y() - poly[0].y()) * (poly[2].x() - poly[1].x());
        // The cross product of the first two edges gives the turning sense. Example: corners
        // (0,0), (10,0), (10,5), (0,5) give 10 times 5 minus 0, so sign 1.
        const int sign = turn > 0 ? 1 : -1;
        // Under the odd-even rule the turning sense does not matter, so only the winding rule
        // refuses mixed senses.
        if (rule == Qt::WindingFill && orientation != 0 && sign != orientation)
            return false;
        orientation = sign;
        parts.emplace_back(box.toRect());
    }
    // Winding fills the union; odd-even fills the points covered an odd number of times, so the
    // overlap of two rectangles drops out.
    region = rule == Qt::WindingFill ? gdigeom::UnionOfRegions(std::move(parts))
                                     : gdigeom::XorOfRegions(std::move(parts));
    return true;
}

} // namespace

// Needs a path closed with poEnd; without one the clip is left as it is.
void TPainterCanvas::DevSelectClipPath(int mode)
{
    if (!FPathReady)
        return;
    QRegion rectangles;
    // Paths made of many upright rectangles are combined as regions, which is cheaper than path
    // boolean operations.
    if (ClipPathRectangles(FPath, FillRule(), rectangles)) {
        FPathReady = false;
        FPath = QPainterPath();
        DevSelectClipRegion(rectangles, mode);
        return;
    }
    QPainterPath path = FPath;
    path.setFillRule(FillRule());
    // A path with its own fill rule, made plain so that boolean operations
    // keep it.
    path = path.simplified();
    // With no clip this is the whole device area.
    const QPainterPath cur = CurrentClipPath();
    switch (mode) {
    case RGN_AND: SetClipPath(cur.intersected(path)); break;
    // Adding to a clip that is not on would leave the whole device, so the device area is kept.
    case RGN_OR: SetClipPath(FClipOn ? cur.united(path) : cur); break;
    // Exclusive or, built as the union minus the intersection.
    case RGN_XOR: SetClipPath(cur.united(path).subtracted(cur.intersected(path))); break;
    case RGN_DIFF: SetClipPath(cur.subtracted(path)); break;
    case RGN_COPY: SetClipPath(path); break;
    default: break;
    }
    // The path is used once; an unknown mode also discards it without changing the clip.
    FPathReady = false;
    FPath = QPainterPath();
}

// Combines a region with the clip, keeping the region form unless the clip is already a path.
void TPainterCanvas::DevSelectClipRegion(const QRegion& region, int mode)
{
    // Modes outside the range RGN_AND to RGN_COPY are ignored.
    if (mode < RGN_AND || mode > RGN_COPY)
        return;
    // A path clip stays a path, with the region taken as the outline of its rectangles.
    if (FClipOn && !FClipIsRect && !FClipIsRegion) {
        // A clip path takes the region as the outline of its rectangles.
        QPainterPath path;
        path.addRegion(region);
        const QPainterPath cur = FClipPath;
        switch (mode) {
        case RGN_AND: SetClipPath(cur.intersected(path)); break;
        case RGN_OR: SetClipPath(cur.united(path)); break;
        case RGN_XOR: SetClipPath(cur.united(path).subtracted(cur.intersected(path))); break;
        case RGN_DIFF: SetClipPath(cur.subtracted(path)); break;
        case RGN_COPY: SetClipPath(path); break;
        default: break;
        }
        return;
    }
    // Rectangles with rectangles: the region operations, in time linear in
    // their sizes.
    const QRegion cur = !FClipOn ? QRegion(ClipRectOf(DeviceArea())) : FClipIsRect ? QRegion(FClipRect) : FClipRegion;
    QRegion next;
    switch (mode) {
    case RGN_AND: next = cur & region; break;
    // As for paths, adding to a clip that is not on keeps the whole device area.
    case RGN_OR: next = FClipOn ? cur | region : cur; break;
    case RGN_XOR: next = cur ^ region; break;
    case RGN_DIFF: next = cur - region; break;
    default: next = region; break;
    }
    // Every mode leaves the clip in region form.
    FClipOn = true;
    FClipIsRect = false;
    FClipIsRegion = true;
    FClipRegion = next;
    FClipPath = QPainterPath();
    FClipDirty = true;
}

// ---- painting helpers ---------------------------------------------------------------------------

void TPainterCanvas::Fill(const QPainterPath& path)
{
    // A null brush paints nothing, not even the background of a hatch.
    if (FBrushNull)
        return;
    PrepareClip();
    // With an opaque background the gaps between hatch lines show the background colour; with a
    // transparent one they keep what lies under them.
    if (FBrushHatched && FBkMode == OPAQUE)
        FPainter->fillPath(path, Qc(FBkColor));
    FPainter->fillPath(path, FQBrush);
}

// A null pen draws nothing.
void TPainterCanvas::Stroke(const QPainterPath& path)
{
    if (FPenNull)
        return;
    PrepareClip();
    // A dash pattern repeated beyond any page (a line millions of pixels
    // long) is drawn solid rather than dash by dash.
    const bool styled = FPenStyled && path.length() < 24.0 * 50000;
    // Only thin pens on the raster engine take this branch; other devices and wide pens stroke
    // with a QPen.
    if (FPenWidth <= 1 && FRaster) {
        // Thin lines are filled as their outline: pixel centres inside the
        // outline are painted, so a line covers its first pixel and not its
        // last one, as on the platform.
        QPainterPathStroker stroker;
        stroker.setWidth(1.0);
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setJoinStyle(Qt::MiterJoin);
        // Opaque styled lines get a solid line in the background colour first, so the gaps between
        // dashes show it.
        if (styled && FBkMode == OPAQUE)
            FPainter->fillPath(stroker.createStroke(path), Qc(FBkColor));
        if (styled)
            stroker.setDashPattern(FQPen.dashPattern());
        FPainter->fillPath(stroker.createStroke(path), FQPen.color());
        return;
    }
    // A dashed pen that runs too long is drawn as a solid line here.
    if (!styled) {
        QPen solid = FQPen;
        solid.setStyle(Qt::SolidLine);
        FPainter->strokePath(path, solid);
        return;
    }
    // As on the raster branch, the gaps are painted in the background colour below the dashes.
    if (FBkMode == OPAQUE) {
        QPen gaps = FQPen;
        gaps.setStyle(Qt::SolidLine);
        gaps.setColor(Qc(FBkColor));
        FPainter->strokePath(path, gaps);
    }
    FPainter->strokePath(path, FQPen);
}

// The fill comes first, so the outline lies on top of it.
void TPainterCanvas::FillAndStroke(const QPainterPath& fillPath, const QPainterPath& outline)
{
    Fill(fillPath);
    Stroke(outline);
}

// The rectangle a shape's outline is drawn on.
QRectF TPainterCanvas::OutlineBox(const TRect& box) const
{
    QRectF r = gdigeom::Box(box, true);
    // An inside-frame pen wider than one pixel moves the outline in by half its extra width so the
    // stroke stays within the box. Example: width 5 moves each side in by 2, so a 10 wide box
    // becomes 6 wide; no size goes below zero.
    if (FPenInside && FPenWidth > 1) {
        const double d = (FPenWidth - 1) / 2.0;
        r = r.adjusted(d, d, -d, -d);
        if (r.width() < 0)
            r.setWidth(0);
        if (r.height() < 0)
            r.setHeight(0);
    }
    return r;
}

// ---- lines and shapes ---------------------------------------------------------------------------

void TPainterCanvas::DevMoveTo(const TPoint& p)
{
    // Clamped; within a path a move starts a new figure.
    FCp = QPointF(gdigeom::ClampCoord(p.x()), gdigeom::ClampCoord(p.y()));
    if (FInPath)
        FPath.moveTo(FCp);
}

void TPainterCanvas::DevLineTo(const TPoint& p)
{
    const QPointF to(gdigeom::ClampCoord(p.x()), gdigeom::ClampCoord(p.y()));
    if (FInPath) {
        // A new figure starts at the current position when the path is empty or its last point is
        // elsewhere.
        if (FPath.elementCount() == 0 || FPath.currentPosition() != FCp)
            FPath.moveTo(FCp);
        FPath.lineTo(to);
    } else if (to != FCp) {
        QPainterPath line(FCp + QPointF(gdigeom::kCentre, gdigeom::kCentre));
        line.lineTo(to + QPointF(gdigeom::kCentre, gdigeom::kCentre));
        Stroke(line);
    }
    // The current position moves even when nothing is drawn.
    FCp = to;
}

void TPainterCanvas::DevPoly(TPolyKind kind, const TPoint* pts, int n)
{
    // An empty point list draws nothing and leaves the current position.
    if (n <= 0)
        return;
    // Outlines drawn now get the kCentre offset; points added to a path do not.
    const bool outline = !FInPath;
    const QPointF shift = outline ? QPointF(gdigeom::kCentre, gdigeom::kCentre) : QPointF();
    const bool fromCp = kind == pkPolylineTo || kind == pkPolyBezierTo;
    QPainterPath path;
    // Inside a path the kinds that start at the current position add straight to FPath; every
    // other kind is built apart and added at the end.
    if (FInPath && fromCp) {
        // Figures drawn from the current position continue the current figure.
        if (FPath.elementCount() == 0 || FPath.currentPosition() != FCp)
            FPath.moveTo(FCp);
    } else if (fromCp) {
        // Outside a path, PolylineTo and PolyBezierTo start at the current position.
        path.moveTo(FCp + shift);
    }
    QPainterPath& target = FInPath && fromCp ? FPath : path;
    switch (kind) {
    case pkPolygon:
    case pkPolyline:
    case pkPolylineTo: {
        QPolygonF poly;
        poly.reserve(n);
        for (int i = 0; i < n; ++i)
            poly << gdigeom::Pt(pts[i], outline);
        // PolylineTo continues the figure with one line per point.
        if (kind == pkPolylineTo) {
            for (const QPointF& q : poly)
                target.lineTo(q);
        } else {
            // A polygon or polyline starts a subpath of its own, and only a polygon is closed.
            target.addPolygon(poly);
            if (kind == pkPolygon)
                target.closeSubpath();
        }
        break;
    }
    case pkPolyBezier:
    case pkPolyBezierTo: {
        int i = 0;
        // PolyBezier takes its first point as the start; PolyBezierTo starts at the current
        // position.
        if (kind == pkPolyBezier) {
            target.moveTo(gdigeom::Pt(pts[0], outline));
            i = 1;
        }
        // Each three points make one curve; points left after the last full group are ignored.
        // Example: PolyBezier with 6 points draws one curve from points 1 to 3, and points 4 and 5
        // go unused.
        for (; i + 2 < n; i += 3)
            target.cubicTo(gdigeom::Pt(pts[i], outline), gdigeom::Pt(pts[i + 1], outline),
                           gdigeom::Pt(pts[i + 2], outline));
        break;
    }
    }
    // Only the kinds that start at the current position move it, to the last point without the
    // outline offset.
    if (fromCp)
        FCp = QPointF(gdigeom::ClampCoord(pts[n - 1].x()), gdigeom::ClampCoord(pts[n - 1].y()));
    if (FInPath) {
        if (!fromCp)
            FPath.addPath(path);
        return;
    }
    // A polygon is filled under the current fill rule.
    if (kind == pkPolygon) {
        path.setFillRule(FillRule());
        // Without a pen the fill uses the points without the outline offset, so it covers the
        // pixels of the polygon itself.
        if (FPenNull) {
            QPolygonF poly;
            for (int i = 0; i < n; ++i)
                poly << gdigeom::Pt(pts[i], false);
            QPainterPath exact;
            exact.addPolygon(poly);
            exact.closeSubpath();
            exact.setFillRule(FillRule());
            Fill(exact);
        } else {
            FillAndStroke(path, path);
        }
    } else {
        Stroke(path);
    }
}

void TPainterCanvas::DevRectangle(const TRect& box)
{
    // Inside a path the box is added as it is, even when empty.
    const TRect b = box.Normalized();
    if (FInPath) {
        FPath.addRect(gdigeom::Box(b, false));
        return;
    }
    // Outside a path an empty rectangle draws nothing.
    if (b.Width() <= 0 || b.Height() <= 0)
        return;
    if (FPenNull) {
        // Without an outline the fill stops one pixel short, as the platform does.
        if (!FBrushNull && b.Width() > 1 && b.Height() > 1) {
            QPainterPath p;
            // Example: box 0, 0, 10, 10 without a pen fills a 9 by 9 area from 0, 0; a box 1 pixel
            // wide or high fills nothing.
            p.addRect(QRectF(gdigeom::ClampCoord(b.Left), gdigeom::ClampCoord(b.Top),
                             gdigeom::ClampCoord(b.Right) - gdigeom::ClampCoord(b.Left) - 1,
                             gdigeom::ClampCoord(b.Bottom) - gdigeom::ClampCoord(b.Top) - 1));
            Fill(p);
        }
        return;
    }
    QPainterPath p;
    // The same box is filled and outlined.
    p.addRect(OutlineBox(b));
    FillAndStroke(p, p);
}

// Unlike a rectangle, an empty ellipse is still passed on to be drawn.
void TPainterCanvas::DevEllipse(const TRect& box)
{
    const TRect b = box.Normalized();
    if (FInPath) {
        FPath.addEllipse(gdigeom::Box(b, false));
        return;
    }
    QPainterPath p;
    p.addEllipse(OutlineBox(b));
    FillAndStroke(p, p);
}

void TPainterCanvas::DevRoundRect(const TRect& box, const TSize& corner)
{
    // The corner size is passed on as it is.
    const TRect b = box.Normalized();
    if (FInPath) {
        FPath.addPath(gdigeom::RoundRectPath(gdigeom::Box(b, false), corner.cx, corner.cy));
        return;
    }
    const QPainterPath p = gdigeom::RoundRectPath(OutlineBox(b), corner.cx, corner.cy);
    FillAndStroke(p, p);
}

void TPainterCanvas::DevArc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end)
{
    const bool outline = !FInPath;
    // Outside a path the box is normalized and inset for inside-frame pens.
    const QRectF b = outline ? OutlineBox(box.Normalized()) : gdigeom::Box(box, false);
    const gdigeom::TArc arc =
        gdigeom::ArcOf(b, gdigeom::Pt(start, outline), gdigeom::Pt(end, outline), FArcDirection);
    // Every kind not listed is ArcTo, which starts with a line from the current position.
    const gdigeom::TArcShape shape = kind == akArc ? gdigeom::asArc
        : kind == akChord                          ? gdigeom::asChord
        : kind == akPie                            ? gdigeom::asPie
                                                   : gdigeom::asArcTo;
    const QPainterPath path = gdigeom::ArcPath(shape, arc, FCp + (outline ? QPointF(gdigeom::kCentre, gdigeom::kCentre) : QPointF()));
    // ArcTo moves the current position to the arc's end, taking the outline offset back off.
    if (kind == akArcTo)
        FCp = outline ? arc.EndPoint - QPointF(gdigeom::kCentre, gdigeom::kCentre) : arc.EndPoint;
    if (FInPath) {
        FPath.addPath(path);
        return;
    }
    // Chords and pies are closed shapes and get filled; arcs are only stroked.
    if (kind == akChord || kind == akPie)
        FillAndStroke(path, path);
    else
        Stroke(path);
}

// The path starts from the current position, which always moves to the arc's end point.
void TPainterCanvas::DevAngleArc(const TPoint& center, int radius, float startAngle, float sweepAngle)
{
    const bool outline = !FInPath;
    const QPointF d = outline ? QPointF(gdigeom::kCentre, gdigeom::kCentre) : QPointF();
    QPointF endPoint;
    const QPainterPath path =
        gdigeom::AngleArcPath(gdigeom::Pt(center, outline), radius, startAngle, sweepAngle, FCp + d, &endPoint);
    // The outline offset is taken back off, so the current position stays in canvas coordinates.
    FCp = endPoint - d;
    if (FInPath)
        FPath.addPath(path);
    else
        Stroke(path);
}

// Ignored inside a path; outside it the pixel is painted under the clip.
void TPainterCanvas::DevSetPixel(const TPoint& p, COLORREF color)
{
    if (FInPath)
        return;
    PrepareClip();
    // The colour given replaces the pixel whatever the pen or brush.
    FPainter->fillRect(QRectF(gdigeom::ClampCoord(p.x()), gdigeom::ClampCoord(p.y()), 1, 1), Qc(color));
}

void TPainterCanvas::DevFloodFill(const TPoint& p, COLORREF color, int type)
{
    // Needs the pixels: only for images drawn without a transform.
    auto* img = dynamic_cast<QImage*>(FPainter->device());
    // Nothing is filled inside a path, with a null brush, on a device that is not a QImage, or
    // under a base transform.
    if (FInPath || FBrushNull || !img || !FBase.isIdentity() || img->isNull())
        return;
    const int w = img->width(), h = img->height();
    if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
        return;
    // Only red, green and blue are compared; alpha is masked off.
    const QRgb ref = ColorRefToRgb(color) & 0xFFFFFF;
    auto inside = [&](int x, int y) {
        const QRgb c = img->pixel(x, y) & 0xFFFFFF;
        // FLOODFILLSURFACE fills the area of pixels of the given colour; the other type fills
        // until that colour is met.
        return type == FLOODFILLSURFACE ? c == ref : c != ref;
    };
    // A seed pixel outside the area fills nothing.
    if (!inside(p.x(), p.y()))
        return;
    // One flag per pixel marks pixels already put in a span, so no pixel is filled twice.
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
    // Each popped point grows to the whole run of area pixels on its row, and the pixels above and
    // below that run are pushed.
    std::vector<QPoint> stack{QPoint(p.x(), p.y())};
    std::vector<QRect> spans;
    while (!stack.empty()) {
        const QPoint s = stack.back();
        stack.pop_back();
        int x0 = s.x();
        const int y = s.y();
        if (seen[size_t(y) * size_t(w) + size_t(x0)] || !inside(x0, y))
            continue;
        while (x0 > 0 && !seen[size_t(y) * size_t(w) + size_t(x0 - 1)] && inside(x0 - 1, y))
            --x0;
        int x1 = s.x();
        while (x1 + 1 < w && !seen[size_t(y) * size_t(w) + size_t(x1 + 1)] && inside(x1 + 1, y))
            ++x1;
        for (int x = x0; x <= x1; ++x)
            seen[size_t(y) * size_t(w) + size_t(x)] = 1;
        // The spans are collected first and painted only after the search ends, so painting never
        // changes the pixels being tested.
        spans.emplace_back(x0, y, x1 - x0 + 1, 1);
        for (int x = x0; x <= x1; ++x) {
            if (y > 0 && !seen[size_t(y - 1) * size_t(w) + size_t(x)])
                stack.emplace_back(x, y - 1);
            if (y + 1 < h && !seen[size_t(y + 1) * size_t(w) + size_t(x)])
                stack.emplace_back(x, y + 1);
        }
    }
    // The spans are filled with the brush under the clip.
    PrepareClip();
    for (const QRect& r : spans)
        FPainter->fillRect(r, FQBrush);
}

// ---- text -------------------------------------------------------------------------------------------

const QRawFont& TPainterCanvas::RawFont(const TFontFace& face, double pixelSize)
{
    // Each thread has its own cache, made on first use and never freed.
    static thread_local RawFontMap* cache = nullptr;
    if (!cache)
        cache = new RawFontMap();
    // Pixel sizes are keyed in 1/64 pixel. Example: 12.3 pixels gives 787.
    const auto key = std::make_pair(&face, int64_t(std::llround(pixelSize * 64)));
    auto it = cache->find(key);
    if (it == cache->end()) {
        // Past 256 entries the whole cache is emptied; a returned reference stays valid until a
        // later call clears it.
        if (cache->size() > 256)
            cache->clear();
        RawFontEntry e;
        // Shares ownership of the metrics while pointing at their face.
        e.Face = FMetrics ? std::shared_ptr<const TFontFace>(FMetrics, &FMetrics->Face()) : nullptr;
        e.Font = face.RawFontAt(pixelSize);
        it = cache->emplace(key, std::move(e)).first;
    }
    // Entries of std::map don't move, so the reference lives as long as the entry.
    return it->second.Font;
}

// Finds the area in glyph coordinates where a glyph can show on the device.
TPainterCanvas::TVisibleBand TPainterCanvas::VisibleBand(double stretch, double em) const
{
    TVisibleBand band;
    // Without a device size, or with a transform that can't be inverted, the band is returned
    // without Limited being set.
    const QPaintDevice* device = FPainter->device();
    if (!device || device->width() <= 0 || device->height() <= 0)
        return band;
    // The glyph positions' frame: the painter's transform, with the
    // stretch that is applied when the glyphs are drawn.
    QTransform toDevice = FPainter->combinedTransform();
    // The stretch is applied before the painter's transform, as when the glyphs are drawn.
    if (stretch != 1.0)
        toDevice = QTransform::fromScale(stretch, 1) * toDevice;
    bool invertible = false;
    const QTransform toGlyphs = toDevice.inverted(&invertible);
    if (!invertible)
        return band;
    // The visible part is the device rectangle, cut to the clip's bounds in device pixels.
    QRectF shown(0, 0, device->width(), device->height());
    if (FPainter->hasClipping())
        shown &= FPainter->combinedTransform().mapRect(FPainter->clipBoundingRect());
    band.Limited = true;
    if (shown.isEmpty())
        return band;   // nothing shows
    // A glyph reaches beyond its origin by its bearings and size: a margin of
    // a few ems keeps every glyph that can touch the area.
    const double margin = 4 * std::max(1.0, em) + 4;
    // Example: an em of 20 pixels gives a margin of 84; any em below 1 gives 8.
    band.Area = toGlyphs.mapRect(shown).adjusted(-margin, -margin, margin, margin);
    return band;
}

void TPainterCanvas::DevExtTextOut(const TPoint& ref, uint32_t options, const TRect* rect, QStringView text,
                                   const int* dx)
{
    // Nothing is drawn inside a path or for empty text.
    if (FInPath || text.isEmpty())
        return;
    // Text with no font selected uses the metrics of a default TLogFont.
    if (!FMetrics)
        FMetrics = TFontMetrics::For(TLogFont{});
    const TFontMetrics& m = *FMetrics;
    const TFontFace& face = m.Face();
    const int n = int(text.size());
    // With ETO_PDY the advance array holds an x and a y value for each character.
    const bool pdy = (options & ETO_PDY) != 0;
    const bool glyphIndices = (options & ETO_GLYPH_INDEX) != 0;
    PrepareClip();

    // Scaled text keeps its unrounded positions and size, so that it stays
    // within the bounds it was laid out in at every scale.
    const std::vector<double>& exact = ExactTextAdvances();
    // Exact advances are used only when there is one for every character, without ETO_PDY and
    // without TA_UPDATECP.
    const bool between = int(exact.size()) == n && !pdy && !(FAlign & TA_UPDATECP);
    // The em scale is held to 0.25 to 4 and is 1 when the given advances are used.
    const double emScale = between ? std::clamp(ExactTextEmScale(), 0.25, 4.0) : 1.0;
    // Under ETO_PDY the x advances are every other entry of dx.
    const auto advance = [&](int i) { return between ? exact[size_t(i)] : double(dx[pdy ? 2 * i : i]); };
    // TA_UPDATECP draws at the current position, otherwise at the exact origin or the reference
    // point.
    const QPointF origin = (FAlign & TA_UPDATECP) ? FCp
        : between ? QPointF(gdigeom::ClampCoord(ExactTextOrigin().x()), gdigeom::ClampCoord(ExactTextOrigin().y()))
                  : QPointF(gdigeom::ClampCoord(ref.x()), gdigeom::ClampCoord(ref.y()));
    double width = 0;
    for (int i = 0; i < n; ++i)
        width += advance(i);
    // The width is the clamped sum of every advance.
    width = gdigeom::ClampCoord(width);
    const uint32_t h = FAlign & TA_HORZMASK, v = FAlign & TA_VERTMASK;
    // Example: a width of 101 centred starts at -50 with given advances (truncated) and at -50.5
    // with exact ones; right-aligned text starts at -101.
    const double x0 = h == TA_RIGHT ? -width : h == TA_CENTER ? -(between ? width / 2 : std::trunc(width / 2)) : 0;
    const double ascent = m.Ascent() * emScale, descent = m.Descent() * emScale;
    // The baseline's offset from the reference point. Example: ascent 16 and descent 4 give 0 for
    // TA_BASELINE, -4 for TA_BOTTOM and 16 for TA_TOP.
    const double baseline = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -descent : ascent;
    // The escapement is in tenths of a degree, so 900 gives 90 degrees.
    const double angle = FLogFont.Escapement / 10.0;

    const bool clipped = rect && (options & ETO_CLIPPED);
    // The opaque rectangle is filled before the clip below is set, so it is not cut by it.
    if (rect && (options & ETO_OPAQUE)) {
        const QRect r = ClipRectOf(*rect);
        FPainter->fillRect(r, Qc(FBkColor));
    }
    // save and restore bracket the text clip so it goes away after the text.
    if (clipped) {
        FPainter->save();
        // Glyphs between pixels keep the pixels their box touches.
        const QRect clip = between && !ExactTextRect().isEmpty()
            ? ExactTextRect().normalized().toAlignedRect()
            : ClipRectOf(*rect);
        // An existing painter clip is intersected rather than replaced.
        FPainter->setClipRect(clip, FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    // Glyphs at the given advances; a stretched font is drawn scaled.
    // Sizes beyond any page (from damaged data) are held to ones Qt's glyph
    // caches can take.
    const double stretch = m.Stretch() > 0 ? std::clamp(m.Stretch(), 1.0 / 16, 16.0) : 1.0;
    // Level text of natural width is placed by its positions under the
    // painter's own transform; only turned or stretched text changes the
    // transform (every change costs the output device a state change).
    const bool ownTransform = angle != 0 || stretch != 1.0;
    // The text's frame: moved to the origin and turned counter-clockwise on the y-down device.
    QTransform t = QTransform::fromTranslate(origin.x(), origin.y());
    if (angle != 0)
        t.rotate(-angle);
    // Under its own transform the glyphs are placed from the frame's origin; otherwise from the
    // origin in canvas coordinates.
    const QPointF at = ownTransform ? QPointF(0, 0) : origin;
    // The frame is composed with the base transform, not with a transform left by earlier drawing.
    if (ownTransform)
        FPainter->setTransform(t * FBase);

    // The background box runs from the font's top to its bottom over the whole text width.
    if (FBkMode == OPAQUE && width > 0)
        FPainter->fillRect(QRectF(x0, baseline - ascent, width, ascent + descent).translated(at), Qc(FBkColor));

    // The em in pixels, scaled and held to 0 to 8192.
    const double em = std::clamp(m.EmPixels() * emScale, 0.0, 8192.0);
    // The glyph and position arrays are members reused from call to call and emptied here.
    FGlyphs.clear();
    FPositions.clear();
    struct Fallback
    {
        double X, Y;
        QString Text;
    };
    // Characters the face lacks and for which it reports a fallback; they are drawn with a
    // separate font.
    std::vector<Fallback> fallbacks;
    // Only glyphs near the part of the device that shows are drawn: a very
    // long line (a caption of megabytes) would otherwise reach the output
    // whole, most of it far off the page.
    const TVisibleBand band = VisibleBand(stretch, em);
    // The running pen position in the text's frame, starting at the aligned start and the
    // baseline.
    double x = x0, y = baseline;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        quint32 glyph = 0;
        bool fallback = false;
        QString fallbackText;
        int units = 1;
        if (glyphIndices) {
            glyph = c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A surrogate pair maps to one glyph but takes two advances.
            const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            const TFontFace::Glyph& g = face.GlyphFor(cp);
            glyph = g.Index;
            fallback = g.Fallback;
            if (fallback)
                fallbackText = QString::fromUcs4(&cp, 1);
            units = 2;
        } else {
            const TFontFace::Glyph& g = face.GlyphFor(c);
            glyph = g.Index;
            fallback = g.Fallback;
            if (fallback)
                fallbackText = QString(QChar(c));
        }
        // x is divided by the stretch because the painter multiplies it back while drawing.
        // Example: stretch 2 and x 100 give 50, drawn at 100.
        const QPointF pos = QPointF(x / stretch, y) + at;
        // A glyph outside the band is skipped, but the pen still advances past it.
        if (!band.Contains(pos)) {
            // off the device: nothing to draw
        } else if (glyph != 0) {
            FGlyphs.append(glyph);
            FPositions.append(pos);
        } else if (fallback) {
            fallbacks.push_back({pos.x(), pos.y(), fallbackText});
        }
        // Under ETO_PDY the y advance is subtracted, as those values count upwards.
        for (int k = 0; k < units; ++k) {
            x += advance(i + k);
            if (pdy)
                y -= dx[2 * (i + k) + 1];
        }
        // Skips the low surrogate just used.
        i += units - 1;
    }
    // The stretch is set only around the glyph drawing.
    if (stretch != 1.0)
        FPainter->setTransform(QTransform::fromScale(stretch, 1) * t * FBase);
    const QColor textColor = Qc(FTextColor);
    // Very large glyphs are filled as outlines on pixel devices: Qt would
    // otherwise cache them as images as large as they are. A document
    // device (a PDF, a print job) caches none, and keeps its text as text.
    const double devicePixels = em * std::max(1.0, stretch) * std::sqrt(std::abs(FBase.determinant()));
    // The em as device pixels, times the base transform's linear scale. Example: em 100, stretch 1
    // and a base scale of 3 give 300, so a pixel device fills outlines.
    const bool outlines = devicePixels > 256 && !DrawsOnADocument(*FPainter);
    // An em of zero draws no glyphs.
    if (!FGlyphs.isEmpty() && em > 0) {
        const QRawFont& raw = RawFont(face, em);
        if (outlines) {
            QPainterPath glyphs;
            for (qsizetype i = 0; i < FGlyphs.size(); ++i)
                glyphs.addPath(raw.pathForGlyph(FGlyphs[i]).translated(FPositions[i]));
            FPainter->fillPath(glyphs, textColor);
        } else {
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(FGlyphs);
            run.setPositions(FPositions);
            // The painter's pen is changed only when it differs.
            SetTextPen(textColor);
            FPainter->drawGlyphRun(QPointF(0, 0), run);
        }
    }
    if (!fallbacks.empty() && em > 0) {
        // Fallback characters are drawn one by one with the face's fallback font at the same em
        // size.
        const QFont font = face.FallbackFont(em);
        FPainter->setFont(font);
        SetTextPen(textColor);
        for (const Fallback& f : fallbacks) {
            if (outlines) {
                QPainterPath path;
                path.addText(QPointF(f.X, f.Y), font, f.Text);
                FPainter->fillPath(path, textColor);
            } else {
                FPainter->drawText(QPointF(f.X, f.Y), f.Text);
            }
        }
    }
    // Back to the unstretched frame, where the width was measured, for the lines below.
    if (stretch != 1.0)
        FPainter->setTransform(t * FBase);
    // Underline and strike-out run under the whole text, spaces included.
    const double unit = em / face.UnitsPerEm();
    // The face's metrics are in font units; example: an em of 16 pixels and 2048 units per em make
    // one unit 1/128 pixel.
    if (FLogFont.Underline && width > 0) {
        // The line is always at least one pixel thick.
        const double th = std::max(1.0, std::round(face.UnderlineThickness() * unit));
        // The underline offset is added to the baseline, while the strike-out offset below is
        // subtracted from it.
        const double pos = std::round(face.UnderlinePosition() * unit);
        FPainter->fillRect(QRectF(x0, baseline + pos, width, th).translated(at), textColor);
    }
    if (FLogFont.StrikeOut && width > 0) {
        const double th = std::max(1.0, std::round(face.StrikeoutThickness() * unit));
        const double pos = std::round(face.StrikeoutPosition() * unit);
        FPainter->fillRect(QRectF(x0, baseline - pos, width, th).translated(at), textColor);
    }
    // A transform set for turned or stretched text goes back to the base transform before
    // restoring the clip.
    if (ownTransform)
        FPainter->setTransform(FBase);
    if (clipped)
        FPainter->restore();

    // With TA_UPDATECP the current position moves along the escapement by the width: forward for
    // left, back for right, not at all for centred.
    if (FAlign & TA_UPDATECP) {
        const double adv = h == TA_LEFT ? width : h == TA_RIGHT ? -width : 0;
        const double a = qDegreesToRadians(angle);
        // Example: 90 degrees, width 50 and left alignment move the position from (x, y) to (x, y
        // - 50), rounded.
        FCp = QPointF(std::round(origin.x() + adv * std::cos(a)), std::round(origin.y() - adv * std::sin(a)));
    }
}

// Sets a solid one-pixel pen of the colour only when the painter's pen differs.
void TPainterCanvas::SetTextPen(const QColor& color)
{
    const QPen& pen = FPainter->pen();
    if (pen.color() != color || pen.style() != Qt::SolidLine || pen.widthF() != 1.0 || pen.isCosmetic())
        FPainter->setPen(color);
}

// ---- bitmaps ------------------------------------------------------------------------------------------

void TPainterCanvas::DevStretchDIBits(const TDibBlit& b)
{
    // Nothing is drawn inside a path or into a destination of zero width or height.
    if (FInPath || b.CXDest == 0 || b.CYDest == 0)
        return;
    // Alpha-blended bitmaps keep their alpha channel; others convert without it.
    QImage img = b.AlphaBlend ? DibToAlphaImage(b.Info, b.InfoSize, b.Bits, b.BitsSize, b.Usage)
                              : DibToImage(b.Info, b.InfoSize, b.Bits, b.BitsSize, b.Usage);
    if (img.isNull())
        return;
    // A source rectangle that differs from the whole image is cut out; one of more than 64M pixels
    // draws nothing.
    const QRect src = DibSourceRect(b.Info, b.InfoSize, b.XSrc, b.YSrc, b.CXSrc, b.CYSrc);
    if (src.isValid() && src != img.rect()) {
        if (int64_t(src.width()) * src.height() > 64LL * 1024 * 1024)
            return;
        img = img.copy(src);
    }
    // Negative destination sizes mirror the image, and the rectangle is turned round to positive
    // size.
    double x = gdigeom::ClampCoord(b.XDest), y = gdigeom::ClampCoord(b.YDest);
    double w = gdigeom::ClampCoord(b.CXDest), hgt = gdigeom::ClampCoord(b.CYDest);
    // Example: XDest 100 with CXDest -40 gives x 60 and width 40, with the image flipped
    // horizontally.
    const bool mirrorX = w < 0, mirrorY = hgt < 0;
    if (mirrorX || mirrorY) {
        img = img.mirrored(mirrorX, mirrorY);
        if (mirrorX) {
            x += w;
            w = -w;
        }
        if (mirrorY) {
            y += hgt;
            hgt = -hgt;
        }
    }
    PrepareClip();
    const QRectF dest(x, y, w, hgt);
    // Smoothing only under HALFTONE.
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, FStretchMode == HALFTONE);
    // A device that stores pictures (a PDF) keeps them exact; only a JPEG
    // source may be stored as JPEG again.
    FPainter->setRenderHint(QPainter::LosslessImageRendering, DibCompression(b.Info, b.InfoSize) != BI_JPEG);
    // The painter's opacity is scaled by the constant alpha and put back after drawing. Example:
    // constant alpha 128 under opacity 1 draws at about 0.502.
    if (b.AlphaBlend || b.ConstantAlpha != 255) {
        const qreal opacity = FPainter->opacity();
        FPainter->setOpacity(opacity * b.ConstantAlpha / 255.0);
        FPainter->drawImage(dest, img);
        FPainter->setOpacity(opacity);
        return;
    }
    // Raster operations that mix with the destination need the raster engine.
    const bool raster = IsRaster();
    switch (b.Rop) {
    case NOTSRCCOPY:
        // NOTSRCCOPY draws the image with its colours inverted.
        img.invertPixels();
        FPainter->drawImage(dest, img);
        break;
    case SRCAND:
    case SRCPAINT:
    case SRCINVERT:
        if (raster) {
            const QPainter::CompositionMode old = FPainter->compositionMode();
            FPainter->setCompositionMode(b.Rop == SRCAND   ? QPainter::RasterOp_SourceAndDestination
                                         : b.Rop == SRCPAINT ? QPainter::RasterOp_SourceOrDestination
                                                             : QPainter::RasterOp_SourceXorDestination);
            FPainter->drawImage(dest, img);
            FPainter->setCompositionMode(old);
        } else if (b.Rop != SRCINVERT) {
            // Elsewhere AND and OR are drawn as a plain copy, and XOR is left out.
            FPainter->drawImage(dest, img);
        }
        break;
    // BLACKNESS and WHITENESS paint without the image.
    case BLACKNESS: FPainter->fillRect(dest, Qt::black); break;
    case WHITENESS: FPainter->fillRect(dest, Qt::white); break;
    // Every other operation is drawn as a plain copy.
    default: FPainter->drawImage(dest, img); break;
    }
}

// Ignored inside a path; the rectangle's right and bottom edges are excluded, as for clipping.
void TPainterCanvas::DevPatBlt(const TRect& rect, uint32_t rop)
{
    if (FInPath)
        return;
    const QRect r = ClipRectOf(rect);
    if (r.isEmpty())
        return;
    PrepareClip();
    switch (rop) {
    case PATCOPY:
        // A null brush leaves PATCOPY with nothing to paint.
        if (FBrushNull)
            return;
        // As in Fill, an opaque background shows between hatch lines.
        if (FBrushHatched && FBkMode == OPAQUE)
            FPainter->fillRect(r, Qc(FBkColor));
        FPainter->fillRect(r, FQBrush);
        break;
    case BLACKNESS: FPainter->fillRect(r, Qt::black); break;
    case WHITENESS: FPainter->fillRect(r, Qt::white); break;
    // Both inversions act only on the raster engine; on other devices nothing is drawn.
    case DSTINVERT:
    case PATINVERT:
        if (IsRaster()) {
            const QPainter::CompositionMode old = FPainter->compositionMode();
            if (rop == DSTINVERT) {
                // NotDestination ignores the fill colour and inverts what is there.
                FPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
                FPainter->fillRect(r, Qt::black);
            } else if (!FBrushNull) {
                FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                FPainter->fillRect(r, FQBrush);
            }
            FPainter->setCompositionMode(old);
        }
        break;
    default: break;   // operations that read a source have none here
    }
}

// ---- paths ---------------------------------------------------------------------------------------------

void TPainterCanvas::DevPath(TPathOp op)
{
    // A path is built between poBegin and poEnd and used once by a fill, stroke or clip selection.
    switch (op) {
    // Begin discards any path not yet used.
    case poBegin:
        FInPath = true;
        FPathReady = false;
        FPath = QPainterPath();
        break;
    // End with no path begun leaves everything as it was.
    case poEnd:
        if (FInPath) {
            FInPath = false;
            FPathReady = true;
        }
        break;
    case poAbort:
        FInPath = false;
        FPathReady = false;
        FPath = QPainterPath();
        break;
    case poFill:
    case poStroke:
    case poStrokeAndFill: {
        // Fill and stroke need an ended path; otherwise nothing is drawn.
        if (!FPathReady)
            return;
        QPainterPath p = FPath;
        p.setFillRule(FillRule());
        // The fill uses the path as recorded, the stroke the path offset by kCentre, as other
        // outlines are.
        if (op != poStroke)
            Fill(p);
        if (op != poFill)
            Stroke(p.translated(gdigeom::kCentre, gdigeom::kCentre));
        // The path is used up, whichever operation drew it.
        FPathReady = false;
        FPath = QPainterPath();
        break;
    }
    }
}
