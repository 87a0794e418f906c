// A page recorded with every drawing call and played back must look like the
// same calls drawn directly with Qt.

#include "platform/emf/CanvasPaintDevice.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "tests/platform/emf/DrawingScene.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace lm::test;

namespace {

const QRgb kReplayBlack = qRgb(0, 0, 0);
const QRgb kReplayWhite = qRgb(255, 255, 255);
const QRgb kReplayRed = qRgb(255, 0, 0);
const QRgb kReplayBlue = qRgb(0, 0, 255);
const QRgb kReplayLime = qRgb(0, 255, 0);

struct TExpectedPixel
{
    int x;
    int y;
    QRgb colour;
};

// Each listed pixel of the image has its colour.
void ExpectPixels(const QImage& img, std::initializer_list<TExpectedPixel> pixels)
{
    for (const TExpectedPixel& p : pixels)
        EXPECT_EQ(img.pixel(p.x, p.y), p.colour) << "pixel " << p.x << "," << p.y;
}

QImage DrawDirect()
{
    QImage img = WhiteImage();
    QPainter p(&img);
    TPainterCanvas c(&p, 96, 96);
    DrawScene(c);
    return img;
}

QByteArray Record()
{
    TMetafile mf;
    mf.SetWidth(kSceneWidth);
    mf.SetHeight(kSceneHeight);
    TMetafileCanvas c(&mf, 96, 96);
    DrawScene(c);
    c.Finish();
    return mf.Data();
}

QImage Replay(const QByteArray& emf)
{
    QImage img = WhiteImage();
    QPainter p(&img);
    TPainterCanvas c(&p, 96, 96);
    TEmfPlayer player(&c);
    player.Play(emf);
    return img;
}

void KeepForInspection(const QImage& a, const QImage& b, const char* name)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("lm-emf-test"));
    QDir().mkpath(dir);
    a.save(dir + QStringLiteral("/%1-direct.png").arg(QLatin1String(name)));
    b.save(dir + QStringLiteral("/%1-replayed.png").arg(QLatin1String(name)));
}

} // namespace

TEST(CanvasReplay, RecordedSceneReplaysLikeDirectDrawing)
{
    const QImage direct = DrawDirect();
    const QByteArray emf = Record();
    ASSERT_FALSE(emf.isEmpty());
    const QImage replayed = Replay(emf);
    const int diff = CountDifferences(direct, replayed);
    if (diff > 0)
        KeepForInspection(direct, replayed, "scene");
    // The replay draws the same device calls: only rounding may differ.
    EXPECT_LE(diff, kSceneWidth * kSceneHeight / 1000) << diff << " pixels differ";
}

TEST(CanvasReplay, ScenePlaysTwiceTheSame)
{
    const QByteArray emf = Record();
    const QByteArray before = emf;
    const QImage a = Replay(emf);
    const QImage b = Replay(emf);
    EXPECT_EQ(CountDifferences(a, b, 0), 0);
    EXPECT_EQ(emf, before);
}

TEST(CanvasReplay, ReRecordingAReplayKeepsThePicture)
{
    // Replaying onto a recording canvas (as page preparation does) records
    // an equivalent page.
    const QByteArray first = Record();
    TMetafile second;
    second.SetWidth(kSceneWidth);
    second.SetHeight(kSceneHeight);
    {
        TMetafileCanvas c(&second, 96, 96);
        TEmfPlayer player(&c);
        player.Play(first);
    }
    const QImage a = Replay(first);
    const QImage b = Replay(second.Data());
    const int diff = CountDifferences(a, b);
    if (diff > 0)
        KeepForInspection(a, b, "rerecorded");
    EXPECT_LE(diff, kSceneWidth * kSceneHeight / 1000);
}

// Plain shapes follow the device-context rules: right and bottom edges are
// outside the box, and a box drawn without a pen is one pixel smaller.
TEST(CanvasReplay, BoxEdgesFollowTheDeviceContextRules)
{
    QImage img = WhiteImage(100, 100);
    {
        QPainter p(&img);
        TPainterCanvas c(&p, 96, 96);
        c.Pen()->SetColor(clBlack);
        c.Brush()->SetColor(clRed);
        c.Rectangle(10, 10, 50, 30);
        c.Pen()->SetStyle(psClear);
        c.Brush()->SetColor(clBlue);
        c.Rectangle(60, 10, 80, 30);
        c.Brush()->SetColor(clLime);
        c.FillRect(TRect(10, 40, 20, 50));
        c.Pen()->SetStyle(psSolid);
        c.MoveTo(30, 60);
        c.LineTo(40, 60);
    }
    ExpectPixels(img, {
                          // Outlined box: the pen's last pixel is inside, the edge outside.
                          {10, 10, kReplayBlack},
                          {49, 29, kReplayBlack},
                          {50, 30, kReplayWhite},
                          {11, 11, kReplayRed},
                          {48, 28, kReplayRed},
                          // Without a pen: one pixel smaller.
                          {60, 10, kReplayBlue},
                          {78, 28, kReplayBlue},
                          {79, 29, kReplayWhite},
                          // FillRect and a line: the end excluded.
                          {19, 49, kReplayLime},
                          {20, 49, kReplayWhite},
                          {30, 60, kReplayBlack},
                          {39, 60, kReplayBlack},
                          {40, 60, kReplayWhite},
                      });
}

// Text drawn through the canvas lands where Qt draws the same font.
TEST(CanvasReplay, TextMatchesQtTextPlacement)
{
    auto inkBox = [](const QImage& img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    };
    QImage ours = WhiteImage(300, 60);
    {
        QPainter p(&ours);
        TPainterCanvas c(&p, 96, 96);
        c.Font()->SetName(QStringLiteral("Arial"));
        c.Font()->SetHeight(-20);
        c.Brush()->SetStyle(bsClear);
        c.SetTextAlign(TA_BASELINE);
        c.TextOut(10, 40, QStringLiteral("Sphinx of black quartz"));
    }
    QImage qt = WhiteImage(300, 60);
    {
        QPainter p(&qt);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(20);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPointF(10, 40), QStringLiteral("Sphinx of black quartz"));
    }
    const QRect a = inkBox(ours), b = inkBox(qt);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NEAR(a.left(), b.left(), 1);
    EXPECT_NEAR(a.right(), b.right(), 2);
    EXPECT_NEAR(a.top(), b.top(), 1);
    EXPECT_NEAR(a.bottom(), b.bottom(), 1);
}

// A metafile drawn into a rectangle of another canvas: its frame is stretched
// over the rectangle, and its saved states and world transforms act there.
TEST(CanvasReplay, MetafilesStretchIntoARectangle)
{
    TMetafile mf;
    mf.SetWidth(100);
    mf.SetHeight(50);
    {
        TMetafileCanvas c(&mf, 96, 96);
        c.Pen()->SetStyle(psClear);
        c.Brush()->SetColor(clRed);
        c.Rectangle(0, 0, 50, 50);
        c.Brush()->SetColor(clBlue);
        c.Rectangle(50, 0, 100, 50);
    }
    QImage img = WhiteImage(300, 200);
    {
        QPainter p(&img);
        TPainterCanvas c(&p, 96, 96);
        c.StretchDraw(TRect(100, 50, 300, 150), mf);
        // The canvas's own state is untouched afterwards.
        EXPECT_TRUE(c.WorldTransform().isIdentity());
        EXPECT_FALSE(c.HasClip());
    }
    ExpectPixels(img, {{99, 100, kReplayWhite},
                       {110, 60, kReplayRed},
                       {190, 140, kReplayRed},
                       {210, 60, kReplayBlue},
                       {290, 140, kReplayBlue}});
}
