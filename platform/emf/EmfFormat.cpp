/*
 * Writes and reads enhanced-metafile bytes. The writer's constructor keeps a zeroed header area at
 * the start of FBuf. Begin then appends each padded, zeroed record in place, while AddBounds and
 * NoteHandle gather the totals that Finish needs. Finish appends the EOF record, fills in the
 * header and moves the buffer out, so it must be the last call on a writer. The reader checks the
 * header first, then Next walks the records from FPos, and each TEmfRecord accessor checks its
 * field against the record size and throws EInvalidGraphic through Fail when it falls outside.
 */
#include "platform/emf/EmfFormat.h"

#include "platform/core/Exceptions.h"

#include <QtEndian>

#include <algorithm>

// ---- writer -------------------------------------------------------------------------

namespace {
// The size of the last finished metafile: the next page is likely alike, so
// its buffer starts that large and rarely grows.
thread_local qsizetype tLastSize = 16 * 1024;
} // namespace

// The first buffer is 1.25 times the previous metafile's size, and at least 4096 bytes. For
// example, a last size of 16384 gives 20480. The header bytes are zeroed and FSize starts after
// them, so records follow the header and Finish fills it in later.
TEmfWriter::TEmfWriter()
{
    Grow(std::max<qsizetype>(tLastSize + tLastSize / 4, 4096));
    std::memset(FBuf.data(), 0, kEmfHeaderSize);
    FSize = kEmfHeaderSize;
}

// The capacity at least doubles, so repeated appends cost amortised linear time. For example, a
// size of 20480 with 20500 needed grows to 40960. resize runs as well as reserve so that
// FBuf.size() is the capacity and writes through data() stay inside the array.
void TEmfWriter::Grow(qsizetype needed)
{
    const qsizetype capacity = std::max(needed, FBuf.size() * 2);
    FBuf.reserve(capacity);
    FBuf.resize(capacity);
}

// Because Grow may reallocate FBuf, the returned pointer is valid only until the next Begin.
uint8_t* TEmfWriter::Begin(uint32_t type, uint32_t size)
{
    // The size is rounded up to a multiple of 4, as the reader requires: 10 becomes 12, and 12
    // stays 12.
    size = (size + 3u) & ~3u;
    if (FSize + qsizetype(size) > FBuf.size())
        Grow(FSize + qsizetype(size));
    auto* p = reinterpret_cast<uint8_t*>(FBuf.data()) + FSize;
    // Zeroing makes the padding and every field the caller leaves unset read as 0.
    std::memset(p, 0, size);
    FSize += size;
    Put32(p, type);
    Put32(p + 4, size);
    ++FRecords;
    return p;
}

// The corners are put in order first. The first call sets the rectangle, and each later call
// widens it to the union. For example, (5,5,10,10) followed by (20,0,15,3) gives (5,0,15,10).
void TEmfWriter::AddBounds(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (!FHasBounds) {
        FBL = left;
        FBT = top;
        FBR = right;
        FBB = bottom;
        FHasBounds = true;
        return;
    }
    FBL = std::min(FBL, left);
    FBT = std::min(FBT, top);
    FBR = std::max(FBR, right);
    FBB = std::max(FBB, bottom);
}

// Finish stores the highest noted index plus one as the header's handle count.
void TEmfWriter::NoteHandle(uint32_t index)
{
    FMaxHandle = std::max(FMaxHandle, index);
}

// The EOF record is written first, so the header's byte and record totals include it.
QByteArray TEmfWriter::Finish(const TSize& devicePixels, int dpiX, int dpiY)
{
    uint8_t* eof = Begin(EMR_EOF, 20);
    Put32(eof + 8, 0);    // no palette entries
    Put32(eof + 12, 16);  // where they would start
    Put32(eof + 16, 20);  // size of this record again

    // These clamps keep the divisions below from dividing by zero and keep negative device sizes
    // out of the header.
    dpiX = std::max(1, dpiX);
    dpiY = std::max(1, dpiY);
    const int w = std::max(0, devicePixels.cx);
    const int h = std::max(0, devicePixels.cy);
    auto* p = reinterpret_cast<uint8_t*>(FBuf.data());
    Put32(p, EMR_HEADER);
    Put32(p + 4, kEmfHeaderSize);
    // When nothing was drawn, the bounds are the empty rectangle 0,0,-1,-1.
    if (FHasBounds)
        PutRect(p + 8, FBL, FBT, FBR, FBB);
    else
        PutRect(p + 8, 0, 0, -1, -1);
    // The frame is in 0.01 mm. For example, 1000 pixels at 96 dpi gives 1000 * 2540 / 96, about
    // 26458.3, so 26458, and the inclusive right edge becomes 26457.
    const int frameW = int(DivRoundHalfEven(int64_t(w) * 2540, dpiX));
    const int frameH = int(DivRoundHalfEven(int64_t(h) * 2540, dpiY));
    PutRect(p + 24, 0, 0, std::max(0, frameW - 1), std::max(0, frameH - 1));
    Put32(p + 40, kEmfSignature);
    Put32(p + 44, 0x10000);
    Put32(p + 48, uint32_t(FSize));
    // FRecords counts every Begin call, EOF included, and the header adds one more.
    Put32(p + 52, FRecords + 1);   // the header counts as a record
    // The handle count is a 16-bit field, so it is capped at 0xFFFF.
    Put16(p + 56, uint16_t(std::min<uint32_t>(FMaxHandle + 1, 0xFFFF)));
    Put16(p + 58, 0);
    Put32(p + 60, 0);   // no description
    Put32(p + 64, 0);
    Put32(p + 68, 0);   // no palette
    PutI32(p + 72, w);
    PutI32(p + 76, h);
    PutI32(p + 80, std::max(1, int(DivRoundHalfEven(int64_t(w) * 254, int64_t(dpiX) * 10))));
    PutI32(p + 84, std::max(1, int(DivRoundHalfEven(int64_t(h) * 254, int64_t(dpiY) * 10))));
    Put32(p + 88, 0);   // no pixel format
    Put32(p + 92, 0);
    Put32(p + 96, 0);   // not OpenGL
    // These are the device size in micrometres. For example, 1000 pixels at 96 dpi gives 1000 *
    // 25400 / 96, about 264583.3, so 264583.
    PutI32(p + 100, int(DivRoundHalfEven(int64_t(w) * 25400, dpiX)));
    PutI32(p + 104, int(DivRoundHalfEven(int64_t(h) * 25400, dpiY)));

    // The buffer is trimmed to the bytes in use. Its size is kept for the next writer on this
    // thread, and the buffer is then moved out to the caller.
    FBuf.resize(FSize);
    FBuf.squeeze();   // shrinks in place
    tLastSize = FSize;
    FSize = 0;
    return std::move(FBuf);
}

void TEmfWriter::Put32(uint8_t* p, uint32_t v)
{
    qToLittleEndian<quint32>(v, p);
}

void TEmfWriter::Put16(uint8_t* p, uint16_t v)
{
    qToLittleEndian<quint16>(v, p);
}

void TEmfWriter::PutFloat(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(p, bits);
}

void TEmfWriter::PutRect(uint8_t* p, int l, int t, int r, int b)
{
    PutI32(p, l);
    PutI32(p + 4, t);
    PutI32(p + 8, r);
    PutI32(p + 12, b);
}

// ---- records -------------------------------------------------------------------------

void TEmfRecord::Fail(const char* what) const
{
    // This always throws. The message names the record type, its offset in the metafile and the
    // reason.
    throw EInvalidGraphic(QStringLiteral("Invalid metafile: %1 record at offset %2 is malformed (%3)")
                              .arg(EmfRecordName(Type))
                              .arg(Offset)
                              .arg(QString::fromLatin1(what)));
}

uint32_t TEmfRecord::U32(int offset) const
{
    // The sum is computed in 64 bits, so an offset near the int limit cannot wrap around and pass
    // the check.
    if (offset < 0 || int64_t(offset) + 4 > int64_t(Size))
        Fail("field outside the record");
    return qFromLittleEndian<quint32>(Data + offset);
}

uint16_t TEmfRecord::U16(int offset) const
{
    if (offset < 0 || int64_t(offset) + 2 > int64_t(Size))
        Fail("field outside the record");
    return qFromLittleEndian<quint16>(Data + offset);
}

uint8_t TEmfRecord::U8(int offset) const
{
    if (offset < 0 || int64_t(offset) + 1 > int64_t(Size))
        Fail("field outside the record");
    return Data[offset];
}

float TEmfRecord::Float(int offset) const
{
    const uint32_t bits = U32(offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TRect TEmfRecord::Rect(int offset) const
{
    return TRect(I32(offset), I32(offset + 4), I32(offset + 8), I32(offset + 12));
}

TPoint TEmfRecord::Point(int offset) const
{
    return TPoint(I32(offset), I32(offset + 4));
}

// Each factor is first checked against Size, so count * itemSize cannot overflow 64 bits. For
// example, with Size 100 and offset 20, a count of 10 with itemSize 8 needs 80 bytes and passes,
// while a count of 11 fails.
const uint8_t* TEmfRecord::Block(int64_t offset, int64_t count, int64_t itemSize) const
{
    if (offset < 0 || count < 0 || itemSize < 0 || count > int64_t(Size) || itemSize > int64_t(Size)
        || offset > int64_t(Size) || count * itemSize > int64_t(Size) - offset)
        Fail("data outside the record");
    return Data + offset;
}

// ---- reader ---------------------------------------------------------------------------

TEmfReader::TEmfReader(const QByteArray& data) : FData(data)
{
    // The reader keeps only a reference to data, so the array must outlive the reader.
    if (data.size() < kEmfHeaderMinSize)
        throw EInvalidGraphic(QStringLiteral("Invalid metafile: the data is too short for a header"));
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    FHeader.Type = qFromLittleEndian<quint32>(p);
    FHeader.Size = qFromLittleEndian<quint32>(p + 4);
    FHeader.Data = p;
    FHeader.Offset = 0;
    if (FHeader.Type != EMR_HEADER)
        throw EInvalidGraphic(QStringLiteral("Invalid metafile: the data does not start with a header record"));
    // The header may be longer than the 88-byte minimum, but it must be a multiple of 4 and must
    // fit inside the data.
    if (FHeader.Size < uint32_t(kEmfHeaderMinSize) || FHeader.Size % 4 != 0 || FHeader.Size > uint32_t(data.size()))
        FHeader.Fail("bad header size");
    FHandles = FHeader.U16(kEmfHeaderHandlesOffset);
    // The walk begins right after the header, whatever its declared size.
    FPos = int(FHeader.Size);
}

TRect TEmfReader::Bounds() const
{
    return FHeader.Rect(8);
}

TRect TEmfReader::Frame() const
{
    return FHeader.Rect(24);
}

TSize TEmfReader::DevicePixels() const
{
    return TSize{FHeader.I32(72), FHeader.I32(76)};
}

TSize TEmfReader::DeviceMillimeters() const
{
    return TSize{FHeader.I32(80), FHeader.I32(84)};
}

bool TEmfReader::HeaderHasExtension(uint32_t end) const
{
    // Header extensions exist only where neither the description text nor
    // the pixel format, when present, starts inside them: writers that put
    // the description straight after the base header leave no extension.
    if (FHeader.Size < end)
        return false;
    const uint32_t nDescription = FHeader.U32(60), offDescription = FHeader.U32(64);
    if (nDescription != 0 && offDescription < end)
        return false;
    // The pixel format's fields belong to the first extension; it must not
    // start inside the second.
    if (end > 100 && FHeader.U32(88) != 0 && FHeader.U32(92) < end)
        return false;
    return true;
}

TSize TEmfReader::DeviceMicrometers() const
{
    // Both extensions must be present: the one ending at byte 100 holds the pixel-format fields,
    // and the one ending at kEmfHeaderSize holds the micrometre size.
    if (!HeaderHasExtension(100) || !HeaderHasExtension(uint32_t(kEmfHeaderSize)))
        return TSize{};
    return TSize{FHeader.I32(100), FHeader.I32(104)};
}

bool TEmfReader::Next(TEmfRecord& record)
{
    if (FDone)
        return false;
    // Fewer than 8 bytes cannot hold a type and a size, so the walk ends quietly instead of
    // failing.
    const int64_t remaining = int64_t(FData.size()) - FPos;
    if (remaining < 8) {
        FDone = true;   // the data ends without an EOF record
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(FData.constData()) + FPos;
    record.Type = qFromLittleEndian<quint32>(p);
    record.Size = qFromLittleEndian<quint32>(p + 4);
    record.Data = p;
    record.Offset = FPos;
    // A size below 8 would stop FPos from advancing, and a size that is not a multiple of 4 would
    // misalign the records that follow.
    if (record.Size < 8 || record.Size % 4 != 0)
        record.Fail("bad record size");
    if (int64_t(record.Size) > remaining)
        record.Fail("record runs past the end of the data");
    // The position moves past the EOF record as well. The EOF record is never handed to the
    // caller, and FDone makes every later call return false.
    FPos += int(record.Size);
    if (record.Type == EMR_EOF) {
        FDone = true;
        return false;
    }
    return true;
}

// ---- names and fonts ---------------------------------------------------------------------

QString EmfRecordName(uint32_t type)
{
    // The table is indexed by type number. A null entry marks a number with no name: 0, and 69
    // between EMR_ABORTPATH and EMR_GDICOMMENT.
    static const char* const names[] = {
        nullptr, "EMR_HEADER", "EMR_POLYBEZIER", "EMR_POLYGON", "EMR_POLYLINE", "EMR_POLYBEZIERTO",
        "EMR_POLYLINETO", "EMR_POLYPOLYLINE", "EMR_POLYPOLYGON", "EMR_SETWINDOWEXTEX", "EMR_SETWINDOWORGEX",
        "EMR_SETVIEWPORTEXTEX", "EMR_SETVIEWPORTORGEX", "EMR_SETBRUSHORGEX", "EMR_EOF", "EMR_SETPIXELV",
        "EMR_SETMAPPERFLAGS", "EMR_SETMAPMODE", "EMR_SETBKMODE", "EMR_SETPOLYFILLMODE", "EMR_SETROP2",
        "EMR_SETSTRETCHBLTMODE", "EMR_SETTEXTALIGN", "EMR_SETCOLORADJUSTMENT", "EMR_SETTEXTCOLOR",
        "EMR_SETBKCOLOR", "EMR_OFFSETCLIPRGN", "EMR_MOVETOEX", "EMR_SETMETARGN", "EMR_EXCLUDECLIPRECT",
        "EMR_INTERSECTCLIPRECT", "EMR_SCALEVIEWPORTEXTEX", "EMR_SCALEWINDOWEXTEX", "EMR_SAVEDC",
        "EMR_RESTOREDC", "EMR_SETWORLDTRANSFORM", "EMR_MODIFYWORLDTRANSFORM", "EMR_SELECTOBJECT",
        "EMR_CREATEPEN", "EMR_CREATEBRUSHINDIRECT", "EMR_DELETEOBJECT", "EMR_ANGLEARC", "EMR_ELLIPSE",
        "EMR_RECTANGLE", "EMR_ROUNDRECT", "EMR_ARC", "EMR_CHORD", "EMR_PIE", "EMR_SELECTPALETTE",
        "EMR_CREATEPALETTE", "EMR_SETPALETTEENTRIES", "EMR_RESIZEPALETTE", "EMR_REALIZEPALETTE",
        "EMR_EXTFLOODFILL", "EMR_LINETO", "EMR_ARCTO", "EMR_POLYDRAW", "EMR_SETARCDIRECTION",
        "EMR_SETMITERLIMIT", "EMR_BEGINPATH", "EMR_ENDPATH", "EMR_CLOSEFIGURE", "EMR_FILLPATH",
        "EMR_STROKEANDFILLPATH", "EMR_STROKEPATH", "EMR_FLATTENPATH", "EMR_WIDENPATH", "EMR_SELECTCLIPPATH",
        "EMR_ABORTPATH", nullptr, "EMR_GDICOMMENT", "EMR_FILLRGN", "EMR_FRAMERGN", "EMR_INVERTRGN",
        "EMR_PAINTRGN", "EMR_EXTSELECTCLIPRGN", "EMR_BITBLT", "EMR_STRETCHBLT", "EMR_MASKBLT", "EMR_PLGBLT",
        "EMR_SETDIBITSTODEVICE", "EMR_STRETCHDIBITS", "EMR_EXTCREATEFONTINDIRECTW", "EMR_EXTTEXTOUTA",
        "EMR_EXTTEXTOUTW", "EMR_POLYBEZIER16", "EMR_POLYGON16", "EMR_POLYLINE16", "EMR_POLYBEZIERTO16",
        "EMR_POLYLINETO16", "EMR_POLYPOLYLINE16", "EMR_POLYPOLYGON16", "EMR_POLYDRAW16",
        "EMR_CREATEMONOBRUSH", "EMR_CREATEDIBPATTERNBRUSHPT", "EMR_EXTCREATEPEN", "EMR_POLYTEXTOUTA",
        "EMR_POLYTEXTOUTW", "EMR_SETICMMODE", "EMR_CREATECOLORSPACE", "EMR_SETCOLORSPACE",
        "EMR_DELETECOLORSPACE",
    };
    // Types beyond the table or without a name there go to the switch, and any type not in the
    // switch is shown as its number, for example "EMR_200".
    if (type < sizeof(names) / sizeof(names[0]) && names[type])
        return QString::fromLatin1(names[type]);
    switch (type) {
    case EMR_SMALLTEXTOUT: return QStringLiteral("EMR_SMALLTEXTOUT");
    case EMR_ALPHABLEND: return QStringLiteral("EMR_ALPHABLEND");
    case EMR_SETLAYOUT: return QStringLiteral("EMR_SETLAYOUT");
    case EMR_TRANSPARENTBLT: return QStringLiteral("EMR_TRANSPARENTBLT");
    case EMR_GRADIENTFILL: return QStringLiteral("EMR_GRADIENTFILL");
    case EMR_SETTEXTJUSTIFICATION: return QStringLiteral("EMR_SETTEXTJUSTIFICATION");
    default: return QStringLiteral("EMR_%1").arg(type);
    }
}

// p must hold 8 bytes, and this function does not check that.
void ReadLogFontStyleBytes(const uint8_t* p, TLogFont& font)
{
    font.Italic = p[0];
    font.Underline = p[1];
    font.StrikeOut = p[2];
    font.CharSet = p[3];
    font.OutPrecision = p[4];
    font.ClipPrecision = p[5];
    font.Quality = p[6];
    font.PitchAndFamily = p[7];
}

TLogFont ReadLogFontW(const TEmfRecord& r, int offset)
{
    // Block checks all 92 bytes at once, so the raw reads below stay inside the record.
    const uint8_t* p = r.Block(offset, kLogFontWSize, 1);
    TLogFont f;
    f.Height = int32_t(qFromLittleEndian<quint32>(p));
    f.Width = int32_t(qFromLittleEndian<quint32>(p + 4));
    f.Escapement = int32_t(qFromLittleEndian<quint32>(p + 8));
    f.Orientation = int32_t(qFromLittleEndian<quint32>(p + 12));
    f.Weight = int32_t(qFromLittleEndian<quint32>(p + 16));
    ReadLogFontStyleBytes(p + 20, f);
    QString face;
    // The face name is up to 32 UTF-16 units starting at byte 28, which ends exactly at byte 92.
    // It stops at the first zero, and a name with no zero keeps all 32 units.
    for (int i = 0; i < 32; ++i) {
        const char16_t c = qFromLittleEndian<quint16>(p + 28 + 2 * i);
        if (c == 0)
            break;
        face.append(QChar(c));
    }
    f.FaceName = face;
    return f;
}

// p must have room for the 92 bytes of a LOGFONTW.
void WriteLogFontW(uint8_t* p, const TLogFont& f)
{
    TEmfWriter::PutI32(p, f.Height);
    TEmfWriter::PutI32(p + 4, f.Width);
    TEmfWriter::PutI32(p + 8, f.Escapement);
    TEmfWriter::PutI32(p + 12, f.Orientation);
    TEmfWriter::PutI32(p + 16, f.Weight);
    p[20] = f.Italic;
    p[21] = f.Underline;
    p[22] = f.StrikeOut;
    p[23] = f.CharSet;
    p[24] = f.OutPrecision;
    p[25] = f.ClipPrecision;
    p[26] = f.Quality;
    p[27] = f.PitchAndFamily;
    // At most 31 characters are copied, so at least one terminating zero always follows, and the
    // remaining units are filled with zeros.
    const int n = std::min<int>(31, int(f.FaceName.size()));
    for (int i = 0; i < n; ++i)
        TEmfWriter::Put16(p + 28 + 2 * i, f.FaceName.at(i).unicode());
    for (int i = n; i < 32; ++i)
        TEmfWriter::Put16(p + 28 + 2 * i, 0);
}
