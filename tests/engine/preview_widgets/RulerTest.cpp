#include "engine/preview_widgets/Ruler.h"

#include "tests/support/MouseMoves.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A horizontal ruler of the preview: Arial 10 px.
struct PreviewRuler : TvxRuler
{
    int Paints = 0;

    PreviewRuler(int width, double end)
    {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(10);
        setFont(f);
        resize(width, 38);
        SetRulerEnd(end);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++Paints;
        TvxRuler::paintEvent(e);
    }
};

TEST(TvxRulerTest, LongUnitIsTheFirstStepThatLeavesRoomForTheLabels)
{
    PreviewRuler ruler(794, 210);
    // Twice the width of "210" in Arial 10 px lies between 19 and 38
    // pixels: 5 units (19 pixels) are too few, 10 units (38 pixels) enough.
    const int labelRoom = 2 * ruler.fontMetrics().horizontalAdvance("210");
    ASSERT_GT(labelRoom, 19);
    ASSERT_LE(labelRoom, 38);
    EXPECT_EQ(ruler.LongUnit(), 10);
    EXPECT_NEAR(ruler.Scale(), 794.0 / 210, 1e-9);

    // The same labels on other lengths (a room between 19 and 38 pixels
    // decides these): 1 unit is 19.5 pixels, 2 are 39; 10 units are 19
    // pixels, 20 are 38.
    struct Case
    {
        int width;
        int longUnit;
    };
    for (const Case& c : {Case{4095, 2}, Case{403, 20}}) {
        PreviewRuler r(c.width, 210);
        EXPECT_EQ(r.LongUnit(), c.longUnit) << c.width << " px";
    }
}

TEST(TvxRulerTest, PositionsAndValuesFollowTheScaleAndTheStartMargin)
{
    PreviewRuler ruler(800, 200);
    EXPECT_EQ(ruler.PositionOf(10), 40);
    EXPECT_DOUBLE_EQ(ruler.ValueAt(39), 10);
    // A start margin shifts the scale and shares the length: 800 / 250.
    ruler.SetRulerStartMargin(50);
    EXPECT_EQ(ruler.PositionOf(10), 192);
    EXPECT_DOUBLE_EQ(ruler.ValueAt(191), 10);
}

TEST(TvxRulerTest, ARulerWithoutLengthSpanOrTotalDrawsOnlyItsBackground)
{
    // An end equal to the start is ignored, so the span stays.
    PreviewRuler ruler(500, 100);
    ruler.SetRulerEnd(0);
    EXPECT_EQ(ruler.RulerEnd(), 100);
    ruler.SetRulerStart(100);
    EXPECT_EQ(ruler.RulerStart(), 0);

    PreviewRuler zeroWidth(0, 210);
    PreviewRuler negativeTotal(500, 10);
    negativeTotal.SetRulerStartMargin(-20);
    PreviewRuler reversed(500, 10);
    reversed.SetRulerStart(50);
    PreviewRuler tiny(1, 1000000);
    for (PreviewRuler* r : {&zeroWidth, &negativeTotal, &reversed}) {
        EXPECT_EQ(r->LongUnit(), 0);
        EXPECT_EQ(r->Scale(), 0);
        EXPECT_EQ(r->ValueAt(10), 0);
        r->grab();   // paints its background and returns
    }
    // A scale too fine for any label stops at the first tick beyond its end.
    EXPECT_GT(tiny.LongUnit(), 0);
    tiny.grab();
}

// Columns of the grabbed ruler that hold a dark pixel between rows top and bottom.
std::vector<int> darkColumns(const QImage& image, int top, int bottom)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y <= bottom; ++y)
            if (QColor(image.pixel(x, y)).lightness() < 80) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST(TvxRulerTest, TicksAndLabelsAreDrawnAtTheirPositions)
{
    PreviewRuler ruler(794, 210);
    ruler.show();
    const QImage image = ruler.grab().toImage();
    // Long ticks reach up to y = 18, short ones (12 pixels) stay below 24.
    const std::vector<int> longTicks = darkColumns(image, 19, 22);
    std::vector<int> expected;
    for (int mm = 10; mm < 210; mm += 10)
        expected.push_back(ruler.PositionOf(mm));
    for (int x : expected)
        EXPECT_NE(std::find(longTicks.begin(), longTicks.end(), x), longTicks.end()) << "long tick at " << x;
    const std::vector<int> shortTicks = darkColumns(image, 28, 30);
    EXPECT_NE(std::find(shortTicks.begin(), shortTicks.end(), ruler.PositionOf(5)), shortTicks.end());
    // Labels: ink in the label row around each long tick, none between.
    const std::vector<int> labelInk = darkColumns(image, 6, 14);
    auto inkNear = [&](int x, int half) {
        return std::count_if(labelInk.begin(), labelInk.end(), [&](int c) { return std::abs(c - x) <= half; });
    };
    EXPECT_GT(inkNear(ruler.PositionOf(100), 8), 3);
    EXPECT_EQ(inkNear(ruler.PositionOf(105), 6), 0);

    TvxRuler vertical;
    vertical.SetRulerType(rtVert);
    vertical.SetRulerEnd(297);
    vertical.resize(38, 1120);
    vertical.show();
    // Labels across a vertical ruler need only their height.
    EXPECT_LE(vertical.LongUnit(), 10);
    const QImage v = vertical.grab().toImage();
    EXPECT_LT(QColor(v.pixel(20, vertical.PositionOf(4 * vertical.LongUnit()))).lightness(), 80);
}

TEST(TvxRulerTest, HairFollowsThePositionAndGoesWithDrawPositionHair)
{
    PreviewRuler ruler(400, 100);
    ruler.SetDrawPositionHair(true);
    ruler.show();
    ruler.ShowPosition(123);
    EXPECT_EQ(QColor(ruler.grab().toImage().pixel(123, 10)), QColor(Qt::red));
    QApplication::processEvents();
    const int paints = ruler.Paints;
    ruler.ShowPosition(123);
    QApplication::processEvents();
    EXPECT_EQ(ruler.Paints, paints);   // the same pixel again draws nothing
    ruler.ShowPosition(200);
    QImage image = ruler.grab().toImage();
    EXPECT_NE(QColor(image.pixel(123, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(200, 10)), QColor(Qt::red));
    ruler.SetDrawPositionHair(false);
    EXPECT_NE(QColor(ruler.grab().toImage().pixel(200, 10)), QColor(Qt::red));
}

TEST(TvxRulerTest, PositionHintShowsTheValueUnderTheMouse)
{
    PreviewRuler ruler(400, 100);
    ruler.SetShowPositionHint(true);
    int leaves = 0;
    ruler.OnMouseLeave = [&] { ++leaves; };
    ruler.show();
    lm::test::HoverMove(&ruler, QPoint(49, 5));
    ASSERT_NE(ruler.PositionHint(), nullptr);
    EXPECT_TRUE(ruler.PositionHint()->isVisible());
    EXPECT_EQ(ruler.PositionHint()->text(), "12.50");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&ruler, &leave);
    EXPECT_FALSE(ruler.PositionHint()->isVisible());
    EXPECT_EQ(leaves, 1);
}

} // namespace
