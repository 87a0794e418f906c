// Text in the preview at every zoom: right-aligned numbers printed as labels
// print them (clipped to their boxes) keep every glyph and their spacing,
// without a printer (pages recorded at the screen's resolution).

#include "engine/preview_widgets/PrintPreview.h"
#include "tests/engine/preview_widgets/PreviewTestSupport.h"
#include "tests/support/ImageInk.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TNumberBox
{
    TRect Box;   // reference pixels
    QString Text;
};

// A page store without printers holding rows of right-aligned numbers in
// the columns of a list report, each in an opaque white box that clips it
// as a label prints it, or drawn without the box.
std::unique_ptr<TvxPrinter> NumberStore(int dpi, bool clipped, std::vector<TNumberBox>* boxes = nullptr)
{
    auto store = std::make_unique<TvxPrinter>(nullptr);
    if (dpi > 0)
        store->SetFixedReferenceDpi(dpi, dpi);
    store->BeginDoc();
    TCanvas* canvas = store->Canvas();
    struct TColumn
    {
        int Left, Width;   // 0.1 mm
    };
    const TColumn columns[] = {{1200, 150}, {1360, 200}, {1570, 230}};
    const QStringList rows[] = {{"27", "0.80", "21.60"},  {"39", "7.50", "480.00"}, {"40", "59.90", "1,018.30"},
                                {"96", "12.90", "96.60"}, {"2", "24.00", "2,276.20"}};
    int top = 400;
    for (int size : {8, 9, 10}) {
        for (const QStringList& row : rows) {
            for (int c = 0; c < 3; ++c) {
                store->Font()->SetName(QStringLiteral("Arial"));
                store->Font()->SetSize(size);
                store->Pen()->SetStyle(psClear);
                store->Brush()->SetStyle(bsSolid);
                store->Brush()->SetColor(clWhite);
                TRect r(store->MMToPixH(columns[c].Left), store->MMToPixV(top), 0, 0);
                r.Right = r.Left + store->MMToPixH(columns[c].Width);
                r.Bottom = r.Top + store->MMToPixV(50);
                const QString& text = row[c];
                const int x = r.Right - canvas->TextExtent(text).cx;
                if (clipped)
                    canvas->TextRect(r, x, r.Top, text);
                else
                    canvas->TextOut(x, r.Top, text);
                if (boxes)
                    boxes->push_back({r, text});
            }
            top += 60;
        }
    }
    store->EndDoc();
    return store;
}

// The page image of the preview at a zoom.
QImage PreviewAt(TvxPrinter& store, int zoom)
{
    previewtest::TOpenPreview open(store);
    open.Preview.SetZoom(tzZoomPercent);
    open.Preview.SetZoomPercent(zoom);
    open.Form->LayoutPage();
    return open.Form->PageImage().copy();
}

// The part of the page image a box of reference pixels covers, one pixel
// wider on each side.
QRect AreaOf(const TRect& box, const QImage& image, const TvxPrinter& store)
{
    const double sx = double(image.width()) / store.MMToPixH(2100);
    const double sy = double(image.height()) / store.MMToPixV(2970);
    return QRect(QPoint(int(std::floor(box.Left * sx)) - 1, int(std::floor(box.Top * sy)) - 1),
                 QPoint(int(std::ceil(box.Right * sx)) + 1, int(std::ceil(box.Bottom * sy)) + 1))
        .intersected(image.rect());
}

int Ink(const QImage& image, const QRect& area)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

int RightmostInk(const QImage& image, const QRect& area)
{
    return lm::test::RightmostInk(image, area, 192);
}

} // namespace

// Each number drawn in its box at 72, 100 and 150 % shows the same ink as
// the number drawn without the box (no glyph is cut at the box's right
// edge), and its ink ends inside the box. Pages recorded at the offscreen
// screen's 96 and at 100 pixels per inch (a common X server's).
TEST(PreviewText, RightAlignedNumbersKeepTheirLastGlyphAtEveryZoom)
{
    for (int dpi : {0, 100}) {
        std::vector<TNumberBox> boxes;
        auto clipped = NumberStore(dpi, true, &boxes);
        auto free = NumberStore(dpi, false);
        for (int zoom : {72, 100, 150}) {
            const QImage a = PreviewAt(*clipped, zoom), b = PreviewAt(*free, zoom);
            ASSERT_FALSE(a.isNull());
            ASSERT_EQ(a.size(), b.size());
            const double sx = double(a.width()) / clipped->MMToPixH(2100);
            for (const TNumberBox& n : boxes) {
                const QRect area = AreaOf(n.Box, a, *clipped);
                const std::string what = QStringLiteral("%1 at %2 %, %3 ppi").arg(n.Text).arg(zoom).arg(clipped->MMToPixH(254)).toStdString();
                // Antialiased edges may differ by a trace; a cut glyph loses far more.
                EXPECT_NEAR(Ink(a, area), Ink(b, area), 255) << what << ": the box cuts the text";
                EXPECT_LE(RightmostInk(b, area), int(std::ceil(n.Box.Right * sx))) << what << ": the text runs past its box";
            }
        }
    }
}
