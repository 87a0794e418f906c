// The form design surface driven with real mouse and key events: creation
// by a dragged rectangle, selection, moves and resizes with snapping, keys,
// deletion with its veto, the clipboard with the class filter, the popup
// menu and its order dialogs, the representers of non-visual components.

#include "tests/designer/formdesign/FormDesignRig.h"

#include "designer/dialogs/OrderForm.h"
#include "designer/formdesign/ComponentRepresenter.h"
#include "platform/core/Exceptions.h"
#include "ui/controls/ListBox.h"
#include "ui/inputform/InputControls.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs two passes of the event loop, so that work posted during the first pass, such as the
// designer's deletion of the selection, has also run before the checks.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// With a grid of 8 by 5, snapping truncates toward zero rather than flooring: 21 becomes 16 across
// and 20 down, -5 becomes 0, and -9 becomes -8 where flooring would give -16.
TEST(FormDesigner, SnapsTowardZeroOnTheGrid)
{
    TvxDesigner d;
    d.SetGridX(8);
    d.SetGridY(5);
    const struct { QPoint in, out; } cases[] = {
        {{21, 21}, {16, 20}}, {{-5, -4}, {0, 0}}, {{8, 5}, {8, 5}}, {{7, 4}, {0, 0}}, {{-9, -11}, {-8, -10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.SnapToGridPoint(c.in), c.out) << c.in.x() << "," << c.in.y();
    // A grid width of 40 is stored as 32, so the setter caps what it is given.
    d.SetGridX(40);
    EXPECT_EQ(d.GridX(), 32);
}

TEST(FormDesigner, ActivationNeedsFormAndDesignControlAndLocksThem)
{
    TvxDesigner d;
    // Returns the message of the Exception the call throws, or an empty string when the call
    // completes.
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    // Each setter checks its precondition and throws; CreateClass needs an active designer, and
    // activation needs first a form and then a design control, in that order.
    EXPECT_EQ(message([&] { d.SetCreateClass(QStringLiteral("TlmEdit")); }), QStringLiteral("Can't set CreateClass if not Active."));
    EXPECT_EQ(message([&] { d.SetActive(true); }), QStringLiteral("Form not assigned."));
    TForm form(nullptr);
    d.SetForm(&form);
    EXPECT_EQ(message([&] { d.SetActive(true); }), QStringLiteral("DesignControl not assigned."));
    d.SetDesignControl(&form);
    // Activating marks the form with csDesigning, and while active neither the form nor the design
    // control may be replaced; deactivating clears the state again.
    d.SetActive(true);
    EXPECT_TRUE(form.HasState(csDesigning));
    EXPECT_EQ(message([&] { d.SetForm(nullptr); }), QStringLiteral("Can't change Form in Design mode."));
    EXPECT_EQ(message([&] { d.SetDesignControl(nullptr); }), QStringLiteral("Can't change DesignControl in Design mode."));
    d.SetActive(false);
    EXPECT_FALSE(form.HasState(csDesigning));
}

TEST(FormDesigner, DraggedRectangleCreatesSnappedControlAndReturnsToSelectMode)
{
    FormDesignRig rig;
    int created = 0, modified = 0;
    rig.Designer().OnCreate = [&](TComponent*) { ++created; };
    rig.Designer().OnModified = [&] { ++modified; };
    rig.Designer().SetSnapToGrid(true);
    rig.Designer().SetCreateClass(QStringLiteral("TlmEdit"));
    // With the default grid of 8, the press at (21,21) snaps to (16,16) and the release at
    // (101,61) to (96,56), which gives the 80 by 40 rectangle checked below.
    rig.Drag({21, 21}, {101, 61});
    auto* edit = ObjectCast<TlmEdit>(rig.Form()->FindComponent(QStringLiteral("lmEdit1")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->BoundsRect(), QRect(16, 16, 80, 40));
    EXPECT_EQ(edit->Parent(), rig.Form());
    EXPECT_TRUE(edit->HasState(csDesigning));
    EXPECT_NE(rig.Bridge().PeerWidget(edit), nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(modified, 1);
    // Creating one control clears CreateClass, so the designer is back in select mode with the new
    // control as its only selection.
    EXPECT_TRUE(rig.Designer().CreateClass().isEmpty());
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmEdit1")});

    // A rectangle of 5 pixels places the next one at the press point with
    // its own size; a second edit gets the next number.
    rig.Designer().SetSnapToGrid(false);
    rig.Designer().SetCreateClass(QStringLiteral("TlmEdit"));
    // Snapping is off, so the press point (30,140) stays as the top-left; 121 by 21 is the size
    // the edit gets on its own.
    rig.Drag({30, 140}, {35, 145});
    TControl* second = ObjectCast<TControl>(rig.Form()->FindComponent(QStringLiteral("lmEdit2")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->BoundsRect(), QRect(30, 140, 121, 21));
}

TEST(FormDesigner, HintsShowTheSizeWhileCreatingAndThePlaceWhileMoving)
{
    FormDesignRig rig;
    rig.Designer().SetShowHints(true);
    rig.Designer().SetCreateClass(QStringLiteral("TlmListBox"));
    // While the create band is dragged, the hint gives its size: from (20,20) to (90,60) is 70
    // across and 40 down.
    QTest::mousePress(rig.Host(), Qt::LeftButton, Qt::NoModifier, {20, 20});
    QTest::mouseMove(rig.Host(), {90, 60});
    ASSERT_NE(rig.Hook().HintWindow(), nullptr);
    EXPECT_EQ(rig.Hook().HintWindow()->text(), QStringLiteral("70 x 40"));
    QTest::mouseRelease(rig.Host(), Qt::LeftButton, Qt::NoModifier, {90, 60});
    TControl* list = ObjectCast<TControl>(rig.Form()->FindComponent(QStringLiteral("lmListBox1")));
    ASSERT_NE(list, nullptr);
    // Pressing inside the new list and moving by (10,15) drags it; snapping is off by default
    // here, so it lands 10 right and 15 down of the (20,20) where it was created.
    QTest::mousePress(rig.Host(), Qt::LeftButton, Qt::NoModifier, {30, 30});
    QTest::mouseMove(rig.Host(), {40, 45});
    EXPECT_EQ(rig.Hook().HintWindow()->text(), QStringLiteral("40, 45"));
    QTest::mouseRelease(rig.Host(), Qt::LeftButton, Qt::NoModifier, {40, 45});
    // Releasing ends the move and hides the hint window.
    EXPECT_FALSE(rig.Hook().HintWindow()->isVisible());
    EXPECT_EQ(list->BoundsRect().topLeft(), QPoint(30, 35));
}

TEST(FormDesigner, APlainHoverShowsTheComponentsHintAndADeletionWhileArmedShowsNone)
{
    FormDesignRig rig;
    rig.Designer().SetShowHints(true);
    TControl* edit = rig.Add(QStringLiteral("TlmEdit"), {40, 30, 121, 21});
    Settle();
    // No button held: the move alone arms the hint.
    QTest::mouseMove(rig.Host(), rig.CenterOf(edit));
    // The hint is not shown at once; the move starts a timer, and QTRY_VERIFY waits up to three
    // seconds for the window, whose text is the component's name and class.
    EXPECT_TRUE(rig.Hook().HintTimer().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(rig.Hook().HintWindow() && rig.Hook().HintWindow()->isVisible(), 3000);
    EXPECT_EQ(rig.Hook().HintWindow()->text(), QStringLiteral("lmEdit1: TlmEdit"));

    // Hover another control, then delete it while its hint timer runs: the
    // timer finds nothing to show.
    TControl* other = rig.Add(QStringLiteral("TlmEdit"), {40, 120, 121, 21});
    Settle();
    QTest::mouseMove(rig.Host(), rig.CenterOf(other));
    // Moving onto another control hides the shown hint and starts the timer again for the new one.
    EXPECT_FALSE(rig.Hook().HintWindow()->isVisible());
    ASSERT_TRUE(rig.Hook().HintTimer().isActive());
    const int before = rig.Form()->ComponentCount();
    // The deletion goes through the designer's selection, so the hovered control is made the only
    // selected one first.
    rig.Hook().ClearSelection();
    rig.Hook().SelectObject(other);
    rig.Designer().DeleteSelection();
    Settle();
    EXPECT_EQ(rig.Form()->ComponentCount(), before - 1);
    // Waiting one timer interval plus 300 ms lets the armed timer fire after its control is gone,
    // and the hint must stay hidden.
    QTest::qWait(rig.Hook().HintTimer().interval() + 300);
    EXPECT_FALSE(rig.Hook().HintWindow()->isVisible());
}

TEST(FormDesigner, CreationOnAPanelPutsTheControlInsideIt)
{
    FormDesignRig rig;
    auto* panel = ObjectCast<TWinControl>(rig.Add(QStringLiteral("TlmPanel"), {50, 50, 200, 150}));
    rig.Designer().SetCreateClass(QStringLiteral("TlmLabel"));
    // The panel is at (50,50) on the form and the band from (70,70) to (150,100) starts 20 pixels
    // inside it, so the label is placed at (20,20) in the panel's coordinates with size 80 by 30,
    // parented by the panel but owned by the form.
    rig.Drag({70, 70}, {150, 100});
    TControl* label = ObjectCast<TControl>(rig.Form()->FindComponent(QStringLiteral("lmLabel1")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), panel);
    EXPECT_EQ(label->BoundsRect(), QRect(20, 20, 80, 30));
    EXPECT_EQ(label->Owner(), rig.Form());
}

TEST(FormDesigner, RubberBandSelectsTheControlsItTouchesOrLeavesTheFormThatDeleteKeeps)
{
    FormDesignRig rig;
    rig.Add(QStringLiteral("TlmEdit"), {40, 30, 121, 21});
    rig.Add(QStringLiteral("TlmCheckBox"), {40, 200, 97, 17});
    // The band from (5,5) to (150,100) crosses the edit at y 30 to 51 but not the check box at y
    // 200, and a single selection shows the normal handle state.
    rig.Drag({5, 5}, {150, 100});
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmEdit1")});
    EXPECT_EQ(rig.Hook().HandleState(), int(ghsNormal));

    // A band over no control leaves the form selected; Del frees nothing.
    rig.Drag({300, 250}, {390, 290});
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("Form1")});
    int modified = 0, afterFree = 0;
    rig.Designer().OnModified = [&] { ++modified; };
    rig.Designer().AfterFree = [&] { ++afterFree; };
    // Deleting while only the form is selected frees no component, yet it still clears the
    // selection and fires OnModified and AfterFree once each; the count is checked both before and
    // after the event loop runs.
    rig.Designer().DeleteSelection();
    EXPECT_EQ(rig.Form()->ComponentCount(), 2) << "the deletion waits for the event loop";
    Settle();
    EXPECT_EQ(rig.Form()->ComponentCount(), 2);
    EXPECT_EQ(rig.Designer().SelectionCount(), 0);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(afterFree, 1);
}

TEST(FormDesigner, ShiftClickAddsAndRemovesWithoutMovingAndDoubleClickDoesNothing)
{
    FormDesignRig rig;
    TControl* a = rig.Add(QStringLiteral("TlmEdit"), {40, 30, 121, 21});
    TControl* b = rig.Add(QStringLiteral("TlmEdit"), {40, 90, 121, 21});
    rig.Click(rig.CenterOf(a));
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmEdit1")});
    EXPECT_EQ(rig.Hook().HandleState(), int(ghsNormal));
    // A Shift press adds b to the selection and does not begin a drag, so moving 30 pixels further
    // leaves b where it was; with two selected, the handles show only corners (ghsCorners).
    rig.Drag(rig.CenterOf(b), rig.CenterOf(b) + QPoint(30, 30), Qt::ShiftModifier);
    EXPECT_EQ(rig.SelectedNames(), (QStringList{QStringLiteral("lmEdit1"), QStringLiteral("lmEdit2")}));
    EXPECT_EQ(b->BoundsRect(), QRect(40, 90, 121, 21)) << "Shift+click does not start a move";
    EXPECT_EQ(rig.Hook().HandleState(), int(ghsCorners));
    // A Shift+click on a control that is already selected removes it from the selection.
    rig.Click(rig.CenterOf(a), Qt::ShiftModifier);
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmEdit2")});

    int modified = 0;
    rig.Designer().OnModified = [&] { ++modified; };
    // A double-click on a control changes neither its bounds nor the component list and reports no
    // modification.
    QTest::mouseDClick(rig.Host(), Qt::LeftButton, Qt::NoModifier, rig.CenterOf(b));
    EXPECT_EQ(b->BoundsRect(), QRect(40, 90, 121, 21));
    EXPECT_EQ(rig.Form()->ComponentCount(), 2);
    EXPECT_EQ(modified, 0);
}

TEST(FormDesigner, MouseMoveSnapsTheWholeSelection)
{
    FormDesignRig rig;
    rig.Designer().SetSnapToGrid(true);
    TControl* a = rig.Add(QStringLiteral("TlmEdit"), {16, 16, 121, 21});
    TControl* b = rig.Add(QStringLiteral("TlmLabel"), {16, 80, 60, 13});
    rig.Click(rig.CenterOf(a));
    rig.Click(rig.CenterOf(b), Qt::ShiftModifier);
    std::vector<TComponent*> moved;
    int modified = 0;
    rig.Designer().OnMove = [&](TComponent* c) { moved.push_back(c); };
    rig.Designer().OnModified = [&] { ++modified; };
    // The expected shift is the difference of the snapped press and release points, not the raw
    // (13,9), and both selected controls move by that same amount.
    const QPoint from = rig.CenterOf(a);
    const QPoint to = from + QPoint(13, 9);
    const QPoint delta = rig.Designer().SnapToGridPoint(to) - rig.Designer().SnapToGridPoint(from);
    rig.Drag(from, to);
    EXPECT_EQ(a->BoundsRect().topLeft(), QPoint(16, 16) + delta);
    EXPECT_EQ(b->BoundsRect().topLeft(), QPoint(16, 80) + delta);
    // OnMove fires once per moved component, in selection order, while OnModified fires once for
    // the whole drag, and the drag state is back to idle afterwards.
    EXPECT_EQ(moved, (std::vector<TComponent*>{a, b}));
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(rig.Hook().DragState(), int(dsIdle));
}

TEST(FormDesigner, ArrowKeysMoveAndResizeTheSelection)
{
    FormDesignRig rig;
    rig.Designer().SetGridX(8);
    rig.Designer().SetGridY(6);
    TControl* edit = rig.Add(QStringLiteral("TlmEdit"), {40, 30, 121, 21});
    rig.Click(rig.CenterOf(edit));
    // Cases apply in order to the same edit, each from the previous result, with a grid of 8 by 6:
    // Ctrl+arrow moves 1 pixel, Ctrl+Shift+arrow moves one grid step (29 + 6 = 35, 41 - 8 = 33)
    // without aligning to grid lines, Shift+arrow grows or shrinks by 1 pixel, and a plain arrow
    // leaves the bounds alone.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRect after;
    } cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, {41, 30, 121, 21}},
        {Qt::Key_Up, Qt::ControlModifier, {41, 29, 121, 21}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {41, 35, 121, 21}},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {33, 35, 121, 21}},
        {Qt::Key_Right, Qt::ShiftModifier, {33, 35, 122, 21}},
        {Qt::Key_Up, Qt::ShiftModifier, {33, 35, 122, 20}},
        {Qt::Key_Right, Qt::NoModifier, {33, 35, 122, 20}},
    };
    for (const auto& c : cases) {
        QTest::keyClick(rig.Host(), c.key, c.mods);
        EXPECT_EQ(edit->BoundsRect(), c.after) << c.key << " " << int(c.mods);
    }
}

TEST(FormDesigner, TabWalksTheComponentsAndEscSelectsTheParent)
{
    FormDesignRig rig;
    auto* panel = ObjectCast<TWinControl>(rig.Add(QStringLiteral("TlmPanel"), {20, 20, 200, 150}));
    TControl* inner = rig.Add(QStringLiteral("TlmEdit"), {10, 10, 121, 21}, panel);
    rig.Add(QStringLiteral("TlmLabel"), {20, 200, 60, 13});
    // Escape selects the parent of the selected control, here the panel holding the edit.
    rig.Designer().SelectComponent(inner);
    QTest::keyClick(rig.Host(), Qt::Key_Escape);
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmPanel1")});
    // Tab steps through the form's components in the order they were added here: panel, edit,
    // label, then back to the panel.
    QTest::keyClick(rig.Host(), Qt::Key_Tab);
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmEdit1")});
    QTest::keyClick(rig.Host(), Qt::Key_Tab);
    QTest::keyClick(rig.Host(), Qt::Key_Tab);
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmPanel1")}) << "wraps to the first";
}

TEST(FormDesigner, PastedCopiesAreRenamedAndOffsetAndKeepTheirBinding)
{
    FormDesignRig rig;
    auto* edit = ObjectCast<TlmEdit>(rig.Add(QStringLiteral("TlmEdit"), {40, 30, 121, 21}));
    edit->SetVariable(QStringLiteral("Customer"));
    rig.Designer().SelectComponent(edit);
    // Copying writes the selection to the clipboard as object text of the same kind the paste
    // reads back.
    rig.Designer().CopySelection();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("object lmEdit1: TlmEdit")));
    // Each paste gives the copy the next free number and places it 20 pixels right and down of the
    // original at (40,30), so both copies sit at (60,50) rather than stepping further.
    rig.Designer().PasteSelection();
    rig.Designer().PasteSelection();
    for (const QString name : {QStringLiteral("lmEdit2"), QStringLiteral("lmEdit3")}) {
        auto* copy = ObjectCast<TlmEdit>(rig.Form()->FindComponent(name));
        ASSERT_NE(copy, nullptr) << name.toStdString();
        EXPECT_EQ(copy->BoundsRect(), QRect(60, 50, 121, 21));
        EXPECT_EQ(copy->Variable(), QStringLiteral("Customer"));
        EXPECT_NE(rig.Bridge().PeerWidget(copy), nullptr);
        EXPECT_TRUE(copy->HasState(csDesigning));
    }
    // After a paste, the components of that paste are the selection.
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmEdit3")});

    // A panel copies with the controls on it; pasted onto the form, the
    // panel moves and its controls stay where they were on it.
    auto* panel = ObjectCast<TWinControl>(rig.Add(QStringLiteral("TlmPanel"), {10, 100, 200, 100}));
    rig.Add(QStringLiteral("TlmLabel"), {5, 6, 60, 13}, panel);
    rig.Designer().ClearSelection();
    rig.Designer().SelectComponent(panel);
    rig.Designer().CopySelection();
    rig.Designer().ClearSelection();
    // The panel moves from (10,100) to (30,120) by the same 20-pixel offset, while its label,
    // renamed lmLabel2, keeps (5,6) inside it and is selected along with it.
    rig.Designer().PasteSelection();
    auto* panel2 = ObjectCast<TWinControl>(rig.Form()->FindComponent(QStringLiteral("lmPanel2")));
    ASSERT_NE(panel2, nullptr);
    EXPECT_EQ(panel2->BoundsRect().topLeft(), QPoint(30, 120));
    ASSERT_EQ(panel2->ControlCount(), 1);
    EXPECT_EQ(panel2->Controls(0)->Name(), QStringLiteral("lmLabel2"));
    EXPECT_EQ(panel2->Controls(0)->BoundsRect().topLeft(), QPoint(5, 6));
    EXPECT_EQ(rig.SelectedNames(), (QStringList{QStringLiteral("lmPanel2"), QStringLiteral("lmLabel2")}));
}

TEST(FormDesigner, PasteCreatesOnlyAllowedClassesAndKeepsBlocksBeforeABrokenOne)
{
    FormDesignRig rig;
    const int before = rig.Form()->ComponentCount();
    // A refused class anywhere in the text: nothing at all is created.
    QApplication::clipboard()->setText(QStringLiteral("object lmLabel7: TlmLabel\nend\n"
                                                      "object Form2: TForm\n  object lmEdit9: TlmEdit\n  end\nend\n"));
    EXPECT_THROW(rig.Designer().PasteSelection(), Exception);
    EXPECT_EQ(rig.Form()->ComponentCount(), before);
    // An unknown class name is refused in the same way, and the component count stays unchanged.
    QApplication::clipboard()->setText(QStringLiteral("object X: TNoSuchClass\nend\n"));
    EXPECT_THROW(rig.Designer().PasteSelection(), Exception);
    EXPECT_EQ(rig.Form()->ComponentCount(), before);

    // A malformed block fails after the blocks before it were read.
    QApplication::clipboard()->setText(QStringLiteral("object lmLabel7: TlmLabel\n  Caption = 'Name'\nend\n"
                                                      "object lmEdit9: TlmEdit\n  Left = = 4\nend\n"));
    // Here the label block is read and created before the broken value in the second block throws,
    // so lmLabel7 remains and lmEdit9 does not exist.
    EXPECT_THROW(rig.Designer().PasteSelection(), Exception);
    EXPECT_NE(rig.Form()->FindComponent(QStringLiteral("lmLabel7")), nullptr);
    EXPECT_EQ(rig.Form()->FindComponent(QStringLiteral("lmEdit9")), nullptr);

    // Text that holds no object block at all throws too.
    QApplication::clipboard()->setText(QStringLiteral("just words"));
    EXPECT_THROW(rig.Designer().PasteSelection(), Exception);
}

TEST(FormDesigner, DeletionAsksOnFreeAndFreesControlsWithTheirChildren)
{
    FormDesignRig rig;
    TControl* a = rig.Add(QStringLiteral("TlmEdit"), {40, 30, 121, 21});
    auto* panel = ObjectCast<TWinControl>(rig.Add(QStringLiteral("TlmPanel"), {10, 100, 200, 100}));
    rig.Add(QStringLiteral("TlmLabel"), {5, 6, 60, 13}, panel);
    QStringList asked;
    // The handler is asked once per selected component and vetoes only a; the asked list shows the
    // panel before the edit, the reverse of the order they were selected, and the label on the
    // panel is freed with it without being asked.
    rig.Designer().OnFree = [&](TComponent* c, bool& canFree) {
        asked << c->Name();
        canFree = c != a;
    };
    rig.Designer().SelectComponent(a);
    rig.Designer().SelectComponent(panel);
    QTest::keyClick(rig.Host(), Qt::Key_Delete);   // no action here: the hook ignores it
    EXPECT_EQ(rig.Designer().SelectionCount(), 2);
    rig.Designer().DeleteSelection();
    Settle();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("lmPanel1"), QStringLiteral("lmEdit1")}));
    EXPECT_EQ(rig.Form()->FindComponent(QStringLiteral("lmEdit1")), a) << "vetoed";
    EXPECT_EQ(rig.Form()->FindComponent(QStringLiteral("lmPanel1")), nullptr);
    EXPECT_EQ(rig.Form()->FindComponent(QStringLiteral("lmLabel1")), nullptr);
    // Only the vetoed edit is left among the form's controls.
    EXPECT_EQ(rig.Form()->ControlCount(), 1);
}

TEST(FormDesigner, HandleStatesAndGridDotsAsDrawn)
{
    FormDesignRig rig;
    TControl* a = rig.Add(QStringLiteral("TlmEdit"), {40, 40, 121, 21});
    TControl* b = rig.Add(QStringLiteral("TlmEdit"), {40, 120, 121, 21});
    rig.Designer().SelectComponent(a);
    // The first selection item owns the handle set; with one item selected, all eight handles are
    // visible.
    TvxDesignerHandles* h = rig.Hook().Item(0).Handles.get();
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(h->Handle(i)->isVisible()) << i;
    const QPoint corner = h->Handle(0)->geometry().center();
    // This grab of the window with a's handles drawn is read later at the corner handle's centre,
    // against a grab with nothing selected.
    const QImage one = rig.Window().grab().toImage();
    // Selecting b as well turns a's handles to corners only: handle 0 stays visible but inactive
    // and handle 1 is hidden.
    rig.Designer().SelectComponent(b);
    EXPECT_TRUE(h->Handle(0)->isVisible());
    EXPECT_FALSE(h->Handle(1)->isVisible());
    EXPECT_FALSE(h->Handle(0)->Active());
    rig.Designer().ClearSelection();
    const QImage none = rig.Window().grab().toImage();
    EXPECT_NE(one.pixel(corner), none.pixel(corner)) << "the corner handle is drawn, and gone with the selection";

    // With grid colour 0 and an 8 by 8 grid, dots fall on multiples of 8 such as (16,16) and
    // (24,8), while (17,17) between them stays unpainted; turning the grid off removes the dot at
    // (16,16).
    rig.Designer().SetGridColor(0);
    rig.Designer().SetDisplayGrid(true);
    rig.Designer().SetGridX(8);
    rig.Designer().SetGridY(8);
    Settle();
    const QImage grid = rig.Host()->grab().toImage();
    EXPECT_EQ(QColor(grid.pixel(16, 16)), QColor(Qt::black));
    EXPECT_EQ(QColor(grid.pixel(24, 8)), QColor(Qt::black));
    EXPECT_NE(QColor(grid.pixel(17, 17)), QColor(Qt::black));
    rig.Designer().SetDisplayGrid(false);
    Settle();
    EXPECT_NE(QColor(rig.Host()->grab().toImage().pixel(16, 16)), QColor(Qt::black));
}

TEST(FormDesigner, HandleResizeSnapsInTheParentAndReports)
{
    FormDesignRig rig;
    rig.Designer().SetSnapToGrid(true);
    TControl* edit = rig.Add(QStringLiteral("TlmEdit"), {16, 16, 121, 21});
    rig.Designer().SelectComponent(edit);
    std::vector<TComponent*> resized;
    int modified = 0;
    rig.Designer().OnResize = [&](TComponent* c) { resized.push_back(c); };
    rig.Designer().OnModified = [&] { ++modified; };
    // Handle 4 drags the right edge, as the width change shows; pressing it puts the hook in the
    // resizing state, and the move arrives in two steps.
    TvxGrabHandle* right = rig.Hook().Item(0).Handles->Handle(4);
    const QPoint c = right->rect().center();
    QTest::mousePress(right, Qt::LeftButton, Qt::NoModifier, c);
    EXPECT_EQ(rig.Hook().DragState(), int(dsResizing));
    QTest::mouseMove(right, c + QPoint(7, 0));
    QTest::mouseMove(right, c + QPoint(13, 0));
    QTest::mouseRelease(right, Qt::LeftButton, Qt::NoModifier, c + QPoint(13, 0));
    // The right edge at 137 goes to 150, snapped to 144.
    EXPECT_EQ(edit->BoundsRect(), QRect(16, 16, 128, 21));
    EXPECT_EQ(resized, std::vector<TComponent*>{edit});
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(rig.Hook().DragState(), int(dsIdle));

    TControl* label = rig.Add(QStringLiteral("TlmLabel"), {16, 60, 60, 13});
    // These handles are built directly over a label, and TargetWinControl throws because the label
    // is not a TWinControl.
    TvxDesignerHandles labelHandles(&rig.Designer(), label, rig.Bridge().PeerWidget(label));
    try {
        labelHandles.TargetWinControl();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't typecast TControl to TWinControl."));
    }
}

TEST(FormDesigner, NonVisualComponentsStandAsRepresenters)
{
    FormDesignRig rig;
    // CreateComponent names the non-visual component after its class without the leading T, plus a
    // number, and stands it on the form as a representer widget named after TComponent and the
    // component.
    TComponent* ticker = rig.Hook().CreateComponent(QStringLiteral("TTicker"), rig.Form(), {40, 60, 5, 5});
    EXPECT_EQ(ticker->Name(), QStringLiteral("Ticker1"));
    TvxComponentRepresenter* rep = rig.Hook().RepresenterOf(ticker);
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->objectName(), QStringLiteral("TComponent_Ticker1"));
    // The representer keeps a fixed 28 by 28 square at the requested top-left, ignoring the 5 by 5
    // asked for and any later resize.
    EXPECT_EQ(rep->geometry(), QRect(40, 60, 28, 28));
    rep->resize(60, 60);
    EXPECT_EQ(rep->size(), QSize(28, 28));

    // Clicked, it is selected and moves like a control; its place is kept.
    QTest::mouseClick(rep, Qt::LeftButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("Ticker1")});
    // Ctrl+Right moves the representer 1 pixel, and the new left and top are written to the
    // component's DesignInfo, so the place is stored on the component itself.
    QTest::keyClick(rig.Host(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(rep->pos(), QPoint(41, 60));
    EXPECT_EQ(DesignInfoLeft(rig.Designer().DesignInfo(ticker)), 41);
    EXPECT_EQ(DesignInfoTop(rig.Designer().DesignInfo(ticker)), 60);

    // It copies and pastes like a control, then is deleted with its square.
    rig.Designer().CopySelection();
    rig.Designer().PasteSelection();
    TComponent* copy = rig.Form()->FindComponent(QStringLiteral("Ticker2"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(rig.Hook().RepresenterOf(copy), nullptr);
    rig.Designer().DeleteSelection();
    Settle();
    EXPECT_EQ(rig.Form()->FindComponent(QStringLiteral("Ticker2")), nullptr);
    EXPECT_EQ(rig.Hook().Representers().size(), 1u);
}

TEST(FormDesigner, PopupMenuOrdersAndTheOrderDialogs)
{
    FormDesignRig rig;
    TControl* a = rig.Add(QStringLiteral("TlmEdit"), {20, 20, 121, 21});
    TControl* b = rig.Add(QStringLiteral("TlmEdit"), {20, 60, 121, 21});
    rig.Add(QStringLiteral("TlmCheckBox"), {20, 100, 97, 17});
    // A right-click selects the control under the cursor and opens the popup menu with the two
    // z-order items, a separator and the two order dialogs.
    QTest::mouseClick(rig.Host(), Qt::RightButton, Qt::NoModifier, rig.CenterOf(a));
    QMenu* menu = rig.Hook().PopupMenu();
    EXPECT_TRUE(menu->isVisible());
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Bring to Front"), QStringLiteral("Send to Back"), QStringLiteral("-"),
                                     QStringLiteral("Tab Order..."), QStringLiteral("Creation Order...")}));
    menu->hide();
    EXPECT_EQ(rig.SelectedNames(), QStringList{QStringLiteral("lmEdit1")});
    // Bring to Front moves a to the end of the form's control list.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(rig.Form()->Controls(rig.Form()->ControlCount() - 1), a);

    QString shownCaption;
    QStringList shownLines;
    // When set, RunOrderDialog receives the caption and the lines, may edit the lines in place,
    // and returns true to apply them; here it records what it was given and then reverses the
    // order.
    rig.Designer().RunOrderDialog = [&](const QString& caption, QStringList& lines) {
        shownCaption = caption;
        shownLines = lines;
        std::reverse(lines.begin(), lines.end());
        return true;
    };
    // With nothing selected, the tab order dialog lists the form's own controls in tab order; the
    // reversed list gives the check box tab order 0, b 1 and a 2, untouched by the earlier Bring
    // to Front.
    rig.Designer().ClearSelection();
    rig.Hook().EditTabOrder();
    EXPECT_EQ(shownCaption, QStringLiteral("Edit Tab Order"));
    EXPECT_EQ(shownLines, (QStringList{QStringLiteral("lmEdit1: TlmEdit"), QStringLiteral("lmEdit2: TlmEdit"),
                                       QStringLiteral("lmCheckBox1: TlmCheckBox")}));
    EXPECT_EQ(ObjectCast<TWinControl>(b)->TabOrder(), 1);
    EXPECT_EQ(ObjectCast<TWinControl>(a)->TabOrder(), 2);
    EXPECT_EQ(ObjectCast<TWinControl>(rig.Form()->FindComponent(QStringLiteral("lmCheckBox1")))->TabOrder(), 0);

    rig.Hook().CreateComponent(QStringLiteral("TTicker"), rig.Form(), {300, 10, 0, 0});
    rig.Hook().CreateComponent(QStringLiteral("TTicker"), rig.Form(), {300, 50, 0, 0});
    // The creation order dialog lists only the two non-visual Tickers, not the controls; reversed,
    // Ticker2 comes before Ticker1 at the end of the form's component list.
    rig.Hook().EditCreationOrder();
    EXPECT_EQ(shownCaption, QStringLiteral("Creation Order"));
    EXPECT_EQ(shownLines, (QStringList{QStringLiteral("Ticker1: TTicker"), QStringLiteral("Ticker2: TTicker")}));
    const int n = rig.Form()->ComponentCount();
    EXPECT_EQ(rig.Form()->Components(n - 2)->Name(), QStringLiteral("Ticker2"));
    EXPECT_EQ(rig.Form()->Components(n - 1)->Name(), QStringLiteral("Ticker1"));
}

TEST(FormDesigner, TabOrderThroughTheOrderingDialog)
{
    FormDesignRig rig;
    auto* panel = ObjectCast<TWinControl>(rig.Add(QStringLiteral("TlmPanel"), {10, 10, 300, 200}));
    auto* a = ObjectCast<TWinControl>(rig.Add(QStringLiteral("TlmEdit"), {10, 10, 121, 21}, panel));
    auto* b = ObjectCast<TWinControl>(rig.Add(QStringLiteral("TlmComboBox"), {10, 50, 121, 21}, panel));
    rig.Add(QStringLiteral("TlmLabel"), {10, 90, 60, 13}, panel);
    // The scripted runner handles the next TvxOrderForm with the given lambda, which moves the
    // second row up and presses OK.
    lm::test::TScriptedModalRunner runner;
    runner.Expect<TvxOrderForm>([](TvxOrderForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Tab Order"));
        EXPECT_EQ(d.Entries(), (QStringList{QStringLiteral("lmEdit1: TlmEdit"), QStringLiteral("lmComboBox1: TlmComboBox")}))
            << "windowed controls of the selected panel only";
        d.ListBox1()->setCurrentRow(1);
        QTest::mouseClick(d.btnUp(), Qt::LeftButton);
        QTest::mouseClick(d.btnOk(), Qt::LeftButton);
    });
    rig.Designer().SelectComponent(panel);
    rig.Hook().EditTabOrder();
    // Moving the combo box above the edit and pressing OK makes the combo box first in tab order.
    EXPECT_EQ(b->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);

    // Cancel changes nothing, even after the list was reordered.
    runner.Expect<TvxOrderForm>([](TvxOrderForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Tab Order"));
        // The list now starts with the combo box, as that order was saved; moving row 1 up puts
        // the edit first again, and Cancel must leave the saved order unchanged.
        d.ListBox1()->setCurrentRow(1);
        QTest::mouseClick(d.btnUp(), Qt::LeftButton);
        EXPECT_EQ(d.Entries(), (QStringList{QStringLiteral("lmEdit1: TlmEdit"), QStringLiteral("lmComboBox1: TlmComboBox")}));
        QTest::mouseClick(d.btnCancel(), Qt::LeftButton);
    });
    rig.Hook().EditTabOrder();
    EXPECT_EQ(b->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);
}

TEST(FormDesigner, MissingRootShowsTheErrorBoxAndAborts)
{
    lm::test::TScriptedMessages messages;
    TvxDesigner d;
    // A hook built with no form has no root, so GetRoot shows an error box, caught here by the
    // scripted messages, and then throws EAbort.
    TvxFormDesigner hook(&d, nullptr);
    EXPECT_THROW(hook.GetRoot(), EAbort);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text, QStringLiteral("Root is nil"));
    EXPECT_EQ(messages.Messages()[0].Caption, QStringLiteral("Error"));
}

}   // namespace
