// The dataset layer through its in-memory row dataset: navigation, fields,
// editing, bookmarks, searching, filtering, calculated and lookup fields,
// data sources and links.

#include "platform/dataset/BufferedDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/values/FormatSettings.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

// People(Id, Name, Amount, Born, Active) with three rows.
std::unique_ptr<TBufferedDataSet> People()
{
    auto ds = std::make_unique<TBufferedDataSet>(nullptr);
    ds->SetName(QStringLiteral("People"));
    ds->AddColumn(QStringLiteral("Id"), ftInteger);
    ds->AddColumn(QStringLiteral("Name"), ftString, 20);
    ds->AddColumn(QStringLiteral("Amount"), ftFloat);
    ds->AddColumn(QStringLiteral("Born"), ftDate);
    ds->AddColumn(QStringLiteral("Active"), ftBoolean);
    ds->AddRow({1, QStringLiteral("Smith"), 150.5, Variant::fromDate(EncodeDate(1980, 5, 1)), true});
    ds->AddRow({2, QStringLiteral("smyth"), 99.0, Variant::null(), false});
    ds->AddRow({3, QStringLiteral("Jones"), Variant::null(), Variant::fromDate(EncodeDate(1975, 1, 2)), true});
    return ds;
}

QStringList Names(TDataSet& ds)
{
    QStringList names;
    ds.First();
    while (!ds.Eof()) {
        names << ds.FieldByName(QStringLiteral("Name"))->AsString();
        ds.Next();
    }
    return names;
}

// Records the dataset events in order.
struct EventLog
{
    QStringList events;
    void Attach(TDataSet& ds)
    {
        auto add = [this](const char* name) { return [this, name](TDataSet*) { events << QString::fromLatin1(name); }; };
        ds.BeforeInsert = add("BeforeInsert");
        ds.AfterInsert = add("AfterInsert");
        ds.BeforeEdit = add("BeforeEdit");
        ds.AfterEdit = add("AfterEdit");
        ds.BeforePost = add("BeforePost");
        ds.AfterPost = add("AfterPost");
        ds.BeforeCancel = add("BeforeCancel");
        ds.AfterCancel = add("AfterCancel");
        ds.BeforeDelete = add("BeforeDelete");
        ds.AfterDelete = add("AfterDelete");
        ds.BeforeScroll = add("BeforeScroll");
        ds.AfterScroll = add("AfterScroll");
        ds.OnNewRecord = add("OnNewRecord");
    }
};

class CountingLink : public TDataLink
{
public:
    int active = 0, changed = 0, scrolled = 0, record = 0, editing = 0;

protected:
    void ActiveChanged() override { ++active; }
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled(int) override { ++scrolled; }
    void RecordChanged(TField*) override { ++record; }
    void EditingChanged() override { ++editing; }
};

} // namespace

TEST(DataSetNavigation, MarkersRecordNumbersAndEmptyDataset)
{
    auto ds = People();
    ds->Open();
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Next();
    ds->Next();
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_FALSE(ds->Eof());
    ds->Next();   // past the last: Eof, still on the last record
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 3);
    ds->Prior();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_FALSE(ds->Bof());
    EXPECT_EQ(ds->MoveBy(-5), -2);
    EXPECT_TRUE(ds->Bof());
    ds->SetRecNo(2);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);

    TBufferedDataSet empty(nullptr);
    empty.AddColumn(QStringLiteral("A"), ftString, 5);
    empty.Open();
    EXPECT_TRUE(empty.Bof() && empty.Eof() && empty.IsEmpty());
    EXPECT_TRUE(empty.FieldByName(QStringLiteral("A"))->IsNull());
    EXPECT_THROW(empty.Delete(), EDatabaseError);
}

TEST(DataSetNavigation, ClosedDatasetAndMissingFieldRaiseWithTheDatasetName)
{
    auto ds = People();
    try {
        ds->First();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("People: Cannot perform this operation on a closed dataset"));
    }
    ds->Open();
    try {
        ds->FieldByName(QStringLiteral("Nope"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("People: Field 'Nope' not found"));
    }
    EXPECT_EQ(ds->FindField(QStringLiteral("name")), ds->FieldByName(QStringLiteral("NAME")));
}

TEST(DataSetFields, TypedAccessAndNulls)
{
    FormatSettingsScope us(TFormatSettings::Default());
    auto ds = People();
    ds->Open();
    TField* id = ds->FieldByName(QStringLiteral("Id"));
    TField* amount = ds->FieldByName(QStringLiteral("Amount"));
    TField* born = ds->FieldByName(QStringLiteral("Born"));
    TField* active = ds->FieldByName(QStringLiteral("Active"));
    EXPECT_EQ(id->ClassName(), QStringLiteral("TIntegerField"));
    EXPECT_EQ(amount->ClassName(), QStringLiteral("TFloatField"));
    EXPECT_EQ(born->ClassName(), QStringLiteral("TDateField"));
    EXPECT_EQ(id->AsString(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(id->AsFloat(), 1.0);
    EXPECT_EQ(amount->AsString(), QStringLiteral("150.5"));
    EXPECT_EQ(amount->AsInteger(), 150);   // rounded half to even
    EXPECT_EQ(active->AsString(), QStringLiteral("True"));
    EXPECT_EQ(born->AsVariant().type(), VarType::Date);
    EXPECT_EQ(born->AsString(), QStringLiteral("5/1/1980"));

    static_cast<TNumericField*>(amount)->SetDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(amount->DisplayText(), QStringLiteral("150.50"));
    EXPECT_EQ(amount->Text(), QStringLiteral("150.50"));   // no EditFormat: the display format
    static_cast<TNumericField*>(amount)->SetEditFormat(QStringLiteral("0.0"));
    EXPECT_EQ(amount->Text(), QStringLiteral("150.5"));
    static_cast<TDateTimeField*>(born)->SetDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(born->DisplayText(), QStringLiteral("1980-05-01"));

    ds->Next();
    EXPECT_TRUE(born->IsNull());
    EXPECT_EQ(born->AsString(), QString());
    EXPECT_TRUE(born->AsVariant().isNull());
    EXPECT_EQ(born->DisplayText(), QString());
    ds->Next();
    EXPECT_TRUE(amount->IsNull());
    EXPECT_EQ(amount->AsFloat(), 0.0);
    EXPECT_EQ(amount->AsString(), QString());

    amount->OnGetText = [](TField* f, QString& text, bool display) { text = display ? QStringLiteral("n/a") : QString(); };
    EXPECT_EQ(amount->DisplayText(), QStringLiteral("n/a"));
}

TEST(DataSetFields, WritingChecksTypesRangesAndState)
{
    auto ds = People();
    ds->Open();
    TField* id = ds->FieldByName(QStringLiteral("Id"));
    EXPECT_THROW(id->SetAsInteger(5), EDatabaseError);   // browsing
    ds->Edit();
    try {
        id->SetAsString(QStringLiteral("12x"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12x' is not a valid integer value for field 'Id'"));
    }
    static_cast<TIntegerField*>(id)->SetMinValue(1);
    static_cast<TIntegerField*>(id)->SetMaxValue(10);
    EXPECT_THROW(id->SetAsInteger(11), EDatabaseError);
    id->SetAsString(QString());   // an empty text clears
    EXPECT_TRUE(id->IsNull());
    ds->FieldByName(QStringLiteral("Active"))->SetAsString(QStringLiteral("f"));
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("Active"))->AsBoolean());
    EXPECT_THROW(ds->FieldByName(QStringLiteral("Active"))->SetAsString(QStringLiteral("maybe")), EDatabaseError);
    ds->FieldByName(QStringLiteral("Name"))->SetReadOnly(true);
    EXPECT_THROW(ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x")), EDatabaseError);
    ds->Cancel();
    EXPECT_EQ(id->AsInteger(), 1);
}

TEST(DataSetEditing, EditPostCancelAndEventOrder)
{
    auto ds = People();
    ds->Open();
    EventLog log;
    log.Attach(*ds);
    TField* name = ds->FieldByName(QStringLiteral("Name"));
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_FALSE(ds->Modified());
    name->SetAsString(QStringLiteral("Smithers"));
    EXPECT_TRUE(ds->Modified());
    ds->Cancel();
    EXPECT_EQ(name->AsString(), QStringLiteral("Smith"));
    ds->Edit();
    name->SetAsString(QStringLiteral("Smithers"));
    ds->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(name->AsString(), QStringLiteral("Smithers"));
    EXPECT_EQ(ds->RowValues(0)[1].toString(), QStringLiteral("Smithers"));
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("BeforeEdit"), QStringLiteral("AfterEdit"),
                                       QStringLiteral("BeforeCancel"), QStringLiteral("AfterCancel"),
                                       QStringLiteral("BeforeEdit"), QStringLiteral("AfterEdit"),
                                       QStringLiteral("BeforePost"), QStringLiteral("AfterPost")}));

    // Navigating posts a modified record and cancels an unmodified one.
    ds->Edit();
    name->SetAsString(QStringLiteral("Smith"));
    ds->Next();
    EXPECT_EQ(ds->RowValues(0)[1].toString(), QStringLiteral("Smith"));
}

TEST(DataSetEditing, InsertAppendAndDelete)
{
    auto ds = People();
    ds->Open();
    EventLog log;
    log.Attach(*ds);
    ds->Next();   // on 2
    log.events.clear();
    ds->Insert();
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("BeforeInsert"), QStringLiteral("BeforeScroll"),
                                       QStringLiteral("OnNewRecord"), QStringLiteral("AfterInsert"),
                                       QStringLiteral("AfterScroll")}));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("Id"))->IsNull());
    EXPECT_TRUE(ds->GetBookmark().isEmpty());
    ds->FieldByName(QStringLiteral("Id"))->SetAsInteger(9);
    ds->Post();
    // Inserted before the record that was current, and made current.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 9);
    EXPECT_EQ(ds->RecNo(), 2);
    ds->AppendRecord({10, QStringLiteral("Last")});
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Last"));

    // Cancel of an insert returns to the record that was current.
    ds->First();
    ds->Insert();
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 1);
    EXPECT_EQ(ds->RecordCount(), 5);

    ds->SetRecNo(2);   // 9
    ds->Delete();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
    ds->Last();
    ds->Delete();   // the last one: the one before becomes current
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 3);
    EXPECT_EQ(ds->RecordCount(), 3);

    TBufferedDataSet empty(nullptr);
    empty.AddColumn(QStringLiteral("A"), ftInteger);
    empty.Open();
    empty.Insert();
    empty.Cancel();
    EXPECT_TRUE(empty.IsEmpty());
    empty.Edit();   // on an empty dataset Edit inserts
    EXPECT_EQ(empty.State(), dsInsert);
    empty.FieldByName(QStringLiteral("A"))->SetAsInteger(1);
    empty.Post();
    EXPECT_FALSE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 1);
}

TEST(DataSetEditing, PostErrorHandlerRetriesOrFails)
{
    class Failing : public TBufferedDataSet
    {
    public:
        using TBufferedDataSet::TBufferedDataSet;
        int failures = 1;

    protected:
        void ApplyUpdate(const std::vector<Variant>&, const std::vector<Variant>&) override
        {
            if (failures-- > 0)
                throw EDatabaseError(QStringLiteral("server said no"));
        }
    };
    Failing ds(nullptr);
    ds.AddColumn(QStringLiteral("A"), ftInteger);
    ds.AddRow({1});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("A"))->SetAsInteger(2);
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);   // nothing lost: still editing
    int calls = 0;
    ds.OnPostError = [&](TDataSet*, const Exception&, TDataAction& action) {
        ++calls;
        action = daRetry;
    };
    ds.failures = 1;
    ds.Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.RowValues(0)[0].toInt(), 2);
}

TEST(DataSetBookmarks, GotoCompareAndValidity)
{
    auto ds = People();
    ds->Open();
    ds->Next();
    const TBookmark second = ds->GetBookmark();
    ds->Last();
    const TBookmark third = ds->GetBookmark();
    EXPECT_EQ(ds->CompareBookmarks(second, third), -1);
    EXPECT_EQ(ds->CompareBookmarks(third, second), 1);
    EXPECT_EQ(ds->CompareBookmarks({}, second), 1);
    ds->GotoBookmark(second);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(second));
    EXPECT_THROW(ds->GotoBookmark(second), EDatabaseError);
}

TEST(DataSetSearch, LocateAndLookup)
{
    auto ds = People();
    ds->Open();
    EXPECT_FALSE(ds->Locate(QStringLiteral("Name"), Variant(QStringLiteral("SMYTH")), 0));
    EXPECT_EQ(ds->RecNo(), 1);   // a failed Locate keeps the record
    EXPECT_TRUE(ds->Locate(QStringLiteral("Name"), Variant(QStringLiteral("SMYTH")), loCaseInsensitive));
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_TRUE(ds->Locate(QStringLiteral("Name"), Variant(QStringLiteral("Jo")), loPartialKey));
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_TRUE(ds->Locate(QStringLiteral("Id;Active"), std::vector<Variant>{1, true}, 0));
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_THROW(ds->Locate(QStringLiteral("Id;Active"), Variant(1), 0), EDatabaseError);

    ds->Last();
    EXPECT_EQ(ds->Lookup(QStringLiteral("Id"), Variant(1), QStringLiteral("Name")).toString(), QStringLiteral("Smith"));
    EXPECT_TRUE(ds->Lookup(QStringLiteral("Id"), Variant(7), QStringLiteral("Name")).isNull());
    EXPECT_EQ(ds->RecNo(), 3);   // Lookup never moves
    // The dataset still moves on correctly from where it stands.
    ds->Prior();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 2);
}

TEST(DataSetFilter, OnFilterRecordAppliesWhileFiltered)
{
    auto ds = People();
    ds->OnFilterRecord = [](TDataSet* d, bool& accept) {
        accept = d->FieldByName(QStringLiteral("Active"))->AsBoolean();
    };
    ds->Open();
    EXPECT_EQ(Names(*ds), (QStringList{QStringLiteral("Smith"), QStringLiteral("smyth"), QStringLiteral("Jones")}));
    ds->SetFiltered(true);
    EXPECT_EQ(Names(*ds), (QStringList{QStringLiteral("Smith"), QStringLiteral("Jones")}));
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->SetFiltered(false);
    ds->First();
    EXPECT_TRUE(ds->FindNext());   // Find* filters also while not Filtered
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Id"))->AsInteger(), 3);
}

TEST(DataSetFields, CalculatedAndLookupFields)
{
    TBufferedDataSet kinds(nullptr);
    kinds.AddColumn(QStringLiteral("Code"), ftInteger);
    kinds.AddColumn(QStringLiteral("Title"), ftString, 10);
    kinds.AddRow({1, QStringLiteral("One")});
    kinds.AddRow({3, QStringLiteral("Three")});
    kinds.Open();

    auto ds = People();
    TComponent owner(nullptr);
    for (const TFieldDef& def : {TFieldDef{QStringLiteral("Id"), ftInteger}, TFieldDef{QStringLiteral("Name"), ftString, 20}}) {
        TField* f = CreateFieldOfType(def.DataType, &owner);
        f->SetFieldName(def.Name);
        f->SetSize(def.Size);
        f->SetDataSet(ds.get());
    }
    auto* twice = new TIntegerField(&owner);
    twice->SetFieldName(QStringLiteral("Twice"));
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(ds.get());
    auto* title = new TStringField(&owner);
    title->SetFieldName(QStringLiteral("Title"));
    title->SetFieldKind(fkLookup);
    title->SetLookupDataSet(&kinds);
    title->SetKeyFields(QStringLiteral("Id"));
    title->SetLookupKeyFields(QStringLiteral("Code"));
    title->SetLookupResultField(QStringLiteral("Title"));
    title->SetDataSet(ds.get());
    ds->OnCalcFields = [](TDataSet* d) {
        d->FieldByName(QStringLiteral("Twice"))->SetAsInteger(2 * d->FieldByName(QStringLiteral("Id"))->AsInteger());
    };
    ds->Open();
    EXPECT_FALSE(ds->DefaultFields());
    EXPECT_EQ(ds->FieldCount(), 4);
    EXPECT_EQ(twice->AsInteger(), 2);
    EXPECT_EQ(title->AsString(), QStringLiteral("One"));
    ds->Next();
    EXPECT_TRUE(title->IsNull());
    ds->Next();
    EXPECT_EQ(twice->AsInteger(), 6);
    EXPECT_EQ(title->AsString(), QStringLiteral("Three"));
    // Calculated values follow edits.
    ds->Edit();
    ds->FieldByName(QStringLiteral("Id"))->SetAsInteger(1);
    EXPECT_EQ(twice->AsInteger(), 2);
    EXPECT_EQ(title->AsString(), QStringLiteral("One"));
    ds->Cancel();
    ds->Close();
    // The lookup dataset goes: the field forgets it.
    kinds.Close();
}

TEST(DataSetLinks, ControlsDisabledSendOneChangeAndDestructionClearsLinks)
{
    auto ds = People();
    TDataSource source(nullptr);
    source.SetDataSet(ds.get());
    CountingLink link;
    link.SetDataSource(&source);
    EXPECT_FALSE(link.Active());
    ds->Open();
    EXPECT_TRUE(link.Active());
    EXPECT_EQ(link.active, 1);
    ds->Next();
    EXPECT_EQ(link.scrolled, 1);

    link.changed = link.scrolled = 0;
    ds->DisableControls();
    ds->Next();
    ds->Next();
    ds->First();
    EXPECT_EQ(link.changed + link.scrolled, 0);
    ds->EnableControls();
    EXPECT_EQ(link.changed, 1);

    ds->Edit();
    EXPECT_TRUE(link.Editing());
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("X"));
    EXPECT_GE(link.record, 1);
    ds->Cancel();
    EXPECT_FALSE(link.Editing());

    ds.reset();   // the dataset goes away
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
}

TEST(DataSetFields, BlobStreamsAndMemoText)
{
    TBufferedDataSet ds(nullptr);
    ds.AddColumn(QStringLiteral("Data"), ftBlob);
    ds.AddColumn(QStringLiteral("Note"), ftMemo);
    ds.Open();
    ds.Append();
    TField* data = ds.FieldByName(QStringLiteral("Data"));
    {
        auto stream = ds.CreateBlobStream(data, bmWrite);
        const char bytes[] = {char(0), char(0xFF), 'A'};
        stream->write(bytes, 3);
    }
    ds.FieldByName(QStringLiteral("Note"))->SetAsString(QStringLiteral("line 1\r\nline 2"));
    ds.Post();
    EXPECT_EQ(data->AsBytes(), QByteArray("\0\xFF" "A", 3));
    auto reader = ds.CreateBlobStream(data, bmRead);
    EXPECT_EQ(reader->readAll(), QByteArray("\0\xFF" "A", 3));
    EXPECT_EQ(data->DisplayText(), QStringLiteral("(BLOB)"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Note"))->AsString(), QStringLiteral("line 1\r\nline 2"));
    EXPECT_THROW(ds.CreateBlobStream(data, bmWrite), EDatabaseError);   // not editing
}
