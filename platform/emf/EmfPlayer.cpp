/*
 * Plays an enhanced metafile's records onto a canvas, keeping its own copies of text and
 * background colour, raster operation, pen, brush and a handle table next to the canvas state.
 * Play resets that state and reads records one by one; pictures (when AppliesDcRecords holds) go
 * through DispatchSkippingDamage, which undoes and reports each record that throws
 * EInvalidGraphic, while other replays call Dispatch directly and let failures propagate. Dispatch
 * first gives picture records to DispatchPictureRecord, then handles the shared ones. SaveState
 * and RestoreState keep the player's saved copies in step with the canvas's saved levels.
 * PlayMetafile sizes the picture with MetafilePictureFrame, maps it into a destination rectangle
 * and returns the problems found.
 */
#include "platform/emf/EmfPlayer.h"

#include "platform/core/Exceptions.h"
#include "platform/values/CodePage.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>

TEmfPlayer::TEmfPlayer(TCanvas* target) : FTarget(target) {}

TEmfPlayer::~TEmfPlayer() = default;

void TEmfPlayer::Play(const QByteArray& data)
{
    TEmfReader reader(data);
    // One empty slot per handle the header announces; PutSlot may add more later for pictures.
    FHandles.assign(reader.Handles(), TSlot());
    FTextColor = 0;
    FBkColor = 0xFFFFFF;
    FSavedStates.clear();
    FDepth = TSavedStateDepth();
    FPicture = AppliesDcRecords();
    // Copying the pen, the raster operation a device starts with.
    FRop2 = 13;
    FPen = TLogPen{PS_SOLID, 1, 0};
    FBrush = TLogBrush{BS_SOLID, 0xFFFFFF, 0};
    FDrawingRecords = 0;
    FEmfPlusRecords = 0;
    FSkippedRecords = 0;
    FProblems.clear();
    // The level taken before any record runs lets both the normal and the exception path put the
    // canvas back as it was.
    const int baseLevel = AppliesDcRecords() ? FTarget->SaveDC() : 0;
    if (FPicture) {
        // A picture starts from the platform's defaults, not from what the
        // canvas drew last: black pen, white brush, black text opaque on
        // white from its top-left corner.
        ApplyPen(FPen);
        ApplyBrush(FBrush);
        FTarget->Font()->SetColor(clBlack);
        FTarget->SetTextColor(0);
        FTarget->SetBkColor(0xFFFFFF);
        FTarget->SetBkMode(OPAQUE);
        FTarget->SetTextAlign(TA_TOP | TA_LEFT);
    }
    try {
        TEmfRecord r;
        while (reader.Next(r)) {
            if (FPicture)
                DispatchSkippingDamage(r);
            else
                Dispatch(r);
        }
    } catch (...) {
        // On failure the canvas is restored and the handles cleared before the exception continues
        // to the caller.
        if (baseLevel)
            FTarget->RestoreDC(baseLevel);
        FHandles.clear();
        throw;
    }
    if (baseLevel)
        FTarget->RestoreDC(baseLevel);
    FHandles.clear();
    // Reported only when the file holds EMF+ comments and nothing NoteDrawing counts as drawing.
    if (FEmfPlusRecords > 0 && FDrawingRecords == 0)
        FProblems << QStringLiteral("The picture is drawn in EMF+ records only, which are not drawn");
}

namespace {
// Damaged records reported one by one; beyond these only their number.
constexpr int kReportedDamagedRecords = 10;
// A picture's handle table grows up to the largest count a header can announce.
constexpr uint32_t kMaxPictureHandles = 0xFFFF;
} // namespace

void TEmfPlayer::DispatchSkippingDamage(const TEmfRecord& r)
{
    TCanvas& c = *FTarget;
    // The canvas's saved levels, path state and player stack size are captured so a failed record
    // can be rolled back to them.
    const int levels = c.SavedLevels();
    const bool inPath = c.InPath();
    const size_t savedStates = FSavedStates.size();
    try {
        Dispatch(r);
    } catch (const EInvalidGraphic& e) {
        // Whatever the record began (a saved state, a path of its own) ends
        // with it, so the records after it draw as they would without it.
        if (c.SavedLevels() > levels)
            c.RestoreDC(levels + 1);
        if (c.InPath() && !inPath)
            c.AbortPath();
        FSavedStates.resize(std::min(FSavedStates.size(), savedStates));
        // The first ten damaged records are listed with their messages, the eleventh adds one
        // summary line, and later ones are only counted.
        ++FSkippedRecords;
        if (FSkippedRecords <= kReportedDamagedRecords)
            FProblems << ExceptionMessage(e) + QStringLiteral("; the record was skipped");
        else if (FSkippedRecords == kReportedDamagedRecords + 1)
            FProblems << QStringLiteral("More damaged records were skipped");
    }
}

void TEmfPlayer::PutSlot(uint32_t index, TSlot object)
{
    // A picture whose header announces too few handles still keeps its objects.
    if (FPicture && index >= FHandles.size() && index < kMaxPictureHandles)
        FHandles.resize(size_t(index) + 1);
    if (index < FHandles.size())
        FHandles[index] = std::move(object);
}

void TEmfPlayer::SaveState()
{
    // When FDepth.Save declines, neither the canvas nor the player saves, which keeps both stacks
    // the same depth.
    if (!FDepth.Save(FSavedStates.size(), &FProblems))
        return;
    FTarget->SaveDC();
    FSavedStates.push_back(TPlayerState{FTextColor, FBkColor, FRop2, FPen, FBrush});
}

void TEmfPlayer::RestoreState(int relative)
{
    // Only going back to a state this picture saved (as a negative count),
    // the ignored ones counting too.
    const int depth = int(FSavedStates.size());
    // FDepth.Restore returns how many levels to go back. With 3 saved states and a result of 2,
    // relative is −2: the canvas goes back two levels, the state at index 1 is restored, and the
    // stack is cut to 1.
    relative = -int(FDepth.Restore(relative, FSavedStates.size()));
    if (relative == 0)
        return;
    FTarget->RestoreDC(relative);
    const TPlayerState s = FSavedStates[size_t(depth + relative)];
    FSavedStates.resize(size_t(depth + relative));
    FTextColor = s.TextColor;
    FBkColor = s.BkColor;
    FRop2 = s.Rop2;
    FPen = s.Pen;
    FBrush = s.Brush;
}

void TEmfPlayer::SelectObject(uint32_t index)
{
    TCanvas& c = *FTarget;
    // Stock objects carry a flag bit, with the stock number below it; stock numbers not listed,
    // such as fonts, are ignored.
    if (index & ENHMETA_STOCK_OBJECT) {
        const int stock = int(index & ~ENHMETA_STOCK_OBJECT);
        switch (stock) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH: ApplyBrush(TLogBrush{BS_SOLID, StockBrushColor(stock), 0}); break;
        case NULL_BRUSH: ApplyBrush(TLogBrush{BS_NULL, 0, 0}); break;
        case WHITE_PEN: ApplyPen(TLogPen{PS_SOLID, 1, 0xFFFFFF}); break;
        case BLACK_PEN: ApplyPen(TLogPen{PS_SOLID, 1, 0}); break;
        case NULL_PEN: ApplyPen(TLogPen{PS_NULL, 1, 0}); break;
        default: break;
        }
        return;
    }
    if (index >= FHandles.size())
        return;
    const TSlot& slot = FHandles[index];
    if (const auto* pen = std::get_if<TLogPen>(&slot)) {
        ApplyPen(*pen);
    } else if (const auto* brush = std::get_if<TLogBrush>(&slot)) {
        ApplyBrush(*brush);
    } else if (const auto* font = std::get_if<TLogFont>(&slot)) {
        // The font's colour is set to the text colour, because the canvas gives text the font's
        // colour.
        AssignLogFont(*c.Font(), SelectedFont(*font));
        c.Font()->SetColor(TColor(FTextColor & 0xFFFFFF));
        c.Realize(csFontValid);
    }
}

COLORREF TEmfPlayer::StockBrushColor(int stock)
{
    static const COLORREF colors[] = {0xFFFFFF, 0xAAAAAA, 0x808080, 0x666666, 0};
    // Stock brush numbers from white (0) to black (4) index the table; anything else gives black.
    return stock >= WHITE_BRUSH && stock <= BLACK_BRUSH ? colors[stock] : 0;
}

void TEmfPlayer::Poly(const TEmfRecord& r, bool small)
{
    // Count at 24 and points from 28, as 16-bit or 32-bit signed pairs.
    const uint32_t count = r.U32(24);
    const uint8_t* p = r.Block(28, count, small ? 4 : 8);
    FPoints.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        int x, y;
        if (small) {
            x = int16_t(qFromLittleEndian<quint16>(p + 4 * i));
            y = int16_t(qFromLittleEndian<quint16>(p + 4 * i + 2));
        } else {
            x = int32_t(qFromLittleEndian<quint32>(p + 8 * i));
            y = int32_t(qFromLittleEndian<quint32>(p + 8 * i + 4));
        }
        FPoints[i] = TPoint(MapX(x), MapY(y));
    }
    const int n = int(count);
    // The 16-bit types follow the same order as the 32-bit ones, so subtracting the distance
    // between the first of each maps, for example, POLYGON16 to POLYGON.
    switch (small ? r.Type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : r.Type) {
    case EMR_POLYBEZIER: FTarget->PolyBezier(FPoints.data(), n); break;
    case EMR_POLYGON: FTarget->Polygon(FPoints.data(), n); break;
    case EMR_POLYLINE: FTarget->Polyline(FPoints.data(), n); break;
    case EMR_POLYBEZIERTO: FTarget->PolyBezierTo(FPoints.data(), n); break;
    case EMR_POLYLINETO: FTarget->PolylineTo(FPoints.data(), n); break;
    default: break;
    }
}

void TEmfPlayer::DrawText(const TPoint& ref, uint32_t options, const TRect* rect, QString& text, std::vector<int>& dx)
{
    // Font and brush are made current before the text, without letting the brush change the
    // picture's background.
    RealizeKeepingBackground(csFontValid | csBrushValid);
    FTarget->ExtTextOut(ref.x(), ref.y(), options, rect, text, dx.empty() ? nullptr : dx.data());
}

void TEmfPlayer::Text(const TEmfRecord& r, bool wide)
{
    // Reference point at 36, character count at 44, string offset at 48, options at 52, rectangle
    // at 56 and advance offset at 72.
    const TPoint refRaw = r.Point(36);
    const uint32_t n = r.U32(44);
    const uint32_t offString = r.U32(48);
    const uint32_t options = r.U32(52);
    const TRect rcl = r.Rect(56);
    const uint32_t offDx = r.U32(72);
    if (n == 0)
        return;   // a record without characters draws nothing
    QString text;
    if (wide) {
        const uint8_t* s = r.Block(offString, n, 2);
        text.resize(qsizetype(n));
        for (uint32_t i = 0; i < n; ++i)
            text[qsizetype(i)] = QChar(char16_t(qFromLittleEndian<quint16>(s + 2 * i)));
    } else {
        const uint8_t* s = r.Block(offString, n, 1);
        text = DecodeAnsi(QByteArray(reinterpret_cast<const char*>(s), qsizetype(n)));
    }
    std::vector<int> dx;
    if (offDx != 0) {
        const bool pdy = (options & ETO_PDY) != 0;
        // With ETO_PDY each character has an x and a y advance, so 2n values are read.
        const uint32_t count = pdy ? 2 * n : n;
        const uint8_t* d = r.Block(offDx, count, 4);
        dx.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            dx[i] = int32_t(qFromLittleEndian<quint32>(d + 4 * i));
        // An ANSI text may decode to another length: advances then do not apply.
        if (!wide && text.size() != qsizetype(n))
            dx.clear();
    }
    // The rectangle is passed only when the options clip or fill with it.
    const bool hasRect = (options & (ETO_CLIPPED | ETO_OPAQUE)) != 0;
    const TRect mapped = MapRect(rcl);
    DrawText(MapPt(refRaw), options, hasRect ? &mapped : nullptr, text, dx);
}

namespace {
// The blit of the bitmap that BITBLT, STRETCHBLT and ALPHABLEND records
// carry (its usage, then its info's and its bits' offsets and sizes, from
// byte 80) from a source rectangle to the destination.
TDibBlit CarriedBitmapBlit(const TEmfRecord& r, const TPoint& dest, int cxDest, int cyDest, int xSrc, int ySrc,
                           int cxSrc, int cySrc)
{
    const uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
    TDibBlit b;
    b.XDest = dest.x();
    b.YDest = dest.y();
    b.CXDest = cxDest;
    b.CYDest = cyDest;
    b.XSrc = xSrc;
    b.YSrc = ySrc;
    b.CXSrc = cxSrc;
    b.CYSrc = cySrc;
    b.Info = r.Block(offBmi, cbBmi, 1);
    b.InfoSize = int(cbBmi);
    b.Bits = r.Block(offBits, cbBits, 1);
    b.BitsSize = int(cbBits);
    b.Usage = r.U32(80);
    return b;
}
} // namespace

void TEmfPlayer::BitBlt(const TEmfRecord& r, bool stretch)
{
    const int xDest = r.I32(24), yDest = r.I32(28), cxDest = r.I32(32), cyDest = r.I32(36);
    // The ternary raster operation is at 40, and the size of the carried bitmap info at 88.
    const uint32_t rop = r.U32(40);
    const uint32_t cbBmi = r.U32(88);
    const TPoint dest = MapPt(TPoint(xDest, yDest));
    const int w = ScaleSizeX(cxDest), h = ScaleSizeY(cyDest);
    TCanvas& c = *FTarget;
    if (stretch) {
        const int cxSrc = r.I32(100), cySrc = r.I32(104);
        // A stretch with a bitmap and a non-zero source size is drawn from the source rectangle at
        // 44 and 48, sized from 100 and 104.
        if (cbBmi > 0 && cxSrc != 0 && cySrc != 0) {
            TDibBlit b = CarriedBitmapBlit(r, dest, w, h, r.I32(44), r.I32(48), cxSrc, cySrc);
            b.Rop = rop;
            c.StretchDIBits(b);
        } else {
            // Without a bitmap the area is shown grey.
            const TColor oldColor = c.Brush()->Color();
            const TBrushStyle oldStyle = c.Brush()->Style();
            c.Brush()->SetColor(clGray);
            c.Brush()->SetStyle(bsSolid);
            c.FillRect(TRect(dest.x(), dest.y(), SatAdd(dest.x(), w), SatAdd(dest.y(), h)));
            c.Brush()->SetColor(oldColor);
            c.Brush()->SetStyle(oldStyle);
        }
        return;
    }
    // The operation's truth table is in bits 16 to 23 and depends on the source exactly when some
    // bit differs from the one two places above it. SRCCOPY 0xCC gives 0xCC ^ 0x33 = 0xFF, which
    // masked with 0x33 is non-zero; PATCOPY 0xF0 gives 0xCC, which masked is zero.
    const bool usesSource = (((rop >> 2) ^ rop) & 0x00330000u) != 0;
    if (usesSource && FPicture && cbBmi > 0) {
        // Pictures carry the source bitmap; its rectangle is the
        // destination's size through the source's own transform.
        const double sx = r.Float(52), sy = r.Float(64), sdx = r.Float(68), sdy = r.Float(72);
        const bool scaled = std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sdx) && std::isfinite(sdy)
            && sx > 0 && sy > 0;
        const auto source = [&](int v, double scale, double shift) {
            // Clamped to the 32-bit range before rounding, so huge products cannot overflow the
            // integer.
            return scaled ? RoundCoord(std::clamp(v * scale + shift, double(INT32_MIN), double(INT32_MAX))) : v;
        };
        TDibBlit b = CarriedBitmapBlit(r, dest, w, h, source(r.I32(44), sx, sdx), source(r.I32(48), sy, sdy),
                                       source(cxDest, sx, 0), source(cyDest, sy, 0));
        b.Rop = rop;
        c.StretchDIBits(b);
        return;
    }
    // Only operations without a source paint: the source would be empty.
    if (usesSource)
        return;
    // The canvas's text colours are read before PatBlt, which runs with the brush colour as
    // background and the font colour as text colour.
    const COLORREF bk = c.BkColor(), text = c.TextColor();
    const int bkMode = c.BkMode();
    c.Realize(csBrushValid | csFontValid);
    c.SetBkColor(ColorToRGB(c.Brush()->Color()));
    c.SetTextColor(ColorToRGB(c.Font()->Color()));
    c.PatBlt(TRect(dest.x(), dest.y(), SatAdd(dest.x(), w), SatAdd(dest.y(), h)), rop);
    if (FPicture) {
        // A picture's later texts keep the colours its own records set.
        c.SetBkMode(bkMode);
        c.SetBkColor(bk);
        c.SetTextColor(text);
    }
}

void TEmfPlayer::StretchDibits(const TEmfRecord& r)
{
    TDibBlit b;
    const TPoint dest = MapPt(TPoint(r.I32(24), r.I32(28)));
    b.XDest = dest.x();
    b.YDest = dest.y();
    b.XSrc = r.I32(32);
    b.YSrc = r.I32(36);
    b.CXSrc = r.I32(40);
    b.CYSrc = r.I32(44);
    // Offsets and sizes of the bitmap info and bits are at 48 to 60, usage at 64, operation at 68
    // and destination size at 72 and 76.
    const uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
    b.Usage = r.U32(64);
    b.Rop = r.U32(68);
    b.CXDest = ScaleSizeX(r.I32(72));
    b.CYDest = ScaleSizeY(r.I32(76));
    b.Info = r.Block(offBmi, cbBmi, 1);
    b.InfoSize = int(cbBmi);
    b.Bits = r.Block(offBits, cbBits, 1);
    b.BitsSize = int(cbBits);
    // A record without bitmap info draws nothing.
    if (cbBmi == 0)
        return;
    FTarget->StretchDIBits(b);
}

void TEmfPlayer::AlphaBlend(const TEmfRecord& r)
{
    const uint32_t blend = r.U32(40);
    if (r.U32(88) == 0)
        return;
    const TPoint dest = MapPt(TPoint(r.I32(24), r.I32(28)));
    TDibBlit b = CarriedBitmapBlit(r, dest, ScaleSizeX(r.I32(32)), ScaleSizeY(r.I32(36)), r.I32(44), r.I32(48),
                                   r.I32(100), r.I32(104));
    // The blend word holds the constant alpha in its third byte and the alpha format in its
    // fourth.
    b.ConstantAlpha = uint8_t(blend >> 16);
    b.AlphaBlend = ((blend >> 24) & AC_SRC_ALPHA) != 0;
    FTarget->StretchDIBits(b);
}

void TEmfPlayer::Dispatch(const TEmfRecord& r)
{
    TCanvas& c = *FTarget;
    // Pictures count the record for the EMF+ check and may take it wholly through
    // DispatchPictureRecord.
    if (FPicture) {
        NoteDrawing(r.Type);
        if (DispatchPictureRecord(r))
            return;
    }
    switch (r.Type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO: Poly(r, false); break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: Poly(r, true); break;
    case EMR_SETWINDOWEXTEX: c.SetWindowExtEx(r.I32(8), r.I32(12)); break;
    case EMR_SETWINDOWORGEX: c.SetWindowOrgEx(r.I32(8), r.I32(12)); break;
    case EMR_SETVIEWPORTEXTEX: c.SetViewportExtEx(r.I32(8), r.I32(12)); break;
    case EMR_SETVIEWPORTORGEX: c.SetViewportOrgEx(r.I32(8), r.I32(12)); break;
    case EMR_SETPIXELV: c.SetPixel(MapX(r.I32(8)), MapY(r.I32(12)), r.U32(16)); break;
    case EMR_SETMAPMODE: c.SetMapMode(r.I32(8)); break;
    case EMR_SETBKMODE: c.SetBkMode(r.I32(8)); break;
    case EMR_SETPOLYFILLMODE: c.SetPolyFillMode(r.I32(8)); break;
    case EMR_SETSTRETCHBLTMODE: c.SetStretchBltMode(r.I32(8)); break;
    case EMR_SETTEXTALIGN: c.SetTextAlign(r.U32(8)); break;
    case EMR_SETBKCOLOR:
        FBkColor = r.U32(8) & 0xFFFFFF;
        c.SetBkColor(FBkColor);
        break;
    case EMR_SETTEXTCOLOR:
        FTextColor = r.U32(8) & 0xFFFFFF;
        c.SetTextColor(FTextColor);
        // The canvas gives text the font's colour whenever it makes the font
        // current again (after any change of the mapping), so the font
        // carries the text colour too.
        if (FPicture)
            c.Font()->SetColor(TColor(FTextColor));
        break;
    case EMR_SAVEDC:
        if (AppliesDcRecords())
            SaveState();
        break;
    case EMR_RESTOREDC:
        if (AppliesDcRecords())
            RestoreState(r.I32(8));
        break;
    // The canvas keeps the world transform with its saved states and puts
    // it before the window and viewport mapping, as the platform does.
    case EMR_SETWORLDTRANSFORM:
        if (AppliesDcRecords())
            c.SetWorldTransform(QTransform(r.Float(8), r.Float(12), r.Float(16), r.Float(20), r.Float(24),
                                           r.Float(28)));
        break;
    case EMR_MODIFYWORLDTRANSFORM:
        if (AppliesDcRecords()) {
            const QTransform x(r.Float(8), r.Float(12), r.Float(16), r.Float(20), r.Float(24), r.Float(28));
            c.ModifyWorldTransform(x, r.I32(32));
        }
        break;
    case EMR_MOVETOEX: c.MoveTo(MapX(r.I32(8)), MapY(r.I32(12))); break;
    case EMR_LINETO: c.LineTo(MapX(r.I32(8)), MapY(r.I32(12))); break;
    case EMR_EXCLUDECLIPRECT: c.ExcludeClipRect(MapRect(r.Rect(8))); break;
    case EMR_INTERSECTCLIPRECT: c.IntersectClipRect(MapRect(r.Rect(8))); break;
    // Pictures reach this case only if DispatchPictureRecord does not take the record; that switch
    // handles region selections itself.
    case EMR_EXTSELECTCLIPRGN:
        // Only a selection without region data has an effect.
        if (r.U32(8) == 0)
            c.ExtSelectClipRgn(r.I32(12));
        break;
    case EMR_SELECTOBJECT: SelectObject(r.U32(8)); break;
    case EMR_CREATEPEN: {
        TLogPen p;
        p.Style = r.U32(12);
        p.Width = r.I32(16);
        p.Color = r.U32(24) & 0xFFFFFF;
        PutSlot(r.U32(8), CreatedPen(p, false));
        break;
    }
    // Only non-picture replays get here; pictures create extended pens in DispatchPictureRecord.
    case EMR_EXTCREATEPEN: {
        TLogPen p;
        p.Style = r.U32(28) & PS_STYLE_MASK;
        p.Width = int(std::min<uint32_t>(r.U32(32), INT32_MAX));
        p.Color = r.U32(40) & 0xFFFFFF;
        PutSlot(r.U32(8), CreatedPen(p, true));
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        TLogBrush b;
        b.Style = r.U32(12);
        b.Color = r.U32(16) & 0xFFFFFF;
        b.Hatch = r.U32(20);
        PutSlot(r.U32(8), b);
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: PutSlot(r.U32(8), ReadLogFontW(r, 12)); break;
    case EMR_DELETEOBJECT: PutSlot(r.U32(8), TSlot()); break;
    case EMR_ANGLEARC: {
        const TPoint ctr = MapPt(r.Point(8));
        c.AngleArc(ctr.x(), ctr.y(), ScaleSizeY(int(std::min<uint32_t>(r.U32(16), INT32_MAX))), r.Float(20),
                   r.Float(24));
        break;
    }
    case EMR_ELLIPSE: c.Ellipse(MapRect(r.Rect(8))); break;
    case EMR_RECTANGLE: c.Rectangle(MapRect(r.Rect(8))); break;
    case EMR_ROUNDRECT: {
        const TRect b = MapRect(r.Rect(8));
        c.RoundRect(b.Left, b.Top, b.Right, b.Bottom, ScaleSizeX(r.I32(24)), ScaleSizeY(r.I32(28)));
        break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
        const TRect b = MapRect(r.Rect(8));
        const TPoint s = MapPt(r.Point(24)), e = MapPt(r.Point(32));
        switch (r.Type) {
        case EMR_ARC: c.Arc(b.Left, b.Top, b.Right, b.Bottom, s.x(), s.y(), e.x(), e.y()); break;
        case EMR_CHORD: c.Chord(b.Left, b.Top, b.Right, b.Bottom, s.x(), s.y(), e.x(), e.y()); break;
        case EMR_PIE: c.Pie(b.Left, b.Top, b.Right, b.Bottom, s.x(), s.y(), e.x(), e.y()); break;
        default: c.ArcTo(b.Left, b.Top, b.Right, b.Bottom, s.x(), s.y(), e.x(), e.y()); break;
        }
        break;
    }
    case EMR_EXTFLOODFILL: c.ExtFloodFill(MapX(r.I32(8)), MapY(r.I32(12)), r.U32(16), r.I32(20)); break;
    case EMR_SETARCDIRECTION: c.SetArcDirection(r.I32(8)); break;
    case EMR_BEGINPATH: c.BeginPath(); break;
    case EMR_ENDPATH: c.EndPath(); break;
    case EMR_FILLPATH: c.FillPath(); break;
    case EMR_STROKEANDFILLPATH: c.StrokeAndFillPath(); break;
    case EMR_STROKEPATH: c.StrokePath(); break;
    case EMR_ABORTPATH: c.AbortPath(); break;
    case EMR_SELECTCLIPPATH: c.SelectClipPath(r.I32(8)); break;
    case EMR_BITBLT:
        // Too short a record is reported instead of having its fixed fields read.
        if (r.Size >= uint32_t(kEmrBitBltFixedSize))
            BitBlt(r, false);
        else
            r.Fail("record too short");
        break;
    case EMR_STRETCHBLT:
        if (r.Size >= uint32_t(kEmrStretchBltFixedSize))
            BitBlt(r, true);
        else
            r.Fail("record too short");
        break;
    case EMR_STRETCHDIBITS: StretchDibits(r); break;
    case EMR_ALPHABLEND:
        if (r.Size >= uint32_t(kEmrStretchBltFixedSize))
            AlphaBlend(r);
        else
            r.Fail("record too short");
        break;
    case EMR_EXTTEXTOUTA: Text(r, false); break;
    case EMR_EXTTEXTOUTW: Text(r, true); break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
    case EMR_CLOSEFIGURE:
    case EMR_SETDIBITSTODEVICE:
    case EMR_SETTEXTJUSTIFICATION:
    case EMR_SMALLTEXTOUT:
    case EMR_GDICOMMENT:
    // Non-picture replays hand these records to Unsupported; pictures draw them in
    // DispatchPictureRecord.
    case EMR_SETLAYOUT: Unsupported(r.Type); break;
    default: break;   // palettes, colour spaces, other blits, regions: no effect here
    }
}

// ---- playing a picture ---------------------------------------------------------------------------

std::optional<TPictureFrame> MetafilePictureFrame(const TEmfReader& header)
{
    TPictureFrame f;
    const TSize px = header.DevicePixels();
    const TSize um = header.DeviceMicrometers();
    const TSize mm = header.DeviceMillimeters();
    // Pixels per hundredth of a millimetre: 1920 pixels over 508000 µm give 1920 × 10 / 508000 ≈
    // 0.0378; millimetre sizes are the fallback.
    if (um.cx > 0 && um.cy > 0) {
        f.PixelsPerHmmX = px.cx * 10.0 / um.cx;
        f.PixelsPerHmmY = px.cy * 10.0 / um.cy;
    } else if (mm.cx > 0 && mm.cy > 0) {
        f.PixelsPerHmmX = px.cx / (mm.cx * 100.0);
        f.PixelsPerHmmY = px.cy / (mm.cy * 100.0);
    }
    // Scales that are zero, negative, NaN or infinite are set to zero, so the frame is not
    // converted.
    if (!(f.PixelsPerHmmX > 0) || !(f.PixelsPerHmmY > 0) || !std::isfinite(f.PixelsPerHmmX)
        || !std::isfinite(f.PixelsPerHmmY))
        f.PixelsPerHmmX = f.PixelsPerHmmY = 0;
    // Both rectangles include their right and bottom edges.
    const TRect frame = header.Frame();
    if (f.PixelsPerHmmX > 0) {
        f.Left = frame.Left * f.PixelsPerHmmX;
        f.Top = frame.Top * f.PixelsPerHmmY;
        // The frame is in hundredths of a millimetre with inclusive edges: 0 to 2539 spans 2540,
        // which at 0.0378 pixels each gives 96 pixels.
        f.Width = (double(frame.Right) - frame.Left + 1) * f.PixelsPerHmmX;
        f.Height = (double(frame.Bottom) - frame.Top + 1) * f.PixelsPerHmmY;
    }
    // A frame smaller than a pixel of its device is damaged (or missing):
    // the bounds of what was drawn place the picture instead, as other
    // readers do.
    if (!(f.Width >= 1) || !(f.Height >= 1)) {
        const TRect b = header.Bounds();
        f.Left = b.Left;
        f.Top = b.Top;
        f.Width = double(b.Right) - b.Left + 1;
        f.Height = double(b.Bottom) - b.Top + 1;
    }
    // Without a usable size from either rectangle, nothing is played.
    if (!(f.Width > 0) || !(f.Height > 0) || !std::isfinite(f.Width) || !std::isfinite(f.Height))
        return std::nullopt;
    return f;
}

QStringList PlayMetafile(TCanvas& canvas, const QByteArray& data, const TRect& dest)
{
    // Empty data or a zero-sized destination draws nothing and reports nothing.
    if (data.isEmpty() || dest.Width() == 0 || dest.Height() == 0)
        return {};
    QStringList problems;
    int level = 0;
    try {
        const TEmfReader header(data);
        const std::optional<TPictureFrame> frame = MetafilePictureFrame(header);
        if (!frame)
            return {};
        // Source origin and size are in device pixels. With a left of 10, a width of 100 and a
        // destination 200 wide starting at 50, x = 10 maps to 50 and x = 110 maps to 250.
        const double sl = frame->Left, st = frame->Top, sw = frame->Width, sh = frame->Height;
        const double pxPerHmmX = frame->PixelsPerHmmX, pxPerHmmY = frame->PixelsPerHmmY;
        // The placement acts on the device pixels the file's own mapping
        // gives, so its origins and flipped extents are placed as well.
        const QTransform place = QTransform::fromTranslate(-sl, -st)
            * QTransform::fromScale(dest.Width() / sw, dest.Height() / sh)
            * QTransform::fromTranslate(dest.Left, dest.Top);
        level = canvas.SaveDC();
        // The device's resolution goes over as pixels per inch, 2540 hundredths of a millimetre
        // each.
        canvas.BeginEmbeddedDrawing(place * canvas.DeviceTransform(), pxPerHmmX * 2540, pxPerHmmY * 2540);
        TEmfPlayer player(&canvas);
        try {
            player.Play(data);
        } catch (...) {
            // Problems found before the failure are kept; the outer handler then adds the
            // exception's message to them.
            problems = player.Problems();
            throw;
        }
        problems = player.Problems();
    } catch (const std::exception& e) {
        // What was drawn before a malformed record stays.
        problems << ExceptionMessage(e);
    }
    // The level saved before playing is restored on success and after a caught failure alike.
    if (level)
        canvas.RestoreDC(level);
    return problems;
}
