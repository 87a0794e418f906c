// A font's size in points and its height in pixels convert into each other
// rounded to nearest, halves away from zero, at any resolution.

#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

namespace {

TEST(FontSize, PointsAndPixelsRoundHalvesAwayFromZero)
{
    const struct
    {
        int ppi;
        int points;
        int height;   // the height that size gives
    } toHeight[] = {
        {96, 10, -13},  // 13.33
        {96, 9, -12},   // exact
        {96, 11, -15},  // 14.67
        {96, -7, 9},    // a negative size gives a cell height
        {120, 10, -17}, // 16.67
        {72, 8, -8},
    };
    for (const auto& c : toHeight) {
        TFont font;
        font.SetPixelsPerInch(c.ppi);
        font.SetSize(c.points);
        EXPECT_EQ(font.Height(), c.height) << c.ppi << " ppi, " << c.points << " pt";
    }
    const struct
    {
        int ppi;
        int height;
        int points;   // the size that height shows
    } toPoints[] = {
        {96, -13, 10}, // 9.75
        {96, -2, 2},   // 1.5: away from zero
        {96, -6, 5},   // 4.5
        {96, 2, -2},   // a cell height: -1.5
        {96, 6, -5},
        {120, -3, 2},  // 1.8
        {120, -15, 9},
    };
    for (const auto& c : toPoints) {
        TFont font;
        font.SetPixelsPerInch(c.ppi);
        font.SetHeight(c.height);
        EXPECT_EQ(font.Size(), c.points) << c.ppi << " ppi, height " << c.height;
    }
}

} // namespace
