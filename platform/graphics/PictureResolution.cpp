/*
 * Reads the pixels-per-inch a picture file records in its own headers, choosing a parser by the
 * file's leading signature bytes. Each parser walks its format's header structures through TBytes,
 * whose reads return 0 instead of leaving the buffer. The values are converted to per inch and
 * checked by Plausible. JPEG hands its EXIF block to the TIFF parser. PicturePixelsPerInch falls
 * back to the 96 defaults of TPixelsPerInch when nothing usable is stated or the picture is a
 * metafile.
 */
#include "platform/graphics/PictureResolution.h"

#include "platform/graphics/Graphics.h"

#include <QtEndian>

namespace {

constexpr double kMinPixelsPerInch = 10;
constexpr double kMaxPixelsPerInch = 20000;
// Pixels per metre divided by this gives per inch: 3780 / 39.37 is about 96.
constexpr double kInchesPerMetre = 1 / 0.0254;

// Bounds-checked reads of a byte range.
class TBytes
{
public:
    TBytes(const QByteArray& bytes, bool bigEndian = true) : FBytes(bytes), FBig(bigEndian) {}
    qsizetype Size() const { return FBytes.size(); }
    // Compares against Size() - count rather than computing at + count, so a huge offset read from
    // the file cannot overflow the sum.
    bool Has(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && at <= Size() - count; }
    quint8 U8(qsizetype at) const { return Has(at, 1) ? quint8(FBytes[at]) : 0; }
    quint16 U16(qsizetype at) const
    {
        if (!Has(at, 2))
            return 0;
        const uchar* p = reinterpret_cast<const uchar*>(FBytes.constData() + at);
        return FBig ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 U32(qsizetype at) const
    {
        if (!Has(at, 4))
            return 0;
        const uchar* p = reinterpret_cast<const uchar*>(FBytes.constData() + at);
        return FBig ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    bool Is(qsizetype at, const char* text, qsizetype count) const
    {
        return Has(at, count) && FBytes.mid(at, count) == QByteArray(text, count);
    }

private:
    // A reference: the array must outlive this reader.
    const QByteArray& FBytes;
    bool FBig;
};

std::optional<TPixelsPerInch> Plausible(double x, double y)
{
    // Inclusive range; a file that writes 1 for unknown gives 1, which fails.
    const auto ok = [](double v) { return v >= kMinPixelsPerInch && v <= kMaxPixelsPerInch; };
    if (!ok(x) || !ok(y))
        return std::nullopt;
    return TPixelsPerInch{x, y};
}

// The pHYs chunk, which must come before the image data.
std::optional<TPixelsPerInch> PngResolution(const QByteArray& bytes)
{
    const TBytes b(bytes);
    // Skips the 8-byte signature; each chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, hence the step of 12 + length.
    qsizetype at = 8;
    while (b.Has(at, 8)) {
        const quint32 length = b.U32(at);
        if (b.Is(at + 4, "IDAT", 4) || b.Is(at + 4, "IEND", 4))
            break;
        if (b.Is(at + 4, "pHYs", 4)) {
            // The pHYs data holds x and y per unit at +8 and +12 and the unit byte at +16; 2835
            // per metre becomes about 72 ppi.
            if (length < 9 || !b.Has(at + 8, 9) || b.U8(at + 16) != 1)   // 1: per metre; 0: aspect only
                return std::nullopt;
            return Plausible(b.U32(at + 8) / kInchesPerMetre, b.U32(at + 12) / kInchesPerMetre);
        }
        // A length beyond the whole file stops the walk before the step could overshoot.
        if (length > quint32(bytes.size()))
            break;
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

// XResolution, YResolution and ResolutionUnit of a TIFF structure's first
// directory (a TIFF file, or the EXIF block of a JPEG).
std::optional<TPixelsPerInch> TiffResolution(const QByteArray& tiff)
{
    if (tiff.size() < 8)
        return std::nullopt;
    const bool big = tiff.startsWith("MM");
    if (!big && !tiff.startsWith("II"))
        return std::nullopt;
    const TBytes b(tiff, big);
    // The first directory's offset sits at byte 4; its 2-byte count is followed by that many
    // 12-byte entries.
    const qsizetype ifd = b.U32(4);
    const int count = b.U16(ifd);
    if (!b.Has(ifd + 2, qsizetype(count) * 12))
        return std::nullopt;
    std::optional<double> x, y;
    int unit = 2;   // inches unless the file says otherwise
    const auto rational = [&](qsizetype entry) -> std::optional<double> {
        if (b.U16(entry + 2) != 5)   // RATIONAL
            return std::nullopt;
        const qsizetype at = b.U32(entry + 8);
        // Out-of-range reads give 0, so a value offset outside the block ends as a zero
        // denominator or a failed Has.
        const quint32 den = b.U32(at + 4);
        if (!b.Has(at, 8) || den == 0)
            return std::nullopt;
        return double(b.U32(at)) / den;
    };
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        switch (b.U16(entry)) {
        case 0x011A: x = rational(entry); break;
        case 0x011B: y = rational(entry); break;
        // A SHORT value sits in the first two bytes of the entry's value field; any other type
        // sets unit 0, which ends in no result.
        case 0x0128: unit = b.U16(entry + 2) == 3 ? b.U16(entry + 8) : 0; break;   // SHORT
        default: break;
        }
    }
    if (!x || !y)
        return std::nullopt;
    if (unit == 2)
        return Plausible(*x, *y);
    if (unit == 3)   // per centimetre
        return Plausible(*x * 2.54, *y * 2.54);
    return std::nullopt;   // 1: no absolute unit
}

// The JFIF density when it has a unit, else the EXIF resolution.
std::optional<TPixelsPerInch> JpegResolution(const QByteArray& bytes)
{
    const TBytes b(bytes);
    std::optional<TPixelsPerInch> exif;
    qsizetype at = 2;
    // Segments start at 2, past the start-of-image marker; each is 0xFF, a marker byte and a
    // big-endian length that counts itself but not the marker.
    while (b.Has(at, 4) && b.U8(at) == 0xFF) {
        const quint8 marker = b.U8(at + 1);
        if (marker == 0xDA || marker == 0xD9)   // image data or end: no more headers
            break;
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        const qsizetype length = b.U16(at + 2);
        if (length < 2)
            break;
        const qsizetype data = at + 4;
        // After "JFIF\0" come a 2-byte version, the units byte at +7 and the densities at +8 and
        // +10; units 0 gives only an aspect, so the scan goes on towards an EXIF block.
        if (marker == 0xE0 && b.Is(data, "JFIF\0", 5) && b.Has(data, 12)) {
            const quint8 units = b.U8(data + 7);
            const double x = b.U16(data + 8), y = b.U16(data + 10);
            // A JFIF density with a unit wins even over an EXIF block met earlier.
            if (units == 1)
                return Plausible(x, y);
            if (units == 2)
                return Plausible(x * 2.54, y * 2.54);
        } else if (marker == 0xE1 && !exif && b.Is(data, "Exif\0\0", 6)) {
            // Only the first EXIF block is used; the length minus its own 2 bytes and the 6-byte
            // header is the TIFF block's size.
            exif = TiffResolution(bytes.mid(data + 6, length - 8));
        }
        at += 2 + length;
    }
    return exif;
}

std::optional<TPixelsPerInch> BmpResolution(const QByteArray& bytes)
{
    const TBytes b(bytes, false);
    // Little-endian throughout; the info header's size is read at offset 14.
    if (b.U32(14) < 40)   // the old core header has no resolution
        return std::nullopt;
    // Read as signed, so a negative per-metre value is rejected by the check below.
    const qint32 x = qint32(b.U32(38)), y = qint32(b.U32(42));
    if (!b.Has(38, 8) || x <= 0 || y <= 0)
        return std::nullopt;
    return Plausible(x / kInchesPerMetre, y / kInchesPerMetre);
}

} // namespace

std::optional<TPixelsPerInch> StatedPixelsPerInch(const QByteArray& fileBytes)
{
    if (fileBytes.startsWith("\x89PNG\r\n\x1a\n"))
        return PngResolution(fileBytes);
    if (fileBytes.startsWith("\xFF\xD8"))
        return JpegResolution(fileBytes);
    if (fileBytes.startsWith("BM"))
        return BmpResolution(fileBytes);
    if (fileBytes.startsWith(QByteArray("II*\0", 4)) || fileBytes.startsWith(QByteArray("MM\0*", 4)))
        return TiffResolution(fileBytes);
    return std::nullopt;
}

TPixelsPerInch PicturePixelsPerInch(const TPicture& picture)
{
    // Metafiles keep the 96 defaults.
    if (picture.GraphicClassName() == QLatin1String("TMetafile"))
        return {};
    return StatedPixelsPerInch(picture.GraphicData()).value_or(TPixelsPerInch{});
}
