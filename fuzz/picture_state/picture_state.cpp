// A picture, whatever its bytes, leaves the canvas it is drawn on exactly as
// it found it: path, saved states, clipping, mapping, objects and device
// state. Drawn onto a painter canvas the state is compared before and after,
// and what is drawn after the picture must cover the whole area; drawn into
// a recorded page, the page replayed as the page store replays it must show
// that drawing too. The first input byte picks the setting of the canvas;
// without its low bit the rest follows a valid header.

#include "engine/pages/EMFParser.h"
#include "fuzz/support/MetafileInput.h"
#include "fuzz/support/OffscreenGui.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"

#include <QPainter>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lm::fuzz::StartOffscreenGui();
    return 0;
}

namespace {

constexpr int kSide = 48;
const TRect kPlace(4, 6, 40, 30);

QString Matrix(const QTransform& t)
{
    return QStringLiteral("[%1 %2 %3 %4 %5 %6]")
        .arg(t.m11())
        .arg(t.m12())
        .arg(t.m21())
        .arg(t.m22())
        .arg(t.dx())
        .arg(t.dy());
}

// Everything of a canvas's state a caller can see.
QString StateOf(const TCanvas& c)
{
    const TRect clip = c.ClipRect();
    const TFont& f = *c.Font();
    return QStringLiteral("path %1 levels %2 clip %3 %4,%5,%6,%7 map %8 world %9 device %10 outer %11 ")
               .arg(c.InPath())
               .arg(c.SavedLevels())
               .arg(c.HasClip())
               .arg(clip.Left)
               .arg(clip.Top)
               .arg(clip.Right)
               .arg(clip.Bottom)
               .arg(c.MapMode())
               .arg(Matrix(c.WorldTransform()), Matrix(c.DeviceTransform()), Matrix(c.OuterTransform()))
        + QStringLiteral("text %1/%2 bk %3 align %4 fill %5 arc %6 stretch %7 at %8,%9 ")
              .arg(c.TextColor())
              .arg(c.BkColor())
              .arg(c.BkMode())
              .arg(c.TextAlign())
              .arg(c.PolyFillMode())
              .arg(c.ArcDirection())
              .arg(c.StretchBltMode())
              .arg(c.PenPos().x())
              .arg(c.PenPos().y())
        + QStringLiteral("pen %1/%2/%3 brush %4/%5 font %6/%7/%8/%9/%10")
              .arg(int(c.Pen()->Color()))
              .arg(int(c.Pen()->Style()))
              .arg(c.Pen()->Width())
              .arg(int(c.Brush()->Color()))
              .arg(int(c.Brush()->Style()))
              .arg(f.Name())
              .arg(f.Height())
              .arg(int(f.Color()))
              .arg(int(f.Style()))
              .arg(f.Orientation());
}

// A canvas that is not at its defaults: objects, device state and, when
// asked, a saved state, a clip, a mapping and a path of its own.
void Prepare(TCanvas& c, uint8_t flags)
{
    c.Pen()->SetColor(clGreen);
    c.Pen()->SetWidth(2);
    c.Brush()->SetColor(clYellow);
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetHeight(-11);
    c.SetTextColor(0x123456);
    c.SetBkMode(TRANSPARENT);
    c.SetTextAlign(TA_BASELINE);
    c.MoveTo(3, 5);
    if (flags & 2) {
        c.SaveDC();
        c.IntersectClipRect(TRect(2, 2, 44, 44));
    }
    if (flags & 4) {
        c.SetMapMode(MM_ANISOTROPIC);
        c.SetWindowExtEx(2, 2);
        c.SetViewportExtEx(3, 3);
    }
    if (flags & 8)
        c.SetWorldTransform(QTransform(0.8, 0.1, -0.1, 0.8, 3, 2));
    if (flags & 16) {
        c.BeginPath();
        c.Rectangle(8, 8, 20, 20);
    }
}

void Play(TCanvas& c, const QByteArray& emf)
{
    try {
        PlayMetafile(c, emf, kPlace);
    } catch (const std::exception& e) {
        fprintf(stderr, "a picture raised: %s\n", e.what());
        abort();
    }
}

// Fills the whole area in blue from the plain state.
void FillAfter(TCanvas& c)
{
    c.Pen()->SetStyle(psClear);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBlue);
    c.FillRect(TRect(0, 0, kSide, kSide));
}

void ExpectAllBlue(const QImage& image, const char* where)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0x0000FF) {
                fprintf(stderr, "%s: what was drawn after the picture is missing at %d,%d\n", where, x, y);
                abort();
            }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray emf = lm::fuzz::MetafileFromInput(data, size, kSide);

    // The state a caller can see.
    {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        Prepare(canvas, flags);
        const QString before = StateOf(canvas);
        Play(canvas, emf);
        const QString after = StateOf(canvas);
        if (before != after) {
            fprintf(stderr, "the picture changed the canvas:\n before %s\n after  %s\n", qPrintable(before),
                    qPrintable(after));
            abort();
        }
    }

    // The device behind a plain canvas: drawing after the picture shows.
    {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            TPainterCanvas canvas(&painter, 96, 96);
            Prepare(canvas, 0);
            Play(canvas, emf);
            FillAfter(canvas);
        }
        ExpectAllBlue(image, "painter");
    }

    // A recorded page with the picture on it, replayed as pages are.
    TMetafile page;
    page.SetWidth(kSide);
    page.SetHeight(kSide);
    {
        TMetafileCanvas recorder(&page, 96, 96);
        Prepare(recorder, 0);
        Play(recorder, emf);
        FillAfter(recorder);
    }
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        TEMFParser parser(&canvas);
        parser.UnsupportedRecordMode = 2;
        parser.LoadFromBytes(page.Data());
        try {
            parser.Play();
        } catch (const Exception& e) {
            fprintf(stderr, "the recorded page failed: %s\n", e.what());
            abort();
        }
    }
    ExpectAllBlue(image, "recorded page");
    return 0;
}
