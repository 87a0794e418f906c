// What Qt's painter draws on the canvas paint device lands in the metafile as
// supported records and replays like Qt's own drawing.

#include "platform/emf/CanvasPaintDevice.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "tests/platform/emf/DrawingScene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QDir>
#include <gtest/gtest.h>

#include <set>

using namespace lm::test;

namespace {

// Page size for the first test, shared by the device area and both compared images.
constexpr int W = 400, H = 300;

// The same drawing goes once through the canvas paint device into a metafile and once straight
// onto an image, so the replay can be compared with Qt's own result.
void Paint(QPainter& p)
{
    p.fillRect(QRectF(10, 10, 80, 40), QColor(200, 30, 30));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(30, 120, 200));
    p.drawEllipse(QRectF(100, 10, 80, 50));
    // A shape with a hole.
    QPainterPath ring;
    // With the odd-even rule the ellipse inside the square becomes a hole. The check at (245, 55),
    // the ellipse's centre, expects white there.
    ring.addRect(QRectF(200, 10, 90, 90));
    ring.addEllipse(QRectF(220, 30, 50, 50));
    ring.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 140, 60));
    p.drawPath(ring);
    // A gradient and a wide pen with square caps.
    QLinearGradient g(QPointF(10, 120), QPointF(190, 120));
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, Qt::darkBlue);
    p.setBrush(g);
    p.drawRect(QRectF(10, 110, 180, 50));
    QPen wide(QColor(120, 60, 0), 8);
    wide.setCapStyle(Qt::SquareCap);
    p.setPen(wide);
    p.drawLine(QPointF(220, 130), QPointF(370, 150));
    // Text, turned text and a picture.
    p.setPen(Qt::black);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(QPointF(10, 200), QStringLiteral("Chart title 2024"));
    p.save();
    p.translate(330, 280);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), QStringLiteral("Axis"));
    p.restore();
    p.drawImage(QRectF(200, 180, 80, 60), SamplePicture());
    // Clipped drawing.
    p.setClipRect(QRectF(10, 220, 60, 30));
    p.setBrush(QColor(250, 200, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 210, 100, 60));
}

} // namespace

TEST(CanvasPaintDevice, QtDrawingIsRecordedAndReplaysAlike)
{
    TMetafile mf;
    mf.SetWidth(W);
    mf.SetHeight(H);
    {
        // Painter, device and canvas sit in an inner scope so painting is over before mf.Data() is
        // read.
        TMetafileCanvas canvas(&mf, 96, 96);
        TCanvasPaintDevice device(&canvas, TRect(0, 0, W, H));
        QPainter p(&device);
        Paint(p);
    }
    // Only records the page replay supports; the ring goes through a path.
    std::set<uint32_t> types;
    {
        TEmfReader r(mf.Data());
        TEmfRecord rec;
        while (r.Next(rec))
            types.insert(rec.Type);
    }
    EXPECT_TRUE(types.count(EMR_FILLPATH));
    EXPECT_TRUE(types.count(EMR_EXTTEXTOUTW));
    EXPECT_TRUE(types.count(EMR_STRETCHDIBITS));
    // Record types the page replay does not support must not appear, and the name of any that does
    // is printed.
    for (uint32_t bad : {EMR_POLYPOLYGON, EMR_POLYPOLYGON16, EMR_SAVEDC, EMR_RESTOREDC, EMR_SETWORLDTRANSFORM,
                         EMR_MODIFYWORLDTRANSFORM, EMR_GDICOMMENT, EMR_EXTCREATEPEN})
        EXPECT_FALSE(types.count(bad)) << EmfRecordName(bad).toStdString();

    QImage replayed = WhiteImage(W, H);
    {
        QPainter p(&replayed);
        // The replay uses 96 dpi like the recording, so logical units map to the same pixels.
        TPainterCanvas c(&p, 96, 96);
        TEmfPlayer player(&c);
        player.Play(mf.Data());
    }
    QImage direct = WhiteImage(W, H);
    {
        QPainter p(&direct);
        Paint(p);
    }
    const int diff = CountDifferences(direct, replayed, 60);
    // The limit is 4% of the pixels, 4800 of 120000. Above it both images are saved to the temp
    // directory for inspection.
    if (diff > W * H / 25) {
        direct.save(QDir::temp().filePath(QStringLiteral("lm-paintdevice-direct.png")));
        replayed.save(QDir::temp().filePath(QStringLiteral("lm-paintdevice-replayed.png")));
    }
    // Gradient bands, text layout and edge pixels may differ a little.
    EXPECT_LE(diff, W * H / 25) << diff;
    // Spot checks: fills, the hole, the clip.
    EXPECT_EQ(replayed.pixel(50, 30), qRgb(200, 30, 30));
    EXPECT_EQ(replayed.pixel(245, 55), qRgb(255, 255, 255));   // inside the hole
    // (205, 15) lies in the square's corner outside the ellipse, so it keeps the ring colour.
    EXPECT_EQ(replayed.pixel(205, 15), qRgb(20, 140, 60));
    // (40, 235) lies inside both the clip and the ellipse.
    EXPECT_EQ(replayed.pixel(40, 235), qRgb(250, 200, 0));
    EXPECT_EQ(replayed.pixel(85, 235), qRgb(255, 255, 255));   // clipped away
}

TEST(CanvasPaintDevice, DrawsIntoItsAreaOnly)
{
    QImage img = WhiteImage(200, 200);
    {
        QPainter outer(&img);
        TPainterCanvas canvas(&outer, 96, 96);
        // TRect takes left, top, right and bottom, so the area is 50 x 50 at (50, 50). The device
        // reports that width and the canvas's 96 dpi.
        TCanvasPaintDevice device(&canvas, TRect(50, 50, 100, 100));
        EXPECT_EQ(device.width(), 50);
        EXPECT_EQ(device.logicalDpiX(), 96);
        QPainter p(&device);
        // The fill reaches past the device on every side, yet only the area's pixels, 50 to 99 in
        // each direction, turn black.
        p.fillRect(QRectF(-20, -20, 200, 200), Qt::black);
    }
    EXPECT_EQ(img.pixel(49, 49), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(50, 50), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(99, 99), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(100, 100), qRgb(255, 255, 255));
}

// A painter that never changes its transform still draws at the area's
// position, recorded and replayed.
TEST(CanvasPaintDevice, PaintsIntoAnOffsetAreaWithoutATransform)
{
    // An area of 400 x 120 pixels near the bottom of a 600 x 900 page.
    const TRect area(20, 760, 420, 880);
    TMetafile mf;
    mf.SetWidth(600);
    mf.SetHeight(900);
    {
        TMetafileCanvas canvas(&mf, 96, 96);
        TCanvasPaintDevice device(&canvas, area);
        QPainter p(&device);
        // The painter keeps its identity transform, so this 400 x 101 fill must land at 20..420 x
        // 760..861 on the page, moved only by the area's offset.
        p.fillRect(QRectF(0, 0, 400, 101), Qt::black);
    }
    const TRect bounds = TEmfReader(mf.Data()).Bounds();
    EXPECT_EQ(bounds.Left, 20);
    EXPECT_EQ(bounds.Top, 760);
    // The bottom may be 860 or 861, allowing one row of difference in how the last row is counted.
    EXPECT_GE(bounds.Bottom, 860);
    EXPECT_LE(bounds.Bottom, 861);

    QImage img = WhiteImage(600, 900);
    {
        QPainter outer(&img);
        TPainterCanvas canvas(&outer, 96, 96);
        TEmfPlayer(&canvas).Play(mf.Data());
    }
    // Column 19 lies just left of the area, and (419, 860) is its last filled pixel.
    EXPECT_EQ(img.pixel(19, 800), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(20, 760), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(419, 860), qRgb(0, 0, 0));
    // (200, 50) is where the fill would land without the area's offset, so it must stay white.
    EXPECT_EQ(img.pixel(200, 50), qRgb(255, 255, 255));
}
