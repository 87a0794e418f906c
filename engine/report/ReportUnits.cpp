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

namespace {

// num / denominator rounded with ties to even (denominator > 0). Inlined
// where the denominator is the constant 254, so that it divides by a
// multiplication: scripts move objects in loops.
inline int DivideHalfEven(int64_t num, int64_t denominator)
{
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

} // namespace

int MulDivHalfEven(int value, int numerator, int denominator)
{
    if (denominator <= 0)
        return 0;
    return DivideHalfEven(int64_t(value) * numerator, denominator);
}

int MMToScreenPix(int mm)
{
    return DivideHalfEven(int64_t(mm) * ScreenPixelsPerInch(), 254);
}

int ScreenPixToMM(int pixels)
{
    return MulDivHalfEven(pixels, 254, ScreenPixelsPerInch());
}
