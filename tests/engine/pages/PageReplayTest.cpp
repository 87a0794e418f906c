// A page recorded through the page store with every drawing call, replayed
// as the outputs do, matches the same calls drawn directly with Qt.

#include "engine/pages/EMFParser.h"
#include "engine/pages/Printer.h"
#include "platform/emf/PainterCanvas.h"
#include "tests/platform/emf/DrawingScene.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace lm::test;

namespace {

// A page exactly as large as the scene at 96 dpi.
void SetUpPrinter(TvxPrinter& p)
{
    p.SetFixedReferenceDpi(96, 96);
    p.PageSettings()->SetPageSize(psCustom);
    p.PageSettings()->SetPageWidth(p.PixToMMH(kSceneWidth));
    p.PageSettings()->SetPageHeight(p.PixToMMV(kSceneHeight));
}

} // namespace

TEST(PageReplay, RecordedPageMatchesDirectDrawing)
{
    TvxPrinter printer(nullptr);
    SetUpPrinter(printer);
    printer.BeginDoc();
    DrawScene(*printer.Canvas());
    printer.EndDoc();
    TMetafile* mf = printer.Pages(0)->GetMetafile();
    ASSERT_EQ(mf->Width(), kSceneWidth);
    ASSERT_EQ(mf->Height(), kSceneHeight);

    QImage replayed = WhiteImage();
    {
        QPainter p(&replayed);
        TPainterCanvas c(&p, 96, 96);
        TEMFParser parser(&c);
        parser.LoadFromMetafile(*mf);
        parser.Play();
    }
    QImage direct = WhiteImage();
    {
        QPainter p(&direct);
        TPainterCanvas c(&p, 96, 96);
        // What the page store does to a new page first: white paper, no frame.
        c.SetFont(printer.Font());
        c.Pen()->SetStyle(psClear);
        c.Rectangle(0, 0, kSceneWidth + 1, kSceneHeight + 1);
        c.Pen()->SetStyle(psSolid);
        DrawScene(c);
    }
    const int diff = CountDifferences(direct, replayed);
    if (diff > 0) {
        direct.save(QDir::temp().filePath(QStringLiteral("lm-page-direct.png")));
        replayed.save(QDir::temp().filePath(QStringLiteral("lm-page-replayed.png")));
    }
    EXPECT_LE(diff, kSceneWidth * kSceneHeight / 500) << diff << " pixels differ";
}

TEST(PageReplay, ScaledReplayPlacesThePageOnAFinerDevice)
{
    TvxPrinter printer(nullptr);
    SetUpPrinter(printer);
    printer.BeginDoc();
    DrawScene(*printer.Canvas());
    printer.EndDoc();
    // A 300 dpi target: the page scaled by 300 / 96, shifted by a margin.
    const double scale = 300.0 / 96.0;
    QImage fine(int(kSceneWidth * scale), int(kSceneHeight * scale), QImage::Format_RGB32);
    fine.fill(Qt::white);
    {
        QPainter p(&fine);
        TPainterCanvas c(&p, 300, 300);
        TEMFParser parser(&c);
        parser.ScaleX = parser.ScaleY = scale;
        parser.OffsetX = -10;
        parser.OffsetY = -20;
        parser.LoadFromMetafile(*printer.Pages(0)->GetMetafile());
        parser.Play();
    }
    // The yellow box of the scene (220,10)-(300,60) lands scaled and shifted.
    EXPECT_EQ(fine.pixel(int(260 * scale) - 10, int(35 * scale) - 20), qRgb(255, 255, 0));
    EXPECT_EQ(fine.pixel(int(305 * scale) - 10, int(35 * scale) - 20), qRgb(255, 255, 255));
    // Other filled areas land where the scale puts them.
    auto at = [&](int x, int y) { return fine.pixel(int(x * scale) - 10, int(y * scale) - 20); };
    EXPECT_EQ(at(495, 170), qRgb(0, 128, 128));    // FillRect in teal
    EXPECT_EQ(at(240, 85), qRgb(0, 255, 255));     // box drawn without a pen
    EXPECT_EQ(at(250, 630), qRgb(0, 0, 128));      // the path's frame
    EXPECT_EQ(at(250, 660), qRgb(255, 255, 255));  // and its hole
    EXPECT_EQ(at(310, 505), qRgb(128, 0, 128));    // clipped ellipse
    EXPECT_EQ(at(345, 530), qRgb(255, 255, 255));  // its excluded part
}
