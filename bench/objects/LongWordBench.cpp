// A rich text printed over pages as the rich-text objects do it (fit a page,
// draw it, go on with the rest kept in the layout): one word of 100,000 and 1,000,000
// characters beside the same lengths in words of nine letters. Prints the
// time of the run and the pages made, at 600 dpi on an A4 column.

#include "engine/richtext/RichTextLayout.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

struct TRun
{
    double Seconds = 0;
    int Pages = 0;
    qsizetype Printed = 0;
};

TRun PrintOverPages(const QString& text)
{
    const int dpi = 600;
    const int width = 4000;    // about 17 cm
    const int height = 6000;   // about 25 cm
    TRichTextLayout layout(dpi);
    TRun run;
    const auto start = std::chrono::steady_clock::now();
    layout.Load(text);
    for (;;) {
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("%-28s %10s %7s\n", "text", "seconds", "pages");
    for (const qsizetype length : {qsizetype(100000), qsizetype(1000000)}) {
        const QString word(length, QLatin1Char('x'));
        QString words;
        words.reserve(length);
        while (words.size() < length)
            words += QStringLiteral("xxxxxxxxx ");
        words.truncate(length);
        for (const auto& [name, text] : {std::pair{"one word", word}, std::pair{"words", words}}) {
            const TRun run = PrintOverPages(text);
            std::printf("%-12s %9lld chars %10.2f %7d\n", name, static_cast<long long>(length), run.Seconds,
                        run.Pages);
            std::fflush(stdout);
            if (run.Printed != length)
                std::printf("  printed %lld characters\n", static_cast<long long>(run.Printed));
        }
    }
    return 0;
}
