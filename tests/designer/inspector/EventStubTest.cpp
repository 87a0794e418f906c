// Event procedures written into the script: where the stub goes for a
// table of code texts, and that an existing procedure is only found.

#include "designer/inspector/EventStub.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace event_stub_test {

// The exact five lines expected for the procedure vxrLabel1OnPrint: header, begin, placeholder and
// end, each indented, then one empty line.
const QStringList kStub{"  procedure vxrLabel1OnPrint;", "  begin", "    //your code here", "  end;", ""};

// Returns code with the stub lines inserted in order from index at; e.g. With({"begin", "end."},
// 0) gives the five stub lines, then "begin" and "end.".
QStringList With(QStringList code, int at)
{
    for (int i = 0; i < kStub.size(); ++i)
        code.insert(at + i, kStub.at(i));
    return code;
}

TEST(EventStub, TheStubGoesBeforeTheMainBlocksBegin)
{
    // at is the index the stub should start at, which is the main block's begin when there is one
    // (9 in the two-procedure case, 1 for the upper-case BEGIN); -1 marks empty code, where a
    // blank line, the stub and a new begin/end. are expected.
    const struct
    {
        const char* what;
        QStringList code;
        int at;
    } cases[] = {
        {"empty code", {}, -1},
        {"main block only", {"begin", "end."}, 0},
        {"two procedures before the main block",
         {"procedure A;", "begin", "  x := 1;", "end;", "", "procedure B;", "begin", "end;", "", "begin", "  A;",
          "end."},
         9},
        {"nested blocks in the main block",
         {"var i: Integer;", "BEGIN", "  if i = 0 then", "  begin", "    i := 1;", "  end;", "End."},
         1},
        {"no end.", {"procedure A;", "begin", "end;"}, 0},
        {"no begin for the end.", {"x := 1;", "end."}, 0},
    };
    for (const auto& c : cases) {
        QStringList code = c.code;
        const TEventStubResult result = InsertEventStub(code, QStringLiteral("vxrLabel1OnPrint"));
        const QStringList expected = c.at < 0 ? With({"", "begin", "end."}, 1) : With(c.code, c.at);
        EXPECT_EQ(code, expected) << c.what;
        EXPECT_TRUE(result.Inserted) << c.what;
        // The caret lands two lines below the stub's start: with the main block only, the stub
        // starts at 0 and the caret is on 2.
        const int stubAt = c.at < 0 ? 1 : c.at;
        EXPECT_EQ(result.CaretLine, stubAt + 2) << c.what;   // the "//your code here" line
    }
}

// The lookup ignores case, and the caret goes to the first line after the found procedure's begin:
// header at 4, begin at 5, caret 6.
TEST(EventStub, AnExistingProcedureIsOnlyFound)
{
    QStringList code{"procedure Other(x: Integer);", "begin", "end;", "", "procedure VXRLABEL1ONPRINT;", "begin",
                     "  x := 1;", "end;", "", "begin", "end."};
    const QStringList before = code;
    const TEventStubResult result = InsertEventStub(code, QStringLiteral("vxrLabel1OnPrint"));
    EXPECT_FALSE(result.Inserted);
    EXPECT_EQ(code, before);
    EXPECT_EQ(result.CaretLine, 6);
    // A procedure with parameters is no event procedure: a stub is written.
    const TEventStubResult other = InsertEventStub(code, QStringLiteral("Other"));
    EXPECT_TRUE(other.Inserted);
}

TEST(EventStub, AnEmptyValueNamesTheProcedureAfterComponentAndProperty)
{
    EXPECT_EQ(EventProcedureName(QString(), "vxrLabel1", "OnPrint"), QStringLiteral("vxrLabel1OnPrint"));
    EXPECT_EQ(EventProcedureName("Mine", "vxrLabel1", "OnPrint"), QStringLiteral("Mine"));
}

} // namespace event_stub_test
