/*
 * Checks table field classes over a one-record buffered dataset, along with the table dictionary
 * types. It covers how allowed values turn stored values into display text, range and conversion
 * checks that throw EDatabaseError, date and time text in fixed and locale formats, and how a data
 * type sets a definition's size and alignment. It also checks the SQL text and value quoting of
 * the SQLite tables backend. OneField builds the column, binds the field to it, links a definition
 * only for field classes that accept one, and leaves the dataset appended so setters can write at
 * once.
 */
#include "platform/dataset/BufferedDataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/values/FormatSettings.h"
#include "tests/support/ScriptedWindows.h"
#include "tests/ui/tables/SqliteTables.h"
#include "ui/tables/Fields.h"
#include "ui/tables/TableDictionary.h"

#include <gtest/gtest.h>

using namespace lm::test;

namespace {

// A one-record memory dataset with one field of the class under test,
// linked to a definition.
template <typename Field>
struct OneField
{
    TBufferedDataSet Data{nullptr};
    TvxField Definition;
    // Created in the constructor with &Data passed in.
    Field* F;
    explicit OneField(TFieldType columnType)
    {
        // A column named "V" of the type under test, with size 20.
        Data.AddColumn(QStringLiteral("V"), columnType, 20);
        F = new Field(&Data);
        F->SetFieldName(QStringLiteral("V"));
        F->SetDataSet(&Data);
        // Only field classes deriving from IFieldDefLink get a definition, so the template also
        // builds for classes without SetFieldDef.
        if constexpr (std::is_base_of_v<IFieldDefLink, Field>)
            F->SetFieldDef(&Definition);
        // Open and then Append leave a new record ready for the setters.
        Data.Open();
        Data.Append();
    }
    QString Display() const { return F->DisplayText(); }
};

TEST(TableFields, AllowedValuesGiveTheDisplayTextButNotTheEditText)
{
    OneField<TvxIntegerField> integer(ftInteger);
    // An integer picks a line by position, so 0 shows the first line and 1 the second. Text()
    // still gives the stored number.
    integer.Definition.AllowedValues() = {QStringLiteral("Open;&Open"), QStringLiteral("Closed;C&losed")};
    integer.F->SetAsInteger(0);
    EXPECT_EQ(integer.Display(), QStringLiteral("Open"));
    integer.F->SetAsInteger(1);
    EXPECT_EQ(integer.Display(), QStringLiteral("Closed"));
    EXPECT_EQ(integer.F->Text(), QStringLiteral("1"));
    // A value that names no line shows its number; check input shows numbers.
    integer.F->SetAsInteger(7);
    EXPECT_EQ(integer.Display(), QStringLiteral("7"));
    // With check input, the stored number is shown even where a line matches.
    integer.Definition.InputTypeValue = etCheck;
    integer.F->SetAsInteger(1);
    EXPECT_EQ(integer.Display(), QStringLiteral("1"));

    OneField<TvxStringField> text(ftString);
    text.Definition.InputTypeValue = etRadio;
    text.Definition.AllowedValues() = {QStringLiteral("O;Open"), QStringLiteral("C;Closed")};
    // "c" matches the line starting "C" regardless of case, and the display is the part after ';'.
    text.F->SetAsString(QStringLiteral("c"));
    EXPECT_EQ(text.Display(), QStringLiteral("Closed"));
    text.F->SetAsString(QStringLiteral("X"));
    // With radio input an unmatched value shows nothing. Switching to edit input shows the raw
    // "X".
    EXPECT_EQ(text.Display(), QString());
    text.Definition.InputTypeValue = etEdit;
    EXPECT_EQ(text.Display(), QStringLiteral("X"));
}

TEST(TableFields, RangesOfTheIntegerKindsAndFloatPrecision)
{
    OneField<TvxWordField> word(ftWord);
    EXPECT_THROW(word.F->SetAsInteger(70000), EDatabaseError);
    // A word field accepts 0 to 65535 only.
    EXPECT_THROW(word.F->SetAsInteger(-1), EDatabaseError);
    word.F->SetAsInteger(65535);
    EXPECT_EQ(word.F->AsInteger(), 65535);

    OneField<TvxIntegerField> integer(ftInteger);
    integer.F->SetMinValue(1);
    integer.F->SetMaxValue(10);
    EXPECT_THROW(integer.F->SetAsInteger(0), EDatabaseError);
    integer.F->SetAsFloat(9.6);
    // 9.6 is rounded to 10, which is inside the 1 to 10 limits, rather than cut to 9.
    EXPECT_EQ(integer.F->AsInteger(), 10);
    EXPECT_THROW(integer.F->SetAsString(QStringLiteral("abc")), EDatabaseError);
    // An empty string makes the field null instead of throwing like "abc".
    integer.F->SetAsString(QString());
    EXPECT_TRUE(integer.F->IsNull());

    OneField<TvxSmallIntField> small(ftSmallint);
    // A minimum below the smallint range is rejected as it is set.
    EXPECT_THROW(small.F->SetMinValue(-40000), EDatabaseError);

    TvxFloatField f(nullptr);
    f.SetPrecision(20);
    // A precision of 20 is capped at 15.
    EXPECT_EQ(f.Precision(), 15);
    TvxCurrencyField c(nullptr);
    EXPECT_TRUE(c.IsCurrency());
}

TEST(TableFields, DatesAndTimesWriteAndReadTheirOwnTexts)
{
    TFormatSettings fs = FormatSettings();
    fs.TimeSeparator = u'.';
    fs.DateSeparator = u'/';
    fs.ShortDateFormat = QStringLiteral("M/d/yyyy");
    // Set up with '.' for times, '/' for dates and month-first short dates, to check which texts
    // follow these settings.
    FormatSettingsScope locale(fs);

    OneField<TvxTimeField> time(ftTime);
    time.F->SetAsDateTime(EncodeTime(14, 5, 0, 0));
    // The time shows with ':' even though the time separator is '.'.
    EXPECT_EQ(time.Display(), QStringLiteral("14:05"));
    time.F->SetAsString(QStringLiteral("09:30"));
    EXPECT_EQ(time.F->AsString(), QStringLiteral("09:30"));

    OneField<TvxDateField> date(ftDate);
    date.F->SetAsString(QStringLiteral("01.02.2014"));
    // "01.02.2014" is read as day.month.year, which is 1 February 2014.
    EXPECT_EQ(date.F->AsDateTime(), EncodeDate(2014, 2, 1));
    EXPECT_EQ(date.Display(), QStringLiteral("01.02.2014"));
    // The locale's text is read too.
    date.F->SetAsString(QStringLiteral("3/4/2015"));
    // "3/4/2015" is read with the month-first format "M/d/yyyy", which is 4 March 2015.
    EXPECT_EQ(date.F->AsDateTime(), EncodeDate(2015, 3, 4));
    date.F->SetDisplayFormat(QStringLiteral("yyyy"));
    EXPECT_EQ(date.Display(), QStringLiteral("2015"));

    TvxNullField null(nullptr);
    // A null field reads as an empty string, as 0 and as a null variant.
    EXPECT_TRUE(FieldIsNull(&null));
    EXPECT_EQ(null.AsString(), QString());
    EXPECT_EQ(null.AsInteger(), 0);
    EXPECT_TRUE(null.AsVariant().isNull());
}

TEST(TableDictionary, DataTypeSetsSizeAndAlignment)
{
    TvxFields fields;
    TvxField* id = fields.Add(QStringLiteral("ID"), dtLongInt);
    EXPECT_EQ(id->Size(), 4);
    EXPECT_EQ(id->Alignment, taRightJustify);
    id->SetSize(10);
    // dtLongInt fixes the size at 4, so a later SetSize(10) leaves it at 4.
    EXPECT_EQ(id->Size(), 4);

    TvxField* state = fields.Add();
    state->AllowedValues() = {QStringLiteral("0;Open")};
    state->SetDataType(dtLongInt);
    // An integer definition with allowed values is left-aligned, unlike the plain integer "ID".
    EXPECT_EQ(state->Alignment, taLeftJustify);

    TvxField* name = fields.Add();
    name->SetDataType(dtString);
    EXPECT_EQ(name->Size(), 1);
    name->SetSize(30);
    name->SetDataType(dtVarChar);
    // dtString starts at size 1. The size of 30 set afterwards is kept on the switch to dtVarChar.
    EXPECT_EQ(name->Size(), 30);
    EXPECT_EQ(fields.Add(QStringLiteral("AMOUNT"), dtFloat)->Alignment, taRightJustify);

    name->SetFieldName(QStringLiteral("NAME"));
    EXPECT_EQ(name->DisplayName(), QStringLiteral("NAME"));
    name->SetDisplayName(QStringLiteral("NAME"));
    name->SetFieldName(QStringLiteral("TITLE"));
    // A display name equal to the field name follows the field through a rename.
    EXPECT_EQ(name->DisplayName(), QStringLiteral("TITLE"));
    // Find matches field names regardless of case.
    EXPECT_EQ(fields.Find(QStringLiteral("title")), name);
    TvxField calc;
    calc.SetFieldName(QStringLiteral("TOTAL"));
    calc.FieldKind = dfkCalculated;
    // A calculated field gets " (calc)" after its name.
    EXPECT_EQ(calc.GetDisplayName(), QStringLiteral("TOTAL (calc)"));

    TvxIndexes indexes;
    indexes.Add(QStringLiteral("ByName"), QStringLiteral("NAME"));
    // FindByFields matches regardless of case. An index's display name is its field list.
    EXPECT_EQ(indexes.FindByFields(QStringLiteral("name"))->Name, QStringLiteral("ByName"));
    EXPECT_EQ(indexes.Items(0)->DisplayName(), QStringLiteral("NAME"));
}

TEST(TableDictionary, BackendTextsAndUnsupportedTransactions)
{
    TSqliteTables db({});
    TvxTable table(nullptr);
    table.SetTableName(QStringLiteral("T"));
    table.vxFields().Add(QStringLiteral("ID"), dtLongInt);
    table.vxFields().Add(QStringLiteral("NAME"), dtVarChar, 20);
    // The insert lists the fields in order, each with a matching named parameter.
    EXPECT_EQ(db.GetInsertSQL(&table), QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)"));
    EXPECT_EQ(db.GetTopClause(&table), QString());

    // Dates go in double quotes, strings in single quotes, booleans as '1' or '0', and integers
    // bare.
    const struct {
        Variant Value;
        TvxDataType Type;
        QString Text;
    } quotes[] = {
        {Variant(QStringLiteral("01.02.2014")), dtDate, QStringLiteral("\"01.02.2014\"")},
        {Variant(QStringLiteral("Smith")), dtVarChar, QStringLiteral("'Smith'")},
        {Variant(true), dtBoolean, QStringLiteral("'1'")},
        {Variant(false), dtBoolean, QStringLiteral("'0'")},
        {Variant(42), dtLongInt, QStringLiteral("42")},
    };
    for (const auto& q : quotes) {
        QString text;
        db.QuoteValue(q.Value, q.Type, text);
        EXPECT_EQ(text, q.Text);
    }
    // Each transaction method is called through a member pointer. It must throw an Exception whose
    // message ends with " not supported on TvxDatabase", and a call that returns normally is a
    // failure.
    for (auto op : {&TvxDatabase::StartTransaction, &TvxDatabase::Commit, &TvxDatabase::Rollback}) {
        try {
            (db.*op)();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" not supported on TvxDatabase"))) << e.Message().toStdString();
        }
    }
}

} // namespace
