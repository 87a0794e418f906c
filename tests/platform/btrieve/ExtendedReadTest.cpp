// Extended get and step operations: terms, connectors, signatures and the
// statuses that end a read early.

#include "ManagerFixture.h"

#include <gtest/gtest.h>

using namespace lm::test;
using namespace btr;

namespace {

// Records of 6 bytes: a number (2, key 0), a code (2), a name (2, key 1).
std::string ExtRow(int n, int code, const char* name)
{
    return I16(int16_t(n)) + I16(int16_t(code)) + Padded(name, 2);
}

struct Term
{
    uint8_t Type;
    uint16_t Length, Offset;
    uint8_t Comparison;
    uint8_t Connector;
    std::string Value;
};

std::string Request(const char* signature, const std::vector<Term>& terms, int records, int maxReject = 0,
                    uint16_t extractLength = 6)
{
    std::string body = I16(int16_t(maxReject)) + I16(int16_t(terms.size()));
    for (const Term& t : terms)
        body += std::string(1, char(t.Type)) + I16(int16_t(t.Length)) + I16(int16_t(t.Offset))
            + std::string(1, char(t.Comparison)) + std::string(1, char(t.Connector)) + t.Value;
    body += I16(int16_t(records)) + I16(1) + I16(int16_t(extractLength)) + I16(0);
    return I16(int16_t(body.size() + 4)) + signature + body;
}

// The numbers of the records in a reply.
std::vector<int> Numbers(const std::string& reply)
{
    std::vector<int> numbers;
    const int count = ReadU16(reply.data());
    size_t p = 2;
    for (int i = 0; i < count && p + 6 <= reply.size(); ++i) {
        const int length = ReadU16(reply.data() + p);
        if (length >= 2)
            numbers.push_back(int16_t(ReadU16(reply.data() + p + 6)));
        p += 6 + size_t(length);
    }
    return numbers;
}

} // namespace

class BtrieveExtended : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    BtrFile F{Dir, "ext.btr", 6, {{{1, 2, 0, dtInteger}}, {{5, 2, kfDuplicates | kfCaseInsensitive, dtString}}}};
    void SetUp() override
    {
        const char* names[] = {"ab", "AB", "cd", "ab", "ef", "CD", "gh", "ab", "zz", "ab"};
        for (int i = 1; i <= 10; ++i)
            ASSERT_EQ(F.Insert(ExtRow(i, i % 3, names[i - 1])), 0);
    }
};


TEST_F(BtrieveExtended, EgStartsAfterTheCurrentRecordAndUcWithIt)
{
    const Term even{dtInteger, 2, 2, cmpNotEqual, conLast, I16(1)};   // code <> 1
    ASSERT_EQ(F.Call(opGetFirst, {}, 0, 6), 0);                            // record 1, code 1
    ASSERT_EQ(F.Call(opGetNextExtended, Request("EG", {even}, 3), 0, 500), 0);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{2, 3, 5}));
    // The cursor stands on the last record returned.
    ASSERT_EQ(F.Call(opGetNextExtended, Request("UC", {even}, 2), 0, 500), 0);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{5, 6}));
    ASSERT_EQ(F.Call(opGetNextExtended, Request("EG", {even}, 20), 0, 500), stEndOfFile);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{8, 9}));
    ASSERT_EQ(F.Call(opStepPreviousExtended, Request("EG", {even}, 2), -1, 500), 0);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{9, 8}));
}

TEST_F(BtrieveExtended, TermsCombineLeftToRight)
{
    // n < 3 OR n > 8 AND code = 0: left to right, (n < 3 OR n > 8) AND code = 0.
    const std::vector<Term> terms = {{dtInteger, 2, 0, cmpLess, conOr, I16(3)},
                                     {dtInteger, 2, 0, cmpGreater, conAnd, I16(8)},
                                     {dtInteger, 2, 2, cmpEqual, conLast, I16(0)}};
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    ASSERT_EQ(F.Call(opStepNextExtended, Request("UC", terms, 20), -1, 500), stEndOfFile);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{9}));
}

TEST_F(BtrieveExtended, StringTermsCompareWithOrWithoutCase)
{
    const Term exact{dtString, 2, 4, cmpEqual, conLast, "ab"};
    Term anyCase = exact;
    anyCase.Comparison |= cmpCaseInsensitiveBit;
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    ASSERT_EQ(F.Call(opStepNextExtended, Request("UC", {exact}, 20), -1, 500), stEndOfFile);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{1, 4, 8, 10}));
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    ASSERT_EQ(F.Call(opStepNextExtended, Request("UC", {anyCase}, 20), -1, 500), stEndOfFile);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{1, 2, 4, 8, 10}));
    // A field compared with another field (bit 64): n = code.
    const Term fields{dtInteger, 2, 0, cmpEqual | cmpFieldBit, conLast, I16(2)};
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    ASSERT_EQ(F.Call(opStepNextExtended, Request("UC", {fields}, 20), -1, 500), stEndOfFile);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{1, 2}));
}

TEST_F(BtrieveExtended, RejectCountEndsAReadWithWhatWasFound)
{
    const Term big{dtInteger, 2, 0, cmpGreater, conLast, I16(8)};
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    ASSERT_EQ(F.Call(opStepNextExtended, Request("UC", {big}, 5, 3), -1, 500), stRejectCountReached);
    EXPECT_EQ(Numbers(F.Record), std::vector<int>{});
    // The cursor stands on the last record examined: the read goes on from there.
    ASSERT_EQ(F.Call(opStepNextExtended, Request("EG", {big}, 5, 6), -1, 500), stEndOfFile);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{9, 10}));
}

TEST_F(BtrieveExtended, FilterLimitEndsAKeyedReadPastTheLastMatch)
{
    // n <= 4 along key 0: record 5 fails and no later one can match.
    const Term small{dtInteger, 2, 0, cmpLessOrEqual, conLast, I16(4)};
    ASSERT_EQ(F.Call(opGetFirst, {}, 0, 6), 0);
    ASSERT_EQ(F.Call(opGetNextExtended, Request("UC", {small}, 20), 0, 500), stFilterLimitReached);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{1, 2, 3, 4}));
    // Physically nothing tells: the read goes to the end.
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    ASSERT_EQ(F.Call(opStepNextExtended, Request("UC", {small}, 20), -1, 500), stEndOfFile);
    // Backwards along the key, n >= 8 stops at 7.
    const Term large{dtInteger, 2, 0, cmpGreaterOrEqual, conLast, I16(8)};
    ASSERT_EQ(F.Call(opGetLast, {}, 0, 6), 0);
    ASSERT_EQ(F.Call(opGetPreviousExtended, Request("UC", {large}, 20), 0, 500), stFilterLimitReached);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{10, 9, 8}));
}

TEST_F(BtrieveExtended, ARecordThatDoesNotFitComesBackCut)
{
    const Term all{dtInteger, 2, 0, cmpGreater, conLast, I16(0)};
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    // Room for the count, two whole records and part of a third.
    std::string request = Request("UC", {all}, 20);
    ASSERT_EQ(F.Call(opStepNextExtended, request, -1, 2 + 12 + 12 + 8), stDataBufferTooShort);
    ASSERT_EQ(ReadU16(F.Record.data()), 3);
    EXPECT_EQ(ReadU16(F.Record.data() + 26), 2);   // the third record's length: what fitted
    // "UC" starts again with the cut record.
    ASSERT_EQ(F.Call(opStepNextExtended, Request("UC", {all}, 2), -1, 500), 0);
    EXPECT_EQ(Numbers(F.Record), (std::vector<int>{3, 4}));
}

TEST_F(BtrieveExtended, MalformedRequestsAreRefused)
{
    ASSERT_EQ(F.Call(opStepFirst, {}, -1, 6), 0);
    const Term t{dtInteger, 2, 0, cmpEqual, conLast, I16(1)};
    std::string bad = Request("XX", {t}, 1);
    EXPECT_EQ(F.Call(opStepNextExtended, bad, -1, 500), stIncorrectDescriptor);
    Term wrongConnector = t;
    wrongConnector.Connector = conAnd;   // the last term must end the list
    EXPECT_EQ(F.Call(opStepNextExtended, Request("EG", {wrongConnector}, 1), -1, 500), stIncorrectDescriptor);
    std::string cut = Request("EG", {t}, 1);
    cut.resize(12);
    EXPECT_EQ(F.Call(opStepNextExtended, cut, -1, 12), stIncorrectDescriptor);
    EXPECT_EQ(F.Call(opGetNextExtended, Request("EG", {t}, 1), 9, 500), stInvalidKeyNumber);
}
