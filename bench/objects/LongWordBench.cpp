// A rich text printed over pages as the rich-text objects do it (fit a page,
// draw it, go on with the rest kept in the layout): one word of 100,000 and 1,000,000
// characters beside the same lengths in words of nine letters. Prints the
// time of the run and the pages made, at 600 dpi on an A4 column.

#include "bench/objects/RichTextPages.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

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
            const lm::bench::TRichRun run = lm::bench::PrintRichOverPages(text);
            std::printf("%-12s %9lld chars %10.2f %7d\n", name, static_cast<long long>(length), run.Seconds,
                        run.Pages);
            std::fflush(stdout);
            if (run.Printed != length)
                std::printf("  printed %lld characters\n", static_cast<long long>(run.Printed));
        }
    }
    return 0;
}
