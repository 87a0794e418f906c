// The records that metafiles written by other programs use and that our own
// pages never hold: polypolygons, pattern brushes, raster operations of the
// pen, user-styled pens, gradients, small texts, regions and clip regions.
// They are drawn when a picture plays; a page replay leaves them to its
// Unsupported hook as before.

#include "platform/emf/Dib.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/GdiGeometry.h"
#include "platform/values/CodePage.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Pen raster operations run from 1 to 16; Rop2Color treats any value outside that range as copying
// the pen, and Play starts each replay at 13.
constexpr int R2_BLACK = 1;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;
// Compared with the pen style after masking with PS_STYLE_MASK; the type bits under PS_TYPE_MASK
// tell cosmetic pens (type zero) from others.
constexpr uint32_t PS_USERSTYLE = 7;
constexpr uint32_t PS_TYPE_MASK = 0x000F0000;
constexpr uint32_t PS_COSMETIC = 0x00000000;
constexpr uint32_t EMF_PLUS_SIGNATURE = 0x2B464D45;   // "EMF+"
constexpr uint32_t GRADIENT_FILL_RECT_H = 0;
constexpr uint32_t GRADIENT_FILL_RECT_V = 1;
constexpr uint32_t GRADIENT_FILL_TRIANGLE = 2;
// When this option is set, SmallTextOut reads one byte per character; otherwise it reads two.
constexpr uint32_t ETO_SMALL_CHARS = 0x0200;
// Bytes of the region header before its rectangles; the rectangle count sits at offset 8 inside
// it.
constexpr int kRgnDataHeaderSize = 32;

// What a raster operation of the pen leaves on a white page for a colour:
// the colour itself, its inverse, black or white (nullopt: nothing shows).
std::optional<COLORREF> Rop2Color(int rop2, COLORREF color)
{
    // Out-of-range operations leave the colour unchanged, as copying the pen would.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return color;
    // The operation's truth table over (pen bit, destination bit); the
    // destination is white, so each pen bit picks table bit 3 or bit 1.
    const int table = rop2 - 1;
    // Worked: 13 gives table 12 = 1100b, bit 3 set and bit 1 clear, so the colour itself; 4 gives
    // 0011b, so the inverse; 1 gives 0000b, so black; 11 gives 1010b, both set, so nothing shows
    // unless the operation is 16, which is white.
    const bool onSet = (table >> 3) & 1, onClear = (table >> 1) & 1;
    if (onSet && !onClear)
        return color;
    if (!onSet && onClear)
        return ~color & 0xFFFFFF;
    if (!onSet && !onClear)
        return 0;
    return rop2 == R2_WHITE ? std::optional<COLORREF>(0xFFFFFF) : std::nullopt;
}

// Rectangles of a RGNDATA structure at offset of the record.
std::vector<TRect> RegionRects(const TEmfRecord& r, int offset, uint32_t size)
{
    std::vector<TRect> rects;
    // A declared size shorter than the header yields no rectangles, which callers treat as nothing
    // to draw or an empty clip.
    if (size < uint32_t(kRgnDataHeaderSize))
        return rects;
    const uint32_t count = r.U32(offset + 8);
    const uint8_t* p = r.Block(int64_t(offset) + kRgnDataHeaderSize, count, 16);
    // The rectangles must fit inside the declared region size after the header: 16 bytes each, so
    // 3 rectangles need a size of at least 80.
    if (int64_t(count) * 16 > int64_t(size) - kRgnDataHeaderSize)
        r.Fail("region larger than its data");
    rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Each rectangle is four little-endian signed 32-bit values, passed to TRect in their
        // stored order.
        const auto v = [&](int k) { return int32_t(qFromLittleEndian<quint32>(p + 16 * i + 4 * k)); };
        rects.emplace_back(v(0), v(1), v(2), v(3));
    }
    return rects;
}

// The average colour of a bitmap, as a pattern brush looks from afar.
std::optional<COLORREF> AverageColor(const QImage& image)
{
    // A bitmap that does not decode gives no colour, so PatternBrush leaves the handle slot
    // untouched.
    if (image.isNull())
        return std::nullopt;
    uint64_t r = 0, g = 0, b = 0;
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
    }
    // Channel sums are divided by the pixel count and truncated: one pure red pixel and one black
    // pixel average to red 127.
    const uint64_t n = uint64_t(w) * h;
    // Packed with red in the low byte, green next and blue above, the COLORREF order.
    return COLORREF((r / n) | ((g / n) << 8) | ((b / n) << 16));
}

// Blends each channel linearly from a (t = 0) to b (t = 1), then rounds and clamps: black to white
// at t = 0.5 gives 127.5, rounded to 128, so 0x808080.
COLORREF Mix(COLORREF a, COLORREF b, double t)
{
    const auto channel = [&](int shift) {
        const double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

// A gradient vertex in logical coordinates, with channels scaled from the record's 16-bit values
// to 0..256 (0xFF00 becomes 255).
struct TGradientVertex
{
    QPointF Point;
    double Rgb[3];
};

// Rounds and clamps each channel to 0..255 and packs them red-lowest, so interpolated values that
// drift past 255 stay valid.
COLORREF VertexColor(const double rgb[3])
{
    const auto c = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    return c(rgb[0]) | (c(rgb[1]) << 8) | (c(rgb[2]) << 16);
}

} // namespace

// Counts every record that can paint, skipping the listed header, state, object and mapping
// records; Play reports a picture whose only content is EMF+ comments when this count stays zero.
void TEmfPlayer::NoteDrawing(uint32_t type)
{
    switch (type) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_GDICOMMENT:
    case EMR_SAVEDC:
    case EMR_RESTOREDC:
    case EMR_SETMAPMODE:
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_SETBKMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM:
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXTSELECTCLIPRGN:
    case EMR_SETICMMODE:
    case EMR_SETMITERLIMIT:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETLAYOUT:
    case EMR_MOVETOEX: return;
    default: ++FDrawingRecords;
    }
}

namespace {

// A pen or brush as the raster operation shows it: its colour changed, or
// its style null when nothing would show.
template <typename TLog>
TLog ShownWithRop2(int rop2, TLog object, uint32_t nullStyle)
{
    // When the operation shows nothing the style becomes the null one (PS_NULL or BS_NULL) and the
    // colour is kept; otherwise only the colour is replaced.
    const std::optional<COLORREF> color = Rop2Color(rop2, object.Color);
    if (!color)
        object.Style = nullStyle;
    else
        object.Color = *color;
    return object;
}

} // namespace

void TEmfPlayer::ApplyPen(const TLogPen& pen)
{
    // FPen keeps the pen as the record defined it, so a later SETROP2 or restore can derive the
    // shown pen again from the original colour.
    FPen = pen;
    AssignLogPen(*FTarget->Pen(), ShownWithRop2(FRop2, pen, PS_NULL));
    FTarget->Realize(csPenValid);
}

void TEmfPlayer::ApplyBrush(const TLogBrush& brush)
{
    // FBrush keeps the unaltered brush for the same reason as FPen.
    FBrush = brush;
    AssignLogBrush(*FTarget->Brush(), ShownWithRop2(FRop2, brush, BS_NULL));
    RealizeKeepingBackground(csBrushValid);
}

void TEmfPlayer::RealizeKeepingBackground(unsigned what)
{
    // A canvas gives text the background of a solid brush; a picture's texts
    // take the background mode and colour its own records set.
    if (!FPicture) {
        FTarget->Realize(what);
        return;
    }
    // Mode and colour are read before Realize and written back after it, so realizing a solid
    // brush cannot override the picture's own text background.
    const int mode = FTarget->BkMode();
    const COLORREF color = FTarget->BkColor();
    FTarget->Realize(what);
    FTarget->SetBkMode(mode);
    FTarget->SetBkColor(color);
}

// Handles the records only pictures play; returning true tells Dispatch to skip its shared switch,
// so these cases take precedence over the shared cases with the same record types.
bool TEmfPlayer::DispatchPictureRecord(const TEmfRecord& r)
{
    TCanvas& c = *FTarget;
    switch (r.Type) {
    case EMR_POLYPOLYGON: PolyPoly(r, false, true); return true;
    case EMR_POLYPOLYGON16: PolyPoly(r, true, true); return true;
    case EMR_POLYPOLYLINE: PolyPoly(r, false, false); return true;
    case EMR_POLYPOLYLINE16: PolyPoly(r, true, false); return true;
    case EMR_CLOSEFIGURE: c.CloseFigure(); return true;
    case EMR_EXTSELECTCLIPRGN: ClipRegion(r); return true;
    case EMR_OFFSETCLIPRGN: c.OffsetClipRgn(r.I32(8), r.I32(12)); return true;
    // The new operation changes how the current pen and brush show, so both are applied again from
    // their unaltered copies.
    case EMR_SETROP2:
        FRop2 = r.I32(8);
        ApplyPen(FPen);
        ApplyBrush(FBrush);
        return true;
    case EMR_CREATEDIBPATTERNBRUSHPT: PatternBrush(r, false); return true;
    case EMR_CREATEMONOBRUSH: PatternBrush(r, true); return true;
    // This replaces Dispatch's simpler extended-pen case for pictures, adding null brushes,
    // cosmetic widths and user styles.
    case EMR_EXTCREATEPEN: PutSlot(r.U32(8), ExtendedPen(r)); return true;
    case EMR_GRADIENTFILL: GradientFill(r); return true;
    case EMR_SMALLTEXTOUT: SmallTextOut(r); return true;
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN: RegionRecord(r); return true;
    case EMR_SCALEVIEWPORTEXTEX: c.ScaleViewportExtEx(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return true;
    case EMR_SCALEWINDOWEXTEX: c.ScaleWindowExtEx(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return true;
    case EMR_GDICOMMENT:
        // An EMF+ comment has at least 16 bytes, a data size of 4 or more at offset 8, and the
        // signature as its first data word at offset 12.
        if (r.Size >= 16 && r.U32(8) >= 4 && r.U32(12) == EMF_PLUS_SIGNATURE)
            ++FEmfPlusRecords;
        return true;
    default: return false;
    }
}

void TEmfPlayer::PolyPoly(const TEmfRecord& r, bool small, bool polygon)
{
    // Layout: polygon count at 24, total point count at 28, per-polygon counts from 32, then the
    // points as 16-bit or 32-bit pairs.
    const uint32_t polys = r.U32(24);
    const uint32_t total = r.U32(28);
    const uint8_t* counts = r.Block(32, polys, 4);
    const uint8_t* p = r.Block(32 + int64_t(polys) * 4, total, small ? 4 : 8);
    TCanvas& c = *FTarget;
    // Several polygons fill as one path, so that inner ones cut holes.
    const bool asPath = polygon && !c.InPath();
    if (asPath)
        c.BeginPath();
    uint32_t at = 0;
    for (uint32_t i = 0; i < polys; ++i) {
        const uint32_t n = qFromLittleEndian<quint32>(counts + 4 * i);
        // Written as a subtraction so the check cannot overflow, since at never exceeds total:
        // with 10 points, 7 used and a count of 4, 4 > 3 fails.
        if (n > total - at)
            r.Fail("point counts beyond the points");
        // FPoints is reused as the buffer for every polygon and resized to its count.
        FPoints.resize(n);
        for (uint32_t k = 0; k < n; ++k, ++at) {
            int x, y;
            if (small) {
                x = int16_t(qFromLittleEndian<quint16>(p + 4 * at));
                y = int16_t(qFromLittleEndian<quint16>(p + 4 * at + 2));
            } else {
                x = int32_t(qFromLittleEndian<quint32>(p + 8 * at));
                y = int32_t(qFromLittleEndian<quint32>(p + 8 * at + 4));
            }
            FPoints[k] = TPoint(MapX(x), MapY(y));
        }
        if (polygon)
            c.Polygon(FPoints.data(), int(n));
        else
            c.Polyline(FPoints.data(), int(n));
    }
    if (asPath)
        c.StrokeAndFillPath();
}

void TEmfPlayer::PatternBrush(const TEmfRecord& r, bool mono)
{
    // The pattern is shown as its average colour: canvases fill with solid
    // colours and hatches only.
    const uint32_t usage = r.U32(12);
    // The record holds the usage at 12 and the offsets and sizes of the bitmap info and bits from
    // 16 to 28.
    const uint32_t offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
    const QImage image = DibToImage(r.Block(offBmi, cbBmi, 1), int(cbBmi), r.Block(offBits, cbBits, 1), int(cbBits),
                                    mono ? DIB_RGB_COLORS : usage);
    std::optional<COLORREF> color = AverageColor(image);
    if (!color)
        return;
    if (mono) {
        // Clear bits take the text colour, set ones the background colour.
        const double set = (((*color) & 0xFF) + ((*color >> 8) & 0xFF) + ((*color >> 16) & 0xFF)) / (3 * 255.0);
        color = Mix(FTextColor, FBkColor, set);
    }
    // The slot receives a solid brush in the average colour, replacing whatever it held.
    PutSlot(r.U32(8), TLogBrush{BS_SOLID, *color, 0});
}

TLogPen TEmfPlayer::ExtendedPen(const TEmfRecord& r)
{
    TLogPen pen;
    // The pen style and type share the word at offset 28; the width is at 32, the brush style at
    // 36 and the colour at 40.
    const uint32_t style = r.U32(28);
    pen.Style = style & PS_STYLE_MASK;
    pen.Width = int(std::min<uint32_t>(r.U32(32), INT32_MAX));
    pen.Color = r.U32(40) & 0xFFFFFF;
    if (r.U32(36) == BS_NULL)
        pen.Style = PS_NULL;
    // A cosmetic pen is one pixel wide whatever the transform: width 0.
    if ((style & PS_TYPE_MASK) == PS_COSMETIC)
        pen.Width = 0;
    // The dash entry count is at 48 and the entries follow from 52. With width 3 and two entries
    // whose first is 4, 4 ≤ 6 picks dots; with four or five entries, dash-dot.
    if (pen.Style == PS_USERSTYLE) {
        // The nearest stock pattern: dots for short dashes, dash-dot and
        // dash-dot-dot by the number of gaps.
        const uint32_t entries = r.U32(48);
        const uint8_t* e = r.Block(52, entries, 4);
        const int width = std::max(1, pen.Width);
        if (entries < 2) {
            pen.Style = PS_SOLID;
        } else if (entries >= 6) {
            pen.Style = PS_DASHDOTDOT;
        } else if (entries >= 4) {
            pen.Style = PS_DASHDOT;
        } else {
            const uint32_t on = qFromLittleEndian<quint32>(e);
            pen.Style = on <= uint32_t(2 * width) ? PS_DOT : PS_DASH;
        }
    }
    return CreatedPen(pen, true);
}

void TEmfPlayer::GradientFill(const TEmfRecord& r)
{
    // Vertex count at 24, shape count at 28 and mode at 32; vertices start at 36, 16 bytes each:
    // x, y, then 16-bit red, green and blue.
    const uint32_t nVer = r.U32(24), nTri = r.U32(28), mode = r.U32(32);
    const uint8_t* v = r.Block(36, nVer, 16);
    const int64_t shapesAt = 36 + int64_t(nVer) * 16;
    const bool rects = mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V;
    // Other modes return before any shape data is read.
    if (!rects && mode != GRADIENT_FILL_TRIANGLE)
        return;
    // Rectangle shapes hold two vertex indices (8 bytes) and triangles three (12 bytes).
    const uint8_t* g = r.Block(shapesAt, nTri, rects ? 8 : 12);
    std::vector<TGradientVertex> vertices(nVer);
    for (uint32_t i = 0; i < nVer; ++i) {
        const uint8_t* q = v + 16 * i;
        vertices[i].Point = QPointF(int32_t(qFromLittleEndian<quint32>(q)), int32_t(qFromLittleEndian<quint32>(q + 4)));
        for (int k = 0; k < 3; ++k)
            vertices[i].Rgb[k] = qFromLittleEndian<quint16>(q + 8 + 2 * k) / 256.0;
    }
    TCanvas& c = *FTarget;
    // The null pen and solid brush hold only until the RestoreDC at the end, so the picture's own
    // pen and brush return afterwards.
    const int level = c.SaveDC();
    c.Pen()->SetStyle(psClear);
    c.Brush()->SetStyle(bsSolid);
    const auto fill = [&](const std::vector<TPoint>& points, const double rgb[3]) {
        // The raster operation is applied to every band and triangle; when it shows nothing, that
        // piece is skipped.
        const std::optional<COLORREF> color = Rop2Color(FRop2, VertexColor(rgb));
        if (!color)
            return;
        c.Brush()->SetColor(TColor(*color));
        c.Polygon(points);
    };
    for (uint32_t i = 0; i < nTri; ++i) {
        const auto index = [&](int k) {
            const uint32_t n = qFromLittleEndian<quint32>(g + (rects ? 8 : 12) * i + 4 * k);
            // Any index at or beyond the vertex count is reported through Fail before the vertex
            // array is indexed with it.
            if (n >= nVer)
                r.Fail("vertex index outside the vertices");
            return n;
        };
        if (rects) {
            const TGradientVertex& a = vertices[index(0)];
            const TGradientVertex& b = vertices[index(1)];
            const bool horizontal = mode == GRADIENT_FILL_RECT_H;
            const double from = horizontal ? a.Point.x() : a.Point.y();
            const double to = horizontal ? b.Point.x() : b.Point.y();
            // About one band per two logical units, from 1 to 128: a span from 0 to 100 gives 50
            // bands, band s covering round(2s) to round(2s + 2) and coloured at t = (s + 0.5) /
            // 50.
            const int steps = std::clamp(int(std::abs(to - from)) / 2, 1, 128);
            for (int s = 0; s < steps; ++s) {
                const double t = (s + 0.5) / steps;
                double rgb[3];
                for (int k = 0; k < 3; ++k)
                    rgb[k] = a.Rgb[k] + (b.Rgb[k] - a.Rgb[k]) * t;
                const int p0 = int(std::lround(from + (to - from) * s / steps));
                const int p1 = int(std::lround(from + (to - from) * (s + 1) / steps));
                std::vector<TPoint> band;
                if (horizontal)
                    band = {MapPt(TPoint(p0, int(a.Point.y()))), MapPt(TPoint(p1, int(a.Point.y()))),
                            MapPt(TPoint(p1, int(b.Point.y()))), MapPt(TPoint(p0, int(b.Point.y())))};
                else
                    band = {MapPt(TPoint(int(a.Point.x()), p0)), MapPt(TPoint(int(b.Point.x()), p0)),
                            MapPt(TPoint(int(b.Point.x()), p1)), MapPt(TPoint(int(a.Point.x()), p1))};
                fill(band, rgb);
            }
        } else {
            // Triangles split three times into 64, each in the colour at its centre.
            const TGradientVertex* t[3] = {&vertices[index(0)], &vertices[index(1)], &vertices[index(2)]};
            // Eight divisions per side: row i holds 8 − i upright triangles and 7 − i inverted
            // ones, 36 + 28 = 64 in all.
            constexpr int n = 8;
            const auto at = [&](double u, double w) {
                const double l = 1 - u - w;
                // Barycentric point: u weights the second vertex, w the third, and the rest goes
                // to the first.
                return QPointF(t[0]->Point * l + t[1]->Point * u + t[2]->Point * w);
            };
            const auto colorAt = [&](double u, double w, double rgb[3]) {
                const double l = 1 - u - w;
                for (int k = 0; k < 3; ++k)
                    rgb[k] = t[0]->Rgb[k] * l + t[1]->Rgb[k] * u + t[2]->Rgb[k] * w;
            };
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n - i; ++j)
                    for (int up = 0; up < (j < n - i - 1 ? 2 : 1); ++up) {
                        QPointF p[3];
                        double cu, cw;
                        if (up == 0) {
                            p[0] = at(double(i) / n, double(j) / n);
                            p[1] = at(double(i + 1) / n, double(j) / n);
                            p[2] = at(double(i) / n, double(j + 1) / n);
                            // The centroid of the upright triangle with corners (i, j), (i + 1, j)
                            // and (i, j + 1) in units of 1/n.
                            cu = (i + 1.0 / 3) / n;
                            cw = (j + 1.0 / 3) / n;
                        } else {
                            p[0] = at(double(i + 1) / n, double(j) / n);
                            p[1] = at(double(i + 1) / n, double(j + 1) / n);
                            p[2] = at(double(i) / n, double(j + 1) / n);
                            // The centroid of the inverted triangle with corners (i + 1, j), (i +
                            // 1, j + 1) and (i, j + 1).
                            cu = (i + 2.0 / 3) / n;
                            cw = (j + 2.0 / 3) / n;
                        }
                        double rgb[3];
                        colorAt(cu, cw, rgb);
                        fill({MapPt(RoundPoint(p[0])), MapPt(RoundPoint(p[1])), MapPt(RoundPoint(p[2]))}, rgb);
                    }
        }
    }
    c.RestoreDC(level);
}

void TEmfPlayer::SmallTextOut(const TEmfRecord& r)
{
    // The reference point is at 8, the character count at 16 and the options at 20; an optional
    // 16-byte rectangle starts at 36, with the text after it or in its place.
    const TPoint ref(r.I32(8), r.I32(12));
    const uint32_t n = r.U32(16);
    const uint32_t options = r.U32(20);
    const bool hasRect = !(options & ETO_NO_RECT);
    const int textAt = hasRect ? 52 : 36;
    if (n == 0)
        return;
    QString text;
    if (options & ETO_SMALL_CHARS) {
        const uint8_t* s = r.Block(textAt, n, 1);
        text = DecodeAnsi(QByteArray(reinterpret_cast<const char*>(s), qsizetype(n)));
    } else {
        const uint8_t* s = r.Block(textAt, n, 2);
        text.resize(qsizetype(n));
        for (uint32_t i = 0; i < n; ++i)
            text[qsizetype(i)] = QChar(char16_t(qFromLittleEndian<quint16>(s + 2 * i)));
    }
    // The two layout flags describe the record itself and are removed before the options reach the
    // canvas.
    const uint32_t drawOptions = options & ~(ETO_NO_RECT | ETO_SMALL_CHARS);
    const TRect rect = hasRect ? MapRect(r.Rect(36)) : TRect();
    // The rectangle is passed only when the options clip or fill with it; no advances are given,
    // so the font's own spacing applies.
    const bool useRect = hasRect && (drawOptions & (ETO_CLIPPED | ETO_OPAQUE));
    std::vector<int> dx;
    DrawText(MapPt(ref), drawOptions, useRect ? &rect : nullptr, text, dx);
}

void TEmfPlayer::RegionRecord(const TEmfRecord& r)
{
    // Regions of the fill records are in logical units.
    TCanvas& c = *FTarget;
    // Region size at 24. The region data starts at 28 for PAINTRGN, at 32 for FILLRGN (brush index
    // at 28), and at 40 for FRAMERGN (brush at 28, stroke width and height at 32 and 36).
    const uint32_t cbRgnData = r.U32(24);
    int dataAt = 28;
    std::optional<TLogBrush> brush;
    TSize stroke;
    if (r.Type == EMR_FILLRGN || r.Type == EMR_FRAMERGN) {
        const uint32_t ih = r.U32(28);
        dataAt = r.Type == EMR_FILLRGN ? 32 : 40;
        if (r.Type == EMR_FRAMERGN)
            stroke = TSize{r.I32(32), r.I32(36)};
        // Only stock brushes from white to black are accepted; any other stock object or a slot
        // that holds no brush leaves the record undrawn.
        if (ih & ENHMETA_STOCK_OBJECT) {
            const int stock = int(ih & ~ENHMETA_STOCK_OBJECT);
            if (stock >= WHITE_BRUSH && stock <= BLACK_BRUSH)
                brush = TLogBrush{BS_SOLID, StockBrushColor(stock), 0};
        } else if (ih < FHandles.size()) {
            if (const auto* b = std::get_if<TLogBrush>(&FHandles[ih]))
                brush = *b;
        }
        if (!brush)
            return;
    } else if (r.Type == EMR_INVERTRGN) {
        return;   // inverting what lies below cannot be recorded as vectors
    }
    const std::vector<TRect> rects = RegionRects(r, dataAt, cbRgnData);
    if (rects.empty())
        return;
    // Copies are taken before ApplyBrush overwrites FBrush, so both can be applied again at the
    // end.
    const TLogPen pen = FPen;
    const TLogBrush current = FBrush;
    const int level = c.SaveDC();
    // PAINTRGN has no brush of its own and fills with the current one.
    if (brush)
        ApplyBrush(*brush);
    if (r.Type == EMR_FRAMERGN) {
        // The region's outline, drawn with a pen of the brush's colour.
        const std::optional<COLORREF> color = Rop2Color(FRop2, brush->Color);
        if (color) {
            c.Pen()->SetColor(TColor(*color));
            c.Pen()->SetStyle(psSolid);
            // At least one unit wide; the larger of the two stroke sizes sets the width.
            c.Pen()->SetWidth(std::max(1, std::max(stroke.cx, stroke.cy)));
            std::vector<TPoint> points;
            // The rectangles are merged first, so shared inner edges are not stroked.
            for (const QPolygon& poly : gdigeom::RegionOutline(gdigeom::UnionOfRects(rects))) {
                points.clear();
                for (const QPoint& q : poly)
                    points.push_back(MapPt(TPoint(q.x(), q.y())));
                c.Polyline(points);
            }
        }
    } else {
        for (const TRect& rect : rects)
            c.FillRect(MapRect(rect));
    }
    // Restoring the canvas alone does not restore FPen and FBrush, so both are applied again.
    c.RestoreDC(level);
    ApplyPen(pen);
    ApplyBrush(current);
}

void TEmfPlayer::ClipRegion(const TEmfRecord& r)
{
    // Size at 8, mode at 12 and region data from 16; a zero size selects by mode alone, with no
    // region.
    const uint32_t cbRgnData = r.U32(8);
    const int mode = r.I32(12);
    if (cbRgnData == 0) {
        FTarget->ExtSelectClipRgn(mode);
        return;
    }
    // Clip regions are in the reference device's pixels.
    FTarget->SelectClipRegion(RegionRects(r, 16, cbRgnData), mode);
}
