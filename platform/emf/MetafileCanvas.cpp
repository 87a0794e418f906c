#include "platform/emf/MetafileCanvas.h"

#include "platform/emf/GdiGeometry.h"
#include "platform/emf/Metafile.h"

#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr size_t kMaxLiveObjects = 48;

bool Fits16(const TPoint* pts, int n)
{
    for (int i = 0; i < n; ++i)
        if (pts[i].x() < -32768 || pts[i].x() > 32767 || pts[i].y() < -32768 || pts[i].y() > 32767)
            return false;
    return true;
}

// The inclusive box a blit covers on the page, whichever way its extents
// point, clamped to what a record can hold.
struct TBlitDestBox {
    int L, T, R, B;
};

TBlitDestBox BlitDestBox(const TDibBlit& b)
{
    const int64_t x2 = int64_t(b.XDest) + b.CXDest, y2 = int64_t(b.YDest) + b.CYDest;
    return {int(std::clamp<int64_t>(std::min<int64_t>(b.XDest, x2), INT32_MIN, INT32_MAX)),
            int(std::clamp<int64_t>(std::min<int64_t>(b.YDest, y2), INT32_MIN, INT32_MAX)),
            int(std::clamp<int64_t>(std::max<int64_t>(b.XDest, x2) - 1, INT32_MIN, INT32_MAX)),
            int(std::clamp<int64_t>(std::max<int64_t>(b.YDest, y2) - 1, INT32_MIN, INT32_MAX))};
}
// The header and the bits after a blit record's fixed part, the bits at the
// header's padded end.
void PutDibPayload(uint8_t* p, size_t fixedSize, uint32_t infoBytes, const TDibBlit& b)
{
    if (b.InfoSize > 0)
        std::memcpy(p + fixedSize, b.Info, size_t(b.InfoSize));
    if (b.BitsSize > 0)
        std::memcpy(p + fixedSize + infoBytes, b.Bits, size_t(b.BitsSize));
}
} // namespace

const ClassInfo& TMetafileCanvas::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TMetafileCanvas, TCanvas>(QStringLiteral("TMetafileCanvas")).BuildAbstract();
    return info;
}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, int dpiX, int dpiY) : FMetafile(metafile)
{
    SetResolution(dpiX, dpiY);
}

TMetafileCanvas::~TMetafileCanvas()
{
    Finish();
}

void TMetafileCanvas::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    if (FInPath)
        FWriter.Begin(EMR_ABORTPATH, 8);
    const TSize size{FMetafile ? FMetafile->Width() : 0, FMetafile ? FMetafile->Height() : 0};
    QByteArray bytes = FWriter.Finish(size, DpiX(), DpiY());
    if (FMetafile)
        FMetafile->SetRecorded(std::move(bytes));
}

TRect TMetafileCanvas::DeviceArea() const
{
    return TRect(0, 0, FMetafile ? FMetafile->Width() : 0, FMetafile ? FMetafile->Height() : 0);
}

// ---- objects ---------------------------------------------------------------------------

void TMetafileCanvas::WriteCreate(const TObj& o)
{
    switch (o.Kind) {
    case okPen: {
        uint8_t* p = FWriter.Begin(EMR_CREATEPEN, 28);
        TEmfWriter::Put32(p + 8, o.Handle);
        TEmfWriter::Put32(p + 12, o.Pen.Style);
        TEmfWriter::PutI32(p + 16, o.Pen.Width);
        TEmfWriter::PutI32(p + 20, 0);
        TEmfWriter::Put32(p + 24, o.Pen.Color);
        break;
    }
    case okBrush: {
        uint8_t* p = FWriter.Begin(EMR_CREATEBRUSHINDIRECT, 24);
        TEmfWriter::Put32(p + 8, o.Handle);
        TEmfWriter::Put32(p + 12, o.Brush.Style);
        TEmfWriter::Put32(p + 16, o.Brush.Color);
        TEmfWriter::Put32(p + 20, o.Brush.Hatch);
        break;
    }
    case okFont: {
        uint8_t* p = FWriter.Begin(EMR_EXTCREATEFONTINDIRECTW, 12 + kLogFontPanoseSize);
        TEmfWriter::Put32(p + 8, o.Handle);
        WriteLogFontW(p + 12, o.Font);
        break;
    }
    }
    FWriter.NoteHandle(o.Handle);
}

uint32_t TMetafileCanvas::Acquire(TObjKind kind, const TLogPen* pen, const TLogBrush* brush, const TLogFont* font)
{
    ++FTick;
    for (TObj& o : FObjects) {
        if (o.Kind != kind)
            continue;
        const bool same = kind == okPen ? o.Pen == *pen : kind == okBrush ? o.Brush == *brush : o.Font == *font;
        if (same) {
            o.LastUse = FTick;
            return o.Handle;
        }
    }
    if (FObjects.size() >= kMaxLiveObjects) {
        // Delete the least recently used object that is not selected.
        auto victim = FObjects.end();
        for (auto it = FObjects.begin(); it != FObjects.end(); ++it) {
            if (it->Handle == FSelected[it->Kind])
                continue;
            if (victim == FObjects.end() || it->LastUse < victim->LastUse)
                victim = it;
        }
        if (victim != FObjects.end()) {
            SimpleRecord(EMR_DELETEOBJECT, victim->Handle);
            FFreeHandles.push_back(victim->Handle);
            FObjects.erase(victim);
        }
    }
    TObj o;
    o.Kind = kind;
    if (!FFreeHandles.empty()) {
        o.Handle = FFreeHandles.back();
        FFreeHandles.pop_back();
    } else {
        o.Handle = FNextHandle++;
    }
    o.LastUse = FTick;
    if (pen)
        o.Pen = *pen;
    if (brush)
        o.Brush = *brush;
    if (font)
        o.Font = *font;
    WriteCreate(o);
    FObjects.push_back(std::move(o));
    return FObjects.back().Handle;
}

void TMetafileCanvas::Select(TObjKind kind, uint32_t handle)
{
    if (FSelected[kind] == handle)
        return;
    SimpleRecord(EMR_SELECTOBJECT, handle);
    FSelected[kind] = handle;
}

void TMetafileCanvas::DevSelectPen(const TLogPen& pen)
{
    FPenWidth = std::max(1, pen.Width);
    FPenNull = (pen.Style & PS_STYLE_MASK) == PS_NULL;
    if (FFinished)
        return;
    Select(okPen, Acquire(okPen, &pen, nullptr, nullptr));
}

void TMetafileCanvas::DevSelectBrush(const TLogBrush& brush)
{
    if (FFinished)
        return;
    Select(okBrush, Acquire(okBrush, nullptr, &brush, nullptr));
}

void TMetafileCanvas::DevSelectFont(const TLogFont& font, const std::shared_ptr<const TFontMetrics>& metrics)
{
    FFontMetrics = metrics;
    FEscapement = font.Escapement;
    if (FFinished)
        return;
    Select(okFont, Acquire(okFont, nullptr, nullptr, &font));
}

// ---- state -------------------------------------------------------------------------------

void TMetafileCanvas::SimpleRecord(uint32_t type, uint32_t value)
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(type, 12);
    TEmfWriter::Put32(p + 8, value);
}

void TMetafileCanvas::DevSetTextColor(COLORREF color)
{
    SimpleRecord(EMR_SETTEXTCOLOR, color);
}

void TMetafileCanvas::DevSetBkColor(COLORREF color)
{
    SimpleRecord(EMR_SETBKCOLOR, color);
}

void TMetafileCanvas::DevSetBkMode(int mode)
{
    SimpleRecord(EMR_SETBKMODE, uint32_t(mode));
}

void TMetafileCanvas::DevSetTextAlign(uint32_t align)
{
    FTextAlign = align;
    SimpleRecord(EMR_SETTEXTALIGN, align);
}

void TMetafileCanvas::DevSetPolyFillMode(int mode)
{
    SimpleRecord(EMR_SETPOLYFILLMODE, uint32_t(mode));
}

void TMetafileCanvas::DevSetArcDirection(int direction)
{
    FArcDirection = direction;
    SimpleRecord(EMR_SETARCDIRECTION, uint32_t(direction));
}

void TMetafileCanvas::DevSetStretchBltMode(int mode)
{
    SimpleRecord(EMR_SETSTRETCHBLTMODE, uint32_t(mode));
}

// ---- bounds ------------------------------------------------------------------------------

void TMetafileCanvas::DrawBounds(int l, int t, int r, int b, bool stroke)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (FInPath) {
        if (!FPathHasBounds) {
            FPathL = l;
            FPathT = t;
            FPathR = r;
            FPathB = b;
            FPathHasBounds = true;
        } else {
            FPathL = std::min(FPathL, l);
            FPathT = std::min(FPathT, t);
            FPathR = std::max(FPathR, r);
            FPathB = std::max(FPathB, b);
        }
        return;
    }
    if (stroke && !FPenNull && FPenWidth > 1) {
        const int half = FPenWidth / 2;
        l = l > INT32_MIN + half ? l - half : l;
        t = t > INT32_MIN + half ? t - half : t;
        r = r < INT32_MAX - half ? r + half : r;
        b = b < INT32_MAX - half ? b + half : b;
    }
    FWriter.AddBounds(l, t, r, b);
}

void TMetafileCanvas::PointsBounds(const TPoint* pts, int n, int& l, int& t, int& r, int& b) const
{
    l = r = pts[0].x();
    t = b = pts[0].y();
    for (int i = 1; i < n; ++i) {
        l = std::min(l, pts[i].x());
        r = std::max(r, pts[i].x());
        t = std::min(t, pts[i].y());
        b = std::max(b, pts[i].y());
    }
}

// ---- drawing -----------------------------------------------------------------------------

void TMetafileCanvas::DevMoveTo(const TPoint& p)
{
    FCp = p;
    if (FFinished)
        return;
    uint8_t* r = FWriter.Begin(EMR_MOVETOEX, 16);
    TEmfWriter::PutI32(r + 8, p.x());
    TEmfWriter::PutI32(r + 12, p.y());
}

void TMetafileCanvas::DevLineTo(const TPoint& p)
{
    if (FFinished)
        return;
    uint8_t* r = FWriter.Begin(EMR_LINETO, 16);
    TEmfWriter::PutI32(r + 8, p.x());
    TEmfWriter::PutI32(r + 12, p.y());
    DrawBounds(FCp.x(), FCp.y(), p.x(), p.y(), true);
    FCp = p;
}

void TMetafileCanvas::DevPoly(TPolyKind kind, const TPoint* pts, int n)
{
    if (FFinished || n <= 0)
        return;
    static const uint32_t types32[] = {EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIER, EMR_POLYBEZIERTO, EMR_POLYLINETO};
    static const uint32_t types16[] = {EMR_POLYGON16, EMR_POLYLINE16, EMR_POLYBEZIER16, EMR_POLYBEZIERTO16,
                                       EMR_POLYLINETO16};
    int l, t, r, b;
    PointsBounds(pts, n, l, t, r, b);
    if (kind == pkPolyBezierTo || kind == pkPolylineTo) {
        l = std::min(l, FCp.x());
        r = std::max(r, FCp.x());
        t = std::min(t, FCp.y());
        b = std::max(b, FCp.y());
    }
    const bool small = Fits16(pts, n);
    const uint32_t size = 28 + uint32_t(n) * (small ? 4u : 8u);
    uint8_t* p = FWriter.Begin(small ? types16[kind] : types32[kind], size);
    TEmfWriter::PutRect(p + 8, l, t, r, b);
    TEmfWriter::Put32(p + 24, uint32_t(n));
    uint8_t* q = p + 28;
    for (int i = 0; i < n; ++i) {
        if (small) {
            TEmfWriter::Put16(q, uint16_t(int16_t(pts[i].x())));
            TEmfWriter::Put16(q + 2, uint16_t(int16_t(pts[i].y())));
            q += 4;
        } else {
            TEmfWriter::PutI32(q, pts[i].x());
            TEmfWriter::PutI32(q + 4, pts[i].y());
            q += 8;
        }
    }
    DrawBounds(l, t, r, b, true);
    if (kind == pkPolyBezierTo || kind == pkPolylineTo)
        FCp = pts[n - 1];
}

void TMetafileCanvas::RectRecord(uint32_t type, const TRect& r)
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(type, 24);
    TEmfWriter::PutRect(p + 8, r.Left, r.Top, r.Right, r.Bottom);
}

void TMetafileCanvas::ShapeBounds(const TRect& box)
{
    DrawBounds(box.Left, box.Top, SatAdd(box.Right, -1), SatAdd(box.Bottom, -1), true);
}

void TMetafileCanvas::DevRectangle(const TRect& box)
{
    if (FFinished)
        return;
    RectRecord(EMR_RECTANGLE, box);
    ShapeBounds(box);
}

void TMetafileCanvas::DevEllipse(const TRect& box)
{
    if (FFinished)
        return;
    RectRecord(EMR_ELLIPSE, box);
    ShapeBounds(box);
}

void TMetafileCanvas::DevRoundRect(const TRect& box, const TSize& corner)
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(EMR_ROUNDRECT, 32);
    TEmfWriter::PutRect(p + 8, box.Left, box.Top, box.Right, box.Bottom);
    TEmfWriter::PutI32(p + 24, corner.cx);
    TEmfWriter::PutI32(p + 28, corner.cy);
    ShapeBounds(box);
}

void TMetafileCanvas::DevArc(TArcKind kind, const TRect& box, const TPoint& start, const TPoint& end)
{
    if (FFinished)
        return;
    static const uint32_t types[] = {EMR_ARC, EMR_CHORD, EMR_PIE, EMR_ARCTO};
    uint8_t* p = FWriter.Begin(types[kind], 40);
    TEmfWriter::PutRect(p + 8, box.Left, box.Top, box.Right, box.Bottom);
    TEmfWriter::PutI32(p + 24, start.x());
    TEmfWriter::PutI32(p + 28, start.y());
    TEmfWriter::PutI32(p + 32, end.x());
    TEmfWriter::PutI32(p + 36, end.y());
    int l = box.Left, t = box.Top, r = SatAdd(box.Right, -1), b = SatAdd(box.Bottom, -1);
    if (kind == akArcTo) {
        l = std::min(l, FCp.x());
        t = std::min(t, FCp.y());
        r = std::max(r, FCp.x());
        b = std::max(b, FCp.y());
    }
    DrawBounds(l, t, r, b, true);
    if (kind == akArcTo) {
        const gdigeom::TArc arc = gdigeom::ArcOf(gdigeom::Box(box, true), gdigeom::Pt(start, true),
                                                 gdigeom::Pt(end, true), FArcDirection);
        FCp = TPoint(RoundCoord(arc.EndPoint.x() - 0.5), RoundCoord(arc.EndPoint.y() - 0.5));
    }
}

void TMetafileCanvas::DevAngleArc(const TPoint& c, int radius, float startAngle, float sweepAngle)
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(EMR_ANGLEARC, 28);
    TEmfWriter::PutI32(p + 8, c.x());
    TEmfWriter::PutI32(p + 12, c.y());
    TEmfWriter::Put32(p + 16, uint32_t(radius));
    TEmfWriter::PutFloat(p + 20, startAngle);
    TEmfWriter::PutFloat(p + 24, sweepAngle);
    const int64_t r = std::abs(int64_t(radius));
    auto clampI = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    DrawBounds(clampI(std::min<int64_t>(c.x() - r, FCp.x())), clampI(std::min<int64_t>(c.y() - r, FCp.y())),
               clampI(std::max<int64_t>(c.x() + r, FCp.x())), clampI(std::max<int64_t>(c.y() + r, FCp.y())), true);
    QPointF end;
    gdigeom::AngleArcPath(QPointF(c), radius, startAngle, sweepAngle, QPointF(FCp), &end);
    FCp = RoundPoint(end);
}

void TMetafileCanvas::DevSetPixel(const TPoint& pt, COLORREF color)
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(EMR_SETPIXELV, 20);
    TEmfWriter::PutI32(p + 8, pt.x());
    TEmfWriter::PutI32(p + 12, pt.y());
    TEmfWriter::Put32(p + 16, color);
    DrawBounds(pt.x(), pt.y(), pt.x(), pt.y(), false);
}

void TMetafileCanvas::DevFloodFill(const TPoint& pt, COLORREF color, int type)
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(EMR_EXTFLOODFILL, 24);
    TEmfWriter::PutI32(p + 8, pt.x());
    TEmfWriter::PutI32(p + 12, pt.y());
    TEmfWriter::Put32(p + 16, color);
    TEmfWriter::Put32(p + 20, uint32_t(type));
    const TRect a = DeviceArea();
    DrawBounds(a.Left, a.Top, a.Right - 1, a.Bottom - 1, false);
}

bool TMetafileCanvas::DevTextReach(int64_t& low, int64_t& high) const
{
    return LongRunReach(low, high);
}

bool TMetafileCanvas::LongRunReach(int64_t& low, int64_t& high) const
{
    // Level runs only, placed by their reference point: a turned run or one
    // moving the current position is kept whole.
    if (FEscapement != 0 || (FTextAlign & TA_UPDATECP))
        return false;
    const TRect area = DeviceArea();
    if (area.Width() <= 0)
        return false;
    // A page width on either side: text a replay hook lengthens or shortens
    // ("[PageCount]") moves by far less than that.
    const int64_t em = FFontMetrics ? std::max(1, FFontMetrics->Ascent() + FFontMetrics->Descent()) : 1;
    low = int64_t(area.Left) - area.Width() - 4 * em;
    high = int64_t(area.Right) + area.Width() + 4 * em;
    return true;
}

bool TMetafileCanvas::TrimLongRun(TPoint& ref, QStringView& text, const int*& dx) const
{
    // Runs with vertical advances are kept whole (not called for them).
    const int n = int(text.size());
    int64_t low = 0, high = 0;
    if (n <= kLongTextRun || !LongRunReach(low, high))
        return false;
    int64_t width = 0;
    for (int i = 0; i < n; ++i)
        width += dx[i];
    const uint32_t h = FTextAlign & TA_HORZMASK;
    const int64_t start = ref.x() + (h == TA_RIGHT ? -width : h == TA_CENTER ? -(width / 2) : 0);
    int first = -1, last = -1;
    int64_t x = start, firstX = start;
    for (int i = 0; i < n; ++i) {
        if (x >= low && x <= high) {
            if (first < 0) {
                first = i;
                firstX = x;
            }
            last = i;
        }
        x += dx[i];
    }
    if (first < 0) {
        // Nothing near the page: one character keeps the record's place.
        first = last = 0;
        firstX = start;
    }
    if (first > 0 && QChar::isLowSurrogate(text[first].unicode())) {
        --first;
        firstX -= dx[first];
    }
    if (last + 1 < n && QChar::isLowSurrogate(text[last + 1].unicode()))
        ++last;
    if (first == 0 && last == n - 1)
        return false;
    int64_t kept = 0;
    for (int i = first; i <= last; ++i)
        kept += dx[i];
    const int64_t refX = h == TA_RIGHT ? firstX + kept : h == TA_CENTER ? firstX + kept / 2 : firstX;
    ref = TPoint(int(std::clamp<int64_t>(refX, INT_MIN / 2, INT_MAX / 2)), ref.y());
    text = text.mid(first, last - first + 1);
    dx += first;
    return true;
}

void TMetafileCanvas::DevExtTextOut(const TPoint& refIn, uint32_t options, const TRect* rect, QStringView textIn,
                                    const int* dxIn)
{
    if (FFinished)
        return;
    TPoint ref = refIn;
    QStringView text = textIn;
    const int* dx = dxIn;
    // A run far longer than the page (a caption of megabytes) is recorded
    // with the characters that can reach the page only: the rest would cost
    // six bytes a character in every copy of the page and show nowhere.
    if (!(options & ETO_PDY))
        TrimLongRun(ref, text, dx);
    const int n = int(text.size());
    const bool pdy = (options & ETO_PDY) != 0;
    const int dxCount = pdy ? 2 * n : n;
    const uint32_t strBytes = (uint32_t(n) * 2 + 3u) & ~3u;
    const uint32_t size = uint32_t(kEmrExtTextOutFixedSize) + strBytes + uint32_t(dxCount) * 4u;
    uint8_t* p = FWriter.Begin(EMR_EXTTEXTOUTW, size);

    // The text's box around the reference point, turned with the escapement.
    int64_t width = 0;
    for (int i = 0; i < n; ++i)
        width += dx[pdy ? 2 * i : i];
    const int ascent = FFontMetrics ? FFontMetrics->Ascent() : 0;
    const int descent = FFontMetrics ? FFontMetrics->Descent() : 0;
    const uint32_t h = FTextAlign & TA_HORZMASK, v = FTextAlign & TA_VERTMASK;
    const TPoint origin = (FTextAlign & TA_UPDATECP) ? FCp : ref;
    const double x0 = h == TA_RIGHT ? -double(width) : h == TA_CENTER ? -double(width) / 2 : 0;
    const double y0 = v == TA_BASELINE ? -ascent : v == TA_BOTTOM ? -(ascent + descent) : 0;
    const double a = qDegreesToRadians(FEscapement / 10.0);
    const double ca = std::cos(a), sa = std::sin(a);
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    const double xs[2] = {x0, x0 + double(width)};
    const double ys[2] = {y0, y0 + ascent + descent};
    for (double xx : xs)
        for (double yy : ys) {
            const double px = origin.x() + xx * ca + yy * sa;
            const double py = origin.y() - xx * sa + yy * ca;
            l = std::min(l, px);
            r = std::max(r, px);
            t = std::min(t, py);
            b = std::max(b, py);
        }
    int bl = RoundCoord(std::floor(l)), bt = RoundCoord(std::floor(t));
    int br = SatAdd(RoundCoord(std::ceil(r)), -1), bb = SatAdd(RoundCoord(std::ceil(b)), -1);
    if (rect && (options & ETO_OPAQUE)) {
        bl = std::min(bl, rect->Left);
        bt = std::min(bt, rect->Top);
        br = std::max(br, SatAdd(rect->Right, -1));
        bb = std::max(bb, SatAdd(rect->Bottom, -1));
    } else if (rect && (options & ETO_CLIPPED)) {
        bl = std::max(bl, rect->Left);
        bt = std::max(bt, rect->Top);
        br = std::min(br, SatAdd(rect->Right, -1));
        bb = std::min(bb, SatAdd(rect->Bottom, -1));
    }
    if (br < bl || bb < bt) {
        br = bl - 1;   // nothing visible
        bb = bt - 1;
    }
    TEmfWriter::PutRect(p + 8, bl, bt, br, bb);
    TEmfWriter::Put32(p + 24, 1);   // compatible graphics mode
    const float scaleX = float(2540.0 / DpiX()), scaleY = float(2540.0 / DpiY());
    TEmfWriter::PutFloat(p + 28, scaleX);
    TEmfWriter::PutFloat(p + 32, scaleY);
    TEmfWriter::PutI32(p + 36, ref.x());
    TEmfWriter::PutI32(p + 40, ref.y());
    TEmfWriter::Put32(p + 44, uint32_t(n));
    TEmfWriter::Put32(p + 48, uint32_t(kEmrExtTextOutFixedSize));
    TEmfWriter::Put32(p + 52, options);
    if (rect)
        TEmfWriter::PutRect(p + 56, rect->Left, rect->Top, rect->Right, rect->Bottom);
    else
        TEmfWriter::PutRect(p + 56, 0, 0, -1, -1);
    TEmfWriter::Put32(p + 72, uint32_t(kEmrExtTextOutFixedSize) + strBytes);
    uint8_t* s = p + kEmrExtTextOutFixedSize;
    const char16_t* u = text.utf16();
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::memcpy(s, u, size_t(n) * 2);
    std::memcpy(s + strBytes, dx, size_t(dxCount) * 4);
#else
    for (int i = 0; i < n; ++i)
        TEmfWriter::Put16(s + 2 * i, u[i]);
    for (int i = 0; i < dxCount; ++i)
        TEmfWriter::PutI32(s + strBytes + 4 * i, dx[i]);
#endif
    if (br >= bl && bb >= bt)
        DrawBounds(bl, bt, br, bb, false);
    if (FTextAlign & TA_UPDATECP) {
        const double adv = h == TA_LEFT ? double(width) : h == TA_RIGHT ? -double(width) : 0;
        FCp = TPoint(RoundCoord(origin.x() + adv * ca), RoundCoord(origin.y() - adv * sa));
    }
}

void TMetafileCanvas::DevStretchDIBits(const TDibBlit& b)
{
    if (FFinished || b.InfoSize < 0 || b.BitsSize < 0)
        return;
    const uint32_t infoBytes = (uint32_t(b.InfoSize) + 3u) & ~3u;
    const uint32_t bitsBytes = (uint32_t(b.BitsSize) + 3u) & ~3u;
    if (b.AlphaBlend || b.ConstantAlpha != 255) {
        WriteAlphaBlend(b, infoBytes, bitsBytes);
        return;
    }
    const uint64_t total = uint64_t(kEmrStretchDibitsFixedSize) + infoBytes + bitsBytes;
    if (total > 0x7FFFFFF0u)
        return;
    uint8_t* p = FWriter.Begin(EMR_STRETCHDIBITS, uint32_t(total));
    const TBlitDestBox d = BlitDestBox(b);
    const int l = d.L, t = d.T, r = d.R, bo = d.B;
    TEmfWriter::PutRect(p + 8, l, t, r, bo);
    TEmfWriter::PutI32(p + 24, b.XDest);
    TEmfWriter::PutI32(p + 28, b.YDest);
    TEmfWriter::PutI32(p + 32, b.XSrc);
    TEmfWriter::PutI32(p + 36, b.YSrc);
    TEmfWriter::PutI32(p + 40, b.CXSrc);
    TEmfWriter::PutI32(p + 44, b.CYSrc);
    TEmfWriter::Put32(p + 48, uint32_t(kEmrStretchDibitsFixedSize));
    TEmfWriter::Put32(p + 52, uint32_t(b.InfoSize));
    TEmfWriter::Put32(p + 56, uint32_t(kEmrStretchDibitsFixedSize) + infoBytes);
    TEmfWriter::Put32(p + 60, uint32_t(b.BitsSize));
    TEmfWriter::Put32(p + 64, b.Usage);
    TEmfWriter::Put32(p + 68, b.Rop);
    TEmfWriter::PutI32(p + 72, b.CXDest);
    TEmfWriter::PutI32(p + 76, b.CYDest);
    PutDibPayload(p, kEmrStretchDibitsFixedSize, infoBytes, b);
    if (r >= l && bo >= t)
        DrawBounds(l, t, r, bo, false);
}

void TMetafileCanvas::WriteAlphaBlend(const TDibBlit& b, uint32_t infoBytes, uint32_t bitsBytes)
{
    const uint64_t total = uint64_t(kEmrStretchBltFixedSize) + infoBytes + bitsBytes;
    if (total > 0x7FFFFFF0u)
        return;
    uint8_t* p = FWriter.Begin(EMR_ALPHABLEND, uint32_t(total));
    const TBlitDestBox d = BlitDestBox(b);
    const int l = d.L, t = d.T, r = d.R, bo = d.B;
    TEmfWriter::PutRect(p + 8, l, t, r, bo);
    TEmfWriter::PutI32(p + 24, b.XDest);
    TEmfWriter::PutI32(p + 28, b.YDest);
    TEmfWriter::PutI32(p + 32, b.CXDest);
    TEmfWriter::PutI32(p + 36, b.CYDest);
    // The blend function: source over, the constant alpha, and whether the
    // bitmap brings its own alpha.
    TEmfWriter::Put32(p + 40, (uint32_t(b.ConstantAlpha) << 16) | (b.AlphaBlend ? uint32_t(AC_SRC_ALPHA) << 24 : 0));
    TEmfWriter::PutI32(p + 44, b.XSrc);
    TEmfWriter::PutI32(p + 48, b.YSrc);
    TEmfWriter::PutFloat(p + 52, 1.0f);   // identity source transform
    TEmfWriter::PutFloat(p + 64, 1.0f);
    TEmfWriter::Put32(p + 80, b.Usage);
    TEmfWriter::Put32(p + 84, uint32_t(kEmrStretchBltFixedSize));
    TEmfWriter::Put32(p + 88, uint32_t(b.InfoSize));
    TEmfWriter::Put32(p + 92, uint32_t(kEmrStretchBltFixedSize) + infoBytes);
    TEmfWriter::Put32(p + 96, uint32_t(b.BitsSize));
    TEmfWriter::PutI32(p + 100, b.CXSrc);
    TEmfWriter::PutI32(p + 104, b.CYSrc);
    PutDibPayload(p, kEmrStretchBltFixedSize, infoBytes, b);
    if (r >= l && bo >= t)
        DrawBounds(l, t, r, bo, false);
}

void TMetafileCanvas::DevPatBlt(const TRect& rect, uint32_t rop)
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(EMR_BITBLT, kEmrBitBltFixedSize);
    TEmfWriter::PutRect(p + 8, rect.Left, rect.Top, SatAdd(rect.Right, -1), SatAdd(rect.Bottom, -1));
    TEmfWriter::PutI32(p + 24, rect.Left);
    TEmfWriter::PutI32(p + 28, rect.Top);
    TEmfWriter::PutI32(p + 32, rect.Width());
    TEmfWriter::PutI32(p + 36, rect.Height());
    TEmfWriter::Put32(p + 40, rop);
    TEmfWriter::PutFloat(p + 52, 1.0f);   // identity source transform
    TEmfWriter::PutFloat(p + 64, 1.0f);
    if (!rect.IsEmpty())
        DrawBounds(rect.Left, rect.Top, SatAdd(rect.Right, -1), SatAdd(rect.Bottom, -1), false);
}

// ---- clipping and paths --------------------------------------------------------------------

void TMetafileCanvas::DevIntersectClipRect(const TRect& r)
{
    RectRecord(EMR_INTERSECTCLIPRECT, r);
}

void TMetafileCanvas::DevExcludeClipRect(const TRect& r)
{
    RectRecord(EMR_EXCLUDECLIPRECT, r);
}

void TMetafileCanvas::DevResetClip()
{
    if (FFinished)
        return;
    uint8_t* p = FWriter.Begin(EMR_EXTSELECTCLIPRGN, 16);
    TEmfWriter::Put32(p + 8, 0);   // no region data
    TEmfWriter::Put32(p + 12, RGN_COPY);
}

void TMetafileCanvas::DevSelectClipPath(int mode)
{
    SimpleRecord(EMR_SELECTCLIPPATH, uint32_t(mode));
    FPathHasBounds = false;
}

void TMetafileCanvas::DevPath(TPathOp op)
{
    if (FFinished)
        return;
    switch (op) {
    case poBegin:
        FWriter.Begin(EMR_BEGINPATH, 8);
        FInPath = true;
        FPathHasBounds = false;
        break;
    case poEnd:
        FWriter.Begin(EMR_ENDPATH, 8);
        FInPath = false;
        break;
    case poAbort:
        FWriter.Begin(EMR_ABORTPATH, 8);
        FInPath = false;
        FPathHasBounds = false;
        break;
    case poFill:
    case poStroke:
    case poStrokeAndFill: {
        const uint32_t type = op == poFill ? EMR_FILLPATH : op == poStroke ? EMR_STROKEPATH : EMR_STROKEANDFILLPATH;
        uint8_t* p = FWriter.Begin(type, 24);
        if (FPathHasBounds) {
            TEmfWriter::PutRect(p + 8, FPathL, FPathT, FPathR, FPathB);
            DrawBounds(FPathL, FPathT, FPathR, FPathB, op != poFill);
        } else {
            TEmfWriter::PutRect(p + 8, 0, 0, -1, -1);
        }
        FPathHasBounds = false;
        break;
    }
    }
}
