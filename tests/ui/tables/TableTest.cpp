/*
 * Tests the table framework against the SQLite backend. It covers opening tables by their field
 * dictionary, the error texts for missing objects, lookup fields, and the restrict, cascade and
 * replace constraints. It also covers validation and history on post, and the lookup edit with its
 * drop-down grid and lookup form. Each test gets a fresh database built from ShopSchema and four
 * registered template tables set up in SetUp. Tests work on copies opened by OpenCopy and check
 * the stored result by counting rows with SQL. TScriptedMessages collects the texts the framework
 * shows and gives the answers set with Answer, so questions need no user.
 */
#include "platform/dataset/DataSet.h"
#include "tests/support/ScriptedWindows.h"
#include "tests/ui/tables/SqliteTables.h"
#include "ui/controls/DropDownForm3.h"
#include "ui/grid/DBGrid.h"
#include "ui/tables/Edit2.h"
#include "ui/tables/Table.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace lm::test;

namespace {

// Order 13 refers to customer 99, who does not exist, and customer 3 has no orders. The codes
// differ only by case, by a trailing "*", by length or by a quote, so cascades can be checked for
// exact key matching.
QStringList ShopSchema()
{
    return {
        QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(30), city VARCHAR(20))"),
        QStringLiteral("INSERT INTO customers VALUES (1, 'Alpha', 'Brno')"),
        QStringLiteral("INSERT INTO customers VALUES (2, 'Beta', 'Praha')"),
        QStringLiteral("INSERT INTO customers VALUES (3, 'Gamma', 'Brno')"),
        QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER, item VARCHAR(20))"),
        QStringLiteral("INSERT INTO orders VALUES (10, 1, 'Pen')"),
        QStringLiteral("INSERT INTO orders VALUES (11, 1, 'Ink')"),
        QStringLiteral("INSERT INTO orders VALUES (12, 2, 'Desk')"),
        QStringLiteral("INSERT INTO orders VALUES (13, 99, 'Lamp')"),
        QStringLiteral("CREATE TABLE codes (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("INSERT INTO codes VALUES ('A', 'Upper'), ('a', 'Lower'), ('A*', 'Star'), ('AB', 'Longer'), "
                       "('O''N', 'Quote')"),
        QStringLiteral("CREATE TABLE parts (id INTEGER PRIMARY KEY, code VARCHAR(10))"),
        QStringLiteral("INSERT INTO parts VALUES (1, 'A'), (2, 'a'), (3, 'A*'), (4, 'AB'), (5, 'A'), (6, 'O''N')"),
    };
}

// Members are built in declaration order, so Db and Module exist before the MakeTemplate calls in
// the initializers below.
class TableTest : public testing::Test
{
protected:
    TSqliteTables Db{ShopSchema()};
    TScriptedMessages Messages;
    TvxDataModule Module{nullptr};
    // Each template is owned by Module and registered under its name.
    TvxTable* Customers = MakeTemplate(QStringLiteral("Customers"), QStringLiteral("customers"));
    TvxTable* Orders = MakeTemplate(QStringLiteral("Orders"), QStringLiteral("orders"));
    TvxTable* Codes = MakeTemplate(QStringLiteral("Codes"), QStringLiteral("codes"));
    TvxTable* Parts = MakeTemplate(QStringLiteral("Parts"), QStringLiteral("parts"));
    // Filled in SetUp, so tests can change the constraints of these lookup fields.
    TvxField* OrderCustomer = nullptr;
    TvxField* PartCode = nullptr;

    void SetUp() override
    {
        // The key carries ffCheckReplacement and the table roCheckReplacement; the replacement
        // test below relies on both.
        Customers->vxFields().Add(QStringLiteral("ID"), dtLongInt)->Flags = ffCheckReplacement;
        TvxField* name = Customers->vxFields().Add(QStringLiteral("NAME"), dtVarChar, 30);
        // Only NAME writes history, so an edit of CITY alone writes none.
        name->Flags = ffWriteHistory;
        Customers->vxFields().Add(QStringLiteral("CITY"), dtVarChar, 20);
        Customers->SetOptions(roCheckReplacement);

        Orders->vxFields().Add(QStringLiteral("ID"), dtLongInt);
        OrderCustomer = Orders->vxFields().Add(QStringLiteral("CUSTOMER"), dtLongInt);
        // Orders.CUSTOMER looks up Customers.ID and shows its NAME.
        OrderCustomer->LookupTable = QStringLiteral("Customers");
        OrderCustomer->LookupKeyField = QStringLiteral("ID");
        OrderCustomer->LookupResultField = QStringLiteral("NAME");
        Orders->vxFields().Add(QStringLiteral("ITEM"), dtVarChar, 20);

        Codes->vxFields().Add(QStringLiteral("CODE"), dtVarChar, 10)->Flags = ffCheckReplacement;
        Codes->vxFields().Add(QStringLiteral("NAME"), dtVarChar, 20);
        Codes->SetOptions(roCheckReplacement);
        Parts->vxFields().Add(QStringLiteral("ID"), dtLongInt);
        PartCode = Parts->vxFields().Add(QStringLiteral("CODE"), dtVarChar, 10);
        // Parts.CODE refers to Codes.CODE with no result field; only the cascade test uses it.
        PartCode->LookupTable = QStringLiteral("Codes");
        PartCode->LookupKeyField = QStringLiteral("CODE");
    }

    TvxTable* MakeTemplate(const QString& name, const QString& tableName)
    {
        // Registered names must differ ignoring case, as the test of a second "customers"
        // registration shows.
        auto* table = new TvxTable(&Module);
        table->SetName(name);
        table->SetTableName(tableName);
        table->SetDatabase(&Db);
        RegisterTable(name, table);
        return table;
    }

    // A working copy of a registered table, opened.
    std::unique_ptr<TvxTable> OpenCopy(TvxTable* source, TvxTableOptions extra = 0)
    {
        // The copy has no owner and belongs to the caller. It takes its setup from source, and its
        // MasterTable points back to the source.
        auto table = std::make_unique<TvxTable>(nullptr);
        table->SetName(QStringLiteral("Work") + source->Name());
        table->AssignSetup(*source);
        table->SetOptions(table->Options() | extra);
        table->Open();
        return table;
    }

    // The argument is everything after FROM, so it may carry a WHERE clause.
    int Count(const QString& sql) { return Db.Value(QStringLiteral("SELECT COUNT(*) FROM ") + sql).toInt(); }
};

TEST_F(TableTest, OpensWithFieldsOfTheDictionaryAndRefusesDisabledOperations)
{
    auto table = OpenCopy(Customers);
    EXPECT_EQ(table->RecordCount(), 3);
    ASSERT_TRUE(dynamic_cast<TvxIntegerField*>(table->DataSet()->FieldByName(QStringLiteral("ID"))));
    EXPECT_EQ(table->FieldByPath(QStringLiteral("NAME"))->AsString(), QStringLiteral("Alpha"));
    EXPECT_EQ(table->MasterTable(), Customers);

    // Each disabled operation raises EAbort after showing a message and leaves the table browsing.
    table->DisabledOperations = toEdit | toDelete | toNew;
    EXPECT_THROW(table->Edit(), EAbort);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_THROW(table->Delete(), EAbort);
    EXPECT_THROW(table->Append(), EAbort);
    ASSERT_EQ(Messages.Messages().size(), 3u);
    EXPECT_EQ(Messages.Messages()[0].Text, QStringLiteral("Customers: No permission to edit"));
    EXPECT_EQ(Messages.Messages()[1].Text, QStringLiteral("Customers: No permission to Delete"));
    EXPECT_EQ(Messages.Messages()[2].Text, QStringLiteral("Customers: No permission to insert"));
    // Nothing reached the database.
    EXPECT_EQ(Count(QStringLiteral("customers")), 3);

    // A copy without a definition list builds one from the dataset.
    TvxTable bare(nullptr);
    bare.SetName(QStringLiteral("Bare"));
    bare.SetTableName(QStringLiteral("orders"));
    bare.SetDatabase(&Db);
    bare.Open();
    ASSERT_EQ(bare.vxFields().Count(), 3);
    // Field 1 is orders.customer, declared INTEGER, which the dataset types as ftInteger and the
    // list as dtLongInt.
    EXPECT_EQ(bare.vxFields()[1]->DataType(), dtLongInt);
}

TEST_F(TableTest, MissingObjectsGiveClearErrors)
{
    try {
        TvxTable::FindTable(QStringLiteral("Nope"), true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        // The message must match exactly, including its wording.
        EXPECT_EQ(e.Message(), QStringLiteral("FindTable: Can't find table with name \"Nope\""));
    }
    EXPECT_EQ(TvxTable::FindTable(QStringLiteral("Nope"), false), nullptr);
    TvxTable closed(nullptr);
    closed.SetName(QStringLiteral("Closed"));
    try {
        closed.First();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset not assigned \"Closed\"."));
    }
    // RecNo of a closed table returns -1 instead of throwing.
    EXPECT_EQ(closed.RecNo(), -1);
    try {
        closed.Open();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No database assigned"));
    }
    try {
        Customers->FieldDef(QStringLiteral("AGE"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field AGE doesn't exists (Table: Customers)"));
    }
    try {
        Customers->CreateLookupForm(nullptr);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("vxTable Customers doens't have registered lookup form."));
    }
    // A name that differs only in case from a registered one is refused.
    EXPECT_THROW(RegisterTable(QStringLiteral("customers"), Customers), Exception);
}

TEST_F(TableTest, LookupPathsReadTheLookedUpRecordOrNull)
{
    // The lookup fields are named by a dotted path: the lookup field, then a field of the
    // looked-up table.
    TvxField* name = Orders->vxFields().Add();
    name->SetFieldName(QStringLiteral("CUSTOMER.NAME"));
    name->FieldKind = dfkLookup;
    TvxField* gone = Orders->vxFields().Add();
    gone->SetFieldName(QStringLiteral("CUSTOMER.AGE"));
    gone->FieldKind = dfkLookup;
    auto orders = OpenCopy(Orders);
    // A lookup whose target is not in the looked-up table is dropped.
    EXPECT_EQ(orders->vxFields().Find(QStringLiteral("CUSTOMER.AGE")), nullptr);
    TvxField* lookup = orders->vxFields().Find(QStringLiteral("CUSTOMER.NAME"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->DisplayName(), QStringLiteral("CUSTOMER.NAME"));
    EXPECT_EQ(lookup->LookupResultField, QStringLiteral("NAME"));

    QStringList names, byPath;
    for (orders->First(); !orders->Eof(); orders->Next()) {
        names << orders->DataSet()->FieldByName(QStringLiteral("CUSTOMER.NAME"))->AsString();
        TField* f = orders->FieldByPath(QStringLiteral("CUSTOMER.NAME"));
        byPath << (FieldIsNull(f) ? QStringLiteral("<null>") : f->AsString());
    }
    // Order 13's customer 99 is not found: the dataset field reads as an empty string.
    EXPECT_EQ(names, (QStringList{"Alpha", "Alpha", "Beta", ""}));
    // FieldByPath gives a null field for the same record.
    EXPECT_EQ(byPath, (QStringList{"Alpha", "Alpha", "Beta", "<null>"}));
    // Both paths go through a single looked-up table, opened as a read-only lookup child.
    ASSERT_EQ(orders->LookupTables().size(), 1u);
    EXPECT_TRUE(orders->LookupTables()[0]->IsLookupChild());
    EXPECT_TRUE(orders->LookupTables()[0]->ReadOnly());
}

TEST_F(TableTest, RestrictKeepsTheMasterAndCascadeDeletesTheDependents)
{
    OrderCustomer->LookupConstraint = rcRestrict;
    auto customers = OpenCopy(Customers);
    // Customer 1 (Alpha) has orders 10 and 11, so restrict refuses the delete and shows one error.
    EXPECT_THROW(customers->Delete(), EAbort);
    ASSERT_EQ(Messages.Errors().size(), 1);
    EXPECT_EQ(Messages.Errors()[0], QStringLiteral("There are record in table Orders which are related to this key "
                                                   "field and they restricts you to delete this record."));
    EXPECT_EQ(Count(QStringLiteral("customers")), 3);
    // A customer without orders goes.
    customers->Next();
    // The second Next reaches customer 3, Gamma, who has no orders.
    customers->Next();
    customers->Delete();
    EXPECT_EQ(Count(QStringLiteral("customers")), 2);

    // The template's constraint changes after the copy opened, and the next delete still follows
    // it.
    OrderCustomer->LookupConstraint = rcDelete;
    customers->First();
    customers->Delete();
    EXPECT_EQ(Count(QStringLiteral("customers WHERE id = 1")), 0);
    EXPECT_EQ(Count(QStringLiteral("orders WHERE customer = 1")), 0);
    // Orders 10 and 11 went with customer 1, and orders 12 and 13 remain.
    EXPECT_EQ(Count(QStringLiteral("orders")), 2);
    // The cascade left no pending actions on the table.
    EXPECT_TRUE(customers->PendingActions().empty());
    // The registered dependent is left as it was: closed and unfiltered.
    EXPECT_FALSE(Orders->Active());
    EXPECT_FALSE(Orders->Filtered());
}

TEST_F(TableTest, CascadeTouchesExactlyTheRecordsOfTheKey)
{
    PartCode->LookupConstraint = rcDelete;
    auto codes = OpenCopy(Codes);
    // Locate with options 0, so the match is exact and case-sensitive.
    ASSERT_TRUE(codes->DataSet()->Locate(QStringLiteral("CODE"), Variant(QStringLiteral("A")), 0));
    codes->Delete();
    // Parts 1 and 5 go; parts 2, 3, 4 and 6 are left.
    EXPECT_EQ(Count(QStringLiteral("parts WHERE code = 'A'")), 0);
    // Neither another case, a wildcard nor a longer key is matched.
    EXPECT_EQ(Count(QStringLiteral("parts")), 4);

    // A key with a quote cannot be put into the filter: refused before anything changes.
    ASSERT_TRUE(codes->DataSet()->Locate(QStringLiteral("CODE"), Variant(QStringLiteral("O'N")), 0));
    EXPECT_THROW(codes->Delete(), EAbort);
    // Codes had five rows, minus 'A', so O'N is still there.
    EXPECT_EQ(Count(QStringLiteral("codes")), 4);
    EXPECT_EQ(Count(QStringLiteral("parts")), 4);
    ASSERT_FALSE(Messages.Errors().isEmpty());
    // The error names the refused key.
    EXPECT_TRUE(Messages.Errors().last().contains(QStringLiteral("O'N")));
}

TEST_F(TableTest, ChangedKeyIsReplacedInTheDependentsAfterTheQuestion)
{
    OrderCustomer->LookupConstraint = rcReplace;
    auto customers = OpenCopy(Customers);
    customers->Next();   // Beta, id 2
    customers->Edit();
    customers->DataSet()->FieldByName(QStringLiteral("ID"))->SetAsInteger(20);
    // The answer No to the replacement question aborts the post, and order 12 keeps customer 2.
    Messages.Answer(mrNo);
    EXPECT_THROW(customers->Post(), EAbort);
    EXPECT_EQ(Count(QStringLiteral("orders WHERE customer = 2")), 1);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text,
              QStringLiteral("This change will cause data replacement in dependent tables. Countinue?"));

    // With Yes, the customer and order 12 move to 20, and the two orders of customer 1 are
    // untouched.
    Messages.Answer(mrYes);
    customers->Post();
    EXPECT_EQ(Count(QStringLiteral("customers WHERE id = 20")), 1);
    EXPECT_EQ(Count(QStringLiteral("orders WHERE customer = 20")), 1);
    EXPECT_EQ(Count(QStringLiteral("orders WHERE customer = 2")), 0);
    EXPECT_EQ(Count(QStringLiteral("orders WHERE customer = 1")), 2);
}

TEST_F(TableTest, EditStartedByTheTableAsksBeforeADirectSaveAndValidates)
{
    auto customers = OpenCopy(Customers);
    int validations = 0;
    // Sets valid to 1 for an empty name, which the table's Post refuses.
    customers->OnValidate = [&](TvxTable*, int& valid) {
        ++validations;
        valid = customers->DataSet()->FieldByName(QStringLiteral("NAME"))->AsString().isEmpty() ? 1 : 0;
    };
    customers->Edit();
    customers->DataSet()->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Alfa"));
    // Cancel on the save question aborts the dataset's Post and keeps the record in edit.
    Messages.Answer(mrCancel);
    EXPECT_THROW(customers->DataSet()->Post(), EAbort);
    EXPECT_EQ(customers->State(), dsEdit);
    EXPECT_EQ(Messages.Messages().back().Text, QStringLiteral("Record was changed. Save record?"));
    // The table's own Post asks nothing; the validation refuses an empty name.
    customers->DataSet()->FieldByName(QStringLiteral("NAME"))->SetAsString(QString());
    EXPECT_THROW(customers->Post(), EAbort);
    customers->DataSet()->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Alfa"));
    customers->Post();
    // Only the two posts through the table ran the validation; the cancelled dataset post did not.
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(Db.Value(QStringLiteral("SELECT name FROM customers WHERE id = 1")).toString(), QStringLiteral("Alfa"));
}

TEST_F(TableTest, HistoryAndSynchronisedTablesOfOneMaster)
{
    // Only first writes history and syncs, while second keeps sync with the same master.
    auto first = OpenCopy(Customers, roDoSync | roKeepSync | roWriteHistory);
    auto second = OpenCopy(Customers, roKeepSync);
    auto unrelated = OpenCopy(Orders);
    int written = 0;
    first->OnWriteHistory = [&](TvxTable*) { ++written; };
    first->Edit();
    first->DataSet()->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Alef"));
    first->Post();
    EXPECT_EQ(written, 1);
    ASSERT_NE(first->History(), nullptr);
    // History holds the field's old value as NAME=Alpha.
    EXPECT_EQ(first->History()->Lines, QStringList{QStringLiteral("NAME=Alpha")});
    // The other table of the master was read again.
    second->First();
    EXPECT_EQ(second->FieldByPath(QStringLiteral("NAME"))->AsString(), QStringLiteral("Alef"));

    // An edit that changes no history field writes none.
    first->Edit();
    first->DataSet()->FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Olomouc"));
    first->Post();
    EXPECT_EQ(written, 1);
    // The history lines are cleared, and OnWriteHistory is not called.
    EXPECT_TRUE(first->History()->Lines.isEmpty());
}

// ---- the lookup edit ------------------------------------------------------------------------

// A lookup form whose "Table" the test positions; it answers OK.
class TPickingForm : public TComponent, public ILookupFormWindow
{
public:
    // The copy of the source table is owned by this form. FPick is the record number moved to when
    // the lookup runs.
    TPickingForm(TvxTable* source, int pick) : TComponent(nullptr), FPick(pick)
    {
        Table = new TvxTable(this);
        Table->SetName(QStringLiteral("Table"));
        Table->AssignSetup(*source);
    }
    ~TPickingForm() override
    {
        // Lets a test see the moment the framework frees the form.
        if (OnGone)
            OnGone();
    }
    std::function<void()> OnGone;
    TvxTable* Table;
    QString Located;
    bool ViewOnly = false;
    void LocateKey(const QString& keyField, const Variant& value) override
    {
        // Records the located key as "field=value", for example "ID=1".
        Located = keyField + u'=' + value.toString();
    }
    void SetViewOnly() override { ViewOnly = true; }
    // Opens its own copy and moves to record FPick before answering OK. With a pick of 3, the edit
    // ends up showing key 3.
    int ExecuteLookup() override
    {
        Table->Open();
        Table->DataSet()->SetRecNo(FPick);
        return mrOk;
    }

private:
    int FPick;
};

class LookupEditTest : public TableTest
{
protected:
    QWidget Window;
    // The edit is a child of Window, which deletes it.
    TvxEdit2* Edit = new TvxEdit2(&Window);

    void SetUp() override
    {
        TableTest::SetUp();
        Edit->SetLookupTable(QStringLiteral("Customers"));
        Edit->SetLookupKeyField(QStringLiteral("ID"));
        Edit->SetLookupResultField(QStringLiteral("NAME"));
        Edit->SetLookupVisible(true);
        Window.setGeometry(50, 50, 300, 200);
        Edit->setGeometry(10, 10, 250, 24);
    }
    void TearDown() override
    {
        // Forms freed with deleteLater are deleted here, so none outlive the test.
        CloseDropDownForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Show()
    {
        Window.show();
        Window.activateWindow();
        // The window must be active, so the key clicks reach the editor.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Edit->Editor()->setFocus(Qt::TabFocusReason);
    }
};

TEST_F(LookupEditTest, CaptionShowsTheLookedUpTextOrCantFind)
{
    Edit->Lookup();
    EXPECT_EQ(Edit->LookupCaption(), QString());
    // No lookup table is made until a non-empty text is looked up.
    EXPECT_EQ(Edit->LookupTableObject(), nullptr);   // an empty text touches no table

    const struct {
        QString Text;
        QString Filter;
        QString Caption;
        int Result;
    } cases[] = {
        {QStringLiteral("2"), QString(), QStringLiteral("Beta"), 0},
        {QStringLiteral("99"), QString(), QStringLiteral("Can't find"), 1},
        {QStringLiteral("3"), QStringLiteral("CITY='Brno'"), QStringLiteral("Gamma"), 0},
        {QStringLiteral("2"), QStringLiteral("CITY='Brno'"), QStringLiteral("Can't find"), 1},
    };
    for (const auto& c : cases) {
        Edit->SetLookupFilter(c.Filter);
        Edit->SetText(c.Text);
        Edit->Lookup();
        EXPECT_EQ(Edit->LookupCaption(), c.Caption) << c.Text.toStdString() << " " << c.Filter.toStdString();
        EXPECT_EQ(Edit->LookupResult(), c.Result);
    }
    bool validated = false;
    // The lookup table exists now, after lookups of non-empty text.
    Edit->LookupTableObject()->OnValidateLookup = [&](QObject* sender) { validated = sender == Edit; };
    Edit->SetLookupFilter(QString());
    Edit->SetText(QStringLiteral("1"));
    Edit->Lookup();
    // A found key validates to 0 and passes the edit itself to OnValidateLookup.
    EXPECT_EQ(Edit->Validate(true), 0);
    EXPECT_TRUE(validated);
}

TEST_F(LookupEditTest, SpaceOpensTheGridAndEnterChoosesTheRecord)
{
    Show();
    // Space opens the drop-down grid instead of being typed.
    QTest::keyClick(Edit->Editor(), Qt::Key_Space);
    ASSERT_TRUE(IsDropDownFormOpen());
    EXPECT_EQ(Edit->Text(), QString());   // no space typed
    TvxDBGrid* grid = Edit->DropDownGridWidget();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    int shown = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        shown += grid->isColumnHidden(c) ? 0 : 1;
    // Two of the three customer columns are visible in the grid.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(DropDownForm()->height(), 136);
    QTest::keyClick(Edit->Editor(), Qt::Key_Down);
    // Down moves from Alpha to Beta, and Return chooses it, writing key 2.
    QTest::keyClick(Edit->Editor(), Qt::Key_Return);
    // The closed form is freed through deferred delete, so it is gone after this flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsDropDownFormOpen());
    EXPECT_EQ(Edit->Text(), QStringLiteral("2"));

    // With the result in the edit, choosing writes the result field's text.
    Edit->SetOptions(Edit->Options() | eoLookupInEdit);
    QTest::keyClick(Edit->Editor(), Qt::Key_Space);
    ASSERT_TRUE(IsDropDownFormOpen());
    // No Down this time, so Return chooses the first record, Alpha, and writes its NAME.
    QTest::keyClick(Edit->Editor(), Qt::Key_Return);
    EXPECT_EQ(Edit->Text(), QStringLiteral("Alpha"));
}

TEST_F(LookupEditTest, LookupFormChoosesTheKeyAndViewingChangesNothing)
{
    TPickingForm* made = nullptr;
    QStringList located;
    Customers->LookupForm = [&](TvxTable*, TComponent*) -> TComponent* {
        // A new form is made on each call and always picks record 3.
        made = new TPickingForm(TvxTable::FindTable(QStringLiteral("Customers"), true), 3);
        // When the form is freed, it records what was located and whether it was view-only.
        made->OnGone = [&] { located << made->Located + (made->ViewOnly ? " view" : ""); made = nullptr; };
        return made;
    };
    Edit->SetText(QStringLiteral("1"));
    // The form is first positioned on the current key 1, then record 3 is chosen.
    Edit->ButtonAction();
    EXPECT_EQ(made, nullptr);   // freed when it closed
    EXPECT_EQ(Edit->Text(), QStringLiteral("3"));
    EXPECT_EQ(Edit->LookupCaption(), QStringLiteral("Gamma"));

    // Viewing locates the current key, 3, in a view-only form and leaves the text as it was.
    Edit->ShowLookup();
    EXPECT_EQ(Edit->Text(), QStringLiteral("3"));
    EXPECT_EQ(located, (QStringList{"ID=1", "ID=3 view"}));
}

} // namespace
