#include "engine/report/ReportUnits.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace {

std::atomic<int> gScreenDpi{96};

int ClampToInt(int64_t v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace

int ScreenPixelsPerInch()
{
    return gScreenDpi.load();
}

void SetScreenPixelsPerInch(int dpi)
{
    if (dpi > 0)
        gScreenDpi.store(dpi);
}

int MulDivHalfEven(int value, int numerator, int denominator)
{
    if (denominator <= 0)
        return 0;
    const int64_t num = int64_t(value) * numerator;
    int64_t q = num / denominator;
    int64_t r = num % denominator;
    if (r < 0) {
        r += denominator;
        --q;
    }
    const int64_t twice = 2 * r;
    if (twice > denominator || (twice == denominator && (q & 1)))
        ++q;
    return ClampToInt(q);
}

int MMToScreenPix(int mm)
{
    return MulDivHalfEven(mm, ScreenPixelsPerInch(), 254);
}

int ScreenPixToMM(int pixels)
{
    return MulDivHalfEven(pixels, 254, ScreenPixelsPerInch());
}
