#include "engine/objects/ScreenTextExtents.h"

#include "engine/report/ReportUnits.h"
#include "platform/emf/Canvas.h"
#include "platform/emf/FontMetrics.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<int64_t> gMeasured{0};
} // namespace

TScreenTextExtents::Entry::Entry(const TFont& font, int screenPixelsPerInch, const QString& text, TSize extent)
    : Height(font.Height()), FontPixelsPerInch(font.PixelsPerInch()), ScreenPixelsPerInch(screenPixelsPerInch),
      Width(font.Width()), Orientation(font.Orientation()), Charset(font.Charset()), Style(font.Style()),
      Pitch(font.Pitch()), Name(font.Name()), Text(text), Extent(extent)
{
}

namespace {
// Texts equal without looking at their characters when they share them, as
// an entry's copy of a caption does with the label's caption.
bool SameText(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}
} // namespace

bool TScreenTextExtents::Entry::Measures(const TFont& font, int screenPixelsPerInch, const QString& text) const
{
    return Height == font.Height() && FontPixelsPerInch == font.PixelsPerInch()
        && ScreenPixelsPerInch == screenPixelsPerInch && Width == font.Width() && Orientation == font.Orientation()
        && Charset == font.Charset() && Style == font.Style() && Pitch == font.Pitch() && SameText(Text, text)
        && SameText(Name, font.Name());
}

TSize TScreenTextExtents::Measure(const TFont& font, const QString& text)
{
    const int screenPixelsPerInch = ScreenPixelsPerInch();
    for (const Entry& e : FEntries)
        if (e.Measures(font, screenPixelsPerInch, text))
            return e.Extent;
    Entry measured(font, screenPixelsPerInch, text, MeasureAnew(font, text));
    const TSize extent = measured.Extent;
    if (FEntries.size() < Capacity) {
        FEntries.push_back(std::move(measured));
    } else {
        FEntries[FNextReplaced] = std::move(measured);
        FNextReplaced = (FNextReplaced + 1) % Capacity;
    }
    return extent;
}

TSize TScreenTextExtents::MeasureAnew(const TFont& font, const QString& text)
{
    gMeasured.fetch_add(1, std::memory_order_relaxed);
    TFont screenFont;
    screenFont.SetPixelsPerInch(ScreenPixelsPerInch());
    screenFont.Assign(&font);
    const auto metrics = TFontMetrics::For(LogFontFromFont(screenFont));
    return TSize{metrics->TextWidth(text), metrics->Metric().tmHeight};
}

int64_t TScreenTextExtents::MeasuredCount()
{
    return gMeasured.load(std::memory_order_relaxed);
}
