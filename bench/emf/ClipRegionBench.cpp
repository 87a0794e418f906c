// A picture whose clip region (EXTSELECTCLIPRGN) is N rectangles, with a
// fill over it: rectangles of 2 to 17 pixels strewn over 800 x 800 pixels
// (many overlap), or a checkerboard of N separate 2 x 2 pixel cells. It is
// drawn stretched into a raster canvas (a repaint in the designer or the
// preview), recorded into a page, and the recorded page played onto a
// raster canvas. Prints seconds per step for N = 10,000, 20,000 and 40,000.
// The same regions framed (EMR_FRAMERGN) are drawn into a raster canvas and
// recorded into a page ("frame" and "frame rec").

#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/emf/PictureDraw.h"
#include "platform/graphics/Graphics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kSide = 800;

uint32_t RegionDataSize(int count)
{
    return 32 + 16 * uint32_t(count);
}

// Writes the region's data (header and rectangles) at p.
void PutRegion(uint8_t* p, int count, bool strewn)
{
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    TEmfWriter::Put32(p, 32);
    TEmfWriter::Put32(p + 4, 1);   // rectangles
    TEmfWriter::Put32(p + 8, uint32_t(count));
    TEmfWriter::Put32(p + 12, 16 * uint32_t(count));
    TEmfWriter::PutRect(p + 16, 0, 0, kSide, kSide);
    for (int i = 0; i < count; ++i) {
        if (strewn) {
            const int x = next(kSide - 20), y = next(kSide - 20);
            TEmfWriter::PutRect(p + 32 + 16 * i, x, y, x + 2 + next(16), y + 2 + next(16));
        } else {
            const int row = i / (kSide / 4), col = i % (kSide / 4);
            const int x = col * 4 + (row % 2) * 2, y = row * 2;
            TEmfWriter::PutRect(p + 32 + 16 * i, x, y, x + 2, y + 2);
        }
    }
}

// Begins a record whose region data follows the first `head` bytes.
uint8_t* BeginRegionRecord(TEmfWriter& w, uint32_t type, uint32_t head, int count, bool strewn)
{
    uint8_t* p = w.Begin(type, head + RegionDataSize(count));
    PutRegion(p + head, count, strewn);
    return p;
}

QByteArray FinishedPicture(TEmfWriter& w)
{
    w.AddBounds(0, 0, kSide - 1, kSide - 1);
    return w.Finish(TSize{kSide, kSide}, 96, 96);
}

QByteArray RegionPicture(int count, bool strewn)
{
    TEmfWriter w;
    uint8_t* p = BeginRegionRecord(w, EMR_EXTSELECTCLIPRGN, 16, count, strewn);
    TEmfWriter::Put32(p + 8, RegionDataSize(count));
    TEmfWriter::Put32(p + 12, RGN_COPY);
    uint8_t* s = w.Begin(EMR_SELECTOBJECT, 12);
    TEmfWriter::Put32(s + 8, 0x80000004);   // black brush
    uint8_t* r = w.Begin(EMR_RECTANGLE, 24);
    TEmfWriter::PutRect(r + 8, 0, 0, kSide, kSide);
    return FinishedPicture(w);
}

// The region framed one pixel wide with the black stock brush.
QByteArray FramePicture(int count, bool strewn)
{
    TEmfWriter w;
    uint8_t* p = BeginRegionRecord(w, EMR_FRAMERGN, 40, count, strewn);
    TEmfWriter::PutRect(p + 8, 0, 0, kSide, kSide);
    TEmfWriter::Put32(p + 24, RegionDataSize(count));
    TEmfWriter::Put32(p + 28, 0x80000004);   // black brush
    TEmfWriter::Put32(p + 32, 1);
    TEmfWriter::Put32(p + 36, 1);
    return FinishedPicture(w);
}

template <typename F>
double Seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws the picture stretched to a square of the given side on a white image.
double DrawSeconds(QImage& image, const TPicture& picture, int side)
{
    image.fill(Qt::white);
    return Seconds([&] {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter);
        StretchDrawPicture(canvas, TRect(10, 10, 10 + side, 10 + side), picture);
    });
}

// Records the picture into a page.
double RecordSeconds(TMetafile& page, const TPicture& picture)
{
    page.SetWidth(kSide + 100);
    page.SetHeight(kSide + 100);
    return Seconds([&] {
        TMetafileCanvas canvas(&page, 96, 96);
        StretchDrawPicture(canvas, TRect(10, 10, 10 + kSide, 10 + kSide), picture);
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("%-14s %10s %8s %10s %10s %10s %10s %10s\n", "region", "rectangles", "KB", "draw (s)", "record (s)",
                "replay (s)", "frame (s)", "frame rec");
    for (const bool strewn : {true, false})
    for (const int count : {10000, 20000, 40000}) {
        const QByteArray emf = RegionPicture(count, strewn);
        TPicture picture;
        picture.SetGraphic(QStringLiteral("TMetafile"), emf);
        QImage image(kSide + 100, kSide + 100, QImage::Format_RGB32);
        const double draw = DrawSeconds(image, picture, kSide * 9 / 8);
        TMetafile page;
        const double record = RecordSeconds(page, picture);
        image.fill(Qt::white);
        const double replay = Seconds([&] {
            QPainter painter(&image);
            TPainterCanvas canvas(&painter);
            TEmfPlayer player(&canvas);
            player.Play(page.Data());
        });
        TPicture frame;
        frame.SetGraphic(QStringLiteral("TMetafile"), FramePicture(count, strewn));
        const double framed = DrawSeconds(image, frame, kSide);
        TMetafile framePage;
        const double frameRecord = RecordSeconds(framePage, frame);
        std::printf("%-14s %10d %8lld %10.2f %10.2f %10.2f %10.2f %10.2f\n", strewn ? "strewn" : "checkerboard", count,
                    static_cast<long long>(emf.size() / 1024), draw, record, replay, framed, frameRecord);
        std::fflush(stdout);
    }
    return 0;
}
