#pragma once

// Where a test picture has ink: for checks that text or shapes end where
// they should, whatever the exact anti-aliasing.

#include <QImage>
#include <QRect>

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

} // namespace lm::test
