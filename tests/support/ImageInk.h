#pragma once

// Where a test picture has ink: for checks that text or shapes end where
// they should, whatever the exact anti-aliasing.

#include <QImage>
#include <QRect>

#include <algorithm>

namespace lm::test {

// The rightmost column of an area with a pixel darker than `threshold`
// (grey level), or -1 when the area is blank.
inline int RightmostInk(const QImage& image, const QRect& area, int threshold)
{
    for (int x = area.right(); x >= area.left(); --x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < threshold)
                return x;
    return -1;
}

// The largest share of pixels darker than `threshold` along one row of an
// area: a rule across the area gives nearly 1 in its row, whatever the
// rasteriser made of its exact position.
inline double RuleShare(const QImage& image, const QRect& area, int threshold)
{
    const QRect a = area.intersected(image.rect());
    if (a.isEmpty())
        return 0;
    int best = 0;
    for (int y = a.top(); y <= a.bottom(); ++y) {
        int dark = 0;
        for (int x = a.left(); x <= a.right(); ++x)
            dark += qGray(image.pixel(x, y)) < threshold ? 1 : 0;
        best = std::max(best, dark);
    }
    return double(best) / a.width();
}

} // namespace lm::test
