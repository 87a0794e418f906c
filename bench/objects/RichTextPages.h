#pragma once
// A rich text printed over pages as the rich-text objects do it: fit a
// page, draw it into a page metafile, go on with the rest kept in the
// layout. At 600 dpi on an A4 column.

#include "engine/richtext/RichTextLayout.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"

#include <chrono>

namespace lm::bench {

struct TRichRun
{
    double Seconds = 0;
    int Pages = 0;
    qsizetype Printed = 0;   // characters
};

inline TRichRun PrintRichOverPages(const QString& text, int pageLimit = 100000)
{
    const int dpi = 600;
    const int width = 4000;    // about 17 cm
    const int height = 6000;   // about 25 cm
    TRichTextLayout layout(dpi);
    TRichRun run;
    const auto start = std::chrono::steady_clock::now();
    layout.Load(text);
    for (; run.Pages < pageLimit;) {
        layout.SetWidth(width);
        const TRichTextLayout::TFit fit = layout.Fit(height, true);
        TMetafile page;
        page.SetWidth(width);
        page.SetHeight(height);
        {
            TMetafileCanvas canvas(&page, dpi, dpi);
            layout.Draw(canvas, TRect(0, 0, width, height), fit.Height);
        }
        ++run.Pages;
        if (fit.End < 0 || fit.End >= layout.CharacterCount() - 1) {
            run.Printed += layout.CharacterCount() - 1;
            break;
        }
        run.Printed += fit.End;
        layout.DropBefore(fit.End);
    }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

} // namespace lm::bench
