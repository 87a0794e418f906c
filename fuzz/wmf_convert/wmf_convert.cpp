// Metafile pictures from outside: the conversion of a Windows metafile into
// an enhanced metafile, and the play of enhanced metafiles as pictures, either
// draw or report a problem, never crash or hang. The first input byte picks
// the mode: bit 1 set, the rest is an enhanced metafile (after a valid
// header unless bit 0 is set); clear, a Windows metafile (after valid
// placeable and metafile headers unless bit 0 is set).

#include "fuzz/support/OffscreenGui.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/emf/WmfConverter.h"

#include <QPainter>
#include <QtEndian>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lm::fuzz::StartOffscreenGui();
    return 0;
}

namespace {

// A placeable header for a box of 2 x 1 inches and a metafile header.
QByteArray Headers()
{
    QByteArray h(40, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    qToLittleEndian<quint32>(0x9AC6CDD7, p);
    qToLittleEndian<quint16>(2880, p + 10);
    qToLittleEndian<quint16>(1440, p + 12);
    qToLittleEndian<quint16>(1440, p + 14);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint16>(9, p + 24);
    qToLittleEndian<quint16>(0x300, p + 26);
    qToLittleEndian<quint16>(16, p + 32);
    return h;
}

QByteArray WithEmfHeader(const QByteArray& records)
{
    TEmfWriter w;
    w.NoteHandle(16);
    QByteArray body = w.Finish(TSize{96, 48}, 96, 96);
    body.chop(20);   // the input brings its own records
    return body + records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const bool whole = data[0] & 1;
    QByteArray emf;
    if (data[0] & 2) {
        emf = whole ? rest : WithEmfHeader(rest);
    } else {
        try {
            QStringList problems;
            emf = ConvertWmfToEmf(whole ? rest : Headers() + rest, &problems);
        } catch (const Exception&) {
            return 0;
        }
    }
    QImage image(96, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        PlayMetafile(canvas, emf, TRect(0, 0, 96, 48));
    }
    TMetafile page;
    page.SetWidth(96);
    page.SetHeight(48);
    TMetafileCanvas recorder(&page, 96, 96);
    PlayMetafile(recorder, emf, TRect(4, 4, 92, 44));
    return 0;
}
