// Feeds arbitrary bytes to the report-file readers: the strict reader
// either reads the report or raises an exception, the tolerant reader
// reports what it skips, and whatever was read can be written again.

#include "data/connections/kinds/ConnectionKinds.h"
#include "data/report/LumariReport.h"
#include "platform/core/Exceptions.h"
#include "platform/streaming/ComponentText.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace {
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz_report_file";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    RegisterConnections();
    RegisterLumariReportClasses();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    const QString text = ComponentTextFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    {
        TLumariReport report(nullptr);
        try {
            ReadComponentFromText(&report, text);
            (void)ComponentToText(&report);
        } catch (const Exception&) {
        }
    }
    {
        TLumariReport report(nullptr);
        try {
            ReadRootFromText(&report, text, [](const QString&) {});
        } catch (const Exception&) {
            return 0;   // no component text at all
        }
        const QString written = ComponentToText(&report);
        TLumariReport again(nullptr);
        try {
            ReadComponentFromText(&again, written);
        } catch (const Exception&) {
        }
    }
    return 0;
}
