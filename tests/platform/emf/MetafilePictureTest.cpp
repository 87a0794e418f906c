// Metafile pictures written by other programs (here by libuemf) draw in
// place: their own reference device, every mapping mode, the records such
// programs use, EMF+ and broken records; Windows metafiles convert to
// enhanced ones and draw the same way.

#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/emf/PictureDraw.h"
#include "platform/emf/WmfConverter.h"
#include "platform/graphics/Graphics.h"
#include "tests/platform/emf/DrawingScene.h"
#include "tests/platform/emf/MetafileWriters.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <functional>

using namespace lm::test;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// Plays a metafile over an image of the frame's size (one reference pixel of
// the 500 x 250 frame per image pixel unless given otherwise).
QImage PlayInto(const QByteArray& emf, const TRect& dest = TRect(0, 0, 500, 250), int width = 500, int height = 250,
                QStringList* problems = nullptr)
{
    QImage image = WhiteImage(width, height);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    const QStringList found = PlayMetafile(canvas, emf, dest);
    if (problems)
        *problems = found;
    return image;
}

// The texts a metafile draws, played into a recording canvas.
QStringList TextsOf(const QByteArray& emf)
{
    TMetafile mf;
    mf.SetWidth(500);
    mf.SetHeight(250);
    {
        TMetafileCanvas canvas(&mf, 96, 96);
        PlayMetafile(canvas, emf, TRect(0, 0, 500, 250));
    }
    QStringList texts;
    TEmfReader r(mf.Data());
    TEmfRecord rec;
    while (r.Next(rec))
        if (rec.Type == EMR_EXTTEXTOUTW) {
            const uint32_t n = rec.U32(44);
            texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(rec.Block(rec.U32(48), n, 2)), n);
        }
    return texts;
}

U_RECTL R(int l, int t, int r, int b)
{
    return U_RECTL{l, t, r, b};
}

const U_COLORREF kGrey = colorref3_set(160, 160, 160);
const U_COLORREF kRed = colorref3_set(255, 0, 0);

// One mapping mode: how its records set it up, and where a point of the
// frame's reference pixels lies in its logical units.
struct TMappingCase
{
    const char* Name;
    // emf2svg-conv adds a window origin instead of subtracting it in
    // MM_TEXT and draws nothing with a flipped isotropic viewport, so it
    // serves as a reference only for the other cases.
    bool ReferenceAgrees;
    std::function<void(TUemfWriter&)> Setup;
    std::function<U_POINTL(int x, int y)> Logical;
};

U_POINTL Scaled(int x, int y, double perPixel)
{
    return U_POINTL{int32_t(std::lround(x * perPixel)), int32_t(std::lround(-y * perPixel))};
}

std::vector<TMappingCase> MappingCases()
{
    // The reference device has 5 pixels per millimetre.
    const auto metric = [](const char* name, uint32_t mode, double unitsPerMm) {
        return TMappingCase{name, true, [mode](TUemfWriter& w) { w.Add(U_EMRSETMAPMODE_set(mode)); },
                            [unitsPerMm](int x, int y) { return Scaled(x, y, unitsPerMm / 5); }};
    };
    return {
        {"MM_TEXT with a window origin", false,
         [](TUemfWriter& w) { w.Add(U_EMRSETWINDOWORGEX_set(point32_set(100, 50))); },
         [](int x, int y) { return U_POINTL{x + 100, y + 50}; }},
        metric("MM_LOMETRIC", U_MM_LOMETRIC, 10),
        metric("MM_HIMETRIC", U_MM_HIMETRIC, 100),
        metric("MM_LOENGLISH", U_MM_LOENGLISH, 100 / 25.4),
        metric("MM_HIENGLISH", U_MM_HIENGLISH, 1000 / 25.4),
        metric("MM_TWIPS", U_MM_TWIPS, 1440 / 25.4),
        {"MM_ISOTROPIC, flipped", false,
         [](TUemfWriter& w) {
             w.Add(U_EMRSETMAPMODE_set(U_MM_ISOTROPIC));
             w.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 1000)));
             w.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(500, -500)));
             w.Add(U_EMRSETVIEWPORTORGEX_set(point32_set(0, 250)));
         },
         [](int x, int y) { return U_POINTL{x * 2, (250 - y) * 2}; }},
        {"MM_ANISOTROPIC with origins", true,
         [](TUemfWriter& w) {
             w.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
             w.Add(U_EMRSETWINDOWORGEX_set(point32_set(-300, 200)));
             w.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, -800)));
             w.Add(U_EMRSETVIEWPORTORGEX_set(point32_set(0, 0)));
             w.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(500, 250)));
         },
         [](int x, int y) { return U_POINTL{-300 + x * 2, int32_t(std::lround(200 - y * 3.2))}; }},
    };
}

// The frame in grey and a red marker at reference pixels (50, 25)-(200, 100).
QByteArray MappedPicture(const TMappingCase& c)
{
    TUemfWriter w;
    c.Setup(w);
    w.Select(U_NULL_PEN);
    w.Select(w.Brush(kGrey));
    const U_POINTL a = c.Logical(0, 0), b = c.Logical(500, 250);
    w.Add(U_EMRRECTANGLE_set(R(a.x, a.y, b.x, b.y)));
    w.Select(w.Brush(kRed));
    const U_POINTL m = c.Logical(50, 25), n = c.Logical(200, 100);
    w.Add(U_EMRRECTANGLE_set(R(m.x, m.y, n.x, n.y)));
    return w.Finish();
}

} // namespace

// Played into (50, 40)-(450, 240), four fifths of the frame's size.
TEST(MetafilePicture, EveryMappingModeDrawsInPlace)
{
    for (const TMappingCase& c : MappingCases()) {
        SCOPED_TRACE(c.Name);
        const QByteArray emf = MappedPicture(c);
        const QImage image = PlayInto(emf, TRect(50, 40, 450, 240), 500, 300);
        EXPECT_EQ(image.pixel(46, 36), kWhite);
        EXPECT_TRUE(Near(image.pixel(53, 43), qRgb(160, 160, 160))) << Hex(image.pixel(53, 43));
        EXPECT_TRUE(Near(image.pixel(446, 236), qRgb(160, 160, 160))) << Hex(image.pixel(446, 236));
        EXPECT_EQ(image.pixel(454, 244), kWhite);
        EXPECT_TRUE(Near(image.pixel(50 + 44, 40 + 24), qRgb(255, 0, 0))) << Hex(image.pixel(94, 64));
        EXPECT_TRUE(Near(image.pixel(50 + 156, 40 + 76), qRgb(255, 0, 0))) << Hex(image.pixel(206, 116));
        EXPECT_TRUE(Near(image.pixel(50 + 164, 40 + 84), qRgb(160, 160, 160))) << Hex(image.pixel(214, 124));

        // emf2svg-conv draws the same picture.
        if (!c.ReferenceAgrees)
            continue;
        const QImage reference = ReferenceRendering(emf, 400, 200);
        ASSERT_FALSE(reference.isNull()) << "emf2svg-conv failed";
        const QImage ours = image.copy(50, 40, 400, 200);
        const int differences = CountDifferences(ours, reference, 60);
        if (differences > 400 * 200 / 50) {
            ours.save(QDir::temp().filePath(QStringLiteral("lm-mapping-ours.png")));
            reference.save(QDir::temp().filePath(QStringLiteral("lm-mapping-reference.png")));
        }
        EXPECT_LE(differences, 400 * 200 / 50);
    }
}

// A description where the header's extensions would be: no reference size
// in micrometres is read from it, and the millimetres place the picture.
TEST(MetafilePicture, ADescriptionInPlaceOfTheHeaderExtensions)
{
    TMappingCase plain = MappingCases()[2];   // HIMETRIC
    TUemfWriter w(true);
    plain.Setup(w);
    w.Select(U_NULL_PEN);
    w.Select(w.Brush(kGrey));
    const U_POINTL b = plain.Logical(500, 250);
    w.Add(U_EMRRECTANGLE_set(R(0, 0, b.x, b.y)));
    const QByteArray emf = w.Finish();
    const TEmfReader header(emf);
    EXPECT_EQ(header.DeviceMicrometers(), TSize());
    EXPECT_EQ(header.DeviceMillimeters(), (TSize{200, 200}));
    const QImage image = PlayInto(emf);
    EXPECT_TRUE(Near(image.pixel(2, 2), qRgb(160, 160, 160)));
    EXPECT_TRUE(Near(image.pixel(497, 247), qRgb(160, 160, 160)));
}

namespace {

// 2 x 2 pixels, black and white: a pattern of mid grey.
U_BITMAPINFOHEADER CheckerHeader(int bits)
{
    return bitmapinfoheader_set(2, 2, 1, uint16_t(bits), U_BI_RGB, 0, 0, 0, bits == 1 ? 2 : 0, 0);
}

PU_RGNDATA Region(std::vector<U_RECTL> rects)
{
    U_RECTL bound = rects.front();
    for (const U_RECTL& r : rects) {
        bound.left = std::min(bound.left, r.left);
        bound.top = std::min(bound.top, r.top);
        bound.right = std::max(bound.right, r.right);
        bound.bottom = std::max(bound.bottom, r.bottom);
    }
    return rgndata_set(rgndataheader_set(U_NUM_RECTL(rects.size()), bound), rects.data());
}

// One cell of 100 x 125 reference pixels per record kind (MM_TEXT).
QByteArray RecordsPicture()
{
    TUemfWriter w;
    w.Select(U_NULL_PEN);
    uint32_t handle = 0;
    // (0, 0): a DIB pattern brush, shown as its average grey.
    {
        U_RGBQUAD px[4] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0), rgbquad_set(255, 255, 255, 0),
                           rgbquad_set(0, 0, 0, 0)};
        PU_BITMAPINFO bmi = bitmapinfo_set(CheckerHeader(32), nullptr);
        w.Add(createdibpatternbrushpt_set(&handle, w.Handles(), U_DIB_RGB_COLORS, bmi, sizeof(px),
                                          reinterpret_cast<const char*>(px)));
        free(bmi);
        w.Select(handle);
        w.Add(U_EMRRECTANGLE_set(R(10, 10, 90, 115)));
    }
    // (1, 0): a monochrome brush of clear bits: the text colour.
    {
        w.Add(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 255)));
        w.Add(U_EMRSETBKCOLOR_set(colorref3_set(0, 255, 0)));
        U_RGBQUAD colors[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
        const char bits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        PU_BITMAPINFO bmi = bitmapinfo_set(CheckerHeader(1), colors);
        w.Add(createmonobrush_set(&handle, w.Handles(), U_DIB_RGB_COLORS, bmi, sizeof(bits), bits));
        free(bmi);
        w.Select(handle);
        w.Add(U_EMRRECTANGLE_set(R(110, 10, 190, 115)));
    }
    // (2, 0): a polypolygon with a hole.
    {
        w.Select(w.Brush(colorref3_set(0, 160, 0)));
        const U_POINT16 pts[8] = {{210, 10}, {290, 10}, {290, 115}, {210, 115},
                                  {230, 40}, {270, 40}, {270, 80}, {230, 80}};
        const uint32_t counts[2] = {4, 4};
        w.Add(U_EMRSETPOLYFILLMODE_set(U_ALTERNATE));
        w.Add(U_EMRPOLYPOLYGON16_set(R(210, 10, 290, 115), 2, counts, 8, pts));
    }
    // (3, 0): a path whose figure is closed by CLOSEFIGURE, stroked wide.
    {
        w.Select(w.Pen(colorref3_set(0, 0, 200), 6));
        w.Add(U_EMRBEGINPATH_set());
        w.Add(U_EMRMOVETOEX_set(point32_set(310, 20)));
        w.Add(U_EMRLINETO_set(point32_set(390, 20)));
        w.Add(U_EMRLINETO_set(point32_set(390, 110)));
        w.Add(U_EMRCLOSEFIGURE_set());
        w.Add(U_EMRENDPATH_set());
        w.Add(U_EMRSTROKEPATH_set(R(310, 20, 390, 110)));
        w.Select(U_NULL_PEN);
    }
    // (4, 0): no operation above, the inverted pen colour below.
    {
        w.Select(w.Brush(colorref3_set(255, 0, 0)));
        w.Add(U_EMRSETROP2_set(U_R2_NOP));
        w.Add(U_EMRRECTANGLE_set(R(410, 10, 490, 60)));
        w.Add(U_EMRSETROP2_set(U_R2_NOTCOPYPEN));
        w.Add(U_EMRRECTANGLE_set(R(410, 65, 490, 115)));
        w.Add(U_EMRSETROP2_set(U_R2_COPYPEN));
    }
    // (0, 1): a clip region of two rectangles, then a fill over the cell.
    {
        PU_RGNDATA region = Region({R(10, 135, 40, 240), R(60, 135, 90, 240)});
        w.Add(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, region));
        free(region);
        w.Select(w.Brush(colorref3_set(200, 0, 200)));
        w.Add(U_EMRRECTANGLE_set(R(0, 125, 100, 250)));
        w.Add(U_EMROFFSETCLIPRGN_set(point32_set(0, 0)));
        w.Add(RawRecord(U_EMR_EXTSELECTCLIPRGN, {0, U_RGN_COPY}));   // no region: no clipping
    }
    // (1, 1): a horizontal gradient from red to blue.
    {
        U_TRIVERTEX v[2] = {{110, 135, 0xFF00, 0, 0, 0}, {190, 240, 0, 0, 0xFF00, 0}};
        const uint32_t rect[2] = {0, 1};
        w.Add(U_EMRGRADIENTFILL_set(R(110, 135, 190, 240), 2, 1, U_GRADIENT_FILL_RECT_H, v, rect));
    }
    // (2, 1): region fills: a brush of its own, then the selected brush.
    {
        const uint32_t cyan = w.Brush(colorref3_set(0, 200, 200));
        PU_RGNDATA top = Region({R(210, 135, 290, 180)});
        w.Add(U_EMRFILLRGN_set(R(210, 135, 290, 180), cyan, top));
        free(top);
        w.Select(w.Brush(colorref3_set(230, 230, 0)));
        PU_RGNDATA bottom = Region({R(210, 190, 290, 240)});
        w.Add(U_EMRPAINTRGN_set(bottom));
        free(bottom);
    }
    // (3, 1): a pen with its own dash pattern.
    {
        U_STYLEENTRY dashes[2] = {12, 8};
        PU_EXTLOGPEN elp = extlogpen_set(U_PS_USERSTYLE, 1, U_BS_SOLID, colorref3_set(0, 0, 0), 0, 2, dashes);
        w.Add(extcreatepen_set(&handle, w.Handles(), nullptr, 0, nullptr, elp));
        free(elp);
        w.Select(handle);
        w.Add(U_EMRMOVETOEX_set(point32_set(305, 190)));
        w.Add(U_EMRLINETO_set(point32_set(395, 190)));
        w.Select(U_NULL_PEN);
    }
    // (4, 1): a viewport scaled to a half: the rectangle comes out half size.
    {
        w.Add(U_EMRSAVEDC_set());
        w.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        w.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(100, 100)));
        w.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
        w.Add(U_EMRSCALEVIEWPORTEXTEX_set(1, 2, 1, 2));
        w.Select(w.Brush(colorref3_set(120, 60, 0)));
        w.Add(U_EMRRECTANGLE_set(R(820, 270, 980, 480)));   // (410, 135)-(490, 240) halved
        w.Add(U_EMRRESTOREDC_set(-1));
    }
    // A small text record.
    w.Add(U_EMRSMALLTEXTOUT_set(point32_set(20, 20), 10, U_ETO_NO_RECT | U_ETO_SMALL_CHARS, U_GM_COMPATIBLE, 1, 1,
                                R(0, 0, -1, -1), "small text"));
    return w.Finish();
}

} // namespace

TEST(MetafilePicture, RecordsOtherProgramsWrite)
{
    const QByteArray emf = RecordsPicture();

    QStringList problems;
    const QImage image = PlayInto(emf, TRect(0, 0, 500, 250), 500, 250, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    struct Probe
    {
        const char* What;
        int X, Y;
        QRgb Expected;
    };
    const Probe probes[] = {
        {"pattern brush", 50, 90, qRgb(127, 127, 127)},
        {"mono brush", 150, 90, qRgb(0, 0, 255)},
        {"polypolygon", 220, 100, qRgb(0, 160, 0)},
        {"polypolygon hole", 250, 60, kWhite},
        {"closing edge", 350, 65, qRgb(0, 0, 200)},
        {"no operation", 450, 35, kWhite},
        {"inverted pen", 450, 90, qRgb(0, 255, 255)},
        {"clip region", 25, 190, qRgb(200, 0, 200)},
        {"outside the clip region", 50, 190, kWhite},
        {"gradient start", 113, 190, qRgb(250, 0, 5)},
        {"gradient end", 187, 190, qRgb(5, 0, 250)},
        {"fill region", 250, 160, qRgb(0, 200, 200)},
        {"paint region", 250, 220, qRgb(230, 230, 0)},
        {"half viewport", 430, 150, qRgb(120, 60, 0)},
        {"beside the half viewport", 405, 150, kWhite},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(image.pixel(p.X, p.Y), p.Expected, 30)) << p.What << ": " << Hex(image.pixel(p.X, p.Y));
    // The dashed line has dashes and gaps.
    int inked = 0, blank = 0;
    for (int x = 310; x < 390; ++x)
        (Near(image.pixel(x, 190), qRgb(0, 0, 0), 60) ? inked : blank) += 1;
    EXPECT_GT(inked, 20);
    EXPECT_GT(blank, 15);
    EXPECT_EQ(TextsOf(emf), QStringList({QStringLiteral("small text")}));
}

TEST(MetafilePicture, EmfPlusOnlyIsReportedAndDualFilesDraw)
{
    const char plus[16] = {'E', 'M', 'F', '+', 1, 0x40, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0};
    {
        TUemfWriter w;
        w.Add(U_EMRCOMMENT_set(sizeof(plus), plus));
        QStringList problems;
        PlayInto(w.Finish(), TRect(0, 0, 500, 250), 500, 250, &problems);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains("EMF+")) << problems[0].toStdString();
    }
    {
        TUemfWriter w;
        w.Add(U_EMRCOMMENT_set(sizeof(plus), plus));
        w.Select(w.Brush(kRed));
        w.Add(U_EMRRECTANGLE_set(R(0, 0, 500, 250)));
        QStringList problems;
        const QImage image = PlayInto(w.Finish(), TRect(0, 0, 500, 250), 500, 250, &problems);
        EXPECT_TRUE(problems.isEmpty());
        EXPECT_TRUE(Near(image.pixel(250, 125), qRgb(255, 0, 0)));
    }
}

// A record that runs past the data: what was drawn before it stays, and
// the problem is reported.
TEST(MetafilePicture, AMalformedRecordKeepsWhatCameBefore)
{
    TUemfWriter w;
    w.Select(U_NULL_PEN);
    w.Select(w.Brush(kRed));
    w.Add(U_EMRRECTANGLE_set(R(0, 0, 250, 250)));
    w.Select(w.Brush(kGrey));
    w.Add(U_EMRRECTANGLE_set(R(250, 0, 500, 250)));
    QByteArray emf = w.Finish();
    // The second rectangle's record claims a size beyond the data.
    const int second = emf.lastIndexOf(QByteArray("\x2B\x00\x00\x00\x18\x00\x00\x00", 8));
    ASSERT_GT(second, 0);
    emf[second + 5] = 0x70;
    QStringList problems;
    const QImage image = PlayInto(emf, TRect(0, 0, 500, 250), 500, 250, &problems);
    EXPECT_TRUE(Near(image.pixel(100, 100), qRgb(255, 0, 0)));
    EXPECT_EQ(image.pixel(400, 100), kWhite);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith("Invalid metafile: EMR_RECTANGLE record")) << problems[0].toStdString();
}

namespace {

// Pictures that leave the drawing state changed: a path left open or closed
// and unused, a polypolygon that breaks inside the path it fills, saved
// states, clipping and a world transform never restored.
std::vector<std::pair<const char*, QByteArray>> StateLeavingPictures()
{
    std::vector<std::pair<const char*, QByteArray>> pictures;
    {
        TUemfWriter w;
        w.Select(w.Brush(kRed));
        w.Add(U_EMRRECTANGLE_set(R(0, 0, 100, 100)));
        w.Add(U_EMRBEGINPATH_set());
        pictures.emplace_back("a path left open", w.Finish());
    }
    {
        TUemfWriter w;
        w.Add(U_EMRBEGINPATH_set());
        w.Add(U_EMRRECTANGLE_set(R(0, 0, 100, 100)));
        w.Add(U_EMRENDPATH_set());
        pictures.emplace_back("a closed path left unused", w.Finish());
    }
    {
        TUemfWriter w;
        w.Select(w.Brush(kRed));
        const uint32_t counts[2] = {3, 5};   // more points than the record holds
        const U_POINTL points[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        w.Add(U_EMRPOLYPOLYGON_set(R(0, 0, 100, 100), 2, counts, 4, points));
        pictures.emplace_back("a polypolygon broken inside its path", w.Finish());
    }
    {
        TUemfWriter w;
        w.Add(U_EMRSAVEDC_set());
        w.Add(U_EMRINTERSECTCLIPRECT_set(R(10, 10, 20, 20)));
        w.Add(U_EMRSETWORLDTRANSFORM_set(xform_set(0.5F, 0, 0, 0.5F, 30, 30)));
        w.Add(U_EMRSAVEDC_set());
        w.Add(U_EMRBEGINPATH_set());
        w.Add(U_EMRRECTANGLE_set(R(0, 0, 100, 100)));
        w.Add(U_EMRENDPATH_set());
        w.Add(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
        w.Add(U_EMRBEGINPATH_set());
        pictures.emplace_back("saved states, clipping and transform left behind", w.Finish());
    }
    return pictures;
}

} // namespace

// Whatever a picture does or breaks, the canvas is as it found it: what is
// drawn after it shows, directly and through a recorded page.
TEST(MetafilePicture, APictureLeavesTheCanvasAsItFoundIt)
{
    const QRgb blue = qRgb(0, 0, 255);
    const auto fillBlue = [](TCanvas& canvas) {
        canvas.Pen()->SetStyle(psClear);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clBlue);
        canvas.FillRect(TRect(0, 0, 200, 100));
    };
    const auto allBlue = [&](const QImage& image) {
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                if (image.pixel(x, y) != blue)
                    return false;
        return true;
    };
    for (const auto& [what, emf] : StateLeavingPictures()) {
        SCOPED_TRACE(what);
        QImage image = WhiteImage(200, 100);
        {
            QPainter painter(&image);
            TPainterCanvas canvas(&painter, 96, 96);
            canvas.Pen()->SetColor(clGreen);
            const int levels = canvas.SavedLevels();
            PlayMetafile(canvas, emf, TRect(20, 10, 120, 60));
            EXPECT_FALSE(canvas.InPath());
            EXPECT_EQ(canvas.SavedLevels(), levels);
            EXPECT_FALSE(canvas.HasClip());
            EXPECT_TRUE(canvas.DeviceTransform().isIdentity());
            EXPECT_EQ(canvas.Pen()->Color(), clGreen);
            fillBlue(canvas);
        }
        EXPECT_TRUE(allBlue(image));

        TMetafile page;
        page.SetWidth(200);
        page.SetHeight(100);
        {
            TMetafileCanvas canvas(&page, 96, 96);
            PlayMetafile(canvas, emf, TRect(20, 10, 120, 60));
            fillBlue(canvas);
        }
        EXPECT_TRUE(allBlue(PlayInto(page.Data(), TRect(0, 0, 200, 100), 200, 100)));
    }
}

// A path open when the state was saved is open again after the restore,
// with what it held then.
TEST(MetafilePicture, RestoringAStateGivesBackItsPath)
{
    QImage image = WhiteImage(100, 100);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        canvas.Pen()->SetStyle(psClear);
        canvas.Brush()->SetColor(clRed);
        canvas.BeginPath();
        canvas.Rectangle(10, 10, 50, 50);
        const int level = canvas.SaveDC();
        canvas.AbortPath();
        canvas.BeginPath();
        canvas.Rectangle(60, 60, 90, 90);
        canvas.RestoreDC(level);
        EXPECT_TRUE(canvas.InPath());
        canvas.FillPath();
    }
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(75, 75), kWhite);
}

// A figure of lines begun before a saved state is one figure again after
// the restore (not loose segments), so it still fills and clips. Each case
// makes the restore hand the path back to the device; the triangle is
// filled red, by a fill record or through the clip path it becomes.
TEST(MetafilePicture, AFigureOfLinesOutlivesARestoredState)
{
    struct TCase
    {
        const char* What;
        std::function<void(TUemfWriter&)> BeforePath;
        std::function<void(TUemfWriter&)> WhileSaved;
        std::function<void(TUemfWriter&)> Finish;
        bool ClosedBeforeTheSave = false;
    };
    const auto nothing = [](TUemfWriter&) {};
    const auto fill = [](TUemfWriter& w) { w.Add(U_EMRFILLPATH_set(R(0, 0, 499, 249))); };
    const auto clipRegion = [](TUemfWriter& w) {
        PU_RGNDATA region = Region({R(0, 0, 500, 250)});
        w.Add(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, region));
        free(region);
    };
    const auto clipInside = [](TUemfWriter& w) { w.Add(U_EMRINTERSECTCLIPRECT_set(R(300, 0, 500, 250))); };
    const std::vector<TCase> cases = {
        {"the clipping changed while saved", clipRegion, clipInside, fill},
        {"closed, then the clipping changed while saved", clipRegion, clipInside, fill, true},
        {"a line added while saved", nothing, [](TUemfWriter& w) { w.Add(U_EMRLINETO_set(point32_set(450, 240))); },
         fill},
        {"stroked and filled", clipRegion, clipInside,
         [](TUemfWriter& w) { w.Add(U_EMRSTROKEANDFILLPATH_set(R(0, 0, 499, 249))); }},
        {"selected as the clipping", clipRegion, clipInside,
         [](TUemfWriter& w) {
             w.Add(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
             w.Add(U_EMRRECTANGLE_set(R(0, 0, 500, 250)));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TUemfWriter w;
        w.Select(U_NULL_PEN);
        w.Select(w.Brush(kRed));
        c.BeforePath(w);
        w.Add(U_EMRBEGINPATH_set());
        w.Add(U_EMRMOVETOEX_set(point32_set(50, 20)));
        w.Add(U_EMRLINETO_set(point32_set(250, 20)));
        w.Add(U_EMRLINETO_set(point32_set(50, 220)));
        if (c.ClosedBeforeTheSave)
            w.Add(U_EMRCLOSEFIGURE_set());
        w.Add(U_EMRSAVEDC_set());
        c.WhileSaved(w);
        w.Add(U_EMRRESTOREDC_set(-1));
        if (!c.ClosedBeforeTheSave)
            w.Add(U_EMRCLOSEFIGURE_set());
        w.Add(U_EMRENDPATH_set());
        c.Finish(w);
        const QByteArray emf = w.Finish();

        // Drawn straight away, and recorded into a page that is replayed.
        TMetafile page;
        page.SetWidth(500);
        page.SetHeight(250);
        {
            TMetafileCanvas canvas(&page, 96, 96);
            PlayMetafile(canvas, emf, TRect(0, 0, 500, 250));
        }
        const std::pair<const char*, QImage> images[] = {{"painter", PlayInto(emf)},
                                                         {"recorded page", PlayInto(page.Data())}};
        for (const auto& [where, image] : images) {
            SCOPED_TRACE(where);
            EXPECT_TRUE(Near(image.pixel(100, 70), qRgb(255, 0, 0))) << Hex(image.pixel(100, 70));
            EXPECT_TRUE(Near(image.pixel(60, 200), qRgb(255, 0, 0))) << Hex(image.pixel(60, 200));
            EXPECT_EQ(image.pixel(240, 200), kWhite);
            EXPECT_EQ(image.pixel(400, 200), kWhite);
        }
    }
}

// A curved figure given back to the device after a restore stays curves
// (not a polygon of its flattened outline), and fills as before.
TEST(MetafilePicture, ACurvedFigureComesBackAsCurves)
{
    TMetafile page;
    page.SetWidth(100);
    page.SetHeight(100);
    {
        TMetafileCanvas recorder(&page, 96, 96);
        recorder.SelectClipRegion({TRect(0, 0, 100, 100)}, RGN_COPY);
        recorder.BeginPath();
        recorder.Ellipse(10, 10, 90, 90);
        recorder.SaveDC();
        recorder.IntersectClipRect(TRect(0, 0, 50, 50));
        recorder.RestoreDC(-1);
        recorder.EndPath();
        recorder.Pen()->SetStyle(psClear);
        recorder.Brush()->SetColor(clRed);
        recorder.FillPath();
    }
    // What the device was given after the restore began the path again.
    QList<uint32_t> resent;
    TEmfReader reader(page.Data());
    TEmfRecord rec;
    while (reader.Next(rec)) {
        if (rec.Type == EMR_BEGINPATH)
            resent.clear();
        else
            resent << rec.Type;
    }
    EXPECT_TRUE(resent.contains(EMR_POLYBEZIERTO16) || resent.contains(EMR_POLYBEZIERTO));
    EXPECT_FALSE(resent.contains(EMR_POLYGON16) || resent.contains(EMR_POLYGON));
    const QImage image = PlayInto(page.Data(), TRect(0, 0, 100, 100), 100, 100);
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(15, 15), kWhite);
}

// The frame of a region runs along its outline only: not between its own
// rectangles, where they overlap or touch, and around corners that only
// meet. It looks as the outline of the merged shape drawn as one polyline.
TEST(MetafilePicture, ARegionsFrameRunsAlongItsOutline)
{
    struct TCase
    {
        const char* What;
        std::vector<U_RECTL> Rects;
        int Stroke;
        // Pixels of the frame, and pixels it must leave blank.
        std::vector<QPoint> Inked, Blank;
    };
    const std::vector<TCase> cases = {
        {"an L of two rectangles", {R(100, 50, 200, 100), R(100, 100, 150, 150)}, 1,
         {QPoint(100, 75), QPoint(150, 50), QPoint(175, 100), QPoint(150, 125), QPoint(125, 150)},
         {QPoint(125, 100), QPoint(140, 100), QPoint(125, 75), QPoint(175, 125)}},
        {"overlapping, right to left and out of order", {R(80, 220, 20, 160), R(50, 190, 120, 240)}, 1,
         {QPoint(20, 200), QPoint(120, 220), QPoint(100, 190), QPoint(80, 170)},
         {QPoint(70, 190), QPoint(80, 200), QPoint(50, 200), QPoint(60, 230)}},
        {"corners that meet", {R(300, 50, 350, 100), R(350, 100, 400, 150)}, 1,
         {QPoint(300, 75), QPoint(325, 100), QPoint(350, 75), QPoint(375, 100), QPoint(400, 125)},
         {QPoint(325, 75), QPoint(375, 125), QPoint(375, 75), QPoint(325, 125)}},
        {"a ring, with a wide pen", {R(250, 160, 450, 180), R(250, 180, 270, 230), R(430, 180, 450, 230),
                                     R(250, 230, 450, 245)}, 3,
         {QPoint(250, 200), QPoint(270, 200), QPoint(350, 180), QPoint(350, 230), QPoint(451, 200)},
         {QPoint(350, 205), QPoint(260, 200), QPoint(260, 230), QPoint(440, 180)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TUemfWriter w;
        const uint32_t brush = w.Brush(colorref3_set(0, 0, 0));
        PU_RGNDATA region = Region(c.Rects);
        w.Add(U_EMRFRAMERGN_set(R(0, 0, 499, 249), brush, sizel_set(c.Stroke, c.Stroke), region));
        free(region);
        QStringList problems;
        const QImage image = PlayInto(w.Finish(), TRect(0, 0, 500, 250), 500, 250, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        for (const QPoint& p : c.Inked)
            EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
        for (const QPoint& p : c.Blank)
            EXPECT_EQ(image.pixel(p), kWhite) << p.x() << "," << p.y();

        // The same as the merged shape's outline drawn as polylines.
        QImage expected = WhiteImage(500, 250);
        {
            QPainter painter(&expected);
            TPainterCanvas canvas(&painter, 96, 96);
            canvas.Pen()->SetWidth(c.Stroke);
            QPainterPath merged;
            merged.setFillRule(Qt::WindingFill);
            for (const U_RECTL& r : c.Rects)
                merged.addRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized());
            for (const QPolygonF& poly : merged.simplified().toSubpathPolygons()) {
                std::vector<TPoint> points;
                for (const QPointF& q : poly)
                    points.push_back(TPoint(int(std::lround(q.x())), int(std::lround(q.y()))));
                canvas.Polyline(points);
            }
        }
        int differ = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 500; ++x)
                differ += image.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

// ---- Windows metafiles ----------------------------------------------------------------------

namespace {

char* RawWmfRecord(uint16_t function, std::initializer_list<uint16_t> words)
{
    const uint32_t size = uint32_t(3 + words.size());
    auto* p = static_cast<uint16_t*>(malloc(2 * size));
    p[0] = uint16_t(size & 0xFFFF);
    p[1] = uint16_t(size >> 16);
    p[2] = function;
    int i = 3;
    for (uint16_t v : words)
        p[i++] = v;
    return reinterpret_cast<char*>(p);
}

U_RECT16 R16(int l, int t, int r, int b)
{
    return U_RECT16{int16_t(l), int16_t(t), int16_t(r), int16_t(b)};
}

// 2 x 1 inches at 1440 units per inch: the whole box grey, a red marker at
// (144, 72)-(576, 288), objects, a region, text and a bitmap.
QByteArray WindowsPicture(bool ownWindow)
{
    TUwmfWriter w;
    if (ownWindow) {
        w.Add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
        w.Add(U_WMRSETWINDOWORG_set(U_POINT16{-100, -100}));
        w.Add(U_WMRSETWINDOWEXT_set(U_POINT16{2880, 1440}));
    }
    const int o = ownWindow ? -100 : 0;
    uint32_t pen = 0, grey = 0, red = 0, font = 0, blue = 0;
    w.Add(wcreatepenindirect_set(&pen, w.Handles(), U_PEN_set(U_PS_NULL, 1, colorref3_set(0, 0, 0))));
    w.Add(wselectobject_set(pen, w.Handles()));
    w.Add(wcreatebrushindirect_set(&grey, w.Handles(), U_WLOGBRUSH_set(U_BS_SOLID, kGrey, 0)));
    w.Add(wselectobject_set(grey, w.Handles()));
    w.Add(U_WMRRECTANGLE_set(R16(o, o, o + 2880, o + 1440)));
    w.Add(U_WMRSAVEDC_set());
    w.Add(wcreatebrushindirect_set(&red, w.Handles(), U_WLOGBRUSH_set(U_BS_SOLID, kRed, 0)));
    w.Add(wselectobject_set(red, w.Handles()));
    w.Add(U_WMRRECTANGLE_set(R16(o + 144, o + 72, o + 576, o + 288)));
    w.Add(U_WMRRESTOREDC_set(-1));
    w.Add(wcreatebrushindirect_set(&blue, w.Handles(), U_WLOGBRUSH_set(U_BS_SOLID, colorref3_set(0, 0, 255), 0)));
    // Text in Arial.
    U_FONT* f = U_FONT_set(-200, 0, 0, 0, 400, 0, 0, 0, U_ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    w.Add(wcreatefontindirect_set(&font, w.Handles(), f));
    free(f);
    w.Add(wselectobject_set(font, w.Handles()));
    w.Add(U_WMRSETBKMODE_set(U_TRANSPARENT));
    w.Add(U_WMRTEXTOUT_set(U_POINT16{int16_t(o + 1000), int16_t(o + 500)}, const_cast<char*>("plain words")));
    int16_t dx[5] = {100, 100, 100, 100, 100};
    w.Add(U_WMREXTTEXTOUT_set(U_POINT16{int16_t(o + 1000), int16_t(o + 900)}, 5, 0, "extra", dx, R16(0, 0, 0, 0)));
    // A blue region filled at the right-hand end, its record as Windows
    // writes it (libuemf's region layout lacks the two-word object count).
    // Slots: pen 0, grey 1, red 2, blue 3, font 4, the region 5.
    w.Add(RawWmfRecord(0x06FF, {0, 6, 0, 0, 32, 1, 1, uint16_t(o + 2400), uint16_t(o + 1000), uint16_t(o + 2800),
                                uint16_t(o + 1400), 2, uint16_t(o + 1000), uint16_t(o + 1400), uint16_t(o + 2400),
                                uint16_t(o + 2800), 2}));
    w.Add(U_WMRFILLREGION_set(5, 3));
    return w.Finish();
}

} // namespace

TEST(WindowsMetafile, ConvertsAndDrawsInPlace)
{
    for (bool ownWindow : {false, true}) {
        SCOPED_TRACE(ownWindow ? "own window" : "the picture box as window");
        const QByteArray wmf = WindowsPicture(ownWindow);
        ASSERT_TRUE(IsPlaceableWmf(wmf));
        QStringList problems;
        const QByteArray emf = ConvertWmfToEmf(wmf, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        const TEmfReader header(emf);
        // 2 x 1 inches.
        EXPECT_NEAR(header.Frame().Right, 5080, 2);
        EXPECT_NEAR(header.Frame().Bottom, 2540, 2);

        // Into 400 x 200: 5 units per pixel... 7.2 units per pixel.
        const QImage image = PlayInto(emf, TRect(50, 40, 450, 240), 500, 300);
        EXPECT_EQ(image.pixel(46, 36), kWhite);
        EXPECT_TRUE(Near(image.pixel(53, 43), qRgb(160, 160, 160))) << Hex(image.pixel(53, 43));
        EXPECT_TRUE(Near(image.pixel(446, 150), qRgb(160, 160, 160))) << Hex(image.pixel(446, 150));
        EXPECT_TRUE(Near(image.pixel(50 + 22, 40 + 12), qRgb(255, 0, 0))) << Hex(image.pixel(72, 52));
        EXPECT_TRUE(Near(image.pixel(50 + 78, 40 + 38), qRgb(255, 0, 0))) << Hex(image.pixel(128, 78));
        EXPECT_TRUE(Near(image.pixel(50 + 84, 40 + 44), qRgb(160, 160, 160)));
        EXPECT_TRUE(Near(image.pixel(50 + 360, 40 + 170), qRgb(0, 0, 255))) << Hex(image.pixel(410, 210));
        EXPECT_EQ(TextsOf(emf), QStringList({QStringLiteral("plain words"), QStringLiteral("extra")}));
    }
}

TEST(WindowsMetafile, BrokenDataKeepsWhatCameBeforeAndBrokenHeadersRaise)
{
    const QByteArray wmf = WindowsPicture(false);
    // Cut inside the text records.
    const QByteArray cut = wmf.left(wmf.indexOf("plain words") + 3);
    QStringList problems;
    const QByteArray emf = ConvertWmfToEmf(cut, &problems);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("runs past the data")) << problems[0].toStdString();
    const QImage image = PlayInto(emf, TRect(0, 0, 400, 200), 400, 200);
    EXPECT_TRUE(Near(image.pixel(30, 15), qRgb(255, 0, 0)));
    EXPECT_TRUE(TextsOf(emf).isEmpty());

    QByteArray noBox = wmf;
    std::memset(noBox.data() + 6, 0, 8);
    EXPECT_THROW(ConvertWmfToEmf(noBox), EInvalidGraphic);
    EXPECT_THROW(ConvertWmfToEmf(wmf.left(30)), EInvalidGraphic);
}

// A Windows metafile of hundreds of thousands of SAVEDC records converts to a
// bounded depth of saved states, said once; its RESTOREDC records, relative
// or absolute, count the ignored states too and land on the state kept they
// name, the window origin with it.
TEST(WindowsMetafile, SavedStatesAreKeptToABoundedDepth)
{
    constexpr int kKept = 4096, kIgnored = 20000;
    TUwmfWriter w;
    const auto brush = [&](U_COLORREF color) {
        uint32_t handle = 0;
        w.Add(wcreatebrushindirect_set(&handle, w.Handles(), U_WLOGBRUSH_set(U_BS_SOLID, color, 0)));
        w.Add(wselectobject_set(handle, w.Handles()));
    };
    // A band 480 units (50 pixels) wide, shifted right by the window origin.
    const auto band = [&] {
        w.Add(U_WMROFFSETWINDOWORG_set(U_POINT16{0, 0}));
        w.Add(U_WMRRECTANGLE_set(R16(0, 0, 480, 1440)));
    };
    uint32_t pen = 0;
    w.Add(wcreatepenindirect_set(&pen, w.Handles(), U_PEN_set(U_PS_NULL, 1, colorref3_set(0, 0, 0))));
    w.Add(wselectobject_set(pen, w.Handles()));
    brush(colorref3_set(0, 0, 0));
    w.Add(U_WMRSAVEDC_set());
    brush(kGrey);
    w.Add(U_WMRSETWINDOWORG_set(U_POINT16{-1440, 0}));
    for (int i = 1; i < kKept + kIgnored; ++i)
        w.Add(U_WMRSAVEDC_set());
    brush(kRed);
    w.Add(U_WMRSETWINDOWORG_set(U_POINT16{-960, 0}));
    w.Add(U_WMRRESTOREDC_set(int16_t(-30000)));   // deeper than saved: nothing changes
    band();                                        // red at 100..150
    w.Add(U_WMRRESTOREDC_set(int16_t(-(kIgnored + 1))));
    band();                                        // the last state kept: grey at 150..200
    w.Add(U_WMRRESTOREDC_set(1));
    band();                                        // the first state: black at 0..50

    QStringList problems;
    const QByteArray emf = ConvertWmfToEmf(w.Finish(), &problems);
    EXPECT_EQ(problems, QStringList{QStringLiteral("Saved states deeper than 4096 were ignored")});
    EXPECT_LT(emf.size(), 64 * 1024) << "the ignored states are left out";
    const QImage image = PlayInto(emf, TRect(0, 0, 300, 150), 300, 150);
    EXPECT_EQ(image.pixel(25, 75), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(75, 75), kWhite);
    EXPECT_EQ(image.pixel(125, 75), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(175, 75), qRgb(160, 160, 160));
}

// A picture holding a Windows metafile: its size from the picture box, and
// drawn through the conversion.
TEST(WindowsMetafile, PicturesHoldingThemDrawAsVectors)
{
    TPicture picture;
    picture.LoadFromBytes(WindowsPicture(false));
    EXPECT_EQ(picture.GraphicClassName(), "TMetafile");
    const TSize size = PictureSize(picture);
    EXPECT_EQ(size.cx, 192);
    EXPECT_EQ(size.cy, 96);
    TMetafile page;
    page.SetWidth(400);
    page.SetHeight(200);
    {
        TMetafileCanvas canvas(&page, 96, 96);
        EXPECT_TRUE(StretchDrawPicture(canvas, TRect(0, 0, 400, 200), picture).isEmpty());
    }
    int bitmaps = 0, texts = 0;
    TEmfReader r(page.Data());
    TEmfRecord rec;
    while (r.Next(rec)) {
        bitmaps += rec.Type == EMR_STRETCHDIBITS;
        texts += rec.Type == EMR_EXTTEXTOUTW;
    }
    EXPECT_EQ(bitmaps, 0);
    EXPECT_EQ(texts, 2);
}

// ---- raster pictures ------------------------------------------------------------------------

// Every raster format a picture may hold is recognised by its content and
// drawn as a bitmap of its own size.
TEST(PictureFiles, EveryRasterFormatDrawsAsABitmap)
{
    QImage source(6, 4, QImage::Format_RGB32);
    source.fill(qRgb(220, 20, 20));
    const auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(source.save(&buffer, format)) << format;
        return bytes;
    };
    // A red pixel as GIF (Qt reads GIF but does not write it).
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xdc\x14\x14\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                         "\x00\x00\x02\x02\x44\x01\x00;",
                         35);
    struct Case
    {
        QByteArray Bytes;
        const char* Class;
        TSize Size;
    };
    const Case cases[] = {
        {encoded("BMP"), "TBitmap", {6, 4}},        {encoded("JPEG"), "TJPEGImage", {6, 4}},
        {encoded("PNG"), "TPNGObject", {6, 4}},     {encoded("ICO"), "TIcon", {6, 4}},
        {encoded("TIFF"), "TTIFFImage", {6, 4}},    {gif, "TGIFImage", {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Class);
        TPicture picture;
        picture.LoadFromBytes(c.Bytes);
        EXPECT_EQ(picture.GraphicClassName(), c.Class);
        EXPECT_EQ(PictureSize(picture), c.Size);
        QImage image = WhiteImage(40, 40);
        {
            QPainter painter(&image);
            TPainterCanvas canvas(&painter, 96, 96);
            EXPECT_TRUE(StretchDrawPicture(canvas, TRect(10, 10, 30, 30), picture).isEmpty());
        }
        EXPECT_TRUE(Near(image.pixel(20, 20), qRgb(220, 20, 20))) << Hex(image.pixel(20, 20));
        EXPECT_EQ(image.pixel(5, 5), kWhite);
    }
    // Bytes of no known format are refused; a broken PNG draws nothing.
    TPicture unknown;
    EXPECT_THROW(unknown.LoadFromBytes("plain text"), EInvalidGraphic);
    TPicture broken;
    broken.LoadFromBytes(encoded("PNG").left(30));
    EXPECT_EQ(PictureSize(broken), TSize());
}

// A picture of hundreds of thousands of SAVEDC records keeps a bounded depth
// of saved states: memory stays flat, the play says once that it ignored the
// deeper ones, and the RESTOREDC records that return from them lead back to
// the states kept.
TEST(MetafilePicture, SavedStatesAreKeptToABoundedDepth)
{
    constexpr int kSaves = 600000;
    TEmfWriter w;
    const auto stockBrush = [&](uint32_t stock) { TEmfWriter::Put32(w.Begin(EMR_SELECTOBJECT, 12) + 8, stock); };
    stockBrush(0x80000004);   // black
    for (int i = 0; i < kSaves; ++i)
        w.Begin(EMR_SAVEDC, 8);
    stockBrush(0x80000000);   // white
    for (int i = 0; i < kSaves; ++i)
        TEmfWriter::PutI32(w.Begin(EMR_RESTOREDC, 12) + 8, -1);
    TEmfWriter::PutRect(w.Begin(EMR_RECTANGLE, 24) + 8, 0, 0, 100, 100);
    const QByteArray emf = w.Finish(TSize{100, 100}, 96, 96);

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QStringList problems;
    const QImage image = PlayInto(emf, TRect(0, 0, 100, 100), 100, 100, &problems);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
    EXPECT_EQ(problems.filter(QStringLiteral("Saved states deeper than")).size(), 1) << problems.join('|').toStdString();
    EXPECT_EQ(image.pixel(50, 50), qRgb(0, 0, 0)) << "the brush of the first state";
}

// RESTOREDC counts the ignored states too: one going back across them and
// into the states kept lands on the kept state it names, and one going back
// further than all that was saved changes nothing, as with states all kept.
TEST(MetafilePicture, RestoringAcrossIgnoredSavedStatesLandsOnTheStateKept)
{
    constexpr int kKept = 4096, kIgnored = 10;
    TEmfWriter w;
    const auto brush = [&](uint32_t stock) { TEmfWriter::Put32(w.Begin(EMR_SELECTOBJECT, 12) + 8, stock); };
    const auto restore = [&](int relative) { TEmfWriter::PutI32(w.Begin(EMR_RESTOREDC, 12) + 8, relative); };
    const auto rect = [&](int left, int right) { TEmfWriter::PutRect(w.Begin(EMR_RECTANGLE, 24) + 8, left, 0, right, 100); };
    brush(0x80000004);   // black
    w.Begin(EMR_SAVEDC, 8);
    brush(0x80000002);   // grey
    for (int i = 1; i < kKept + kIgnored; ++i)
        w.Begin(EMR_SAVEDC, 8);
    brush(0x80000000);   // white
    restore(-(kKept + kIgnored + 1));   // deeper than saved: nothing changes
    rect(0, 30);
    restore(-(kIgnored + 1));           // the last state kept: grey
    rect(30, 60);
    restore(-(kKept - 1));              // the first state: black
    rect(60, 100);
    const QByteArray emf = w.Finish(TSize{100, 100}, 96, 96);

    QStringList problems;
    const QImage image = PlayInto(emf, TRect(0, 0, 100, 100), 100, 100, &problems);
    EXPECT_EQ(image.pixel(15, 50), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(45, 50), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(80, 50), qRgb(0, 0, 0));
    EXPECT_EQ(problems, QStringList{QStringLiteral("Saved states deeper than 4096 were ignored")});
}
