/*
 * Builds inputs and readers for the output tests: a recording printer system, red picture files
 * with or without a stated resolution, report-text snippets for an A4 page head and for embedded
 * pictures, a page store filled with numbered pages, and the texts a recorded metafile draws. The
 * picture snippets share one encoder: UnstretchedPicture wraps PictureDataProperty's hex
 * Picture.Data line in a whole object. TextLine builds on TextsOf, which walks the EMF records.
 */
#include "tests/engine/output/OutputTestSupport.h"

#include "platform/emf/EmfFormat.h"
#include "platform/emf/Metafile.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace outtest {

std::shared_ptr<TRecordingPrinterSystem> OfficePrinter(int dpi, int offsetX, int offsetY)
{
    auto system = std::make_shared<TRecordingPrinterSystem>();
    TTestPrinterSystem::TPrinter p;
    p.Name = QStringLiteral("Office");
    p.DpiX = dpi;
    p.DpiY = dpi;
    p.Papers = {{9, QStringLiteral("A4"), 2100, 2970}, {11, QStringLiteral("A5"), 1480, 2100}};
    p.Offsets.PhysicalOffsetX = offsetX;
    p.Offsets.PhysicalOffsetY = offsetY;
    // Paper sizes are in 0.1 mm, so at 600 dpi the A4 width is 2100 * 600 / 254 = 4960 pixels
    // after integer division. The printable area loses the offset on both sides.
    p.Offsets.PhysicalWidth = dpi * 2100 / 254;
    p.Offsets.PhysicalHeight = dpi * 2970 / 254;
    p.Offsets.HorzRes = p.Offsets.PhysicalWidth - 2 * offsetX;
    p.Offsets.VertRes = p.Offsets.PhysicalHeight - 2 * offsetY;
    system->AddPrinter(p);
    return system;
}

QByteArray RedPictureFile(int width, int height, const char* format, int pixelsPerInch)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    if (pixelsPerInch > 0) {
        // Dots per metre from pixels per inch: 300 / 0.0254 gives 11811.
        image.setDotsPerMeterX(int(std::lround(pixelsPerInch / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(pixelsPerInch / 0.0254)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    if (pixelsPerInch > 0)
        return bytes;
    // The writers always state one: take it out again.
    if (bytes.startsWith("\x89PNG")) {
        // A PNG chunk is a 4-byte big-endian length, the 4-byte type, the data and a 4-byte CRC.
        // The length therefore sits 4 bytes before "pHYs", and 12 + length bytes remove the whole
        // chunk.
        const qsizetype at = bytes.indexOf("pHYs") - 4;
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        bytes.remove(at, 12 + length);
    } else if (bytes.mid(6, 5) == QByteArray("JFIF\0", 5)) {
        bytes[13] = 0;   // density as an aspect ratio only
        bytes[14] = bytes[16] = 0;
        bytes[15] = bytes[17] = 1;
    }
    return bytes;
}

QString UnstretchedPicture(const QString& name, const QByteArray& fileBytes)
{
    // Only the JPEG start marker FF D8 selects TJPEGImage; any other bytes are stored as PNG.
    const QString cls = fileBytes.startsWith("\xFF\xD8") ? QStringLiteral("TJPEGImage") : QStringLiteral("TPNGObject");
    return QStringLiteral("object %1: TvxrPicture\n"
                          "  MMLeft = 0\n  MMTop = 0\n  MMWidth = 1000\n  MMHeight = 500\n"
                          "  Stretch = False\n  %2\n  PictureEmbeded = True\nend\n")
        .arg(name, PictureDataProperty(cls, fileBytes));
}

std::unique_ptr<TvxPrinter> StoreWithPages(std::shared_ptr<IPrinterSystem> system, int pages,
                                           const std::vector<int>& landscape)
{
    auto store = std::make_unique<TvxPrinter>(nullptr);
    store->SetPrinterSystem(std::move(system));
    // Each orientation is set just before the call that starts its page, so pages = 3 with
    // landscape {2} gives portrait, landscape, portrait. The reset after EndDoc leaves the store's
    // settings portrait.
    const auto isLandscape = [&landscape](int n) {
        return std::find(landscape.begin(), landscape.end(), n) != landscape.end();
    };
    store->PageSettings()->SetOrientation(isLandscape(1) ? poLandscape : poPortrait);
    store->BeginDoc();
    for (int n = 1; n <= pages; ++n) {
        if (n > 1) {
            store->PageSettings()->SetOrientation(isLandscape(n) ? poLandscape : poPortrait);
            store->NewPage();
        }
        store->Canvas()->TextOut(100, 200, QStringLiteral("Page %1").arg(n));
    }
    store->EndDoc();
    store->PageSettings()->SetOrientation(poPortrait);
    return store;
}

std::vector<TDrawnText> TextsOf(const TMetafile& metafile)
{
    std::vector<TDrawnText> texts;
    if (metafile.Empty())
        return texts;
    TEmfReader reader(metafile.Data());
    TEmfRecord r;
    while (reader.Next(r)) {
        if (r.Type != EMR_EXTTEXTOUTW)
            continue;
        const TPoint ref = r.Point(36);
        // EXTTEXTOUTW holds its reference point at byte 36, the character count at 44 and the
        // string's offset from the record start at 48. The characters are little-endian UTF-16,
        // joined byte by byte below.
        const uint32_t count = r.U32(44);
        const uint32_t offset = r.U32(48);
        const uint8_t* chars = r.Block(offset, count, 2);
        QString text;
        for (uint32_t i = 0; i < count; ++i)
            text += QChar(char16_t(chars[2 * i] | (chars[2 * i + 1] << 8)));
        texts.push_back({ref, text});
    }
    return texts;
}

QString TextLine(const TMetafile& metafile)
{
    QStringList parts;
    for (const TDrawnText& t : TextsOf(metafile))
        parts << t.Text;
    // For example, texts "Page" and "1" give "Page|1".
    return parts.join(QLatin1Char('|'));
}

QString A4PageHead()
{
    // Margins of 100 are 10 mm in the report's 0.1 mm units. The page object is left open, so
    // callers append bands and close it with "  end\nend\n".
    return QStringLiteral("object Form1: TForm\n"
                          "  object vxrPage1: TvxrPage\n"
                          "    PageSettings.PageSize = psA4\n"
                          "    PageSettings.Margins.Left = 100\n"
                          "    PageSettings.Margins.Top = 100\n"
                          "    PageSettings.Margins.Right = 100\n"
                          "    PageSettings.Margins.Bottom = 100\n");
}

QString PictureDataProperty(const QString& graphicClass, const QByteArray& bytes)
{
    // The layout is a length byte, the Latin-1 class name, a 4-byte little-endian byte count (left
    // out for TMetafile) and the file bytes. For "TPNGObject" the data starts with 0A.
    QByteArray data;
    data.append(char(graphicClass.size()));
    data.append(graphicClass.toLatin1());
    if (graphicClass != QLatin1String("TMetafile")) {
        char len[4];
        qToLittleEndian<quint32>(quint32(bytes.size()), len);
        data.append(len, 4);
    }
    data.append(bytes);
    return QStringLiteral("Picture.Data = {") + QString::fromLatin1(data.toHex().toUpper()) + u'}';
}

} // namespace outtest
