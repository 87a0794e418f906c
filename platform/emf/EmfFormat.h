#pragma once
// The enhanced-metafile byte format: record type numbers, a writer that
// appends records and finishes the header, and a validating reader that walks
// records and reads their fields without ever leaving the data.
//
// Layout (little-endian): a header record (type 1) that holds the bounds, the
// frame in 0.01 mm, the signature " EMF", the total size, the record and
// handle counts and the reference device size; then drawing and object
// records, each starting with its type and its size (a multiple of 4); last an
// EOF record (type 14).

#include "platform/emf/GdiTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

enum TEmfRecordType : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETCOLORADJUSTMENT = 23,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_RESIZEPALETTE = 51,
    EMR_REALIZEPALETTE = 52,
    EMR_EXTFLOODFILL = 53,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_MASKBLT = 78,
    EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_POLYTEXTOUTA = 96,
    EMR_POLYTEXTOUTW = 97,
    EMR_SETICMMODE = 98,
    EMR_CREATECOLORSPACE = 99,
    EMR_SETCOLORSPACE = 100,
    EMR_DELETECOLORSPACE = 101,
    EMR_SMALLTEXTOUT = 108,
    EMR_ALPHABLEND = 114,
    EMR_SETLAYOUT = 115,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
    EMR_SETTEXTJUSTIFICATION = 120,
};

// Sizes and offsets of the header record.
constexpr int kEmfHeaderSize = 108;          // with the pixel-format and micrometre extensions
constexpr int kEmfHeaderMinSize = 88;
constexpr int kEmfHeaderHandlesOffset = 56;  // 16-bit handle count
constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"
// Fixed parts of the text and bitmap records.
constexpr int kEmrExtTextOutFixedSize = 76;
constexpr int kEmrStretchDibitsFixedSize = 80;
constexpr int kEmrBitBltFixedSize = 100;
constexpr int kEmrStretchBltFixedSize = 108;
constexpr int kLogFontWSize = 92;
constexpr int kLogFontPanoseSize = 320;

// Header values that a finished metafile carries.
struct TEmfHeaderInfo
{
    TRect Bounds;        // inclusive device bounds of what was drawn (0,0,-1,-1 when nothing)
    TRect Frame;         // inclusive picture frame in 0.01 mm
    TSize DevicePixels;  // reference device size in pixels
    TSize DeviceMillimeters;
    TSize DeviceMicrometers;
    uint32_t Bytes = 0;
    uint32_t Records = 0;
    uint16_t Handles = 1;
};

// Appends records to a growing buffer. The first kEmfHeaderSize bytes are
// kept for the header, which Finish writes once the totals are known.
class TEmfWriter
{
public:
    TEmfWriter();

    // Starts a record of the given type and size (rounded up to 4) and
    // returns the start of its bytes (type and size already written; the rest
    // zeroed).
    uint8_t* Begin(uint32_t type, uint32_t size);
    int Size() const { return int(FSize); }
    uint32_t Records() const { return FRecords; }

    // Adds a drawn area (inclusive device bounds) to the header's bounds.
    void AddBounds(int left, int top, int right, int bottom);
    void NoteHandle(uint32_t index);

    // Writes the EOF record and the header and hands over the bytes.
    QByteArray Finish(const TSize& devicePixels, int dpiX, int dpiY);

    static void Put32(uint8_t* p, uint32_t v);
    static void PutI32(uint8_t* p, int32_t v) { Put32(p, uint32_t(v)); }
    static void Put16(uint8_t* p, uint16_t v);
    static void PutFloat(uint8_t* p, float v);
    static void PutRect(uint8_t* p, int l, int t, int r, int b);

private:
    // The metafile's final storage: sized to its capacity, FSize bytes used,
    // so that records are written in place and the bytes are not copied.
    QByteArray FBuf;
    qsizetype FSize = 0;
    void Grow(qsizetype needed);
    uint32_t FRecords = 0;
    uint32_t FMaxHandle = 0;
    bool FHasBounds = false;
    int FBL = 0, FBT = 0, FBR = -1, FBB = -1;
};

// One record inside validated data: type, size and its bytes.
struct TEmfRecord
{
    uint32_t Type = 0;
    uint32_t Size = 0;
    const uint8_t* Data = nullptr;   // starts with type and size
    int Offset = 0;                  // position in the metafile

    // Field readers: they raise EInvalidGraphic when the field lies outside
    // the record.
    uint32_t U32(int offset) const;
    int32_t I32(int offset) const { return int32_t(U32(offset)); }
    uint16_t U16(int offset) const;
    int16_t I16(int offset) const { return int16_t(U16(offset)); }
    uint8_t U8(int offset) const;
    float Float(int offset) const;
    TRect Rect(int offset) const;    // four 32-bit values
    TPoint Point(int offset) const;  // two 32-bit values
    // A block of count * itemSize bytes at offset (offset from the record
    // start), checked against the record; returns its start.
    const uint8_t* Block(int64_t offset, int64_t count, int64_t itemSize) const;
    // Raises the error for a malformed record.
    [[noreturn]] void Fail(const char* what) const;
};

// Walks the records of a metafile. The header is checked first; Next then
// yields each following record until an EOF record or the end of the data.
// A record whose size is not a multiple of 4, is smaller than 8 or runs past
// the data raises EInvalidGraphic; data that ends without an EOF record ends
// the walk.
class TEmfReader
{
public:
    explicit TEmfReader(const QByteArray& data);

    const TEmfRecord& Header() const { return FHeader; }
    uint16_t Handles() const { return FHandles; }
    TRect Bounds() const;
    TRect Frame() const;
    TSize DevicePixels() const;
    TSize DeviceMillimeters() const;
    // Reference size in micrometres; zero when the header lacks it (also
    // when the description or pixel format occupies those bytes).
    TSize DeviceMicrometers() const;

    // The next record after the header; false at EOF or at the end of data.
    bool Next(TEmfRecord& record);

private:
    const QByteArray& FData;
    TEmfRecord FHeader;
    // Whether the header's extension ending at byte end is really there.
    bool HeaderHasExtension(uint32_t end) const;
    uint16_t FHandles = 0;
    int FPos = 0;
    bool FDone = false;
};

// Name of a record type for messages ("EMR_POLYGON"; "EMR_<n>" for unknown types).
QString EmfRecordName(uint32_t type);

// The eight style bytes of a logical font (italic to pitch and family), as
// both the wide and the 16-bit logical fonts hold them.
void ReadLogFontStyleBytes(const uint8_t* p, TLogFont& font);
// Reads a logical font from a font-creation record's LOGFONTW at offset.
TLogFont ReadLogFontW(const TEmfRecord& record, int offset);
// Writes a LOGFONTW (92 bytes) at p.
void WriteLogFontW(uint8_t* p, const TLogFont& font);
