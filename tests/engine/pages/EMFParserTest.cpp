// Page replay: scale and offset, pens, fonts and text advances, the text
// hook, unsupported records and malformed data.

#include "engine/pages/EMFParser.h"
#include "platform/core/Exceptions.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "tests/engine/pages/SpyCanvas.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/QtPrinters.h"

#include <QPainter>
#include <gtest/gtest.h>

using lm::test::MessageOf;
using lm::test::TSpyCanvas;

namespace {

// Records a page with a function drawing on the recording canvas.
QByteArray Page(const std::function<void(TCanvas&)>& draw, int w = 400, int h = 300)
{
    TMetafile mf;
    mf.SetWidth(w);
    mf.SetHeight(h);
    {
        // The canvas records at 96 dpi in its own scope, so it is closed before mf.Data() is read.
        TMetafileCanvas c(&mf, 96, 96);
        draw(c);
    }
    return mf.Data();
}

// Builds a metafile record by record.
struct TRaw
{
    TEmfWriter W;
    // A record is 8 header bytes (type and size) followed by 4 bytes per field. EMR_RECTANGLE with
    // four fields, for example, gives 24 bytes.
    void Simple(uint32_t type, std::initializer_list<int32_t> fields)
    {
        uint8_t* p = W.Begin(type, uint32_t(8 + 4 * fields.size()));
        int i = 0;
        for (int32_t f : fields)
            TEmfWriter::PutI32(p + 8 + 4 * i++, f);
    }
    QByteArray Done(int handles = 4)
    {
        // The highest slot noted is handles − 1, so the header declares a table of `handles`
        // slots; the default 4 allows slots 0 to 3.
        W.NoteHandle(uint32_t(handles - 1));
        return W.Finish(TSize{100, 100}, 96, 96);
    }
};

void Play(TCanvas& target, const QByteArray& data, double scale = 1.0, int offX = 0, int offY = 0)
{
    TEMFParser parser(&target);
    // The same scale is used on both axes. The offsets are applied as they stand, with no scaling,
    // as the offset test shows.
    parser.ScaleX = parser.ScaleY = scale;
    parser.OffsetX = offX;
    parser.OffsetY = offY;
    parser.LoadFromBytes(data);
    parser.Play();
}

} // namespace

TEST(EMFParser, ScaleDoublesCoordinatesAndWidePens)
{
    const QByteArray page = Page([](TCanvas& c) {
        c.Pen()->SetWidth(1);
        c.MoveTo(10, 10);
        c.LineTo(50, 20);
        c.Pen()->SetWidth(3);
        c.Rectangle(10, 10, 50, 30);
    });
    TSpyCanvas spy;
    // At scale 2 the rectangle (10,10,50,30) becomes (20,20,100,60), and LineTo(50,20) becomes
    // (100,40).
    Play(spy, page, 2.0);
    const auto rects = spy.Of("rect");
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.back().Args, (std::vector<int>{20, 20, 100, 60}));
    EXPECT_EQ(spy.Of("lineto").front().Args, (std::vector<int>{100, 40}));
    std::vector<int> widths;
    for (const TLogPen& p : spy.Pens)
        widths.push_back(p.Width);
    // One-pixel pens stay one pixel; a three-pixel pen becomes six.
    EXPECT_NE(std::find(widths.begin(), widths.end(), 1), widths.end());
    EXPECT_NE(std::find(widths.begin(), widths.end(), 6), widths.end());
    // No pen of width 2 means the one-pixel pen was not doubled.
    EXPECT_EQ(std::find(widths.begin(), widths.end(), 2), widths.end());
}

TEST(EMFParser, OffsetsMovePositionsButNotSizes)
{
    QImage pic(10, 10, QImage::Format_RGB32);
    pic.fill(Qt::red);
    const QByteArray page = Page([&](TCanvas& c) {
        c.Pen()->SetWidth(3);
        c.RoundRect(100, 100, 200, 150, 20, 10);
        c.StretchDraw(TRect(100, 160, 140, 180), pic);
        c.MoveTo(0, 0);
        c.AngleArc(150, 200, 30, 0, 90);
    });
    TSpyCanvas spy;
    // An x offset of −50 moves 100 to 50 and 200 to 150. The corner sizes 20×10, the 40×20 picture
    // with its 10×10 source, and the arc radius 30 all stay as recorded.
    Play(spy, page, 1.0, -50, 0);
    EXPECT_EQ(spy.Of("roundrect").back().Args, (std::vector<int>{50, 100, 150, 150, 20, 10}));
    EXPECT_EQ(spy.Of("dib").back().Args, (std::vector<int>{50, 160, 40, 20, 10, 10}));
    EXPECT_EQ(spy.Of("anglearc").back().Args, (std::vector<int>{100, 200, 30}));
    // At scale 1 the three-pixel pen stays 3, and every other pen is 0 or 1.
    for (const TLogPen& p : spy.Pens)
        EXPECT_TRUE(p.Width == 3 || p.Width <= 1) << p.Width;
    // A font scales with the replay.
    const QByteArray text = Page([](TCanvas& c) { c.TextOut(0, 0, QStringLiteral("x")); });
    TSpyCanvas scaled;
    Play(scaled, text, 2.0);
    EXPECT_EQ(scaled.Fonts.back().Height, -22);   // the canvas's default font, doubled
}

// Recorded advances are kept, scaled, unless they are unequal and the font's
// own, blanks aside: then the target spaces the text itself.
TEST(EMFParser, TextKeepsAdvancesOtherThanTheFontsOwn)
{
    // Equal advances are not the font's own, so they must be kept. The unequal ones are used to
    // check scaling of both the advances and the position.
    const int equal[] = {20, 20, 20};
    const int unequal[] = {10, 30, 50};
    const QByteArray page = Page([&](TCanvas& c) {
        c.Font()->SetName(QStringLiteral("Arial"));
        c.ExtTextOut(10, 10, 0, nullptr, u"abc", equal);
        c.ExtTextOut(10, 40, 0, nullptr, u"abc", unequal);
        c.TextOut(10, 70, QStringLiteral("Wil"));
        // These are the font's natural advances for "W l" with the blank widened by 7, as
        // justification would do.
        std::vector<int> widened = c.CharAdvances(u"W l");
        widened[1] += 7;   // a justified run's blank
        c.ExtTextOut(10, 100, 0, nullptr, u"W l", widened.data());
    });
    TSpyCanvas spy;
    Play(spy, page, 2.0);
    const auto texts = spy.Of("text");
    ASSERT_EQ(texts.size(), 4u);
    // Equal advances are kept and doubled: 20 becomes 40.
    EXPECT_EQ(texts[0].Dx, (std::vector<int>{40, 40, 40}));
    // Unequal advances 10, 30, 50 double to 20, 60, 100, and the position (10,40) doubles to
    // (20,80).
    EXPECT_EQ(texts[1].Dx, (std::vector<int>{20, 60, 100}));
    EXPECT_EQ(texts[1].Args[0], 20);
    EXPECT_EQ(texts[1].Args[1], 80);
    // The font's own advances are dropped, its blanks widened or not.
    TSpyCanvas natural;
    natural.Font()->SetName(QStringLiteral("Arial"));
    // A height of −22 matches the replayed font at scale 2, so these are the advances the target
    // would use by itself.
    natural.Font()->SetHeight(-22);
    EXPECT_EQ(texts[2].Dx, natural.CharAdvances(u"Wil"));
    // Even with its blank widened, a run whose other advances are the font's own is left for the
    // target to space.
    EXPECT_EQ(texts[3].Dx, natural.CharAdvances(u"W l"));
}

// A picture drawn smaller than its frame spaces its text by its own
// advances, scaled and rounded unevenly on the page: replayed, the glyphs
// stay where the picture put them, not at the font's own advances.
TEST(EMFParser, AStretchedPicturesTextKeepsItsAdvances)
{
    // Ten equal advances of 45 give a run 450 units wide in the 500-wide picture.
    const std::vector<int> dx(10, 45);
    TMetafile picture;
    picture.SetWidth(500);
    picture.SetHeight(250);
    {
        TMetafileCanvas c(&picture, 96, 96);
        c.Font()->SetName(QStringLiteral("Arial"));
        c.Font()->SetHeight(-30);
        c.ExtTextOut(20, 20, 0, nullptr, u"1111111111", dx.data());
    }
    // A width of 250 scales each advance to 22.5 and a width of 189 scales it to 17.01. Each
    // advance must be within 1 of that and the total within 1 of 225 or 170.1, so rounding errors
    // must not add up along the run.
    for (const int width : {250, 189}) {
        SCOPED_TRACE(width);
        // The picture is drawn into a frame of `width` by `width / 2`, keeping the picture's 2:1
        // shape.
        const QByteArray page = Page([&](TCanvas& c) { PlayMetafile(c, picture.Data(), TRect(0, 0, width, width / 2)); });
        TSpyCanvas spy;
        Play(spy, page, 1.0);
        const auto texts = spy.Of("text");
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_EQ(texts[0].Dx.size(), 10u);
        int sum = 0;
        for (const int d : texts[0].Dx) {
            EXPECT_NEAR(d, 45.0 * width / 500, 1.0);
            sum += d;
        }
        EXPECT_NEAR(sum, 450.0 * width / 500, 1.0);
    }
}

TEST(EMFParser, TheTextHookReplacesTextAtTheSamePlace)
{
    // All three advances are 8, a common value the hook can carry onto a longer text.
    const int mono[] = {8, 8, 8};
    const QByteArray page = Page([&](TCanvas& c) {
        c.TextOut(30, 40, QStringLiteral("[PageCount]"));
        c.ExtTextOut(30, 60, 0, nullptr, u"[N]", mono);
    });
    TSpyCanvas spy;
    TEMFParser parser(&spy);
    int calls = 0;
    // The hook gets the parser as sender and the text by reference, and changes the text in place
    // before it is drawn.
    parser.OnText = [&](TObject* sender, QString& t) {
        EXPECT_EQ(sender, &parser);
        ++calls;
        t.replace(QStringLiteral("[PageCount]"), QStringLiteral("12"));
        t.replace(QStringLiteral("[N]"), QStringLiteral("[1000]"));
    };
    parser.LoadFromBytes(page);
    parser.Play();
    const auto texts = spy.Of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(texts[0].Text, QStringLiteral("12"));
    EXPECT_EQ(texts[0].Args[0], 30);
    EXPECT_EQ(texts[0].Args[1], 40);
    // A longer text carries the common advance on.
    EXPECT_EQ(texts[1].Text, QStringLiteral("[1000]"));
    // "[N]" has 3 characters and "[1000]" has 6, each given the common advance of 8.
    EXPECT_EQ(texts[1].Dx, std::vector<int>(6, 8));
}

TEST(EMFParser, TextColourComesFromTheLastTextColourRecord)
{
    TRaw raw;
    // The colour record comes before the text, so the text must be drawn in that colour.
    raw.Simple(EMR_SETTEXTCOLOR, {0x0000FF});
    {
        // A wide-text record of 84 bytes: at 44 the character count 1, at 48 the string offset 76,
        // at 72 the advances offset 80, then 'A' at 76 and its advance 9 at 80.
        uint8_t* p = raw.W.Begin(EMR_EXTTEXTOUTW, 76 + 4 + 4);
        TEmfWriter::PutI32(p + 44, 1);
        TEmfWriter::PutI32(p + 48, 76);
        TEmfWriter::PutI32(p + 72, 80);
        TEmfWriter::Put16(p + 76, u'A');
        TEmfWriter::PutI32(p + 80, 9);
    }
    TSpyCanvas spy;
    Play(spy, raw.Done());
    EXPECT_EQ(spy.Font()->Color(), TColor(0x0000FF));
    ASSERT_EQ(spy.Of("text").size(), 1u);
}

TEST(EMFParser, AnsiTextIsReadInTheCurrentCodePage)
{
    TRaw raw;
    {
        // The reference point (5,6) is at 36 and 40, with 2 characters starting at 76; the record
        // is 80 bytes, with the two bytes padded to four.
        uint8_t* p = raw.W.Begin(EMR_EXTTEXTOUTA, 76 + 4);
        TEmfWriter::PutI32(p + 36, 5);
        TEmfWriter::PutI32(p + 40, 6);
        TEmfWriter::PutI32(p + 44, 2);
        TEmfWriter::PutI32(p + 48, 76);
        p[76] = 'a';
        p[77] = char(0xE8);   // c with caron in Windows-1250
    }
    TSpyCanvas spy;
    Play(spy, raw.Done());
    ASSERT_EQ(spy.Of("text").size(), 1u);
    EXPECT_EQ(spy.Of("text")[0].Text, QString::fromUtf8("a\xc4\x8d"));
    EXPECT_EQ(spy.Of("text")[0].Args[0], 5);
}

TEST(EMFParser, StockObjectsSetTheCanvasObjects)
{
    TRaw raw;
    // The high bit marks a stock object: its index names a built-in object rather than a slot in
    // the handle table.
    raw.Simple(EMR_SELECTOBJECT, {int32_t(0x80000000u | NULL_BRUSH)});
    raw.Simple(EMR_SELECTOBJECT, {int32_t(0x80000000u | WHITE_PEN)});
    raw.Simple(EMR_RECTANGLE, {0, 0, 10, 10});
    raw.Simple(EMR_SELECTOBJECT, {int32_t(0x80000000u | LTGRAY_BRUSH)});
    TSpyCanvas spy;
    Play(spy, raw.Done());
    // The first brush is the null brush, the last pen is white, and the light grey brush selected
    // last is the canvas's solid brush.
    EXPECT_EQ(spy.Brushes.front().Style, BS_NULL);
    EXPECT_EQ(spy.Pens.back().Color, 0xFFFFFFu);
    EXPECT_EQ(spy.Brush()->Color(), TColor(0xAAAAAA));
    EXPECT_EQ(spy.Brush()->Style(), bsSolid);
}

TEST(EMFParser, UnsupportedRecordsFollowTheMode)
{
    auto page = [] {
        TRaw raw;
        // One polygon of three points: the polygon count 1 at 24, the total point count 3 at 28,
        // and that polygon's count 3 at 32, followed by three zeroed points.
        uint8_t* p = raw.W.Begin(EMR_POLYPOLYGON, 8 + 16 + 4 + 4 + 4 + 3 * 8);
        TEmfWriter::PutI32(p + 24, 1);
        TEmfWriter::PutI32(p + 28, 3);
        TEmfWriter::PutI32(p + 32, 3);
        raw.Simple(EMR_RECTANGLE, {0, 0, 10, 10});
        return raw.Done();
    }();
    TSpyCanvas strict;
    // In the default mode the unsupported record throws, so the rectangle after it is never drawn.
    EXPECT_EQ(MessageOf([&] { Play(strict, page); }), "Not implemented: DoPolyPolyGon");
    EXPECT_TRUE(strict.Of("rect").empty());

    TSpyCanvas warned;
    TEMFParser parser(&warned);
    // Mode 1 reports the record through OnMessage with the caption "Warning" and then goes on to
    // the rectangle.
    parser.UnsupportedRecordMode = 1;
    std::vector<QString> shown;
    parser.OnMessage = [&](const QString& text, const QString& caption) {
        shown.push_back(text);
        shown.push_back(caption);
    };
    parser.LoadFromBytes(page);
    parser.Play();
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("Not implemented: DoPolyPolyGon"), QStringLiteral("Warning")}));
    EXPECT_EQ(warned.Of("rect").size(), 1u);

    TSpyCanvas quiet;
    TEMFParser silent(&quiet);
    // Mode 2 skips the record without a word, and the rectangle still plays.
    silent.UnsupportedRecordMode = 2;
    silent.LoadFromBytes(page);
    silent.Play();
    EXPECT_EQ(quiet.Of("rect").size(), 1u);

    struct Name
    {
        uint32_t Type;
        const char* Text;
    } names[] = {{EMR_POLYPOLYLINE, "DoPolyPolyLine"}, {EMR_POLYPOLYLINE16, "DoPolyPolyLine16"},
                 {EMR_POLYPOLYGON16, "DoPolyPolygon16"}, {EMR_POLYDRAW, "DoPolyDraw"},
                 {EMR_POLYDRAW16, "DoPolyDraw16"}, {EMR_CLOSEFIGURE, "DoCloseFigure"},
                 {EMR_SETDIBITSTODEVICE, "DoSetDibitsToDevice"}, {EMR_SETTEXTJUSTIFICATION, "DoSetTextJustification"},
                 {EMR_SMALLTEXTOUT, "DoSmallTextOut"}, {EMR_GDICOMMENT, "DoGdiComment"},
                 {EMR_SETLAYOUT, "DoAlphaDibBlend"}};
    for (const Name& n : names) {
        TRaw raw;
        // A 16-byte record of each type, with a zeroed body; the default mode must throw a message
        // naming the handler listed for it.
        raw.W.Begin(n.Type, 16);
        TSpyCanvas c;
        EXPECT_EQ(MessageOf([&] { Play(c, raw.Done()); }), QStringLiteral("Not implemented: %1").arg(QLatin1String(n.Text)));
    }
}

TEST(EMFParser, NothingLoadedAndMalformedData)
{
    TSpyCanvas spy;
    TEMFParser parser(&spy);
    // Playing before any load throws instead of drawing nothing.
    EXPECT_EQ(MessageOf([&] { parser.Play(); }), "Metafile not loaded");

    // A text whose characters run past the record.
    TRaw raw;
    {
        uint8_t* p = raw.W.Begin(EMR_EXTTEXTOUTW, 84);
        // The record claims 1000 characters from offset 76, far more than its 84 bytes hold.
        TEmfWriter::PutI32(p + 44, 1000);
        TEmfWriter::PutI32(p + 48, 76);
    }
    EXPECT_THROW(Play(spy, raw.Done()), EInvalidGraphic);

    // Points that run past the record.
    TRaw poly;
    {
        uint8_t* p = poly.W.Begin(EMR_POLYGON16, 32);
        // A point count of 0x40000000 cannot fit in the 32-byte record.
        TEmfWriter::PutI32(p + 24, 0x40000000);
    }
    EXPECT_THROW(Play(spy, poly.Done()), EInvalidGraphic);

    // Objects in slots beyond the handle table are ignored.
    TRaw slots;
    // The pen goes into slot 50 while the table has only 4 slots. Its width 7 must never reach the
    // canvas, and selecting or deleting slot 50 must not throw.
    slots.Simple(EMR_CREATEPEN, {50, PS_SOLID, 7, 0, 0xFF});
    slots.Simple(EMR_SELECTOBJECT, {50});
    slots.Simple(EMR_DELETEOBJECT, {50});
    TSpyCanvas s2;
    EXPECT_NO_THROW(Play(s2, slots.Done(4)));
    for (const TLogPen& p : s2.Pens)
        EXPECT_NE(p.Width, 7);

    // Data that ends without an EOF record plays what is there.
    QByteArray page = Page([](TCanvas& c) { c.Rectangle(1, 2, 3, 4); });
    // Cuts 20 bytes off the end of the recording; the rectangle recorded before them must still
    // play.
    page.chop(20);
    TSpyCanvas s3;
    EXPECT_NO_THROW(Play(s3, page));
    EXPECT_EQ(s3.Of("rect").size(), 1u);
}

TEST(EMFParser, ReplayingTwiceGivesTheSameImage)
{
    const QByteArray page = Page([](TCanvas& c) {
        c.Brush()->SetColor(clRed);
        c.Ellipse(10, 10, 200, 100);
        c.TextOut(20, 120, QStringLiteral("Twice the same"));
    });
    // One load played `plays` times on a white image, the image cleared before each.
    const auto played = [&page](int plays) {
        QImage image(400, 300, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            TPainterCanvas canvas(&painter);
            TEMFParser parser(&canvas);
            // Scale 1.5 and offset 7 put the comparison through the scaled and offset path, not
            // just a plain copy.
            parser.ScaleX = parser.ScaleY = 1.5;
            parser.OffsetX = 7;
            parser.LoadFromBytes(page);
            for (int i = 0; i < plays; ++i) {
                image.fill(Qt::white);
                parser.Play();
            }
        }
        return image;
    };
    EXPECT_EQ(played(1), played(2));
}
