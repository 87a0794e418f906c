// The "Datasets" dialog over a temporary SQLite database: a query added
// with its kind, settings and SQL, Test with a report variable as
// parameter, the Data page, table and field completion in the SQL, kinds
// switched while editing, and a copy under a new name.

#include "designer/code/ScintillaCompletion.h"
#include "designer/dialogs/DatasetsForm.h"
#include "data/connections/Connection.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/sqlite/ConnectionSQLite.h"
#include "data/connections_widgets/ConnectionFrame.h"
#include "data/connections_widgets/ConnectionWidgets.h"
#include "data/report/LumariReport.h"
#include "engine/base/Timers.h"
#include "engine/datasets/Variables.h"
#include "platform/classes/Strings.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/grid/DBGrid.h"
#include "ui/grid/QuickFilterForm.h"

// Tests drive the dataset list and edit dialogs over a temporary SQLite file and a report that
// holds one variable and one query. Each test builds its own DatasetsFixture. Message boxes are
// answered through TScriptedMessages, which also records what was shown. In tests that open the
// list with ShowDatasetsForm, the modal runner passes each expected window to a lambda. The edit
// dialog's handler is registered inside the list's handler, before the button that opens it is
// clicked. Afterwards the test checks the report's queries and the fixture's modified counter.
#define slots Q_SLOTS
// The QScintilla header uses the bare slots and signals words, so they are mapped to Qt's macros
// while it is read and undefined right after.
#define signals Q_SIGNALS
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace datasets_dialog_test {

using lm::test::TScriptedMessages;
using lm::test::TScriptedModalRunner;

// A database with Customers (Id, Name, City), three rows, and a report
// with the variable MinId = 1 and a query Orders over it.
struct DatasetsFixture
{
    // Holds the database file, which is deleted with the directory when the fixture is destroyed.
    QTemporaryDir dir;
    QString path;
    TLumariReport report{nullptr};
    // Binds the dialogs to the report; its Modified callback bumps the counter below.
    TDesignTarget target;
    // Tests expect 1 after an accepted add and 0 after a cancelled edit.
    int modified = 0;

    DatasetsFixture()
    {
        // Kinds are registered before the query below is given a connection type by class name.
        RegisterConnections();
        InstallConnectionWidgets();
        path = dir.filePath(QStringLiteral("shop.db"));
        {
            // A named connection keeps clear of the default one, and the inner block ends db and q
            // before removeDatabase, since Qt warns when a connection is removed while still in
            // use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("datasets_fixture"));
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE Customers (Id INTEGER, Name TEXT, City TEXT)")));
            // Ids 1 to 3, so with MinId = 1 a filter "Id > :MinId" leaves two rows.
            EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO Customers VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', 'Rome'), "
                                              "(3, 'Cy', 'Lima')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("datasets_fixture"));
        target.Report = &report;
        target.Modified = [this] { ++modified; };
        TvxrVariable* v = report.Variables()->Add();
        v->SetName(QStringLiteral("MinId"));
        v->SetValue(1);
        TReportQuery* orders = report.Queries()->Add();
        orders->SetName(QStringLiteral("Orders"));
        orders->SetConnectionType(QStringLiteral("TConnectionSQLite"));
        // The cast depends on SetConnectionType having built a TConnectionSQLite for this query.
        static_cast<TConnectionSQLite*>(orders->Connection())->SetDatabaseName(path);
        orders->SQL()->SetText(QStringLiteral("select Name from Customers"));
    }
};

// The frame belongs to the chosen kind, so the edit is looked up anew on each call; it returns
// null while no frame is shown.
QLineEdit* DatabaseEdit(TDatasetsEditForm& d)
{
    return d.Frame() ? d.Frame()->findChild<QLineEdit*>(QStringLiteral("eDatabaseName")) : nullptr;
}

void ChooseKind(TDatasetsEditForm& d, const QString& className)
{
    // Looks the kind up by class name; a name not in the combo gives -1 and clears the selection.
    d.eConnectionType()->setCurrentIndex(d.eConnectionType()->findData(className));
}

void Click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

bool DataPageEnabled(TDatasetsEditForm& d)
{
    return d.PageControl1()->isTabEnabled(d.PageControl1()->indexOf(d.tbData()));
}

TEST(DatasetsDialog, AQueryIsTestedWithTheVariablesAndAddedWithItsKindAndSql)
{
    DatasetsFixture f;
    TScriptedModalRunner runner;
    TScriptedMessages messages;
    // The edit dialog's handler is queued from inside the list's handler so it is waiting when Add
    // opens the dialog.
    runner.Expect<TDatasetsForm>([&](TDatasetsForm& list) {
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Datasets"));
        runner.Expect<TDatasetsEditForm>([&](TDatasetsEditForm& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Add dataset"));
            ChooseKind(d, QStringLiteral("TConnectionSQLite"));
            EXPECT_EQ(d.eConnectionType()->currentText(), QStringLiteral("SQLite"));
            ASSERT_NE(DatabaseEdit(d), nullptr);
            QTest::keyClicks(DatabaseEdit(d), f.path);
            QTest::keyClicks(d.eName(), QStringLiteral("Clients"));
            d.eSQL()->setFocus();
            QTest::keyClicks(d.eSQL(), QStringLiteral("select * from Customers where Id > :MinId"));
            // The data page waits for a successful Test.
            EXPECT_FALSE(DataPageEnabled(d));
            // The No is queued before OK asks, so the dialog stays open.
            messages.Answer(mrNo);
            Click(d.btnOk());
            EXPECT_EQ(messages.Messages().back().Text, QStringLiteral("Connection was not tested. Continue anyway?"));
            EXPECT_TRUE(d.isVisible());

            Click(d.btnTestSQL());
            EXPECT_EQ(messages.Messages().back().Text, QStringLiteral("Test OK."));
            ASSERT_TRUE(DataPageEnabled(d));
            QTabBar* tabs = d.PageControl1()->tabBar();
            // Clicks the tab's centre, as a user would, instead of setting the index.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(d.PageControl1()->indexOf(d.tbData())).center());
            EXPECT_EQ(d.PageControl1()->currentWidget(), d.tbData());
            // Ids 2 and 3 exceed MinId (1).
            EXPECT_EQ(d.DataGrid()->model()->rowCount(), 2);   // Id > MinId (1)
            const size_t asked = messages.Messages().size();
            Click(d.btnOk());
            // The size is unchanged, so OK asked nothing.
            EXPECT_EQ(messages.Messages().size(), asked);   // tested: no question
            EXPECT_FALSE(d.isVisible());
        });
        Click(list.btnAdd());
        EXPECT_EQ(list.eList()->currentItem()->text(), QStringLiteral("Clients"));
        Click(list.btnClose());
    });
    // Returns once the list's Close was clicked, after the scripted handlers have run.
    ShowDatasetsForm(f.target);
    TReportQuery* q = f.report.Queries()->FindQuery(QStringLiteral("Clients"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ConnectionType(), QStringLiteral("TConnectionSQLite"));
    EXPECT_EQ(static_cast<TConnectionSQLite*>(q->Connection())->DatabaseName(), f.path);
    EXPECT_EQ(q->SQL()->Text().trimmed(), QStringLiteral("select * from Customers where Id > :MinId"));
    // One accepted add reports one modification.
    EXPECT_EQ(f.modified, 1);
}

TEST(DatasetsDialog, AFailingTestShowsTheBackendsMessageAndKeepsTheDataPageShut)
{
    DatasetsFixture f;
    TScriptedMessages messages;
    TDatasetsEditForm d(f.target);
    d.LoadFrom(*f.report.Queries()->GetItem(0), true);
    d.eSQL()->setText(QStringLiteral("select * from Nowhere"));
    Click(d.btnTestSQL());
    ASSERT_EQ(messages.Errors().size(), 1);
    // The error carries the backend's text, which names the missing table.
    EXPECT_TRUE(messages.Errors().first().contains(QStringLiteral("Nowhere")));
    EXPECT_FALSE(DataPageEnabled(d));
}

// Each Test tries the settings the frame shows now: a database changed
// after a good Test fails at once, and OK then asks as for an untested one.
TEST(DatasetsDialog, EveryTestTriesTheSettingsShownNow)
{
    DatasetsFixture f;
    TScriptedMessages messages;
    TDatasetsEditForm d(f.target);
    d.LoadFrom(*f.report.Queries()->GetItem(0), true);
    d.show();
    Click(d.btnTestSQL());
    ASSERT_EQ(messages.Messages().back().Text, QStringLiteral("Test OK."));

    // No such file exists in the temporary directory, so opening it fails.
    const QString missing = f.dir.filePath(QStringLiteral("missing.db"));
    // Selecting all first makes the typed path replace the old one instead of being appended.
    DatabaseEdit(d)->selectAll();
    QTest::keyClicks(DatabaseEdit(d), missing);
    Click(d.btnTestSQL());
    ASSERT_EQ(messages.Errors().size(), 1);
    EXPECT_TRUE(messages.Errors().first().contains(QStringLiteral("Unable to open database file")))
        << messages.Errors().first().toStdString();
    EXPECT_FALSE(DataPageEnabled(d));
    messages.Answer(mrNo);
    Click(d.btnOk());
    EXPECT_EQ(messages.Messages().back().Text, QStringLiteral("Connection was not tested. Continue anyway?"));
    EXPECT_TRUE(d.isVisible());

    // Back to the good file: the next Test connects to it again.
    DatabaseEdit(d)->selectAll();
    QTest::keyClicks(DatabaseEdit(d), f.path);
    Click(d.btnTestSQL());
    EXPECT_EQ(messages.Messages().back().Text, QStringLiteral("Test OK."));
    // Still one error: the good Test added none.
    EXPECT_EQ(messages.Errors().size(), 1);
    // Settings changed after the Test were not tested.
    DatabaseEdit(d)->selectAll();
    QTest::keyClicks(DatabaseEdit(d), missing);
    messages.Answer(mrNo);
    Click(d.btnOk());
    EXPECT_EQ(messages.Messages().back().Text, QStringLiteral("Connection was not tested. Continue anyway?"));
    EXPECT_TRUE(d.isVisible());
}

// A parameter of the SQL that no report variable supplies is named instead
// of a test of no records; the report's own open says the same.
TEST(DatasetsDialog, AParameterNoVariableSuppliesIsNamed)
{
    DatasetsFixture f;
    TScriptedMessages messages;
    TDatasetsEditForm d(f.target);
    d.LoadFrom(*f.report.Queries()->GetItem(0), true);
    const QString why = QStringLiteral("The parameter :MinQty has no value: the report has no variable MinQty.");
    // :minid is lower case yet resolves to MinId, since only MinQty is reported; names match
    // regardless of case.
    d.eSQL()->setText(QStringLiteral("select * from Customers where Id > :minid and Id < :MinQty"));
    Click(d.btnTestSQL());
    EXPECT_EQ(messages.Errors(), QStringList{why});
    EXPECT_FALSE(DataPageEnabled(d));

    TReportQuery* orders = f.report.Queries()->GetItem(0);
    // The query's own open is checked with the same SQL: its error adds the prefix "Can't open
    // dataset Orders" and a CRLF before the same reason.
    orders->SQL()->SetText(d.eSQL()->text());
    f.report.OpenDatasets();
    ASSERT_EQ(messages.Errors().size(), 2);
    EXPECT_EQ(messages.Errors().at(1), QStringLiteral("Can't open dataset Orders\r\n") + why);
}

// The Data page filters as Find record does: typed text in a text column,
// a range asked for in a number column; the conditions go into the query.
TEST(DatasetsDialog, TheDataPageFiltersTheTestedRecordsByTyping)
{
    DatasetsFixture f;
    // Typed filters are applied on this clock, so advancing it by hand stands in for waiting.
    TManualClock clock;
    TScriptedMessages messages;
    TScriptedModalRunner runner;
    TDatasetsEditForm d(f.target);
    d.LoadFrom(*f.report.Queries()->GetItem(0), true);
    d.eSQL()->setText(QStringLiteral("select Id, Name from Customers where Id >= :MinId"));
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    Click(d.btnTestSQL());
    ASSERT_TRUE(DataPageEnabled(d));
    QTabBar* tabs = d.PageControl1()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(d.PageControl1()->indexOf(d.tbData())).center());
    TvxDBGrid* grid = d.DataGrid();
    // All three Ids are >= 1.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    const auto clickCell = [grid](int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
    };
    const auto names = [grid] {
        QStringList shown;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shown << grid->model()->index(r, 1).data().toString();
        return shown;
    };

    clickCell(0, 1);
    // Typed in the Name column; of Ann, Bob and Cy only Bob contains "b".
    QTest::keyClicks(grid, QStringLiteral("b"));
    clock.Advance(500);
    EXPECT_EQ(names(), QStringList{"Bob"});
    // The status shows the current record over the filtered count.
    EXPECT_EQ(grid->StatusText(), QStringLiteral(" 1/1"));

    // Ctrl+Backspace drops the filter and all three names return.
    QTest::keyClick(grid, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"Ann", "Bob", "Cy"}));

    // Typing in the number column opens the range form with the typed value as its lower bound; 2
    // to 3 keeps Bob and Cy.
    runner.Expect<TQuickFilterForm>([](TQuickFilterForm& form) {
        EXPECT_EQ(form.Edit1()->text(), QStringLiteral("2"));
        form.Edit2()->setText(QStringLiteral("3"));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    });
    clickCell(0, 0);
    QTest::keyClicks(grid, QStringLiteral("2"));
    clock.Advance(10);
    EXPECT_EQ(names(), (QStringList{"Bob", "Cy"}));
    // The filtered query still ran without error once the conditions were added to it.
    EXPECT_TRUE(messages.Errors().isEmpty());
}

TEST(DatasetsDialog, SqlCompletionListsTablesAndTheFieldsOfATable)
{
    DatasetsFixture f;
    TDatasetsEditForm d(f.target);
    d.LoadFrom(*f.report.Queries()->GetItem(0), true);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QsciScintilla* sql = d.eSQL();
    sql->clear();
    sql->setFocus();
    QTest::keyClicks(sql, QStringLiteral("select * from Cus"));
    // Ctrl+Space opens completion; the prefix "Cus" matches the one table.
    QTest::keyClick(sql, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(d.Completion()->ShownItems(), QStringList{"Customers"});
    QTest::keyClick(sql, Qt::Key_Return);
    EXPECT_EQ(sql->text(), QStringLiteral("select * from Customers"));
    // A dot after a known table opens its fields in column order, without Ctrl+Space.
    QTest::keyClicks(sql, QStringLiteral(" where Customers."));
    EXPECT_TRUE(d.Completion()->IsOpen());
    EXPECT_EQ(d.Completion()->ShownItems(), (QStringList{"Id", "Name", "City"}));
    QTest::keyClick(sql, Qt::Key_Escape);
    // A dot after an unknown name opens nothing.
    QTest::keyClicks(sql, QStringLiteral("Id and Nope."));
    EXPECT_FALSE(d.Completion()->IsOpen());
    // The completion source itself returns an empty list for an unknown table.
    EXPECT_TRUE(SqlCompletionItems(*d.Connection(), QStringLiteral("x Nope.")).isEmpty());
}

TEST(DatasetsDialog, SwitchingTheKindShowsTheNewKindsFrameWithDefaults)
{
    DatasetsFixture f;
    TScriptedModalRunner runner;
    runner.Expect<TDatasetsForm>([&](TDatasetsForm& list) {
        runner.Expect<TDatasetsEditForm>([&](TDatasetsEditForm& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit dataset"));
            EXPECT_EQ(d.eName()->text(), QStringLiteral("Orders"));
            ASSERT_NE(DatabaseEdit(d), nullptr);
            EXPECT_EQ(DatabaseEdit(d)->text(), f.path);
            // Picks any kind other than SQLite, which needs at least two registered kinds.
            const QString other = ConnectionTypes().first() == QLatin1String("TConnectionSQLite")
                                      ? ConnectionTypes().at(1)
                                      : ConnectionTypes().first();
            ChooseKind(d, other);
            EXPECT_EQ(d.Connection()->ClassName(), other);
            // The shown frame edits the very connection the dialog holds.
            EXPECT_EQ(&d.Frame()->Connection(), d.Connection());
            ChooseKind(d, QStringLiteral("TConnectionSQLite"));
            ASSERT_NE(DatabaseEdit(d), nullptr);
            // Coming back to SQLite gives a fresh connection with defaults, so the old path is
            // gone.
            EXPECT_EQ(DatabaseEdit(d)->text(), QString());
            Click(d.btnCancel());
        });
        Click(list.btnEdit());
        Click(list.btnClose());
    });
    ShowDatasetsForm(f.target);
    // Cancel leaves the stored query's database untouched.
    EXPECT_EQ(static_cast<TConnectionSQLite*>(f.report.Queries()->GetItem(0)->Connection())->DatabaseName(), f.path);
    // Neither the kind switches nor the cancel reported a modification.
    EXPECT_EQ(f.modified, 0);
}

TEST(DatasetsDialog, CopyMakesANewQueryUnderANameThatMustBeNew)
{
    DatasetsFixture f;
    TScriptedModalRunner runner;
    TScriptedMessages messages;
    runner.Expect<TDatasetsForm>([&](TDatasetsForm& list) {
        runner.Expect<TDatasetsEditForm>([&](TDatasetsEditForm& d) {
            // A copy opens as an add with an empty name.
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Add dataset"));
            EXPECT_EQ(d.eName()->text(), QString());
            Click(d.btnOk());
            // value(0) yields an empty string if no error was shown, so a missing message fails
            // the check instead of crashing.
            EXPECT_EQ(messages.Errors().value(0), QStringLiteral("Define name."));
            QTest::keyClicks(d.eName(), QStringLiteral("orders"));
            // Yes answers the untested-connection question that OK may ask.
            messages.Answer(mrYes);
            Click(d.btnOk());
            // The name check ignores case: "orders" clashes with Orders.
            EXPECT_EQ(messages.Errors().value(1), QStringLiteral("A component named orders already exists"));
            EXPECT_TRUE(d.isVisible());
            d.eName()->setText(QStringLiteral("Orders2"));
            messages.Answer(mrYes);
            Click(d.btnOk());
            // A new name is accepted and the dialog closes.
            EXPECT_FALSE(d.isVisible());
        });
        Click(list.btnCopy());
        Click(list.btnClose());
    });
    ShowDatasetsForm(f.target);
    TReportQuery* copy = f.report.Queries()->FindQuery(QStringLiteral("Orders2"));
    ASSERT_NE(copy, nullptr);
    // The copy keeps the SQL and the database of Orders.
    EXPECT_EQ(copy->SQL()->Text().trimmed(), QStringLiteral("select Name from Customers"));
    EXPECT_EQ(static_cast<TConnectionSQLite*>(copy->Connection())->DatabaseName(), f.path);
}

} // namespace datasets_dialog_test
