/*
 * Implements a Qt paint device whose engine replays QPainter drawing onto a TCanvas, inside an
 * area of that canvas. The engine tracks the painter's pen, brush, opacity, background and clip as
 * updateState reports them, and keeps FXform, the painter transform followed by the area's
 * translation, which takes painter coordinates to canvas coordinates. Each primitive is mapped
 * through FXform and rebuilt from canvas calls: fills become solid polygons or paths (gradients
 * become bands of solid colour), thin pens become polylines, wide pens become filled stroke
 * outlines, images go through StretchDraw under a world transform, and text goes through
 * ExtTextOut with a log font. begin saves two canvas levels: end restores the outer one, and
 * ApplyClip restores the inner one whenever the painter's clip has changed. Drawing methods call
 * ApplyClip before they touch the canvas.
 */
#include "platform/emf/CanvasPaintDevice.h"

#include "platform/emf/GdiGeometry.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTextItem>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A colour laid over white with its alpha and the painter's opacity; nullopt
// when nothing would show.
std::optional<TColor> Opaque(const QColor& c, double opacity)
{
    // The alpha is scaled by the clamped opacity and each channel is mixed over white: a red of
    // alpha 0.5 gives 255, lround(127.5) = 128, 128.
    const double a = c.alphaF() * std::clamp(opacity, 0.0, 1.0);
    if (a <= 0.0)
        return std::nullopt;
    const QColor rgb = c.toRgb();
    auto mix = [a](int v) { return int(std::lround(v * a + 255 * (1 - a))); };
    return RGBToColor(mix(rgb.red()), mix(rgb.green()), mix(rgb.blue()));
}

QColor ColorAt(const QGradientStops& stops, double t)
{
    // Empty stops give black; a t before the first or after the last stop takes that end stop's
    // colour.
    if (stops.isEmpty())
        return Qt::black;
    if (t <= stops.first().first)
        return stops.first().second;
    if (t >= stops.last().first)
        return stops.last().second;
    for (int i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            const double span = stops[i].first - stops[i - 1].first;
            // Linear interpolation between the two stops around t; with stops 0 black and 1 white,
            // t 0.25 gives a grey of 0.25 in each channel. Two stops at the same position give a
            // span of zero, and then the earlier stop's colour.
            const double f = span > 0 ? (t - stops[i - 1].first) / span : 0;
            const QColor a = stops[i - 1].second.toRgb(), b = stops[i].second.toRgb();
            return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f),
                                    float(a.greenF() + (b.greenF() - a.greenF()) * f),
                                    float(a.blueF() + (b.blueF() - a.blueF()) * f),
                                    float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
        }
    }
    return stops.last().second;
}

// Folds a gradient position into 0..1 by the spread: repeat keeps the fraction (1.3 gives 0.3,
// -0.2 gives 0.8), reflect mirrors every second period (1.3 gives 0.7, and -0.3 gives 0.3 since
// the sign is dropped), and pad clamps.
double Spread(QGradient::Spread spread, double t)
{
    switch (spread) {
    case QGradient::RepeatSpread: return t - std::floor(t);
    case QGradient::ReflectSpread: {
        const double m = std::fmod(std::abs(t), 2.0);
        return m > 1 ? 2 - m : m;
    }
    default: return std::clamp(t, 0.0, 1.0);
    }
}

} // namespace

// A paint engine that owns no pixels: each call is translated into TCanvas calls on the device's
// canvas, so a recording canvas records them and a painter canvas draws them.
class TCanvasPaintEngine : public QPaintEngine
{
public:
    explicit TCanvasPaintEngine(TCanvasPaintDevice* device) : QPaintEngine(AllFeatures), FDevice(device) {}

    bool begin(QPaintDevice*) override
    {
        TCanvas* c = FDevice->Canvas();
        // The outer level; end restores it, which takes back the area clip and every state change
        // the engine made.
        FLevel = c->SaveDC();
        if (FDevice->ClipToArea())
            c->IntersectClipRect(FDevice->Area());
        // The level that holds only the area clip; ApplyClip returns to it before selecting the
        // painter's clip, so successive painter clips replace one another instead of intersecting.
        FClipLevel = c->SaveDC();
        // Painters that never touch their transform send no DirtyTransform:
        // start from the area's translation so their drawing lands in place.
        FXform = AreaTranslation();
        // No painter clip until updateState reports one.
        FClipOn = false;
        FClip = QPainterPath();
        FClipDirty = false;
        setActive(true);
        return true;
    }

    bool end() override
    {
        FDevice->Canvas()->RestoreDC(FLevel);
        setActive(false);
        return true;
    }

    // A type id of its own above User, so it is not taken for one of Qt's engines.
    Type type() const override { return Type(User + 11); }

    void updateState(const QPaintEngineState& s) override
    {
        const DirtyFlags f = s.state();
        // Painter transform first, then the area's offset, so painter coordinates land inside the
        // area on the canvas.
        if (f & DirtyTransform)
            FXform = s.transform() * AreaTranslation();
        if (f & DirtyPen)
            FPen = s.pen();
        if (f & DirtyBrush)
            FBrush = s.brush();
        if (f & DirtyBrushOrigin)
            FBrushOrigin = s.brushOrigin();
        if (f & DirtyOpacity)
            FOpacity = s.opacity();
        if (f & DirtyBackgroundMode)
            FBgMode = s.backgroundMode();
        if (f & DirtyBackground)
            FBg = s.backgroundBrush();
        if (f & DirtyClipEnabled) {
            FClipEnabled = s.isClipEnabled();
            FClipDirty = true;
        }
        if (f & (DirtyClipPath | DirtyClipRegion)) {
            // The clip is mapped with the transform in force when it is set, so later transform
            // changes do not move it; FClip is held in canvas coordinates.
            const QTransform xf = s.transform() * AreaTranslation();
            QPainterPath p;
            // A region is turned into a path first (by addRegion) and then mapped like a clip
            // path.
            if (f & DirtyClipPath)
                p = xf.map(s.clipPath());
            else
                p.addRegion(s.clipRegion()), p = xf.map(p);
            // NoClip only switches the clip off; intersecting with no clip yet takes the new path
            // as the clip.
            switch (s.clipOperation()) {
            case Qt::NoClip: FClipOn = false; break;
            case Qt::ReplaceClip: FClip = p; FClipOn = true; break;
            case Qt::IntersectClip: FClip = FClipOn ? FClip.intersected(p) : p; FClipOn = true; break;
            }
            // Setting a clip switches clipping on again, and FClipDirty makes the next drawing
            // call reselect it on the canvas.
            FClipEnabled = true;
            FClipDirty = true;
        }
    }

    // Paths fill only when there is a brush; Draw checks the pen before stroking.
    void drawPath(const QPainterPath& path) override { Draw(path, FBrush.style() != Qt::NoBrush, true); }

    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override
    {
        // Fewer than two points draw nothing.
        if (n < 2)
            return;
        QPainterPath p;
        p.addPolygon(QPolygonF(QList<QPointF>(pts, pts + n)));
        // Polyline mode leaves the figure open and never fills it.
        if (mode != PolylineMode)
            p.closeSubpath();
        // WindingMode fills by winding; the odd-even and convex modes both fill odd-even.
        p.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        Draw(p, mode != PolylineMode && FBrush.style() != Qt::NoBrush, true);
    }
    void drawPolygon(const QPoint* pts, int n, PolygonDrawMode mode) override
    {
        QList<QPointF> f;
        f.reserve(n);
        for (int i = 0; i < n; ++i)
            f << QPointF(pts[i]);
        drawPolygon(f.constData(), n, mode);
    }
    void drawRects(const QRectF* rects, int n) override
    {
        // Each rectangle is a path of its own, so each is filled and outlined separately.
        for (int i = 0; i < n; ++i) {
            QPainterPath p;
            p.addRect(rects[i]);
            drawPath(p);
        }
    }
    void drawRects(const QRect* rects, int n) override
    {
        for (int i = 0; i < n; ++i) {
            QPainterPath p;
            p.addRect(QRectF(rects[i]));
            drawPath(p);
        }
    }
    void drawLines(const QLineF* lines, int n) override
    {
        QPainterPath p;
        for (int i = 0; i < n; ++i) {
            p.moveTo(lines[i].p1());
            p.lineTo(lines[i].p2());
        }
        // Lines are only stroked, never filled.
        Draw(p, false, true);
    }
    void drawLines(const QLine* lines, int n) override
    {
        QPainterPath p;
        for (int i = 0; i < n; ++i) {
            p.moveTo(lines[i].p1());
            p.lineTo(lines[i].p2());
        }
        Draw(p, false, true);
    }
    void drawEllipse(const QRectF& r) override
    {
        QPainterPath p;
        p.addEllipse(r);
        drawPath(p);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPoints(const QPointF* pts, int n) override
    {
        // Points are squares of the pen's width centred on each point, filled with the pen's
        // brush.
        if (FPen.style() == Qt::NoPen)
            return;
        // A zero width counts as one pixel.
        const double w = FPen.widthF() > 0 ? FPen.widthF() : 1;
        QPainterPath p;
        for (int i = 0; i < n; ++i)
            p.addRect(QRectF(pts[i].x() - w / 2, pts[i].y() - w / 2, w, w));
        // Draw fills with FBrush, so the pen's brush stands in for it during the call and the
        // painter's brush comes back afterwards.
        const QBrush keep = FBrush;
        FBrush = FPen.brush();
        Draw(p, true, false);
        FBrush = keep;
    }
    void drawPoints(const QPoint* pts, int n) override
    {
        QList<QPointF> f;
        for (int i = 0; i < n; ++i)
            f << QPointF(pts[i]);
        drawPoints(f.constData(), n);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        // Pixmaps are drawn as images; the conversion flags are not used.
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override
    {
        // Empty pixmaps draw nothing, which also keeps the fmod below from dividing by zero.
        if (pm.isNull() || pm.width() <= 0 || pm.height() <= 0)
            return;
        const QImage img = pm.toImage();
        const double w = img.width(), h = img.height();
        // The tiling starts one offset before the rectangle: left 10, s.x 25 and width 20 give
        // fmod 5 and a first tile at 5 that straddles the left edge. fmod keeps the sign of the
        // offset.
        const double startX = r.left() - std::fmod(s.x(), w);
        const double startY = r.top() - std::fmod(s.y(), h);
        // Tiles are capped at 10000 in all.
        int count = 0;
        ApplyClip();
        TCanvas* c = FDevice->Canvas();
        // Saved so that the clip to r, which cuts off the tiles' overhang, is taken back after the
        // tiles.
        const int level = c->SaveDC();
        QPainterPath area;
        area.addRect(r);
        ClipTo(FXform.map(area));
        for (double y = startY; y < r.bottom() && count < 10000; y += h)
            for (double x = startX; x < r.right() && count < 10000; x += w, ++count)
                DrawImageAt(QRectF(x, y, w, h), img);
        c->RestoreDC(level);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull() || r.isEmpty())
            return;
        QImage part = image;
        // The source rectangle is widened to whole pixels; only a proper part is copied, and an
        // invalid one draws the whole image.
        const QRect src = sr.toAlignedRect();
        if (src.isValid() && src != image.rect())
            part = image.copy(src);
        ApplyClip();
        DrawImageAt(r, part);
    }

    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        const QString text = ti.text();
        if (text.isEmpty() || FPen.style() == Qt::NoPen)
            return;
        const std::optional<TColor> color = Opaque(FPen.color(), FOpacity);
        if (!color)
            return;
        ApplyClip();
        TCanvas* c = FDevice->Canvas();
        const QFont f = ti.font();
        // The em in painter pixels: the font's pixel size, or its points at the device's vertical
        // resolution (12 pt at 96 dpi is 16 px).
        const double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * FDevice->logicalDpiY() / 72.0;
        const QPointF o = FXform.map(QPointF(0, 0));
        // The images of the unit axes: their lengths xs and ys are the transform's scales along x
        // and y, and the angle of ax is the text's turn.
        const QPointF ax = FXform.map(QPointF(1, 0)) - o;
        const QPointF ay = FXform.map(QPointF(0, 1)) - o;
        const double xs = std::hypot(ax.x(), ax.y()), ys = std::hypot(ay.x(), ay.y());
        TLogFont lf;
        // A negative height asks for the em height, at least one pixel.
        lf.Height = -std::max(1, int(std::lround(px * ys)));
        lf.Weight = f.weight();
        lf.Italic = f.italic() ? 1 : 0;
        lf.Underline = (f.underline() || (ti.renderFlags() & QTextItem::Underline)) ? 1 : 0;
        lf.StrikeOut = (f.strikeOut() || (ti.renderFlags() & QTextItem::StrikeOut)) ? 1 : 0;
        lf.FaceName = f.family();
        // Tenths of a degree, counter-clockwise; y is negated because it grows downward. A
        // transform that maps (1, 0) to (0, 1) gives atan2(-1, 0) = -90 degrees, an escapement of
        // -900.
        lf.Escapement = lf.Orientation = int(std::lround(qRadiansToDegrees(std::atan2(-ax.y(), ax.x())) * 10));
        // Combines the font's stretch with an uneven scale: xs 2 and ys 1 give 2. Only a change of
        // more than 1% sets a width, the average character width of the unstretched font times the
        // stretch.
        const double stretch = (f.stretch() > 0 ? f.stretch() / 100.0 : 1.0) * (ys > 0 ? xs / ys : 1.0);
        if (std::abs(stretch - 1.0) > 0.01) {
            const int avg = TFontMetrics::For(lf)->Metric().tmAveCharWidth;
            lf.Width = std::max(1, int(std::lround(avg * stretch)));
        }
        // The canvas's world transform is not involved: the engine maps the
        // point itself, so the escapement and height above are final.
        const QPointF at = FXform.map(p);
        // A clear brush keeps ExtTextOut from painting a background box; the font and brush are
        // made current now.
        AssignLogFont(*c->Font(), lf);
        c->Font()->SetColor(*color);
        c->Brush()->SetStyle(bsClear);
        c->Realize(csFontValid | csBrushValid);
        // Qt gives the item's point on the baseline, so the canvas aligns to baseline and left.
        c->SetTextAlign(TA_BASELINE | TA_LEFT);
        const int x = int(std::lround(at.x())), y = int(std::lround(at.y()));
        // Qt may have laid the run out wider or narrower than the font's own
        // advances (justified text, its fractional positions): the
        // difference goes into the blanks, so the words stand where Qt put them.
        std::vector<int> dx;
        // Only unturned runs with a known width are fitted to Qt's layout.
        if (lf.Escapement == 0 && ti.width() > 0) {
            dx = c->CharAdvances(text);
            int width = 0;
            for (int a : dx)
                width += a;
            const int blanks = int(text.count(u' '));
            // Qt's width of the run in device pixels minus the sum of the font's own advances.
            const int spare = int(std::lround(ti.width() * xs)) - width;
            // Fitting only when there are blanks and the run would not shrink to less than half
            // its natural width.
            if (blanks > 0 && spare != 0 && spare > -width / 2) {
                const std::vector<int> natural = dx;
                int given = 0, seen = 0;
                for (qsizetype i = 0; i < text.size(); ++i)
                    if (text.at(i) == u' ') {
                        ++seen;
                        // Each blank takes its cumulative share minus what was already given, so
                        // rounding never adds up: spare 7 over 3 blanks gives 2, 4 - 2 = 2, then 7
                        // - 4 = 3.
                        const int share = int(int64_t(spare) * seen / blanks) - given;
                        dx[size_t(i)] += share;
                        given += share;
                    }
                TextInPieces(x, y, text, dx, natural, -lf.Height);
                return;
            }
        }
        // Without advances the canvas uses the font's own.
        c->ExtTextOut(x, y, 0, nullptr, text, dx.empty() ? nullptr : dx.data());
    }

private:
    TCanvasPaintDevice* FDevice;
    int FLevel = 0;
    int FClipLevel = 0;
    QTransform FXform;
    QPen FPen;
    QBrush FBrush;
    QPointF FBrushOrigin;
    double FOpacity = 1.0;
    Qt::BGMode FBgMode = Qt::TransparentMode;
    QBrush FBg;
    // Whether the painter has set a clip.
    bool FClipOn = false;
    // Whether the painter has clipping switched on; a clip counts only when both this and FClipOn
    // hold.
    bool FClipEnabled = true;
    // The canvas clipping no longer matches FClip and FClipEnabled.
    bool FClipDirty = false;
    QPainterPath FClip;

    QTransform AreaTranslation() const { return QTransform::fromTranslate(FDevice->Area().Left, FDevice->Area().Top); }

    // Writes a run whose blanks were widened or narrowed. Players of the
    // page space a text record with the device's own advances unless all
    // are equal, so the adjusted advances alone would be lost on replay:
    // the difference would gather at the run's end and eat its last blank
    // (or a justified line would not be justified). A word whose position
    // drifted noticeably from the font's own spacing therefore starts a
    // record of its own.
    void TextInPieces(int x, int y, const QString& text, const std::vector<int>& dx, const std::vector<int>& natural,
                      int emPixels)
    {
        TCanvas* c = FDevice->Canvas();
        // The drift allowed before a new piece starts: an em of 32 px allows 2 px.
        const int tolerance = std::max(1, emPixels / 16);
        qsizetype start = 0;
        int startX = x;     // where the piece begins
        int drift = 0;      // adjusted minus natural advances since start
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A word starts at a non-blank after a blank, and never at the start of the current
            // piece.
            const bool wordStart = i > start && text.at(i - 1) == u' ' && text.at(i) != u' ';
            // The piece so far is written with its adjusted advances, and the next one starts
            // where those advances end.
            if (wordStart && std::abs(drift) > tolerance) {
                c->ExtTextOut(startX, y, 0, nullptr, QStringView(text).mid(start, i - start), dx.data() + start);
                for (qsizetype k = start; k < i; ++k)
                    startX += dx[size_t(k)];
                start = i;
                drift = 0;
            }
            // Added after the check, so the character that starts a piece counts toward that
            // piece's drift.
            drift += dx[size_t(i)] - natural[size_t(i)];
        }
        // The rest of the run is always written, so a run without breaks is a single call.
        c->ExtTextOut(startX, y, 0, nullptr, QStringView(text).mid(start), dx.data() + start);
    }

    static TPoint Round(const QPointF& p)
    {
        // Each coordinate is clamped into the canvas's coordinate range before rounding.
        return TPoint(RoundCoord(gdigeom::ClampCoord(p.x())), RoundCoord(gdigeom::ClampCoord(p.y())));
    }

    void ApplyClip()
    {
        if (!FClipDirty)
            return;
        FClipDirty = false;
        TCanvas* c = FDevice->Canvas();
        // Returning to FClipLevel drops the previous painter clip together with any canvas state
        // saved after it; saving again gives the next change the same base.
        c->RestoreDC(FClipLevel);
        FClipLevel = c->SaveDC();
        if (FClipOn && FClipEnabled)
            ClipTo(FClip);
    }

    // Intersects the canvas clipping with a path in canvas coordinates.
    void ClipTo(const QPainterPath& path)
    {
        TCanvas* c = FDevice->Canvas();
        const QRectF box = path.boundingRect();
        QPainterPath rectTest;
        rectTest.addRect(box);
        // A path of at most five elements that covers exactly its bounding box is an upright
        // rectangle and clips as one with rounded corners; anything else becomes a clip path of
        // its polygons under its own fill rule.
        if (path.elementCount() <= 5 && path.subtracted(rectTest).isEmpty() && rectTest.subtracted(path).isEmpty()) {
            c->IntersectClipRect(TRect(Round(box.topLeft()).x(), Round(box.topLeft()).y(),
                                       Round(box.bottomRight()).x(), Round(box.bottomRight()).y()));
            return;
        }
        c->BeginPath();
        for (const QPolygonF& poly : path.toSubpathPolygons()) {
            std::vector<TPoint> pts;
            for (const QPointF& q : poly)
                pts.push_back(Round(q));
            // Figures with fewer than three points enclose nothing and are skipped.
            if (pts.size() >= 3)
                c->Polygon(pts);
        }
        c->EndPath();
        c->SetPolyFillMode(path.fillRule() == Qt::WindingFill ? WINDING : ALTERNATE);
        c->SelectClipPath(RGN_AND);
    }

    // Fills a path in canvas coordinates with a solid colour, no outline.
    void FillSolid(const QPainterPath& path, TColor color, TBrushStyle style = bsSolid)
    {
        TCanvas* c = FDevice->Canvas();
        // Fills have no outline: the pen is cleared and the brush takes the colour and style.
        c->Pen()->SetStyle(psClear);
        c->Brush()->SetColor(color);
        c->Brush()->SetStyle(style);
        c->SetPolyFillMode(path.fillRule() == Qt::WindingFill ? WINDING : ALTERNATE);
        const QList<QPolygonF> polys = path.toSubpathPolygons();
        std::vector<TPoint> pts;
        auto toPoints = [&](const QPolygonF& poly) {
            pts.clear();
            for (const QPointF& q : poly) {
                const TPoint t = Round(q);
                // Consecutive points that round to the same pixel are kept once.
                if (pts.empty() || pts.back() != t)
                    pts.push_back(t);
            }
        };
        // A single figure is one Polygon; several go into one path and a FillPath, so the fill
        // rule leaves holes open.
        if (polys.size() == 1) {
            toPoints(polys.first());
            if (pts.size() >= 3)
                c->Polygon(pts);
            return;
        }
        // Several figures (holes included) fill as one path.
        c->BeginPath();
        for (const QPolygonF& poly : polys) {
            toPoints(poly);
            if (pts.size() >= 3)
                c->Polygon(pts);
        }
        c->EndPath();
        c->FillPath();
    }

    void FillWithBrush(const QPainterPath& path, const QBrush& brush)
    {
        if (path.isEmpty())
            return;
        TCanvas* c = FDevice->Canvas();
        const Qt::BrushStyle st = brush.style();
        switch (st) {
        case Qt::NoBrush: return;
        case Qt::SolidPattern:
        case Qt::HorPattern:
        case Qt::VerPattern:
        case Qt::CrossPattern:
        case Qt::BDiagPattern:
        case Qt::FDiagPattern:
        case Qt::DiagCrossPattern: {
            const std::optional<TColor> col = Opaque(brush.color(), FOpacity);
            if (!col)
                return;
            TBrushStyle bs = bsSolid;
            switch (st) {
            case Qt::HorPattern: bs = bsHorizontal; break;
            case Qt::VerPattern: bs = bsVertical; break;
            case Qt::CrossPattern: bs = bsCross; break;
            case Qt::BDiagPattern: bs = bsBDiagonal; break;
            case Qt::FDiagPattern: bs = bsFDiagonal; break;
            case Qt::DiagCrossPattern: bs = bsDiagCross; break;
            default: break;
            }
            FillSolid(path, *col, bs);
            if (bs != bsSolid)
                c->SetBkMode(TRANSPARENT);
            return;
        }
        case Qt::Dense1Pattern:
        case Qt::Dense2Pattern:
        case Qt::Dense3Pattern:
        case Qt::Dense4Pattern:
        case Qt::Dense5Pattern:
        case Qt::Dense6Pattern:
        case Qt::Dense7Pattern: {
            // Dot patterns become their average tone.
            static const double cover[] = {0.94, 0.88, 0.63, 0.5, 0.37, 0.12, 0.06};
            // Dot patterns become their average tone: the alpha is scaled by the pattern's share
            // of set pixels, and Opaque mixes it over white; black Dense4Pattern at 0.5 gives grey
            // 128.
            QColor col = brush.color();
            col.setAlphaF(float(col.alphaF() * cover[st - Qt::Dense1Pattern]));
            if (const auto o = Opaque(col, FOpacity))
                FillSolid(path, *o);
            return;
        }
        case Qt::LinearGradientPattern:
        case Qt::RadialGradientPattern:
        case Qt::ConicalGradientPattern: FillGradient(path, brush); return;
        case Qt::TexturePattern: FillTexture(path, brush); return;
        default: return;
        }
    }

    void FillGradient(const QPainterPath& path, const QBrush& brush)
    {
        TCanvas* c = FDevice->Canvas();
        const QGradient* g = brush.gradient();
        if (!g)
            return;
        const QRectF bounds = path.boundingRect();
        // The gradient is drawn as bands of solid colour clipped to the path, and the restore at
        // the end takes the clip back. gx takes gradient coordinates to canvas coordinates: brush
        // transform, brush origin, then FXform.
        const int level = c->SaveDC();
        ClipTo(path);
        // Gradient coordinates to canvas coordinates.
        QTransform gx = brush.transform() * QTransform::fromTranslate(FBrushOrigin.x(), FBrushOrigin.y()) * FXform;
        // In the object modes the gradient's unit square spans the path's bounding box in painter
        // coordinates.
        if (g->coordinateMode() == QGradient::ObjectBoundingMode || g->coordinateMode() == QGradient::ObjectMode) {
            const QRectF lb = FXform.inverted().mapRect(bounds);
            gx = QTransform::fromScale(lb.width(), lb.height()) * QTransform::fromTranslate(lb.left(), lb.top()) * gx;
        }
        const QGradientStops stops = g->stops();
        // Longer than the bounds' diagonal, so each band reaches across the whole path.
        const double diag = std::hypot(bounds.width(), bounds.height()) + 4;
        auto band = [&](const QPolygonF& poly, double t) {
            const std::optional<TColor> col = Opaque(ColorAt(stops, Spread(g->spread(), t)), FOpacity);
            if (!col)
                return;
            QPainterPath p;
            p.addPolygon(poly);
            p.closeSubpath();
            FillSolid(p, *col);
        };
        if (g->type() == QGradient::LinearGradient) {
            const auto* lg = static_cast<const QLinearGradient*>(g);
            const QPointF a = gx.map(lg->start()), b = gx.map(lg->finalStop());
            const QPointF d = b - a;
            const double len = std::hypot(d.x(), d.y());
            if (len < 1e-6) {
                band(QPolygonF(bounds.adjusted(-2, -2, 2, 2)), 1.0);
            } else {
                const QPointF u = d / len, n(-u.y(), u.x());
                double tmin = 1e300, tmax = -1e300;
                for (const QPointF& q : {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
                    // The bounding corners projected onto the gradient axis, in gradient units (0
                    // at the start, 1 at the final stop).
                    const double t = QPointF::dotProduct(q - a, u) / len;
                    tmin = std::min(tmin, t);
                    tmax = std::max(tmax, t);
                }
                // About one band per two device pixels along the axis, from 2 to 256: a range of 1
                // over a length of 100 gives 50 bands.
                const int steps = std::clamp(int((tmax - tmin) * len / 2), 2, 256);
                for (int i = 0; i < steps; ++i) {
                    const double t0 = tmin + (tmax - tmin) * i / steps;
                    const double t1 = tmin + (tmax - tmin) * (i + 1) / steps;
                    // Each band is widened by half a pixel at both ends so neighbours overlap and
                    // leave no seams.
                    const QPointF p0 = a + d * t0 - u * 0.5, p1 = a + d * t1 + u * 0.5;
                    band(QPolygonF({p0 - n * diag, p1 - n * diag, p1 + n * diag, p0 + n * diag}), (t0 + t1) / 2);
                }
            }
        } else if (g->type() == QGradient::RadialGradient) {
            const auto* rg = static_cast<const QRadialGradient*>(g);
            // The bounds are first filled with the colour at t 1, then discs from the full radius
            // inward are painted over it, each in the colour at the middle of its ring.
            band(QPolygonF(bounds.adjusted(-2, -2, 2, 2)), 1.0);
            const double radius = rg->radius();
            const QPointF ctr = rg->center();
            // The radius in device pixels, using the square root of the determinant as the mean
            // scale.
            const double devRadius = radius * std::sqrt(std::abs(gx.determinant()));
            const int steps = std::clamp(int(devRadius / 2), 2, 128);
            for (int i = 0; i < steps; ++i) {
                const double t = 1.0 - double(i) / steps;
                QPainterPath circle;
                circle.addEllipse(ctr, radius * t, radius * t);
                const QList<QPolygonF> polys = gx.map(circle).toSubpathPolygons();
                if (!polys.isEmpty())
                    band(polys.first(), t - 0.5 / steps);
            }
        } else {
            const auto* cg = static_cast<const QConicalGradient*>(g);
            const QPointF ctr = gx.map(cg->center());
            // Ninety wedges of four degrees, reaching twice the diagonal from the centre; y is
            // negated because angles run counter-clockwise on a downward y.
            const int steps = 90;
            for (int i = 0; i < steps; ++i) {
                const double a0 = qDegreesToRadians(cg->angle() + 360.0 * i / steps);
                // Each wedge reaches half a degree past its end so that neighbours overlap.
                const double a1 = qDegreesToRadians(cg->angle() + 360.0 * (i + 1) / steps + 0.5);
                band(QPolygonF({ctr, ctr + QPointF(std::cos(a0), -std::sin(a0)) * diag * 2,
                                ctr + QPointF(std::cos(a1), -std::sin(a1)) * diag * 2}),
                     (i + 0.5) / steps);
            }
        }
        c->RestoreDC(level);
    }

    void FillTexture(const QPainterPath& path, const QBrush& brush)
    {
        const QImage tex = brush.textureImage();
        if (tex.isNull())
            return;
        TCanvas* c = FDevice->Canvas();
        const int level = c->SaveDC();
        ClipTo(path);
        const QTransform tx = brush.transform() * QTransform::fromTranslate(FBrushOrigin.x(), FBrushOrigin.y()) * FXform;
        // The path's bounds in texture coordinates; tiles start at the multiple of the tile size
        // at or below them, so the grid is anchored at the texture's origin.
        const QRectF area = tx.inverted().mapRect(path.boundingRect());
        const double w = tex.width(), h = tex.height();
        int count = 0;
        const QTransform keep = FXform;
        // DrawImageAt maps through FXform, so it is set to the texture's transform for the tiles
        // and put back afterwards.
        FXform = tx;
        for (double y = std::floor(area.top() / h) * h; y < area.bottom() && count < 10000; y += h)
            for (double x = std::floor(area.left() / w) * w; x < area.right() && count < 10000; x += w, ++count)
                DrawImageAt(QRectF(x, y, w, h), tex);
        FXform = keep;
        c->RestoreDC(level);
    }

    // Draws an image into a rectangle of painter coordinates through the
    // canvas's world transform, so that turned pictures stay pictures.
    void DrawImageAt(const QRectF& r, const QImage& source)
    {
        if (source.isNull() || r.width() == 0 || r.height() == 0)
            return;
        QImage img = source;
        // Opacity below one is baked into each pixel's alpha, so StretchDraw blends the image.
        if (FOpacity < 1.0) {
            img = source.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]),
                                    int(qAlpha(line[x]) * std::clamp(FOpacity, 0.0, 1.0)));
            }
        }
        TCanvas* c = FDevice->Canvas();
        // Takes the image's pixels to r and then to the canvas; left-multiplied onto the canvas's
        // world transform, so a turned or sheared picture is still drawn as one bitmap.
        const QTransform place = QTransform::fromScale(r.width() / img.width(), r.height() / img.height())
            * QTransform::fromTranslate(r.left(), r.top()) * FXform;
        const int level = c->SaveDC();
        // The saved level takes the transform back after the picture.
        c->ModifyWorldTransform(place, MWT_LEFTMULTIPLY);
        c->StretchDraw(TRect(0, 0, img.width(), img.height()), img);
        c->RestoreDC(level);
    }

    void Draw(const QPainterPath& logical, bool fill, bool stroke)
    {
        ApplyClip();
        // Fills use the path already mapped to canvas coordinates, with the fill rule of the
        // painter's path.
        if (fill && FBrush.style() != Qt::NoBrush) {
            QPainterPath dev = FXform.map(logical);
            dev.setFillRule(logical.fillRule());
            FillWithBrush(dev, FBrush);
        }
        // The stroke gets the unmapped path: the pen's width is scaled by StrokePath itself.
        if (stroke && FPen.style() != Qt::NoPen)
            StrokePath(logical);
    }

    void StrokePath(const QPainterPath& logical)
    {
        TCanvas* c = FDevice->Canvas();
        // Cosmetic and zero-width pens keep their width in device pixels; others are scaled by the
        // square root of the determinant (width 2 at scale 0.5 is 1).
        const bool cosmetic = FPen.isCosmetic() || FPen.widthF() == 0;
        const double scale = std::sqrt(std::abs(FXform.determinant()));
        const double devWidth = cosmetic ? std::max(1.0, FPen.widthF()) : FPen.widthF() * scale;
        const Qt::PenStyle ps = FPen.style();
        const bool solidBrush = FPen.brush().style() == Qt::SolidPattern;
        // Thin pens with a solid brush and a standard style become one-pixel canvas pens drawn as
        // a polyline per figure.
        if (devWidth <= 1.5 && solidBrush && ps != Qt::CustomDashLine) {
            const std::optional<TColor> col = Opaque(FPen.color(), FOpacity);
            if (!col)
                return;
            c->Pen()->SetColor(*col);
            c->Pen()->SetWidth(1);
            // Styles the canvas has no pen for are drawn solid.
            c->Pen()->SetStyle(ps == Qt::DashLine         ? psDash
                               : ps == Qt::DotLine        ? psDot
                               : ps == Qt::DashDotLine    ? psDashDot
                               : ps == Qt::DashDotDotLine ? psDashDotDot
                                                          : psSolid);
            // The gaps of dashed lines take the painter's background colour in opaque mode with a
            // background brush, and stay transparent otherwise.
            if (ps != Qt::SolidLine) {
                if (FBgMode == Qt::OpaqueMode && FBg.style() != Qt::NoBrush) {
                    if (const auto bg = Opaque(FBg.color(), FOpacity)) {
                        c->SetBkColor(ColorToRGB(*bg));
                        c->SetBkMode(OPAQUE);
                    }
                } else {
                    c->SetBkMode(TRANSPARENT);
                }
            }
            // Consecutive duplicate pixels are dropped; a figure needs two distinct points to
            // draw.
            for (const QPolygonF& poly : FXform.map(logical).toSubpathPolygons()) {
                std::vector<TPoint> pts;
                for (const QPointF& q : poly) {
                    const TPoint t = Round(q);
                    if (pts.empty() || pts.back() != t)
                        pts.push_back(t);
                }
                if (pts.size() >= 2)
                    c->Polyline(pts);
            }
            return;
        }
        // Wide or patterned pens: their outline filled with the pen's brush.
        QPainterPath outline;
        // A cosmetic pen is stroked after mapping, at its device width; any other is stroked in
        // painter coordinates and then mapped, so its outline scales and shears with the
        // transform.
        if (cosmetic) {
            QPen p = FPen;
            p.setWidthF(devWidth);
            p.setCosmetic(false);
            QPainterPathStroker s(p);
            outline = s.createStroke(FXform.map(logical));
        } else {
            QPainterPathStroker s(FPen);
            outline = FXform.map(s.createStroke(logical));
        }
        // Winding fill keeps overlapping parts of the outline from cancelling each other.
        outline.setFillRule(Qt::WindingFill);
        FillWithBrush(outline, FPen.brush());
    }
};

// The area is normalized; the device owns its engine.
TCanvasPaintDevice::TCanvasPaintDevice(TCanvas* canvas, const TRect& area, bool clipToArea)
    : FCanvas(canvas), FArea(area.Normalized()), FClipToArea(clipToArea),
      FEngine(std::make_unique<TCanvasPaintEngine>(this))
{
}

TCanvasPaintDevice::~TCanvasPaintDevice() = default;

QPaintEngine* TCanvasPaintDevice::paintEngine() const
{
    return FEngine.get();
}

int TCanvasPaintDevice::metric(PaintDeviceMetric m) const
{
    switch (m) {
    // Sizes are at least one pixel.
    case PdmWidth: return std::max(1, FArea.Width());
    case PdmHeight: return std::max(1, FArea.Height());
    // Millimetres follow from the canvas's resolution: 960 px at 96 dpi is 254 mm.
    case PdmWidthMM: return std::max(1, int(std::lround(FArea.Width() * 25.4 / FCanvas->DpiX())));
    case PdmHeightMM: return std::max(1, int(std::lround(FArea.Height() * 25.4 / FCanvas->DpiY())));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX: return FCanvas->DpiX();
    case PdmDpiY:
    case PdmPhysicalDpiY: return FCanvas->DpiY();
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
}
