#include "platform/emf/Dib.h"
#include "platform/emf/GdiTypes.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {
QByteArray Header(int w, int h, int bpp, uint32_t compression, int colors = 0)
{
    QByteArray info(40 + 4 * colors, '\0');
    auto* p = reinterpret_cast<uint8_t*>(info.data());
    qToLittleEndian<quint32>(40, p);
    qToLittleEndian<qint32>(w, p + 4);
    qToLittleEndian<qint32>(h, p + 8);
    qToLittleEndian<quint16>(1, p + 12);
    qToLittleEndian<quint16>(uint16_t(bpp), p + 14);
    qToLittleEndian<quint32>(compression, p + 16);
    qToLittleEndian<quint32>(uint32_t(colors), p + 32);
    return info;
}
const uint8_t* U(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}
} // namespace

TEST(Dib, ImagesRoundTripAsBottomUpBitmaps)
{
    QImage img(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, qRgb(x * 50, y * 100, 7));
    QByteArray info, bits;
    ImageToDib(img, info, bits);
    EXPECT_EQ(bits.size(), 16 * 3);   // rows padded to 4 bytes
    const QImage back = DibToImage(U(info), int(info.size()), U(bits), int(bits.size()), DIB_RGB_COLORS);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);

    // Transparent pixels lie over white.
    QImage alpha(1, 1, QImage::Format_ARGB32);
    alpha.fill(qRgba(0, 0, 0, 0));
    ImageToDib(alpha, info, bits);
    EXPECT_EQ(DibToImage(U(info), int(info.size()), U(bits), int(bits.size()), DIB_RGB_COLORS).pixel(0, 0),
              qRgb(255, 255, 255));
}

TEST(Dib, PalettesRunLengthAndTopDownRowsDecode)
{
    QByteArray info = Header(4, 2, 8, BI_RGB, 2);
    auto* pal = reinterpret_cast<uint8_t*>(info.data()) + 40;
    pal[0] = 255;   // entry 0: blue (BGR order)
    pal[5] = 255;   // entry 1: green
    const QByteArray bits("\x00\x01\x00\x01\x01\x01\x01\x01", 8);
    const QImage img = DibToImage(U(info), int(info.size()), U(bits), int(bits.size()), DIB_RGB_COLORS);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 255));   // first row stored is the bottom one
    EXPECT_EQ(img.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 255, 0));

    QByteArray topDown = Header(4, -2, 8, BI_RGB, 2);
    std::memcpy(topDown.data() + 40, info.constData() + 40, 8);
    const QImage td = DibToImage(U(topDown), int(topDown.size()), U(bits), int(bits.size()), DIB_RGB_COLORS);
    EXPECT_EQ(td.pixel(0, 0), qRgb(0, 0, 255));

    QByteArray rle = Header(4, 1, 8, BI_RLE8, 2);
    std::memcpy(rle.data() + 40, info.constData() + 40, 8);
    const QByteArray runs("\x03\x01\x01\x00\x00\x01", 6);   // three of 1, one of 0, end
    const QImage r = DibToImage(U(rle), int(rle.size()), U(runs), int(runs.size()), DIB_RGB_COLORS);
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r.pixel(2, 0), qRgb(0, 255, 0));
    EXPECT_EQ(r.pixel(3, 0), qRgb(0, 0, 255));
}

TEST(Dib, MalformedBitmapsDecodeToNothing)
{
    const QByteArray bits(10, '\0');
    struct Case
    {
        QByteArray Info;
        const char* Why;
    } cases[] = {
        {Header(4, 4, 24, BI_RGB), "bits too short"},
        {Header(0, 4, 24, BI_RGB), "no width"},
        {Header(100000, 100000, 24, BI_RGB), "too large"},
        {Header(2, 2, 7, BI_RGB), "odd bit count"},
        {Header(2, 2, 24, 77), "unknown compression"},
        {QByteArray(12, '\0'), "no header"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(DibToImage(U(c.Info), int(c.Info.size()), U(bits), int(bits.size()), DIB_RGB_COLORS).isNull())
            << c.Why;
}
