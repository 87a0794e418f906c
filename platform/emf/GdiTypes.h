#pragma once
// Geometry and the device-context vocabulary of the drawing layer: points,
// rectangles, colour references, the logical pen, brush and font that a
// canvas selects, text metrics, and the numeric constants that enhanced
// metafiles store (text alignment, background modes, pen and brush styles,
// clip modes, raster operations...). The values are the ones the metafile
// format defines, so records can be written and read without translation.

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <limits>

using TPoint = QPoint;
// 0x00BBGGRR, as stored in metafiles.
using COLORREF = uint32_t;

inline TPoint Point(int x, int y)
{
    return TPoint(x, y);
}

struct TSize
{
    int cx = 0;
    int cy = 0;
    bool operator==(const TSize&) const = default;
};

// A rectangle whose right and bottom edges are exclusive: Width = Right - Left.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}

    // Saturating: corners from outside data may lie far apart.
    constexpr int Width() const { return Saturate(int64_t(Right) - Left); }
    constexpr int Height() const { return Saturate(int64_t(Bottom) - Top); }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr TRect Normalized() const
    {
        return TRect(Left < Right ? Left : Right, Top < Bottom ? Top : Bottom, Left < Right ? Right : Left,
                     Top < Bottom ? Bottom : Top);
    }
    constexpr TPoint TopLeft() const { return TPoint(Left, Top); }
    constexpr TPoint BottomRight() const { return TPoint(Right, Bottom); }
    bool operator==(const TRect&) const = default;

    static constexpr int Saturate(int64_t v)
    {
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int(v);
    }
};

// a + b kept inside the int range.
constexpr int SatAdd(int a, int b)
{
    return TRect::Saturate(int64_t(a) + b);
}

constexpr TRect Rect(int left, int top, int right, int bottom)
{
    return TRect(left, top, right, bottom);
}
constexpr TRect Bounds(int left, int top, int width, int height)
{
    return TRect(left, top, left + width, top + height);
}

// Rounds a device coordinate to the nearest integer, halves to the even
// neighbour, and keeps the result inside the int range (records carry 32-bit
// coordinates). NaN gives 0: drawing never raises over a coordinate.
inline int RoundCoord(double v)
{
    if (!(v == v))
        return 0;
    const double r = std::nearbyint(v);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

// A point of floating-point geometry on the integer grid (RoundCoord).
inline TPoint RoundPoint(const QPointF& p)
{
    return TPoint(RoundCoord(p.x()), RoundCoord(p.y()));
}

// The rectangle as floating-point geometry, as it stands (not normalised).
inline QRectF RectF(const TRect& r)
{
    return QRectF(r.Left, r.Top, r.Width(), r.Height());
}

// round(num / den) with halves to even, exactly, for den > 0.
inline int64_t DivRoundHalfEven(int64_t num, int64_t den)
{
    int64_t q = num / den;
    int64_t r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    const int64_t twice = 2 * r;
    if (twice > den || (twice == den && (q & 1)))
        ++q;
    return q;
}

// ---- device-context constants ---------------------------------------------------

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment flags.
constexpr uint32_t TA_NOUPDATECP = 0;
constexpr uint32_t TA_UPDATECP = 1;
constexpr uint32_t TA_LEFT = 0;
constexpr uint32_t TA_RIGHT = 2;
constexpr uint32_t TA_CENTER = 6;
constexpr uint32_t TA_TOP = 0;
constexpr uint32_t TA_BOTTOM = 8;
constexpr uint32_t TA_BASELINE = 24;
constexpr uint32_t TA_RTLREADING = 256;
constexpr uint32_t TA_HORZMASK = TA_LEFT | TA_RIGHT | TA_CENTER;
constexpr uint32_t TA_VERTMASK = TA_TOP | TA_BOTTOM | TA_BASELINE;

// Text output options.
constexpr uint32_t ETO_OPAQUE = 0x0002;
constexpr uint32_t ETO_CLIPPED = 0x0004;
constexpr uint32_t ETO_GLYPH_INDEX = 0x0010;
constexpr uint32_t ETO_RTLREADING = 0x0080;
constexpr uint32_t ETO_NO_RECT = 0x0100;
constexpr uint32_t ETO_IGNORELANGUAGE = 0x1000;
constexpr uint32_t ETO_PDY = 0x2000;

// Text drawing (DrawText) flags.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_WORDBREAK = 0x0010;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_EXPANDTABS = 0x0040;
constexpr uint32_t DT_TABSTOP = 0x0080;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_EXTERNALLEADING = 0x0200;
constexpr uint32_t DT_CALCRECT = 0x0400;
constexpr uint32_t DT_NOPREFIX = 0x0800;
constexpr uint32_t DT_EDITCONTROL = 0x2000;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

// Pen styles (the low bits of a logical pen's style).
constexpr uint32_t PS_SOLID = 0;
constexpr uint32_t PS_DASH = 1;
constexpr uint32_t PS_DOT = 2;
constexpr uint32_t PS_DASHDOT = 3;
constexpr uint32_t PS_DASHDOTDOT = 4;
constexpr uint32_t PS_NULL = 5;
constexpr uint32_t PS_INSIDEFRAME = 6;
constexpr uint32_t PS_STYLE_MASK = 0x0000000F;

// Brush styles and hatches.
constexpr uint32_t BS_SOLID = 0;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t BS_HATCHED = 2;
constexpr uint32_t HS_HORIZONTAL = 0;
constexpr uint32_t HS_VERTICAL = 1;
constexpr uint32_t HS_FDIAGONAL = 2;
constexpr uint32_t HS_BDIAGONAL = 3;
constexpr uint32_t HS_CROSS = 4;
constexpr uint32_t HS_DIAGCROSS = 5;

// Polygon fill modes, arc directions, stretch modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;
constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Clip region combination modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Flood fill types.
constexpr int FLOODFILLBORDER = 0;
constexpr int FLOODFILLSURFACE = 1;

// DIB colour table usage.
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t DIB_PAL_COLORS = 1;

// Raster operations used by blits.
constexpr uint32_t SRCCOPY = 0x00CC0020;
// Alpha format of a blend function: the bitmap brings its own (premultiplied) alpha.
constexpr uint32_t AC_SRC_ALPHA = 1;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

// Stock objects (an object index with the high bit set names one).
constexpr uint32_t ENHMETA_STOCK_OBJECT = 0x80000000u;
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;

// Font weights and pitch.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int DEFAULT_PITCH = 0;
constexpr int FIXED_PITCH = 1;
constexpr int VARIABLE_PITCH = 2;

// ---- logical objects --------------------------------------------------------------

struct TLogPen
{
    uint32_t Style = PS_SOLID;
    int Width = 1;   // device pixels; 0 and 1 draw one pixel wide
    COLORREF Color = 0;
    bool operator==(const TLogPen&) const = default;
};

struct TLogBrush
{
    uint32_t Style = BS_SOLID;
    COLORREF Color = 0xFFFFFF;
    uint32_t Hatch = 0;
    bool operator==(const TLogBrush&) const = default;
};

// The wide logical font of a metafile font record.
struct TLogFont
{
    int Height = 0;       // < 0: character height, > 0: cell height, in device pixels
    int Width = 0;        // average character width; 0 = natural
    int Escapement = 0;   // tenths of a degree, counter-clockwise
    int Orientation = 0;
    int Weight = FW_NORMAL;
    uint8_t Italic = 0;
    uint8_t Underline = 0;
    uint8_t StrikeOut = 0;
    uint8_t CharSet = 1;
    uint8_t OutPrecision = 0;
    uint8_t ClipPrecision = 0;
    uint8_t Quality = 0;
    uint8_t PitchAndFamily = 0;
    QString FaceName;     // at most 31 characters are stored
    bool operator==(const TLogFont&) const = default;
};

struct TTextMetric
{
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = FW_NORMAL;
    int tmOverhang = 0;
    int tmDigitizedAspectX = 96;
    int tmDigitizedAspectY = 96;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
};

// The rgb value of a colour reference as a Qt colour.
inline uint32_t ColorRefToRgb(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
