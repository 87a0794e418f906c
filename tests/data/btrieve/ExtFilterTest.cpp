// The extended filter: the engine buffer built from a filter text, the
// text derived from a general filter, and what a filtered table asks of
// the engine.

#include "BtrvFixture.h"

#include "data/btrieve/BtrvFilter.h"
#include "tests/support/ExceptionMessage.h"

using namespace lm::test;

namespace {

struct TermView
{
    int Type;
    int Length;
    int Offset;
    int Comparison;
    int Connector;
    QByteArray Value;
};

// The terms of an engine buffer.
std::vector<TermView> TermsOf(const QByteArray& buffer)
{
    std::vector<TermView> terms;
    // The term count is a 16-bit value at byte 6 of the buffer, and the first term starts at byte
    // 8.
    const int count = btr::ReadU16(buffer.constData() + 6);
    int p = 8;
    // The loop stops once fewer than the 7 fixed header bytes of a term remain, so a short buffer
    // yields fewer terms instead of a read past its end.
    for (int i = 0; i < count && p + 7 <= buffer.size(); ++i) {
        TermView t;
        t.Type = uint8_t(buffer[p]);
        t.Length = btr::ReadU16(buffer.constData() + p + 1);
        t.Offset = btr::ReadU16(buffer.constData() + p + 3);
        t.Comparison = uint8_t(buffer[p + 5]);
        t.Connector = uint8_t(buffer[p + 6]);
        // QByteArray::mid returns only the bytes that exist, so a value that runs past the end
        // comes back shorter than Length.
        t.Value = buffer.mid(p + 7, t.Length);
        terms.push_back(t);
        // The next term starts right after this one's value: 7 fixed bytes plus Length. For
        // example, the 'AB*' term at 8 takes 7 + 2 = 9 bytes, so the next term starts at 17.
        p += 7 + t.Length;
    }
    return terms;
}

// Two 4-byte integers come first, so Name starts at offset 8. Code is the only field keyed by an
// alternate-collating index, and R is a type the extended filter refuses.
void DefineSample(TBTRVTable& t)
{
    t.BTRVFields()->AddField(QStringLiteral("A"), btInteger);
    t.BTRVFields()->AddField(QStringLiteral("B"), btInteger);
    t.BTRVFields()->AddField(QStringLiteral("Name"), btString, 20);
    t.BTRVFields()->AddField(QStringLiteral("Code"), btString, 6);
    t.BTRVFields()->AddField(QStringLiteral("Short"), btLString, 4);
    t.BTRVFields()->AddField(QStringLiteral("Big"), btInt64);
    t.BTRVFields()->AddField(QStringLiteral("R"), btReal48);
    AddIndex(t, QStringLiteral("ByA"), {QStringLiteral("A")}, Duplicates);
    // The BAlternate flag on ByCode is what makes Code's terms carry the ACS bit in the
    // case-insensitive test.
    AddIndex(t, QStringLiteral("ByCode"), {QStringLiteral("Code")}, Duplicates | BAlternate);
}

} // namespace

class BtrvExtFilterTest : public BtrvFixture
{
protected:
    std::unique_ptr<TBTRVTable> Sample() { return NewTable(QStringLiteral("sample.btr"), DefineSample); }
    // The terms the table's extended filter sends for a text.
    std::vector<TermView> Terms(TBTRVTable& t, const QString& text, TFilterOptions options = 0)
    {
        // The options are set before the text so the buffer built by SetExtendedFilter reflects
        // them, as the case-insensitive bit shows.
        t.SetFilterOptions(options);
        t.SetExtendedFilter(text);
        return TermsOf(t.ExtFilter().Buffer());
    }
};

TEST_F(BtrvExtFilterTest, StringTermsFollowTheWildcards)
{
    auto t = Sample();
    // Name lies at offset 8 (A and B before it).
    auto terms = Terms(*t, QStringLiteral("Name = 'AB*'"));
    ASSERT_EQ(terms.size(), 1u);
    // The trailing star drops out, so only the two-byte prefix "AB" is compared, for equality.
    EXPECT_EQ(terms[0].Length, 2);
    EXPECT_EQ(terms[0].Value, QByteArray("AB"));
    EXPECT_EQ(terms[0].Comparison, btr::cmpEqual);
    EXPECT_EQ(terms[0].Offset, 8);
    terms = Terms(*t, QStringLiteral("Name < 'AB*'"));
    // Less-than with a wildcard becomes less-or-equal on the same two-byte prefix.
    EXPECT_EQ(terms[0].Comparison, btr::cmpLessOrEqual);
    terms = Terms(*t, QStringLiteral("Name = '??C*'"));
    // Each leading '?' moves the compared slot one byte on, from 8 to 10, and the term covers only
    // the fixed character 'C'.
    EXPECT_EQ(terms[0].Offset, 10);
    EXPECT_EQ(terms[0].Length, 1);
    EXPECT_EQ(terms[0].Value, QByteArray("C"));
    EXPECT_EQ(terms[0].Type, btr::dtString);
    terms = Terms(*t, QStringLiteral("Name = '*'"));
    // A bare star leaves nothing to compare, so it becomes one zero byte compared
    // greater-or-equal, which any first byte satisfies.
    EXPECT_EQ(terms[0].Length, 1);
    EXPECT_EQ(terms[0].Value, QByteArray(1, '\0'));
    EXPECT_EQ(terms[0].Comparison, btr::cmpGreaterOrEqual);
    // A whole string: the field's type and length, padded with blanks.
    terms = Terms(*t, QStringLiteral("Name = 'Smith'"));
    EXPECT_EQ(terms[0].Type, btr::dtString);
    EXPECT_EQ(terms[0].Length, 20);
    EXPECT_EQ(terms[0].Value, QByteArray("Smith").leftJustified(20, ' '));
    // An lstring constant is cut to the slot before its count is written.
    terms = Terms(*t, QStringLiteral("Short = 'ABCDEF'"));
    EXPECT_EQ(terms[0].Type, btr::dtLString);
    // With a 4-byte lstring, one byte goes to the count, so 'ABCDEF' keeps three characters and
    // the count written is 3.
    EXPECT_EQ(terms[0].Value, QByteArray("\x03" "ABC", 4));
    // A cut string cannot say "<>": the term lets every record through.
    terms = Terms(*t, QStringLiteral("Name <> 'AB*'"));
    // The prefix cannot express "not equal", so the term becomes the same pass-everything term as
    // a bare star.
    EXPECT_EQ(terms[0].Comparison, btr::cmpGreaterOrEqual);
    EXPECT_EQ(terms[0].Length, 1);
}

TEST_F(BtrvExtFilterTest, CaseInsensitiveStringsAndAlternateCollatingSequences)
{
    auto t = Sample();
    auto terms = Terms(*t, QStringLiteral("Name = 'ab' AND Code = 'cd' OR A = 3"), foCaseInsensitive);
    ASSERT_EQ(terms.size(), 3u);
    // foCaseInsensitive adds the case bit to Name. Code gets the ACS bit instead because of its
    // alternate index. The integer A keeps a plain comparison.
    EXPECT_EQ(terms[0].Comparison, btr::cmpEqual + btr::cmpCaseInsensitiveBit);
    EXPECT_EQ(terms[1].Comparison, btr::cmpEqual + btr::cmpAcsBit);   // Code is a segment of an ACS key
    EXPECT_EQ(terms[2].Comparison, btr::cmpEqual);
    // The connector is 1 after a term followed by AND, 2 after one followed by OR, and 0 on the
    // last term, which ends the list.
    EXPECT_EQ(terms[0].Connector, 1);
    EXPECT_EQ(terms[1].Connector, 2);
    EXPECT_EQ(terms[2].Connector, 0);
    // A 64-bit integer is compared as signed.
    terms = Terms(*t, QStringLiteral("Big > -5"));
    EXPECT_EQ(terms[0].Type, btr::dtInteger);
}

TEST_F(BtrvExtFilterTest, TextErrorsNameTheTableAndSurfaceAtTheFirstFilteredMove)
{
    auto t = Sample();
    // A valid filter is set and active first. Each bad extended text must then fail with its own
    // message, and all but the Real48 case are prefixed with the table's name.
    t->SetFilter(QStringLiteral("A > 0"));
    t->SetFiltered(true);
    const struct
    {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"A = 1 NOT B = 2", "Table: Unexpected token 'NOT'"},
        {"Nope = 1", "Table: Field 'Nope' not found."},
        {"A 1", "Table: Compare operator expected but '1' found."},
        {"A = B", "Table: String, number, date, time or bool expected but 'B' found."},
        {"A = 1 B = 2", "Table: Unexpected token 'B'"},
        {"R = 1", "Cannot filter by Real48, Bit, BLOB or Memo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MessageOf([&] { t->SetExtendedFilter(QString::fromLatin1(c.Text)); }),
                  QString::fromLatin1(c.Message));
    }
}

TEST_F(BtrvExtFilterTest, TheTextIsDerivedFromSimpleGeneralFilters)
{
    auto t = Sample();
    // The derived text keeps only what the engine can compare. Terms joined by AND come out in
    // reverse order. A NOT term under AND is dropped, which still narrows correctly, but under OR
    // nothing can be derived. An AND group inside an OR is cut to the one term it keeps here, so
    // (A = 1 AND B = 2) OR A = 7 gives A = 7 OR A = 1.
    const struct
    {
        const char* Filter;
        const char* Derived;
    } cases[] = {
        {"A = 1 AND B = 2", "B = 2 AND A = 1"},
        {"A = 1 OR NOT B = 2", ""},
        {"A = 1 AND NOT B = 2", "A = 1"},
        {"A > 1 OR B < 5", "B < 5 OR A > 1"},
        {"(A = 1 AND B = 2) OR A = 7", "A = 7 OR A = 1"},
        {"Name = 'Sm*'", "Name = 'Sm*'"},     // a prefix the engine compares
        {"Name = '*mith'", ""},               // a wildcard first leaves nothing to compare
        {"Name = 'Sm?th'", "Name = 'Sm?th'"},
        {"Name > 'B'", ""},                   // ordered by the locale on the client
        {"A = B", ""},                        // two fields
        {"A = NULL", ""},
        {"R = 1", ""},                        // not a type the engine compares
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Filter);
        // Each SetFilter derives the text afresh, without the table being filtered.
        t->SetFilter(QString::fromLatin1(c.Filter));
        EXPECT_EQ(t->ExtFilter().Text(), QString::fromLatin1(c.Derived));
    }
    // With foNoPartialCompare, an ordered string comparison is handed to the engine instead of
    // being left out.
    t->SetFilterOptions(foNoPartialCompare);
    t->SetFilter(QStringLiteral("Name > 'B'"));
    EXPECT_EQ(t->ExtFilter().Text(), QStringLiteral("Name > 'B'"));
}

TEST_F(BtrvExtFilterTest, ACalculatedFieldParsesButStaysOutOfTheBuffer)
{
    auto t = NewTable(QStringLiteral("calc.btr"), DefineSample, 0, false);
    // A calculated field has no bytes in the record. The loop then adds a TField for each of the
    // seven record fields, typed from its engine type, before the table opens.
    auto* calc = new TIntegerField(t.get());
    calc->SetFieldName(QStringLiteral("Twice"));
    calc->SetFieldKind(fkCalculated);
    calc->SetDataSet(t.get());
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Name"),
                                QStringLiteral("Code"), QStringLiteral("Short"), QStringLiteral("Big"),
                                QStringLiteral("R")}) {
        TField* f = CreateFieldOfType(DataSetFieldType(t->BTRVFields()->FindField(name)->DataType()), t.get());
        f->SetFieldName(name);
        f->SetDataSet(t.get());
    }
    t->Open();
    // Twice cannot be compared by the engine, so only A = 1 is sent. Its connector is 0 because it
    // is the last term sent, not the AND that joined it in the text.
    auto terms = Terms(*t, QStringLiteral("A = 1 AND Twice = 2"));
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].Connector, 0);   // the list ends with the last term sent
}

TEST_F(BtrvExtFilterTest, FilteredScansLetTheEngineSkipRecords)
{
    auto t = NewTable(QStringLiteral("scan.btr"), [](TBTRVTable& d) {
        d.BTRVFields()->AddField(QStringLiteral("A"), btInteger);
        d.BTRVFields()->AddField(QStringLiteral("B"), btInteger);
        AddIndex(d, QStringLiteral("ByA"), {QStringLiteral("A")}, Duplicates);
    });
    // There are 50 records with A from 1 to 50 and B = A mod 5.
    for (int i = 1; i <= 50; ++i)
        t->AppendRecord({Variant(i), Variant(i % 5)});
    // Of A from 20 to 24, only 21 has B = 1, so the scan must give 20, 22, 23 and 24.
    t->SetFilter(QStringLiteral("A >= 20 AND A <= 24 AND B <> 1"));
    t->SetFiltered(true);
    QStringList physical;
    const QString physicalLog = CallLogOf([&] {
        for (t->First(); !t->Eof(); t->Next())
            physical << t->FieldByName(QStringLiteral("A"))->AsString();
    });
    EXPECT_EQ(physical, (QStringList{"20", "22", "23", "24"}));
    EXPECT_TRUE(Operations(physicalLog).contains(QStringLiteral("38")));
    EXPECT_FALSE(Operations(physicalLog).contains(QStringLiteral("24")));
    // Along the key: the first move starts at 20 (Get Greater or Equal) and
    // the engine ends the read past 24.
    t->SetIndexName(QStringLiteral("ByA"));
    QStringList keyed;
    const QString keyedLog = CallLogOf([&] {
        for (t->First(); !t->Eof(); t->Next())
            keyed << t->FieldByName(QStringLiteral("A"))->AsString();
    });
    EXPECT_EQ(keyed, physical);
    // Along ByA, the first operation must be 9, the Get Greater or Equal that starts the range at
    // 20.
    EXPECT_EQ(Operations(keyedLog).first(), QStringLiteral("9"));
    EXPECT_TRUE(keyedLog.contains(QStringLiteral("st=64")));
    // The whole keyed scan must take fewer than 12 engine operations.
    EXPECT_LT(Operations(keyedLog).size(), 12);
    // A filter the engine cannot express is still applied on the client.
    t->SetFilter(QStringLiteral("A < 4 OR NOT B <> 0"));
    EXPECT_TRUE(t->ExtFilter().Text().isEmpty());
    QStringList client;
    for (t->First(); !t->Eof(); t->Next())
        client << t->FieldByName(QStringLiteral("A"))->AsString();
    EXPECT_EQ(client, (QStringList{"1", "2", "3", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50"}));
}

TEST_F(BtrvExtFilterTest, AFilterTooLargeForTheBufferStaysOnTheClient)
{
    auto t = NewTable(QStringLiteral("wide.btr"), [](TBTRVTable& d) {
        d.BTRVFields()->AddField(QStringLiteral("A"), btInteger);
        d.BTRVFields()->AddField(QStringLiteral("Text"), btString, 250);
    });
    for (int i = 1; i <= 5; ++i)
        t->AppendRecord({Variant(i), Variant(QStringLiteral("t%1").arg(i))});
    QStringList terms;
    // Each whole-string term on the 250-byte Text field takes 7 + 250 = 257 bytes, so the 60 terms
    // alone take 15420 bytes.
    for (int i = 0; i < 60; ++i)
        terms << QStringLiteral("Text <> 'x%1'").arg(i);
    t->SetFilter(terms.join(QStringLiteral(" AND ")) + QStringLiteral(" AND A > 2"));
    t->SetFiltered(true);
    ASSERT_FALSE(t->ExtFilter().Text().isEmpty());
    // The derived text exists, but the buffer plus 8 plus the record length passes 12288. The scan
    // must then filter on the client, with no operation 38 in its log.
    EXPECT_GT(t->ExtFilter().BufferLength() + 8 + t->DataLength(), 12288);
    QStringList got;
    const QString log = CallLogOf([&] {
        for (t->First(); !t->Eof(); t->Next())
            got << t->FieldByName(QStringLiteral("A"))->AsString();
    });
    EXPECT_EQ(got, (QStringList{"3", "4", "5"}));
    EXPECT_FALSE(Operations(log).contains(QStringLiteral("38")));
}

TEST_F(BtrvExtFilterTest, AnExtendedReadWithoutACompleteRecordIsAnError)
{
    auto t = Sample();
    t->AppendRecord({Variant(1), Variant(1)});
    t->SetFilter(QStringLiteral("A > 0"));
    t->SetFiltered(true);
    // The step-next-extended operation is made to answer status 22 (data buffer too short), so the
    // first filtered move must throw with that status in its message.
    Control.InjectFault(btr::opStepNextExtended, btr::stDataBufferTooShort, 0, 1);
    const QString message = MessageOf<EBTRVException>([&] { t->First(); });
    EXPECT_TRUE(message.contains(QStringLiteral("(Status: 22 on "))) << message.toStdString();
}
