#pragma once
// The size a label's text takes on the screen in the label's font, for
// auto-size. The last few fonts and texts measured are kept with their
// sizes: a script that gives a label one of a few sizes or captions record
// after record would otherwise measure the same text again at every change.

#include "platform/emf/GdiTypes.h"
#include "platform/graphics/Graphics.h"

#include <QString>

#include <cstdint>
#include <vector>

class TScreenTextExtents
{
public:
    // Width and height in screen pixels of text in font.
    TSize Measure(const TFont& font, const QString& text);

    // How many texts were measured in this process (tests).
    static int64_t MeasuredCount();

private:
    // A text measured, with everything of its font and the screen that its
    // size depends on.
    struct Entry
    {
        int Height = 0;
        int FontPixelsPerInch = 0;
        int ScreenPixelsPerInch = 0;
        int Width = 0;
        int Orientation = 0;
        int Charset = 0;
        TFontStyles Style = 0;
        TFontPitch Pitch = fpDefault;
        QString Name;
        QString Text;
        TSize Extent;

        Entry(const TFont& font, int screenPixelsPerInch, const QString& text, TSize extent);
        // Compares without copying a text: a copy's reference count alone
        // would cost more than the rest of a look-up.
        bool Measures(const TFont& font, int screenPixelsPerInch, const QString& text) const;
    };
    // Enough for a size per record picked from a handful, kept small
    // because every label carries its own.
    static constexpr size_t Capacity = 16;
    std::vector<Entry> FEntries;
    size_t FNextReplaced = 0;

    static TSize MeasureAnew(const TFont& font, const QString& text);
};
