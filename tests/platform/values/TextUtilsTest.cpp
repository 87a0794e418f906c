// The string routines: 1-based positions, quoting, case rules.

#include "platform/values/FormatSettings.h"
#include "platform/values/TextUtils.h"

#include <gtest/gtest.h>

TEST(TextUtils, PositionsAndPieces)
{
    EXPECT_EQ(Pos(QStringLiteral("b"), QStringLiteral("abcb")), 2);
    EXPECT_EQ(Pos(QString(), QStringLiteral("abc")), 0);
    EXPECT_EQ(PosEx(QStringLiteral("b"), QStringLiteral("abcb"), 3), 4);
    EXPECT_EQ(PosEx(QStringLiteral("b"), QStringLiteral("abcb"), 9), 0);
    EXPECT_EQ(LastDelimiter(QStringLiteral("/\\"), QStringLiteral("a/b\\c")), 4);
    EXPECT_EQ(Copy(QStringLiteral("abc"), 0, 2), "ab");
    EXPECT_EQ(Copy(QStringLiteral("abc"), 5, 1), "");
    EXPECT_EQ(Copy(QStringLiteral("abc"), 2, -1), "");
    EXPECT_EQ(Copy(QStringLiteral("abc"), 2), "bc");
    QString s = QStringLiteral("abcdef");
    Delete(s, 2, 3);
    EXPECT_EQ(s, "aef");
    Insert(QStringLiteral("XY"), s, 2);
    EXPECT_EQ(s, "aXYef");
    Insert(QStringLiteral("!"), s, 99);
    EXPECT_EQ(s, "aXYef!");
    EXPECT_EQ(StringOfChar(u'-', 3), "---");
    EXPECT_EQ(StringOfChar(u'-', -1), "");
}

TEST(TextUtils, QuotingTrimmingReplacing)
{
    EXPECT_EQ(QuotedStr(QStringLiteral("It's")), "'It''s'");
    EXPECT_EQ(AnsiDequotedStr(QStringLiteral("'It''s' rest"), u'\''), "It's");
    EXPECT_EQ(AnsiDequotedStr(QStringLiteral("plain"), u'\''), "plain");
    EXPECT_EQ(AnsiDequotedStr(QStringLiteral("'open"), u'\''), "'open");
    EXPECT_EQ(Trim(QStringLiteral("\t a b \r\n")), "a b");
    EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), "a ");
    EXPECT_EQ(StringReplace(QStringLiteral("aXbx"), QStringLiteral("x"), QStringLiteral("-"),
                            rfReplaceAll | rfIgnoreCase),
              "a-b-");
    EXPECT_EQ(StringReplace(QStringLiteral("aXbx"), QStringLiteral("x"), QStringLiteral("-"), 0), "aXb-");
    EXPECT_EQ(StringReplace(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa"), rfReplaceAll),
              "aaaaaa");
}

TEST(TextUtils, CaseRules)
{
    // The plain routines fold only A-Z; the Ansi ones fold every letter.
    EXPECT_EQ(UpperCase(QStringLiteral("čaj")), "čAJ");
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("čaj")), "ČAJ");
    EXPECT_TRUE(SameText(QStringLiteral("Abc"), QStringLiteral("aBC")));
    EXPECT_FALSE(SameText(QStringLiteral("Čaj"), QStringLiteral("čaj")));
    EXPECT_TRUE(AnsiSameText(QStringLiteral("Čaj"), QStringLiteral("čaj")));
    EXPECT_LT(CompareStr(QStringLiteral("B"), QStringLiteral("a")), 0);   // ordinal
    EXPECT_GT(CompareText(QStringLiteral("B"), QStringLiteral("a")), 0);
    EXPECT_LT(CompareText(QStringLiteral("ab"), QStringLiteral("ABC")), 0);
    EXPECT_LT(AnsiCompareText(QStringLiteral("apple"), QStringLiteral("Banana")), 0);
    EXPECT_EQ(AnsiCompareText(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    EXPECT_TRUE(AnsiStartsText(QStringLiteral("AB"), QStringLiteral("abc")));
    EXPECT_TRUE(AnsiContainsText(QStringLiteral("Hello"), QStringLiteral("LL")));
    EXPECT_TRUE(IsValidIdent(QStringLiteral("_a1")));
    EXPECT_FALSE(IsValidIdent(QStringLiteral("1a")));
    EXPECT_FALSE(IsValidIdent(QStringLiteral("a.b")));
}

TEST(FloatCompare, SameValueAndIsZero)
{
    EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
    EXPECT_FALSE(SameValue(1.0, 1.0001));
    EXPECT_TRUE(SameValue(1.0, 1.0001, 0.001));
    EXPECT_TRUE(IsZero(1e-13));
    EXPECT_FALSE(IsZero(1e-6));
}
