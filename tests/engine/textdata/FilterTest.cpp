// The filter language: lexer, grammar, evaluation by field type, text
// comparisons, error messages, and the date and time mask readers.

#include "engine/textdata/DateMasks.h"
#include "engine/textdata/FilterParser.h"
#include "engine/textdata/TxtDataset.h"
#include "platform/dataset/BufferedDataSet.h"
#include "platform/values/FormatSettings.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// An in-memory fixed-width table, as memory tables are.
class FilterFixture : public testing::Test
{
protected:
    FormatSettingsScope FUs{TFormatSettings::Default()};
    TvxTxtDataset ds;

    void SetUp() override
    {
        ds.SetName(QStringLiteral("People"));
        ds.SetIsMemory(true);
        ds.SetFileType(tftFixed);
        TTxtFields* f = ds.TxtFields();
        f->AddField(QStringLiteral("Name"), tdtString, 10);
        f->AddField(QStringLiteral("Kind"), tdtString, 2);
        f->AddField(QStringLiteral("Amount"), tdtFloat, 10);
        f->AddField(QStringLiteral("Flags"), tdtInteger, 5);
        f->AddField(QStringLiteral("Born"), tdtDate, 10);
        f->AddField(QStringLiteral("Note"), tdtString, 10);
        ds.Open();
        Add(QStringLiteral("Smith"), QStringLiteral("A"), 150, 4, EncodeDate(1980, 1, 1), QStringLiteral("x"));
        Add(QStringLiteral("Smyth"), QStringLiteral("B"), 250, 5, EncodeDate(1990, 1, 1), QString());
        Add(QStringLiteral("Sm*"), QStringLiteral("X"), 50, 2, 0, QString());
        Add(QStringLiteral("Jones"), QStringLiteral("A"), 120, 0, EncodeDate(1970, 6, 1), QStringLiteral("y"));
        Add(QStringLiteral("Sm"), QStringLiteral("C"), 100, 8, EncodeDate(2000, 1, 1), QString());
    }

    void Add(const QString& name, const QString& kind, double amount, int flags, TDateTime born, const QString& note)
    {
        ds.Append();
        ds.FieldByName(QStringLiteral("Name"))->SetAsString(name);
        ds.FieldByName(QStringLiteral("Kind"))->SetAsString(kind);
        ds.FieldByName(QStringLiteral("Amount"))->SetAsFloat(amount);
        ds.FieldByName(QStringLiteral("Flags"))->SetAsInteger(flags);
        if (born != 0)
            ds.FieldByName(QStringLiteral("Born"))->SetAsDateTime(born);
        if (!note.isEmpty())
            ds.FieldByName(QStringLiteral("Note"))->SetAsString(note);
        ds.Post();
    }

    QStringList Kept(const QString& filter, TFilterOptions options = 0)
    {
        ds.SetFiltered(false);
        ds.SetFilterOptions(options);
        ds.SetFilter(filter);
        ds.SetFiltered(true);
        QStringList names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names << ds.FieldByName(QStringLiteral("Name"))->AsString();
        return names;
    }

    QString CompileError(const QString& filter)
    {
        TvxDBFilter f(&ds);
        f.SetFilterText(filter);
        try {
            f.Compile();
        } catch (const Exception& e) {
            EXPECT_FALSE(f.Compiled());
            return e.Message();
        }
        return QString();
    }
};

QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* s : items)
        list << QString::fromUtf8(s);
    return list;
}

} // namespace

TEST_F(FilterFixture, WildcardsCaseAndExactCompare)
{
    EXPECT_EQ(Kept(QStringLiteral("Name = 'Sm*'")), L({"Smith", "Smyth", "Sm*", "Sm"}));
    EXPECT_EQ(Kept(QStringLiteral("Name = 'Sm?th'")), L({"Smith", "Smyth"}));
    EXPECT_EQ(Kept(QStringLiteral("Name = 'smith'")), QStringList());
    EXPECT_EQ(Kept(QStringLiteral("Name = 'smith'"), foCaseInsensitive), L({"Smith"}));
    EXPECT_EQ(Kept(QStringLiteral("Name = 'Sm*'"), foNoPartialCompare), L({"Sm*"}));
    EXPECT_EQ(Kept(QStringLiteral("Name <> 'Sm*'")), L({"Jones"}));
    EXPECT_EQ(Kept(QStringLiteral("Name > 'Sm' AND Name < 'Sn'"), foNoPartialCompare), L({"Smith", "Smyth", "Sm*"}));
}

TEST_F(FilterFixture, GroupingOfAndOrNot)
{
    EXPECT_EQ(Kept(QStringLiteral("Amount > 100 AND Amount < 200 OR Kind = 'X'")), L({"Smith", "Sm*", "Jones"}));
    // NOT negates everything after it: NOT (Kind = 'A' OR Kind = 'B').
    EXPECT_EQ(Kept(QStringLiteral("NOT Kind = 'A' OR Kind = 'B'")), L({"Sm*", "Sm"}));
    EXPECT_EQ(Kept(QStringLiteral("(Kind = 'A' OR Kind = 'B') and not (Amount >= 150)")), L({"Jones"}));
    EXPECT_EQ(Kept(QStringLiteral("Flags && 4")), L({"Smith", "Smyth"}));
}

TEST_F(FilterFixture, NullTests)
{
    EXPECT_EQ(Kept(QStringLiteral("Note = NULL")), L({"Smyth", "Sm*", "Sm"}));
    // "<> NULL" keeps the records that have a value.
    EXPECT_EQ(Kept(QStringLiteral("Note <> NULL")), L({"Smith", "Jones"}));
    EXPECT_EQ(Kept(QStringLiteral("Born > NULL")), L({"Sm*"}));   // any other operator is the NULL test
    // A null field passes no comparison.
    EXPECT_EQ(Kept(QStringLiteral("Born < \"1/1/2100\"")), L({"Smith", "Smyth", "Jones", "Sm"}));
}

TEST_F(FilterFixture, TextOrderingWithPatterns)
{
    struct Case
    {
        const char* filter;
        QStringList kept;
    } cases[] = {
        {"Name >= 'Sm'", L({"Smith", "Smyth", "Sm*", "Sm"})},
        {"Name > 'Sm'", L({"Smith", "Smyth", "Sm*"})},
        {"Name <= 'Sm'", L({"Jones", "Sm"})},
        // A field that is a proper prefix of the right text is less: "<=" holds.
        {"Name <= 'Smithers'", L({"Smith", "Sm*", "Jones", "Sm"})},
        {"Name < 'Smithers'", L({"Smith", "Sm*", "Jones", "Sm"})},
        // "*" ends the comparison; "?" skips a character on both sides.
        {"Name >= 'Smy*'", L({"Smyth"})},
        {"Name > 'S?i'", L({"Smith", "Smyth"})},
        {"Name <= ''", QStringList()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kept(QString::fromLatin1(c.filter)), c.kept) << c.filter;
}

TEST_F(FilterFixture, LeftoverTextAndOtherCompileErrors)
{
    struct Case
    {
        const char* filter;
        const char* message;
    } cases[] = {
        {"Amount > 100 Kind = 'X'", "People: Unexpected token 'Kind'"},
        {"Amount > 100)", "People: Unexpected token ')'"},
        {"Amount > 100 ;", "People: Unexpected token ';'"},
        {"Missing = 1", "People: Field 'Missing' not found."},
        {"Amount 100", "People: Compare operator expected but '100' found."},
        {"Amount >", "People: NULL, FieldName, string, number, date, time or bool expected but '' found."},
        {"(Amount > 1", "People: ) expected but ' ' found."},
        {"AND Amount > 1", "People: NOT operator expected but 'AND ' found."},
        {"Amount > 1 NOT Kind = 'A'", "People: Unexpected token 'NOT'"},
        {"'x' = Name", "People: Unexpected token 'x'"},
        {"Name = 'open", "String not terminated."},
        {"Born = \"1.1.2000", "Date not terminated."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompileError(QString::fromLatin1(c.filter)), QString::fromLatin1(c.message)) << c.filter;
    EXPECT_EQ(CompileError(QString(300, u'(') + QStringLiteral("Flags = 1") + QString(300, u')')),
              QStringLiteral("People: Filter nested too deeply."));
    EXPECT_EQ(CompileError(QStringLiteral("Name = 'a' OR Name = 'b'")), QString());
}

TEST_F(FilterFixture, ErrorsReachTheFirstRecordTestAndRecompileNextTime)
{
    ds.SetFilter(QStringLiteral("Amount >> 1"));   // unknown operator: evaluation error
    EXPECT_THROW(ds.SetFiltered(true), Exception);
    try {
        ds.First();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Undefined operator."));
    }
    ds.SetFilter(QStringLiteral("Amount > 200"));
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Smyth"));
}

namespace {
// A row dataset filtered by the filter language: for the field types a text
// file has not got.
class FilteredRows : public TBufferedDataSet
{
public:
    FilteredRows() : TBufferedDataSet(nullptr), FFilter(this) { SetName(QStringLiteral("Rows")); }
    void SetFilterText(const QString& text) override
    {
        TBufferedDataSet::SetFilterText(text);
        FFilter.SetFilterText(text);
    }
    void SetFilterOptions(TFilterOptions options) override
    {
        TBufferedDataSet::SetFilterOptions(options);
        FFilter.SetOptions(options);
    }
    int Count(const QString& filter)
    {
        SetFilter(filter);
        SetFiltered(true);
        int n = 0;
        for (First(); !Eof(); Next())
            ++n;
        return n;
    }

protected:
    bool AcceptFilterText() override { return FFilter.AcceptRecord(); }

private:
    TvxDBFilter FFilter;
};
} // namespace

TEST(FilterTypes, EmptyDatesCurrencyWordsFieldsAndUncoveredTypes)
{
    FormatSettingsScope us(TFormatSettings::Default());
    FilteredRows ds;
    ds.AddColumn(QStringLiteral("Born"), ftDate);
    ds.AddColumn(QStringLiteral("Price"), ftCurrency);
    ds.AddColumn(QStringLiteral("Count"), ftWord);
    ds.AddColumn(QStringLiteral("Limit"), ftCurrency);
    ds.AddColumn(QStringLiteral("Note"), ftMemo);
    ds.AddColumn(QStringLiteral("Flag"), ftBoolean);
    ds.AddColumn(QStringLiteral("Big"), ftLargeint);
    ds.AddRow({Variant::fromDate(0), 1.0001, 3, 2.0, QStringLiteral("memo"), true, 1});
    ds.AddRow({Variant::fromDate(EncodeDate(2000, 1, 1)), 1.0002, 70, Variant::null(), Variant::null(), false, 2});
    ds.Open();
    // An empty date (0) never satisfies "<" or "<=", even against the empty date.
    EXPECT_EQ(ds.Count(QStringLiteral("Born < \"\"")), 0);
    EXPECT_EQ(ds.Count(QStringLiteral("Born <= \"1/1/2001\"")), 1);
    EXPECT_EQ(ds.Count(QStringLiteral("Born = \"\"")), 1);
    EXPECT_EQ(ds.Count(QStringLiteral("Price > 1.0001")), 1);   // exact to 1/10000
    EXPECT_EQ(ds.Count(QStringLiteral("Count && 2")), 2);
    EXPECT_EQ(ds.Count(QStringLiteral("Price < Limit")), 1);     // field against field; a null right side fails
    EXPECT_EQ(ds.Count(QStringLiteral("Flag = TRUE")), 1);
    EXPECT_EQ(ds.Count(QStringLiteral("Flag < true")), 1);       // False < True
    EXPECT_EQ(ds.Count(QStringLiteral("Note = NULL")), 1);       // the NULL test suits every type
    EXPECT_EQ(ds.Count(QStringLiteral("Note <> null")), 1);
    try {
        ds.Count(QStringLiteral("Note = 'memo'"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Rows: Field 'Note' of type Memo can't be compared in a filter."));
    }
    EXPECT_THROW(ds.Count(QStringLiteral("Big = 1")), Exception);
    try {
        ds.Count(QStringLiteral("Price && 1"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Undefined operator."));
    }
}

TEST(FilterLexer, TokensAndTheirTexts)
{
    FormatSettingsScope us(TFormatSettings::Default());
    TvxFilterParser p(QStringLiteral(" a.b_1 <> 'it''s' -1.5 \"d\" TRUE null and ( ) == ; \x80"));
    struct Expect
    {
        int kind;
        QString text;
    } expected[] = {
        {ftkField, QStringLiteral("a.b_1")}, {ftkOperator, QString(QChar(char16_t(fopNotEqual)))},
        {ftkString, QStringLiteral("it")}, {ftkString, QStringLiteral("s")}, {ftkNumber, QStringLiteral("-1.5")},
        {ftkDate, QStringLiteral("d")}, {ftkBool, QStringLiteral("TRUE")}, {ftkNull, QStringLiteral("NULL")},
        {ftkWord, QStringLiteral("and")}, {ftkOpen, QStringLiteral("and")}, {ftkClose, QStringLiteral("and")},
        {ftkOperator, QStringLiteral("==")}, {ftkOther, QStringLiteral("==")}, {ftkOther, QStringLiteral("==")},
        {ftkEnd, QStringLiteral("==")},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(p.NextToken(), e.kind) << e.text.toStdString();
        EXPECT_EQ(p.TokenText(), e.text);
    }
    TvxFilterParser op(QStringLiteral("=>"));
    op.NextToken();
    EXPECT_EQ(op.OperatorCode(), int(u'='));
}

TEST(FilterStack, IsBoundsChecked)
{
    TvxBooleanStack s;
    s.Init(1);
    s.Push(true);
    EXPECT_THROW(s.Push(false), EListError);
    EXPECT_TRUE(s.Pop());
    EXPECT_THROW(s.Pop(), EListError);
}

TEST(FilterWildcards, EmptyTextsAndStars)
{
    EXPECT_TRUE(FilterWildcardMatch(QString(), QStringLiteral("*")));
    EXPECT_FALSE(FilterWildcardMatch(QString(), QStringLiteral("**")));
    EXPECT_FALSE(FilterWildcardMatch(QString(), QStringLiteral("*x")));
    EXPECT_TRUE(FilterWildcardMatch(QStringLiteral("abcabc"), QStringLiteral("*b?a*c")));
    EXPECT_FALSE(FilterWildcardMatch(QStringLiteral("ab"), QStringLiteral("a?b")));
    EXPECT_TRUE(FilterWildcardMatch(QString(100, u'a'), QString(50, u'*') + QStringLiteral("a")));
}

TEST(DateMasks, FixedAndSeparatedForms)
{
    auto date = [](const char* text, const char* mask) {
        int y, m, d;
        DecodeDate(StrToDateByMask(QString::fromLatin1(text), QString::fromLatin1(mask)), y, m, d);
        return QStringLiteral("%1-%2-%3").arg(y).arg(m).arg(d);
    };
    EXPECT_EQ(date("05.11.2014", "dd.mm.yyyy"), QStringLiteral("2014-11-5"));
    EXPECT_EQ(date("05.11.80", "dd.mm.yy"), QStringLiteral("1980-11-5"));
    EXPECT_EQ(date("05.11.79", "dd.mm.yy"), QStringLiteral("2079-11-5"));
    EXPECT_EQ(date("5.11.14", "d.m.yy"), QStringLiteral("14-11-5"));
    EXPECT_EQ(date("11/5/2014", "m/d/yyyy"), QStringLiteral("2014-11-5"));
    EXPECT_EQ(date("2014-11-5", "yyyy-m-d"), QStringLiteral("2014-11-5"));
    EXPECT_THROW(StrToDateByMask(QStringLiteral("5.11.2014"), QStringLiteral("dd.m.yyyy")), Exception);
    try {
        StrToDateByMask(QStringLiteral("x"), QStringLiteral("d.mm.yy"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to parse date mask d.mm.yy."));
    }
    EXPECT_THROW(StrToDateByMask(QStringLiteral("31.02.2014"), QStringLiteral("dd.mm.yyyy")), EConvertError);
    EXPECT_THROW(StrToDateByMask(QStringLiteral("ab.cd.efgh"), QStringLiteral("dd.mm.yyyy")), EConvertError);

    auto time = [](const char* text, const char* mask) {
        int h, n, s, ms;
        DecodeTime(StrToTimeByMask(QString::fromLatin1(text), QString::fromLatin1(mask)), h, n, s, ms);
        return QStringLiteral("%1:%2:%3").arg(h).arg(n).arg(s);
    };
    EXPECT_EQ(time("12:34:56", "hh:nn:ss"), QStringLiteral("12:34:56"));
    EXPECT_EQ(time("7:5:9", "h:n:s"), QStringLiteral("7:5:9"));
    EXPECT_EQ(time("12:34:56", "h:n:s"), QStringLiteral("12:34:56"));
    try {
        StrToTimeByMask(QStringLiteral("12:34"), QStringLiteral("hh:nn"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to parse time mask hh:nn."));
    }
}

TEST(DateHelpers, LocaleFirstDayAndYear)
{
    TFormatSettings fs = TFormatSettings::Default();
    fs.FirstDayOfWeek = 7;
    FormatSettingsScope scope(fs);
    EXPECT_EQ(LocaleFirstDayOfWeek(), 6);
    EXPECT_EQ(YearOfDate(EncodeDate(2014, 11, 5) + 0.75), 2014);
}
