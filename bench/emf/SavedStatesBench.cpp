// A picture of N SAVEDC records (2,000,000 by default: 16 MB) and a fill,
// alone and followed by as many RESTOREDC records, drawn stretched into a
// raster canvas (a repaint in the designer or the preview) and recorded into
// a page. Each case runs in a process of its own; prints its seconds, its
// peak memory and what playing the picture added to the memory before it.

#include "platform/emf/EmfFormat.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/emf/PictureDraw.h"
#include "platform/graphics/Graphics.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSide = 800;

QByteArray SavedStatesPicture(int saves, bool restored)
{
    TEmfWriter w;
    TEmfWriter::Put32(w.Begin(EMR_SELECTOBJECT, 12) + 8, 0x80000004);   // black brush
    for (int i = 0; i < saves; ++i)
        w.Begin(EMR_SAVEDC, 8);
    if (restored)
        for (int i = 0; i < saves; ++i)
            TEmfWriter::PutI32(w.Begin(EMR_RESTOREDC, 12) + 8, -1);
    TEmfWriter::PutRect(w.Begin(EMR_RECTANGLE, 24) + 8, 0, 0, kSide, kSide);
    w.AddBounds(0, 0, kSide - 1, kSide - 1);
    return w.Finish(TSize{kSide, kSide}, 96, 96);
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// One case, in the process it is given.
void RunCase(int argc, char** argv, int saves, bool restored, bool page)
{
    QGuiApplication app(argc, argv);
    TPicture picture;
    picture.SetGraphic(QStringLiteral("TMetafile"), SavedStatesPicture(saves, restored));
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    TMetafile recorded;
    recorded.SetWidth(kSide);
    recorded.SetHeight(kSide);
    const double before = StatusMegabytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    if (page) {
        TMetafileCanvas canvas(&recorded, 96, 96);
        StretchDrawPicture(canvas, TRect(0, 0, kSide, kSide), picture);
    } else {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter);
        StretchDrawPicture(canvas, TRect(0, 0, kSide, kSide), picture);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = StatusMegabytes("VmHWM");
    std::printf("%-16s %10d %8.1f %-7s %10.2f %10.1f %10.1f\n", restored ? "saved, restored" : "saved", saves,
                picture.GraphicData().size() / 1048576.0, page ? "page" : "raster", seconds, peak, peak - before);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int saves = argc > 1 ? std::atoi(argv[1]) : 2000000;
    std::printf("%-16s %10s %8s %-7s %10s %10s %10s\n", "states", "SAVEDC", "MB", "target", "seconds", "peak MB",
                "added MB");
    std::fflush(stdout);
    for (const bool restored : {false, true})
        for (const bool page : {false, true}) {
            const pid_t child = fork();
            if (child == 0) {
                RunCase(argc, argv, saves, restored, page);
                std::_Exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
        }
    return 0;
}
