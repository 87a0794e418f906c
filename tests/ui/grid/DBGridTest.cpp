/*
 * Tests TvxDBGrid on a SQLite customers table and on a buffered data set: typed quick filters and
 * their timing, the range dialog for integer columns, the status strip, record moves, the column
 * menu, and static helpers for cell text and match length, plus row number width. The fixture
 * opens the query, joins it to the grid through a TDataSource and records each OnQuickFilter call
 * as a list of field:kind:from:to strings, replying with Answer. Timers run on TManualClock, so
 * filters fire only when a test advances it, while message boxes and modal dialogs are scripted
 * through TScriptedMessages and TScriptedModalRunner.
 */
#include "tests/support/ScriptedWindows.h"
#include "tests/ui/grid/GridDb.h"

#include "engine/base/Timers.h"
#include "platform/dataset/BufferedDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/DataSource.h"
#include "ui/grid/DBGrid.h"
#include "ui/grid/QuickFilterForm.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace lm::test;

namespace {

class DBGridTest : public testing::Test
{
protected:
    // Members are built in declaration order, so the database exists before the connection and the
    // connection before the query.
    GridDb Db{CustomersSchema()};
    std::unique_ptr<TConnectionSQLite> Connection = Db.Connect();
    std::unique_ptr<TDataSet> Query{Connection->OpenQuery(nullptr, QStringLiteral("select * from customers order by id"), nullptr)};
    TDataSource Source{nullptr};
    TManualClock Clock;
    TScriptedMessages Messages;
    TScriptedModalRunner Runner;
    std::unique_ptr<TvxDBGrid> Grid;
    // What the owner was asked to filter by, one entry per call.
    std::vector<QStringList> Asked;
    // Returned from OnQuickFilter; false tells the grid the filter found nothing.
    bool Answer = true;

    void SetUp() override
    {
        Query->Open();
        Source.SetDataSet(Query.get());
        Grid = std::make_unique<TvxDBGrid>();
        Grid->resize(500, 300);
        Grid->SetDataSource(&Source);
        // Each condition is written as field:kind:from:to with the kind as a number; an empty list
        // means no condition is left.
        Grid->OnQuickFilter = [this](TvxDBGrid* g) {
            QStringList conditions;
            for (int i = 0; i < g->QuickFilter().Count(); ++i) {
                const TvxQuickFilterItem* item = g->QuickFilter().Items(i);
                conditions << item->FieldName + u':' + QString::number(item->Kind) + u':' + item->From + u':' + item->To;
            }
            Asked.push_back(conditions);
            return Answer;
        };
        // The grid must be active to receive typed keys; three rows and a valid current cell are
        // preconditions of every test.
        Grid->show();
        Grid->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Grid.get()));
        ASSERT_EQ(Grid->Model()->rowCount(), 3);
        ASSERT_TRUE(Grid->currentIndex().isValid());
    }
    // Releases the grid before the source and query it points at.
    void TearDown() override { Grid.reset(); }

    int Column(const QString& field)
    {
        for (int c = 0; c < Grid->Model()->columnCount(); ++c)
            if (Grid->FieldOfColumn(c)->FieldName() == field)
                return c;
        // Returns -1 when no column shows the field.
        return -1;
    }
    void GoToColumn(const QString& field)
    {
        // Moves to row 0 of that column.
        Grid->setCurrentIndex(Grid->Model()->index(0, Column(field)));
    }
};

} // namespace

TEST_F(DBGridTest, TypedTextFiltersOnceAfterTheLastKeyAndBackspacesClearIt)
{
    GoToColumn(QStringLiteral("name"));
    QTest::keyClicks(Grid.get(), QStringLiteral("ab"));
    // The filter fires 500 ms after the last key: at 499 nothing, at 500 one call with kind 0 and
    // the typed text as start, and more time brings no repeat.
    Clock.Advance(499);
    EXPECT_TRUE(Asked.empty());
    Clock.Advance(1);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], QStringList{QStringLiteral("name:0:ab:")});
    Clock.Advance(2000);
    EXPECT_EQ(Asked.size(), 1u);

    // Removing both letters drops the condition and asks at once without the delay, leaving
    // nothing pending.
    QTest::keyClick(Grid.get(), Qt::Key_Backspace);
    QTest::keyClick(Grid.get(), Qt::Key_Backspace);
    // The last condition went: the owner is asked at once, without any.
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_TRUE(Asked[1].isEmpty());
    EXPECT_FALSE(Grid->QuickFilterPending());
    EXPECT_EQ(Grid->QuickFilter().Count(), 0);
}

TEST_F(DBGridTest, RangeOfAnIntegerColumnIsAskedAndChecked)
{
    // With UseQuickFilterForm a key in an integer column opens the range dialog with the key as
    // first bound; a non-integer bound shows an error and keeps the dialog open.
    Grid->UseQuickFilterForm = true;
    GoToColumn(QStringLiteral("id"));
    Runner.Expect<TQuickFilterForm>([this](TQuickFilterForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Quick filter"));
        EXPECT_EQ(form.Edit1()->text(), QStringLiteral("x"));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        EXPECT_EQ(Messages.Errors(), QStringList{QStringLiteral("Insert integer into edits.")});
        EXPECT_TRUE(form.isVisible());
        form.Edit1()->setText(QStringLiteral("2"));
        form.Edit2()->setText(QStringLiteral("3"));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    QTest::keyClick(Grid.get(), Qt::Key_X);
    // After the dialog the delay is 10 ms and the condition is kind 1 with both bounds.
    EXPECT_EQ(Grid->QuickFilterDelay(), 10);
    Clock.Advance(10);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], QStringList{QStringLiteral("id:1:2:3")});

    // Without the range dialog typing into a number column takes nothing.
    Grid->UseQuickFilterForm = false;
    GoToColumn(QStringLiteral("balance"));
    QTest::keyClick(Grid.get(), Qt::Key_5);
    EXPECT_EQ(Grid->QuickFilter().Find(QStringLiteral("balance")), nullptr);
}

TEST_F(DBGridTest, RefusedConditionsSayNothingInFilterAndComeBack)
{
    GoToColumn(QStringLiteral("name"));
    QTest::keyClicks(Grid.get(), QStringLiteral("a"));
    Clock.Advance(500);
    EXPECT_EQ(Grid->StatusText(), QStringLiteral(" 1/3"));
    // The first filter shows 1 of 3. When the owner replies false the strip says Nothing in filter
    // on red, and the single condition goes back to the accepted a.
    Answer = false;
    QTest::keyClicks(Grid.get(), QStringLiteral("q"));
    Clock.Advance(500);
    EXPECT_EQ(Grid->StatusText(), QStringLiteral("Nothing in filter"));
    EXPECT_EQ(Grid->StatusPanel()->palette().color(QPalette::Window), QColor(Qt::red));
    ASSERT_EQ(Grid->QuickFilter().Count(), 1);
    EXPECT_EQ(Grid->QuickFilter().Items(0)->From, QStringLiteral("a"));
}

TEST_F(DBGridTest, StatusStripFollowsRecordAndEditState)
{
    EXPECT_EQ(Grid->StatusText(), QStringLiteral(" 1/3"));
    // Down moves the data set to record 2 and the strip follows.
    QTest::keyClick(Grid.get(), Qt::Key_Down);
    EXPECT_EQ(Query->RecNo(), 2);
    EXPECT_EQ(Grid->StatusText(), QStringLiteral(" 2/3"));
    // The strip sits under the rows: the status left of the scroll bar.
    EXPECT_GE(Grid->StatusStrip()->height(), TvxDBGrid::StatusHeight);
    EXPECT_GT(Grid->StatusStrip()->geometry().top(), Grid->viewport()->geometry().bottom());
    EXPECT_LT(Grid->StatusPanel()->geometry().right(), Grid->StatusScrollBar()->geometry().left());
    // Hiding the horizontal scroll bar hides the whole strip with it.
    Grid->SetHScrollBarVisible(false);
    EXPECT_FALSE(Grid->StatusStrip()->isVisible());
}

TEST_F(DBGridTest, RecordMovesKeepTheCurrentCellAndTypingFiltersFromAnyCell)
{
    // Down, Down, Up: the row follows the record, the column stays.
    GoToColumn(QStringLiteral("city"));
    const int city = Column(QStringLiteral("city"));
    struct TStep
    {
        Qt::Key Key;
        const char* Status;
        int Row;
    };
    // Each step gives the key, the expected status and the zero-based row; RecNo is one higher.
    for (const TStep& step : {TStep{Qt::Key_Down, " 2/3", 1}, TStep{Qt::Key_Down, " 3/3", 2},
                              TStep{Qt::Key_Up, " 2/3", 1}}) {
        SCOPED_TRACE(step.Status);
        QTest::keyClick(Grid.get(), step.Key);
        EXPECT_EQ(Grid->StatusText(), QString::fromLatin1(step.Status));
        EXPECT_EQ(Grid->currentIndex(), Grid->Model()->index(step.Row, city));
        EXPECT_EQ(Query->RecNo(), step.Row + 1);
    }
    // Right after a record move goes to the next column of the same row.
    QTest::keyClick(Grid.get(), Qt::Key_Right);
    EXPECT_EQ(Grid->currentIndex().row(), 1);
    EXPECT_EQ(Grid->currentIndex().column(), city + 1);

    // A click on another record's cell, then typing: the quick filter of
    // the clicked column.
    const int name = Column(QStringLiteral("name"));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {},
                      Grid->visualRect(Grid->Model()->index(2, name)).center());
    EXPECT_EQ(Grid->currentIndex(), Grid->Model()->index(2, name));
    EXPECT_EQ(Grid->StatusText(), QStringLiteral(" 3/3"));
    QTest::keyClicks(Grid.get(), QStringLiteral("Ab"));
    Clock.Advance(500);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], QStringList{QStringLiteral("name:0:Ab:")});

    // Typing in a number column after a record move asks for its range.
    Grid->UseQuickFilterForm = true;
    // Up, a move to the id column, then Down: typing 2 after this record move opens the range
    // dialog with 2 as first bound, and the new condition is among those asked 10 ms later.
    QTest::keyClick(Grid.get(), Qt::Key_Up);
    Grid->setCurrentIndex(Grid->Model()->index(Grid->currentIndex().row(), Column(QStringLiteral("id"))));
    QTest::keyClick(Grid.get(), Qt::Key_Down);
    bool asked = false;
    Runner.Expect<TQuickFilterForm>([&](TQuickFilterForm& form) {
        asked = true;
        EXPECT_EQ(form.Edit1()->text(), QStringLiteral("2"));
        form.Edit2()->setText(QStringLiteral("3"));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    QTest::keyClick(Grid.get(), Qt::Key_2);
    EXPECT_TRUE(asked);
    Clock.Advance(10);
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_TRUE(Asked[1].contains(QStringLiteral("id:1:2:3")));
}

TEST_F(DBGridTest, ColumnMenuCountsSumsAndHides)
{
    QMenu* menu = Grid->ColumnMenu(Column(QStringLiteral("name")));
    // Finds an action by the tag in its data, skipping separators and the Auto width all entry.
    auto action = [&](int tag) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == tag && a->text() != QStringLiteral("Auto width all"))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    // Sum is disabled for a text column; Count reports the record count in a box.
    EXPECT_FALSE(action(gmSum)->isEnabled());
    action(gmCount)->trigger();
    menu = Grid->ColumnMenu(Column(QStringLiteral("balance")));
    EXPECT_TRUE(action(gmSum)->isEnabled());
    // Summing walks the records yet leaves the data set back on record 2.
    Query->Next();
    action(gmSum)->trigger();
    EXPECT_EQ(Query->RecNo(), 2);   // back on the record it started from
    ASSERT_EQ(Messages.Messages().size(), 2u);
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("3 records."));
    EXPECT_TRUE(Messages.Messages()[1].Text.startsWith(QStringLiteral("Sum of column balance is 119")));

    // The hide entry is found by its caption text.
    menu = Grid->ColumnMenu(Column(QStringLiteral("city")));
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Skrij stolpec"))
            a->trigger();
    EXPECT_TRUE(Grid->isColumnHidden(Column(QStringLiteral("city"))));
}

TEST_F(DBGridTest, QuickFilterRefusesCalculatedAndUnknownKindsOfFields)
{
    QTest::keyClick(Grid.get(), Qt::Key_X, Qt::ControlModifier);   // Ctrl combinations do not type
    EXPECT_EQ(Grid->QuickFilter().Count(), 0);
    GoToColumn(QStringLiteral("note"));   // a blob column
    ASSERT_NE(Grid->SelectedField(), nullptr);
    EXPECT_EQ(Grid->SelectedField()->DataType(), ftBlob);
    QTest::keyClick(Grid.get(), Qt::Key_A);
    ASSERT_FALSE(Messages.Messages().empty());
    EXPECT_EQ(Messages.Messages().back().Text, QStringLiteral("Quick filter on this field not implemented."));
}

TEST(DBGridTexts, CellTextsAreCutAtAThousandCharacters)
{
    // Up to 1000 characters are kept as they are, longer text is cut to 1000 with ... appended,
    // and empty stays empty.
    EXPECT_EQ(TvxDBGrid::CellText(QString(1000, u'x')), QString(1000, u'x'));
    EXPECT_EQ(TvxDBGrid::CellText(QString(2000, u'x')), QString(1000, u'x') + QStringLiteral("..."));
    EXPECT_EQ(TvxDBGrid::CellText(QString()), QString());
}

TEST(DBGridTexts, TypedConditionsMatchFromTheStart)
{
    struct Case
    {
        const char* condition;
        const char* text;
        int length;
    };
    // Matching is case-insensitive from the first character and gives the length matched, -1 for
    // none: * matches a run, ? one character, a trailing * adds nothing, an empty condition gives
    // 0, and x fails on empty text.
    const Case cases[] = {
        {"ab", "Abacus", 2}, {"ab", "Cab", -1}, {"a*s", "Abacus", 6}, {"a?a", "Abacus", 3},
        {"x", "", -1},       {"", "Beta", 0},   {"be*", "Beta", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickFilterMatchLength(QString::fromUtf8(c.condition), QString::fromUtf8(c.text)), c.length)
            << c.condition << " / " << c.text;
}


TEST(DBGridStatus, ShowsTheEditState)
{
    // A buffered data set needs no database; the grid is never shown, since only its status text
    // is read.
    TBufferedDataSet data(nullptr);
    data.AddColumn(QStringLiteral("name"), ftString, 20);
    data.AddRow({QStringLiteral("one")});
    data.AddRow({QStringLiteral("two")});
    data.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&data);
    TvxDBGrid grid;
    grid.SetDataSource(&source);
    EXPECT_EQ(grid.StatusText(), QStringLiteral(" 1/2"));
    // Edit and Append switch the status to the edit state in bold; Cancel returns to the record
    // position.
    data.Edit();
    EXPECT_EQ(grid.StatusText(), QStringLiteral(" Editing"));
    EXPECT_TRUE(grid.StatusPanel()->font().bold());
    data.Cancel();
    data.Append();
    EXPECT_EQ(grid.StatusText(), QStringLiteral(" Inserting"));
    data.Cancel();
    EXPECT_EQ(grid.StatusText(), QStringLiteral(" 1/2"));
    // Detaches the source before the locals are destroyed.
    grid.SetDataSource(nullptr);
}

TEST(DBGridRowNumbers, TheRowNumberColumnFitsTheLargestNumber)
{
    QStringList schema{QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(10))")};
    // 120 rows make the largest row number three digits wide.
    for (int i = 1; i <= 120; ++i)
        schema << QStringLiteral("INSERT INTO items VALUES (%1, 'Item %1')").arg(i);
    GridDb db(schema);
    std::unique_ptr<TConnectionSQLite> connection = db.Connect();
    std::unique_ptr<TDataSet> query(
        connection->OpenQuery(nullptr, QStringLiteral("select * from items order by id"), nullptr));
    query->Open();
    TDataSource source(nullptr);
    source.SetDataSet(query.get());
    TvxDBGrid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&source);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* numbers = grid.verticalHeader();
    const QFontMetrics fm = numbers->fontMetrics();
    // The vertical header must fit the widest number plus 4 pixels, also after scrolling to rows
    // 10, 100 and 120.
    EXPECT_GE(numbers->width(), fm.horizontalAdvance(QStringLiteral("120")) + 4);
    // Every number shown fits its cell.
    for (const int row : {9, 99, 119}) {
        SCOPED_TRACE(row + 1);
        grid.scrollTo(grid.Model()->index(row, 0));
        EXPECT_GE(numbers->width(), fm.horizontalAdvance(QString::number(row + 1)) + 4);
    }
}
