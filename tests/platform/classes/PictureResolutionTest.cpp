// The resolution a picture file states, read from its own header fields:
// a file that states none (or only an aspect ratio) has none, whatever an
// image reader would assume for it.

#include "platform/graphics/PictureResolution.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray Encoded(int dotsPerMetre, const char* format)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The PNG with its chunk of the given type left out.
QByteArray WithoutPngChunk(const QByteArray& png, const char* type)
{
    const qsizetype at = png.indexOf(type) - 4;
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    return png.left(at) + png.mid(at + 12 + length);
}

QByteArray WithPngPhysUnit(QByteArray png, char unit)
{
    png[png.indexOf("pHYs") + 4 + 8] = unit;
    return png;
}

QByteArray Be16(int v)
{
    QByteArray b(2, '\0');
    qToBigEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray Le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// A JPEG whose JFIF header says units (0 aspect only, 1 per inch, 2 per cm)
// and density.
QByteArray JpegWithJfif(int units, int density)
{
    QByteArray jpeg = Encoded(0, "JPG");
    EXPECT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = char(units);
    jpeg.replace(14, 2, Be16(density));
    jpeg.replace(16, 2, Be16(density));
    return jpeg;
}

// A little-endian TIFF structure of one directory holding the resolution
// tags (unit 0 leaves ResolutionUnit out).
QByteArray TiffResolutionTags(quint32 x, quint32 y, int unit)
{
    const int entries = unit > 0 ? 3 : 2;
    const quint32 rationals = 8 + 2 + 12 * entries + 4;
    QByteArray t = QByteArray("II*\0", 4) + Le32(8) + Le16(entries);
    t += Le16(0x011A) + Le16(5) + Le32(1) + Le32(rationals);
    t += Le16(0x011B) + Le16(5) + Le32(1) + Le32(rationals + 8);
    if (unit > 0)
        t += Le16(0x0128) + Le16(3) + Le32(1) + Le16(unit) + Le16(0);
    t += Le32(0);
    t += Le32(x) + Le32(1) + Le32(y) + Le32(1);
    return t;
}

// The JPEG with an EXIF block after its JFIF header.
QByteArray WithExif(const QByteArray& jpeg, const QByteArray& tiff)
{
    const QByteArray block = QByteArray("Exif\0\0", 6) + tiff;
    const QByteArray segment = QByteArray("\xFF\xE1") + Be16(int(block.size()) + 2) + block;
    const qsizetype afterJfif = 4 + qFromBigEndian<quint16>(jpeg.constData() + 4);
    return jpeg.left(afterJfif) + segment + jpeg.mid(afterJfif);
}

QByteArray BmpWithoutResolution(QByteArray bmp)
{
    bmp.replace(38, 8, QByteArray(8, '\0'));
    return bmp;
}

} // namespace

TEST(PictureResolution, EachFormatsOwnFieldsAreRead)
{
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
        std::optional<double> Expected;   // pixels per inch, both ways
    };
    const QByteArray png300 = Encoded(11811, "PNG");
    const Case cases[] = {
        {"PNG at 300 dpi", png300, 300},
        {"PNG at 72 dpi", Encoded(2835, "PNG"), 72},
        {"PNG without pHYs", WithoutPngChunk(png300, "pHYs"), std::nullopt},
        {"PNG with an aspect ratio only", WithPngPhysUnit(png300, 0), std::nullopt},
        {"JPEG, JFIF per inch", JpegWithJfif(1, 300), 300},
        {"JPEG, JFIF per centimetre", JpegWithJfif(2, 118), 299.72},
        {"JPEG, JFIF aspect only", JpegWithJfif(0, 1), std::nullopt},
        {"JPEG, JFIF aspect only and EXIF at 72", WithExif(JpegWithJfif(0, 1), TiffResolutionTags(72, 72, 2)), 72},
        {"JPEG, EXIF without a unit is per inch", WithExif(JpegWithJfif(0, 1), TiffResolutionTags(150, 150, 0)),
         150},
        {"JPEG, EXIF of no absolute unit", WithExif(JpegWithJfif(0, 1), TiffResolutionTags(72, 72, 1)), std::nullopt},
        {"JPEG, JFIF wins over EXIF", WithExif(JpegWithJfif(1, 200), TiffResolutionTags(72, 72, 2)), 200},
        {"JPEG, 1 dpi is taken for unknown", JpegWithJfif(1, 1), std::nullopt},
        {"TIFF at 300 dpi", TiffResolutionTags(300, 300, 2), 300},
        {"TIFF per centimetre", TiffResolutionTags(100, 100, 3), 254},
        {"TIFF without resolution tags", TiffResolutionTags(300, 300, 2).left(10) + QByteArray(30, '\0'),
         std::nullopt},
        {"BMP at 300 dpi", Encoded(11811, "BMP"), 300},
        {"BMP without resolution", BmpWithoutResolution(Encoded(11811, "BMP")), std::nullopt},
        {"GIF", QByteArray("GIF89a") + QByteArray(20, '\0'), std::nullopt},
        {"truncated PNG", png300.left(40), std::nullopt},
        {"truncated JPEG", JpegWithJfif(1, 300).left(12), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TPixelsPerInch> got = StatedPixelsPerInch(c.Bytes);
        ASSERT_EQ(got.has_value(), c.Expected.has_value()) << c.Name;
        if (!got)
            continue;
        EXPECT_NEAR(got->X, *c.Expected, 0.05) << c.Name;
        EXPECT_NEAR(got->Y, *c.Expected, 0.05) << c.Name;
    }
}

// A TIFF's resolution may differ across and down (a fax: 204 x 98).
TEST(PictureResolution, AcrossAndDownAreReadApart)
{
    const std::optional<TPixelsPerInch> fax = StatedPixelsPerInch(TiffResolutionTags(204, 98, 2));
    ASSERT_TRUE(fax.has_value());
    EXPECT_DOUBLE_EQ(fax->X, 204);
    EXPECT_DOUBLE_EQ(fax->Y, 98);
}
