#include "engine/richtext/RichTextFormat.h"

#include <QGuiApplication>
#include <QScreen>

double richtext::ScreenTwipsPerPixel()
{
    // The resolution QTextDocument scales tab stops and pictures from.
    int dpi = 100;
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        dpi = 96;
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = std::max(1, int(std::lround(screen->logicalDotsPerInchY())));
    return 1440.0 / dpi;
}
