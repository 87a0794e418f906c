// Pictures that place their drawing through the world transform: set,
// modified in each mode, kept and given back by saved states, composed with
// the window and viewport mapping, and applied to every kind of record
// (shapes, paths, text, bitmaps and pattern blits).

#include "platform/emf/EmfPlayer.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "tests/platform/emf/DrawingScene.h"
#include "tests/platform/emf/MetafileWriters.h"

#include <QPainter>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace lm::test;

namespace worldpic {

const QRgb kPaper = qRgb(255, 255, 255);
const U_COLORREF kRedRef = colorref3_set(255, 0, 0);
const U_COLORREF kBlueRef = colorref3_set(0, 0, 255);
const U_COLORREF kGreenRef = colorref3_set(0, 160, 0);
const U_COLORREF kGreyRef = colorref3_set(160, 160, 160);

// The writer's frame is 500 x 250 reference pixels: one image pixel each.
// Recorded: the picture drawn on a page as reports record it, and the page
// played as the preview plays it.
QImage Played(const QByteArray& emf, bool recorded = false)
{
    QByteArray shown = emf;
    if (recorded) {
        TMetafile page;
        page.SetWidth(500);
        page.SetHeight(250);
        {
            TMetafileCanvas canvas(&page, 96, 96);
            PlayMetafile(canvas, emf, TRect(0, 0, 500, 250));
        }
        shown = page.Data();
    }
    QImage image = WhiteImage(500, 250);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    PlayMetafile(canvas, shown, TRect(0, 0, 500, 250));
    return image;
}

bool Dark(QRgb c)
{
    return qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110;
}

// Dark (text) pixels inside the rectangle, and outside it.
int DarkInside(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Dark(image.pixel(x, y));
    return n;
}

int DarkOutside(const QImage& image, const std::vector<QRect>& allowed)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            bool inside = false;
            for (const QRect& r : allowed)
                inside = inside || r.contains(x, y);
            n += !inside && Dark(image.pixel(x, y));
        }
    return n;
}

U_XFORM Translation(float dx, float dy)
{
    return xform_set(1, 0, 0, 1, dx, dy);
}

U_XFORM Scaling(float s)
{
    return xform_set(s, 0, 0, s, 0, 0);
}

// A box built as a path (a figure closed by CLOSEFIGURE) and filled.
void FilledPathBox(TUemfWriter& w, int l, int t, int r, int b)
{
    w.Add(U_EMRBEGINPATH_set());
    w.Add(U_EMRMOVETOEX_set(point32_set(l, t)));
    const U_POINT16 corners[3]
        = {{int16_t(r), int16_t(t)}, {int16_t(r), int16_t(b)}, {int16_t(l), int16_t(b)}};
    w.Add(U_EMRPOLYLINETO16_set(U_RECTL {l, t, r, b}, 3, corners));
    w.Add(U_EMRCLOSEFIGURE_set());
    w.Add(U_EMRENDPATH_set());
    w.Add(U_EMRFILLPATH_set(U_RECTL {l, t, r, b}));
}

// A font of the given cell height, created and selected.
void SelectArialCell(TUemfWriter& w, int height)
{
    uint16_t face[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
    U_LOGFONT lf = logfont_set(-height, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
        U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
    uint32_t handle = 0;
    w.Add(extcreatefontindirectw_set(&handle, w.Handles(), reinterpret_cast<const char*>(&lf), nullptr));
    w.Select(handle);
}

// "WW" at a reference point (top left of the cell), with its advances.
void TwoWs(TUemfWriter& w, int x, int y, int advance)
{
    uint16_t text[2] = {'W', 'W'};
    uint32_t dx[2] = {uint32_t(advance), uint32_t(advance)};
    char* emrText = emrtext_set(point32_set(x, y), 2, 2, text, U_ETO_NONE, U_RECTL {0, 0, -1, -1}, dx);
    w.Add(U_EMREXTTEXTOUTW_set(
        U_RECTL {0, 0, -1, -1}, U_GM_ADVANCED, 1, 1, reinterpret_cast<PU_EMRTEXT>(emrText)));
    free(emrText);
}

struct TProbe
{
    const char* What;
    int X, Y;
    QRgb Expected;
};

void ExpectProbes(const QImage& image, std::initializer_list<TProbe> probes)
{
    for (const TProbe& p : probes)
        EXPECT_TRUE(Near(image.pixel(p.X, p.Y), p.Expected))
            << p.What << " at " << p.X << "," << p.Y << ": " << Hex(image.pixel(p.X, p.Y));
}

// A diagram as drawing programs write it: each shape in a saved state that
// moves it into place, a nested state that scales inside the moved one, the
// boxes filled paths with their labels inside.
TEST(PictureWorldTransform, ADiagramOfSavedStatesDrawsEachShapeInPlace)
{
    TUemfWriter w;
    w.Select(U_NULL_PEN);
    w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    w.Add(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0)));
    SelectArialCell(w, 30);

    // The first box at (40, 40)-(200, 140) with its label.
    w.Add(U_EMRSAVEDC_set());
    w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(40, 40), U_MWT_LEFTMULTIPLY));
    w.Select(w.Brush(kRedRef));
    FilledPathBox(w, 0, 0, 160, 100);
    TwoWs(w, 20, 30, 30);
    w.Add(U_EMRRESTOREDC_set(-1));

    // The second box at (260, 40)-(420, 140), drawn at half size inside a
    // state moved to its corner; a green marker below it in the moved state.
    w.Add(U_EMRSAVEDC_set());
    w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(260, 40), U_MWT_LEFTMULTIPLY));
    w.Add(U_EMRSAVEDC_set());
    w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Scaling(0.5F), U_MWT_LEFTMULTIPLY));
    w.Select(w.Brush(kBlueRef));
    FilledPathBox(w, 0, 0, 320, 200);
    w.Add(U_EMRSETTEXTCOLOR_set(colorref3_set(255, 255, 255)));
    TwoWs(w, 40, 60, 60);
    w.Add(U_EMRRESTOREDC_set(-1));
    w.Select(w.Brush(kGreenRef));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {0, 120, 40, 150}));
    w.Add(U_EMRRESTOREDC_set(-1));

    // Back at the picture's own placement.
    w.Select(w.Brush(kGreyRef));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {0, 200, 40, 240}));

    const QByteArray emf = w.Finish();
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "through a recorded page" : "drawn directly");
        const QImage image = Played(emf, recorded);
        ExpectProbes(image,
            {
                {"first box", 50, 50, qRgb(255, 0, 0)},
                {"first box", 195, 135, qRgb(255, 0, 0)},
                {"left of the first box", 35, 90, kPaper},
                {"below the first box", 120, 146, kPaper},
                {"second box", 265, 45, qRgb(0, 0, 255)},
                {"second box", 415, 135, qRgb(0, 0, 255)},
                {"right of the second box", 426, 90, kPaper},
                {"below the second box", 400, 160, kPaper},
                {"marker in the moved state", 280, 175, qRgb(0, 160, 0)},
                {"marker in the picture's state", 20, 220, qRgb(160, 160, 160)},
            });
        // The first label (black) lies inside the first box, the second (white)
        // inside the second: no dark pixels outside the first box, and some
        // white ones inside the second.
        EXPECT_GT(DarkInside(image, QRect(60, 70, 90, 40)), 20);
        EXPECT_EQ(DarkOutside(image, {QRect(40, 40, 160, 100)}), 0);
        int whiteInSecond = 0;
        for (int y = 70; y < 110; ++y)
            for (int x = 280; x < 360; ++x)
                whiteInSecond += Near(image.pixel(x, y), kPaper, 60);
        EXPECT_GT(whiteInSecond, 20);
    }
}

// One way of setting the world transform: the records, and where the red
// square drawn at (10, 10)-(30, 30) after them lands on the device.
struct TWorldCase
{
    const char* Name;
    std::function<void(TUemfWriter&)> Records;
    QRect Expected; // device pixels, right and bottom excluded
};

std::vector<TWorldCase> WorldCases()
{
    const auto doubled = [](TUemfWriter& w) { w.Add(U_EMRSETWORLDTRANSFORM_set(Scaling(2))); };
    return {
        {"set", [](TUemfWriter& w) { w.Add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 15, 5))); },
            QRect(QPoint(35, 25), QPoint(74, 64))},
        {"modified to the identity",
            [=](TUemfWriter& w) {
                doubled(w);
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(20, 10), U_MWT_IDENTITY));
            },
            QRect(QPoint(10, 10), QPoint(29, 29))},
        {"multiplied on the left (moved, then doubled)",
            [=](TUemfWriter& w) {
                doubled(w);
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(20, 10), U_MWT_LEFTMULTIPLY));
            },
            QRect(QPoint(60, 40), QPoint(99, 79))},
        {"multiplied on the right (doubled, then moved)",
            [=](TUemfWriter& w) {
                doubled(w);
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(20, 10), U_MWT_RIGHTMULTIPLY));
            },
            QRect(QPoint(40, 30), QPoint(79, 69))},
        {"set by a modification",
            [=](TUemfWriter& w) {
                doubled(w);
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(20, 10), 4));
            },
            QRect(QPoint(30, 20), QPoint(49, 39))},
        {"a quarter turn multiplied on the left",
            [](TUemfWriter& w) {
                w.Add(U_EMRSETWORLDTRANSFORM_set(Translation(200, 100)));
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(0, 1, -1, 0, 0, 0), U_MWT_LEFTMULTIPLY));
            },
            QRect(QPoint(170, 110), QPoint(189, 129))},
        {"given back by a restore, then multiplied on the right",
            [=](TUemfWriter& w) {
                doubled(w);
                w.Add(U_EMRSAVEDC_set());
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(100, 100), U_MWT_LEFTMULTIPLY));
                w.Add(U_EMRRESTOREDC_set(-1));
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(20, 10), U_MWT_RIGHTMULTIPLY));
            },
            QRect(QPoint(40, 30), QPoint(79, 69))},
        {"two states given back at once",
            [=](TUemfWriter& w) {
                w.Add(U_EMRSAVEDC_set());
                doubled(w);
                w.Add(U_EMRSAVEDC_set());
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(100, 100), U_MWT_LEFTMULTIPLY));
                w.Add(U_EMRRESTOREDC_set(-2));
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(20, 10), U_MWT_LEFTMULTIPLY));
            },
            QRect(QPoint(30, 20), QPoint(49, 39))},
        // The world transform comes first, then the window and viewport:
        // ((2p + (20, 10)) - (20, 0)) / 2 + (50, 0).
        {"composed with the window and viewport",
            [=](TUemfWriter& w) {
                w.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
                w.Add(U_EMRSETWINDOWEXTEX_set(sizel_set(200, 200)));
                w.Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
                w.Add(U_EMRSETWINDOWORGEX_set(point32_set(20, 0)));
                w.Add(U_EMRSETVIEWPORTORGEX_set(point32_set(50, 0)));
                doubled(w);
                w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Translation(20, 10), U_MWT_RIGHTMULTIPLY));
            },
            QRect(QPoint(60, 15), QPoint(79, 34))},
    };
}

TEST(PictureWorldTransform, EveryWayOfSettingItPlacesTheShape)
{
    for (const TWorldCase& c : WorldCases()) {
        SCOPED_TRACE(c.Name);
        TUemfWriter w;
        w.Select(U_NULL_PEN);
        c.Records(w);
        w.Select(w.Brush(kRedRef));
        w.Add(U_EMRRECTANGLE_set(U_RECTL {10, 10, 30, 30}));
        const QImage image = Played(w.Finish());
        const QRect& e = c.Expected;
        ExpectProbes(image,
            {
                {"inside, top left", e.left() + 2, e.top() + 2, qRgb(255, 0, 0)},
                {"inside, bottom right", e.right() - 2, e.bottom() - 2, qRgb(255, 0, 0)},
                {"outside, top left", e.left() - 3, e.top() - 3, kPaper},
                {"outside, bottom right", e.right() + 4, e.bottom() + 4, kPaper},
            });
    }
}

// Paths, text, bitmaps and pattern blits follow a doubling and moving
// transform, and a turned one.
TEST(PictureWorldTransform, PathsTextAndBitmapsFollowIt)
{
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "a quarter turn" : "doubled and moved");
        // Doubled and moved by (20, 20); turned: a quarter turn (x, y) ->
        // (-y, x) moved by (480, 20).
        const U_XFORM world = turned ? xform_set(0, 1, -1, 0, 480, 20) : xform_set(2, 0, 0, 2, 20, 20);
        const auto at
            = [&](int x, int y) { return turned ? QPoint(480 - y, 20 + x) : QPoint(20 + 2 * x, 20 + 2 * y); };
        TUemfWriter w;
        w.Select(U_NULL_PEN);
        w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
        w.Add(U_EMRSETWORLDTRANSFORM_set(world));
        // A filled path: (0, 0)-(40, 30).
        w.Select(w.Brush(kRedRef));
        FilledPathBox(w, 0, 0, 40, 30);
        // A bitmap of 2 x 2 green pixels: (50, 0)-(90, 30).
        {
            U_RGBQUAD px[4] = {rgbquad_set(0, 160, 0, 0), rgbquad_set(0, 160, 0, 0),
                rgbquad_set(0, 160, 0, 0), rgbquad_set(0, 160, 0, 0)};
            PU_BITMAPINFO bmi
                = bitmapinfo_set(bitmapinfoheader_set(2, 2, 1, 32, U_BI_RGB, 0, 0, 0, 0, 0), nullptr);
            w.Add(U_EMRSTRETCHDIBITS_set(U_RECTL {0, 0, -1, -1}, point32_set(50, 0), point32_set(40, 30),
                point32_set(0, 0), point32_set(2, 2), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, sizeof(px),
                reinterpret_cast<char*>(px)));
            free(bmi);
        }
        // A pattern blit with a blue brush: (100, 0)-(140, 30).
        w.Select(w.Brush(kBlueRef));
        w.Add(U_EMRBITBLT_set(U_RECTL {0, 0, -1, -1}, point32_set(100, 0), point32_set(40, 30),
            point32_set(0, 0), xform_set(1, 0, 0, 1, 0, 0), colorref3_set(255, 255, 255), U_DIB_RGB_COLORS,
            U_PATCOPY, nullptr, 0, nullptr));
        // A bitmap copied one to one: orange, (150, 0)-(190, 30).
        {
            std::vector<U_RGBQUAD> px(40 * 30, rgbquad_set(255, 140, 0, 0));
            PU_BITMAPINFO bmi
                = bitmapinfo_set(bitmapinfoheader_set(40, 30, 1, 32, U_BI_RGB, 0, 0, 0, 0, 0), nullptr);
            w.Add(U_EMRBITBLT_set(U_RECTL {0, 0, -1, -1}, point32_set(150, 0), point32_set(40, 30),
                point32_set(0, 0), xform_set(1, 0, 0, 1, 0, 0), colorref3_set(255, 255, 255),
                U_DIB_RGB_COLORS, U_SRCCOPY, bmi, uint32_t(px.size() * sizeof(U_RGBQUAD)),
                reinterpret_cast<char*>(px.data())));
            free(bmi);
        }
        // Text below them: its cell from (0, 50), 20 high.
        SelectArialCell(w, 20);
        TwoWs(w, 0, 50, 20);
        const QImage image = Played(w.Finish());

        const auto centre = [&](int x, int y) { return at(x, y); };
        const QPoint path = centre(20, 15), bitmap = centre(70, 15), blit = centre(120, 15),
                     copied = centre(170, 15);
        ExpectProbes(image,
            {
                {"path", path.x(), path.y(), qRgb(255, 0, 0)},
                {"bitmap", bitmap.x(), bitmap.y(), qRgb(0, 160, 0)},
                {"blit", blit.x(), blit.y(), qRgb(0, 0, 255)},
                {"copied bitmap", copied.x(), copied.y(), qRgb(255, 140, 0)},
            });
        for (const QPoint& p : {centre(45, 15), centre(95, 15), centre(145, 15), centre(195, 15)})
            EXPECT_TRUE(Near(image.pixel(p), kPaper)) << "between the shapes at " << p.x() << "," << p.y();
        // The text lies in the transformed cell (0, 50)-(50, 75).
        const QRect cell = QRect(at(0, 50), at(50, 75)).normalized();
        EXPECT_GT(DarkInside(image, cell), 30);
        EXPECT_EQ(DarkOutside(image, {cell.adjusted(-2, -2, 2, 2)}), 0);
    }
}

// A writer that scales by 1/16 to place at sixteenths of a pixel and back
// by 16, in pairs around small shapes, some inside saved states.
TEST(PictureWorldTransform, SixteenthPairsKeepEveryPartAtItsSize)
{
    TUemfWriter w;
    w.Select(U_NULL_PEN);
    const auto sixteenth
        = [&] { w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Scaling(0.0625F), U_MWT_LEFTMULTIPLY)); };
    const auto sixteen = [&] { w.Add(U_EMRMODIFYWORLDTRANSFORM_set(Scaling(16), U_MWT_LEFTMULTIPLY)); };
    // Three small squares (20 x 20) in a row, each in sixteenths of a pixel.
    const int lefts[3] = {20, 60, 100};
    const U_COLORREF colors[3] = {kRedRef, kGreenRef, kBlueRef};
    for (int i = 0; i < 3; ++i) {
        w.Add(U_EMRSAVEDC_set());
        sixteenth();
        w.Select(w.Brush(colors[i]));
        w.Add(U_EMRRECTANGLE_set(U_RECTL {lefts[i] * 16, 20 * 16, (lefts[i] + 20) * 16, 40 * 16}));
        sixteen();
        w.Add(U_EMRRESTOREDC_set(-1));
    }
    // A state saved inside a pair, the pair closed after its restore.
    sixteenth();
    w.Add(U_EMRSAVEDC_set());
    sixteen();
    w.Select(w.Brush(kGreyRef));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {140, 20, 160, 40}));
    w.Add(U_EMRRESTOREDC_set(-1));
    w.Select(w.Brush(kRedRef));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {180 * 16, 20 * 16, 200 * 16, 40 * 16}));
    sixteen();
    w.Select(w.Brush(kGreenRef));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {220, 20, 240, 40}));

    const QImage image = Played(w.Finish());
    ExpectProbes(image,
        {
            {"first square", 30, 30, qRgb(255, 0, 0)},
            {"second square", 70, 30, qRgb(0, 160, 0)},
            {"third square", 110, 30, qRgb(0, 0, 255)},
            {"square in the saved state", 150, 30, qRgb(160, 160, 160)},
            {"square after the restore", 190, 30, qRgb(255, 0, 0)},
            {"square after the pair", 230, 30, qRgb(0, 160, 0)},
        });
    // Nothing larger than the squares: below and right of the row is paper.
    for (int y = 45; y < 250; y += 5)
        for (int x = 0; x < 500; x += 5)
            ASSERT_TRUE(Near(image.pixel(x, y), kPaper)) << x << "," << y;
    for (int x = 245; x < 500; x += 5)
        ASSERT_TRUE(Near(image.pixel(x, 30), kPaper)) << x << ",30";
}

// Under an eightfold transform a cosmetic pen stays one pixel wide, while a
// geometric pen of width 1 grows with the drawing.
TEST(PictureWorldTransform, ACosmeticPenKeepsOnePixel)
{
    TUemfWriter w;
    w.Add(U_EMRSETWORLDTRANSFORM_set(Scaling(8)));
    const auto line = [&](uint32_t type, int y) {
        uint32_t handle = 0;
        PU_EXTLOGPEN elp
            = extlogpen_set(type | U_PS_SOLID, 1, U_BS_SOLID, colorref3_set(0, 0, 0), 0, 0, nullptr);
        w.Add(extcreatepen_set(&handle, w.Handles(), nullptr, 0, nullptr, elp));
        free(elp);
        w.Select(handle);
        w.Add(U_EMRMOVETOEX_set(point32_set(2, y)));
        w.Add(U_EMRLINETO_set(point32_set(30, y)));
    };
    line(U_PS_COSMETIC, 5);
    line(U_PS_GEOMETRIC, 15);
    const QImage image = Played(w.Finish());
    const auto inkedRows = [&](int from, int to) {
        int n = 0;
        for (int y = from; y < to; ++y)
            n += Dark(image.pixel(100, y));
        return n;
    };
    EXPECT_GE(inkedRows(30, 50), 1);
    EXPECT_LE(inkedRows(30, 50), 2);
    EXPECT_GE(inkedRows(110, 130), 7);
}

} // namespace worldpic
