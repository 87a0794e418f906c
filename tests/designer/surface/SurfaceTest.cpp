// The design surface driven with the mouse: creating bands and objects
// from the palette class, naming, selecting, moving with and without the
// grid, and the views following the model.

#include "tests/designer/surface/SurfaceRig.h"

#include "engine/design/DesignLayout.h"
#include "engine/design/DesignPaint.h"
#include "engine/objects/Label.h"
#include "engine/pages/PageSettings.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportUnits.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(DesignSurface, PaletteClickCreatesNamedObjectsInsideTheMargins)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->Name(), QStringLiteral("vxrBand1"));
    const int margin = MMToScreenPix(100);
    EXPECT_EQ(band->Left(), margin);
    EXPECT_EQ(band->Top(), margin);
    EXPECT_EQ(band->Width(), rig.Page()->Width() - 2 * margin);
    EXPECT_EQ(band->Height(), 100);   // created 0 high
    EXPECT_EQ(rig.View(band)->geometry(), band->BoundsRect());
    EXPECT_TRUE(rig.Designer().IsModified());
    // The new object is the selection and the palette is back in select mode.
    EXPECT_EQ(rig.Designer().SelectionCount(), 1);
    EXPECT_EQ(rig.Designer().SelectedControl(0), band);
    EXPECT_TRUE(rig.Designer().CreateClass().isEmpty());

    TvxrLabel* first = rig.AddLabel(band, QPoint(10, 20));
    TvxrLabel* second = rig.AddLabel(band, QPoint(200, 20));
    TvxrLabel* third = rig.AddLabel(band, QPoint(300, 20));
    EXPECT_EQ(first->Name(), QStringLiteral("vxrLabel1"));
    EXPECT_EQ(second->Name(), QStringLiteral("vxrLabel2"));
    EXPECT_EQ(third->Name(), QStringLiteral("vxrLabel3"));
    EXPECT_EQ(first->Parent(), band);
    EXPECT_EQ(first->Left(), 10);
    EXPECT_EQ(first->Top(), 20);
    EXPECT_EQ(first->Caption(), QStringLiteral("vxrLabel1"));
    EXPECT_EQ(first->MMLeft(), ScreenPixToMM(10));
    // A label keeps its own size (its text's); nothing became 100 x 100.
    EXPECT_NE(first->Width(), 100);

    rig.Designer().ClearSelection();
    delete first;
    EXPECT_FALSE(rig.Surface().ViewOf(first));
    EXPECT_EQ(rig.AddLabel(band, QPoint(400, 20))->Name(), QStringLiteral("vxrLabel1"));
}

TEST(DesignSurface, FailedCreationShowsTheErrorAndLeavesNothing)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    const int count = rig.Designer().HostForm()->ComponentCount();
    rig.Designer().SetCreateClass(QStringLiteral("TNoSuchClass"));
    QTest::mouseClick(rig.View(band), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(rig.Designer().HostForm()->ComponentCount(), count);
    ASSERT_EQ(rig.Messages().Errors().size(), 1);
    EXPECT_EQ(rig.Messages().Errors().front(), QStringLiteral("Class TNoSuchClass not found"));
}

TEST(DesignSurface, ClicksSelectAndShiftAdds)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    TvxrLabel* a = rig.AddLabel(band, QPoint(10, 10));
    TvxrLabel* b = rig.AddLabel(band, QPoint(200, 10));
    std::vector<TControl*> selected;
    rig.Designer().OnSelect = [&](TvxrHandles* h) { selected.push_back(h ? h->ReportControl() : nullptr); };

    QTest::mouseClick(rig.View(a), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseClick(rig.View(b), Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
    EXPECT_EQ(rig.Designer().SelectionCount(), 2);
    // Shift on a selected object takes it out again.
    QTest::mouseClick(rig.View(a), Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
    EXPECT_EQ(rig.Designer().SelectionCount(), 1);
    EXPECT_EQ(rig.Designer().SelectedControl(0), b);
    // A click on the page selects nothing but reports the page.
    QTest::mouseClick(rig.View(rig.Page()), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(rig.Designer().SelectionCount(), 0);
    EXPECT_EQ(selected, std::vector<TControl*>({a, b, nullptr}));
}

TEST(DesignSurface, DragMovesTheSelectionAndSnapsEachTopLeft)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    band->SetMMHeight(500);
    TvxrLabel* a = rig.AddLabel(band, QPoint(10, 10));
    TvxrLabel* b = rig.AddLabel(band, QPoint(203, 30));
    rig.Designer().SetModified(false);

    // Without the grid the objects follow the mouse exactly.
    QTest::mouseClick(rig.View(a), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseClick(rig.View(b), Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
    SurfaceRig::Drag(rig.View(a), QPoint(2, 2), QPoint(13, 7));
    EXPECT_EQ(a->BoundsRect().topLeft(), QPoint(21, 15));
    EXPECT_EQ(b->BoundsRect().topLeft(), QPoint(214, 35));
    EXPECT_TRUE(rig.Designer().IsModified());
    EXPECT_EQ(rig.Designer().GetDragState(), kDragIdle);
    EXPECT_EQ(a->MMLeft(), ScreenPixToMM(21));

    // With a grid of 8 each top-left snaps on its own: 21 + 0 -> 16.
    rig.Designer().SetSnapToGrid(true);
    SurfaceRig::Drag(rig.View(a), QPoint(2, 2), QPoint(3, 3));
    EXPECT_EQ(a->BoundsRect().topLeft(), QPoint(16, 16));
    EXPECT_EQ(b->BoundsRect().topLeft(), QPoint(208, 32));

    // A release at the start point changes nothing.
    rig.Designer().SetModified(false);
    SurfaceRig::Drag(rig.View(a), QPoint(2, 2), QPoint(2, 2));
    EXPECT_FALSE(rig.Designer().IsModified());
    EXPECT_EQ(a->BoundsRect().topLeft(), QPoint(16, 16));
}

TEST(DesignSurface, DragFeedbackIsAnOverlayOfFrames)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    TvxrLabel* label = rig.AddLabel(band, QPoint(10, 10));
    QWidget* view = rig.View(label);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseMove(view, QPoint(32, 12));
    // While dragging, the label stays; its frame shows where it would go.
    EXPECT_EQ(label->Left(), 10);
    QImage grab = rig.View(band)->grab().toImage();
    EXPECT_EQ(QColor(grab.pixel(41, 22)), QColor(60, 60, 60));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(32, 12));
    EXPECT_EQ(label->Left(), 40);
    grab = rig.View(band)->grab().toImage();
    EXPECT_NE(QColor(grab.pixel(41, 22)), QColor(60, 60, 60));
}

TEST(DesignSurface, MovingABandReordersTheBands)
{
    SurfaceRig rig;
    TvxrBand* first = rig.AddBand(10);
    TvxrBand* second = rig.AddBand(200);
    const int margin = MMToScreenPix(100);
    EXPECT_EQ(first->Top(), margin);
    EXPECT_EQ(second->Top(), margin + first->Height());
    // Drag the second band above the first.
    QTest::mouseClick(rig.View(second), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    SurfaceRig::Drag(rig.View(second), QPoint(50, 50), QPoint(50, 50 - first->Height() - 1));
    EXPECT_EQ(second->Top(), margin);
    EXPECT_EQ(first->Top(), margin + second->Height());
    EXPECT_EQ(second->Left(), margin);
}

TEST(DesignSurface, AnswersPropertyEditorsAsTheirDesigner)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    TvxrLabel* first = rig.AddLabel(band, QPoint(10, 10));
    TvxrLabel* second = rig.AddLabel(band, QPoint(120, 10));
    IPropEditorDesigner& designer = rig.Designer();
    rig.Designer().SetModified(false);
    designer.Modified();
    EXPECT_TRUE(rig.Designer().IsModified());

    QStringList names;
    designer.GetComponentNames(TvxrLabel::StaticClassInfo(), [&](const QString& n) { names << n; });
    EXPECT_EQ(names, QStringList({first->Name(), second->Name()}));
    EXPECT_EQ(designer.GetComponent(second->Name()), second);
    EXPECT_EQ(designer.GetComponent(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(designer.GetComponentName(first), first->Name());
    EXPECT_EQ(designer.GetComponentName(nullptr), QString());
    EXPECT_EQ(designer.UniqueName(QStringLiteral("vxrLabel")), QStringLiteral("vxrLabel3"));
    EXPECT_FALSE(designer.MethodExists(QStringLiteral("Anything")));

    designer.SelectComponent(second);
    ASSERT_EQ(rig.Designer().SelectionCount(), 1);
    EXPECT_EQ(rig.Designer().SelectedControl(0), second);
    // The page has no handles: selecting it empties the selection and
    // tells the window the page is chosen.
    bool pageChosen = false;
    rig.Designer().OnSelect = [&](TvxrHandles* handles) { pageChosen = handles == nullptr; };
    designer.SelectRoot();
    EXPECT_EQ(rig.Designer().SelectionCount(), 0);
    EXPECT_TRUE(pageChosen);
    TPersistent* shown = nullptr;
    rig.Designer().OnSelectComponent = [&](TPersistent* object) { shown = object; };
    designer.ShowComponent(band);
    EXPECT_EQ(shown, band);
    EXPECT_EQ(rig.Designer().SelectionCount(), 0);
}

TEST(DesignSurface, ViewsFollowTheModel)
{
    SurfaceRig rig;
    TvxrBand* band = rig.AddBand();
    TvxrLabel* label = rig.AddLabel(band, QPoint(10, 10));
    label->SetMMLeft(500);
    EXPECT_EQ(rig.View(label)->x(), MMToScreenPix(500));
    band->SetMMHeight(600);
    EXPECT_EQ(rig.View(band)->height(), MMToScreenPix(600));
    // Collapsing by the button shrinks the band's view to 40 pixels.
    QTest::mouseClick(rig.View(band), Qt::LeftButton, Qt::NoModifier, QPoint(band->Width() - 10, 10));
    EXPECT_TRUE(band->Collapsed());
    EXPECT_EQ(rig.View(band)->height(), 40);
    // Deleting a band lets its view go.
    rig.Designer().ClearSelection();
    delete label;
    delete band;
    EXPECT_EQ(rig.Surface().ViewCount(), 1);
}

// A group band of no height whose nested bands hold the rows: it shows as a
// strip with its nested bands stacked below it, both can be clicked, and
// the bands after it go below all of that.
TEST(DesignSurface, BandOfNoHeightShowsAsAStripOverItsNestedBands)
{
    SurfaceRig rig;
    TvxrBand* group = rig.AddBand();
    group->SetMMHeight(0);
    auto* nested = new TvxrBand(rig.Designer().HostForm());
    nested->SetName(QStringLiteral("Rows"));
    nested->SetParent(group);
    nested->SetMMHeight(100);
    auto* after = new TvxrBand(rig.Designer().HostForm());
    after->SetName(QStringLiteral("Footer"));
    after->SetTop(5000);
    after->SetParent(rig.Page());
    after->SetMMHeight(100);

    EXPECT_EQ(group->MMHeight(), 0);
    QWidget* groupView = rig.View(group);
    QWidget* nestedView = rig.View(nested);
    ASSERT_TRUE(groupView && nestedView);
    EXPECT_EQ(groupView->height(), kBandStripHeight + MMToScreenPix(100));
    EXPECT_EQ(nestedView->geometry(), QRect(0, kBandStripHeight, groupView->width(), MMToScreenPix(100)));
    EXPECT_EQ(rig.View(after)->y(), groupView->y() + groupView->height());

    // Both are reached with the mouse.
    QTest::mouseClick(groupView, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
    ASSERT_EQ(rig.Designer().SelectionCount(), 1);
    EXPECT_EQ(rig.Designer().SelectedControl(0), group);
    QTest::mouseClick(nestedView, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
    ASSERT_EQ(rig.Designer().SelectionCount(), 1);
    EXPECT_EQ(rig.Designer().SelectedControl(0), nested);

    // The strip follows its nested bands, and the page's bands follow it.
    nested->SetMMHeight(200);
    EXPECT_EQ(groupView->height(), kBandStripHeight + MMToScreenPix(200));
    EXPECT_EQ(rig.View(after)->y(), groupView->y() + groupView->height());
    // Its name is drawn on the strip.
    const QImage shot = groupView->grab(QRect(0, 0, groupView->width(), kBandStripHeight)).toImage();
    int ink = 0;
    for (int x = 5; x < 60; ++x)
        for (int y = 2; y < kBandStripHeight - 2; ++y)
            ink += QColor(shot.pixel(x, y)) != QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(ink, 20);
    // Given a height of its own, it is an ordinary band again.
    group->SetMMHeight(50);
    EXPECT_EQ(groupView->height(), MMToScreenPix(50));
}

// A change of paper orientation widens or narrows every band, those nested
// in group bands too, at once.
TEST(DesignSurface, NestedBandsFollowTheOrientation)
{
    SurfaceRig rig;
    TvxrBand* group = rig.AddBand();
    group->SetMMHeight(0);
    TvxrBand* holder = rig.AddBand(400);
    const auto nest = [&](TvxrBand* parent, const QString& name) {
        auto* band = new TvxrBand(rig.Designer().HostForm());
        band->SetName(name);
        band->SetParent(parent);
        band->SetMMHeight(100);
        return band;
    };
    TvxrBand* rows = nest(group, QStringLiteral("Rows"));
    TvxrBand* inner = nest(rows, QStringLiteral("Inner"));
    TvxrBand* held = nest(holder, QStringLiteral("Held"));
    const auto widthsFollow = [&](const char* when) {
        for (TvxrBand* band : {group, holder, rows, inner, held}) {
            const TWinControl* parent = band->Parent();
            const int expected = ObjectCast<TvxrPage>(parent) ? DesignClientRect(*parent).width() : parent->ClientWidth();
            EXPECT_EQ(band->Width(), expected) << when << ": " << band->Name().toStdString();
            EXPECT_EQ(rig.View(band)->width(), expected) << when << ": " << band->Name().toStdString();
        }
    };
    widthsFollow("portrait");
    const int portrait = group->Width();
    rig.Page()->PageSettings()->SetOrientation(poLandscape);
    EXPECT_GT(group->Width(), portrait);
    widthsFollow("landscape");
    rig.Page()->PageSettings()->SetOrientation(poPortrait);
    EXPECT_EQ(group->Width(), portrait);
    widthsFollow("portrait again");
}
