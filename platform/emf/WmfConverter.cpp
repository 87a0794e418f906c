/*
 * Turns a placeable Windows metafile into enhanced-metafile bytes by reading its 16-bit records
 * one at a time and writing matching EMF records through the TEmfWriter W. Convert checks both
 * headers and sets a mapping in which the picture box becomes one pixel per logical unit. It then
 * hands each record to Record, which dispatches to the Put helpers and the object-table methods.
 * The object table copies the lowest-free-slot numbering of WMF object numbers: pens, brushes and
 * fonts get EMF handles equal to slot plus one, while regions and palettes live only in the
 * converter. Window and viewport origins are tracked, and saved and restored with
 * SAVEDC/RESTOREDC, so relative offsets can be written as absolute EMF records; a malformed record
 * stops the loop, but what was already written is still finished into the result.
 */
#include "platform/emf/WmfConverter.h"

#include "platform/core/Exceptions.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/Dib.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/SavedStateDepth.h"
#include "platform/values/CodePage.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <variant>
#include <vector>

namespace {

// IsPlaceableWmf compares this against the first little-endian 32-bit word of the data.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// The placeable header comes first and the standard header follows it, so records begin at byte 22
// + 18 = 40.
constexpr int kPlaceableSize = 22;
constexpr int kWmfHeaderSize = 18;
// PutText writes this into the graphics-mode field of every text record.
constexpr int kGmCompatible = 1;

// WMF record functions.
enum : uint16_t {
    META_EOF = 0x0000,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ESCAPE = 0x0626,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
    META_SAVEDC = 0x001E,
};

// Brush style value: brushes and pattern-brush records with this style become mid-grey brushes,
// because no bitmap is carried over for them.
constexpr uint32_t kBsPattern = 3;

// One record's parameters: 16-bit words, read with bounds checks.
struct TWmfRecord
{
    uint16_t Function = 0;
    // Points just past the 6-byte record header (size and function) into the converter's data; the
    // record does not own it.
    const uint8_t* Params = nullptr;
    // Counts parameter bytes only: twice the record's word count, minus the 6 header bytes.
    uint32_t Bytes = 0;
    // Byte offset of the record within the data; it is used only in messages.
    int Offset = 0;

    // Throws EInvalidGraphic naming the function in hex and the offset; Convert catches it and
    // stops at that record.
    [[noreturn]] void Fail(const char* what) const
    {
        throw EInvalidGraphic(QStringLiteral("Invalid Windows metafile: record 0x%1 at offset %2 is malformed (%3)")
                                  .arg(Function, 4, 16, QLatin1Char('0'))
                                  .arg(Offset)
                                  .arg(QString::fromLatin1(what)));
    }
    // Subtracting instead of adding keeps the check from wrapping. With Bytes 10, At(8, 4) fails
    // because 4 > 10 - 8, and At(12, 0) fails because 12 > 10.
    const uint8_t* At(uint32_t byteOffset, uint32_t count) const
    {
        if (byteOffset > Bytes || count > Bytes - byteOffset)
            Fail("data outside the record");
        return Params + byteOffset;
    }
    // Word indices count from the first parameter, two bytes each, little-endian.
    uint16_t U(int word) const { return qFromLittleEndian<quint16>(At(2 * uint32_t(word), 2)); }
    // Sign-extends the word, so 0xFFFF reads as -1; every coordinate is read this way.
    int S(int word) const { return int16_t(U(word)); }
    // Two words, the low one first.
    uint32_t U32(int word) const { return qFromLittleEndian<quint32>(At(2 * uint32_t(word), 4)); }
    // An odd trailing byte is dropped; Record uses this count to tell blits that carry a bitmap
    // from those that do not.
    uint32_t Words() const { return Bytes / 2; }
};

// A region held as a list of rectangles in logical units, written out whenever it is filled,
// framed, painted, inverted or used as a clip.
struct TRegion
{
    std::vector<TRect> Rects;
};
// Takes a slot only so later object numbers stay aligned; nothing is written for it.
struct TPalette
{
};
// A table slot: empty, an object with an EMF handle, a region or a palette.
struct TGdiObject
{
};
using TWmfSlot = std::variant<std::monostate, TGdiObject, TRegion, TPalette>;

// Used for one Convert call: W, the slot table, the origins and the save depth all build up across
// records.
class TWmfConverter
{
public:
    // Keeps a reference to wmf, so the data must outlive the converter.
    explicit TWmfConverter(const QByteArray& wmf) : FData(wmf) {}
    QByteArray Convert(QStringList* problems);

private:
    const QByteArray& FData;
    TEmfWriter W;
    // The index is the WMF object number; a std::monostate entry is a free slot, and NewSlot
    // reuses free slots first.
    std::vector<TWmfSlot> FSlots;
    // Origins are tracked in logical units because OFFSET*ORG records are relative, while the EMF
    // output receives absolute SET*ORGEX values.
    TPoint FWindowOrg;
    TPoint FViewportOrg;
    // Holds one pair per kept SAVEDC; these pairs are restored on RESTOREDC so the tracked origins
    // follow the EMF state.
    std::vector<std::pair<TPoint, TPoint>> FSavedOrigins;
    // Counts saves past TSavedStateDepth::kMaxKept, so FSavedOrigins never holds more entries than
    // that.
    TSavedStateDepth FDepth;
    // Set by Convert; when it is null, problems are dropped.
    QStringList* FProblems = nullptr;

    void Record(const TWmfRecord& r);
    // ---- writing EMF records ----
    void Put(uint32_t type, std::initializer_list<int32_t> values);
    void PutRectRecord(uint32_t type, int l, int t, int r, int b);
    void PutPoly16(uint32_t type, const TWmfRecord& r, int countWord);
    void PutPolyPolygon(const TWmfRecord& r);
    void PutText(int x, int y, uint32_t options, const TRect* rect, const QString& text, const std::vector<int>& dx);
    void PutDib(const TWmfRecord& r, uint32_t dibByte, int xDest, int yDest, int cxDest, int cyDest, int xSrc,
                int ySrc, int cxSrc, int cySrc, uint32_t usage, uint32_t rop);
    void PutBlitWithoutSource(int x, int y, int cx, int cy, uint32_t rop);
    void PutRegionRecord(uint32_t type, const TRegion& region, int brushHandle, TSize stroke);
    void PutRegionClip(const TRegion& region);
    // ---- the object table ----
    int NewSlot(TWmfSlot object);
    TWmfSlot* Slot(int index);
    void CreateObject(const TWmfRecord& r);
    void SelectObject(int index);
    void DeleteObject(int index);
    static TRegion ReadRegion(const TWmfRecord& r);
};

// ---- writing ---------------------------------------------------------------------------------

void TWmfConverter::Put(uint32_t type, std::initializer_list<int32_t> values)
{
    // Record size is the 8-byte type-and-size header plus one 32-bit word per value, and the
    // values start at byte 8. Example: one value gives a 12-byte record.
    uint8_t* p = W.Begin(type, uint32_t(8 + 4 * values.size()));
    int at = 8;
    for (int32_t v : values) {
        TEmfWriter::PutI32(p + at, v);
        at += 4;
    }
}

void TWmfConverter::PutRectRecord(uint32_t type, int l, int t, int r, int b)
{
    // Arguments are in EMF rectangle order (left, top, right, bottom); callers pass the WMF words
    // in reverse.
    Put(type, {l, t, r, b});
}

void TWmfConverter::PutPoly16(uint32_t type, const TWmfRecord& r, int countWord)
{
    // The point count is the word at countWord. The points follow as 16-bit x,y pairs of four
    // bytes each, which is the layout of the EMF 16-bit poly records, so they are copied
    // unchanged.
    const uint32_t n = r.U(countWord);
    // Bounds are checked before W.Begin, so a short record throws before any output is started.
    const uint8_t* pts = r.At(2 * uint32_t(countWord + 1), n * 4);
    uint8_t* p = W.Begin(type, 28 + 4 * n);
    // The bounds are left as the box 0,0,-1,-1 instead of being computed from the points.
    TEmfWriter::PutRect(p + 8, 0, 0, -1, -1);
    TEmfWriter::Put32(p + 24, n);
    std::memcpy(p + 28, pts, size_t(n) * 4);
}

void TWmfConverter::PutPolyPolygon(const TWmfRecord& r)
{
    // Word 0 is the polygon count and words 1..polys give each polygon's point count; the points
    // of all polygons follow. Example: polygons of 3 and 4 points put their points at byte 6, 28
    // bytes in all.
    const uint32_t polys = r.U(0);
    uint32_t total = 0;
    for (uint32_t i = 0; i < polys; ++i)
        total += r.U(int(1 + i));
    const uint8_t* pts = r.At(2 * (1 + polys), total * 4);
    // A 32-byte head (type, size, 16-byte bounds, polygon count, total points) is followed by the
    // per-polygon counts and then the points.
    uint8_t* p = W.Begin(EMR_POLYPOLYGON16, 32 + 4 * polys + 4 * total);
    TEmfWriter::PutRect(p + 8, 0, 0, -1, -1);
    TEmfWriter::Put32(p + 24, polys);
    TEmfWriter::Put32(p + 28, total);
    for (uint32_t i = 0; i < polys; ++i)
        TEmfWriter::Put32(p + 32 + 4 * i, r.U(int(1 + i)));
    std::memcpy(p + 32 + 4 * polys, pts, size_t(total) * 4);
}

void TWmfConverter::PutText(int x, int y, uint32_t options, const TRect* rect, const QString& text,
                            const std::vector<int>& dx)
{
    const uint32_t n = uint32_t(text.size());
    // The UTF-16 string length is rounded up to a multiple of four: 3 characters need 6 bytes and
    // are stored in 8.
    const uint32_t stringBytes = (2 * n + 3) & ~3u;
    // Advances are written only when there is exactly one per character; otherwise the advance
    // offset is 0.
    const bool withDx = dx.size() == n && n > 0;
    uint8_t* p = W.Begin(EMR_EXTTEXTOUTW, uint32_t(kEmrExtTextOutFixedSize) + stringBytes + (withDx ? 4 * n : 0));
    TEmfWriter::PutRect(p + 8, 0, 0, -1, -1);
    // Bytes 28 to 35 are not written here; the embedded text block starts at 36 with the reference
    // point, count, string offset, options, rectangle and advance offset.
    TEmfWriter::Put32(p + 24, kGmCompatible);
    TEmfWriter::PutI32(p + 36, x);
    TEmfWriter::PutI32(p + 40, y);
    TEmfWriter::Put32(p + 44, n);
    TEmfWriter::Put32(p + 48, uint32_t(kEmrExtTextOutFixedSize));
    TEmfWriter::Put32(p + 52, options);
    // Without rect, the rectangle field at byte 56 is not written.
    if (rect)
        TEmfWriter::PutRect(p + 56, rect->Left, rect->Top, rect->Right, rect->Bottom);
    TEmfWriter::Put32(p + 72, withDx ? uint32_t(kEmrExtTextOutFixedSize) + stringBytes : 0);
    for (uint32_t i = 0; i < n; ++i)
        TEmfWriter::Put16(p + kEmrExtTextOutFixedSize + 2 * i, text.at(qsizetype(i)).unicode());
    if (withDx)
        for (uint32_t i = 0; i < n; ++i)
            TEmfWriter::PutI32(p + kEmrExtTextOutFixedSize + stringBytes + 4 * i, dx[i]);
}

// Bytes of a bitmap's header with its colour table or masks.
uint32_t DibInfoBytes(const TWmfRecord& r, uint32_t at, uint32_t usage)
{
    // The first 32-bit word of a bitmap header is its own size. Size 12 marks the core header,
    // whose colour entries take three bytes each.
    const uint32_t headerSize = qFromLittleEndian<quint32>(r.At(at, 4));
    if (headerSize == 12) {
        const uint32_t bits = qFromLittleEndian<quint16>(r.At(at + 10, 2));
        // Example: a 4-bit core header takes 12 + 16 * 3 = 60 bytes, or 12 + 16 * 2 = 44 bytes
        // with palette indices.
        return 12 + (bits <= 8 ? (1u << bits) * (usage == DIB_PAL_COLORS ? 2 : 3) : 0);
    }
    // A header size other than 12 or 40 to 124 cannot be sized, so the record fails.
    if (headerSize < 40 || headerSize > 124)
        r.Fail("unknown bitmap header");
    const uint32_t bits = qFromLittleEndian<quint16>(r.At(at + 14, 2));
    const uint32_t compression = qFromLittleEndian<quint32>(r.At(at + 16, 4));
    const uint32_t used = qFromLittleEndian<quint32>(r.At(at + 32, 4));
    // A nonzero used-colour count is taken, capped at 256; when it is zero, only depths up to 8
    // bits have a colour table.
    const uint32_t colors = used ? std::min<uint32_t>(used, 256) : bits <= 8 ? (1u << bits) : 0;
    // Bit masks follow only the 40-byte header; the larger headers hold their masks inside
    // themselves.
    const uint32_t masks = compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0;
    // Example: 8 bits, a 40-byte header and a used count of 0 give 40 + 256 * 4 = 1064 bytes.
    return headerSize + masks + colors * (usage == DIB_PAL_COLORS ? 2 : 4);
}

void TWmfConverter::PutDib(const TWmfRecord& r, uint32_t dibByte, int xDest, int yDest, int cxDest, int cyDest,
                           int xSrc, int ySrc, int cxSrc, int cySrc, uint32_t usage, uint32_t rop)
{
    // dibByte is where the bitmap starts in the parameters; each caller passes the first byte
    // after its fixed words.
    const uint32_t info = DibInfoBytes(r, dibByte, usage);
    // min keeps the subtraction from wrapping when dibByte lies past the record; the check must
    // run before bits is derived from the same difference.
    if (info > r.Bytes - std::min(r.Bytes, dibByte))
        r.Fail("bitmap header outside the record");
    // Every byte after the header and colour table is taken as pixel data, whatever size the
    // header states.
    const uint32_t bits = r.Bytes - dibByte - info;
    const uint8_t* dib = r.At(dibByte, info + bits);
    // The header block is padded to four bytes so the pixel data offset stays aligned: 60 stays 60
    // and 62 becomes 64.
    const uint32_t infoPadded = (info + 3) & ~3u;
    uint8_t* p = W.Begin(EMR_STRETCHDIBITS, uint32_t(kEmrStretchDibitsFixedSize) + infoPadded + bits);
    TEmfWriter::PutRect(p + 8, 0, 0, -1, -1);
    TEmfWriter::PutI32(p + 24, xDest);
    TEmfWriter::PutI32(p + 28, yDest);
    TEmfWriter::PutI32(p + 32, xSrc);
    TEmfWriter::PutI32(p + 36, ySrc);
    TEmfWriter::PutI32(p + 40, cxSrc);
    TEmfWriter::PutI32(p + 44, cySrc);
    TEmfWriter::Put32(p + 48, uint32_t(kEmrStretchDibitsFixedSize));
    TEmfWriter::Put32(p + 52, info);
    TEmfWriter::Put32(p + 56, uint32_t(kEmrStretchDibitsFixedSize) + infoPadded);
    TEmfWriter::Put32(p + 60, bits);
    TEmfWriter::Put32(p + 64, usage);
    TEmfWriter::Put32(p + 68, rop);
    TEmfWriter::PutI32(p + 72, cxDest);
    TEmfWriter::PutI32(p + 76, cyDest);
    // The padding gap between the header and the pixels is not written here.
    std::memcpy(p + kEmrStretchDibitsFixedSize, dib, info);
    std::memcpy(p + kEmrStretchDibitsFixedSize + infoPadded, dib + info, bits);
}

// Serves PATBLT and DIB blits whose record carries no bitmap: only the destination box and the
// raster operation are written.
void TWmfConverter::PutBlitWithoutSource(int x, int y, int cx, int cy, uint32_t rop)
{
    uint8_t* p = W.Begin(EMR_BITBLT, uint32_t(kEmrBitBltFixedSize));
    TEmfWriter::PutRect(p + 8, 0, 0, -1, -1);
    TEmfWriter::PutI32(p + 24, x);
    TEmfWriter::PutI32(p + 28, y);
    TEmfWriter::PutI32(p + 32, cx);
    TEmfWriter::PutI32(p + 36, cy);
    TEmfWriter::Put32(p + 40, rop);
    TEmfWriter::PutFloat(p + 52, 1);   // identity source transform
    TEmfWriter::PutFloat(p + 64, 1);
}

void TWmfConverter::PutRegionRecord(uint32_t type, const TRegion& region, int brushHandle, TSize stroke)
{
    const uint32_t n = uint32_t(region.Rects.size());
    // Region data is a 32-byte header plus 16 bytes per rectangle; for example, 3 rectangles take
    // 80 bytes.
    const uint32_t data = 32 + 16 * n;
    // Where the data starts depends on the record type. A fill region has a brush handle first, a
    // frame region has a brush handle and a stroke size, and paint and invert regions have
    // neither.
    const int dataAt = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
    uint8_t* p = W.Begin(type, uint32_t(dataAt) + data);
    TEmfWriter::PutRect(p + 8, 0, 0, -1, -1);
    TEmfWriter::Put32(p + 24, data);
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN)
        TEmfWriter::Put32(p + 28, uint32_t(brushHandle));
    if (type == EMR_FRAMERGN) {
        TEmfWriter::PutI32(p + 32, stroke.cx);
        TEmfWriter::PutI32(p + 36, stroke.cy);
    }
    uint8_t* d = p + dataAt;
    // The header gives its own size, its type, the rectangle count and the rectangle bytes; the
    // bounding rectangle at bytes 16 to 31 is not written.
    TEmfWriter::Put32(d, 32);
    TEmfWriter::Put32(d + 4, 1);   // RDH_RECTANGLES
    TEmfWriter::Put32(d + 8, n);
    TEmfWriter::Put32(d + 12, 16 * n);
    for (uint32_t i = 0; i < n; ++i) {
        const TRect& rc = region.Rects[i];
        TEmfWriter::PutRect(d + 32 + 16 * i, rc.Left, rc.Top, rc.Right, rc.Bottom);
    }
}

void TWmfConverter::PutRegionClip(const TRegion& region)
{
    // The region (logical units) becomes a clip path, so the mapping of the
    // moment places it.
    W.Begin(EMR_BEGINPATH, 8);
    // Each rectangle joins the open path; RGN_COPY then replaces the current clip with that path
    // instead of intersecting it.
    for (const TRect& rc : region.Rects)
        PutRectRecord(EMR_RECTANGLE, rc.Left, rc.Top, rc.Right, rc.Bottom);
    W.Begin(EMR_ENDPATH, 8);
    Put(EMR_SELECTCLIPPATH, {RGN_COPY});
}

// ---- the object table ---------------------------------------------------------------------------

int TWmfConverter::NewSlot(TWmfSlot object)
{
    // The lowest free slot, as the platform hands them out.
    for (size_t i = 0; i < FSlots.size(); ++i)
        if (std::holds_alternative<std::monostate>(FSlots[i])) {
            FSlots[i] = std::move(object);
            return int(i);
        }
    // Caps the table at 0xFFFF entries. A return of -1 makes CreateObject write nothing, and a
    // region or palette created then is dropped without a problem.
    if (FSlots.size() >= 0xFFFF)
        return -1;
    FSlots.push_back(std::move(object));
    return int(FSlots.size() - 1);
}

TWmfSlot* TWmfConverter::Slot(int index)
{
    // An out-of-range index gives null; callers then skip the record, except a clip-region
    // selection, which turns clipping off.
    return index >= 0 && size_t(index) < FSlots.size() ? &FSlots[size_t(index)] : nullptr;
}

TRegion TWmfConverter::ReadRegion(const TWmfRecord& r)
{
    // nextInChain, ObjectType, ObjectCount (2 words), RegionSize, ScanCount,
    // MaxScan, bounding rectangle (4 words), then the scans.
    TRegion region;
    // Word 5 holds the scan count; the scans begin at word 11, after the fixed fields listed
    // above.
    const int scans = r.U(5);
    int w = 11;
    for (int s = 0; s < scans; ++s) {
        const int count = r.U(w);
        const int top = r.S(w + 1), bottom = r.S(w + 2);
        // Each scan holds count x values as left-right pairs between top and bottom, so a count of
        // 4 gives two rectangles and an odd last value is left out.
        for (int k = 0; k + 1 < count; k += 2)
            region.Rects.emplace_back(r.S(w + 3 + k), top, r.S(w + 4 + k), bottom);
        // Skips the count, top and bottom words, the x values and the trailing count word, so a
        // count of 4 advances 8 words; a scan past the record throws in U or S.
        w += 3 + count + 1;
    }
    return region;
}

void TWmfConverter::CreateObject(const TWmfRecord& r)
{
    switch (r.Function) {
    // Regions and palettes take a slot so the numbering matches, but they write no EMF record.
    case META_CREATEREGION: NewSlot(ReadRegion(r)); return;
    case META_CREATEPALETTE: NewSlot(TPalette{}); return;
    default: break;
    }
    const int slot = NewSlot(TGdiObject{});
    if (slot < 0)
        return;
    // The EMF handle is the slot plus one, so slot 0 becomes handle 1; SelectObject, DeleteObject
    // and region fills add the same one.
    const uint32_t handle = uint32_t(slot) + 1;
    W.NoteHandle(handle);
    switch (r.Function) {
    case META_CREATEPENINDIRECT: {
        // Word 0 is the style, word 1 the width, and words 3 and 4 the colour; word 2 is not read,
        // and EMF byte 20 is not written.
        const uint32_t style = r.U(0), color = r.U32(3);
        const int width = r.S(1);
        uint8_t* p = W.Begin(EMR_CREATEPEN, 28);
        TEmfWriter::Put32(p + 8, handle);
        TEmfWriter::Put32(p + 12, style);
        TEmfWriter::PutI32(p + 16, width);
        TEmfWriter::Put32(p + 24, color);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        const uint32_t style = r.U(0), color = r.U32(1), hatch = r.U(3);
        uint8_t* p = W.Begin(EMR_CREATEBRUSHINDIRECT, 24);
        TEmfWriter::Put32(p + 8, handle);
        // A pattern style has no bitmap here, so it becomes a solid mid-grey brush; every other
        // style passes through with its colour and hatch.
        TEmfWriter::Put32(p + 12, style == kBsPattern ? BS_SOLID : style);
        TEmfWriter::Put32(p + 16, style == kBsPattern ? 0x808080 : color);
        TEmfWriter::Put32(p + 20, hatch);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        TLogFont f;
        f.Height = r.S(0);
        f.Width = r.S(1);
        f.Escapement = r.S(2);
        f.Orientation = r.S(3);
        f.Weight = r.S(4);
        // The style bytes start at byte 10, after the five 16-bit fields.
        ReadLogFontStyleBytes(r.At(10, 8), f);
        // The face name is up to 32 bytes from byte 18, fewer when the record is shorter, cut at
        // the first zero byte and decoded from the ANSI code page.
        const uint32_t nameBytes = std::min<uint32_t>(32, r.Bytes > 18 ? r.Bytes - 18 : 0);
        const uint8_t* name = r.At(18, nameBytes);
        const uint32_t len = uint32_t(std::find(name, name + nameBytes, 0) - name);
        f.FaceName = DecodeAnsi(QByteArray(reinterpret_cast<const char*>(name), qsizetype(len)));
        uint8_t* p = W.Begin(EMR_EXTCREATEFONTINDIRECTW, 12 + kLogFontPanoseSize);
        TEmfWriter::Put32(p + 8, handle);
        WriteLogFontW(p + 12, f);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        const uint32_t usage = r.U(1);
        // Word 0 is the style and word 1 the usage; a record of four bytes or less has no bitmap
        // after them.
        if (r.U(0) == kBsPattern || r.Bytes <= 4) {
            // A 16-bit bitmap pattern: shown as mid grey.
            uint8_t* p = W.Begin(EMR_CREATEBRUSHINDIRECT, 24);
            TEmfWriter::Put32(p + 8, handle);
            TEmfWriter::Put32(p + 16, 0x808080);
            break;
        }
        const uint32_t info = DibInfoBytes(r, 4, usage);
        // Same bounds rule as PutDib, with the bitmap starting at byte 4.
        if (info > r.Bytes - 4)
            r.Fail("bitmap header outside the record");
        const uint32_t bits = r.Bytes - 4 - info;
        const uint8_t* dib = r.At(4, info + bits);
        const uint32_t infoPadded = (info + 3) & ~3u;
        // The fixed part is 32 bytes: header, handle and usage, then the offset and size of the
        // bitmap header and of the bits.
        uint8_t* p = W.Begin(EMR_CREATEDIBPATTERNBRUSHPT, 32 + infoPadded + bits);
        TEmfWriter::Put32(p + 8, handle);
        TEmfWriter::Put32(p + 12, usage);
        TEmfWriter::Put32(p + 16, 32);
        TEmfWriter::Put32(p + 20, info);
        TEmfWriter::Put32(p + 24, 32 + infoPadded);
        TEmfWriter::Put32(p + 28, bits);
        std::memcpy(p + 32, dib, info);
        std::memcpy(p + 32 + infoPadded, dib + info, bits);
        break;
    }
    default: {
        // META_CREATEPATTERNBRUSH with a 16-bit bitmap: mid grey.
        uint8_t* p = W.Begin(EMR_CREATEBRUSHINDIRECT, 24);
        TEmfWriter::Put32(p + 8, handle);
        TEmfWriter::Put32(p + 16, 0x808080);
        break;
    }
    }
}

void TWmfConverter::SelectObject(int index)
{
    TWmfSlot* s = Slot(index);
    if (!s)
        return;
    // A palette is ignored. A region is not selected as an object; it is turned into a clip path
    // placed by the current mapping.
    if (std::holds_alternative<TGdiObject>(*s))
        Put(EMR_SELECTOBJECT, {index + 1});
    else if (const auto* region = std::get_if<TRegion>(s))
        PutRegionClip(*region);   // selecting a region clips to it
}

void TWmfConverter::DeleteObject(int index)
{
    TWmfSlot* s = Slot(index);
    if (!s)
        return;
    // Only objects with an EMF handle get a delete record, but any slot is freed so NewSlot can
    // hand the number out again.
    if (std::holds_alternative<TGdiObject>(*s))
        Put(EMR_DELETEOBJECT, {index + 1});
    *s = std::monostate();
}

// ---- records ------------------------------------------------------------------------------------

void TWmfConverter::Record(const TWmfRecord& r)
{
    // WMF parameters are stored last-first, so the last word is the first argument: in
    // SETWINDOWORG, word 1 is x and word 0 is y.
    switch (r.Function) {
    case META_SETBKCOLOR: Put(EMR_SETBKCOLOR, {int32_t(r.U32(0))}); break;
    case META_SETTEXTCOLOR: Put(EMR_SETTEXTCOLOR, {int32_t(r.U32(0))}); break;
    case META_SETBKMODE: Put(EMR_SETBKMODE, {r.U(0)}); break;
    case META_SETMAPMODE: Put(EMR_SETMAPMODE, {r.U(0)}); break;
    case META_SETROP2: Put(EMR_SETROP2, {r.U(0)}); break;
    case META_SETPOLYFILLMODE: Put(EMR_SETPOLYFILLMODE, {r.U(0)}); break;
    case META_SETSTRETCHBLTMODE: Put(EMR_SETSTRETCHBLTMODE, {r.U(0)}); break;
    case META_SETTEXTALIGN: Put(EMR_SETTEXTALIGN, {r.U(0)}); break;
    case META_SETWINDOWORG:
        FWindowOrg = TPoint(r.S(1), r.S(0));
        Put(EMR_SETWINDOWORGEX, {FWindowOrg.x(), FWindowOrg.y()});
        break;
    case META_OFFSETWINDOWORG:
        // Example: a window origin of (10, 20) offset by (5, -5) writes SETWINDOWORGEX 15, 15.
        FWindowOrg += TPoint(r.S(1), r.S(0));
        Put(EMR_SETWINDOWORGEX, {FWindowOrg.x(), FWindowOrg.y()});
        break;
    case META_SETVIEWPORTORG:
        FViewportOrg = TPoint(r.S(1), r.S(0));
        Put(EMR_SETVIEWPORTORGEX, {FViewportOrg.x(), FViewportOrg.y()});
        break;
    case META_OFFSETVIEWPORTORG:
        FViewportOrg += TPoint(r.S(1), r.S(0));
        Put(EMR_SETVIEWPORTORGEX, {FViewportOrg.x(), FViewportOrg.y()});
        break;
    case META_SETWINDOWEXT: Put(EMR_SETWINDOWEXTEX, {r.S(1), r.S(0)}); break;
    case META_SETVIEWPORTEXT: Put(EMR_SETVIEWPORTEXTEX, {r.S(1), r.S(0)}); break;
    // Words 3, 2, 1 and 0 hold the x numerator, x denominator, y numerator and y denominator.
    case META_SCALEWINDOWEXT: Put(EMR_SCALEWINDOWEXTEX, {r.S(3), r.S(2), r.S(1), r.S(0)}); break;
    case META_SCALEVIEWPORTEXT: Put(EMR_SCALEVIEWPORTEXTEX, {r.S(3), r.S(2), r.S(1), r.S(0)}); break;
    case META_SAVEDC:
        // Beyond the kept depth the save is only counted and no EMF save is written, so the EMF
        // stack and FSavedOrigins stay the same depth.
        if (!FDepth.Save(FSavedOrigins.size(), FProblems))
            break;
        FSavedOrigins.emplace_back(FWindowOrg, FViewportOrg);
        W.Begin(EMR_SAVEDC, 8);
        break;
    case META_RESTOREDC: {
        // Absolute levels count from the first save, the ignored ones too.
        int64_t n = r.S(0);
        // A positive level is absolute and is turned into a relative one. Example: with three
        // saves kept, level 1 gives 1 - 3 - 1 = -3, which goes back to before the first save.
        if (n > 0)
            n = n - FDepth.Depth(FSavedOrigins.size()) - 1;
        // back counts the kept states to pop, and ignored saves are used up first. With 2 ignored
        // and 4 kept, -5 pops 3; with 2 ignored, -1 pops none.
        const size_t back = FDepth.Restore(n, FSavedOrigins.size());
        if (back == 0)
            break;
        // The origins return to those saved at the oldest popped level, matching what the EMF
        // restore brings back.
        const size_t level = FSavedOrigins.size() - back;
        FWindowOrg = FSavedOrigins[level].first;
        FViewportOrg = FSavedOrigins[level].second;
        FSavedOrigins.resize(level);
        // Written as a relative restore of exactly the number of kept states popped.
        Put(EMR_RESTOREDC, {-int32_t(back)});
        break;
    }
    case META_MOVETO: Put(EMR_MOVETOEX, {r.S(1), r.S(0)}); break;
    case META_LINETO: Put(EMR_LINETO, {r.S(1), r.S(0)}); break;
    case META_RECTANGLE: PutRectRecord(EMR_RECTANGLE, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_ELLIPSE: PutRectRecord(EMR_ELLIPSE, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_INTERSECTCLIPRECT: PutRectRecord(EMR_INTERSECTCLIPRECT, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_EXCLUDECLIPRECT: PutRectRecord(EMR_EXCLUDECLIPRECT, r.S(3), r.S(2), r.S(1), r.S(0)); break;
    case META_ROUNDRECT: Put(EMR_ROUNDRECT, {r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)}); break;
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        const uint32_t type = r.Function == META_ARC ? EMR_ARC : r.Function == META_PIE ? EMR_PIE : EMR_CHORD;
        Put(type, {r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0)});
        break;
    }
    // The colour is in words 0 and 1, followed by y and x.
    case META_SETPIXEL: Put(EMR_SETPIXELV, {r.S(3), r.S(2), int32_t(r.U32(0))}); break;
    // A plain flood fill becomes the extended fill with fill type 0.
    case META_FLOODFILL: Put(EMR_EXTFLOODFILL, {r.S(3), r.S(2), int32_t(r.U32(0)), 0}); break;
    // Here word 0 is the fill type, so the colour moves to words 1 and 2.
    case META_EXTFLOODFILL: Put(EMR_EXTFLOODFILL, {r.S(4), r.S(3), int32_t(r.U32(1)), r.U(0)}); break;
    case META_OFFSETCLIPRGN: Put(EMR_OFFSETCLIPRGN, {r.S(1), r.S(0)}); break;
    case META_POLYGON: PutPoly16(EMR_POLYGON16, r, 0); break;
    case META_POLYLINE: PutPoly16(EMR_POLYLINE16, r, 0); break;
    case META_POLYPOLYGON: PutPolyPolygon(r); break;
    // The raster operation is in words 0 and 1, followed by height, width, y and x.
    case META_PATBLT: PutBlitWithoutSource(r.S(5), r.S(4), r.S(3), r.S(2), r.U32(0)); break;
    case META_TEXTOUT: {
        const uint32_t n = r.U(0);
        const uint32_t padded = (n + 1) & ~1u;
        const uint8_t* s = r.At(2, n);
        // The byte count is in word 0 and the string starts at byte 2, padded to an even length,
        // with y and x after it. Example: 3 bytes pad to 4, so y is word 3 and x is word 4.
        const int y = r.S(int(1 + padded / 2)), x = r.S(int(2 + padded / 2));
        PutText(x, y, 0, nullptr, DecodeAnsi(QByteArray(reinterpret_cast<const char*>(s), qsizetype(n))), {});
        break;
    }
    case META_EXTTEXTOUT: {
        const int y = r.S(0), x = r.S(1);
        const uint32_t n = r.U(2), options = r.U(3);
        uint32_t at = 8;
        TRect rect;
        // The rectangle is present only for opaque or clipped text; the string then starts at byte
        // 16 instead of 8.
        const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
            rect = TRect(r.S(4), r.S(5), r.S(6), r.S(7));
            at += 8;
        }
        const uint8_t* s = r.At(at, n);
        const QString text = DecodeAnsi(QByteArray(reinterpret_cast<const char*>(s), qsizetype(n)));
        at += (n + 1) & ~1u;
        std::vector<int> dx;
        // Advances are read only when they fit and the decoded text has one character per byte,
        // because the record holds one advance per byte.
        if (r.Bytes >= at + 2 * n && text.size() == qsizetype(n))
            for (uint32_t i = 0; i < n; ++i)
                dx.push_back(int16_t(qFromLittleEndian<quint16>(r.At(at + 2 * i, 2))));
        PutText(x, y, options, hasRect ? &rect : nullptr, text, dx);
        break;
    }
    case META_DIBBITBLT:
        // A 9-word record has no bitmap: only the raster operation and the destination box.
        if (r.Words() == 9) {
            PutBlitWithoutSource(r.S(8), r.S(7), r.S(6), r.S(5), r.U32(0));
            break;
        }
        // This record has no separate source size, so the source takes the destination's width and
        // height; the bitmap starts at byte 16.
        PutDib(r, 16, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(5), r.S(4), DIB_RGB_COLORS, r.U32(0));
        break;
    case META_DIBSTRETCHBLT:
        // An 11-word record is likewise a blit without a bitmap.
        if (r.Words() == 11) {
            PutBlitWithoutSource(r.S(10), r.S(9), r.S(8), r.S(7), r.U32(0));
            break;
        }
        // The bitmap starts at byte 20, after the raster operation, the source box and the
        // destination box.
        PutDib(r, 20, r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), DIB_RGB_COLORS, r.U32(0));
        break;
    case META_STRETCHDIB:
        // The colour usage is word 2, and the bitmap starts at byte 22.
        PutDib(r, 22, r.S(10), r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.U(2), r.U32(0));
        break;
    case META_SETDIBTODEV:
        // Always written as a plain copy; the source size is again taken from the destination.
        PutDib(r, 18, r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(6), r.S(5), r.U(0), SRCCOPY);
        break;
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_CREATEPATTERNBRUSH:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
    case META_CREATEREGION: CreateObject(r); break;
    case META_SELECTOBJECT: SelectObject(r.U(0)); break;
    case META_DELETEOBJECT: DeleteObject(r.U(0)); break;
    case META_SELECTCLIPREGION: {
        // A slot that is free, out of range or not a region clears the clip.
        const TWmfSlot* s = Slot(r.U(0));
        if (const auto* region = s ? std::get_if<TRegion>(s) : nullptr)
            PutRegionClip(*region);
        else
            Put(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY});   // no region: no clipping
        break;
    }
    case META_FILLREGION:
    case META_FRAMEREGION: {
        const TWmfSlot* region = Slot(r.U(0));
        const TWmfSlot* brush = Slot(r.U(1));
        // Both slots must hold the right kinds; otherwise the record is dropped without a problem
        // being noted.
        if (region && brush && std::holds_alternative<TRegion>(*region) && std::holds_alternative<TGdiObject>(*brush)) {
            // The frame stroke has its width in word 3 and its height in word 2.
            const TSize stroke = r.Function == META_FRAMEREGION ? TSize{r.S(3), r.S(2)} : TSize{};
            PutRegionRecord(r.Function == META_FILLREGION ? EMR_FILLRGN : EMR_FRAMERGN, std::get<TRegion>(*region),
                            r.U(1) + 1, stroke);
        }
        break;
    }
    case META_PAINTREGION:
    case META_INVERTREGION: {
        const TWmfSlot* region = Slot(r.U(0));
        // Paint and invert records carry no brush; the 0 passed is not written.
        if (region && std::holds_alternative<TRegion>(*region))
            PutRegionRecord(r.Function == META_PAINTREGION ? EMR_PAINTRGN : EMR_INVERTRGN, std::get<TRegion>(*region),
                            0, TSize{});
        break;
    }
    default: break;   // palettes, escapes, 16-bit bitmaps, mapper flags: nothing to draw
    }
}

QByteArray TWmfConverter::Convert(QStringList* problems)
{
    FProblems = problems;
    // Both headers must be present before any header byte is read.
    if (!IsPlaceableWmf(FData) || FData.size() < kPlaceableSize + kWmfHeaderSize)
        throw EInvalidGraphic(QStringLiteral("Invalid Windows metafile: the placeable header is missing"));
    const auto* d = reinterpret_cast<const uint8_t*>(FData.constData());
    const auto s16 = [&](int at) { return int(int16_t(qFromLittleEndian<quint16>(d + at))); };
    // The box corners are signed words at bytes 6 to 12; the per-inch value at byte 14 becomes the
    // resolution passed to Finish.
    const int left = s16(6), top = s16(8), right = s16(10), bottom = s16(12);
    int inch = qFromLittleEndian<quint16>(d + 14);
    // A zero or negative value falls back to 1440.
    if (inch <= 0)
        inch = 1440;
    // abs accepts boxes given with right < left or bottom < top, and the origin below then takes
    // the smaller corner.
    const int width = std::abs(right - left), height = std::abs(bottom - top);
    const uint16_t headerWords = qFromLittleEndian<quint16>(d + kPlaceableSize + 2);
    if (width == 0 || height == 0)
        throw EInvalidGraphic(QStringLiteral("Invalid Windows metafile: the picture box is empty"));
    // The standard header's second word must give that header's own size as 9 words.
    if (headerWords != 9)
        throw EInvalidGraphic(QStringLiteral("Invalid Windows metafile: bad header"));
    // The object count only sizes the reservation, capped at 1024; NewSlot grows the table beyond
    // it when needed.
    FSlots.reserve(std::min<int>(qFromLittleEndian<quint16>(d + kPlaceableSize + 10), 1024));

    // The picture box is the logical window, shown over the whole frame;
    // the device pixels are the box's units at the header's resolution.
    Put(EMR_SETMAPMODE, {MM_ANISOTROPIC});
    // Example: a box from (100, 50) to (1540, 1490) gives window origin (100, 50) and extents 1440
    // x 1440, which at 1440 per inch is a frame one inch square.
    FWindowOrg = TPoint(std::min(left, right), std::min(top, bottom));
    Put(EMR_SETWINDOWORGEX, {FWindowOrg.x(), FWindowOrg.y()});
    Put(EMR_SETWINDOWEXTEX, {width, height});
    Put(EMR_SETVIEWPORTORGEX, {0, 0});
    Put(EMR_SETVIEWPORTEXTEX, {width, height});
    // The bounds are inclusive, so the last pixel is width - 1.
    W.AddBounds(0, 0, width - 1, height - 1);

    int pos = kPlaceableSize + kWmfHeaderSize;
    const int size = int(FData.size());
    // Six bytes hold a record's size and function; with fewer left, the loop ends without a
    // problem being noted.
    while (size - pos >= 6) {
        TWmfRecord r;
        const uint32_t words = qFromLittleEndian<quint32>(d + pos);
        r.Function = qFromLittleEndian<quint16>(d + pos + 4);
        r.Offset = pos;
        // The size counts 16-bit words including the 6-byte header, so fewer than 3 is malformed.
        // Dividing the remaining bytes keeps the comparison from overflowing; for example, 5 words
        // give 4 parameter bytes.
        if (words < 3 || words > uint32_t(size - pos) / 2) {
            if (problems)
                *problems << QStringLiteral("Invalid Windows metafile: record at offset %1 runs past the data").arg(pos);
            break;
        }
        // The end record stops the loop before its parameters are looked at.
        if (r.Function == META_EOF)
            break;
        r.Params = d + pos + 6;
        r.Bytes = 2 * words - 6;
        // A malformed record is noted and ends the loop; the records written before it remain in
        // the result.
        try {
            Record(r);
        } catch (const EInvalidGraphic& e) {
            if (problems)
                *problems << e.Message();
            break;
        }
        pos += int(2 * words);
    }
    // Reached after every break as well, so a picture cut short keeps the records read before the
    // fault.
    return W.Finish(TSize{width, height}, inch, inch);
}

} // namespace

bool IsPlaceableWmf(const QByteArray& data)
{
    // Four bytes must be present before the key is read, so shorter data is never placeable.
    return data.size() >= 4 && qFromLittleEndian<quint32>(data.constData()) == kPlaceableKey;
}

QByteArray ConvertWmfToEmf(const QByteArray& wmf, QStringList* problems)
{
    // The temporary converter lives until the full expression ends, so its reference to wmf stays
    // valid through Convert; header errors throw out of this function to the caller.
    return TWmfConverter(wmf).Convert(problems);
}
