// Throughput of the value layer's hot paths as a report uses them: number
// and date texts for every printed field, variant sums for every aggregate.
// Prints operations per second for each.

#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

void measure(const char* name, int count, const std::function<void(int)>& step)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        step(i);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-32s %12.0f ops/s\n", name, count / seconds);
}

} // namespace

int main()
{
    SetFormatSettings(TFormatSettings::Default());
    const int n = 500000;
    size_t sink = 0;
    measure("FloatToStr", n, [&](int i) { sink += FloatToStr(i * 1.37 + 0.001).size(); });
    measure("FormatFloat #,##0.00", n,
            [&](int i) { sink += FormatFloat(QStringLiteral("#,##0.00"), i * 12.345).size(); });
    measure("FormatDateTime dd.mm.yyyy hh:nn", n, [&](int i) {
        sink += FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), 40000.0 + i * 0.013).size();
    });
    measure("StrToFloat", n, [&](int i) { sink += size_t(StrToFloat(QStringLiteral("12345.678")) > i); });
    measure("StrToDate", n, [&](int i) { sink += size_t(StrToDate(QStringLiteral("3/5/2024")) > i); });
    Variant sum = 0;
    measure("VarAdd integer", n, [&](int i) { sum = VarAdd(sum, Variant(i & 7)); });
    Variant fsum = 0.0;
    measure("VarAdd double", n, [&](int i) { fsum = VarAdd(fsum, Variant(i * 0.5)); });
    measure("Variant::toString double", n, [&](int i) { sink += Variant(i * 0.25).toString().size(); });
    std::printf("(checksum %zu %s %s)\n", sink, qPrintable(sum.toString()), qPrintable(fsum.toString()));
    return 0;
}
