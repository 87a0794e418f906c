/*
 * Exercises TvxSplitter: which neighbour it finds, where its grip lies, which way its arrow
 * points, collapsing and restoring by a click on the grip, resizing by a drag limited by MinSize,
 * and how the grip is painted. SplitterForm builds a 300 x 300 form holding a 120-pixel control, a
 * 10-pixel splitter and a client, all aligned to one side. arrowDirection turns the arrow's points
 * into a letter, so tests can compare directions and not coordinates.
 */
#include "ui/controls/Splitter.h"

#include "platform/graphics/Graphics.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A form with a panel at the top, a splitter below it and a client area.
struct SplitterForm
{
    QWidget form;
    QWidget* top;
    TvxSplitter* splitter;
    QWidget* client;

    // The form is shown at the end of construction, so the aligned geometry is in place before any
    // test reads it.
    explicit SplitterForm(TAlign side = alTop)
    {
        form.resize(300, 300);
        top = new QWidget(&form);
        top->resize(120, 120);
        splitter = new TvxSplitter(&form);
        // The splitter's thickness across its side is 10 pixels.
        splitter->resize(10, 10);
        client = new QWidget(&form);
        SetAlign(top, side);
        SetAlign(splitter, side);
        SetAlign(client, alClient);
        form.show();
    }
};

// Judges the arrow by ArrowPoints()[1] against the splitter's centre: above is U, below is D,
// otherwise the x side gives L or R. On a top splitter of 300 x 10 the centre is (150, 5).
char arrowDirection(const TvxSplitter& s)
{
    const auto p = s.ArrowPoints();
    const QPoint c(s.width() / 2, s.height() / 2);
    if (p[1].y() < c.y())
        return 'U';
    if (p[1].y() > c.y())
        return 'D';
    return p[1].x() < c.x() ? 'L' : 'R';
}

TEST(TvxSplitterTest, ClickOnTheGripCollapsesTheControlAboveAndASecondRestoresIt)
{
    SplitterForm f;
    EXPECT_EQ(f.splitter->Neighbour(), f.top);
    // The grip is 30 x 6, centred along the 300-pixel splitter (150 - 15 = 135) and inset 2 pixels
    // across its 10-pixel thickness.
    EXPECT_EQ(f.splitter->GripRect(), QRect(135, 2, 30, 6));
    EXPECT_EQ(arrowDirection(*f.splitter), 'U');

    // (150, 5) lies inside the grip, so the click toggles the collapse and does not start a
    // resize.
    QTest::mouseClick(f.splitter, Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_TRUE(f.splitter->Collapsed());
    EXPECT_EQ(f.top->height(), 0);
    EXPECT_EQ(f.splitter->y(), 0);
    // With the top at height 0 the splitter moves to y 0, and the client fills the 290 pixels
    // below it.
    EXPECT_EQ(f.client->geometry(), QRect(0, 10, 300, 290));
    EXPECT_EQ(arrowDirection(*f.splitter), 'D');
    // The collapsed control is still found, one pixel above the splitter.
    EXPECT_EQ(f.splitter->Neighbour(), f.top);

    QTest::mouseClick(f.splitter, Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_FALSE(f.splitter->Collapsed());
    EXPECT_EQ(f.top->height(), 120);
    // The top gets its 120 pixels back, and the client starts at 120 + 10 = 130 and fills the
    // remaining 170 pixels.
    EXPECT_EQ(f.client->geometry(), QRect(0, 130, 300, 170));
    EXPECT_EQ(arrowDirection(*f.splitter), 'U');
}

TEST(TvxSplitterTest, ArrowsPointTowardsTheNeighbourOfEachSide)
{
    struct Case
    {
        TAlign side;
        char open, collapsed;
    };
    // Each side gets a fresh form, so the state from one case never reaches the next.
    for (const Case& c : {Case{alLeft, 'L', 'R'}, Case{alRight, 'R', 'L'}, Case{alBottom, 'D', 'U'}}) {
        SplitterForm f(c.side);
        EXPECT_EQ(arrowDirection(*f.splitter), c.open) << int(c.side);
        f.splitter->ToggleCollapsed();
        EXPECT_EQ(arrowDirection(*f.splitter), c.collapsed) << int(c.side);
        // A bottom splitter collapses its neighbour's height, while left and right splitters
        // collapse its width.
        EXPECT_EQ(c.side == alBottom ? f.top->height() : f.top->width(), 0);
    }
}

TEST(TvxSplitterTest, DraggingOutsideTheGripResizesTheNeighbourWithinItsLimits)
{
    SplitterForm f;
    // x = 20 is outside the grip's 135 to 165 range, so the press starts a resize.
    QTest::mousePress(f.splitter, Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseMove(f.splitter, QPoint(20, 45));
    // Moving 40 pixels down grows the top from 120 to 160.
    EXPECT_EQ(f.top->height(), 160);
    QTest::mouseMove(f.splitter, QPoint(20, -300));
    // A drag far above the form is clamped at MinSize and never reaches 0.
    EXPECT_EQ(f.top->height(), f.splitter->MinSize());
    QTest::mouseRelease(f.splitter, Qt::LeftButton, {}, QPoint(20, -300));
    // Reaching the limit by dragging does not count as collapsed.
    EXPECT_FALSE(f.splitter->Collapsed());
    // The client follows the splitter: MinSize plus the splitter's 10 pixels.
    EXPECT_EQ(f.client->y(), f.splitter->MinSize() + 10);
}

TEST(TvxSplitterTest, GripDrawsItsDotsFrameAndArrow)
{
    SplitterForm f(alLeft);
    f.splitter->resize(10, 10);
    // Realigning after the resize gives the left splitter its full 300-pixel height at a width of
    // 10.
    RealignControls(&f.form);
    const QImage image = f.splitter->grab().toImage();
    ASSERT_EQ(image.size(), QSize(10, 300));
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    // Outer frame: shadow at the top and left, highlight at bottom and right.
    EXPECT_EQ(at(0, 0), ColorToQColor(clBtnShadow));
    EXPECT_EQ(at(9, 299), ColorToQColor(clBtnHighlight));
    // Raised dots: white, then grey one pixel further on.
    EXPECT_EQ(at(2, 2), QColor(Qt::white));
    // Each raised dot is white, with grey one pixel further along both axes.
    EXPECT_EQ(at(4, 4), ColorToQColor(clGray));
    EXPECT_EQ(at(6, 30), QColor(Qt::white));
    // The grip is plain face with the arrow (pointing left) in its middle.
    EXPECT_EQ(at(3, 140), ColorToQColor(clBtnFace));
    // Around y = 150 (the middle of 300) the arrow is drawn in clInactiveCaption on the plain
    // face.
    EXPECT_EQ(at(4, 150), ColorToQColor(clInactiveCaption));

    f.splitter->SetGripType(gtSunken);
    const QImage sunken = f.splitter->grab().toImage();
    // A sunken grip swaps the two dot colours.
    EXPECT_EQ(QColor(sunken.pixel(2, 2)), ColorToQColor(clGray));
    EXPECT_EQ(QColor(sunken.pixel(4, 4)), QColor(Qt::white));
}

} // namespace
