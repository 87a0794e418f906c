// Page replay of untrusted metafile bytes: whatever the data, replay either
// draws or raises an error, never crashes or hangs. The first input byte picks
// the replay settings; without its low bit the rest follows a valid header.

#include "engine/pages/EMFParser.h"
#include "fuzz/support/MetafileInput.h"
#include "fuzz/support/OffscreenGui.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"

#include <QPainter>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lm::fuzz::StartOffscreenGui();
    return 0;
}

namespace {

void Replay(TCanvas& target, const QByteArray& emf, uint8_t flags)
{
    static const double scales[] = {1.0, 0.5, 2.25, 3.0};
    TEMFParser parser(&target);
    parser.ScaleX = scales[flags >> 1 & 3];
    parser.ScaleY = scales[flags >> 3 & 3];
    parser.OffsetX = (flags & 0x20) ? -17 : 0;
    parser.OffsetY = (flags & 0x40) ? 9 : 0;
    parser.UnsupportedRecordMode = (flags & 0x80) ? 0 : 2;
    parser.OnText = [](TObject*, QString& t) { t.replace(QStringLiteral("[PageCount]"), QStringLiteral("123")); };
    parser.LoadFromBytes(emf);
    parser.Play();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray emf = lm::fuzz::MetafileFromInput(data, size, 64);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        try {
            Replay(canvas, emf, flags);
        } catch (const Exception&) {
        }
    }
    // Replaying onto a recording canvas must give a metafile that replays
    // without complaint.
    TMetafile again;
    again.SetWidth(64);
    again.SetHeight(64);
    {
        TMetafileCanvas recorder(&again, 96, 96);
        try {
            Replay(recorder, emf, flags & ~0x80);
        } catch (const Exception&) {
        }
    }
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    try {
        Replay(canvas, again.Data(), 0x80);
    } catch (const Exception& e) {
        fprintf(stderr, "re-recorded metafile failed: %s\n", e.what());
        abort();
    }
    return 0;
}
