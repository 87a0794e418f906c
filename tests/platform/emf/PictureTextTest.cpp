// Text in metafile pictures other programs write: backgrounds follow the
// background mode and colour records (not the brush a chart filled its bars
// with), a clipped title keeps its last glyph when the picture is stretched
// or recorded into a page, and characters a symbol font is addressed by in
// the private-use area draw.

#include "platform/emf/EmfPlayer.h"
#include "platform/emf/FontMetrics.h"
#include "platform/emf/Metafile.h"
#include "platform/emf/MetafileCanvas.h"
#include "platform/emf/PainterCanvas.h"
#include "tests/platform/emf/DrawingScene.h"
#include "tests/platform/emf/MetafileWriters.h"
#include "tests/support/ImageInk.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

using namespace lm::test;

namespace pictext {

const U_COLORREF kBlack = colorref3_set(0, 0, 0);

// Plays a picture (frame 500 x 250 reference pixels) into an image.
QImage Play(const QByteArray& emf, int width = 500, int height = 250)
{
    QImage image = WhiteImage(width, height);
    QPainter painter(&image);
    TPainterCanvas canvas(&painter, 96, 96);
    PlayMetafile(canvas, emf, TRect(0, 0, width, height));
    return image;
}

void SelectFont(TUemfWriter& w, const char* face, int height, uint8_t charset = U_ANSI_CHARSET)
{
    uint16_t name[U_LF_FACESIZE] = {};
    for (int i = 0; face[i] && i < U_LF_FACESIZE - 1; ++i)
        name[i] = uint16_t(face[i]);
    U_LOGFONT lf = logfont_set(-height, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, charset, U_OUT_DEFAULT_PRECIS,
                               U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, name);
    uint32_t handle = 0;
    w.Add(extcreatefontindirectw_set(&handle, w.Handles(), reinterpret_cast<const char*>(&lf), nullptr));
    w.Select(handle);
}

// The advances a writer records for a text in a font.
std::vector<uint32_t> Advances(const QString& face, int height, const std::u16string& text)
{
    TLogFont lf;
    lf.Height = -height;
    lf.FaceName = face;
    std::vector<int> adv(text.size());
    TFontMetrics::For(lf)->Advances(QStringView(text.data(), qsizetype(text.size())), adv.data());
    return std::vector<uint32_t>(adv.begin(), adv.end());
}

// A text record (top-left reference point) in Arial 30 unless advances
// are given; bounds are the record's own, in the reference device's pixels.
void Text(TUemfWriter& w, int x, int y, const std::u16string& text, uint32_t options = U_ETO_NONE,
          U_RECTL rect = U_RECTL{0, 0, -1, -1}, std::vector<uint32_t> dx = {}, U_RECTL bounds = U_RECTL{0, 0, -1, -1})
{
    std::vector<uint16_t> chars(text.begin(), text.end());
    if (dx.empty())
        dx = Advances(QStringLiteral("Arial"), 30, text);
    char* t = emrtext_set(point32_set(x, y), uint32_t(text.size()), 2, chars.data(), options, rect, dx.data());
    w.Add(U_EMREXTTEXTOUTW_set(bounds, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(t)));
    free(t);
}

// Records a picture into a page of width x height pixels and plays the page
// three times larger, as a PDF of the page shows at 288 dpi.
QImage PlayThroughPage(const QByteArray& emf, int width, int height)
{
    TMetafile page;
    page.SetWidth(width);
    page.SetHeight(height);
    {
        TMetafileCanvas canvas(&page, 96, 96);
        PlayMetafile(canvas, emf, TRect(0, 0, width, height));
    }
    QImage image = WhiteImage(3 * width, 3 * height);
    QPainter painter(&image);
    painter.scale(3, 3);
    TPainterCanvas canvas(&painter, 96, 96);
    TEmfPlayer(&canvas).Play(page.Data());
    return image;
}

int DifferingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

int RightmostInk(const QImage& image, const QRect& area)
{
    return lm::test::RightmostInk(image, area, 160);
}

} // namespace pictext

using namespace pictext;

// A chart fills its bars with a black brush and writes its labels in
// transparent mode: the labels are glyphs, not black boxes. An opaque label
// takes the background colour record's colour, and an opaque rectangle is
// filled with it in either mode.
TEST(PictureText, BackgroundsFollowTheModeAndColourRecords)
{
    TUemfWriter w;
    w.Add(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
    w.Add(U_EMRSETTEXTCOLOR_set(kBlack));
    w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    SelectFont(w, "Arial", 30);
    w.Select(w.Brush(kBlack));
    w.Add(U_EMRRECTANGLE_set(U_RECTL{400, 200, 480, 240}));   // a bar
    Text(w, 20, 20, u"Axis label");
    w.Add(U_EMRSETBKMODE_set(U_OPAQUE));
    w.Add(U_EMRSETBKCOLOR_set(colorref3_set(255, 255, 0)));
    Text(w, 20, 80, u"Opaque");
    w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
    w.Add(U_EMRSETBKCOLOR_set(colorref3_set(0, 255, 255)));
    Text(w, 20, 150, u"Boxed", U_ETO_OPAQUE, U_RECTL{15, 145, 300, 190});
    const QImage image = Play(w.Finish());

    const QRect label(20, 20, 120, 30);
    EXPECT_LT(DarkPixels(image, label), label.width() * label.height() / 3) << "the label is a black box";
    EXPECT_GT(DarkPixels(image, label), 50) << "the label has no glyphs";
    EXPECT_EQ(image.pixel(22, 82), qRgb(255, 255, 0)) << "opaque text background";
    EXPECT_EQ(image.pixel(290, 180), qRgb(0, 255, 255)) << "opaque rectangle";
    EXPECT_EQ(image.pixel(440, 220), qRgb(0, 0, 0)) << "the bar";
}

// A plot area filled by a pattern blit with a black brush leaves the
// background colour as it was: the opaque label after it stays white.
TEST(PictureText, APatternFillLeavesTheTextBackground)
{
    TUemfWriter w;
    SelectFont(w, "Arial", 30);
    w.Select(w.Brush(kBlack));
    w.Add(U_EMRBITBLT_set(U_RECTL{0, 0, -1, -1}, point32_set(300, 100), point32_set(150, 100), point32_set(0, 0),
                          xform_set(1, 0, 0, 1, 0, 0), colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, U_PATCOPY,
                          nullptr, 0, nullptr));
    Text(w, 20, 20, u"Axis title");
    const QImage image = Play(w.Finish());
    EXPECT_EQ(image.pixel(350, 150), qRgb(0, 0, 0)) << "the plot area";
    const QRect label(20, 20, 120, 30);
    EXPECT_LT(DarkPixels(image, label), label.width() * label.height() / 3) << "the label is a black box";
}

// A title clipped to the width its advances give keeps its last glyph when
// the picture is drawn wider or narrower than its frame (the platform
// stretches the glyphs with the picture).
TEST(PictureText, AClippedTitleKeepsItsLastGlyphInAStretchedPicture)
{
    const std::u16string title = u"1-r Pearson";
    // The writer's advances: the font's own at 40 pixels.
    const std::vector<uint32_t> dx = Advances(QStringLiteral("Arial"), 40, title);
    int width = 0;
    for (uint32_t d : dx)
        width += int(d);
    for (const QSize size : {QSize(250, 250), QSize(500, 125), QSize(500, 250), QSize(1000, 250)}) {
        TUemfWriter w;
        w.Add(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
        w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
        SelectFont(w, "Arial", 40);
        Text(w, 50, 50, title, U_ETO_CLIPPED, U_RECTL{50, 50, 50 + width, 100}, dx);
        const QByteArray emf = w.Finish();
        const QImage clipped = Play(emf, size.width(), size.height());
        // The same title without its clipping rectangle.
        TUemfWriter u;
        u.Add(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
        u.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
        SelectFont(u, "Arial", 40);
        Text(u, 50, 50, title, U_ETO_NONE, U_RECTL{0, 0, -1, -1}, dx);
        const QImage free = Play(u.Finish(), size.width(), size.height());
        const QRect all(0, 0, size.width(), size.height());
        const double sx = size.width() / 500.0;
        EXPECT_LE(RightmostInk(free, all), int((50 + width) * sx) + 1)
            << size.width() << "x" << size.height() << ": the glyphs run past their advances";
        EXPECT_EQ(DarkPixels(clipped, all), DarkPixels(free, all))
            << size.width() << "x" << size.height() << ": the clipping rectangle cuts the title";
    }
}

// Symbol fonts are addressed by private-use characters (U+F020 to U+F0FF)
// as well as by their single-byte codes: both draw the same glyph.
TEST(PictureText, PrivateUseCharactersOfASymbolFontDraw)
{
    const auto draw = [](const std::u16string& text) {
        TUemfWriter w;
        w.Add(U_EMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT));
        w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
        SelectFont(w, "Symbol", 60, U_SYMBOL_CHARSET);
        Text(w, 50, 50, text, U_ETO_NONE, U_RECTL{0, 0, -1, -1}, Advances(QStringLiteral("Symbol"), 60, u"c"));
        return Play(w.Finish());
    };
    const QImage chi = draw(u"c"), privateChi = draw(u"\xF063");
    const QRect cell(40, 40, 100, 100);
    EXPECT_GT(DarkPixels(chi, cell), 50);
    EXPECT_EQ(DarkPixels(privateChi, cell), DarkPixels(chi, cell));
    EXPECT_EQ(chi.copy(cell), privateChi.copy(cell));
}

// An axis title turned by 90 degrees, clipped to the upright box its
// advances give, keeps its last glyph (at the top) in a stretched picture.
TEST(PictureText, ATurnedClippedTitleKeepsItsLastGlyph)
{
    const std::u16string title = u"1-r Pearson";
    const std::vector<uint32_t> dx = Advances(QStringLiteral("Arial"), 30, title);
    int length = 0;
    for (uint32_t d : dx)
        length += int(d);
    const auto picture = [&](bool clipped) {
        TUemfWriter w;
        w.Add(U_EMRSETTEXTALIGN_set(U_TA_BASELINE | U_TA_LEFT));
        w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
        uint16_t name[U_LF_FACESIZE] = {'A', 'r', 'i', 'a', 'l', 0};
        U_LOGFONT lf = logfont_set(-30, 0, 900, 900, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, name);
        uint32_t handle = 0;
        w.Add(extcreatefontindirectw_set(&handle, w.Handles(), reinterpret_cast<const char*>(&lf), nullptr));
        w.Select(handle);
        // Baseline at x = 60, running up from y = 230.
        Text(w, 60, 230, title, clipped ? U_ETO_CLIPPED : U_ETO_NONE,
             clipped ? U_RECTL{30, 230 - length, 70, 230} : U_RECTL{0, 0, -1, -1}, dx);
        return w.Finish();
    };
    const QByteArray clipped = picture(true), free = picture(false);
    for (const QSize size : {QSize(500, 250), QSize(400, 250), QSize(500, 200)}) {
        const QImage a = Play(clipped, size.width(), size.height()), b = Play(free, size.width(), size.height());
        const QRect all(0, 0, size.width(), size.height());
        EXPECT_EQ(DarkPixels(a, all), DarkPixels(b, all))
            << size.width() << "x" << size.height() << ": the clipping rectangle cuts the title";
    }
}

// A picture starts from the platform's default state, whatever the canvas
// drawing it last used: a text without background records is drawn black
// on white, opaque, from its top-left corner.
TEST(PictureText, APictureStartsFromTheDefaultTextState)
{
    TUemfWriter w;
    SelectFont(w, "Arial", 30);
    Text(w, 20, 20, u"Default", U_ETO_OPAQUE, U_RECTL{10, 10, 200, 60});
    const QByteArray emf = w.Finish();

    QImage image = WhiteImage(500, 250);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(&painter, 96, 96);
        // What a report object left set: a black brush, red text, centred.
        canvas.Brush()->SetColor(clBlack);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Font()->SetColor(clRed);
        canvas.Realize(csBrushValid | csFontValid);
        canvas.SetTextAlign(TA_CENTER | TA_BOTTOM);
        PlayMetafile(canvas, emf, TRect(0, 0, 500, 250));
    }
    EXPECT_EQ(image.pixel(12, 12), qRgb(255, 255, 255)) << "the opaque rectangle takes the default white";
    const QRect cell(20, 20, 110, 35);
    EXPECT_GT(DarkPixels(image, cell), 50) << "the text is not drawn from its top-left corner";
    int red = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
    EXPECT_EQ(red, 0) << "the text takes the canvas's colour";
}

// A chart as statistics programs write it: laid out in logical units ten
// times finer than the reference device's pixels, a text placed by its right
// end or its centre with the advances of its font at that size, clipped by a
// box, a region or its own rectangle that holds the record's bounds. Drawn
// smaller or larger, straight onto the output and through a page (whose
// pixels are coarser than the output's), every glyph stays whole: clipping
// boxes keep the pixels they touch, where rounding their edges to the
// nearest pixel cut into the last glyph.
TEST(PictureText, ATextWithinItsClippingDrawsWhole)
{
    enum TClip { ClipBox, ClipRegion, OwnRectangle };
    constexpr int kScale = 10, kHeight = 13;
    for (const std::u16string text : {std::u16string(u"p = 0,000"), std::u16string(u"34 x 1")})
    for (const uint32_t align : {uint32_t(U_TA_TOP | U_TA_RIGHT), uint32_t(U_TA_BASELINE | U_TA_CENTER)})
    for (const TClip clip : {ClipBox, ClipRegion, OwnRectangle}) {
        const std::vector<uint32_t> dx = Advances(QStringLiteral("Arial"), kHeight * kScale, text);
        int width = 0;
        for (uint32_t d : dx)
            width += int(d);
        TLogFont lf;
        lf.Height = -kHeight * kScale;
        lf.FaceName = QStringLiteral("Arial");
        const std::shared_ptr<const TFontMetrics> m = TFontMetrics::For(lf);
        // Reference point and box of the text in logical units.
        const int x = 2003, y = 1001;
        const int left = (align & U_TA_CENTER) == U_TA_CENTER ? x - width / 2 : x - width;
        const int top = (align & U_TA_BASELINE) ? y - m->Ascent() : y, bottom = top + m->Ascent() + m->Descent();
        const U_RECTL box{left, top, left + width + kScale, bottom + kScale};
        const U_RECTL bounds{left / kScale, top / kScale, (left + width) / kScale, bottom / kScale};
        const auto picture = [&](bool clipped) {
            TUemfWriter w;
            w.Add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
            w.Add(U_EMRSETWINDOWEXTEX_set(U_SIZEL{500 * kScale, 250 * kScale}));
            w.Add(U_EMRSETVIEWPORTEXTEX_set(U_SIZEL{500, 250}));
            w.Add(U_EMRSETTEXTALIGN_set(align));
            w.Add(U_EMRSETBKMODE_set(U_TRANSPARENT));
            SelectFont(w, "Arial", kHeight * kScale);
            if (clipped && clip == ClipBox)
                w.Add(U_EMRINTERSECTCLIPRECT_set(box));
            if (clipped && clip == ClipRegion) {
                U_RECTL rect{bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1};
                PU_RGNDATA region = rgndata_set(rgndataheader_set(1, rect), &rect);
                w.Add(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, region));
                free(region);
            }
            const bool own = clipped && clip == OwnRectangle;
            Text(w, x, y, text, own ? U_ETO_CLIPPED : U_ETO_NONE, own ? box : U_RECTL{0, 0, -1, -1}, dx, bounds);
            return w.Finish();
        };
        const QByteArray clipped = picture(true), free = picture(false);
        for (const QSize size : {QSize(333, 166), QSize(500, 250), QSize(777, 388)})
            for (const bool page : {false, true}) {
                const QImage a = page ? PlayThroughPage(clipped, size.width(), size.height())
                                      : Play(clipped, size.width(), size.height());
                const QImage b = page ? PlayThroughPage(free, size.width(), size.height())
                                      : Play(free, size.width(), size.height());
                if (a != b)
                    ADD_FAILURE() << DifferingPixels(a, b) << " pixels differ: "
                                  << QString::fromStdU16String(text).toStdString() << ", alignment " << align
                                  << ", clip " << clip << ", " << size.width() << "x" << size.height()
                                  << (page ? " through a page" : "") << ": the clipping cuts a glyph";
            }
    }
}
