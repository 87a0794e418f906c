// Clip regions of many rectangles: they clip exactly as the union of their
// rectangles, combined with the clipping by every mode, on the painter
// canvas and through a recorded page, under a drawing's placement and
// within saved states; and the painter gets them as rectangles.

#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kClipSide = 120;

// Rectangles of 1 to 12 pixels strewn over the area, many overlapping, some
// reaching past it and some given right to left.
std::vector<TRect> StrewnRectangles(int count)
{
    std::vector<TRect> rects;
    uint32_t seed = 2024;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    for (int i = 0; i < count; ++i) {
        const int x = next(kClipSide + 10) - 5, y = next(kClipSide + 10) - 5;
        const int w = 1 + next(12), h = 1 + next(12);
        rects.push_back(i % 7 == 0 ? TRect(x + w, y, x, y + h) : TRect(x, y, x + w, y + h));
    }
    return rects;
}

bool InUnion(const std::vector<TRect>& rects, int x, int y)
{
    for (const TRect& r : rects) {
        const TRect n = r.Normalized();
        if (x >= n.Left && x < n.Right && y >= n.Top && y < n.Bottom)
            return true;
    }
    return false;
}

// The pixels that differ from expected (black where it says true).
int WrongPixels(const QImage& image, const std::function<bool(int, int)>& expected, QString* first)
{
    int wrong = 0;
    for (int y = 0; y < kClipSide; ++y)
        for (int x = 0; x < kClipSide; ++x) {
            const bool black = qGray(image.pixel(x, y)) < 128;
            if (black != expected(x, y) && wrong++ == 0 && first)
                *first = QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(black ? "black" : "white");
        }
    return wrong;
}

QImage White()
{
    QImage image(kClipSide, kClipSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void FillBlack(TCanvas& c)
{
    c.Brush()->SetColor(clBlack);
    c.FillRect(TRect(0, 0, kClipSide, kClipSide));
}

// Counts how the canvas hands its clipping to the painter.
class TClipCountingCanvas : public TPainterCanvas
{
public:
    using TPainterCanvas::TPainterCanvas;
    int RegionCalls = 0;
    int PathCalls = 0;
    int LastRegionRects = 0;

protected:
    void DevSelectClipRegion(const QRegion& region, int mode) override
    {
        ++RegionCalls;
        LastRegionRects = region.rectCount();
        TPainterCanvas::DevSelectClipRegion(region, mode);
    }
    void DevSelectClipPath(int mode) override
    {
        ++PathCalls;
        TPainterCanvas::DevSelectClipPath(mode);
    }
};

} // namespace

TEST(ClipRegion, ManyRectanglesClipAsTheirUnionInEveryMode)
{
    const std::vector<TRect> rects = StrewnRectangles(1500);
    const TRect before(20, 30, 100, 90);
    const auto inBefore = [&](int x, int y) { return x >= 20 && x < 100 && y >= 30 && y < 90; };
    const struct
    {
        int Mode;
        std::function<bool(bool, bool)> Combine;
    } modes[] = {
        {RGN_AND, [](bool a, bool r) { return a && r; }}, {RGN_OR, [](bool a, bool r) { return a || r; }},
        {RGN_XOR, [](bool a, bool r) { return a != r; }}, {RGN_DIFF, [](bool a, bool r) { return a && !r; }},
        {RGN_COPY, [](bool, bool r) { return r; }},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.Mode);
        const auto expected = [&](int x, int y) { return m.Combine(inBefore(x, y), InUnion(rects, x, y)); };
        const auto scene = [&](TCanvas& c) {
            c.IntersectClipRect(before);
            c.SelectClipRegion(rects, m.Mode);
            FillBlack(c);
        };
        // Drawn directly.
        QImage direct = White();
        {
            QPainter painter(&direct);
            TPainterCanvas canvas(&painter, 96, 96);
            scene(canvas);
        }
        QString first;
        EXPECT_EQ(WrongPixels(direct, expected, &first), 0) << "direct, first at " << first.toStdString();
        // Recorded into a page and the page played.
        TMetafile page;
        page.SetWidth(kClipSide);
        page.SetHeight(kClipSide);
        {
            TMetafileCanvas recorder(&page, 96, 96);
            scene(recorder);
        }
        QImage replayed = White();
        {
            QPainter painter(&replayed);
            TPainterCanvas canvas(&painter, 96, 96);
            TEmfPlayer player(&canvas);
            player.Play(page.Data());
        }
        EXPECT_EQ(WrongPixels(replayed, expected, &first), 0) << "replayed, first at " << first.toStdString();
    }
}

TEST(ClipRegion, ARegionFollowsTheDrawingsPlacementAndGoesWithItsSavedState)
{
    // A drawing placed at (10, 20) at twice its size, as a picture is: its
    // region is in the drawing's pixels.
    std::vector<TRect> rects;
    for (int i = 0; i < 400; ++i)
        rects.emplace_back((i % 20) * 2, (i / 20) * 2 + (i % 2), (i % 20) * 2 + 1 + i % 3, (i / 20) * 2 + 2);
    QImage image = White();
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        const int level = canvas.SaveDC();
        canvas.BeginEmbeddedDrawing(QTransform::fromScale(2, 2) * QTransform::fromTranslate(10, 20), 96, 96);
        canvas.SelectClipRegion(rects, RGN_COPY);
        canvas.Brush()->SetColor(clBlack);
        canvas.FillRect(TRect(-50, -50, 200, 200));
        canvas.RestoreDC(level);
        EXPECT_FALSE(canvas.HasClip()) << "the region goes with the drawing's state";
        // Drawn after the drawing: not clipped.
        canvas.Brush()->SetColor(clRed);
        canvas.FillRect(TRect(0, 110, kClipSide, kClipSide));
    }
    // Drawing pixel p covers device pixels 2p + 10 and 2p + 11 across.
    const auto expected = [&](int x, int y) {
        return x >= 10 && y >= 20 && InUnion(rects, (x - 10) / 2, (y - 20) / 2);
    };
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < kClipSide; ++x) {
            const bool black = qGray(image.pixel(x, y)) < 128;
            if (black != expected(x, y)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << (black ? "black" : "white");
                return;
            }
        }
    for (int x = 0; x < kClipSide; x += 7)
        EXPECT_EQ(image.pixel(x, 115), qRgb(255, 0, 0)) << x;
}

TEST(ClipRegion, ThePainterGetsARegionAsItsRectangles)
{
    // 3,000 separate cells: one region of 3,000 rectangles for the painter,
    // no outline to simplify; restoring the state gives it back the same way.
    std::vector<TRect> cells;
    for (int i = 0; i < 3000; ++i) {
        const int row = i / 50, col = i % 50;
        cells.emplace_back(col * 2 + row % 2, row * 2, col * 2 + row % 2 + 1, row * 2 + 1);
    }
    QImage image(120, 130, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TClipCountingCanvas canvas(&painter, 96, 96);
    const int level = canvas.SaveDC();
    canvas.SelectClipRegion(cells, RGN_COPY);
    EXPECT_EQ(canvas.RegionCalls, 1);
    EXPECT_EQ(canvas.LastRegionRects, 3000);
    EXPECT_EQ(canvas.PathCalls, 0);
    canvas.SaveDC();
    canvas.IntersectClipRect(TRect(0, 0, 50, 50));
    canvas.RestoreDC(-1);
    EXPECT_EQ(canvas.RegionCalls, 2);
    EXPECT_EQ(canvas.PathCalls, 0);
    const TRect box = canvas.ClipRect();
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Top, 0);
    EXPECT_EQ(box.Right, 100);
    EXPECT_EQ(box.Bottom, 119);
    canvas.RestoreDC(level);
    EXPECT_FALSE(canvas.HasClip());
}

TEST(ClipRegion, RestoringARegionKeepsThePathBeingBuilt)
{
    // The recorder writes a region as a clip path: re-selecting it when a
    // state is restored must not take the place of the path under way.
    std::vector<TRect> rects;
    for (int i = 0; i < 40; ++i)
        rects.emplace_back(i * 3, 0, i * 3 + 2, kClipSide);
    TMetafile page;
    page.SetWidth(kClipSide);
    page.SetHeight(kClipSide);
    {
        TMetafileCanvas recorder(&page, 96, 96);
        recorder.SelectClipRegion(rects, RGN_COPY);
        recorder.BeginPath();
        const TPoint square[4] = {TPoint(0, 0), TPoint(kClipSide, 0), TPoint(kClipSide, kClipSide),
                                  TPoint(0, kClipSide)};
        recorder.Polygon(square, 4);
        recorder.SaveDC();
        recorder.ExtSelectClipRgn(RGN_COPY);
        recorder.RestoreDC(-1);
        recorder.EndPath();
        recorder.Brush()->SetColor(clBlack);
        recorder.Pen()->SetStyle(psClear);
        recorder.FillPath();
    }
    QImage image = White();
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        TEmfPlayer player(&canvas);
        player.Play(page.Data());
    }
    QString first;
    EXPECT_EQ(WrongPixels(image, [&](int x, int y) { return InUnion(rects, x, y); }, &first), 0)
        << "first at " << first.toStdString();
}
