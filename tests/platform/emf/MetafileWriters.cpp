/*
 * Writes enhanced and Windows metafiles through libuemf for the tests, plus helpers to judge them.
 * Each writer keeps its records in a libuemf track tied to its own scratch file and appends the
 * header when it is built. Further records come in through Add. Finish appends the end record,
 * writes and frees the track and handle table, and returns the file's bytes with the file removed,
 * so it must be the last call. ReferenceRendering turns the bytes into an image through the
 * emf2svg-conv tool.
 */
#include "tests/platform/emf/MetafileWriters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <cstring>

namespace lm::test {

namespace {

QString ScratchPath(const char* extension)
{
    // A fresh UUID per call keeps writers alive at the same time from sharing a file in the system
    // temp directory.
    return QDir::temp().filePath(QStringLiteral("lm-uemf-%1.%2")
                                     .arg(QUuid::createUuid().toString(QUuid::Id128), QLatin1String(extension)));
}

QByteArray ReadAndRemove(const QString& path)
{
    QFile f(path);
    QByteArray data;
    // A file that cannot be opened yields an empty array, and the file is removed either way.
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    f.close();
    QFile::remove(path);
    return data;
}

} // namespace

TUemfWriter::TUemfWriter(bool descriptionAfterBaseHeader)
    : FPath(ScratchPath("emf")), FDescriptionAfterBaseHeader(descriptionAfterBaseHeader)
{
    emf_start(FPath.toLocal8Bit().constData(), 1 << 16, 1 << 16, &FTrack);
    emf_htable_create(128, 128, &FHandles);
    const U_RECTL bounds{0, 0, 499, 249};
    // The frame is in hundredths of a millimetre, so 9999 x 4999 spans 100 x 50 mm, matching
    // bounds of 500 x 250 pixels on the 1000-pixel, 200 mm reference device.
    const U_RECTL frame{0, 0, 9999, 4999};
    const U_SIZEL device{1000, 1000};
    const U_SIZEL millimeters{200, 200};
    char* header = U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, device, millimeters, 0);
    emf_append(reinterpret_cast<U_ENHMETARECORD*>(header), FTrack, 1);
}

TUemfWriter::~TUemfWriter()
{
    // Only what is still set is freed, and the scratch file is removed in every case, so a writer
    // dropped before Finish leaves no file behind.
    if (FTrack)
        emf_free(&FTrack);
    if (FHandles)
        emf_htable_free(&FHandles);
    QFile::remove(FPath);
}

void TUemfWriter::Add(char* record)
{
    emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), FTrack, 1);
}

uint32_t TUemfWriter::Brush(U_COLORREF color, uint32_t style, int32_t hatch)
{
    uint32_t handle = 0;
    // The brush takes a free slot in the handle table and its index comes back through handle,
    // ready for Select.
    Add(createbrushindirect_set(&handle, FHandles, logbrush_set(style, color, hatch)));
    return handle;
}

uint32_t TUemfWriter::Pen(U_COLORREF color, int width, uint32_t style)
{
    uint32_t handle = 0;
    // The pen width travels in the x of the width point, with y left at 0.
    Add(createpen_set(&handle, FHandles, logpen_set(style, U_POINT{int32_t(width), 0}, color)));
    return handle;
}

void TUemfWriter::Select(uint32_t handle)
{
    Add(selectobject_set(handle, FHandles));
}

QByteArray TUemfWriter::Finish()
{
    Add(U_EMREOF_set(0, nullptr, FTrack));
    emf_finish(FTrack, FHandles);
    emf_free(&FTrack);
    emf_htable_free(&FHandles);
    QByteArray data = ReadAndRemove(FPath);
    // The header record is rebuilt as the 88-byte base header plus a 32-byte UTF-16 description,
    // 120 bytes in all. Files of 108 bytes or fewer come back unchanged.
    if (FDescriptionAfterBaseHeader && data.size() > 108) {
        // The header as some writers make it: 88 bytes, then a description
        // where the extensions would be.
        const QByteArray description = QByteArray("P\0i\0c\0t\0u\0r\0e\0 \0w\0r\0i\0t\0e\0r\0\0\0\0\0", 32);
        QByteArray header = data.left(88);
        header.append(description);
        const auto put = [&](int at, uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
        // Offset 4 is the header record's size, 60 the description length in characters and 64 its
        // offset, right after the base header.
        put(4, uint32_t(header.size()));
        put(60, 16);   // characters
        put(64, 88);   // offset
        // The old header size, read from the original bytes, marks where the following records
        // begin. For example, a 108-byte header in a 300-byte file gives 120 + 192 = 312 bytes.
        const uint32_t oldHeader = *reinterpret_cast<const uint32_t*>(data.constData() + 4);
        data = header + data.mid(int(oldHeader));
        const uint32_t total = uint32_t(data.size());
        // Offset 48 holds the file's total length, so it is rewritten to match.
        std::memcpy(data.data() + 48, &total, 4);
    }
    return data;
}

TUwmfWriter::TUwmfWriter() : FPath(ScratchPath("wmf"))
{
    wmf_start(FPath.toLocal8Bit().constData(), 1 << 16, 1 << 16, &FTrack);
    wmf_htable_create(128, 128, &FHandles);
    U_PAIRF* size = U_PAIRF_set(2.0f, 1.0f);
    // U_PAIRF_set allocates the size pair, which is freed once the header is built.
    wmf_header_append(reinterpret_cast<U_METARECORD*>(U_WMRHEADER_set(size, 1440)), FTrack, 1);
    free(size);
}

TUwmfWriter::~TUwmfWriter()
{
    if (FTrack)
        wmf_free(&FTrack);
    if (FHandles)
        wmf_htable_free(&FHandles);
    QFile::remove(FPath);
}

void TUwmfWriter::Add(char* record)
{
    wmf_append(reinterpret_cast<U_METARECORD*>(record), FTrack, 1);
}

QByteArray TUwmfWriter::Finish()
{
    Add(U_WMREOF_set());
    wmf_finish(FTrack);
    wmf_free(&FTrack);
    wmf_htable_free(&FHandles);
    return ReadAndRemove(FPath);
}

QImage ReferenceRendering(const QByteArray& emf, int width, int height)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.emf")), out = dir.filePath(QStringLiteral("out.svg"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly))
        return QImage();
    f.write(emf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), in, QStringLiteral("-o"), out});
    // A tool that fails to start, runs past 20 seconds or exits non-zero yields a null image.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QImage();
    QSvgRenderer svg(out);
    if (!svg.isValid())
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    svg.render(&painter, QRectF(0, 0, width, height));
    return image;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    // Alpha is ignored. For example, (200,30,30) and (230,10,60) are near at the default 40.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string Hex(QRgb c)
{
    return QString::number(c & 0xFFFFFF, 16).rightJustified(6, u'0').toStdString();
}

char* RawRecord(uint32_t type, std::initializer_list<uint32_t> values)
{
    // Eight bytes of type and size come before the values, so three values give a 20-byte record.
    const uint32_t size = uint32_t(8 + 4 * values.size());
    auto* p = static_cast<uint32_t*>(malloc(size));
    p[0] = type;
    p[1] = size;
    int i = 2;
    for (uint32_t v : values)
        p[i++] = v;
    return reinterpret_cast<char*>(p);
}

} // namespace lm::test
