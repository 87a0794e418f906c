// Pictures whose records are partly damaged draw what they can: a record
// that cannot be read is skipped (and reported) while the records around it
// can still be found; broken record framing ends the picture cleanly.

#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/PainterCanvas.h"
#include "platform/emf/PictureDraw.h"
#include "platform/graphics/Graphics.h"
#include "tests/platform/emf/DrawingScene.h"
#include "tests/platform/emf/MetafileWriters.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace lm::test;

namespace damagedpic {

const QRgb kBlankPaper = qRgb(255, 255, 255);

struct TProbe
{
    int X, Y;
    QRgb Colour;
};

// The image has about these colours at these pixels.
void ExpectColours(const QImage& image, std::initializer_list<TProbe> probes)
{
    for (const TProbe& p : probes)
        EXPECT_TRUE(Near(image.pixel(p.X, p.Y), p.Colour))
            << p.X << "," << p.Y << ": " << Hex(image.pixel(p.X, p.Y));
}

// A damaged record and what else the picture needs for it.
struct TDamage
{
    const char* What;
    const char* RecordName;
    std::function<void(TUemfWriter&)> Add;
};

std::vector<TDamage> Damages()
{
    return {
        {"a rectangle whose record ends after two of its corners' values", "EMR_RECTANGLE",
            [](TUemfWriter& w) {
                w.Add(RawRecord(U_EMR_RECTANGLE, {0, 0}));
            }},
        {"a mapping mode record without its value", "EMR_SETMAPMODE",
            [](TUemfWriter& w) { w.Add(RawRecord(U_EMR_SETMAPMODE, {})); }},
        {"a world transform record cut short", "EMR_MODIFYWORLDTRANSFORM",
            [](TUemfWriter& w) {
                w.Add(RawRecord(U_EMR_MODIFYWORLDTRANSFORM, {0x3F000000, 0, 0}));
            }},
        {"a bitmap whose bits run past its record", "EMR_STRETCHDIBITS",
            [](TUemfWriter& w) {
                U_RGBQUAD px[4] = {};
                PU_BITMAPINFO bmi
                    = bitmapinfo_set(bitmapinfoheader_set(2, 2, 1, 32, U_BI_RGB, 0, 0, 0, 0, 0), nullptr);
                char* r = U_EMRSTRETCHDIBITS_set(U_RECTL {0, 0, -1, -1}, point32_set(0, 0),
                    point32_set(500, 250), point32_set(0, 0), point32_set(2, 2), U_DIB_RGB_COLORS, U_SRCCOPY,
                    bmi, sizeof(px), reinterpret_cast<char*>(px));
                free(bmi);
                const uint32_t huge = 1u << 20;
                std::memcpy(r + 60, &huge, 4); // cbBitsSrc
                w.Add(r);
            }},
        {"a polypolygon whose counts are more than its points", "EMR_POLYPOLYGON16",
            [](TUemfWriter& w) {
                const U_POINT16 pts[4] = {{0, 0}, {500, 0}, {500, 250}, {0, 250}};
                const uint32_t counts[2] = {3, 9};
                w.Add(U_EMRPOLYPOLYGON16_set(U_RECTL {0, 0, 500, 250}, 2, counts, 4, pts));
            }},
        {"a gradient whose rectangle names a vertex it lacks", "EMR_GRADIENTFILL",
            [](TUemfWriter& w) {
                U_TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {500, 250, 0, 0, 0, 0}};
                const uint32_t rect[2] = {0, 7};
                w.Add(U_EMRGRADIENTFILL_set(U_RECTL {0, 0, 500, 250}, 2, 1, U_GRADIENT_FILL_RECT_H, v, rect));
            }},
        {"a text whose characters lie past its record", "EMR_EXTTEXTOUTW",
            [](TUemfWriter& w) {
                uint16_t text[2] = {'W', 'W'};
                uint32_t dx[2] = {20, 20};
                char* t = emrtext_set(point32_set(0, 0), 2, 2, text, U_ETO_NONE, U_RECTL {0, 0, -1, -1}, dx);
                char* r = U_EMREXTTEXTOUTW_set(
                    U_RECTL {0, 0, -1, -1}, U_GM_ADVANCED, 1, 1, reinterpret_cast<PU_EMRTEXT>(t));
                free(t);
                const uint32_t far = 4000;
                std::memcpy(r + 48, &far, 4); // offString
                w.Add(r);
            }},
    };
}

// The damaged record first, a red square, the damaged record again inside a
// saved state and a path, a blue square after them.
QByteArray DamagedPicture(const TDamage& d)
{
    TUemfWriter w;
    w.Select(U_NULL_PEN);
    d.Add(w);
    w.Select(w.Brush(colorref3_set(255, 0, 0)));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {20, 20, 120, 120}));
    w.Add(U_EMRSAVEDC_set());
    w.Add(U_EMRBEGINPATH_set());
    d.Add(w);
    w.Add(U_EMRABORTPATH_set());
    w.Add(U_EMRRESTOREDC_set(-1));
    w.Select(w.Brush(colorref3_set(0, 0, 255)));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {200, 20, 300, 120}));
    return w.Finish();
}

QImage PlayedDamaged(const QByteArray& emf, QStringList* problems)
{
    QImage image = WhiteImage(500, 250);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    const int levels = canvas.SavedLevels();
    *problems = PlayMetafile(canvas, emf, TRect(0, 0, 500, 250));
    EXPECT_EQ(canvas.SavedLevels(), levels);
    EXPECT_FALSE(canvas.InPath());
    EXPECT_TRUE(canvas.DeviceTransform().isIdentity());
    // What is drawn after the picture shows.
    canvas.Pen()->SetStyle(psClear);
    canvas.Brush()->SetColor(clLime);
    canvas.FillRect(TRect(400, 200, 420, 220));
    return image;
}

TEST(PictureDamagedRecords, ARecordThatCannotBeReadIsSkippedAndTheRestDraws)
{
    for (const TDamage& d : Damages()) {
        SCOPED_TRACE(d.What);
        QStringList problems;
        const QImage image = PlayedDamaged(DamagedPicture(d), &problems);
        ExpectColours(image, {{70, 70, qRgb(255, 0, 0)},
                              {250, 70, qRgb(0, 0, 255)},
                              {160, 70, kBlankPaper},
                              {410, 210, qRgb(0, 255, 0)}});
        // Each damaged record is reported by name.
        ASSERT_EQ(problems.size(), 2) << problems.join('\n').toStdString();
        for (const QString& p : problems)
            EXPECT_TRUE(p.contains(QLatin1String(d.RecordName))) << p.toStdString();
    }
}

// A header that announces fewer handles than the picture creates: the
// objects are still made and selected, as other readers do.
TEST(PictureDamagedRecords, ObjectsBeyondTheAnnouncedHandlesStillDraw)
{
    TUemfWriter w;
    w.Select(U_NULL_PEN);
    w.Select(w.Brush(colorref3_set(255, 0, 0)));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {20, 20, 120, 120}));
    // Selecting an object never created, or an unknown stock object, and
    // deleting a stock object change nothing.
    w.Add(RawRecord(U_EMR_SELECTOBJECT, {0x7654}));
    w.Add(RawRecord(U_EMR_SELECTOBJECT, {0x80000040}));
    w.Add(RawRecord(U_EMR_DELETEOBJECT, {0x80000000}));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {130, 20, 180, 120}));
    w.Select(w.Brush(colorref3_set(0, 0, 255)));
    w.Add(U_EMRRECTANGLE_set(U_RECTL {200, 20, 300, 120}));
    QByteArray emf = w.Finish();
    const uint16_t announced = 1;
    std::memcpy(emf.data() + kEmfHeaderHandlesOffset, &announced, 2);

    QStringList problems;
    const QImage image = PlayedDamaged(emf, &problems);
    ExpectColours(image, {{70, 70, qRgb(255, 0, 0)}, {155, 70, qRgb(255, 0, 0)}, {250, 70, qRgb(0, 0, 255)}});
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// Broken framing (a size that is no record size, or one past the data) ends
// the picture: what came before stays, the canvas is as it was, and the
// break is reported.
TEST(PictureDamagedRecords, BrokenFramingEndsThePictureCleanly)
{
    struct TBreak
    {
        const char* What;
        uint32_t Size;
    };
    for (const TBreak& b : {TBreak {"a size below a record's head", 4}, TBreak {"a size of zero", 0},
             TBreak {"a size past the data", 0x10000}}) {
        SCOPED_TRACE(b.What);
        TUemfWriter w;
        w.Select(U_NULL_PEN);
        w.Select(w.Brush(colorref3_set(255, 0, 0)));
        w.Add(U_EMRRECTANGLE_set(U_RECTL {20, 20, 120, 120}));
        w.Add(U_EMRSAVEDC_set());
        w.Add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 0, 0)));
        w.Add(U_EMRBEGINPATH_set());
        w.Add(RawRecord(U_EMR_SETBKMODE, {U_TRANSPARENT})); // the record broken below
        w.Select(w.Brush(colorref3_set(0, 0, 255)));
        w.Add(U_EMRRECTANGLE_set(U_RECTL {200, 20, 300, 120}));
        QByteArray emf = w.Finish();
        const int at = emf.indexOf(QByteArray("\x12\x00\x00\x00\x0C\x00\x00\x00", 8));
        ASSERT_GT(at, 0);
        std::memcpy(emf.data() + at + 4, &b.Size, 4);

        QStringList problems;
        const QImage image = PlayedDamaged(emf, &problems);
        ExpectColours(image, {{70, 70, qRgb(255, 0, 0)}, {250, 70, kBlankPaper}, {410, 210, qRgb(0, 255, 0)}});
        ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
        EXPECT_TRUE(problems[0].contains("EMR_SETBKMODE")) << problems[0].toStdString();
    }
}

// A header whose picture frame is damaged (empty, or turned inside out):
// the bounds of what was drawn size and place the picture.
TEST(PictureDamagedRecords, ADamagedFrameGivesWayToTheBounds)
{
    for (const U_RECTL frame : {U_RECTL {0, 0, 0, 0}, U_RECTL {9999, 4999, 0, 0}}) {
        SCOPED_TRACE(frame.left == 0 ? "an empty frame" : "a frame inside out");
        TUemfWriter w;
        w.Select(U_NULL_PEN);
        w.Select(w.Brush(colorref3_set(160, 160, 160)));
        w.Add(U_EMRRECTANGLE_set(U_RECTL {0, 0, 500, 250}));
        w.Select(w.Brush(colorref3_set(255, 0, 0)));
        w.Add(U_EMRRECTANGLE_set(U_RECTL {0, 0, 250, 125}));
        QByteArray emf = w.Finish();
        std::memcpy(emf.data() + 24, &frame, sizeof frame);

        // The bounds are 500 x 250 pixels of a device of 5 pixels per mm:
        // 100 x 50 mm, at 96 dpi.
        TPicture picture;
        picture.LoadFromBytes(emf);
        EXPECT_EQ(PictureSize(picture), (TSize {378, 189}));
        QStringList problems;
        const QImage image = PlayedDamaged(emf, &problems);
        ExpectColours(image, {{100, 50, qRgb(255, 0, 0)},
                              {300, 50, qRgb(160, 160, 160)},
                              {100, 200, qRgb(160, 160, 160)}});
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
}

} // namespace damagedpic
