#pragma once
// Reads back what a run drew: the recorded metafile of every page of a page
// store, as texts (with their reference point and font), rectangles and lines
// in the pixels of the reference device.

#include "platform/emf/GdiTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

class TvxPrinter;

struct TDrawnText
{
    QString Text;
    int X = 0;
    int Y = 0;
    QString FontName;
    int FontHeight = 0;   // LOGFONT height (negative: character height)
    int FontWeight = 0;
    bool Italic = false;
    int Escapement = 0;   // tenths of a degree, counter-clockwise
    uint32_t Options = 0;
    TRect Clip;           // the clipping or opaque rectangle (0,0,-1,-1 when none)
};

struct TDrawnLine
{
    TPoint From;
    TPoint To;
};

struct TInspectedPage
{
    std::vector<TDrawnText> Texts;
    std::vector<TRect> Rectangles;
    std::vector<TDrawnLine> Lines;
    std::vector<std::vector<TPoint>> Polygons;
    std::vector<TRect> Ellipses;
    std::vector<TRect> RoundRects;
    std::vector<TRect> Bitmaps;   // destination rectangles of bitmaps
    std::vector<TSize> BitmapSources;   // their source sizes in the bitmap's pixels
    int FillPaths = 0;

    // The texts in drawing order; only those starting with prefix when one is given.
    QStringList TextList(const QString& prefix = QString()) const;
    // The first text equal to text; nullptr when none.
    const TDrawnText* Find(const QString& text) const;
    int Count(const QString& text) const;
};

std::vector<TInspectedPage> InspectPages(TvxPrinter* printer);
TInspectedPage InspectMetafile(const QByteArray& data);
