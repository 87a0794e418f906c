// Design looks drawn into images at 96 dpi: the page's centimetre grid and
// margins, the band's level text and collapse button, the label's link
// markers and selection corners, the frame lines.

#include "engine/design/DesignLayout.h"
#include "engine/design/DesignPaint.h"
#include "engine/objects/Barcode.h"
#include "engine/objects/Chart.h"
#include "engine/objects/Graph.h"
#include "engine/objects/Label.h"
#include "engine/objects/Memo.h"
#include "engine/objects/Picture.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportClasses.h"
#include "engine/report/ReportUnits.h"
#include "platform/classes/Strings.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/graphics/Graphics.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QImage Look(TControl& control, QColor background = Qt::white)
{
    // A band of no height draws its strip.
    QImage image(control.Width(), DesignHeight(control), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    PaintDesignLook(control, painter);
    painter.end();
    return image;
}

QColor At(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

bool ColumnHas(const QImage& image, int x, int y0, int y1, QColor colour)
{
    for (int y = y0; y < y1; ++y)
        if (At(image, x, y) == colour)
            return true;
    return false;
}

// Ink of any colour but white: text is drawn with anti-aliasing.
bool AreaHasInk(const QImage& image, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (At(image, x, y) != QColor(Qt::white))
                return true;
    return false;
}

bool AreaHas(const QImage& image, const QRect& r, QColor colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (At(image, x, y) == colour)
                return true;
    return false;
}

const QColor kGrid = QColor(0xDC, 0xDC, 0xDC);   // colour 14474460
const QColor kSilver = QColor(0xC0, 0xC0, 0xC0);
const QColor kGray = QColor(0x80, 0x80, 0x80);

struct DesignRig
{
    DesignRig()
    {
        InitReportClasses();
        form = std::make_unique<TvxrPageForm>(nullptr);
        page = new TvxrPage(form.get());
        page->SetName(QStringLiteral("vxrPage1"));
        page->SetParent(form.get());
    }
    TvxrBand* AddBand(const QString& name, int mmHeight, TWinControl* parent = nullptr)
    {
        auto* band = new TvxrBand(form.get());
        band->SetName(name);
        band->SetParent(parent ? parent : page);
        band->SetMMHeight(mmHeight);
        AlignDesignControls(*band->Parent(), band);
        return band;
    }
    std::unique_ptr<TvxrPageForm> form;
    TvxrPage* page;
};

} // namespace

TEST(DesignLooks, PageGridEveryCentimetreAndMarginsInRed)
{
    DesignRig rig;
    ASSERT_EQ(ScreenPixelsPerInch(), 96);
    ASSERT_EQ(rig.page->Width(), 794);   // 210 mm
    const QImage image = Look(*rig.page);
    // Vertical lines at 0, 38, 76, ... up to the last one left of the width
    // (the margins' dotted lines cover those at 1 and 20 cm).
    int lines = 0;
    for (int p = 0; MMToScreenPix(p) < rig.page->Width(); p += 100, ++lines)
        if (p != 100 && p != 2000)
            EXPECT_EQ(At(image, MMToScreenPix(p), 300), kGrid) << p;
    EXPECT_EQ(lines, 21);   // 0 .. 20 cm; the line at 21 cm would lie beyond the width
    EXPECT_EQ(MMToScreenPix(100), 38);
    EXPECT_EQ(At(image, 76, 300), kGrid);
    EXPECT_EQ(At(image, 57, 300), QColor(Qt::white));
    EXPECT_EQ(At(image, 300, 76), kGrid);
    // Numbers beside the lines, near the top.
    EXPECT_TRUE(AreaHasInk(image, QRect(78, 3, 8, 10)));
    EXPECT_FALSE(AreaHasInk(image, QRect(90, 3, 8, 10)));
    // Margins of 10 mm (38 px): dotted red rows and columns.
    const int top = MMToScreenPix(rig.page->TopMargin());
    const int left = MMToScreenPix(rig.page->LeftMargin());
    int redOnTop = 0;
    for (int x = 100; x < 200; ++x)
        redOnTop += At(image, x, top) == QColor(Qt::red);
    EXPECT_GT(redOnTop, 20);
    EXPECT_LT(redOnTop, 100);   // dotted, not solid
    EXPECT_TRUE(ColumnHas(image, left, 100, 200, QColor(Qt::red)));
    EXPECT_TRUE(ColumnHas(image, rig.page->Width() - MMToScreenPix(rig.page->RightMargin()), 100, 200,
                          QColor(Qt::red)));
}

TEST(DesignLooks, BandShowsNameLevelAndCollapseButton)
{
    DesignRig rig;
    TvxrBand* outer = rig.AddBand(QStringLiteral("Outer"), 300);
    TvxrBand* inner = rig.AddBand(QStringLiteral("Inner"), 150, outer);
    EXPECT_EQ(outer->Level(), 1);
    EXPECT_EQ(inner->Level(), 2);

    QImage image = Look(*outer);
    const int w = outer->Width();
    const int h = outer->Height();
    // Name at the left, "Level 1" at the right, both in the design colour.
    EXPECT_TRUE(AreaHasInk(image, QRect(5, h - 16, 30, 13)));
    EXPECT_TRUE(AreaHasInk(image, QRect(w - 45, h - 16, 38, 13)));
    EXPECT_FALSE(AreaHasInk(image, QRect(w / 2 - 20, h - 16, 40, 13)));
    // The button's outline and its minus stroke, in grey; no upright.
    EXPECT_EQ(At(image, w - 20, 10), kGray);
    EXPECT_EQ(At(image, w - 13, 13), kGray);
    EXPECT_NE(At(image, w - 13, 10), kGray);

    outer->SetCollapsed(true);
    EXPECT_EQ(outer->Height(), 40);
    image = Look(*outer);
    EXPECT_EQ(At(image, w - 13, 10), kGray);
    outer->SetCollapsed(false);
    EXPECT_EQ(outer->Height(), MMToScreenPix(300));
}

// On a low band (and on the strip of a band of no height) the caption line
// meets the collapse button's rows: the level text stays left of the button,
// whole, and nothing but the button is drawn inside it.
TEST(DesignLooks, LevelOfALowBandKeepsClearOfTheCollapseButton)
{
    for (int mmHeight : {0, 40, 50, 60, 80, 100}) {
        DesignRig rig;
        TvxrBand* band = rig.AddBand(QStringLiteral("Low"), mmHeight);
        if (mmHeight == 0)
            rig.AddBand(QStringLiteral("Nested"), 100, band);
        const QImage image = Look(*band);
        const int w = band->Width();
        const int h = DesignHeight(*band);
        const int titleBottom = DesignTitleBottom(*band);
        SCOPED_TRACE(testing::Message() << "height " << h << ", caption line ends at " << titleBottom);
        // Inside the button's outline (w - 20 .. w - 6, 6 .. 20) only its minus stroke.
        for (int y = 7; y <= std::min(19, titleBottom - 2); ++y) {
            if (y >= 11 && y <= 15)
                continue;
            EXPECT_FALSE(AreaHasInk(image, QRect(w - 19, y, 13, 1))) << "row " << y;
        }
        // Right of the button as well.
        EXPECT_FALSE(AreaHasInk(image, QRect(w - 5, 1, 4, std::min(h, titleBottom) - 3)));
        // The level text stands just left of the button.
        EXPECT_TRUE(AreaHasInk(image, QRect(w - 60, titleBottom - 15, 36, 12)));
    }
}

TEST(DesignLooks, BandColumnsAreSilverBeyondTheFirst)
{
    DesignRig rig;
    TvxrBand* band = rig.AddBand(QStringLiteral("Cols"), 200);
    band->SetColumns(3);
    const QImage image = Look(*band);
    const int columnWidth = band->Width() / 3;
    EXPECT_EQ(At(image, columnWidth / 2, 30), QColor(Qt::white));
    EXPECT_EQ(At(image, columnWidth + columnWidth / 2, 30), kSilver);
    EXPECT_EQ(At(image, 2 * columnWidth + columnWidth / 2, 30), kSilver);
}

TEST(DesignLooks, LabelLinkMarkersAndSelectionCorners)
{
    DesignRig rig;
    TvxrBand* band = rig.AddBand(QStringLiteral("Band1"), 300);
    auto* first = new TvxrLabel(rig.form.get());
    first->SetParent(band);
    first->SetName(QStringLiteral("First"));
    first->SetAutoSize(false);
    first->SetBounds(10, 10, 80, 20);
    auto* second = new TvxrLabel(rig.form.get());
    second->SetParent(band);
    second->SetName(QStringLiteral("Second"));
    second->SetAutoSize(false);
    second->SetBounds(100, 10, 80, 20);

    QImage image = Look(*first);
    EXPECT_NE(At(image, 2, 2), QColor(Qt::green));
    // Corners in the design colour, the middle of the edges left alone.
    EXPECT_EQ(At(image, 0, 3), kSilver);
    EXPECT_EQ(At(image, 3, 0), kSilver);
    EXPECT_EQ(At(image, 79, 3), kSilver);
    EXPECT_EQ(At(image, 76, 19), kSilver);
    EXPECT_EQ(At(image, 0, 10), QColor(Qt::white));
    // The caption (the name) in black.
    EXPECT_TRUE(AreaHas(image, QRect(0, 0, 40, 19), QColor(Qt::black)));

    first->SetLinkLabel(second);
    image = Look(*first);
    EXPECT_EQ(At(image, 2, 2), QColor(0, 255, 0));
    image = Look(*second);
    EXPECT_EQ(At(image, 2, 2), QColor(255, 0, 0));
}

TEST(DesignLooks, FrameLinesFollowTheSidesAndThePenWidth)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        TPen pen;
        pen.SetWidth(2);
        pen.SetColor(clBlue);
        DrawFrameLines(canvas, TRect(0, 0, 40, 30), FrameOf({fbTop, fbRight}), pen);
    }
    EXPECT_EQ(At(image, 20, 0), QColor(Qt::blue));
    EXPECT_EQ(At(image, 38, 15), QColor(Qt::blue));   // right edge, one pen width inside
    EXPECT_EQ(At(image, 20, 28), QColor(Qt::white));  // no bottom
    EXPECT_EQ(At(image, 0, 15), QColor(Qt::white));   // no left
}

TEST(DesignLooks, MemoShowsItsLinesOrItsName)
{
    DesignRig rig;
    TvxrBand* band = rig.AddBand(QStringLiteral("Band1"), 300);
    auto* memo = new TvxrMemo(rig.form.get());
    memo->SetParent(band);
    memo->SetName(QStringLiteral("Notes"));
    memo->SetBounds(0, 0, 120, 60);
    QImage empty = Look(*memo);
    // The name centred: ink in the middle row band, none at the top.
    EXPECT_TRUE(AreaHas(empty, QRect(20, 22, 80, 16), QColor(Qt::black)));
    EXPECT_FALSE(AreaHas(empty, QRect(6, 2, 100, 10), QColor(Qt::black)));

    memo->Lines()->Add(QStringLiteral("First line"));
    memo->Lines()->Add(QStringLiteral("Second line"));
    const QImage filled = Look(*memo);
    EXPECT_TRUE(AreaHas(filled, QRect(0, 2, 40, 10), QColor(Qt::black)));
}

// A picture shows at the size it prints: its file's own resolution (300
// dpi: 150 pixels are half an inch, 48 screen pixels), or 96 dpi when the
// file states none.
TEST(DesignLooks, APictureShowsAtItsFilesResolution)
{
    for (const int ppi : {300, 0}) {
        DesignRig rig;
        TvxrBand* band = rig.AddBand(QStringLiteral("Band1"), 500);
        auto* picture = new TvxrPicture(rig.form.get());
        picture->SetParent(band);
        picture->SetName(QStringLiteral("Photo"));
        picture->SetBounds(0, 0, 300, 150);
        QImage red(150, 150, QImage::Format_RGB32);
        red.fill(Qt::red);
        if (ppi > 0) {
            red.setDotsPerMeterX(11811);
            red.setDotsPerMeterY(11811);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        if (ppi == 0) {   // no pHYs chunk: the file states no resolution
            const qsizetype at = png.indexOf("pHYs") - 4;
            png.remove(at, 12 + qFromBigEndian<quint32>(png.constData() + at));
        }
        picture->Picture()->LoadFromBytes(png);
        const int side = ppi > 0 ? 48 : 150;
        const QImage look = Look(*picture);
        EXPECT_EQ(At(look, side - 2, side - 2), QColor(Qt::red)) << ppi;
        EXPECT_EQ(At(look, side + 2, side / 2), QColor(Qt::white)) << ppi;

        picture->SetAutoSizePicture(true);
        Look(*picture);
        EXPECT_EQ(picture->Width(), side) << ppi;
        EXPECT_EQ(picture->MMWidth(), ppi > 0 ? 127 : 397) << ppi;
    }
}

TEST(DesignLooks, ChartSeriesGetSamplePointsUntilARun)
{
    DesignRig rig;
    TvxrBand* band = rig.AddBand(QStringLiteral("Band1"), 600);
    auto* graph = new TvxrGraph(rig.form.get());
    graph->SetParent(band);
    graph->SetName(QStringLiteral("Chart"));
    graph->SetBounds(0, 0, 200, 150);
    graph->Series()->Add();
    ASSERT_EQ(graph->Chart()->SeriesCount(), 1);
    const QImage image = Look(*graph);
    const auto& points = graph->Chart()->Series(0)->Points();
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0].Label, QStringLiteral("A"));
    EXPECT_EQ(points[4].Label, QStringLiteral("E"));
    for (const auto& p : points)
        EXPECT_TRUE(p.Y >= 0 && p.Y <= 9);
    // Painted again, the samples stay as they are.
    Look(*graph);
    EXPECT_EQ(graph->Chart()->Series(0)->Points().size(), 5u);
    EXPECT_EQ(At(image, 100, 0), QColor(Qt::black));   // the outline
    graph->Prepare();
    EXPECT_TRUE(graph->Chart()->Series(0)->Points().empty());
}

// A barcode shows its corners with no code, and a barcode read from a
// report's text is drawn at once, before anything sets its code again.
TEST(DesignLooks, BarcodeShowsItsCornersAndItsReadCode)
{
    DesignRig rig;
    TvxrBand* band = rig.AddBand(QStringLiteral("Band1"), 300);
    auto* empty = new TvxrBarcode(rig.form.get());
    empty->SetParent(band);
    empty->SetBounds(10, 10, 120, 50);
    const QImage blank = Look(*empty);
    EXPECT_EQ(At(blank, 0, 3), kSilver);
    EXPECT_EQ(At(blank, 119, 3), kSilver);
    EXPECT_EQ(At(blank, 116, 49), kSilver);
    EXPECT_FALSE(AreaHasInk(blank, QRect(10, 10, 100, 30)));

    TStringList text;
    text.SetText(QStringLiteral("object Form1: TForm\n"
                                "  object vxrPage1: TvxrPage\n"
                                "    object Band1: TvxrBand\n"
                                "      MMHeight = 300\n"
                                "      object Code1: TvxrBarcode\n"
                                "        Left = 10\n"
                                "        Top = 10\n"
                                "        Width = 160\n"
                                "        Height = 60\n"
                                "        Code = '12345678'\n"
                                "      end\n"
                                "    end\n"
                                "  end\n"
                                "end\n"));
    TvxrPageForm form(nullptr);
    LoadPageFromStrings(&form, text);
    auto* read = ObjectCast<TvxrBarcode>(form.FindComponent(QStringLiteral("Code1")));
    ASSERT_NE(read, nullptr);
    const QImage drawn = Look(*read);
    int dark = 0;
    for (int x = 0; x < drawn.width(); ++x)
        dark += At(drawn, x, 20) == QColor(Qt::black) ? 1 : 0;
    EXPECT_GT(dark, 20);
}
