// What the editors draw in the property list: colour swatches, cursor
// pictures, brush and pen samples, compared by their pixels.

#include "platform/classes/Controls.h"
#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/CursorImages.h"
#include "ui/propeditors/PlatformEditors.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

using namespace lm::test;

namespace {

// Height in pixels of every drawn item. The tests read its middle row or column (10) and treat the
// sample as filling the first 20 columns for colours and brushes and the first 40 for pens.
constexpr int kItemHeight = 20;

// One list item drawn by the editor on a white background in black.
QImage drawItem(const TPropertyEditor& editor, const QString& value, int width = 160, int height = kItemHeight)
{
    // RGB32 has no alpha, so pixelColor gives opaque colours that compare exactly, and the white
    // fill means any dark pixel came from the editor.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // The rectangle covers the whole image, so anything the editor draws for the item lands where
    // the checks can read it.
    editor.ListDrawValue(value, painter, QRect(0, 0, width, height), false);
    return image;
}

void saveShot(const QImage& image, const QString& name)
{
    // Nothing is written unless LM_SMOKE_SHOTS names a folder, so no check depends on the save.
    // The file name gets ".png" appended.
    if (const QString folder = qEnvironmentVariable("LM_SMOKE_SHOTS"); !folder.isEmpty())
        image.save(folder + u'/' + name + QStringLiteral(".png"));
}

// Where the text starts: the first column after the sample with a dark pixel.
int textStart(const QImage& image, int from)
{
    // Scans column by column from `from` and returns the first column with any pixel whose
    // lightness is below 128. A -1 result makes the callers' EXPECT_GE checks fail, so they also
    // prove the text was drawn at all.
    for (int x = from; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).lightness() < 128)
                return x;
    return -1;
}

} // namespace

TEST(Samples, ColourItemsHaveASwatchOfTheirColourBeforeTheText)
{
    TKindsComponent c;
    TPropertyEditorPtr color = EditorFor(&c, "Color");
    const QImage red = drawItem(*color, "clRed");
    // The swatch centre at (10, 10) must be exactly the colour named by the value.
    EXPECT_EQ(red.pixelColor(kItemHeight / 2, kItemHeight / 2), QColor(Qt::red));
    EXPECT_EQ(red.pixelColor(1, kItemHeight / 2), QColor(Qt::black));   // the outline
    // Searching from column 20 skips the swatch. A result of 24 or more means columns 20 to 23 are
    // blank and the text comes after them.
    EXPECT_GE(textStart(red, kItemHeight), kItemHeight + 4);
    // "Other..." gets a white swatch.
    const QImage other = drawItem(*color, "Other...");
    EXPECT_EQ(other.pixelColor(kItemHeight / 2, kItemHeight / 2), QColor(Qt::white));
    EXPECT_EQ(other.pixelColor(1, kItemHeight / 2), QColor(Qt::black));
    // System colours show the classic scheme.
    EXPECT_EQ(drawItem(*color, "clBtnFace").pixelColor(kItemHeight / 2, kItemHeight / 2), ColorToQColor(clBtnFace));
    saveShot(red, "colour-item");
}

TEST(Samples, BrushSamplesShowTheirPattern)
{
    TKindsComponent c;
    TPropertyEditorPtr brush = EditorFor(&c, "BrushStyle");
    // Counts dark pixels in the swatch square inset by 3 pixels, x and y from 3 to 16, which is 14
    // × 14 = 196 pixels, and returns the dark fraction.
    auto darkShare = [](const QImage& image) {
        int dark = 0, all = 0;
        for (int y = 3; y < kItemHeight - 3; ++y)
            for (int x = 3; x < kItemHeight - 3; ++x, ++all)
                dark += image.pixelColor(x, y).lightness() < 128;
        return double(dark) / all;
    };
    // 0.99 × 196 = 194.04, so at least 195 of the 196 pixels must be dark.
    EXPECT_GT(darkShare(drawItem(*brush, "bsSolid")), 0.99);
    EXPECT_EQ(darkShare(drawItem(*brush, "bsClear")), 0.0);
    const double cross = darkShare(drawItem(*brush, "bsDiagCross"));
    EXPECT_GT(cross, 0.1);
    // A diagonal cross must be partly dark: between 10% and 60% rules out both a solid and an
    // empty sample.
    EXPECT_LT(cross, 0.6);
    // Horizontal lines: whole rows dark, whole columns not.
    const QImage horizontal = drawItem(*brush, "bsHorizontal");
    bool darkRow = false;
    // Rows and columns 2 to 17 are tested. One fully dark row is enough to pass.
    for (int y = 2; y < kItemHeight - 2; ++y) {
        bool all = true;
        for (int x = 2; x < kItemHeight - 2; ++x)
            all = all && horizontal.pixelColor(x, y).lightness() < 128;
        darkRow = darkRow || all;
    }
    EXPECT_TRUE(darkRow);
    int width = 100;
    // The width is passed by reference. Starting from 100, it must grow to make room for the
    // sample.
    brush->ListMeasureWidth("bsSolid", QFontMetrics(QGuiApplication::font()), width);
    EXPECT_GT(width, 100);
    // The shown value draws the sample too, an empty one does not.
    c.BrushStyle = bsSolid;
    QImage shown(160, kItemHeight, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        QPainter painter(&shown);
        painter.setPen(Qt::black);
        // PropDrawValue draws the component's current value, set through the field above rather
        // than passed as text.
        brush->PropDrawValue(painter, shown.rect(), false);
    }
    EXPECT_GT(darkShare(shown), 0.99);
    saveShot(horizontal, "brush-item");
}

TEST(Samples, PenSamplesShowTheirLineAcrossTheMiddle)
{
    TKindsComponent c;
    TPropertyEditorPtr pen = EditorFor(&c, "PenStyle");
    // Reads row 10 across columns 2 to 37, 36 pixels, as '#' for dark and '.' for light. The
    // string is printed when a check fails.
    auto middleRun = [](const QImage& image) {
        QString run;
        for (int x = 2; x < 2 * kItemHeight - 2; ++x)
            run += image.pixelColor(x, kItemHeight / 2).lightness() < 128 ? u'#' : u'.';
        return run;
    };
    const QString solid = middleRun(drawItem(*pen, "psSolid"));
    EXPECT_FALSE(solid.contains(u'.')) << solid.toStdString();
    const QString dash = middleRun(drawItem(*pen, "psDash"));
    EXPECT_TRUE(dash.contains(u'.') && dash.contains(u'#')) << dash.toStdString();
    EXPECT_FALSE(middleRun(drawItem(*pen, "psClear")).contains(u'#'));
    // The sample is twice as wide as the item is high; the text follows.
    EXPECT_GE(textStart(drawItem(*pen, "psClear"), 2 * kItemHeight), 2 * kItemHeight);
    saveShot(drawItem(*pen, "psDashDot"), "pen-item");
}

TEST(Samples, EveryCursorHasItsOwnPicture)
{
    // TCursor is looked up by name after RegisterControlTypes has run. A null map stops the test.
    RegisterControlTypes();
    const auto* cursors = IdentMapOf("TCursor");
    ASSERT_TRUE(cursors);
    QSet<QByteArray> pictures;
    // One kSystemCursorWidth-wide slot per cursor, side by side, saved as a sheet.
    QImage sheet(kSystemCursorWidth * int(cursors->size()), kSystemCursorHeight, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (const IdentMapEntry& e : *cursors) {
        const QImage image = CursorImage(int(e.value));
        ASSERT_EQ(image.size(), QSize(kSystemCursorWidth, kSystemCursorHeight));
        painter.drawImage(x, 0, image);
        x += kSystemCursorWidth;
        if (e.value == crNone) {
            // 12345 is not a cursor value here. crNone must draw the same picture as such a value
            // and is kept out of the set.
            EXPECT_EQ(image, CursorImage(12345)) << "crNone is empty";
            continue;
        }
        // The raw pixel bytes are the set key, so identical pictures collapse into one entry.
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
        pictures.insert(bits);
    }
    painter.end();
    saveShot(sheet.scaled(sheet.size() * 2), "cursors");
    // crDefault draws as crArrow, crNo as crNoDrop; the others differ.
    EXPECT_EQ(pictures.size(), int(cursors->size()) - 3);

    TKindsComponent c;
    TPropertyEditorPtr cursor = EditorFor(&c, "Cursor");
    const QFontMetrics metrics(QGuiApplication::font());
    int height = 10, width = 50;
    cursor->ListMeasureHeight("crArrow", metrics, height);
    cursor->ListMeasureWidth("crArrow", metrics, width);
    // The height becomes the larger of the text height of "Wg" and the cursor height plus 4.
    EXPECT_EQ(height, std::max(metrics.boundingRect("Wg").height(), kSystemCursorHeight + 4));
    // The width grows by the cursor width plus 4, starting from 50.
    EXPECT_EQ(width, 50 + kSystemCursorWidth + 4);
    // Drawn at the measured height so the whole cursor fits.
    const QImage item = drawItem(*cursor, "crIBeam", 160, height);
    EXPECT_GE(textStart(item, kSystemCursorWidth + 2), kSystemCursorWidth + 4);
}
