#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

TEST(StringsTest, TextSplitsAnyLineBreakAndJoinsWithCrLf)
{
    TStringList list;
    list.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringsTest, SortedListsFindAndRejectDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    list.Add("pear");
    list.Add("Apple");
    list.Add("fig");
    EXPECT_EQ(list.ToStringList(), QStringList({"Apple", "fig", "pear"}));
    EXPECT_EQ(list.IndexOf("APPLE"), 0);
    EXPECT_THROW(list.Add("FIG"), EStringListError);
    EXPECT_THROW(list.Get(3), EStringListError);
}

TEST(StringsTest, NamesValuesAndCommaText)
{
    TStringList list;
    list.SetCommaText("a=1,\"b c=2\",d");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Values("B C"), "2");
    list.SetValues("a", "");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.CommaText(), "\"b c=2\",d");
}
