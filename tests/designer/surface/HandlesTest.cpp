// Grab handles: eight 6x6 child widgets of the window on the corners and
// edge middles of the selected object, black while normal, far away when
// scrolled out of sight; dragging one resizes the object (with the grid in
// the parent's coordinates).

#include "tests/designer/surface/SurfaceRig.h"

#include "designer/surface/DragOverlay.h"
#include "engine/objects/Label.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"

#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A label of fixed size at (40, 30, 100, 20) in the band.
TvxrLabel* AddFixedLabel(SurfaceRig& rig, TvxrBand* band)
{
    TvxrLabel* label = rig.AddLabel(band, QPoint(40, 30));
    label->SetAutoSize(false);
    label->SetBounds(40, 30, 100, 20);
    return label;
}

} // namespace

TEST(GrabHandles, EightSquaresAroundTheSelection)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    TvxrLabel* label = AddFixedLabel(rig, band);
    ASSERT_EQ(rig.Designer().SelectionCount(), 1);
    TvxrHandles* h = rig.Designer().SelectionHandles(0);
    QWidget* view = rig.View(label);
    const QPoint origin = view->mapTo(&rig.Window(), QPoint(0, 0));
    const QPoint expected[8] = {{0, 0}, {50, 0}, {100, 0}, {0, 10}, {100, 10}, {0, 20}, {50, 20}, {100, 20}};
    for (int i = 0; i < 8; ++i) {
        TvxGrabHandle* handle = h->Handle(i);
        EXPECT_EQ(handle->parentWidget(), &rig.Window());
        EXPECT_EQ(handle->size(), QSize(6, 6));
        EXPECT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->geometry().topLeft(), origin + expected[i] - QPoint(3, 3)) << i;
    }
    // Drawn black over the object.
    const QImage shot = rig.Window().grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(origin + QPoint(100, 20))), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(origin + QPoint(50, 0))), QColor(Qt::black));

    // The corners state hides the middle handles.
    h->SetState(ghsCorners);
    EXPECT_TRUE(h->Handle(0)->isVisible());
    EXPECT_FALSE(h->Handle(1)->isVisible());
    EXPECT_FALSE(h->Handle(0)->Active());
    h->SetState(ghsNormal);

    // Moving the object moves its handles.
    label->SetLeft(60);
    EXPECT_EQ(h->Handle(0)->geometry().topLeft(), origin + QPoint(20, 0) - QPoint(3, 3));
}

TEST(GrabHandles, OutOfSightHandlesGoFarAway)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    band->SetMMHeight(2000);
    TvxrLabel* label = rig.AddLabel(band, QPoint(20, 700));
    TvxrHandles* h = rig.Designer().SelectionHandles(0);
    // The window is 700 high: the label at y 738 of the page lies below it.
    rig.Scroll().verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(h->Handle(0)->pos(), QPoint(-10000, -10000));
    rig.Scroll().verticalScrollBar()->setValue(400);
    QCoreApplication::processEvents();
    EXPECT_NE(h->Handle(0)->pos(), QPoint(-10000, -10000));
    EXPECT_EQ(h->Handle(0)->pos(), rig.View(label)->mapTo(&rig.Window(), QPoint(0, 0)) - QPoint(3, 3));
}

TEST(GrabHandles, DraggingAHandleResizes)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    band->SetMMHeight(500);
    TvxrLabel* label = AddFixedLabel(rig, band);
    rig.Designer().SetModified(false);
    int resized = 0;
    rig.Designer().OnResized = [&](TvxrHandles*) { ++resized; };
    TvxrHandles* h = rig.Designer().SelectionHandles(0);

    // Bottom-right by (+25, +13).
    TvxGrabHandle* corner = h->Handle(7);
    SurfaceRig::Drag(corner, QPoint(3, 3), QPoint(28, 16));
    EXPECT_EQ(label->BoundsRect(), QRect(40, 30, 125, 33));
    EXPECT_EQ(resized, 1);
    EXPECT_TRUE(rig.Designer().IsModified());

    // The left edge, with the grid: snapped in the band's coordinates.
    rig.Designer().SetSnapToGrid(true);
    TvxGrabHandle* left = h->Handle(3);
    SurfaceRig::Drag(left, QPoint(3, 3), QPoint(3 - 19, 3));   // to x 21 of the band
    EXPECT_EQ(label->Left(), 16);
    EXPECT_EQ(label->Width(), 165 - 16);
    EXPECT_EQ(label->Top(), 30);

    // Dragged past the opposite edge, the rectangle is normalised.
    TvxGrabHandle* right = h->Handle(4);
    rig.Designer().SetSnapToGrid(false);
    SurfaceRig::Drag(right, QPoint(3, 3), QPoint(3 - label->Width() - 10, 3));
    EXPECT_EQ(label->Left(), 6);
    EXPECT_EQ(label->Width(), 10);
}

// The drag as the window system delivers it: press, moves and release go to
// the window, which hands them to the widget under the pressed button for as
// long as the button is held. The pressed handle must keep receiving them
// though the handles hide during the drag, and no frame stays behind.
TEST(GrabHandles, EveryHandleResizesWithTheMouseThroughTheWindow)
{
    struct Case
    {
        int handle;
        QPoint by;
        QRect expected;   // label bounds in the band, from (40, 30, 100, 20)
    };
    const Case cases[] = {
        {0, {-10, -6}, {30, 24, 110, 26}}, {1, {7, -6}, {40, 24, 100, 26}},  {2, {12, -6}, {40, 24, 112, 26}},
        {3, {-10, 5}, {30, 30, 110, 20}},  {4, {12, 5}, {40, 30, 112, 20}},  {5, {-10, 8}, {30, 30, 110, 28}},
        {6, {7, 8}, {40, 30, 100, 28}},    {7, {12, 8}, {40, 30, 112, 28}},
    };
    for (const Case& c : cases) {
        SurfaceRig rig;
        TvxrBand* band = rig.AddBand();
        band->SetMMHeight(500);
        TvxrLabel* label = AddFixedLabel(rig, band);
        TvxrHandles* h = rig.Designer().SelectionHandles(0);
        QWindow* window = rig.Window().windowHandle();
        const QPoint from = h->Handle(c.handle)->geometry().topLeft() + QPoint(3, 3);
        const QPoint to = from + c.by;
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, from + c.by / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
        EXPECT_EQ(label->BoundsRect(), c.expected) << "handle " << c.handle;
        EXPECT_FALSE(h->Dragging()) << "handle " << c.handle;
        EXPECT_TRUE(rig.View(band)->findChildren<TvxDragOverlay*>().isEmpty()) << "handle " << c.handle;
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(h->Handle(i)->isVisible()) << "handle " << c.handle << " shows " << i;
    }

    // With the grid the dragged edge snaps in the band's coordinates.
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    band->SetMMHeight(500);
    TvxrLabel* label = AddFixedLabel(rig, band);
    rig.Designer().SetSnapToGrid(true);
    TvxrHandles* h = rig.Designer().SelectionHandles(0);
    QWindow* window = rig.Window().windowHandle();
    const QPoint from = h->Handle(7)->geometry().topLeft() + QPoint(3, 3);   // the corner (140, 50)
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(window, from + QPoint(13, 13));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(13, 13));
    EXPECT_EQ(label->BoundsRect(), QRect(40, 30, 112, 26));   // the corner at (153, 63) snaps to (152, 56)
}
