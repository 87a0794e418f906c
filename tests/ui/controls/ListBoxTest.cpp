/*
 * Exercises TvxListBox: reordering with MoveUp, MoveDown and drag and drop, the hint window for
 * items too long to show, and the base colour while focused. The fixture fills five items and
 * records each OnReorder call as a (from, to) pair. Each test can then check the item order that
 * results and also the moves reported for it. Items() reads the texts back in row order for those
 * comparisons.
 */
#include "ui/controls/ListBox.h"

#include "tests/support/MouseMoves.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TMoves = std::vector<std::pair<int, int>>;

struct ListBoxTest : ::testing::Test
{
    TvxListBox list;
    // The OnReorder calls, in the order they arrived.
    TMoves moves;

    void SetUp() override
    {
        list.addItems({"Id", "Name", "City", "Country", "Total"});
        // The lambda captures this; both the list and the vector are fixture members, so they live
        // as long as the callback can fire.
        list.OnReorder = [this](int from, int to) { moves.push_back({from, to}); };
    }
    QStringList Items() const
    {
        QStringList items;
        // Reads rows 0 to count() - 1, so the result is the displayed order after any reordering.
        for (int i = 0; i < list.count(); ++i)
            items << list.item(i)->text();
        return items;
    }
};

TEST_F(ListBoxTest, MoveUpAndDownExchangeNeighboursAndReportTheMove)
{
    list.SetItemIndex(0);
    // MoveUp on row 0 has nowhere to go and must not report a move.
    list.MoveUp();
    EXPECT_TRUE(moves.empty());
    list.SetItemIndex(2);
    list.MoveDown();
    // Row 2 (City) swaps with row 3 (Country), and the single report is (2, 3).
    EXPECT_EQ(moves, TMoves({{2, 3}}));
    EXPECT_EQ(Items(), QStringList({"Id", "Name", "Country", "City", "Total"}));
    // The selection follows the moved item to its new row.
    EXPECT_EQ(list.ItemIndex(), 3);
    list.MoveUp();
    // Moving it straight back reports the reverse pair.
    EXPECT_EQ(moves.back(), std::make_pair(3, 2));
    list.SetItemIndex(4);
    list.MoveDown();
    // MoveDown on the last row (4) adds no report, so only the two earlier moves remain.
    EXPECT_EQ(moves.size(), 2u);
}

TEST_F(ListBoxTest, DraggingAnItemOntoAnotherMovesItThere)
{
    list.SetDragDropReorder(true);
    // The list is sized and shown so that visualItemRect returns real on-screen rectangles for the
    // mouse events.
    list.resize(200, 200);
    list.show();
    QWidget* viewport = list.viewport();
    const QPoint from = list.visualItemRect(list.item(1)).center();
    const QPoint over = list.visualItemRect(list.item(3)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A short first step of 10 pixels comes before the move onto item 3.
    QTest::mouseMove(viewport, from + QPoint(0, 10));
    QTest::mouseMove(viewport, over);
    // While the drag is over row 3 the drop mark points at it, and it returns to -1 once the
    // button is released.
    EXPECT_EQ(list.DropMarkIndex(), 3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, over);
    EXPECT_EQ(list.DropMarkIndex(), -1);
    // Name leaves row 1 and lands on row 3, and City and Country shift up one row each.
    EXPECT_EQ(Items(), QStringList({"Id", "City", "Country", "Name", "Total"}));
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_EQ(moves, TMoves({{1, 3}}));

    // Dropped below the last item: nothing moves.
    const QPoint below(10, list.visualItemRect(list.item(4)).bottom() + 20);
    // A second drag from row 0 ends 20 pixels below the last item, so its release must report
    // nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    QTest::mouseMove(viewport, below);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(ListBoxTest, LongItemsShowTheirHintOverTheItem)
{
    // Only item 2 is wider than the 120-pixel list set below.
    list.item(2)->setText("A city whose name is far too long for this narrow list");
    list.SetHintForLongStrings(true);
    list.resize(120, 200);
    list.show();
    QWidget* viewport = list.viewport();
    lm::test::HoverMove(viewport, list.visualItemRect(list.item(1)).center());
    // A short item shows no hint; the window may not even exist yet, so null also passes.
    EXPECT_TRUE(!list.HintWindow() || !list.HintWindow()->isVisible());
    lm::test::HoverMove(viewport, list.visualItemRect(list.item(2)).center());
    // ASSERT, because the lines that follow dereference the hint window.
    ASSERT_NE(list.HintWindow(), nullptr);
    EXPECT_TRUE(list.HintWindow()->isVisible());
    EXPECT_EQ(list.HintWindow()->text(), list.item(2)->text());
    const QRect item = list.visualItemRect(list.item(2));
    // The hint sits over the item in global coordinates, one pixel left and three pixels up from
    // the item's top-left corner.
    EXPECT_EQ(list.HintWindow()->geometry().topLeft(), viewport->mapToGlobal(item.topLeft() + QPoint(-1, -3)));

    // The handler may change or drop the text; AlwaysShowHint shows short ones.
    list.OnGetHintText = [](int index, QString& text) { text = index == 0 ? QString() : text + "!"; };
    // Country fits the list, yet it now gets a hint whose text the handler has extended.
    list.SetAlwaysShowHint(true);
    lm::test::HoverMove(viewport, list.visualItemRect(list.item(3)).center());
    EXPECT_EQ(list.HintWindow()->text(), "Country!");
    lm::test::HoverMove(viewport, list.visualItemRect(list.item(0)).center());
    // The handler returns an empty text for index 0, which hides the hint.
    EXPECT_FALSE(list.HintWindow()->isVisible());
}

TEST_F(ListBoxTest, FocusColourShowsWhileFocused)
{
    QWidget form;
    // The list gets a parent form so that focus can move between it and the line edit.
    list.setParent(&form);
    auto* other = new QLineEdit(&form);
    other->move(0, 220);
    list.SetColorOnFocus(Qt::yellow);
    const QColor before = list.palette().color(QPalette::Base);
    form.show();
    QApplication::setActiveWindow(&form);
    // Focus changes only happen in an active window, so the test stops if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    other->setFocus();
    EXPECT_EQ(list.palette().color(QPalette::Base), before);
    list.setFocus();
    // The focus colour replaces QPalette::Base only while the list has the focus, and the next
    // line shows it restored.
    EXPECT_EQ(list.palette().color(QPalette::Base), QColor(Qt::yellow));
    other->setFocus();
    EXPECT_EQ(list.palette().color(QPalette::Base), before);
    // The list is a fixture member, not a heap child, so it must leave the form before the form is
    // destroyed and deletes its children.
    list.setParent(nullptr);
}

} // namespace
