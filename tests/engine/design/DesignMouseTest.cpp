// The mouse rules of report objects against a designer that records the
// calls: what a click on a page, a band, a label or a frame asks for.

#include "engine/design/DesignLayout.h"
#include "engine/design/DesignMouse.h"
#include "engine/design/Designer.h"
#include "engine/objects/Frame.h"
#include "engine/objects/Label.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportClasses.h"
#include "engine/report/ReportUnits.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Checks how design-time mouse, context-menu and move events on report objects turn into designer
// calls, using a designer subclass that appends one text line per call to Calls instead of acting.
// The MouseRig fixture builds a page form holding a page, a band aligned inside that page, and a
// label and a frame placed on the band. It then installs the recording designer with
// SetReportDesigner, and TearDown uninstalls it. Each test feeds events through DesignMouseDown,
// DesignMouseMove, DesignMouseUp, DesignContextMenu or DesignControlMoved, then compares the
// recorded call list or the band's collapse state and height. Selected, CreateClass and DragState
// are inputs that tests set to steer the rules under test.
class TRecordingDesigner : public TvxrDesigner
{
public:
    // Passes a null parent to the base designer; the fixture keeps this object as a member and
    // registers it by address.
    TRecordingDesigner() : TvxrDesigner(nullptr) {}
    // Each overridden action appends one line here, e.g. "Begin Label1 1003,2004", so a test
    // compares the whole sequence of calls in order.
    QStringList Calls;
    // Returned by GetCreateClass; PaletteClassCreatesInContainersOnly sets it to a class name so
    // that clicks on containers create objects.
    QString CreateClass;
    // Returned by GetDragState; it starts at kDragIdle, so moves and releases are not forwarded
    // until a test switches it to kDragMoving.
    int DragState = kDragIdle;

    // Records the container's name and the click position in its own coordinates, e.g. "Create
    // Band1 7,8", so the expected text shows that creation receives Pos rather than SurfacePos.
    void CreateControl(TWinControl* parent, int x, int y) override
    {
        Calls << QStringLiteral("Create %1 %2,%3").arg(parent->Name()).arg(x).arg(y);
    }
    void ToggleSelection(TControl* control) override { Calls << QStringLiteral("Toggle ") + control->Name(); }
    void ClearSelection() override { Calls << QStringLiteral("Clear"); }
    // Selection is answered by name from Selected, not from earlier Toggle calls, so a test sets
    // the selected group directly.
    bool IsSelected(const TControl* control) const override { return Selected.contains(control->Name()); }
    QStringList Selected;
    // Records the surface position the event carried; Press offsets it by (1000,2000), so the
    // expected text shows which coordinate the rule passed on.
    void BeginMove(TControl* control, const QPoint& p) override
    {
        Calls << QStringLiteral("Begin %1 %2,%3").arg(control->Name()).arg(p.x()).arg(p.y());
    }
    void MoveDrag(const QPoint& p) override { Calls << QStringLiteral("Drag %1,%2").arg(p.x()).arg(p.y()); }
    void EndMove(const QPoint& p) override { Calls << QStringLiteral("End %1,%2").arg(p.x()).arg(p.y()); }
    void UpdateHandles() override { Calls << QStringLiteral("Handles"); }
    // The position is ignored; tests only check which control asked for a menu.
    void Popup(TControl* control, const QPoint&) override { Calls << QStringLiteral("Popup ") + control->Name(); }
    int GetDragState() const override { return DragState; }
    QString GetCreateClass() const override { return CreateClass; }
};

struct MouseRig : ::testing::Test
{
    void SetUp() override
    {
        // Registers the report classes before any report object is created; this runs again for
        // every test.
        InitReportClasses();
        form = std::make_unique<TvxrPageForm>(nullptr);
        page = new TvxrPage(form.get());
        page->SetName(QStringLiteral("vxrPage1"));
        page->SetParent(form.get());
        band = new TvxrBand(form.get());
        band->SetName(QStringLiteral("Band1"));
        band->SetParent(page);
        // Gives the band a height in millimetre units before alignment; AlignDesignControls then
        // sizes it in pixels inside the page margins, and the collapse tests read the resulting
        // Width.
        band->SetMMHeight(300);
        // Alignment runs before the label and frame exist, so it only places the band within the
        // page.
        AlignDesignControls(*page);
        label = new TvxrLabel(form.get());
        label->SetName(QStringLiteral("Label1"));
        label->SetParent(band);
        frame = new TvxrFrame(form.get());
        frame->SetName(QStringLiteral("Frame1"));
        frame->SetParent(band);
        // Installs the recording designer only after the tree is built; TearDown clears it so no
        // later test sees a designer belonging to a destroyed fixture.
        SetReportDesigner(&designer);
    }
    void TearDown() override { SetReportDesigner(nullptr); }

    // Builds a press whose Button and Buttons hold the same single button and whose SurfacePos is
    // Pos shifted by (1000,2000). For example, Pos (3,4) gives SurfacePos (1003,2004), so recorded
    // drag coordinates reveal that the surface position was used.
    static TDesignMouseEvent Press(QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        TDesignMouseEvent e;
        e.Button = button;
        e.Buttons = button;
        e.Modifiers = modifiers;
        e.Pos = pos;
        e.SurfacePos = pos + QPoint(1000, 2000);
        return e;
    }

    TRecordingDesigner designer;
    std::unique_ptr<TvxrPageForm> form;
    TvxrPage* page;
    TvxrBand* band;
    TvxrLabel* label;
    TvxrFrame* frame;
};

} // namespace

// Each case clears the call list first and leaves Selected empty, so every click lands on an
// unselected object.
TEST_F(MouseRig, ClicksSelectAndStartDragsByTheShiftState)
{
    struct Case
    {
        const char* what;
        // The object the press is delivered to.
        TControl* TControlOf;
        TDesignMouseEvent event;
        QStringList calls;
    };
    const Case cases[] = {
        {"plain left on a label", label, Press({3, 4}), {"Clear", "Toggle Label1", "Begin Label1 1003,2004"}},
        {"shift adds without dragging", label, Press({3, 4}, Qt::LeftButton, Qt::ShiftModifier), {"Toggle Label1"}},
        {"ctrl selects without dragging", label, Press({3, 4}, Qt::LeftButton, Qt::ControlModifier),
         {"Clear", "Toggle Label1"}},
        {"right button selects only", label, Press({3, 4}, Qt::RightButton), {"Clear", "Toggle Label1"}},
        {"a band drags like an object", band, Press({30, 30}), {"Clear", "Toggle Band1", "Begin Band1 1030,2030"}},
        {"the page selects itself", page, Press({5, 5}), {"Clear", "Toggle vxrPage1"}},
        {"the page never drags, not even with shift", page, Press({5, 5}, Qt::LeftButton, Qt::ShiftModifier),
         {"Clear", "Toggle vxrPage1"}},
    };
    for (const Case& c : cases) {
        designer.Calls.clear();
        DesignMouseDown(*c.TControlOf, c.event);
        EXPECT_EQ(designer.Calls, c.calls) << c.what;
    }
}

// When the pressed object is in Selected, a plain left press keeps the group as it is and only
// begins the move; the right button still clears the selection and reselects.
TEST_F(MouseRig, PlainPressOnASelectedObjectDragsTheGroup)
{
    designer.Selected = QStringList({"Label1", "Frame1"});
    DesignMouseDown(*label, Press({3, 4}));
    EXPECT_EQ(designer.Calls, QStringList({"Begin Label1 1003,2004"}));
    // With shift or another button the selection changes as usual.
    designer.Calls.clear();
    DesignMouseDown(*label, Press({3, 4}, Qt::RightButton));
    EXPECT_EQ(designer.Calls, QStringList({"Clear", "Toggle Label1"}));
}

// A double click takes the selection path but never calls BeginMove.
TEST_F(MouseRig, DoubleClickSelectsWithoutDragging)
{
    TDesignMouseEvent e = Press({3, 4});
    e.DoubleClick = true;
    DesignMouseDown(*label, e);
    EXPECT_EQ(designer.Calls, QStringList({"Clear", "Toggle Label1"}));
}

// All four presses record into one list in order. With a create class set, the page, the band and
// the frame each get a Create with their local position, while the label falls through to the
// ordinary plain-click rule, including the drag.
TEST_F(MouseRig, PaletteClassCreatesInContainersOnly)
{
    designer.CreateClass = QStringLiteral("TvxrLabel");
    DesignMouseDown(*page, Press({50, 60}));
    DesignMouseDown(*band, Press({7, 8}));
    DesignMouseDown(*frame, Press({9, 10}));
    // A label takes no children: the click selects it.
    DesignMouseDown(*label, Press({1, 2}));
    EXPECT_EQ(designer.Calls, QStringList({"Create vxrPage1 50,60", "Create Band1 7,8", "Create Frame1 9,10", "Clear",
                                           "Toggle Label1", "Begin Label1 1001,2002"}));
}

// The collapse button is hit for x from w-20 to w-5 and y from 6 to 21, edges included; e.g. a
// band 600 pixels wide is hit for x from 580 to 595. Collapsing sets the height to 40 and
// expanding restores the earlier height, and neither press records a designer call.
TEST_F(MouseRig, CollapseButtonEdgesAreInclusive)
{
    const int w = band->Width();
    const int heightBefore = band->Height();
    DesignMouseDown(*band, Press({w - 20, 6}));
    EXPECT_TRUE(band->Collapsed());
    EXPECT_EQ(band->Height(), 40);
    DesignMouseDown(*band, Press({w - 5, 21}));
    EXPECT_FALSE(band->Collapsed());
    EXPECT_EQ(band->Height(), heightBefore);
    EXPECT_TRUE(designer.Calls.isEmpty());
    // One pixel outside: the band is selected instead.
    DesignMouseDown(*band, Press({w - 21, 6}));
    // The right button makes this outside press select without beginning a drag, which is why only
    // Clear and Toggle follow.
    DesignMouseDown(*band, Press({w - 5, 22}, Qt::RightButton));
    EXPECT_FALSE(band->Collapsed());
    EXPECT_EQ(designer.Calls, QStringList({"Clear", "Toggle Band1", "Begin Band1 " + QString::number(w - 21 + 1000) +
                                                                          ",2006",
                                           "Clear", "Toggle Band1"}));
}

// While DragState is idle, neither a move nor a release reaches the designer. Once it is
// kDragMoving, moves on the label and the band forward the surface position, and a release on the
// page ends the drag.
TEST_F(MouseRig, MovesAndReleasesReachTheDesignerOnlyWhileDragging)
{
    // Reuses Press so SurfacePos is (1010,2010); only Button is cleared, while Buttons still holds
    // the left button.
    TDesignMouseEvent move = Press({10, 10});
    move.Button = Qt::NoButton;
    DesignMouseMove(*label, move);
    DesignMouseUp(*label, move);
    EXPECT_TRUE(designer.Calls.isEmpty());
    designer.DragState = kDragMoving;
    DesignMouseMove(*label, move);
    DesignMouseMove(*band, move);
    DesignMouseMove(*page, move);   // pages forward no moves
    DesignMouseUp(*page, move);
    EXPECT_EQ(designer.Calls, QStringList({"Drag 1010,2010", "Drag 1010,2010", "End 1010,2010"}));
}

// The label's context menu opens a popup, and DesignControlMoved on the label asks the designer to
// refresh its handles.
TEST_F(MouseRig, ContextMenuAndMovesOfObjects)
{
    DesignContextMenu(*label, {1, 1});
    DesignContextMenu(*band, {1, 1});   // bands have no context menu
    DesignControlMoved(*label);
    EXPECT_EQ(designer.Calls, QStringList({"Popup Label1", "Handles"}));
}

// After SetReportDesigner(nullptr) even the collapse button does nothing: a press at (w-10,10),
// inside its hit area, leaves the band expanded.
TEST_F(MouseRig, WithoutDesignerNothingHappens)
{
    SetReportDesigner(nullptr);
    const int w = band->Width();
    DesignMouseDown(*band, Press({w - 10, 10}));
    DesignMouseDown(*label, Press({1, 1}));
    DesignContextMenu(*label, {1, 1});
    EXPECT_FALSE(band->Collapsed());
    EXPECT_TRUE(designer.Calls.isEmpty());
}

// Alignment stacks page bands from the top inside a margin on the left, right and top, each band
// as wide as the page minus both margins. The second band, given Top 1000, ends directly under the
// first.
TEST_F(MouseRig, BandsStackInsideThePageMargins)
{
    auto* second = new TvxrBand(form.get());
    second->SetName(QStringLiteral("Band2"));
    second->SetParent(page);
    second->SetMMHeight(200);
    second->SetTop(1000);
    AlignDesignControls(*page);
    // The margin is 100 in the millimetre units that SetMMHeight uses, converted to screen pixels.
    const int margin = MMToScreenPix(100);
    EXPECT_EQ(band->Top(), margin);
    EXPECT_EQ(band->Left(), margin);
    EXPECT_EQ(band->Width(), page->Width() - 2 * margin);
    EXPECT_EQ(second->Top(), margin + band->Height());
    // A band dropped on the first one's place takes it.
    second->SetTop(margin);
    // Passing second as the moved band lets it keep the place it was dropped on, and the first
    // band is pushed below it.
    AlignDesignControls(*page, second);
    EXPECT_EQ(second->Top(), margin);
    EXPECT_EQ(band->Top(), margin + second->Height());
}
