/*
 * Exercises TvxStringGrid: AutoAdd, which appends a row when Down leaves a filled last row and
 * drops an empty appended row again, and per-column cell editors chosen through OnGetEditStyle and
 * OnGetPickList. SetCells and Cells take the column first and then the row, whereas Qt's
 * setCurrentCell and item take the row first.
 */
#include "ui/controls/StringGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(TvxStringGridTest, AutoAddAppendsAfterAFilledLastRowAndDropsAnEmptyOne)
{
    TvxStringGrid grid;
    grid.setColumnCount(3);
    grid.setRowCount(2);
    grid.SetAutoAdd(true);
    grid.show();
    // The cursor starts on the last row (1), column 0.
    grid.setCurrentCell(1, 0);

    // An empty last row: Down stays where it is.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.rowCount(), 2);
    // A value in column 2 of row 1 is enough to count that row as filled.
    grid.SetCells(2, 1, "Amount");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.rowCount(), 3);
    // The appended row becomes the current one.
    EXPECT_EQ(grid.currentRow(), 2);

    // Moving up from the new, still empty row takes it away again.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);

    // The last row beyond the fixed rows always stays.
    grid.SetCells(2, 1, "");
    grid.SetFixedRows(1);
    grid.setCurrentCell(0, 0);
    // With row 0 fixed, row 1 is the only ordinary row, and a Right press from row 0 must not drop
    // it.
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST(TvxStringGridTest, CellsEditWithThePickListOrButtonTheirColumnAsksFor)
{
    TvxStringGrid grid;
    grid.setColumnCount(3);
    grid.setRowCount(2);
    // Column 1 gets a pick list and column 2 an ellipsis button; any other column keeps the style
    // passed in.
    grid.OnGetEditStyle = [](int col, TEditStyle& style) { style = col == 1 ? esPickList : col == 2 ? esEllipsis : style; };
    grid.OnGetPickList = [](int col, QStringList& items) { items << "String" << "Integer" << "Float"; };
    int buttonClicks = 0;
    grid.OnEditButtonClick = [&] { ++buttonClicks; };
    grid.show();

    grid.SetCells(1, 0, "Integer");
    grid.setCurrentCell(0, 1);
    grid.editItem(grid.item(0, 1));
    auto* combo = grid.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    // The pick list shows up to 8 rows at once.
    EXPECT_EQ(combo->maxVisibleItems(), 8);
    // The combo opens at the cell's current text.
    EXPECT_EQ(combo->currentText(), "Integer");
    combo->setCurrentText("Float");
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();   // the editor commits on a queued call
    EXPECT_EQ(grid.Cells(1, 0), "Float");

    grid.SetCells(2, 0, "");
    grid.setCurrentCell(0, 2);
    grid.editItem(grid.item(0, 2));
    // The ellipsis editor's button is found by the object name EditButton.
    auto* button = grid.findChild<QToolButton*>("EditButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(buttonClicks, 1);
}

} // namespace
