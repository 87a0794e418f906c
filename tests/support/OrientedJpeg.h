#pragma once

// JPEG files carrying an EXIF orientation, as cameras and phones write them:
// Qt's writer writes no EXIF, so the APP1 segment is put in by hand.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace lm::test {

// The image as a JPEG whose EXIF orientation (1 to 8) says how to turn it
// for display.
inline QByteArray OrientedJpeg(const QImage& stored, int orientation)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(95);
        writer.write(stored);
    }
    // "Exif\0\0", a big-endian TIFF header and one IFD entry: tag 0x0112
    // (orientation), type SHORT, count 1, the value; no next IFD.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2a\0\0\0\x08", 8);
    exif += QByteArray("\0\x01", 2);
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray(2, '\0');
    exif += QByteArray(4, '\0');
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Stored 20 x 40 pixels, red above blue: with orientation 6 (turn a quarter
// clockwise) it shows 40 x 20, blue left of red.
inline QImage RedAboveBlue()
{
    QImage image(20, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, y < 20 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

} // namespace lm::test
