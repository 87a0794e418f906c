/*
 * Translates GDI-style drawing calls made in logical coordinates into device-coordinate calls on
 * the canvas's Dev* hooks. UpdateTransform combines the mapping mode, window, viewport, world
 * transform and an outer transform into FXform, and every drawing method maps its points through
 * it. Pen, brush and font are selected lazily: their OnChange handlers clear bits of FValid, and
 * Realize rebuilds only what a draw needs. Clipping is kept as a list of device-space operations
 * that ReapplyClip replays, and open paths are mirrored in FPathGeometry, so SaveDC and RestoreDC
 * can bring both back.
 */
#include "platform/emf/Canvas.h"

#include "platform/emf/Dib.h"
#include "platform/emf/GdiGeometry.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/EmfPlayer.h"

#include <QPainter>
#include <QRegularExpression>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>

// ---- persistent <-> logical objects ------------------------------------------------

TLogPen LogPenFromPen(const TPen& pen)
{
    TLogPen p;
    // A style number above PS_INSIDEFRAME is written as PS_SOLID, so the record only carries
    // styles from the low range up to PS_INSIDEFRAME.
    p.Style = uint32_t(pen.Style()) <= PS_INSIDEFRAME ? uint32_t(pen.Style()) : PS_SOLID;
    p.Width = pen.Width();
    p.Color = ColorToRGB(pen.Color());
    return p;
}

TLogBrush LogBrushFromBrush(const TBrush& brush)
{
    TLogBrush b;
    b.Color = ColorToRGB(brush.Color());
    switch (brush.Style()) {
    case bsSolid: b.Style = BS_SOLID; break;
    case bsClear: b.Style = BS_NULL; break;
    default:
        b.Style = BS_HATCHED;
        // The hatch index is the style's offset from bsHorizontal, the inverse of AssignLogBrush,
        // which adds the offset back. Every style other than solid and clear takes this branch.
        b.Hatch = uint32_t(brush.Style() - bsHorizontal);
        break;
    }
    return b;
}

TLogFont LogFontFromFont(const TFont& font)
{
    TLogFont f;
    f.Height = font.Height();
    f.Width = font.Width();
    // Escapement and orientation both come from the font's single orientation value, so the
    // baseline and the glyphs turn together.
    f.Escapement = font.Orientation();
    f.Orientation = font.Orientation();
    // Only bold is carried as a weight. AssignLogFont reads any weight of 600 or more back as
    // bold.
    f.Weight = font.HasStyle(fsBold) ? FW_BOLD : FW_NORMAL;
    f.Italic = font.HasStyle(fsItalic) ? 1 : 0;
    f.Underline = font.HasStyle(fsUnderline) ? 1 : 0;
    f.StrikeOut = font.HasStyle(fsStrikeOut) ? 1 : 0;
    f.CharSet = uint8_t(font.Charset());
    f.PitchAndFamily = font.Pitch() == fpFixed ? FIXED_PITCH : font.Pitch() == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    f.FaceName = font.Name();
    return f;
}

void AssignLogPen(TPen& pen, const TLogPen& log)
{
    // PS_STYLE_MASK keeps only the line-style bits of the style word. Any other flags in the
    // record are dropped before the range check below.
    const uint32_t style = log.Style & PS_STYLE_MASK;
    // The mask keeps the low 24 bits, the RGB part of the COLORREF, and discards the high byte.
    pen.SetColor(TColor(log.Color & 0xFFFFFF));
    // A negative width in the record becomes 0.
    pen.SetWidth(std::max(0, log.Width));
    pen.SetStyle(style <= PS_INSIDEFRAME ? TPenStyle(style) : psSolid);
}

void AssignLogBrush(TBrush& brush, const TLogBrush& log)
{
    brush.SetColor(TColor(log.Color & 0xFFFFFF));
    // BS_NULL becomes clear, and a hatched record with a hatch up to HS_DIAGCROSS becomes the
    // matching hatched style. Every other record, including an out-of-range hatch, falls back to a
    // solid brush in the record's colour.
    if (log.Style == BS_NULL)
        brush.SetStyle(bsClear);
    else if (log.Style == BS_HATCHED && log.Hatch <= HS_DIAGCROSS)
        brush.SetStyle(TBrushStyle(bsHorizontal + int(log.Hatch)));
    else
        brush.SetStyle(bsSolid);
}

void AssignLogFont(TFont& font, const TLogFont& log)
{
    font.SetHeight(log.Height);
    font.SetWidth(log.Width);
    font.SetOrientation(log.Escapement);
    // TFontStyles is a bit set, so each style enum value is turned into its bit with a shift.
    TFontStyles st = 0;
    if (log.Weight >= 600)
        st |= 1 << fsBold;
    if (log.Italic)
        st |= 1 << fsItalic;
    if (log.Underline)
        st |= 1 << fsUnderline;
    if (log.StrikeOut)
        st |= 1 << fsStrikeOut;
    font.SetStyle(st);
    font.SetCharset(log.CharSet);
    // Only the low two bits of PitchAndFamily hold the pitch. The family bits above them are
    // ignored here.
    const int pitch = log.PitchAndFamily & 3;
    font.SetPitch(pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault);
    // An empty face name leaves the font's current name in place.
    if (!log.FaceName.isEmpty())
        font.SetName(log.FaceName);
}

// ---- TCanvas ------------------------------------------------------------------------

const ClassInfo& TCanvas::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TCanvas, TPersistent>(QStringLiteral("TCanvas")).BuildAbstract();
    return info;
}

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    // Each handler clears only its own object's valid bit. A font change therefore leaves the
    // selected pen and brush alone, and the next draw that needs the font re-selects it through
    // Realize.
    FFont->OnChange = [this](TObject*) { ObjectChanged(csFontValid); };
    FPen->OnChange = [this](TObject*) { ObjectChanged(csPenValid); };
    FBrush->OnChange = [this](TObject*) { ObjectChanged(csBrushValid); };
}

TCanvas::~TCanvas() = default;

void TCanvas::SetResolution(int dpiX, int dpiY)
{
    // Both resolutions are kept at 1 or more, so a zero or negative value never reaches the
    // metric-mode scales or the font.
    FDpiX = std::max(1, dpiX);
    FDpiY = std::max(1, dpiY);
    // The font's pixels per inch follow the vertical resolution.
    FFont->SetPixelsPerInch(FDpiY);
    // MM_TEXT's page scale is 1 whatever the resolution, so only the other modes need the
    // transform recomputed.
    if (FState.MapMode != MM_TEXT)
        UpdateTransform();
}

void TCanvas::ObjectChanged(unsigned which)
{
    // Clearing a bit makes the next Realize covering that object rebuild it. Bits not in `which`
    // stay set.
    FValid &= ~which;
}

TLogPen TCanvas::DevicePen() const
{
    TLogPen p = LogPenFromPen(*FPen);
    // Under a non-identity mapping, a positive width is scaled by FLinearScale and never drops
    // below 1; width 0 stays 0. For example, a uniform 3x mapping turns width 2 into 6. A mapping
    // that doubles x and halves y has sqrt(|2*0.5|) = 1, so the width is unchanged.
    if (!FIdentity && p.Width > 0)
        p.Width = std::max(1, RoundCoord(p.Width * FLinearScale));
    return p;
}

// `along` and `across` are the device lengths of unit vectors along and across the baseline.
// Escapement is in tenths of a degree, and with y pointing down the baseline direction is (cos a,
// -sin a).
void TCanvas::TextScales(int escapement, double& along, double& across) const
{
    along = FXScale;
    across = FYScale;
    // With an identity mapping, or a baseline on the x axis, the axis scales FXScale and FYScale
    // are used as they are.
    if (FIdentity || escapement % 3600 == 0)
        return;
    const double a = qDegreesToRadians(escapement / 10.0);
    const auto length = [this](double x, double y) {
        // Applies only the linear part of FXform, without its translation, to a direction vector
        // and returns the length of the result.
        return std::hypot(FXform.m11() * x + FXform.m21() * y, FXform.m12() * x + FXform.m22() * y);
    };
    along = length(std::cos(a), -std::sin(a));
    across = length(std::sin(a), std::cos(a));
}

TLogFont TCanvas::DeviceFont() const
{
    TLogFont f = LogFontFromFont(*FFont);
    // Under an identity mapping the logical font record is used unchanged.
    if (!FIdentity) {
        double along, across;
        TextScales(f.Escapement, along, across);
        if (f.Height != 0) {
            // Height is scaled across the baseline and keeps its sign. A nonzero height that would
            // round to 0 becomes -1 or 1 instead, so it never turns into 0.
            const int h = RoundCoord(f.Height * across);
            f.Height = h != 0 ? h : (f.Height < 0 ? -1 : 1);
        }
        if (f.Width != 0) {
            // An explicit width is scaled along the baseline, with a minimum of 1.
            f.Width = std::max(1, RoundCoord(std::abs(f.Width) * along));
        } else if (f.Height != 0 && std::abs(along - across) > 0.005 * across) {
            // Stretched unevenly, a font of natural width is stretched too, so
            // that glyphs keep to their scaled advances.
            const int natural = TFontMetrics::For(LogFontFromFont(*FFont))->Metric().tmAveCharWidth;
            // The unscaled font's average character width is scaled along the baseline. For
            // example, with along 2 and across 1, an average width of 7 becomes a width of 14. The
            // mismatch test uses a 0.5% relative tolerance.
            f.Width = std::max(1, RoundCoord(natural * along));
        }
        if (FAngle != 0) {
            // Adds the mapping's rotation and wraps the result into 0..3599. For example, 3500 +
            // 200 = 3700 becomes 100, and -300 becomes 3300.
            f.Escapement = ((f.Escapement + FAngle) % 3600 + 3600) % 3600;
            f.Orientation = ((f.Orientation + FAngle) % 3600 + 3600) % 3600;
        }
    }
    return f;
}

void TCanvas::Realize(unsigned what)
{
    // Only objects that are both requested and currently invalid are rebuilt. A draw that needs
    // only the pen leaves a stale font stale.
    const unsigned missing = what & ~FValid;
    if (!missing)
        return;
    if (missing & csPenValid) {
        const TLogPen p = DevicePen();
        // The device selection is skipped when the new record equals the one last selected, so a
        // change that yields the same device record costs no device call.
        if (!FSelPen || *FSelPen != p) {
            DevSelectPen(p);
            FSelPen = p;
        }
        // The valid bit is set even when no selection was needed.
        FValid |= csPenValid;
    }
    if (missing & csBrushValid) {
        const TLogBrush b = LogBrushFromBrush(*FBrush);
        if (!FSelBrush || *FSelBrush != b) {
            DevSelectBrush(b);
            FSelBrush = b;
        }
        // A solid brush paints text backgrounds; other brushes leave them.
        if (FBrush->Style() == bsSolid) {
            SetBkColor(b.Color);
            SetBkMode(OPAQUE);
        } else {
            // For a non-solid brush the background becomes transparent, and the background colour
            // is set to the complement of the brush colour, e.g. 0x00FF00 becomes 0xFF00FF.
            SetBkColor(~b.Color & 0xFFFFFF);
            SetBkMode(TRANSPARENT);
        }
        FValid |= csBrushValid;
    }
    if (missing & csFontValid) {
        const TLogFont f = DeviceFont();
        if (!FSelFont || *FSelFont != f) {
            // Metrics are looked up for the device font and kept in FSelMetrics, which all text
            // measuring below reads.
            FSelMetrics = TFontMetrics::For(f);
            DevSelectFont(f, FSelMetrics);
            FSelFont = f;
        }
        // The text colour is re-applied on every font realization. SetTextColor itself skips a
        // value that did not change.
        SetTextColor(ColorToRGB(FFont->Color()));
        FValid |= csFontValid;
    }
}

const TFontMetrics& TCanvas::FontMetrics()
{
    // Realizing first guarantees that FSelMetrics matches the current font before it is
    // dereferenced.
    Realize(csFontValid);
    return *FSelMetrics;
}

// ---- mapping ------------------------------------------------------------------------

void TCanvas::UpdateTransform()
{
    // sx and sy scale logical units to device pixels. MM_TEXT and any unlisted mode keep 1.
    double sx = 1, sy = 1;
    const TDcState& s = FState;
    // The metric modes measure at the resolution of the drawing's device.
    const double dpiX = s.MetricDpiX > 0 ? s.MetricDpiX : FDpiX;
    const double dpiY = s.MetricDpiY > 0 ? s.MetricDpiY : FDpiY;
    switch (s.MapMode) {
    // MM_LOMETRIC units are 0.1 mm, so at 96 dpi sx = 96/254 ≈ 0.378 pixels per unit. The negative
    // sy makes logical y grow upward.
    case MM_LOMETRIC: sx = dpiX / 254.0; sy = -dpiY / 254.0; break;
    case MM_HIMETRIC: sx = dpiX / 2540.0; sy = -dpiY / 2540.0; break;
    case MM_LOENGLISH: sx = dpiX / 100.0; sy = -dpiY / 100.0; break;
    case MM_HIENGLISH: sx = dpiX / 1000.0; sy = -dpiY / 1000.0; break;
    case MM_TWIPS: sx = dpiX / 1440.0; sy = -dpiY / 1440.0; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // The scale is the viewport-to-window ratio. SetExtent refuses zero extents.
        sx = double(s.ViewportExt.cx) / double(s.WindowExt.cx);
        sy = double(s.ViewportExt.cy) / double(s.WindowExt.cy);
        if (s.MapMode == MM_ISOTROPIC) {
            // Isotropic mode uses the smaller magnitude for both axes and keeps each sign. For
            // example, viewport 100 x -50 over window 200 x 200 gives 0.5 and -0.25, so both axes
            // use 0.25: sx 0.25, sy -0.25.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // The page transform sends the window origin to the viewport origin: device = ViewportOrg +
    // (logical - WindowOrg) * scale.
    const QTransform page(sx, 0, 0, sy, s.ViewportOrg.x() - s.WindowOrg.x() * sx,
                          s.ViewportOrg.y() - s.WindowOrg.y() * sy);
    // Qt composes left to right, so the world transform applies first, then the page transform,
    // then Outer.
    FXform = s.World * page * s.Outer;
    FIdentity = FXform.isIdentity();
    const double m11 = FXform.m11(), m12 = FXform.m12(), m21 = FXform.m21(), m22 = FXform.m22();
    // Axis-aligned covers plain scales and also quarter turns, where the axes swap (m11 = m22 =
    // 0). Under it rectangles stay rectangles, which lets the box-based device calls be used.
    FAxisAligned = (m12 == 0 && m21 == 0) || (m11 == 0 && m22 == 0);
    // FLinearScale is the square root of the mapping's area factor, a single scale for pen widths.
    FLinearScale = std::sqrt(std::abs(m11 * m22 - m12 * m21));
    FXScale = std::hypot(m11, m12);
    FYScale = std::hypot(m21, m22);
    // Gives the rotation of the x axis in tenths of a degree, counterclockwise on screen. For
    // example, m11 = 0 and m12 = -1 give atan2(1, 0) = 90 degrees, so 900.
    FAngle = RoundCoord(qRadiansToDegrees(std::atan2(-m12, m11)) * 10);
    if (FIdentity)
        FLinearScale = FXScale = FYScale = 1;
    // Pen width and font size depend on the scale, so both must be re-realized. The logical pen
    // position now maps elsewhere, so the device position is forgotten too.
    FValid &= ~(csPenValid | csFontValid);
    FDevCpKnown = false;
}

TPoint TCanvas::Map(int x, int y) const
{
    if (FIdentity)
        return TPoint(x, y);
    return RoundPoint(FXform.map(QPointF(x, y)));
}

TRect TCanvas::MapBox(const TRect& r) const
{
    if (FIdentity)
        return r;
    // Mapping only two corners is correct only when the mapping keeps the axes; the callers use it
    // under FAxisAligned or identity. Normalizing keeps Left <= Right even under a mirror.
    const TPoint a = Map(r.Left, r.Top);
    const TPoint b = Map(r.Right, r.Bottom);
    return TRect(a.x(), a.y(), b.x(), b.y()).Normalized();
}

TRect TCanvas::MapBoxTouched(const TRect& r) const
{
    if (FIdentity)
        return r;
    // Floor and ceiling keep every pixel the mapped box touches. For example, a mapped span of
    // 10.2..20.7 becomes 10..21, with coordinates clamped before rounding.
    const QRectF m = FXform.mapRect(RectF(r.Normalized()));
    const auto edge = [](double v) { return RoundCoord(gdigeom::ClampCoord(v)); };
    return TRect(edge(std::floor(m.left())), edge(std::floor(m.top())), edge(std::ceil(m.right())),
                 edge(std::ceil(m.bottom())));
}

std::vector<TPoint>& TCanvas::MapPoints(const TPoint* pts, int n)
{
    // The result is a shared buffer: the returned reference is only good until the next MapPoints
    // call. A negative n gives an empty buffer.
    FPtBuf.resize(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        FPtBuf[size_t(i)] = Map(pts[i]);
    return FPtBuf;
}

void TCanvas::EnsureDeviceCp()
{
    // DevMoveTo is sent only when the device position is unknown or differs from the mapped pen
    // position, so a chain of LineTo calls sends no extra moves.
    const TPoint d = Map(FPenPos);
    if (!FDevCpKnown || d != FDevCp) {
        DevMoveTo(d);
        FDevCp = d;
        FDevCpKnown = true;
    }
}

void TCanvas::AfterCpChange(const TPoint& logical, const TPoint& device)
{
    // Records a position that a device call already moved to, so both sides stay in step without
    // another DevMoveTo.
    FPenPos = logical;
    FDevCp = device;
    FDevCpKnown = true;
}

void TCanvas::SetMapMode(int mode)
{
    // A mode out of range, or equal to the current one, is ignored without recomputing anything.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC || mode == FState.MapMode)
        return;
    FState.MapMode = mode;
    UpdateTransform();
}

void TCanvas::SetWindowOrgEx(int x, int y)
{
    FState.WindowOrg = TPoint(x, y);
    UpdateTransform();
}

void TCanvas::SetWindowExtEx(int cx, int cy)
{
    SetExtent(FState.WindowExt, cx, cy);
}

void TCanvas::SetViewportOrgEx(int x, int y)
{
    FState.ViewportOrg = TPoint(x, y);
    UpdateTransform();
}

void TCanvas::SetViewportExtEx(int cx, int cy)
{
    SetExtent(FState.ViewportExt, cx, cy);
}

void TCanvas::SetExtent(TSize& extent, int cx, int cy)
{
    // Only the scalable mapping modes take extents; a zero one is refused.
    if (cx == 0 || cy == 0)
        return;
    if (FState.MapMode != MM_ISOTROPIC && FState.MapMode != MM_ANISOTROPIC)
        return;
    extent = TSize{cx, cy};
    UpdateTransform();
}

void TCanvas::ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom)
{
    ScaleExtent(FState.ViewportExt, xNum, xDenom, yNum, yDenom);
}

void TCanvas::ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom)
{
    ScaleExtent(FState.WindowExt, xNum, xDenom, yNum, yDenom);
}

void TCanvas::ScaleExtent(TSize& extent, int xNum, int xDenom, int yNum, int yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    const auto scaled = [](int v, int num, int den) {
        // The 64-bit product avoids overflow and the result is saturated. For example, an extent
        // of 1000 scaled by 3/2 gives 1500. A result of 0 is then refused by SetExtent.
        return TRect::Saturate(int64_t(v) * num / den);
    };
    SetExtent(extent, scaled(extent.cx, xNum, xDenom), scaled(extent.cy, yNum, yDenom));
}

void TCanvas::BeginEmbeddedDrawing(const QTransform& outer, double referenceDpiX, double referenceDpiY)
{
    // Resets the page mapping and world transform to identity. Outer places the embedded drawing,
    // and the reference resolutions feed the metric modes.
    FState.MapMode = MM_TEXT;
    FState.WindowOrg = FState.ViewportOrg = TPoint();
    FState.WindowExt = FState.ViewportExt = TSize{1, 1};
    FState.World = QTransform();
    FState.Outer = outer;
    FState.MetricDpiX = referenceDpiX;
    FState.MetricDpiY = referenceDpiY;
    // MetaClip records how many clip operations are in force. Those operations form the meta
    // region, which the copy-mode clip calls below keep.
    FState.MetaClip = FState.Clip.size();
    UpdateTransform();
}

namespace {
// A world transform the mapping can take: affine with finite values.
bool UsableWorld(const QTransform& t)
{
    // A non-affine or non-finite transform would carry NaN or infinity into FXform and every
    // mapped coordinate.
    return t.isAffine() && std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21())
        && std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy());
}
} // namespace

void TCanvas::SetWorldTransform(const QTransform& t)
{
    // A singular or unusable transform is refused, and the current world transform stays.
    if (!UsableWorld(t) || !t.isInvertible())
        return;
    FState.World = t;
    UpdateTransform();
}

void TCanvas::ModifyWorldTransform(const QTransform& t, int mode)
{
    QTransform world;
    switch (mode) {
    case MWT_IDENTITY: break;
    // In Qt order, left-multiplying applies t before the current world transform, and
    // right-multiplying applies it after.
    case MWT_LEFTMULTIPLY: world = t * FState.World; break;
    case MWT_RIGHTMULTIPLY: world = FState.World * t; break;
    case MWT_SET:
        SetWorldTransform(t);
        return;
    default: return;
    }
    // Both the operand and the product must be affine and finite, otherwise nothing changes.
    // MWT_IDENTITY needs no check.
    if (mode != MWT_IDENTITY && (!UsableWorld(t) || !UsableWorld(world)))
        return;
    FState.World = world;
    UpdateTransform();
}

// ---- state --------------------------------------------------------------------------

template <typename T>
void TCanvas::ChangeState(T& slot, std::type_identity_t<T> value, void (TCanvas::*deviceSetter)(T))
{
    // The device setter is called only when the value actually changes. std::type_identity_t keeps
    // `value` out of deduction, so an int argument converts to the slot's type.
    if (value == slot)
        return;
    slot = value;
    (this->*deviceSetter)(value);
}

void TCanvas::SetTextColor(COLORREF color)
{
    // The colour is masked before comparing, so a difference only in the high byte is not a
    // change.
    ChangeState(FState.TextColor, color & 0xFFFFFF, &TCanvas::DevSetTextColor);
}

void TCanvas::SetBkColor(COLORREF color)
{
    ChangeState(FState.BkColor, color & 0xFFFFFF, &TCanvas::DevSetBkColor);
}

void TCanvas::SetBkMode(int mode)
{
    if (mode == OPAQUE || mode == TRANSPARENT)
        ChangeState(FState.BkMode, mode, &TCanvas::DevSetBkMode);
}

void TCanvas::SetTextAlign(uint32_t align)
{
    ChangeState(FState.TextAlign, align, &TCanvas::DevSetTextAlign);
}

void TCanvas::SetPolyFillMode(int mode)
{
    if (mode == ALTERNATE || mode == WINDING)
        ChangeState(FState.PolyFillMode, mode, &TCanvas::DevSetPolyFillMode);
}

void TCanvas::SetArcDirection(int direction)
{
    if (direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE)
        ChangeState(FState.ArcDirection, direction, &TCanvas::DevSetArcDirection);
}

void TCanvas::SetStretchBltMode(int mode)
{
    // Only stretch modes 1 to 4 are accepted; anything else is ignored.
    if (mode >= 1 && mode <= 4)
        ChangeState(FState.StretchMode, mode, &TCanvas::DevSetStretchBltMode);
}

int TCanvas::SaveDC()
{
    TSaved s;
    s.State = FState;
    s.PenPos = FPenPos;
    s.Font = std::make_unique<TFont>();
    // The copy takes the canvas font's pixels per inch before Assign, so both fonts measure at the
    // same resolution.
    s.Font->SetPixelsPerInch(FFont->PixelsPerInch());
    s.Font->Assign(FFont.get());
    s.Pen = std::make_unique<TPen>();
    s.Pen->Assign(FPen.get());
    s.Brush = std::make_unique<TBrush>();
    s.Brush->Assign(FBrush.get());
    s.InPath = FInPath;
    s.PathClosed = FPathClosed;
    s.PathGeometry = FPathGeometry;
    s.PathFigureOpen = FPathFigureOpen;
    s.FigureStart = FFigureStart;
    FSaved.push_back(std::move(s));
    // Returns the new depth, counting from 1, which is the level that RestoreDC takes.
    return int(FSaved.size());
}

bool TCanvas::RestoreDC(int saved)
{
    const int count = int(FSaved.size());
    // With 3 saved states, -1 gives index 2 (the latest) and 2 gives index 1. The resize then
    // drops that entry and every later one. A value of 0, or one out of range, returns false with
    // nothing changed.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (saved == 0 || index < 0 || index >= count)
        return false;
    // The entry is moved out before the resize destroys it.
    TSaved s = std::move(FSaved[size_t(index)]);
    FSaved.resize(size_t(index));
    RestoreState(s);
    return true;
}

void TCanvas::RestoreState(const TSaved& s)
{
    const TDcState& o = s.State;
    // These setters go through ChangeState, so only values that differ reach the device.
    SetTextColor(o.TextColor);
    SetBkColor(o.BkColor);
    SetBkMode(o.BkMode);
    SetTextAlign(o.TextAlign);
    SetPolyFillMode(o.PolyFillMode);
    SetArcDirection(o.ArcDirection);
    SetStretchBltMode(o.StretchMode);
    // The mapping is compared before being overwritten, so UpdateTransform runs only when
    // something in it differs.
    const bool mapping = o.MapMode != FState.MapMode || o.WindowOrg != FState.WindowOrg
        || o.ViewportOrg != FState.ViewportOrg || !(o.WindowExt == FState.WindowExt)
        || !(o.ViewportExt == FState.ViewportExt) || o.World != FState.World || o.Outer != FState.Outer
        || o.MetricDpiX != FState.MetricDpiX || o.MetricDpiY != FState.MetricDpiY;
    FState.MapMode = o.MapMode;
    FState.WindowOrg = o.WindowOrg;
    FState.ViewportOrg = o.ViewportOrg;
    FState.WindowExt = o.WindowExt;
    FState.ViewportExt = o.ViewportExt;
    FState.World = o.World;
    FState.Outer = o.Outer;
    FState.MetricDpiX = o.MetricDpiX;
    FState.MetricDpiY = o.MetricDpiY;
    FState.MetaClip = o.MetaClip;
    if (mapping)
        UpdateTransform();
    // Re-selecting a clip path (or a region, on devices that take it as
    // one) goes through the device's path, so the path comes back after the
    // clipping.
    bool deviceLostPath = false;
    // The clip list is replayed only if it differs from the current one.
    if (!(o.Clip == FState.Clip)) {
        FState.Clip = o.Clip;
        ReapplyClip();
        deviceLostPath = std::any_of(o.Clip.begin(), o.Clip.end(), [](const TClipOp& op) {
            return op.Kind == TClipOp::Path || op.Kind == TClipOp::Region;
        });
    }
    // The path is restored after clipping, because replaying a path or region clip goes through
    // the device's path.
    RestorePath(s, deviceLostPath);
    FPenPos = s.PenPos;
    FFigureStart = s.FigureStart;
    // Font, pen and brush are assigned only when they differ, so their OnChange handlers, and the
    // re-selection that follows, fire only when needed.
    if (!FFont->SameAs(*s.Font))
        FFont->Assign(s.Font.get());
    if (FPen->Color() != s.Pen->Color() || FPen->Style() != s.Pen->Style() || FPen->Width() != s.Pen->Width()
        || FPen->Mode() != s.Pen->Mode())
        FPen->Assign(s.Pen.get());
    if (FBrush->Color() != s.Brush->Color() || FBrush->Style() != s.Brush->Style())
        FBrush->Assign(s.Brush.get());
}

void TCanvas::RestorePath(const TSaved& s, bool deviceLostPath)
{
    const bool same = s.InPath == FInPath && s.PathClosed == FPathClosed && s.PathGeometry == FPathGeometry
        && s.PathFigureOpen == FPathFigureOpen;
    // Nothing is done when the path state matches and the device kept its path. Otherwise the
    // device path is aborted and rebuilt from the saved geometry.
    if (same && !(deviceLostPath && (FInPath || FPathClosed)))
        return;
    // A path left open would swallow everything drawn after the restore.
    DevPath(poAbort);
    FInPath = false;
    DropPath();
    // If no path was saved, none is left.
    if (!s.InPath && !s.PathClosed)
        return;
    // The saved figures, already in device coordinates, are replayed into a new device path.
    DevPath(poBegin);
    SendPathFigures(s.PathGeometry);
    // Figures sent from a point of their own moved the device's position.
    FDevCpKnown = false;
    FPathGeometry = s.PathGeometry;
    FPathFigureOpen = s.PathFigureOpen;
    // An open path stays open for more figures. A closed one is ended again, ready to fill, stroke
    // or clip.
    if (s.InPath) {
        FInPath = true;
    } else {
        DevPath(poEnd);
        FPathClosed = true;
    }
}

void TCanvas::SendPathFigures(const QPainterPath& devicePath)
{
    // Each figure starts at a moveTo element, and its points are rounded to device integers.
    const int n = devicePath.elementCount();
    const auto point = [&](int i) {
        const QPainterPath::Element& e = devicePath.elementAt(i);
        return RoundPoint(QPointF(e.x, e.y));
    };
    std::vector<TPoint> pts;
    int i = 0;
    while (i < n) {
        // One figure: its first point and what follows up to the next figure.
        int end = i + 1;
        bool linesOnly = true;
        // Scans ahead to the next moveTo, noting whether every element in between is a line.
        while (end < n && !devicePath.elementAt(end).isMoveTo()) {
            linesOnly = linesOnly && devicePath.elementAt(end).isLineTo();
            ++end;
        }
        const int first = i;
        i = end;
        if (end - first < 2)
            continue;   // a point alone draws nothing
        // More than three elements means at least three points plus the closing one. pkPolygon
        // closes itself, so the repeated closing point is left out. For example, moveTo A, lineTo
        // B, C, A is sent as the polygon A, B, C.
        if (linesOnly && end - first > 3 && point(end - 1) == point(first)) {
            // Closed and straight: one polygon, its closing edge included.
            pts.clear();
            for (int k = first; k < end - 1; ++k)
                pts.push_back(point(k));
            DevPoly(pkPolygon, pts.data(), int(pts.size()));
            continue;
        }
        // Any other figure moves to its first point, then sends runs of lines as pkPolylineTo and
        // runs of curves as pkPolyBezierTo.
        DevMoveTo(point(first));
        for (int k = first + 1; k < end;) {
            pts.clear();
            if (devicePath.elementAt(k).isLineTo()) {
                for (; k < end && devicePath.elementAt(k).isLineTo(); ++k)
                    pts.push_back(point(k));
                DevPoly(pkPolylineTo, pts.data(), int(pts.size()));
            } else {
                // Curves: a control point, a second one and an end point each.
                for (; k + 2 < end && devicePath.elementAt(k).isCurveTo(); k += 3) {
                    pts.push_back(point(k));
                    pts.push_back(point(k + 1));
                    pts.push_back(point(k + 2));
                }
                if (pts.empty())
                    break;   // not a whole curve: nothing more of this figure can be read
                DevPoly(pkPolyBezierTo, pts.data(), int(pts.size()));
            }
        }
    }
}

// ---- clipping -----------------------------------------------------------------------

void TCanvas::ApplyClip(const TClipOp& op)
{
    // Rectangles go straight to the device. A path is rebuilt as a device path and selected with
    // op.Mode, and a region goes through DevSelectClipRegion.
    switch (op.Kind) {
    case TClipOp::Intersect: DevIntersectClipRect(op.Rect); break;
    case TClipOp::Exclude: DevExcludeClipRect(op.Rect); break;
    case TClipOp::Path: {
        DevPath(poBegin);
        // Curves are flattened into polygons, and subpaths with fewer than two points are skipped.
        const QList<QPolygonF> polys = op.Geometry.toSubpathPolygons();
        std::vector<TPoint> pts;
        for (const QPolygonF& poly : polys) {
            pts.clear();
            for (const QPointF& p : poly)
                pts.push_back(RoundPoint(p));
            if (pts.size() >= 2)
                DevPoly(pkPolygon, pts.data(), int(pts.size()));
        }
        DevPath(poEnd);
        DevSelectClipPath(op.Mode);
        break;
    }
    case TClipOp::Region: DevSelectClipRegion(op.Rectangles, op.Mode); break;
    }
}

void TCanvas::DevSelectClipRegion(const QRegion& region, int mode)
{
    DevPath(poBegin);
    for (const QRect& r : region) {
        // Each region rectangle is sent as a four-corner polygon whose far edges are left + width
        // and top + height. For example, QRect(10,20,5,5) becomes (10,20), (15,20), (15,25),
        // (10,25).
        const TPoint corners[4] = {TPoint(r.left(), r.top()), TPoint(r.left() + r.width(), r.top()),
                                   TPoint(r.left() + r.width(), r.top() + r.height()),
                                   TPoint(r.left(), r.top() + r.height())};
        DevPoly(pkPolygon, corners, 4);
    }
    DevPath(poEnd);
    DevSelectClipPath(mode);
}

namespace {

QRect ClipRegionRect(double l, double t, double r, double b)
{
    // Sorts, clamps and rounds the corners, then builds a QRect whose width is right minus left.
    // For example, (30,40,10,20) gives QRect(10,20,20,20).
    const TPoint a = RoundPoint(QPointF(gdigeom::ClampCoord(std::min(l, r)), gdigeom::ClampCoord(std::min(t, b))));
    const TPoint z = RoundPoint(QPointF(gdigeom::ClampCoord(std::max(l, r)), gdigeom::ClampCoord(std::max(t, b))));
    return QRect(a.x(), a.y(), z.x() - a.x(), z.y() - a.y());
}

} // namespace

void TCanvas::ReapplyClip()
{
    // The device clip is reset first and the operations are replayed in order, because each one
    // combines with the result of those before it.
    DevResetClip();
    for (const TClipOp& op : FState.Clip)
        ApplyClip(op);
}

void TCanvas::EmitPathClip(const QPainterPath& devicePath, int mode)
{
    // Ignored while a path is being recorded, since ApplyClip begins a device path of its own.
    if (FInPath)
        return;
    TClipOp op{TClipOp::Path, TRect(), mode, devicePath, QRegion()};
    // Copy mode replaces the whole clip list.
    if (mode == RGN_COPY)
        FState.Clip.clear();
    FState.Clip.push_back(op);
    ApplyClip(op);
}

void TCanvas::IntersectClipRect(const TRect& r)
{
    ClipToRect(r, TClipOp::Intersect, RGN_AND);
}

void TCanvas::ExcludeClipRect(const TRect& r)
{
    ClipToRect(r, TClipOp::Exclude, RGN_DIFF);
}

void TCanvas::ClipToRect(const TRect& r, enum TClipOp::Kind kind, int mode)
{
    if (FAxisAligned) {
        // An intersecting box keeps every pixel it touches (e.g. 10.2..20.7 becomes 10..21), while
        // an excluded box uses rounded corners.
        TClipOp op{kind, kind == TClipOp::Intersect ? MapBoxTouched(r) : MapBox(r.Normalized()), mode,
                   QPainterPath(), QRegion()};
        FState.Clip.push_back(op);
        ApplyClip(op);
        return;
    }
    // A turned rectangle clips as its outline.
    EmitPathClip(FXform.map(gdigeom::RectPath(RectF(r))), mode);
}

void TCanvas::ExtSelectClipRgn(int mode)
{
    // Without a region only the copy mode means something: no clipping
    // beyond the meta region.
    if (mode != RGN_COPY)
        return;
    // Trims the list back to the meta region and replays it.
    FState.Clip.resize(std::min(FState.MetaClip, FState.Clip.size()));
    ReapplyClip();
}

void TCanvas::SelectClipRegion(const std::vector<TRect>& deviceRects, int mode)
{
    // Ignored while a path is open or when the mode is out of range. Rectangles with zero width or
    // height are skipped.
    if (FInPath || mode < RGN_AND || mode > RGN_COPY)
        return;
    std::vector<QRegion> parts;
    parts.reserve(deviceRects.size());
    for (const TRect& r : deviceRects)
        if (r.Left != r.Right && r.Top != r.Bottom)
            parts.emplace_back(ClipRegionRect(r.Left, r.Top, r.Right, r.Bottom));
    QRegion region = gdigeom::UnionOfRegions(std::move(parts));
    // The rectangles are in the embedded drawing's device space. Outer carries them onto this
    // canvas's device.
    const QTransform& outer = FState.Outer;
    TClipOp op{TClipOp::Region, TRect(), mode, QPainterPath(), QRegion()};
    if (outer.isIdentity()) {
        op.Rectangles = region;
    } else if (outer.type() <= QTransform::TxScale) {
        // Scaled and moved: each rectangle's edges mapped.
        std::vector<QRegion> mapped;
        mapped.reserve(size_t(region.rectCount()));
        for (const QRect& q : region) {
            const QPointF a = outer.map(QPointF(q.left(), q.top()));
            const QPointF z = outer.map(QPointF(q.left() + q.width(), q.top() + q.height()));
            // The pixels each rectangle touches, as for clipping boxes.
            const QRect m = ClipRegionRect(std::floor(std::min(a.x(), z.x())), std::floor(std::min(a.y(), z.y())),
                                           std::ceil(std::max(a.x(), z.x())), std::ceil(std::max(a.y(), z.y())));
            if (!m.isEmpty())
                mapped.emplace_back(m);
        }
        op.Rectangles = gdigeom::UnionOfRegions(std::move(mapped));
    } else {
        // Turned: the outline of its rectangles, which do not overlap.
        op.Kind = TClipOp::Path;
        QPainterPath path;
        path.addRegion(region);
        op.Geometry = outer.map(path);
    }
    // In copy mode the list is trimmed to the meta region and the new region is then ANDed with
    // it.
    if (mode == RGN_COPY) {
        // The region within the meta region.
        FState.Clip.resize(std::min(FState.MetaClip, FState.Clip.size()));
        ReapplyClip();
        op.Mode = RGN_AND;
    }
    FState.Clip.push_back(op);
    ApplyClip(op);
}

void TCanvas::OffsetClipRgn(int dx, int dy)
{
    // The offset in device pixels: the linear part of the mapping.
    const QPointF d = FXform.map(QPointF(dx, dy)) - FXform.map(QPointF(0, 0));
    const TPoint shift = RoundPoint(d);
    // A zero shift, or no operations beyond the meta region, leaves the clip as it is. The meta
    // region's own operations are never moved.
    if (shift.isNull() || FState.Clip.size() <= FState.MetaClip)
        return;
    for (size_t i = FState.MetaClip; i < FState.Clip.size(); ++i) {
        TClipOp& op = FState.Clip[i];
        if (op.Kind == TClipOp::Path)
            op.Geometry.translate(shift);
        else if (op.Kind == TClipOp::Region)
            op.Rectangles.translate(shift.x(), shift.y());
        else
            op.Rect = TRect(SatAdd(op.Rect.Left, shift.x()), SatAdd(op.Rect.Top, shift.y()),
                            SatAdd(op.Rect.Right, shift.x()), SatAdd(op.Rect.Bottom, shift.y()));
    }
    ReapplyClip();
}

void TCanvas::SelectClipPath(int mode)
{
    // An open path is ended first. Only a closed path can become a clip.
    if (FInPath)
        EndPath();
    if (!FPathClosed || mode < RGN_AND || mode > RGN_COPY)
        return;
    TClipOp op{TClipOp::Path, TRect(), mode, FPathGeometry, QRegion()};
    if (mode == RGN_COPY && FState.MetaClip > 0) {
        // Within an embedded drawing the path replaces the clipping inside
        // the meta region only.
        FState.Clip.resize(std::min(FState.MetaClip, FState.Clip.size()));
        ReapplyClip();
        op.Mode = RGN_AND;
        FState.Clip.push_back(op);
        ApplyClip(op);
        DropPath();
        return;
    }
    if (mode == RGN_COPY)
        FState.Clip.clear();
    FState.Clip.push_back(op);
    // The device clips with the path it already holds, so no figures are re-sent. The recorded
    // path is then dropped, as it has been used.
    DevSelectClipPath(mode);
    DropPath();
}

TRect TCanvas::ClipRect() const
{
    QRectF box;
    // Computes the clip's bounding box in device space. Rectangle-only lists are combined as
    // integer QRegions; any path switches to QPainterPath.
    const TRect area = DeviceArea();
    const bool anyPath = std::any_of(FState.Clip.begin(), FState.Clip.end(),
                                     [](const TClipOp& op) { return op.Kind == TClipOp::Path; });
    if (FState.Clip.empty()) {
        box = RectF(area);
    } else if (!anyPath) {
        // Rectangles only: combined as regions, a list of rectangles.
        QRegion clip(ClipRegionRect(area.Left, area.Top, area.Right, area.Bottom));
        for (const TClipOp& op : FState.Clip) {
            const QRegion p = op.Kind == TClipOp::Region
                                  ? op.Rectangles
                                  : QRegion(ClipRegionRect(op.Rect.Left, op.Rect.Top, op.Rect.Right, op.Rect.Bottom));
            // An Exclude operation always subtracts, whatever its Mode holds.
            switch (op.Kind == TClipOp::Exclude ? RGN_DIFF : op.Mode) {
            case RGN_AND: clip &= p; break;
            case RGN_OR: clip |= p; break;
            case RGN_XOR: clip ^= p; break;
            case RGN_DIFF: clip -= p; break;
            case RGN_COPY: clip = p; break;
            }
        }
        box = QRectF(clip.boundingRect());
    } else {
        QPainterPath clip;
        clip.addRect(RectF(area));
        for (const TClipOp& op : FState.Clip) {
            QPainterPath p;
            if (op.Kind == TClipOp::Path)
                p = op.Geometry;
            else if (op.Kind == TClipOp::Region)
                p.addRegion(op.Rectangles);
            else
                p.addRect(RectF(op.Rect));
            switch (op.Kind == TClipOp::Exclude ? RGN_DIFF : op.Mode) {
            case RGN_AND: clip = clip.intersected(p); break;
            case RGN_OR: clip = clip.united(p); break;
            // XOR is built as the union minus the intersection.
            case RGN_XOR: clip = clip.united(p).subtracted(clip.intersected(p)); break;
            case RGN_DIFF: clip = clip.subtracted(p); break;
            case RGN_COPY: clip = p; break;
            }
        }
        box = clip.boundingRect();
    }
    // The device box is mapped back through the inverse transform and widened to whole logical
    // units.
    const QRectF logical = FIdentity ? box : FXform.inverted().mapRect(box);
    // The whole pixels that cover the box.
    return TRect(int(std::floor(logical.left())), int(std::floor(logical.top())), int(std::ceil(logical.right())),
                 int(std::ceil(logical.bottom())));
}

// ---- paths --------------------------------------------------------------------------

void TCanvas::AddPathFigure(const QPainterPath& devicePath, bool closed)
{
    if (!FInPath)
        return;
    // The closed flag tells ContinuePathFigure whether later lines may join this figure.
    FPathGeometry.addPath(devicePath);
    FPathFigureOpen = !closed;
}

void TCanvas::ContinuePathFigure(const QPainterPath& devicePath)
{
    if (!FInPath || devicePath.isEmpty())
        return;
    const QPainterPath::Element& from = devicePath.elementAt(0);
    // A segment that starts where an open figure ends is joined onto it, so LineTo after LineTo
    // forms one subpath. Otherwise a new subpath begins.
    if (FPathFigureOpen && !FPathGeometry.isEmpty() && FPathGeometry.currentPosition() == QPointF(from.x, from.y))
        FPathGeometry.connectPath(devicePath);
    else
        FPathGeometry.addPath(devicePath);
    FPathFigureOpen = true;
}

void TCanvas::DropPath()
{
    FPathClosed = false;
    FPathGeometry = QPainterPath();
    FPathFigureOpen = false;
}

void TCanvas::BeginPath()
{
    // The device path is begun before the recorded one is cleared. Any earlier path is discarded.
    DevPath(poBegin);
    FInPath = true;
    DropPath();
}

void TCanvas::EndPath()
{
    // Ending is allowed only while a path is open. The path is then kept as closed for fill,
    // stroke or clip.
    if (!FInPath)
        return;
    DevPath(poEnd);
    FInPath = false;
    FPathClosed = true;
}

void TCanvas::AbortPath()
{
    DevPath(poAbort);
    FInPath = false;
    DropPath();
}

void TCanvas::FillPath()
{
    DrawPath(csBrushValid, poFill);
}

void TCanvas::StrokePath()
{
    DrawPath(csPenValid, poStroke);
}

void TCanvas::StrokeAndFillPath()
{
    DrawPath(csPenValid | csBrushValid, poStrokeAndFill);
}

void TCanvas::DrawPath(unsigned tools, TPathOp op)
{
    // An open path is ended first. The device draws its own path, so the recorded copy is then
    // dropped, and FPathClosed is false afterwards.
    EndPath();
    Realize(tools);
    DevPath(op);
    DropPath();
}

// ---- lines and shapes ---------------------------------------------------------------

void TCanvas::MoveTo(int x, int y)
{
    // Only the logical position is stored here. The device move waits until EnsureDeviceCp.
    FPenPos = TPoint(x, y);
    FFigureStart = FPenPos;
    // Lines from here begin a figure of their own, even from the last one's end.
    FPathFigureOpen = false;
}

void TCanvas::CloseFigure()
{
    if (!FInPath)
        return;
    // Draws a line back to the figure's start if the pen is elsewhere, then closes the recorded
    // subpath.
    if (FPenPos != FFigureStart)
        LineTo(FFigureStart.x(), FFigureStart.y());
    if (FPathFigureOpen) {
        FPathGeometry.closeSubpath();
        FPathFigureOpen = false;
    }
}

void TCanvas::LineTo(int x, int y)
{
    // The pen is realized before syncing the device position. FDevCp, now in step, is where the
    // recorded segment starts.
    Realize(csPenValid);
    EnsureDeviceCp();
    const TPoint d = Map(x, y);
    if (FInPath) {
        QPainterPath p;
        p.moveTo(gdigeom::Pt(FDevCp, false));
        p.lineTo(gdigeom::Pt(d, false));
        ContinuePathFigure(p);
    }
    DevLineTo(d);
    AfterCpChange(TPoint(x, y), d);
}

void TCanvas::ShapeAsPolygon(const QPainterPath& logicalPath, bool fill)
{
    // Maps the logical path and flattens it. Consecutive points that round to the same device
    // point are sent once.
    const QList<QPolygonF> polys = logicalPath.toSubpathPolygons(FXform);
    std::vector<TPoint> pts;
    for (const QPolygonF& poly : polys) {
        pts.clear();
        for (const QPointF& p : poly) {
            const TPoint q = RoundPoint(p);
            if (pts.empty() || pts.back() != q)
                pts.push_back(q);
        }
        // A fill drops the repeated closing point. For example, (0,0),(0,0),(5,0),(5,5),(0,0) is
        // sent as (0,0),(5,0),(5,5).
        if (fill && pts.size() > 1 && pts.front() == pts.back())
            pts.pop_back();
        if (pts.empty())
            continue;
        if (FInPath) {
            QPainterPath g;
            // The recorded figure keeps the unrounded polygon.
            g.addPolygon(QPolygonF(poly));
            AddPathFigure(g, fill);
        }
        DevPoly(fill ? pkPolygon : pkPolyline, pts.data(), int(pts.size()));
    }
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    DrawBoxShape(TRect(x1, y1, x2, y2), gdigeom::RectPath, &TCanvas::DevRectangle);
}

void TCanvas::DrawBoxShape(const TRect& box, QPainterPath (*shapePath)(const QRectF&),
                           void (TCanvas::*deviceDraw)(const TRect&))
{
    // When axis-aligned, the box is mapped and the device draws its own shape. Otherwise the
    // logical shape is flattened and sent as a polygon.
    Realize(csPenValid | csBrushValid);
    const TRect r = box.Normalized();
    if (FAxisAligned) {
        const TRect d = MapBox(r);
        if (FInPath)
            AddPathFigure(shapePath(gdigeom::Box(d, false)), true);
        (this->*deviceDraw)(d);
        return;
    }
    ShapeAsPolygon(shapePath(RectF(r)), true);
}

void TCanvas::FillRect(const TRect& r)
{
    PatBlt(r.Normalized(), PATCOPY);
}

void TCanvas::FrameRect(const TRect& rect)
{
    const TRect r = rect.Normalized();
    if (r.IsEmpty())
        return;
    // Four bands, each one logical unit thick: top and bottom span the full width, and the sides
    // fill between them. For example, (0,0,10,5) gives (0,0,10,1), (0,4,10,5), (0,1,1,4) and
    // (9,1,10,4).
    PatBlt(TRect(r.Left, r.Top, r.Right, r.Top + 1), PATCOPY);
    PatBlt(TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom), PATCOPY);
    PatBlt(TRect(r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1), PATCOPY);
    PatBlt(TRect(r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1), PATCOPY);
}

void TCanvas::PatBlt(const TRect& rect, uint32_t rop)
{
    Realize(csBrushValid);
    if (FAxisAligned) {
        // Under an axis-aligned mapping the mapped box goes to the device with the raster
        // operation.
        DevPatBlt(MapBox(rect), rop);
        return;
    }
    // A turned rectangle: the brush fills its polygon without an outline.
    if (rop != PATCOPY)
        return;
    // The null pen is selected directly, outside Realize, and the earlier selection is put back
    // afterwards. If no pen had been selected, the pen is marked invalid so the next Realize
    // selects one.
    const std::optional<TLogPen> pen = FSelPen;
    const TLogPen nullPen{PS_NULL, 0, 0};
    DevSelectPen(nullPen);
    ShapeAsPolygon(gdigeom::RectPath(RectF(rect)), true);
    if (pen)
        DevSelectPen(*pen);
    else
        FValid &= ~csPenValid;
    FSelPen = pen;
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cw, int ch)
{
    Realize(csPenValid | csBrushValid);
    const TRect r = TRect(x1, y1, x2, y2).Normalized();
    if (FAxisAligned) {
        const TRect d = MapBox(r);
        TSize c{cw, ch};
        // Corner sizes are scaled by each axis. For example, an x scale of 2 and a y scale of 3
        // turn corners of 10 and 6 into 20 and 18. A nonzero m12 means the axes swapped.
        if (!FIdentity) {
            // A quarter turn swaps which corner size runs along x.
            if (FXform.m12() == 0)
                c = TSize{std::abs(RoundCoord(cw * FXform.m11())), std::abs(RoundCoord(ch * FXform.m22()))};
            else
                c = TSize{std::abs(RoundCoord(ch * FXform.m21())), std::abs(RoundCoord(cw * FXform.m12()))};
        }
        if (FInPath)
            AddPathFigure(gdigeom::RoundRectPath(gdigeom::Box(d, false), c.cx, c.cy), true);
        DevRoundRect(d, c);
        return;
    }
    // Under a rotation the logical rounded rectangle is flattened and sent as a polygon.
    ShapeAsPolygon(gdigeom::RoundRectPath(RectF(r), cw, ch), true);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    DrawBoxShape(TRect(x1, y1, x2, y2), gdigeom::EllipsePath, &TCanvas::DevEllipse);
}

namespace {
// The path of lines drawn from the device's current position.
QPainterPath PolylineFromCp(const TPoint& cp, const std::vector<TPoint>& points)
{
    QPainterPath path(gdigeom::Pt(cp, false));
    for (const TPoint& p : points)
        path.lineTo(gdigeom::Pt(p, false));
    return path;
}
} // namespace

void TCanvas::ArcCommon(TArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    // Chord and pie are filled, so they also need the brush.
    const bool fill = kind == akChord || kind == akPie;
    const gdigeom::TArcShape shape = kind == akArc ? gdigeom::asArc
        : kind == akChord                          ? gdigeom::asChord
        : kind == akPie                            ? gdigeom::asPie
                                                   : gdigeom::asArcTo;
    Realize(fill ? (csPenValid | csBrushValid) : csPenValid);
    // ArcTo draws from the current position, so the device position must be in step first.
    if (kind == akArcTo)
        EnsureDeviceCp();
    const TRect box = TRect(x1, y1, x2, y2).Normalized();
    // The logical arc, with its direction, is computed up front: it supplies the end point for
    // ArcTo and the shape for the non-aligned branch.
    const gdigeom::TArc logicalArc =
        gdigeom::ArcOf(RectF(box), QPointF(x3, y3), QPointF(x4, y4), FState.ArcDirection);
    if (FAxisAligned) {
        const TRect d = MapBox(box);
        TPoint s = Map(x3, y3), e = Map(x4, y4);
        // A mirrored mapping reverses the turning direction, so swapping the start and end points
        // keeps the device arc on the same part of the ellipse.
        if (FXform.determinant() < 0)
            std::swap(s, e);
        if (FInPath) {
            const gdigeom::TArc a = gdigeom::ArcOf(gdigeom::Box(d, false), gdigeom::Pt(s, false),
                                                   gdigeom::Pt(e, false), FState.ArcDirection);
            // The recorded arc starts from the device position, which ArcTo's connecting line
            // needs.
            const QPainterPath arc = gdigeom::ArcPath(shape, a, gdigeom::Pt(FDevCp, false));
            if (kind == akArcTo)
                ContinuePathFigure(arc);
            else
                AddPathFigure(arc, fill);
        }
        DevArc(kind, d, s, e);
    } else {
        if (kind == akArcTo) {
            QPainterPath p;
            // The polygon's first point is the arc start, so the device's polyline from its
            // current position draws ArcTo's connecting line.
            p.moveTo(logicalArc.StartPoint);
            p.arcTo(logicalArc.Box, logicalArc.Start, logicalArc.Sweep);
            const QPolygonF poly = p.toSubpathPolygons(FXform).value(0);
            std::vector<TPoint> pts;
            for (const QPointF& q : poly)
                pts.push_back(RoundPoint(q));
            if (!pts.empty()) {
                ContinuePathFigure(PolylineFromCp(FDevCp, pts));
                DevPoly(pkPolylineTo, pts.data(), int(pts.size()));
            }
        } else {
            ShapeAsPolygon(gdigeom::ArcPath(shape, logicalArc, QPointF()), fill);
        }
    }
    if (kind == akArcTo) {
        // The pen moves to the arc's end. The device position is marked unknown, so the next
        // EnsureDeviceCp sends it again.
        FPenPos = RoundPoint(logicalArc.EndPoint);
        FDevCpKnown = false;
    }
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcCommon(akArc, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcCommon(akChord, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcCommon(akPie, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::ArcTo(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    ArcCommon(akArcTo, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::AngleArc(int x, int y, int radius, float startAngle, float sweepAngle)
{
    Realize(csPenValid);
    EnsureDeviceCp();
    QPointF end;
    // The logical arc runs from the pen position, and `end` receives its end point.
    const QPainterPath logical = gdigeom::AngleArcPath(QPointF(x, y), radius, startAngle, sweepAngle,
                                                       QPointF(FPenPos), &end);
    if (FIdentity) {
        if (FInPath) {
            QPointF e;
            ContinuePathFigure(gdigeom::AngleArcPath(gdigeom::Pt(TPoint(x, y), false), radius, startAngle,
                                                     sweepAngle, gdigeom::Pt(FDevCp, false), &e));
        }
        // Under an identity mapping the device draws the angle arc itself.
        DevAngleArc(TPoint(x, y), radius, startAngle, sweepAngle);
    } else {
        const QPolygonF poly = logical.toSubpathPolygons(FXform).value(0);
        std::vector<TPoint> pts;
        // Point 0 is the pen position, where the device already is, so the polyline starts at
        // point 1.
        for (int i = 1; i < poly.size(); ++i)
            pts.push_back(RoundPoint(poly[i]));
        if (!pts.empty()) {
            ContinuePathFigure(PolylineFromCp(FDevCp, pts));
            DevPoly(pkPolylineTo, pts.data(), int(pts.size()));
        }
    }
    FPenPos = RoundPoint(end);
    FDevCpKnown = false;
}

namespace {
// Path geometry of device points: a polyline from `start` (when given)
// through the points, closed or open.
QPainterPath DevicePolylinePath(const std::optional<TPoint>& start, const std::vector<TPoint>& points, bool closed)
{
    QPolygonF poly;
    if (start)
        poly << gdigeom::Pt(*start, false);
    for (const TPoint& p : points)
        poly << gdigeom::Pt(p, false);
    QPainterPath path;
    path.addPolygon(poly);
    if (closed)
        path.closeSubpath();
    return path;
}

// Path geometry of Bézier segments from `start`, three device points each.
QPainterPath DeviceBezierPath(const TPoint& start, const TPoint* points, int count)
{
    QPainterPath path(gdigeom::Pt(start, false));
    // Points past the last full group of three are ignored.
    for (int i = 0; i + 2 < count; i += 3)
        path.cubicTo(gdigeom::Pt(points[i], false), gdigeom::Pt(points[i + 1], false),
                     gdigeom::Pt(points[i + 2], false));
    return path;
}
} // namespace

void TCanvas::Polygon(const TPoint* points, int count)
{
    // Fewer than two points draw nothing.
    if (count < 2)
        return;
    Realize(csPenValid | csBrushValid);
    std::vector<TPoint>& d = MapPoints(points, count);
    if (FInPath)
        AddPathFigure(DevicePolylinePath(std::nullopt, d, true), true);
    DevPoly(pkPolygon, d.data(), count);
}

void TCanvas::Polyline(const TPoint* points, int count)
{
    if (count < 2)
        return;
    Realize(csPenValid);
    std::vector<TPoint>& d = MapPoints(points, count);
    if (FInPath)
        AddPathFigure(DevicePolylinePath(std::nullopt, d, false), false);
    DevPoly(pkPolyline, d.data(), count);
}

void TCanvas::PolyBezier(const TPoint* points, int count)
{
    // Only counts of 1 + 3k with k >= 1 are accepted (4, 7, 10 and so on).
    if (count < 4 || (count - 1) % 3 != 0)
        return;
    Realize(csPenValid);
    std::vector<TPoint>& d = MapPoints(points, count);
    if (FInPath)
        AddPathFigure(DeviceBezierPath(d[0], d.data() + 1, count - 1), false);
    DevPoly(pkPolyBezier, d.data(), count);
}

void TCanvas::PolyBezierTo(const TPoint* points, int count)
{
    // Only whole groups of three points are accepted.
    if (count < 3 || count % 3 != 0)
        return;
    Realize(csPenValid);
    EnsureDeviceCp();
    std::vector<TPoint>& d = MapPoints(points, count);
    if (FInPath)
        ContinuePathFigure(DeviceBezierPath(FDevCp, d.data(), count));
    // `last` is read before the device call, because d is the shared MapPoints buffer.
    const TPoint last = d.back();
    DevPoly(pkPolyBezierTo, d.data(), count);
    // The logical position becomes the caller's last point, not a point rounded back from the
    // device.
    AfterCpChange(points[count - 1], last);
}

void TCanvas::PolylineTo(const TPoint* points, int count)
{
    if (count < 1)
        return;
    Realize(csPenValid);
    EnsureDeviceCp();
    std::vector<TPoint>& d = MapPoints(points, count);
    if (FInPath)
        ContinuePathFigure(DevicePolylinePath(FDevCp, d, false));
    const TPoint last = d.back();
    DevPoly(pkPolylineTo, d.data(), count);
    AfterCpChange(points[count - 1], last);
}

void TCanvas::SetPixel(int x, int y, COLORREF color)
{
    // No pen or brush is realized, and the colour is masked to its RGB part.
    DevSetPixel(Map(x, y), color & 0xFFFFFF);
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style)
{
    // fsSurface selects FLOODFILLSURFACE; every other style selects FLOODFILLBORDER.
    ExtFloodFill(x, y, ColorToRGB(color), style == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

void TCanvas::ExtFloodFill(int x, int y, COLORREF color, int type)
{
    Realize(csBrushValid);
    DevFloodFill(Map(x, y), color & 0xFFFFFF, type);
}

// ---- text ---------------------------------------------------------------------------

TTextMetric TCanvas::GetTextMetrics()
{
    Realize(csFontValid);
    TTextMetric tm = FSelMetrics->Metric();
    // Device metrics are divided by the axis scales to give logical units. Height is rebuilt as
    // ascent plus descent so it stays their exact sum after rounding. For example, at FYScale 2,
    // ascent 16 and descent 4 give 8, 2 and height 10.
    if (!FIdentity && FYScale > 0 && FXScale > 0) {
        auto ys = [this](int v) { return RoundCoord(v / FYScale); };
        auto xs = [this](int v) { return RoundCoord(v / FXScale); };
        tm.tmAscent = ys(tm.tmAscent);
        tm.tmDescent = ys(tm.tmDescent);
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmInternalLeading = ys(tm.tmInternalLeading);
        tm.tmExternalLeading = ys(tm.tmExternalLeading);
        tm.tmAveCharWidth = xs(tm.tmAveCharWidth);
        tm.tmMaxCharWidth = xs(tm.tmMaxCharWidth);
    }
    return tm;
}

TSize TCanvas::TextExtent(const QString& text)
{
    Realize(csFontValid);
    int cx = FSelMetrics->TextWidth(text);
    int cy = FSelMetrics->Metric().tmHeight;
    // Width is converted with the x scale and height with the y scale.
    if (!FIdentity && FXScale > 0 && FYScale > 0) {
        cx = RoundCoord(cx / FXScale);
        cy = RoundCoord(cy / FYScale);
    }
    return TSize{cx, cy};
}

std::vector<int> TCanvas::CharAdvances(QStringView text)
{
    Realize(csFontValid);
    std::vector<int> dx(static_cast<size_t>(text.size()));
    if (!text.isEmpty())
        FSelMetrics->Advances(text, dx.data());
    if (!FIdentity && FXScale > 0) {
        // Running positions are rounded instead of each advance, so the rounding error never
        // builds up. For example, at FXScale 3 the advances 4, 4, 4 reach 1.33, 2.67 and 4, which
        // gives 1, 2, 1 and sums to 4.
        double pos = 0;
        int prev = 0;
        for (int& v : dx) {
            pos += v / FXScale;
            const int next = RoundCoord(pos);
            v = TRect::Saturate(int64_t(next) - prev);
            prev = next;
        }
    }
    return dx;
}

int TCanvas::TextFit(QStringView text, int maxExtent, std::vector<int>* extents)
{
    const std::vector<int> dx = CharAdvances(text);
    if (extents)
        extents->clear();
    int sum = 0, fit = 0;
    for (size_t i = 0; i < dx.size(); ++i) {
        sum += dx[i];
        if (extents)
            extents->push_back(sum);
        // Every character whose running total is within maxExtent sets fit to its count.
        // Meanwhile, extents receives every running total.
        if (sum <= maxExtent)
            fit = int(i) + 1;
    }
    return fit;
}

void TCanvas::SliceLongRun(QStringView& text, uint32_t options, const int* dx, TPoint& ref, int64_t low,
                           int64_t high)
{
    const qsizetype n = text.size();
    const bool glyphIndices = (options & ETO_GLYPH_INDEX) != 0;
    // Given advances are scaled along the baseline. Without them, the metrics supply device
    // advances directly.
    double along = 1, across = 1;
    if (dx && !FIdentity)
        TextScales(LogFontFromFont(*FFont).Escapement, along, across);
    // The device advances part by part, each as the whole run would have it.
    constexpr qsizetype kPart = 16384;
    std::vector<int> part;
    // Advances are rebuilt part by part on each pass, so at most one part, plus a surrogate, is
    // held at once. pos and prev carry the rounding across parts.
    const auto eachPart = [&](auto&& use) {
        double pos = 0;
        int prev = 0;
        for (qsizetype at = 0; at < n;) {
            qsizetype len = std::min(kPart, n - at);
            if (at + len < n && QChar::isHighSurrogate(text[at + len - 1].unicode()))
                ++len;   // a surrogate pair stays in one part
            const int* adv = nullptr;
            // Under an identity mapping, the caller's own array is read in place.
            if (dx && FIdentity) {
                adv = dx + at;
            } else {
                part.resize(size_t(len));
                if (!dx) {
                    FSelMetrics->AdvancesFrom(text.mid(at, len), part.data(), glyphIndices, pos, prev);
                } else {
                    for (qsizetype i = 0; i < len; ++i) {
                        pos += dx[at + i] * along;
                        const int next = RoundCoord(pos);
                        part[size_t(i)] = TRect::Saturate(int64_t(next) - prev);
                        prev = next;
                    }
                }
                adv = part.data();
            }
            use(at, adv, len);
            at += len;
        }
    };
    int64_t width = 0;
    eachPart([&](qsizetype, const int* adv, qsizetype len) {
        for (qsizetype i = 0; i < len; ++i)
            width += adv[i];
    });
    FTextRunWidth = width;
    const uint32_t h = FState.TextAlign & TA_HORZMASK;
    // The run's left edge depends on the alignment. For example, right-aligned at 1000 with width
    // 300, it starts at 700.
    const int64_t start = ref.x() + (h == TA_RIGHT ? -width : h == TA_CENTER ? -(width / 2) : 0);
    qsizetype first = -1, last = -1;
    int64_t firstX = start, beforeFirstX = start;
    int64_t x = start, prevX = start;
    eachPart([&](qsizetype at, const int* adv, qsizetype len) {
        for (qsizetype i = 0; i < len; ++i) {
            // The characters whose left edge lies in [low, high] are kept, from the first such
            // character to the last.
            if (x >= low && x <= high) {
                if (first < 0) {
                    first = at + i;
                    firstX = x;
                    beforeFirstX = prevX;
                }
                last = at + i;
            }
            prevX = x;
            x += adv[i];
        }
    });
    if (first < 0) {
        // Nothing near the page: one character keeps the record's place.
        first = last = 0;
        firstX = start;
    }
    // If the first kept character is a low surrogate, its high surrogate is pulled in and the
    // start moves to that character's left edge.
    if (first > 0 && QChar::isLowSurrogate(text[first].unicode())) {
        --first;
        firstX = beforeFirstX;
    }
    if (last + 1 < n && QChar::isLowSurrogate(text[last + 1].unicode()))
        ++last;
    // FDxBuf is sized to hold only the kept advances.
    FDxBuf.resize(size_t(last - first + 1));
    int64_t kept = 0;
    eachPart([&](qsizetype at, const int* adv, qsizetype len) {
        for (qsizetype i = std::max(at, first); i < std::min(at + len, last + 1); ++i) {
            FDxBuf[size_t(i - first)] = adv[i - at];
            kept += adv[i - at];
        }
    });
    // When the whole run is kept, the text and the reference point stay as they were.
    if (first == 0 && last == n - 1)
        return;
    // The reference point is moved so that, under the same alignment, the kept part starts at
    // firstX. For example, right-aligned with firstX 700 and 300 kept, the reference becomes 1000.
    // It is clamped to half the int range.
    const int64_t refX = h == TA_RIGHT ? firstX + kept : h == TA_CENTER ? firstX + kept / 2 : firstX;
    ref = TPoint(int(std::clamp<int64_t>(refX, INT_MIN / 2, INT_MAX / 2)), ref.y());
    text = text.mid(first, last - first + 1);
}

void TCanvas::ExtTextOut(int x, int y, uint32_t options, const TRect* rect, QStringView text, const int* dx)
{
    // A rectangle counts only with ETO_CLIPPED or ETO_OPAQUE. Without one, both flags are dropped.
    const bool hasRect = rect && (options & (ETO_CLIPPED | ETO_OPAQUE));
    if (!hasRect)
        options &= ~(ETO_CLIPPED | ETO_OPAQUE);
    // An opaque rectangle without text: one blank keeps the record drawable.
    static const QString blank = QStringLiteral(" ");
    if (text.isEmpty()) {
        if (!(options & ETO_OPAQUE))
            return;
        text = blank;
        // The blank is drawn clipped and with computed advances, since no caller array matches it.
        options |= ETO_CLIPPED;
        dx = nullptr;
    }
    Realize(csFontValid | csBrushValid);
    const int n = int(text.size());
    const bool pdy = (options & ETO_PDY) != 0;
    // ETO_PDY gives x and y advance pairs, so 2n values.
    const int count = pdy ? 2 * n : n;
    FDxExact.clear();
    TPoint sliceRef;
    int64_t low = 0, high = 0;
    // A run far longer than the page (a caption of megabytes) that the device
    // narrows anyway: only the advances of the part it keeps are held.
    const bool slice = n > kLongTextRun && !pdy && !(FState.TextAlign & TA_UPDATECP) && DevTextReach(low, high);
    if (!slice)
        FDxBuf.resize(size_t(count));
    if (slice) {
        sliceRef = Map(x, y);
        SliceLongRun(text, options, dx, sliceRef, low, high);
    } else if (!dx) {
        // Without given advances, the y half of each pair is 0.
        if (pdy) {
            std::vector<int> tmp(static_cast<size_t>(n));
            FSelMetrics->Advances(text, tmp.data(), (options & ETO_GLYPH_INDEX) != 0);
            for (int i = 0; i < n; ++i) {
                FDxBuf[size_t(2 * i)] = tmp[size_t(i)];
                FDxBuf[size_t(2 * i + 1)] = 0;
            }
        } else {
            FSelMetrics->Advances(text, FDxBuf.data(), (options & ETO_GLYPH_INDEX) != 0);
            // Scaled, the font's own advances place the glyphs where the
            // unscaled text would have them.
            if (!FIdentity && !(options & ETO_GLYPH_INDEX)) {
                // A surrogate pair's advance sits on its high surrogate; the low surrogate keeps
                // 0.
                FDxExact.assign(size_t(n), 0.0);
                for (int i = 0; i < n; ++i) {
                    const char16_t c = text[i].unicode();
                    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                        FDxExact[size_t(i)] = FSelMetrics->CharAdvance(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
                        ++i;
                    } else {
                        FDxExact[size_t(i)] = FSelMetrics->CharAdvance(c);
                    }
                }
            }
        }
    } else if (FIdentity) {
        // Under an identity mapping, the given advances are copied as they are.
        std::copy(dx, dx + count, FDxBuf.begin());
    } else {
        // Advances follow the text direction; the running positions are rounded.
        double pos = 0, posY = 0;
        int prev = 0, prevY = 0;
        double along, across;
        TextScales(LogFontFromFont(*FFont).Escapement, along, across);
        if (!pdy) {
            // Unrounded scaled advances are kept in FDxExact alongside the rounded ones.
            FDxExact.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                FDxExact[size_t(i)] = dx[i] * along;
        }
        for (int i = 0; i < n; ++i) {
            pos += dx[pdy ? 2 * i : i] * along;
            const int next = RoundCoord(pos);
            FDxBuf[size_t(pdy ? 2 * i : i)] = TRect::Saturate(int64_t(next) - prev);
            prev = next;
            if (pdy) {
                // Y advances are scaled by FYScale, with their own rounded running position.
                posY += dx[2 * i + 1] * FYScale;
                const int nextY = RoundCoord(posY);
                FDxBuf[size_t(2 * i + 1)] = TRect::Saturate(int64_t(nextY) - prevY);
                prevY = nextY;
            }
        }
    }
    if (!slice) {
        // The run width is the sum of the x advances only.
        FTextRunWidth = 0;
        for (int i = 0; i < n; ++i)
            FTextRunWidth += FDxBuf[size_t(pdy ? 2 * i : i)];
    }
    const bool updateCp = (FState.TextAlign & TA_UPDATECP) != 0;
    if (updateCp)
        EnsureDeviceCp();
    const TPoint ref = slice ? sliceRef : Map(x, y);
    if (!FDxExact.empty()) {
        FTextOriginExact = FXform.map(QPointF(x, y));
        const int logical = FFont->Height(), device = FSelFont ? FSelFont->Height : 0;
        double along, across;
        TextScales(LogFontFromFont(*FFont).Escapement, along, across);
        // The ratio of the scaled logical height to the selected device height. For example,
        // logical 12 with across 2 against device 24 gives 1. It is 1 when either height is 0.
        FTextEmScale = logical != 0 && device != 0 ? std::abs(logical * across / device) : 1.0;
        FTextRectExact = hasRect ? FXform.mapRect(RectF(*rect)) : QRectF();
    }
    // Without a rectangle, or under an axis-aligned mapping, the device handles the box itself.
    if (!hasRect || FAxisAligned) {
        TRect devRect;
        // A box that only clips keeps every pixel its text may touch; an
        // opaque one fills the pixels it covers mostly.
        if (hasRect)
            devRect = (options & (ETO_CLIPPED | ETO_OPAQUE)) == ETO_CLIPPED ? MapBoxTouched(*rect) : MapBox(*rect);
        DevExtTextOut(ref, options, hasRect ? &devRect : nullptr, text, FDxBuf.data());
    } else {
        // A turned rectangle: fill and clip with its polygon.
        const int level = SaveDC();
        QPainterPath p;
        p.addRect(RectF(*rect));
        const QPainterPath dp = FXform.map(p);
        if (options & ETO_OPAQUE) {
            const std::optional<TLogPen> pen = FSelPen;
            const std::optional<TLogBrush> brush = FSelBrush;
            DevSelectPen(TLogPen{PS_NULL, 0, 0});
            DevSelectBrush(TLogBrush{BS_SOLID, FState.BkColor, 0});
            ShapeAsPolygon(p, true);
            if (pen)
                DevSelectPen(*pen);
            if (brush)
                DevSelectBrush(*brush);
        }
        if (options & ETO_CLIPPED)
            EmitPathClip(dp, RGN_AND);
        // The flags are dropped because the polygon fill and the path clip have already done their
        // work.
        DevExtTextOut(ref, options & ~(ETO_CLIPPED | ETO_OPAQUE), nullptr, text, FDxBuf.data());
        RestoreDC(level);
    }
    if (updateCp) {
        // The device moved its position past the text; follow it.
        const int64_t width = FTextRunWidth;
        const uint32_t h = FState.TextAlign & TA_HORZMASK;
        const double a = qDegreesToRadians(FSelFont ? FSelFont->Escapement / 10.0 : 0.0);
        double dxv = 0;
        if (h == TA_LEFT)
            dxv = double(width);
        else if (h == TA_RIGHT)
            dxv = -double(width);
        const QPointF devEnd(FDevCp.x() + dxv * std::cos(a), FDevCp.y() - dxv * std::sin(a));
        const TPoint devCp = RoundPoint(devEnd);
        const QPointF logical = FIdentity ? QPointF(devCp) : FXform.inverted().map(QPointF(devCp));
        FPenPos = RoundPoint(logical);
        FDevCp = devCp;
    }
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    ExtTextOut(x, y, 0, nullptr, text, nullptr);
    // Unless TA_UPDATECP is set, the pen moves to the end of the text in logical units. For
    // example, at FXScale 2 a device width of 200 moves it by 100.
    int64_t width = 0;
    if (!text.isEmpty()) {
        width = FTextRunWidth;
        if (!FIdentity && FXScale > 0)
            width = RoundCoord(double(width) / FXScale);
    }
    if (!(FState.TextAlign & TA_UPDATECP))
        MoveTo(TRect::Saturate(x + width), y);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const QString& text)
{
    Realize(csFontValid | csBrushValid);
    uint32_t options = ETO_CLIPPED;
    // The rectangle is painted opaque unless the brush is clear.
    if (FBrush->Style() != bsClear)
        options |= ETO_OPAQUE;
    ExtTextOut(x, y, options, &rect, text, nullptr);
}

int TCanvas::RunWidth(QStringView text)
{
    // TextExtent's width, measured on the run where it lies: a run may be a
    // line of a text of megabytes.
    Realize(csFontValid);
    int cx = FSelMetrics->TextWidth(text);
    if (!FIdentity && FXScale > 0 && FYScale > 0)
        cx = RoundCoord(cx / FXScale);
    return cx;
}

int TCanvas::MeasureTabbed(QStringView line, int tabWidth)
{
    if (tabWidth <= 0 || !line.contains(u'\t'))
        return RunWidth(line);
    int x = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype tab = line.indexOf(u'\t', start);
        const QStringView seg = line.mid(start, tab < 0 ? -1 : tab - start);
        x += RunWidth(seg);
        if (tab < 0)
            break;
        // Moves to the next multiple of tabWidth. A position exactly on a stop moves on to the
        // next one: with tabWidth 64, both 64 and 70 become 128.
        x = (x / tabWidth + 1) * tabWidth;
        start = tab + 1;
    }
    return x;
}

int TCanvas::DrawTextLine(QStringView line, int x, int y, int lineWidth, const TRect& clip, bool clipped,
                          uint32_t format, int tabWidth)
{
    // The reference point follows the current alignment so that no state
    // change is needed: the line is laid out from its top-left corner.
    const TTextMetric tm = GetTextMetrics();
    const uint32_t h = FState.TextAlign & TA_HORZMASK;
    const uint32_t v = FState.TextAlign & TA_VERTMASK;
    // dy turns the line's top into the reference y for baseline or bottom alignment.
    const int dy = v == TA_BASELINE ? tm.tmAscent : v == TA_BOTTOM ? tm.tmHeight : 0;
    const uint32_t options = clipped ? ETO_CLIPPED : 0;
    auto out = [&](QStringView seg, int segX) {
        if (seg.isEmpty())
            return;
        int rx = segX;
        if (h != TA_LEFT) {
            const int w = RunWidth(seg);
            // Right alignment places the reference at the segment's right edge, and centre
            // alignment at its middle, so the device lays the segment out from segX.
            rx = h == TA_RIGHT ? segX + w : segX + w / 2;
        }
        ExtTextOut(rx, y + dy, options, &clip, seg, nullptr);
    };
    if (!(format & DT_EXPANDTABS) || !line.contains(u'\t')) {
        out(line, x);
        return lineWidth;
    }
    int pos = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype tab = line.indexOf(u'\t', start);
        const QStringView seg = line.mid(start, tab < 0 ? -1 : tab - start);
        out(seg, x + pos);
        pos += RunWidth(seg);
        if (tab < 0)
            break;
        // Tab stops are counted from the line's own x.
        pos = (pos / tabWidth + 1) * tabWidth;
        start = tab + 1;
    }
    return lineWidth;
}

int TCanvas::DrawText(const QString& source, TRect& rect, uint32_t format)
{
    Realize(csFontValid | csBrushValid);
    const TTextMetric tm = GetTextMetrics();
    // The line height includes the external leading only with DT_EXTERNALLEADING.
    const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    // A tab spans eight average character widths, and at least 1.
    const int tabWidth = (format & DT_EXPANDTABS) ? std::max(1, 8 * tm.tmAveCharWidth) : 0;

    // Prefix characters: "&&" is an ampersand, a single "&" is dropped. A
    // text without any is shared, not copied.
    QString text;
    // For example, "A&&B&C" becomes "A&BC".
    if ((format & DT_NOPREFIX) || !source.contains(u'&')) {
        text = source;
    } else {
        text.reserve(source.size());
        for (qsizetype i = 0; i < source.size(); ++i) {
            if (source[i] == u'&') {
                if (i + 1 < source.size() && source[i + 1] == u'&') {
                    text.append(u'&');
                    ++i;
                }
                continue;
            }
            text.append(source[i]);
        }
    }

    // Lines: paragraphs, then word breaks. A line is a part of the text (or
    // of the ellipsis text), not a copy: a text of megabytes makes as many
    // lines as it has, and each copy would be kept until the end.
    std::vector<QStringView> lines;
    QString ellipsis;
    const int maxWidth = rect.Width();
    auto width = [&](QStringView s) { return MeasureTabbed(s, tabWidth); };
    std::vector<QStringView> paragraphs;
    if (format & DT_SINGLELINE) {
        paragraphs.push_back(text);
    } else {
        // Split at CR LF, CR or LF.
        const QStringView all(text);
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QChar c = all[i];
            if (c != u'\r' && c != u'\n')
                continue;
            // For example, "a\r\nb\rc\n" gives "a", "b", "c" and a final empty paragraph.
            paragraphs.push_back(all.mid(start, i - start));
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        paragraphs.push_back(all.mid(start));
    }
    for (const QStringView para : paragraphs) {
        // A paragraph is taken whole when word breaking is off, in single-line mode, or when it
        // already fits.
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || width(para) <= maxWidth) {
            lines.push_back(para);
            continue;
        }
        // The current line is para[curStart, i): always the text just before
        // the next word.
        qsizetype curStart = 0;
        qsizetype i = 0;
        const qsizetype n = para.size();
        while (i < n) {
            // The next word with the blanks before it.
            qsizetype j = i;
            while (j < n && para[j] == u' ')
                ++j;
            while (j < n && para[j] != u' ')
                ++j;
            const bool currentEmpty = i == curStart;
            // If adding the next word overflows, the current line is emitted and a new one starts
            // at that word, with its leading blanks skipped.
            if (!currentEmpty && width(para.mid(curStart, j - curStart)) > maxWidth) {
                lines.push_back(para.mid(curStart, i - curStart));
                curStart = i;
                while (curStart < j && para[curStart] == u' ')
                    ++curStart;
            }
            // A word wider than the line is cut only in edit-control mode.
            if ((format & DT_EDITCONTROL) && j - curStart > 1 && width(para.mid(curStart, j - curStart)) > maxWidth) {
                // Cuts the longest prefix that fits, but never less than one character, so the
                // loop always advances.
                while (j - curStart > 1 && width(para.mid(curStart, j - curStart)) > maxWidth) {
                    qsizetype k = j - curStart - 1;
                    while (k > 1 && width(para.mid(curStart, k)) > maxWidth)
                        --k;
                    lines.push_back(para.mid(curStart, k));
                    curStart += k;
                }
            }
            i = j;
        }
        lines.push_back(para.mid(curStart, n - curStart));
    }
    if (lines.empty())
        lines.emplace_back();

    // Characters are chopped until text plus "..." fits. lines[0] then views `ellipsis`, which
    // lives until the function returns.
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && width(lines[0]) > maxWidth) {
        QString s = lines[0].toString();
        const QString dots = QStringLiteral("...");
        while (!s.isEmpty() && width(QString(s + dots)) > maxWidth)
            s.chop(1);
        ellipsis = s + dots;
        lines[0] = ellipsis;
    }

    int maxLine = 0;
    std::vector<int> widths;
    widths.reserve(lines.size());
    for (const QStringView l : lines) {
        widths.push_back(width(l));
        maxLine = std::max(maxLine, widths.back());
    }
    const int total = lineHeight * int(lines.size());
    int top = rect.Top;
    if (format & DT_SINGLELINE) {
        // For example, with a rectangle height of 100 and a line height of 20, the top moves down
        // by 40.
        if (format & DT_VCENTER)
            top = rect.Top + (rect.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect.Bottom - lineHeight;
    }
    // Only measures: Right and Bottom are set to the text's extent, the height is returned and
    // nothing is drawn.
    if (format & DT_CALCRECT) {
        rect.Right = rect.Left + maxLine;
        rect.Bottom = rect.Top + total;
        return total;
    }
    const bool clipped = !(format & DT_NOCLIP);
    int y = top;
    for (size_t k = 0; k < lines.size(); ++k) {
        // A line wholly above or below the rectangle it is clipped to shows
        // nothing: not drawn (nor recorded).
        const bool hidden =
            clipped && rect.Bottom > rect.Top && (y >= rect.Bottom || y + lineHeight <= rect.Top);
        int x = rect.Left;
        if (format & DT_CENTER)
            x = rect.Left + (rect.Width() - widths[k]) / 2;
        else if (format & DT_RIGHT)
            x = rect.Right - widths[k];
        if (!hidden)
            DrawTextLine(lines[k], x, y, widths[k], rect, clipped, format, tabWidth);
        y += lineHeight;
    }
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rect.Top + total;
    return total;
}

// ---- pictures -----------------------------------------------------------------------

namespace {
// A blit of the whole of an image's bitmap (made by ImageToDib; the arrays
// must outlive the blit); the destination is left to the caller.
TDibBlit WholeBitmapBlit(const QImage& image, const QByteArray& info, const QByteArray& bits)
{
    TDibBlit b;
    b.CXSrc = image.width();
    b.CYSrc = image.height();
    // These are pointers into the given arrays, not copies. The source is the whole image.
    b.Info = reinterpret_cast<const uint8_t*>(info.constData());
    b.InfoSize = int(info.size());
    b.Bits = reinterpret_cast<const uint8_t*>(bits.constData());
    b.BitsSize = int(bits.size());
    return b;
}
} // namespace

void TCanvas::Draw(int x, int y, const QImage& image)
{
    if (image.isNull())
        return;
    StretchDraw(Bounds(x, y, image.width(), image.height()), image);
}

void TCanvas::StretchDraw(const TRect& rect, const QImage& image)
{
    if (image.isNull() || rect.Width() == 0 || rect.Height() == 0)
        return;
    // A rotated or quarter-turned mapping is drawn through DrawImageTransformed, because the box
    // path in StretchDIBits needs m12 == 0.
    if (!FAxisAligned || FXform.m12() != 0) {
        DrawImageTransformed(rect, image);
        return;
    }
    QByteArray info, bits;
    // Images with transparency go as an alpha DIB with AlphaBlend set.
    const bool blend = HasTransparency(image);
    if (blend)
        ImageToAlphaDib(image, info, bits);
    else
        ImageToDib(image, info, bits);
    TDibBlit b = WholeBitmapBlit(image, info, bits);
    b.XDest = rect.Left;
    b.YDest = rect.Top;
    b.CXDest = rect.Width();
    b.CYDest = rect.Height();
    b.AlphaBlend = blend;
    StretchDIBits(b);
}

void TCanvas::StretchDrawJpeg(const TRect& rect, const QByteArray& jpeg, const QImage& image)
{
    // The compressed data is used only under a plain axis-aligned mapping. Otherwise the decoded
    // image is drawn.
    if (image.isNull() || jpeg.isEmpty() || !FAxisAligned || FXform.m12() != 0) {
        StretchDraw(rect, image);
        return;
    }
    if (rect.Width() == 0 || rect.Height() == 0)
        return;
    // The header describes compressed data, and the JPEG bytes themselves serve as the bits.
    const QByteArray info = JpegDibInfo(image.width(), image.height(), int(jpeg.size()));
    TDibBlit b = WholeBitmapBlit(image, info, jpeg);
    b.XDest = rect.Left;
    b.YDest = rect.Top;
    b.CXDest = rect.Width();
    b.CYDest = rect.Height();
    StretchDIBits(b);
}

void TCanvas::DrawImageTransformed(const TRect& rect, const QImage& image)
{
    // Drawn turned into its device bounding box (at most 4096 pixels a side),
    // clipped to its outline.
    const QTransform toRect = QTransform::fromScale(double(rect.Width()) / image.width(),
                                                     double(rect.Height()) / image.height())
        * QTransform::fromTranslate(rect.Left, rect.Top) * FXform;
    QPainterPath outline;
    outline.addRect(QRectF(0, 0, image.width(), image.height()));
    const QPainterPath dev = toRect.map(outline);
    const QRectF box = dev.boundingRect();
    if (box.isEmpty())
        return;
    // The bitmap is scaled down so its longer side fits 4096 pixels. For example, a box of 8192 by
    // 2048 gives fit 0.5 and a bitmap of 4096 by 1024.
    const double fit = std::min(1.0, 4096.0 / std::max(box.width(), box.height()));
    QImage turned(std::max(1, int(std::ceil(box.width() * fit))), std::max(1, int(std::ceil(box.height() * fit))),
                  QImage::Format_RGB32);
    // The white around the turned image lies outside the outline, which is clipped away below.
    turned.fill(Qt::white);
    {
        QPainter p(&turned);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(toRect * QTransform::fromTranslate(-box.left(), -box.top()) * QTransform::fromScale(fit, fit));
        p.drawImage(0, 0, image);
    }
    QByteArray info, bits;
    ImageToDib(turned, info, bits);
    const int level = SaveDC();
    // The clip to the outline is undone by RestoreDC.
    EmitPathClip(dev, RGN_AND);
    TDibBlit b = WholeBitmapBlit(turned, info, bits);
    b.XDest = RoundCoord(box.left());
    b.YDest = RoundCoord(box.top());
    b.CXDest = RoundCoord(box.right()) - b.XDest;
    b.CYDest = RoundCoord(box.bottom()) - b.YDest;
    // The coordinates are already in device space, so the device call is made directly.
    DevStretchDIBits(b);
    RestoreDC(level);
}

void TCanvas::StretchDIBits(const TDibBlit& blit)
{
    if (FIdentity) {
        DevStretchDIBits(blit);
        return;
    }
    if (FAxisAligned && FXform.m12() == 0) {
        TDibBlit b = blit;
        // Under a scale and translation, the two destination corners are mapped. A mirrored axis
        // gives a negative extent.
        const TPoint a = Map(blit.XDest, blit.YDest);
        const TPoint c = Map(SatAdd(blit.XDest, blit.CXDest), SatAdd(blit.YDest, blit.CYDest));
        b.XDest = a.x();
        b.YDest = a.y();
        b.CXDest = SatAdd(c.x(), -a.x());
        b.CYDest = SatAdd(c.y(), -a.y());
        DevStretchDIBits(b);
        return;
    }
    // Any other mapping decodes the bitmap, cuts out its source rectangle (or keeps the whole
    // image when that rectangle is invalid) and draws it turned.
    const QImage img = blit.AlphaBlend ? DibToAlphaImage(blit.Info, blit.InfoSize, blit.Bits, blit.BitsSize, blit.Usage)
                                       : DibToImage(blit.Info, blit.InfoSize, blit.Bits, blit.BitsSize, blit.Usage);
    if (img.isNull())
        return;
    const QRect src = DibSourceRect(blit.Info, blit.InfoSize, blit.XSrc, blit.YSrc, blit.CXSrc, blit.CYSrc);
    const QImage part = src.isValid() ? img.copy(src) : img;
    if (part.isNull())
        return;
    DrawImageTransformed(Bounds(blit.XDest, blit.YDest, blit.CXDest, blit.CYDest).Normalized(), part);
}

void TCanvas::StretchDraw(const TRect& rect, const TMetafile& metafile)
{
    // Plays the metafile's data into this canvas, fitted to rect.
    PlayMetafile(*this, metafile.Data(), rect);
}
