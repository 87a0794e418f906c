// Reads arbitrary bytes as rich text (RTF from a field or a file), lays the
// document out, fits it into a height and writes the rest back as RTF, which
// must read again. Whatever the bytes say: no crash, no hang.

#include "engine/richtext/RichTextLayout.h"
#include "engine/richtext/RtfReader.h"
#include "engine/richtext/RtfWriter.h"
#include "platform/values/CodePage.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

// The font configuration library keeps its caches in memory the leak checker
// cannot follow; they are not leaks of the run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libfreetype\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_rtf_reader";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size > 64 * 1024)
        return 0;
    // Stored texts are code page bytes; the RTF prefix is added half of the
    // time so that the reader's paths get most of the inputs.
    QString text = DecodeAnsi(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (size % 2)
        text.prepend(QStringLiteral("{\\rtf1 "));
    TRichTextLayout layout(254);
    layout.Load(text);
    layout.SetWidth(800);
    const TRichTextLayout::TFit fit = layout.Fit(300, true);
    if (fit.End > 0) {
        const QString rest = layout.TakeRest(fit.End);
        QTextDocument again;
        ReadRichText(rest, again, 254);
    }
    WriteRichText(layout.Document(), 254);
    return 0;
}
