/*
 * Checks rendering and layout of three controls by grabbing them into images and comparing pixels
 * with ColorToQColor of named colours: TvxPanel's colour, frame, child alignment and centred
 * caption, and TvxDropDownButton's colour swatch and single hot button among siblings. It also
 * checks TvxRowColor's default scheme and how schemes copy between TvxColors collections.
 */
#include "ui/controls/DropDownButton.h"
#include "ui/controls/Panel.h"
#include "ui/controls/RowColors.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(TvxPanelTest, PaintsItsColourAThemedFrameAndAlignsChildrenInsideTheBevels)
{
    TvxPanel panel;
    panel.resize(120, 40);
    panel.SetColor(clYellow);
    panel.SetBorderWidth(2);
    auto* child = new QWidget(&panel);
    SetAlign(child, alClient);
    panel.show();
    // Outer bevel (1) and border (2) take their room on every side.
    EXPECT_EQ(child->geometry(), QRect(3, 3, 114, 34));

    const QImage framed = panel.grab().toImage();
    // A left-edge pixel and the bottom-right corner both show the themed frame colour.
    EXPECT_EQ(QColor(framed.pixel(0, 20)), ColorToQColor(clGradientInactiveCaption));
    EXPECT_EQ(QColor(framed.pixel(119, 39)), ColorToQColor(clGradientInactiveCaption));
    // The child covers the interior, so it is hidden before an inside pixel is sampled.
    child->hide();
    EXPECT_EQ(QColor(panel.grab().toImage().pixel(10, 20)), QColor(Qt::yellow));

    panel.SetBevelOuter(bvNone);
    panel.SetBorderWidth(0);
    // Alignment is run again after the bevel and border change, so the edge pixel is the panel
    // colour itself.
    RealignControls(&panel);
    EXPECT_EQ(QColor(panel.grab().toImage().pixel(0, 20)), QColor(Qt::yellow));
}

TEST(TvxPanelTest, CaptionIsDrawnOnOneCentredLine)
{
    TvxPanel panel;
    panel.resize(200, 40);
    panel.SetColor(clWhite);
    panel.SetCaption("Page header");
    panel.show();
    const QImage image = panel.grab().toImage();
    // Counts the x columns in [from, to) that hold at least one pixel darker than lightness 128
    // within rows 5 to 34; the break counts each column once.
    auto darkColumns = [&](int from, int to) {
        int dark = 0;
        for (int x = from; x < to; ++x)
            for (int y = 5; y < 35; ++y)
                if (QColor(image.pixel(x, y)).lightness() < 128) {
                    ++dark;
                    break;
                }
        return dark;
    };
    // Neither margin of the 200-pixel panel has any ink, while more than 20 middle columns do: the
    // text is centred on one line.
    EXPECT_EQ(darkColumns(2, 40), 0);
    EXPECT_GT(darkColumns(60, 140), 20);
    EXPECT_EQ(darkColumns(160, 198), 0);
}

TEST(TvxDropDownButtonTest, ShowsItsColourAndOnlyOneButtonOfAParentIsLit)
{
    QWidget parent;
    auto* red = new TvxDropDownButton(&parent);
    red->SetColor(clRed);
    auto* none = new TvxDropDownButton(&parent);
    none->move(30, 0);
    parent.show();
    const QImage image = red->grab().toImage();
    // With no size set the button is 20 x 20, with the colour in its centre and a grey edge at x =
    // 2.
    EXPECT_EQ(image.size(), QSize(20, 20));
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(2, 10)), ColorToQColor(clGray));
    // A button with no colour set must not paint red.
    EXPECT_NE(QColor(none->grab().toImage().pixel(10, 10)), QColor(Qt::red));

    int clicks = 0;
    QObject::connect(red, &TvxDropDownButton::clicked, [&] { ++clicks; });
    QTest::mouseMove(red, QPoint(10, 10));
    EXPECT_TRUE(red->Hot());
    QTest::mouseMove(none, QPoint(10, 10));
    EXPECT_TRUE(none->Hot());
    // Hovering the second button makes it hot and clears the first, so at most one sibling is lit
    // at a time.
    EXPECT_FALSE(red->Hot());
    QTest::mouseClick(red, Qt::LeftButton);
    // A single click emits clicked exactly once.
    EXPECT_EQ(clicks, 1);
}

TEST(RowColorsTest, DefaultSchemeAndCopies)
{
    const TvxRowColor& d = DefaultRowColor();
    EXPECT_EQ(d.Background(), clInfoBk);
    EXPECT_EQ(d.SelectedRow(), clAqua);
    EXPECT_EQ(d.SelectedRowFont(), clBlack);
    EXPECT_EQ(d.SelectedCell(), clNavy);
    EXPECT_EQ(d.SelectedCellFont(), clWhite);
    EXPECT_EQ(d.QuickFilter(), clPurple);
    EXPECT_EQ(d.QuickFilterFont(), clWhite);

    // A colours object without an owner.
    TvxColors colors(nullptr);
    TvxRowColor* scheme = colors.RowColors()->Add();
    EXPECT_EQ(scheme->Background(), clDefault);
    // A fresh scheme has default colours and shows its class name until it gets a name.
    EXPECT_EQ(scheme->DisplayName(), "TvxRowColor");
    // Assign copies the colours from the default scheme, and the name set after it then shows as
    // DisplayName.
    scheme->Assign(&d);
    scheme->SetName("Invoices");
    EXPECT_EQ(scheme->SelectedCell(), clNavy);
    EXPECT_EQ(scheme->DisplayName(), "Invoices");
    TvxColors copy(nullptr);
    // After SetRowColors the copy holds one scheme that carries the quick-filter colour.
    copy.SetRowColors(colors.RowColors());
    ASSERT_EQ(copy.RowColors()->Count(), 1);
    EXPECT_EQ(copy.RowColors()->Items(0)->QuickFilter(), clPurple);
}

} // namespace
