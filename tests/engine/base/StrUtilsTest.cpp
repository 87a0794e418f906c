#include "engine/base/StrUtils.h"

#include "platform/classes/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(StrUtilsTest, FieldsAndPositions)
{
    EXPECT_EQ(CountFields("a;b;", u';'), 2);
    EXPECT_EQ(CountFields(";", u';'), 1);
    EXPECT_EQ(CountFields("", u';'), 0);
    EXPECT_EQ(CountFields("a;;b", u';'), 3);
    EXPECT_EQ(ExtractField("a;b;c", u';', 0), "a");
    EXPECT_EQ(ExtractField("a;b;c", u';', 2), "c");
    EXPECT_EQ(ExtractField("a;b;c", u';', 3), "");
    EXPECT_EQ(ExtractField("a;b;c", u';', -1), "");

    EXPECT_EQ(LastPos("ab", "abab", 0), 3);
    EXPECT_EQ(LastPos("ab", "abab", 3), 1);
    EXPECT_EQ(LastPos("ab", "abab", 1), 0);
    EXPECT_EQ(LastPos("AB", "abab", 0), 0);
    EXPECT_EQ(PosFrom("ab", "abab", 1), 3);
    EXPECT_EQ(PosFrom("ab", "abab", 0), 1);
    EXPECT_EQ(PosFrom("ab", "abab", 4), 0);

    EXPECT_EQ(CharAt("abc", 3), QChar(u'c'));
    EXPECT_TRUE(CharAt("abc", 4).isNull());
    EXPECT_TRUE(CharAt("abc", 0).isNull());
    EXPECT_EQ(ReplaceAt("abcdef", 2, 3, "XY"), "aXYef");
}

TEST(StrUtilsTest, IncStringCarriesLikeACounter)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"A9", "B0"}, {"99", "100"}, {"Z", "ZA"}, {"zz", "zaa"}, {"INV-", "INW-"}, {"-", "A-"},
        {"00001", "00002"}, {"a8", "a9"}, {"Ay", "Az"}, {"9-", "10-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IncString(QString::fromLatin1(c.in), "x"), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(IncString("", "00001"), "00001");
}

TEST(StrUtilsTest, AmpersandsKeysAndReplacement)
{
    EXPECT_EQ(StripAmpersands("&&Save &As"), "&Save As");
    EXPECT_EQ(StripAmpersands("&File"), "File");
    EXPECT_EQ(StripAmpersands("Tail&"), "Tail&");   // the last character is never examined
    EXPECT_EQ(ReplaceKey("[x]-[x]", "x", "1"), "1-[x]");
    EXPECT_EQ(ReplaceKey("[X]-[x]", "x", "1"), "[X]-1");
    EXPECT_EQ(ReplaceString("[x]-[x]", "[x]", "1"), "1-1");
    EXPECT_EQ(ReplaceString("abc", "", "1"), "abc");
    EXPECT_EQ(NextKey("a [key] b [c]"), "key");
    EXPECT_EQ(NextKey("a ] [key"), "");
    EXPECT_EQ(NextKey("no key"), "");
}

TEST(StrUtilsTest, ReadNextFieldHonoursQuotes)
{
    const QString line = QStringLiteral("a;\"b;c\";\"d\"\"e\"");
    int pos = 1;
    QString field;
    ReadNextField(line, u';', pos, field, true);
    EXPECT_EQ(field, "a");
    ReadNextField(line, u';', pos, field, true);
    EXPECT_EQ(field, "b;c");
    ReadNextField(line, u';', pos, field, true);
    EXPECT_EQ(field, "d\"e");
    EXPECT_EQ(pos, line.size() + 1);
    ReadNextField(line, u';', pos, field, true);
    EXPECT_EQ(field, "");

    // Without Quoted, quotes are text; a quote inside a field is text too.
    pos = 1;
    ReadNextField(line, u';', pos, field, false);
    ReadNextField(line, u';', pos, field, false);
    EXPECT_EQ(field, "\"b");
    pos = 1;
    ReadNextField(QStringLiteral("x\"y;z"), u';', pos, field, true);
    EXPECT_EQ(field, "x\"y");
    EXPECT_EQ(pos, 5);
}

// One unit per character: easy to reason about column widths.
double charCount(const QString& s)
{
    return double(s.size());
}

TEST(StrUtilsTest, WrapLinesBreaksAtBlanksAndNeverCutsWords)
{
    QStringList lines{QStringLiteral("the quick brown fox"), QStringLiteral("short"),
                      QStringLiteral("unbreakableword tail"), QStringLiteral("one\r\ntwo three")};
    WrapLines(lines, charCount, 9.0);
    EXPECT_EQ(lines, QStringList({"the quick", "brown fox", "short", "unbreakableword", "tail", "one", "two three"}));

    TStringList memo;
    memo.Add(QStringLiteral("averyveryverylongword"));
    memo.Add(QStringLiteral("fits"));
    WrapLines(memo, charCount, 5.0);
    ASSERT_EQ(memo.Count(), 2);
    EXPECT_EQ(memo.Get(0), "averyveryverylongword");
    EXPECT_EQ(memo.Get(1), "fits");
}

class FakeCapsLock : public ICapsLockKeyboard
{
public:
    bool on = true;
    bool CapsLockOn() const override { return on; }
    void SwitchCapsLockOff() override { on = false; }
};

TEST(StrUtilsTest, TypingCorrections)
{
    QString word = QStringLiteral("wORD");
    EXPECT_FALSE(FixCapsLockWord(word));   // headless: Caps Lock reads off
    FakeCapsLock keyboard;
    SetCapsLockKeyboard(&keyboard);
    EXPECT_TRUE(FixCapsLockWord(word));
    EXPECT_EQ(word, "Word");
    EXPECT_FALSE(keyboard.on);
    keyboard.on = true;
    QString mixed = QStringLiteral("wOrD");
    EXPECT_FALSE(FixCapsLockWord(mixed));
    SetCapsLockKeyboard(nullptr);

    QString empty;
    EXPECT_FALSE(CapitalizeWord(empty));
    EXPECT_FALSE(FixTwoInitialCaps(empty));
    QString lower = QStringLiteral("word");
    EXPECT_TRUE(CapitalizeWord(lower));
    EXPECT_EQ(lower, "Word");
    EXPECT_FALSE(CapitalizeWord(lower));
    QString twoCaps = QStringLiteral("WOrd");
    EXPECT_TRUE(FixTwoInitialCaps(twoCaps));
    EXPECT_EQ(twoCaps, "Word");
    QString shortCaps = QStringLiteral("WO");
    EXPECT_FALSE(FixTwoInitialCaps(shortCaps));

    int pos = 9;
    EXPECT_EQ(GetWordBefore("hello wor", pos), "wor");
    EXPECT_EQ(pos, 7);
    pos = 0;
    EXPECT_EQ(GetWordBefore("", pos), "");
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(IsSentenceStart("End.   next", 8));
    EXPECT_TRUE(IsSentenceStart("   next", 4));
    EXPECT_FALSE(IsSentenceStart("a word", 3));
}

} // namespace
