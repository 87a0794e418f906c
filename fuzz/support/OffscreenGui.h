#pragma once
// What the fuzz targets that draw share: the Qt application on the offscreen
// platform, started in LLVMFuzzerInitialize with the font machinery loaded
// once outside the measured runs, and the leak checker told that the font
// libraries' caches are no leaks. Include it in the target's one source.

#include "platform/emf/PainterCanvas.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libfreetype\n";
}

namespace lm::fuzz {

inline void StartOffscreenGui()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    static int qtArgc = 1;
    static char name[] = "fuzz";
    static char* qtArgv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(qtArgc, qtArgv);
    (void)app;
    QImage warm(16, 16, QImage::Format_RGB32);
    QPainter painter(&warm);
    TPainterCanvas canvas(&painter, 96, 96);
    canvas.TextOut(0, 0, QStringLiteral("Warm-up"));
}

} // namespace lm::fuzz
