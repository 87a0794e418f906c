#include "engine/richtext/RtfPictures.h"

#include "platform/emf/Dib.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/emf/PictureDraw.h"
#include "platform/graphics/Graphics.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr uint16_t kMetaEof = 0x0000;
constexpr uint16_t kMetaSetWindowOrg = 0x020B;
constexpr uint16_t kMetaSetWindowExt = 0x020C;
constexpr int kWmfHeaderBytes = 18;
// A metafile drawn for other devices than the page: at most this many
// pixels either way.
constexpr int kMostPreviewSide = 2048;

int Int16At(const uint8_t* p)
{
    return int(int16_t(qFromLittleEndian<quint16>(p)));
}

// The window a Windows metafile's records set for themselves: the first
// origin and extent they give (none when they give no extent).
struct TWindow
{
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

std::optional<TWindow> OwnWindow(const QByteArray& wmf)
{
    const auto* d = reinterpret_cast<const uint8_t*>(wmf.constData());
    const int size = int(wmf.size());
    TWindow window;
    bool origin = false, extent = false;
    for (int pos = kWmfHeaderBytes; pos + 6 <= size && !(origin && extent);) {
        const uint32_t words = qFromLittleEndian<quint32>(d + pos);
        const uint16_t function = qFromLittleEndian<quint16>(d + pos + 4);
        if (words < 3 || words > uint32_t(size - pos) / 2 || function == kMetaEof)
            break;
        // Both records hold y first, then x.
        if (words >= 5 && function == kMetaSetWindowOrg && !origin) {
            window.Top = Int16At(d + pos + 6);
            window.Left = Int16At(d + pos + 8);
            origin = true;
        } else if (words >= 5 && function == kMetaSetWindowExt && !extent) {
            window.Height = Int16At(d + pos + 6);
            window.Width = Int16At(d + pos + 8);
            extent = true;
        }
        pos += int(2 * words);
    }
    if (!extent || window.Width == 0 || window.Height == 0)
        return std::nullopt;
    return window;
}

// The picture file of a Windows metafile's records: the placeable header
// puts the picture's box around the window the records set, at the units
// per inch that make it as large as \picw and \pich say (0.01 mm). Records
// that set no window are taken in 0.01 mm over that size.
QByteArray PlaceableWmf(const QByteArray& records, int picW, int picH)
{
    if (records.size() < kWmfHeaderBytes)
        return {};
    TWindow box;
    int inch = 1440;
    if (const std::optional<TWindow> own = OwnWindow(records)) {
        box = *own;
        if (picW > 0)
            inch = int(std::clamp<int64_t>(std::llround(std::abs(box.Width) * 2540.0 / picW), 1, 65535));
    } else {
        if (picW <= 0 || picH <= 0)
            return {};
        const double scale = std::min(1.0, 32767.0 / std::max(picW, picH));
        box.Width = std::max(1, int(std::lround(picW * scale)));
        box.Height = std::max(1, int(std::lround(picH * scale)));
        inch = std::max(1, int(std::lround(2540 * scale)));
    }
    const auto clamp16 = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    const int16_t words[10] = {int16_t(0xCDD7), int16_t(0x9AC6), 0, clamp16(box.Left), clamp16(box.Top),
                               clamp16(box.Left + box.Width), clamp16(box.Top + box.Height), int16_t(uint16_t(inch)),
                               0, 0};
    QByteArray header(22, '\0');
    uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) {
        qToLittleEndian<quint16>(uint16_t(words[i]), header.data() + 2 * i);
        checksum ^= uint16_t(words[i]);
    }
    qToLittleEndian<quint16>(checksum, header.data() + 20);
    return header + records;
}

// The colours of a device bitmap's pixel values: black and white, or the
// sixteen standard colours (a palette device's others grey).
QByteArray DevicePalette(int bitsPixel)
{
    static const QRgb kStandard[16] = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    const int entries = 1 << bitsPixel;
    QByteArray palette(4 * entries, '\0');
    for (int i = 0; i < entries; ++i) {
        const QRgb c = bitsPixel == 1 ? (i ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) : i < 16 ? kStandard[i] : qRgb(i, i, i);
        palette[4 * i] = char(qBlue(c));
        palette[4 * i + 1] = char(qGreen(c));
        palette[4 * i + 2] = char(qRed(c));
    }
    return palette;
}

// The packed bitmap of a device bitmap's rows (top row first, each
// WidthBytes long).
QByteArray DibOfDeviceBitmap(const QByteArray& rows, const TRtfPictureInfo& info)
{
    const int width = info.PicW, height = info.PicH, bits = info.BitsPixel;
    const bool known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!known || info.Planes != 1 || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return {};
    const int64_t used = (int64_t(width) * bits + 7) / 8;
    const int64_t given = info.WidthBytes > 0 ? info.WidthBytes : (int64_t(width) * bits + 15) / 16 * 2;
    if (given < used || given * height > rows.size())
        return {};
    const int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
    const QByteArray palette = bits <= 8 ? DevicePalette(bits) : QByteArray();
    QByteArray dib = BitmapInfoHeader(width, height, bits, BI_RGB, quint32(stride * height), quint32(palette.size() / 4));
    dib += palette;
    // The bitmap's rows go bottom up.
    const qsizetype start = dib.size();
    dib.resize(start + stride * height, '\0');
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.constData() + given * (height - 1 - y), used, dib.data() + start + stride * y);
    return dib;
}

// A bitmap read by the picture objects' reader, from a bitmap file made of
// the packed bitmap.
QImage ReadPackedBitmap(const QByteArray& dib)
{
    const int infoSize = DibInfoSize(reinterpret_cast<const uint8_t*>(dib.constData()), int(dib.size()));
    if (infoSize <= 0)
        return {};
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(14 + infoSize), file.data() + 10);
    TPicture picture;
    picture.SetGraphic(QStringLiteral("TBitmap"), file + dib);
    return picture.Image();
}

std::unique_ptr<TPicture> MetafilePicture(const QByteArray& emf)
{
    auto picture = std::make_unique<TPicture>();
    picture->SetGraphic(QStringLiteral("TMetafile"), emf);
    return picture;
}

// A metafile drawn at the screen's resolution, for devices that are no page.
QImage MetafilePreview(const QByteArray& emf, const QSizeF& size)
{
    const int w = std::clamp(int(std::lround(size.width())), 1, kMostPreviewSide);
    const int h = std::clamp(int(std::lround(size.height())), 1, kMostPreviewSide);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    PlayMetafile(canvas, emf, TRect(0, 0, w, h));
    return image;
}

} // namespace

std::optional<TRtfPicture> DecodeRtfPicture(const TRtfPictureInfo& info, const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    TRtfPicture picture;
    switch (info.Kind) {
    case TRtfPictureKind::Png:
    case TRtfPictureKind::Jpeg:
        picture.Format = info.Kind == TRtfPictureKind::Png ? QStringLiteral("png") : QStringLiteral("jpeg");
        picture.Image = DecodeImage(data);
        if (picture.Image.isNull())
            return std::nullopt;
        picture.Data = data;
        break;
    case TRtfPictureKind::WindowsMetafile:
    case TRtfPictureKind::EnhancedMetafile: {
        const QByteArray emf = info.Kind == TRtfPictureKind::EnhancedMetafile
                                   ? data
                                   : EnhancedMetafileBytes(*MetafilePicture(PlaceableWmf(data, info.PicW, info.PicH)));
        const TSize own = PictureSize(*MetafilePicture(emf));
        if (emf.isEmpty() || own.cx <= 0 || own.cy <= 0)
            return std::nullopt;
        picture.Format = QStringLiteral("emf");
        picture.Data = emf;
        // \picw and \pich in 0.01 mm; the metafile's own frame without them.
        picture.Size = info.PicW > 0 && info.PicH > 0 ? QSizeF(info.PicW * 96 / 2540.0, info.PicH * 96 / 2540.0)
                                                      : QSizeF(own.cx, own.cy);
        picture.Image = MetafilePreview(emf, picture.Size);
        return picture;
    }
    case TRtfPictureKind::Dib:
    case TRtfPictureKind::DeviceBitmap:
        picture.Data = info.Kind == TRtfPictureKind::Dib ? data : DibOfDeviceBitmap(data, info);
        picture.Image = ReadPackedBitmap(picture.Data);
        picture.Format = QStringLiteral("bmp");
        break;
    case TRtfPictureKind::None: return std::nullopt;
    }
    if (picture.Image.isNull())
        return std::nullopt;
    picture.Size = picture.Image.size();
    return picture;
}

QSize MetafileHimetricSize(const QByteArray& emf)
{
    const TSize own = PictureSize(*MetafilePicture(emf));
    return QSize(int(std::lround(own.cx * 2540 / 96.0)), int(std::lround(own.cy * 2540 / 96.0)));
}
