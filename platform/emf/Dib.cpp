#include "platform/emf/Dib.h"

#include "platform/emf/GdiTypes.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;
constexpr int kMaxSide = 1 << 16;

uint32_t Rd32(const uint8_t* p)
{
    return qFromLittleEndian<quint32>(p);
}
uint16_t Rd16(const uint8_t* p)
{
    return qFromLittleEndian<quint16>(p);
}

struct Header
{
    int HeaderSize = 0;
    int Width = 0;
    int Height = 0;   // negative: top-down
    int BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t ClrUsed = 0;
    bool Core = false;
};

bool ReadHeader(const uint8_t* info, int infoSize, Header& h)
{
    if (!info || infoSize < 12)
        return false;
    h.HeaderSize = int(Rd32(info));
    if (h.HeaderSize == 12) {
        h.Core = true;
        h.Width = Rd16(info + 4);
        h.Height = Rd16(info + 6);
        h.BitCount = Rd16(info + 10);
        return true;
    }
    if (h.HeaderSize < 40 || h.HeaderSize > infoSize)
        return false;
    h.Width = int32_t(Rd32(info + 4));
    h.Height = int32_t(Rd32(info + 8));
    h.BitCount = Rd16(info + 14);
    h.Compression = Rd32(info + 16);
    h.ClrUsed = Rd32(info + 32);
    return true;
}

// Position and width of a colour mask, to scale its value to 8 bits.
struct Mask
{
    uint32_t Bits = 0;
    int Shift = 0;
    int Width = 0;
    int Channel(uint32_t v) const
    {
        if (!Bits || Width == 0)
            return 0;
        const uint32_t x = (v & Bits) >> Shift;
        if (Width >= 8)
            return int(x >> (Width - 8));
        const uint32_t max = (1u << Width) - 1;
        return int(x * 255 / max);
    }
};

Mask MakeMask(uint32_t bits)
{
    Mask m;
    m.Bits = bits;
    if (!bits)
        return m;
    while (!((bits >> m.Shift) & 1))
        ++m.Shift;
    while (m.Shift + m.Width < 32 && ((bits >> (m.Shift + m.Width)) & 1))
        ++m.Width;
    return m;
}

// Expands RLE-compressed rows into one index per pixel (bottom-up order).
bool DecodeRle(const uint8_t* src, int size, bool four, int width, int height, std::vector<uint8_t>& out)
{
    out.assign(size_t(width) * size_t(height), 0);
    int x = 0, y = 0, i = 0;
    auto put = [&](int v) {
        if (x < width && y < height)
            out[size_t(y) * size_t(width) + size_t(x)] = uint8_t(v);
        ++x;
    };
    while (i + 1 < size && y < height) {
        const int count = src[i], value = src[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {   // end of line
            x = 0;
            ++y;
        } else if (value == 1) {   // end of bitmap
            break;
        } else if (value == 2) {   // delta
            if (i + 1 >= size)
                return false;
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else {   // absolute run
            const int n = value;
            const int bytes = four ? (n + 1) / 2 : n;
            if (i + bytes > size)
                return false;
            for (int k = 0; k < n; ++k)
                put(four ? ((k & 1) ? (src[i + k / 2] & 0x0F) : (src[i + k / 2] >> 4)) : src[i + k]);
            i += (bytes + 1) & ~1;
        }
    }
    return true;
}

// A bottom-up uncompressed 40-byte header for the image, with its
// resolution (96 dpi when the image has none).
void WriteRgbDibHeader(QByteArray& info, const QImage& img, int bitCount, uint32_t imageSize)
{
    const int ppm = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
    info = BitmapInfoHeader(img.width(), img.height(), bitCount, BI_RGB, imageSize, 0, ppm,
                            img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : ppm);
}

} // namespace

int DibInfoSize(const uint8_t* dib, int size)
{
    Header h;
    if (!ReadHeader(dib, size, h) || h.BitCount <= 0 || h.BitCount > 32)
        return 0;
    const int64_t entries = h.ClrUsed ? int64_t(h.ClrUsed) : h.BitCount <= 8 ? (1 << h.BitCount) : 0;
    // Masks follow a 40-byte header; the larger headers hold them.
    const int masks = h.HeaderSize != 40 ? 0 : h.Compression == BI_BITFIELDS ? 12 : h.Compression == 6 ? 16 : 0;
    const int64_t total = h.HeaderSize + masks + entries * (h.Core ? 3 : 4);
    return total <= size ? int(total) : 0;
}

bool DibSize(const uint8_t* info, int infoSize, int& width, int& height)
{
    Header h;
    if (!ReadHeader(info, infoSize, h)) {
        width = height = 0;
        return false;
    }
    width = h.Width;
    height = h.Height < 0 ? -h.Height : h.Height;
    return true;
}

void ImageToDib(const QImage& source, QByteArray& info, QByteArray& bits)
{
    QImage img;
    if (source.hasAlphaChannel()) {
        img = QImage(source.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.drawImage(0, 0, source);
        p.end();
    } else {
        img = source.convertToFormat(QImage::Format_RGB32);
    }
    const int w = img.width(), h = img.height();
    const int stride = ((w * 24 + 31) / 32) * 4;
    WriteRgbDibHeader(info, img, 24, uint32_t(stride * h));
    bits.resize(qsizetype(stride) * h);
    auto* out = reinterpret_cast<uint8_t*>(bits.data());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(h - 1 - y));
        uint8_t* row = out + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(qBlue(line[x]));
            row[3 * x + 1] = uint8_t(qGreen(line[x]));
            row[3 * x + 2] = uint8_t(qRed(line[x]));
        }
        for (int x = 3 * w; x < stride; ++x)
            row[x] = 0;
    }
}

QImage DibToImage(const uint8_t* info, int infoSize, const uint8_t* bits, int bitsSize, uint32_t usage)
{
    Header h;
    if (!ReadHeader(info, infoSize, h) || (!bits && bitsSize > 0) || bitsSize < 0)
        return QImage();
    if (h.Compression == BI_JPEG || h.Compression == BI_PNG) {
        if (!bits || bitsSize <= 0)
            return QImage();
        QImage img = QImage::fromData(bits, bitsSize, h.Compression == BI_PNG ? "PNG" : "JPEG");
        if (img.isNull() || int64_t(img.width()) * img.height() > kMaxPixels)
            return QImage();
        return img.convertToFormat(QImage::Format_RGB32);
    }
    const bool topDown = h.Height < 0;
    const int64_t height64 = topDown ? -int64_t(h.Height) : int64_t(h.Height);
    if (h.Width <= 0 || height64 <= 0 || h.Width > kMaxSide || height64 > kMaxSide
        || int64_t(h.Width) * height64 > kMaxPixels)
        return QImage();
    const int width = h.Width, height = int(height64);
    const int bpp = h.BitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return QImage();
    const bool rle = h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
    if (rle && ((h.Compression == BI_RLE8 && bpp != 8) || (h.Compression == BI_RLE4 && bpp != 4)))
        return QImage();
    if (!rle && h.Compression != BI_RGB && h.Compression != BI_BITFIELDS)
        return QImage();
    if (h.Compression == BI_BITFIELDS && bpp != 16 && bpp != 32)
        return QImage();

    // Colour table.
    std::vector<QRgb> palette;
    if (bpp <= 8) {
        const int maxEntries = 1 << bpp;
        int entries = h.ClrUsed > 0 && h.ClrUsed < uint32_t(maxEntries) ? int(h.ClrUsed) : maxEntries;
        const int entrySize = usage == DIB_PAL_COLORS ? 2 : (h.Core ? 3 : 4);
        const int avail = std::max(0, (infoSize - h.HeaderSize) / entrySize);
        palette.resize(size_t(maxEntries), qRgb(0, 0, 0));
        for (int i = 0; i < maxEntries; ++i)
            palette[size_t(i)] = qRgb(i * 255 / (maxEntries - 1), i * 255 / (maxEntries - 1), i * 255 / (maxEntries - 1));
        entries = std::min(entries, avail);
        const uint8_t* t = info + h.HeaderSize;
        for (int i = 0; i < entries; ++i) {
            if (usage == DIB_PAL_COLORS) {
                const int g = Rd16(t + 2 * i) & 0xFF;
                palette[size_t(i)] = qRgb(g, g, g);
            } else {
                const uint8_t* e = t + entrySize * i;
                palette[size_t(i)] = qRgb(e[2], e[1], e[0]);
            }
        }
    }
    Mask mr, mg, mb;
    if (bpp == 16 || bpp == 32) {
        if (h.Compression == BI_BITFIELDS) {
            const int at = 40;
            if (infoSize < at + 12)
                return QImage();
            mr = MakeMask(Rd32(info + at));
            mg = MakeMask(Rd32(info + at + 4));
            mb = MakeMask(Rd32(info + at + 8));
        } else if (bpp == 16) {
            mr = MakeMask(0x7C00);
            mg = MakeMask(0x03E0);
            mb = MakeMask(0x001F);
        } else {
            mr = MakeMask(0x00FF0000);
            mg = MakeMask(0x0000FF00);
            mb = MakeMask(0x000000FF);
        }
    }

    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull())
        return QImage();
    if (rle) {
        std::vector<uint8_t> idx;
        if (!DecodeRle(bits, bitsSize, h.Compression == BI_RLE4, width, height, idx))
            return QImage();
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(topDown ? y : height - 1 - y));
            const uint8_t* src = idx.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x)
                line[x] = palette[src[x] & (palette.size() - 1)];
        }
        return img;
    }
    const int64_t stride = ((int64_t(width) * bpp + 31) / 32) * 4;
    if (stride * height > int64_t(bitsSize))
        return QImage();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + stride * y;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(topDown ? y : height - 1 - y));
        switch (bpp) {
        case 1:
            for (int x = 0; x < width; ++x)
                line[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (int x = 0; x < width; ++x)
                line[x] = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                line[x] = palette[row[x]];
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const uint32_t v = Rd16(row + 2 * x);
                line[x] = qRgb(mr.Channel(v), mg.Channel(v), mb.Channel(v));
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                line[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        case 32:
            for (int x = 0; x < width; ++x) {
                const uint32_t v = Rd32(row + 4 * x);
                line[x] = qRgb(mr.Channel(v), mg.Channel(v), mb.Channel(v));
            }
            break;
        }
    }
    return img;
}

bool HasTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

void ImageToAlphaDib(const QImage& source, QByteArray& info, QByteArray& bits)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    WriteRgbDibHeader(info, img, 32, uint32_t(4 * w * h));
    bits.resize(qsizetype(4) * w * h);
    auto* out = reinterpret_cast<uint8_t*>(bits.data());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(h - 1 - y));
        uint8_t* row = out + qsizetype(4) * w * y;
        for (int x = 0; x < w; ++x) {
            row[4 * x] = uint8_t(qBlue(line[x]));
            row[4 * x + 1] = uint8_t(qGreen(line[x]));
            row[4 * x + 2] = uint8_t(qRed(line[x]));
            row[4 * x + 3] = uint8_t(qAlpha(line[x]));
        }
    }
}

QByteArray BitmapInfoHeader(int width, int height, int bitCount, uint32_t compression, uint32_t imageSize,
                            uint32_t colorsUsed, int pixelsPerMeterX, int pixelsPerMeterY)
{
    QByteArray info(40, '\0');
    auto* hp = reinterpret_cast<uint8_t*>(info.data());
    qToLittleEndian<quint32>(40, hp);
    qToLittleEndian<qint32>(width, hp + 4);
    qToLittleEndian<qint32>(height, hp + 8);
    qToLittleEndian<quint16>(1, hp + 12);
    qToLittleEndian<quint16>(quint16(bitCount), hp + 14);
    qToLittleEndian<quint32>(compression, hp + 16);
    qToLittleEndian<quint32>(imageSize, hp + 20);
    qToLittleEndian<qint32>(pixelsPerMeterX, hp + 24);
    qToLittleEndian<qint32>(pixelsPerMeterY, hp + 28);
    qToLittleEndian<quint32>(colorsUsed, hp + 32);
    return info;
}

QByteArray JpegDibInfo(int width, int height, int jpegSize)
{
    // The bits carry their own depth.
    return BitmapInfoHeader(width, height, 0, BI_JPEG, uint32_t(std::max(0, jpegSize)));
}

uint32_t DibCompression(const uint8_t* info, int infoSize)
{
    Header h;
    return ReadHeader(info, infoSize, h) ? h.Compression : BI_RGB;
}

QImage DibToAlphaImage(const uint8_t* info, int infoSize, const uint8_t* bits, int bitsSize, uint32_t usage)
{
    Header h;
    if (!ReadHeader(info, infoSize, h))
        return QImage();
    if (h.Compression == BI_PNG && bits && bitsSize > 0) {
        QImage img = QImage::fromData(bits, bitsSize, "PNG");
        if (img.isNull() || int64_t(img.width()) * img.height() > kMaxPixels)
            return QImage();
        return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QImage img = DibToImage(info, infoSize, bits, bitsSize, usage);
    if (img.isNull() || h.BitCount != 32 || h.Compression != BI_RGB)
        return img;
    // The colour channels are premultiplied already: take the alpha beside them.
    const bool topDown = h.Height < 0;
    const int width = img.width(), height = img.height();
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return QImage();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + qsizetype(4) * width * y;
        const int line = topDown ? y : height - 1 - y;
        const auto* rgb = reinterpret_cast<const QRgb*>(img.constScanLine(line));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(line));
        for (int x = 0; x < width; ++x) {
            const int a = row[4 * x + 3];
            dst[x] = qRgba(std::min(qRed(rgb[x]), a), std::min(qGreen(rgb[x]), a), std::min(qBlue(rgb[x]), a), a);
        }
    }
    return out;
}

QRect DibSourceRect(const uint8_t* info, int infoSize, int xSrc, int ySrc, int cxSrc, int cySrc)
{
    Header h;
    if (cxSrc <= 0 || cySrc <= 0 || !ReadHeader(info, infoSize, h))
        return QRect();
    // Beyond any bitmap's size a rectangle means nothing; keep Qt's
    // arithmetic in range.
    constexpr int kLimit = 1 << 24;
    xSrc = std::clamp(xSrc, -kLimit, kLimit);
    ySrc = std::clamp(ySrc, -kLimit, kLimit);
    cxSrc = std::min(cxSrc, kLimit);
    cySrc = std::min(cySrc, kLimit);
    if (h.Height < 0)
        return QRect(xSrc, ySrc, cxSrc, cySrc);
    const int64_t top = int64_t(h.Height) - ySrc - cySrc;
    return QRect(xSrc, int(std::clamp<int64_t>(top, INT_MIN / 2, INT_MAX / 2)), cxSrc, cySrc);
}
