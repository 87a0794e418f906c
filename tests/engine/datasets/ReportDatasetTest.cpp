// Report datasets: the base answers, memory datasets over memory tables,
// datasets over platform datasets, the run bracket and the data tree.

#include "engine/base/MessageBox.h"
#include "engine/datasets/DBDataset.h"
#include "engine/datasets/DatasetErrors.h"
#include "engine/datasets/ReportDataset.h"
#include "engine/datasets/Variables.h"
#include "platform/classes/Strings.h"
#include "platform/dataset/BufferedDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/graphics/Graphics.h"
#include "platform/values/FormatSettings.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

using lm::test::MessageOf;

namespace {

class FakeReport : public IvxrReport
{
public:
    // Variables owned by this report; DatasetChanged refreshes those bound to the dataset that
    // moved.
    TvxrVariables variables{nullptr, this};
    // Datasets are only referenced here, not owned. DatasetByName searches them in the order they
    // were added.
    std::vector<TvxrDataset*> datasets;
    // Gets one entry per DatasetChanged call, so a test can count how many moves reached the
    // report.
    QStringList moves;
    int variableChanges = 0;

    // Sets the report on the dataset before storing it, so the dataset's later change
    // notifications arrive at this fake.
    void Add(TvxrDataset* dataset)
    {
        dataset->SetReport(this);
        datasets.push_back(dataset);
    }
    // Records the move and then refreshes the bound variables. This is how a variable bound to
    // Items.Name ends up holding the value of the last record visited.
    void DatasetChanged(const QString& name) override
    {
        moves << name;
        RefreshVariablesOfDataset(variables, name);
    }
    void VariableChanged(TvxrVariable*) override { ++variableChanges; }
    // Linear search that ignores case. When no dataset has that name it throws Exception instead
    // of returning null.
    TvxrDataset* DatasetByName(const QString& name) override
    {
        for (TvxrDataset* d : datasets)
            if (d->Name().compare(name, Qt::CaseInsensitive) == 0)
                return d;
        throw Exception(QStringLiteral("Can't find dataset with name ") + name + QStringLiteral("."));
    }
    // No-ops: the tests here need neither a name check nor memory datasets created by the report.
    void CheckComponentName(const QString&) override {}
    void CreateMemDatasets() override {}
};

// A memory table Items(Name String 10, Qty Integer 5, Price Float 10, Day Date 10).
struct MemFixture
{
    // Holds the default format settings while the fixture lives, so the display texts compared
    // below, such as "1.50", come out the same on any machine.
    FormatSettingsScope us{TFormatSettings::Default()};
    // Declared before tables because tables is built with &report, and members are initialised in
    // declaration order.
    FakeReport report;
    TvxrMemTables tables{nullptr, &report};
    // The datasets made with new in these tests get owner as their owner, and the tests never
    // delete them.
    TComponent owner{nullptr};
    TvxrMemTable* table = nullptr;
    TvxrMemDataset* ds = nullptr;

    // Builds the four-field table and a memory dataset over it, then registers that dataset with
    // the fake report.
    MemFixture()
    {
        table = tables.Add();
        table->SetName(QStringLiteral("Items"));
        table->Fields()->AddField(QStringLiteral("Name"), tdtString, 10);
        table->Fields()->AddField(QStringLiteral("Qty"), tdtInteger, 5);
        table->Fields()->AddField(QStringLiteral("Price"), tdtFloat, 10);
        table->Fields()->AddField(QStringLiteral("Day"), tdtDate, 10);
        ds = new TvxrMemDataset(&owner);
        ds->SetName(QStringLiteral("Items"));
        ds->SetMemTable(table);
        report.Add(ds);
    }
    // Appends one record and posts it. Day is never set here, so it stays null in every record
    // made this way.
    void AddItem(const QString& name, int qty, double price)
    {
        ds->Insert();
        ds->SetValue(QStringLiteral("Name"), name);
        ds->SetValue(QStringLiteral("Qty"), qty);
        ds->SetValue(QStringLiteral("Price"), price);
        ds->Post();
    }
    // Reads Name from the current record until Eof without rewinding first. The result therefore
    // starts wherever the dataset already stands, and the caller must position it.
    QStringList BandLoop()
    {
        QStringList printed;
        while (!ds->Eof()) {
            printed << ds->Value(QStringLiteral("Name")).toString();
            ds->Next();
        }
        return printed;
    }
};

} // namespace

// The base dataset rejects every data operation by throwing. Navigation and reading calls name
// themselves in the message, while editing, sorting, filtering and locating share one text.
TEST(ReportDatasetBase, AnswersEveryDataOperationWithItsMessage)
{
    TvxrDataset ds(nullptr);
    ds.SetName(QStringLiteral("Base"));
    const QString notImplemented = QStringLiteral("This method in is not implemented.");
    // Each case pairs a call with the exact message its exception must carry.
    struct Case
    {
        std::function<void()> call;
        QString message;
    } cases[] = {
        {[&] { ds.First(); }, QStringLiteral("First not implemented.")},
        {[&] { ds.Last(); }, QStringLiteral("Last not implemented.")},
        {[&] { ds.Next(); }, QStringLiteral("Next not implemented.")},
        {[&] { ds.Prior(); }, QStringLiteral("Prior not implemented.")},
        {[&] { ds.Insert(); }, notImplemented},
        {[&] { ds.Edit(); }, notImplemented},
        {[&] { ds.Delete(); }, notImplemented},
        {[&] { ds.Post(); }, notImplemented},
        {[&] { ds.Cancel(); }, notImplemented},
        {[&] { ds.Sort(QStringLiteral("A")); }, notImplemented},
        {[&] { ds.SetValue(QStringLiteral("A"), 1); }, notImplemented},
        {[&] { ds.SetFilter(QStringLiteral("A = 1")); }, notImplemented},
        {[&] { ds.Locate(QStringLiteral("A"), {1}); }, notImplemented},
        {[&] { ds.Eof(); }, QStringLiteral("Eof not implemented.")},
        {[&] { ds.Bof(); }, QStringLiteral("Bof not implemented.")},
        {[&] { ds.NullValue(QStringLiteral("A")); }, QStringLiteral("NulValue not implemented.")},
        {[&] { ds.Value(QStringLiteral("A")); }, QStringLiteral("Value not implemented.")},
        {[&] { ds.DisplayText(QStringLiteral("A"), QString()); }, QStringLiteral("DisplayText not implemented.")},
        {[&] { ds.GetPicture(nullptr, QStringLiteral("A")); }, QStringLiteral("GetPicture not implemented.")},
        {[&] { ds.GetRTF(nullptr, QStringLiteral("A")); }, QStringLiteral("GetRTF not implemented.")},
    };
    // MessageOf runs the call and yields the message of the exception it throws.
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message);
    // FillTree still works on the base class: one node with the dataset's name and image 0, and no
    // field children.
    TvxTreeView tree;
    ds.FillTree(tree);
    ASSERT_EQ(tree.Count(), 1);
    EXPECT_EQ(tree.Item(0)->Text(), QStringLiteral("Base"));
    EXPECT_EQ(tree.Item(0)->ImageIndex(), 0);
    EXPECT_EQ(ds.GetFieldCount(), 0);
}

// GetTreeNodePath joins node texts from the root down with dots inside brackets, and gives an
// empty string for null. StripBrackets only removes a bracket pair that is complete: "[Orders"
// stays as it is.
TEST(ReportDatasetTree, PathsSelectionAndBrackets)
{
    TvxTreeView tree;
    TvxTreeNode* root = tree.AddRoot(QStringLiteral("Orders"), 0, 0);
    TvxTreeNode* field = root->AddChild(QStringLiteral("Amount"), 1, 1);
    EXPECT_EQ(GetTreeNodePath(field), QStringLiteral("[Orders.Amount]"));
    EXPECT_EQ(GetTreeNodePath(root), QStringLiteral("[Orders]"));
    EXPECT_EQ(GetTreeNodePath(nullptr), QString());
    // With no node selected the selected text is empty.
    EXPECT_EQ(GetSelectedNodeText(tree), QString());
    tree.SetSelected(field);
    EXPECT_EQ(GetSelectedNodeText(tree), QStringLiteral("Amount"));
    EXPECT_EQ(StripBrackets(QStringLiteral("[Orders.Amount]")), QStringLiteral("Orders.Amount"));
    EXPECT_EQ(StripBrackets(QStringLiteral("[Orders")), QStringLiteral("[Orders"));
}

TEST(ReportMemDataset, FilledByTheScriptAndEmptyAtTheNextRun)
{
    MemFixture f;
    // A report variable bound to Items.Name. Every move refreshes it through
    // FakeReport::DatasetChanged.
    TvxrVariable* last = f.report.variables.Add();
    last->SetName(QStringLiteral("LastName"));
    last->SetDataset(QStringLiteral("Items"));
    last->SetField(QStringLiteral("Name"));

    // Starting a run on an empty table leaves the dataset at Eof straight away.
    f.ds->BeginReport();
    EXPECT_TRUE(f.ds->Eof());
    f.AddItem(QStringLiteral("Pen"), 2, 1.5);
    f.AddItem(QStringLiteral("Ink"), 10, 0.25);
    f.AddItem(QStringLiteral("Pad"), 1, 3);
    // A band starts where the dataset stands: on the first record.
    EXPECT_EQ(f.BandLoop(), (QStringList{QStringLiteral("Pen"), QStringLiteral("Ink"), QStringLiteral("Pad")}));
    // Next at the last record set Eof and still told the report.
    EXPECT_EQ(f.report.moves.size(), 3);
    // Pen to Ink, Ink to Pad, Pad to Eof make three notifications, and the last refresh still read
    // "Pad".
    EXPECT_EQ(last->StoredValue().toString(), QStringLiteral("Pad"));
    // Ending the run closes the table's text dataset.
    f.ds->EndReport();
    EXPECT_FALSE(f.table->TxtDataset()->Active());

    // The second run starts with zero records: rows added during a run do not carry over into the
    // next one.
    f.ds->BeginReport();
    EXPECT_TRUE(f.ds->Eof());
    EXPECT_EQ(f.table->TxtDataset()->RecordCount(), 0);
    f.ds->EndReport();
    f.ds->EndReport();   // twice is harmless
}

TEST(ReportMemDataset, ValuesTextsFilterSortAndLocate)
{
    MemFixture f;
    f.ds->BeginReport();
    f.AddItem(QStringLiteral("Pen"), 2, 1.5);
    f.AddItem(QStringLiteral("ink"), 10, 0.25);
    f.AddItem(QStringLiteral("Pad"), 1, 3);
    // First puts the dataset back on Pen before the value checks.
    f.ds->First();
    EXPECT_EQ(f.ds->Value(QStringLiteral("Qty")).type(), VarType::Integer);
    // The mask "000" pads 2 to "002". An empty mask gives the plain text "1.5".
    EXPECT_EQ(f.ds->DisplayText(QStringLiteral("Qty"), QStringLiteral("000")), QStringLiteral("002"));
    EXPECT_EQ(f.ds->DisplayText(QStringLiteral("Price"), QStringLiteral("0.00")), QStringLiteral("1.50"));
    EXPECT_EQ(f.ds->DisplayText(QStringLiteral("Price"), QString()), QStringLiteral("1.5"));
    EXPECT_TRUE(f.ds->NullValue(QStringLiteral("Day")));
    // A field without a value prints nothing, also with a mask.
    EXPECT_EQ(f.ds->DisplayText(QStringLiteral("Day"), QStringLiteral("dd.mm.yyyy")), QString());
    // Edit, SetValue and Post store a date in the current record; the mask "yyyy-mm-dd" then
    // prints it as "2014-11-05".
    f.ds->Edit();
    f.ds->SetValue(QStringLiteral("Day"), Variant::fromDate(EncodeDate(2014, 11, 5)));
    f.ds->Post();
    EXPECT_EQ(f.ds->DisplayText(QStringLiteral("Day"), QStringLiteral("yyyy-mm-dd")), QStringLiteral("2014-11-05"));

    // Qty > 1 keeps Pen (2) and ink (10) and drops Pad (1). The loop starts at Pen, so setting the
    // filter left the dataset on the first matching record.
    f.ds->SetFilter(QStringLiteral("Qty > 1"));
    EXPECT_EQ(f.BandLoop(), (QStringList{QStringLiteral("Pen"), QStringLiteral("ink")}));
    f.ds->SetFilter(QString());
    // The expected order puts lowercase "ink" after "Pad" and "Pen", so sorting compares
    // case-sensitively.
    f.ds->Sort(QStringLiteral("Name"));
    EXPECT_EQ(f.BandLoop(), (QStringList{QStringLiteral("Pad"), QStringLiteral("Pen"), QStringLiteral("ink")}));
    // Locate ignores case, so "INK" finds "ink", and it leaves the dataset on that record, which
    // is why Qty then reads 10.
    EXPECT_TRUE(f.ds->Locate(QStringLiteral("Name"), {QStringLiteral("INK")}));
    EXPECT_EQ(f.ds->Value(QStringLiteral("Qty")).toInt(), 10);
    // A field name the table does not have throws EDatabaseError.
    EXPECT_THROW(f.ds->Value(QStringLiteral("Nope")), EDatabaseError);

    // One root with one child per field in table order; field nodes use image 1.
    TvxTreeView tree;
    f.ds->FillTree(tree);
    ASSERT_EQ(tree.Item(0)->Count(), 4);
    EXPECT_EQ(tree.Item(0)->Item(3)->Text(), QStringLiteral("Day"));
    EXPECT_EQ(tree.Item(0)->Item(3)->ImageIndex(), 1);
    // GetFieldName counts from zero: index 1 is the second field, Qty.
    EXPECT_EQ(f.ds->GetFieldName(1), QStringLiteral("Qty"));
    f.ds->EndReport();
}

// Deleting the table clears the dataset's link to it. BeginReport then fails with a message
// prefixed by the dataset name, while EndReport and GetFieldCount still work.
TEST(ReportMemDataset, ATableThatGoesAwayLeavesNoDanglingLink)
{
    MemFixture f;
    f.tables.Delete(0);
    EXPECT_EQ(f.ds->MemTable(), nullptr);
    EXPECT_EQ(MessageOf([&] { f.ds->BeginReport(); }), QStringLiteral("Items: Memory table not assigned."));
    f.ds->EndReport();
    EXPECT_EQ(f.ds->GetFieldCount(), 0);
}

namespace {
// Orders(Id, Name, Born, Flag, Serial, Stamp, Note, Photo) with four rows.
std::unique_ptr<TBufferedDataSet> Orders()
{
    // Rows given fewer values than there are columns leave the rest null. Row 1 has null Born and
    // Flag, and row 2 has an empty Name.
    auto d = std::make_unique<TBufferedDataSet>(nullptr);
    d->SetName(QStringLiteral("Orders"));
    d->AddColumn(QStringLiteral("Id"), ftInteger);
    d->AddColumn(QStringLiteral("Name"), ftString, 10);
    d->AddColumn(QStringLiteral("Born"), ftDate);
    d->AddColumn(QStringLiteral("Flag"), ftBoolean);
    d->AddColumn(QStringLiteral("Serial"), ftAutoInc);
    d->AddColumn(QStringLiteral("Stamp"), ftTimeStamp);
    d->AddColumn(QStringLiteral("Note"), ftMemo);
    d->AddColumn(QStringLiteral("Photo"), ftBlob);
    d->AddRow({1, QStringLiteral("one"), Variant::null(), Variant::null(), 7, Variant::fromDate(EncodeDate(2020, 1, 2))});
    d->AddRow({2, QString(), Variant::fromDate(EncodeDate(2001, 2, 3)), true, 8});
    d->AddRow({3, QStringLiteral("three")});
    d->AddRow({4, QStringLiteral("four")});
    return d;
}

// Counts every change or scroll notification from the data source, the way a grid bound to the
// same dataset would hear them.
class CountingLink : public TDataLink
{
public:
    int changes = 0;

protected:
    void DataSetChanged() override { ++changes; }
    void DataSetScrolled(int) override { ++changes; }
};
} // namespace

TEST(ReportDBDataset, RunStartsWhereTheDatasetStandsAndPutsItBack)
{
    auto orders = Orders();
    TDataSource source(nullptr);
    source.SetDataSet(orders.get());
    CountingLink link;
    link.SetDataSource(&source);
    FakeReport report;
    TvxrDBdataset ds(nullptr);
    ds.SetName(QStringLiteral("Q"));
    report.Add(&ds);
    // Without a platform dataset the start fails with a message prefixed by the dataset name.
    EXPECT_EQ(MessageOf([&] { ds.BeginReport(); }), QStringLiteral("Q: Dataset not assigned."));
    ds.EndReport();   // safe after a failed start

    ds.SetDataset(orders.get());
    orders->Open();
    // Record numbers count from one, so this puts the dataset on the row "three". The run starts
    // there rather than at the first row.
    orders->SetRecNo(3);
    // Resets the counter so only notifications caused by the run are counted.
    link.changes = 0;
    ds.BeginReport();
    QStringList printed;
    while (!ds.Eof()) {
        printed << ds.Value(QStringLiteral("Name")).toString();
        ds.Next();
    }
    EXPECT_EQ(printed, (QStringList{QStringLiteral("three"), QStringLiteral("four")}));
    EXPECT_EQ(link.changes, 0);   // the grid hears nothing during the run
    ds.EndReport();
    // EndReport moves the platform dataset back to record 3 and sends exactly one notification. It
    // also leaves controls enabled again.
    EXPECT_EQ(orders->RecNo(), 3);
    EXPECT_EQ(link.changes, 1);
    EXPECT_FALSE(orders->ControlsDisabled());
}

TEST(ReportDBDataset, ValuesOfNullFieldsAndDisplayTexts)
{
    FormatSettingsScope us(TFormatSettings::Default());
    auto orders = Orders();
    orders->Open();
    TvxrDBdataset ds(nullptr);
    ds.SetDataset(orders.get());
    // Moves to row 2, whose Name is an empty string and whose Born is set.
    orders->Next();
    EXPECT_TRUE(ds.NullValue(QStringLiteral("Name")));   // an empty string counts as null
    EXPECT_FALSE(ds.NullValue(QStringLiteral("Born")));
    // Row 1 shows how nulls read. A null date gives 0 and a null boolean gives false. A null memo
    // gives an empty string, and a null blob stays null.
    orders->First();
    EXPECT_EQ(ds.Value(QStringLiteral("Born")), Variant(0));
    EXPECT_EQ(ds.Value(QStringLiteral("Flag")), Variant(false));
    EXPECT_EQ(ds.Value(QStringLiteral("Note")), Variant(QString()));
    EXPECT_TRUE(ds.Value(QStringLiteral("Photo")).isNull());
    // The Id mask pads 1 to "001". The autoinc and timestamp columns ignore the mask: Serial
    // prints "7", and Stamp prints the field's own display text.
    EXPECT_EQ(ds.DisplayText(QStringLiteral("Id"), QStringLiteral("000")), QStringLiteral("001"));
    EXPECT_EQ(ds.DisplayText(QStringLiteral("Serial"), QStringLiteral("000")), QStringLiteral("7"));
    EXPECT_EQ(ds.DisplayText(QStringLiteral("Stamp"), QStringLiteral("yyyy")), orders->FieldByName(QStringLiteral("Stamp"))->DisplayText());
    EXPECT_THROW(ds.Value(QStringLiteral("Nope")), EDatabaseError);
    TvxTreeView tree;
    ds.FillTree(tree);
    // All eight columns appear; index 7 is the last one, Photo.
    EXPECT_EQ(tree.Item(0)->Count(), 8);
    EXPECT_EQ(ds.GetFieldName(7), QStringLiteral("Photo"));
}

TEST(ReportDBDataset, LocatePassesOneValueOrSeveral)
{
    // Records the number of values and the options of every Locate call. The using-declaration
    // keeps the base overloads that this override would otherwise hide.
    class Recording : public TBufferedDataSet
    {
    public:
        using TBufferedDataSet::TBufferedDataSet;
        std::vector<size_t> counts;
        std::vector<TLocateOptions> options;
        bool Locate(const QString& keys, const std::vector<Variant>& values, TLocateOptions opts) override
        {
            counts.push_back(values.size());
            options.push_back(opts);
            return TBufferedDataSet::Locate(keys, values, opts);
        }
        using TBufferedDataSet::Locate;
    };
    Recording d(nullptr);
    d.AddColumn(QStringLiteral("A"), ftString, 5);
    d.AddColumn(QStringLiteral("B"), ftInteger);
    d.AddRow({QStringLiteral("x"), 1});
    d.AddRow({QStringLiteral("Y"), 2});
    d.Open();
    TvxrDBdataset ds(nullptr);
    ds.SetDataset(&d);
    // One key passes one value; "A;B" passes two. Both calls ask for a case-insensitive search, so
    // "y" matches "Y" and "X" matches "x".
    EXPECT_TRUE(ds.Locate(QStringLiteral("A"), {QStringLiteral("y")}));
    EXPECT_TRUE(ds.Locate(QStringLiteral("A;B"), {QStringLiteral("X"), 1}));
    EXPECT_EQ(d.counts, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(d.options, (std::vector<TLocateOptions>{loCaseInsensitive, loCaseInsensitive}));
}

TEST(ReportDBDataset, ForgetsADestroyedDataset)
{
    auto orders = Orders();
    orders->Open();
    TvxrDBdataset ds(nullptr);
    ds.SetName(QStringLiteral("Q"));
    ds.SetDataset(orders.get());
    ds.BeginReport();
    // Destroying the platform dataset during the run clears the link. After that, EndReport has
    // nothing to restore, and every data call fails with the name-prefixed message.
    orders.reset();   // the platform dataset goes while the run is on
    EXPECT_EQ(ds.Dataset(), nullptr);
    ds.EndReport();   // nothing left to put back
    EXPECT_EQ(MessageOf([&] { ds.Next(); }), QStringLiteral("Q: Dataset not assigned."));
    EXPECT_EQ(MessageOf([&] { ds.Value(QStringLiteral("Id")); }), QStringLiteral("Q: Dataset not assigned."));
    TvxTreeView tree;
    EXPECT_EQ(MessageOf([&] { ds.FillTree(tree); }), QStringLiteral("Q: Dataset not assigned."));
}

TEST(ReportDBDataset, PicturesAndRichTextFromBlobs)
{
    auto orders = Orders();
    orders->Open();
    // Builds a 4x3 PNG in memory to store in the blob column.
    QByteArray png;
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    orders->Edit();
    orders->FieldByName(QStringLiteral("Photo"))->SetAsBytes(png);
    // The memo holds two lines separated by CR LF.
    orders->FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("{\\rtf1 a}\r\nsecond"));
    orders->Post();
    TvxrDBdataset ds(nullptr);
    ds.SetDataset(orders.get());
    TPicture picture;
    // GetPicture loads the PNG from the blob, giving a width of 4.
    ds.GetPicture(&picture, QStringLiteral("Photo"));
    EXPECT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture.Width(), 4);
    // An unknown format leaves the picture as it was.
    orders->Edit();
    // Bytes in no image format leave the picture with its previous width.
    orders->FieldByName(QStringLiteral("Photo"))->SetAsBytes("not a picture");
    orders->Post();
    ds.GetPicture(&picture, QStringLiteral("Photo"));
    EXPECT_EQ(picture.Width(), 4);
    // Asking for a picture from a string column throws EInvalidCast.
    EXPECT_THROW(ds.GetPicture(&picture, QStringLiteral("Name")), EInvalidCast);

    TStringList lines;
    // The memo is split at the line break into two lines.
    ds.GetRTF(&lines, QStringLiteral("Note"));
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(0), QStringLiteral("{\\rtf1 a}"));
    // A text column gives its value; other kinds cannot hold a text.
    ds.GetRTF(&lines, QStringLiteral("Name"));
    // The list is replaced rather than appended to: two lines before, one now.
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Get(0), QStringLiteral("one"));
    // An integer column throws EConvertError.
    EXPECT_THROW(ds.GetRTF(&lines, QStringLiteral("Id")), EConvertError);
}

TEST(ReportDatasetRuns, AFailedStartEndsTheStartedOnes)
{
    MemFixture f;
    // The second dataset has no platform dataset, so starting it fails; the third is never
    // started.
    auto* second = new TvxrDBdataset(&f.owner);
    second->SetName(QStringLiteral("Q"));
    auto* third = new TvxrMemDataset(&f.owner);
    third->SetName(QStringLiteral("Third"));
    third->SetMemTable(f.table);
    // BeginReportDatasets starts the datasets in order and, on a failure, ends the ones it had
    // already started.
    EXPECT_THROW(BeginReportDatasets({f.ds, second, third}), Exception);
    EXPECT_FALSE(f.table->TxtDataset()->Active());   // the first one was ended again

    // Ending goes on past a failure and reports the first one.
    auto* broken = new TvxrMemDataset(&f.owner);
    // A memory dataset with no memory table.
    broken->SetName(QStringLiteral("Broken"));
    f.ds->BeginReport();
    f.AddItem(QStringLiteral("Pen"), 1, 1);
    // A dataset whose EndReport always throws.
    class Failing : public TvxrDataset
    {
    public:
        using TvxrDataset::TvxrDataset;
        void EndReport() override { throw Exception(QStringLiteral("cannot end")); }
    };
    auto* failing = new Failing(&f.owner);
    // The first dataset's failure does not stop the others from being ended, and the rethrown
    // message is that first failure's.
    EXPECT_EQ(MessageOf([&] { EndReportDatasets({failing, f.ds, broken}); }), QStringLiteral("cannot end"));
    // The memory dataset was ended, and the Pen record added during the run is gone.
    EXPECT_FALSE(f.table->TxtDataset()->Active());
    EXPECT_EQ(f.table->TxtDataset()->LineCount(), 0);
}

TEST(ReportDatasetErrors, ExceptionsNoCallerSeesGoToTheMessageService)
{
    // Captures each text shown instead of displaying it.
    class Recorder : public IMessagePresenter
    {
    public:
        QStringList shown;
        TModalResult ShowMessage(const QString& text, const QString&, int, int) override
        {
            shown << text;
            return mrOk;
        }
    } recorder;
    // Installs the recorder as the message presenter for this test.
    MessagePresenterScope scope(&recorder);
    RouteDataSetErrorsToMessages();
    HandleDataSetException(EDatabaseError(QStringLiteral("Orders: broken")));
    // An EAbort shows nothing; only the database error reaches the recorder.
    HandleDataSetException(EAbort());
    EXPECT_EQ(recorder.shown, QStringList{QStringLiteral("Orders: broken")});
    // Clears the handler so later tests do not route errors through it.
    SetDataSetExceptionHandler(nullptr);
}
