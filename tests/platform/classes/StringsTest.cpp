#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

TEST(StringsTest, TextSplitsAnyLineBreakAndJoinsWithCrLf)
{
    TStringList list;
    list.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

// The text kept whole after a write or a read follows every later change
// of the lines, and a text set whole reads back as set when it is what the
// lines join to (a sorted list holds its lines in its own order).
TEST(StringsTest, TheTextKeptWholeFollowsEveryChange)
{
    TStringList list;
    list.SetText("a\r\nb\r\n");
    EXPECT_EQ(list.Text(), "a\r\nb\r\n");
    const std::pair<const char*, std::function<void(TStringList&)>> changes[] = {
        {"add", [](TStringList& l) { l.Add("c"); }},
        {"put", [](TStringList& l) { l.Put(0, "z"); }},
        {"insert", [](TStringList& l) { l.Insert(1, "y"); }},
        {"delete", [](TStringList& l) { l.Delete(0); }},
        {"exchange", [](TStringList& l) { l.Exchange(0, 1); }},
        {"sort", [](TStringList& l) { l.Put(0, "x"); l.Sort(); }},
        {"clear", [](TStringList& l) { l.Clear(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TStringList l;
        l.SetText("b\r\na\r\n");
        l.Text();
        change(l);
        QString joined;
        for (int i = 0; i < l.Count(); ++i)
            joined += l.Get(i) + QStringLiteral("\r\n");
        EXPECT_EQ(l.Text(), joined);
    }
    list.SetText("a\r\nb");
    EXPECT_EQ(list.Text(), "a\r\nb\r\n");
    list.SetText("a\nb\r\n");
    EXPECT_EQ(list.Text(), "a\r\nb\r\n");
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.SetText("pear\r\napple\r\n");
    EXPECT_EQ(sorted.Text(), "apple\r\npear\r\n");
}

// A text set whole gives the same lines and the same joined text whichever
// is asked for first: the lines, the count, or the text.
TEST(StringsTest, ATextSetWholeGivesItsLinesAndJoinedTextInAnyOrder)
{
    struct Case
    {
        const char* Text;
        QStringList Lines;
        const char* Joined;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"a", {"a"}, "a\r\n"},
        {"a\r\n", {"a"}, "a\r\n"},
        {"a\n", {"a"}, "a\r\n"},
        {"a\r", {"a"}, "a\r\n"},
        {"\r\n", {""}, "\r\n"},
        {"\n\n", {"", ""}, "\r\n\r\n"},
        {"a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
        {"a\r\r\nb\r\n", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"a\n\rb\r\n", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"a\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        {"a\r\nb\rc\r\n", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.Text).replace("\r", "\\r").replace("\n", "\\n").toStdString());
        TStringList textFirst;
        textFirst.SetText(c.Text);
        EXPECT_EQ(textFirst.Text(), c.Joined);
        EXPECT_EQ(textFirst.ToStringList(), c.Lines);
        EXPECT_EQ(textFirst.Text(), c.Joined);

        TStringList countFirst;
        countFirst.SetText("old\r\nlines\r\n");
        countFirst.SetText(c.Text);
        EXPECT_EQ(countFirst.Count(), c.Lines.size());
        for (int i = 0; i < c.Lines.size(); ++i) {
            EXPECT_EQ(countFirst.Get(i), c.Lines[i]);
            EXPECT_EQ(countFirst.GetObject(i), nullptr);
        }
        EXPECT_THROW(countFirst.Get(int(c.Lines.size())), EStringListError);
        EXPECT_EQ(countFirst.Text(), c.Joined);
    }
}

// A text set whole is one change, and the lines it replaces go with their
// objects at once; a list cleared or copied before its text was split
// gives what the text held.
TEST(StringsTest, ATextSetWholeReplacesTheLinesAsOneChange)
{
    struct Owned : TObject
    {
        explicit Owned(int& gone) : Gone(gone) {}
        ~Owned() override { ++Gone; }
        int& Gone;
    };
    int gone = 0;
    int changes = 0;
    TStringList list;
    list.SetOwnsObjects(true);
    list.AddObject("a", new Owned(gone));
    list.AddObject("b", new Owned(gone));
    list.OnChange = [&](TObject*) { ++changes; };
    list.SetText("x\ny");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(gone, 2);

    TStringList copy;
    copy.Assign(&list);
    EXPECT_EQ(copy.ToStringList(), QStringList({"x", "y"}));

    list.SetText("p\r\nq\r\n");
    list.Clear();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");

    list.SetText("pear\r\napple\r\n");
    list.SetSorted(true);
    EXPECT_EQ(list.Text(), "apple\r\npear\r\n");
    EXPECT_EQ(list.IndexOf("PEAR"), 1);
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

// Only regular files are read: a pipe nobody writes to or an endless device
// fails at once with the file's name, and the list keeps what it had.
TEST(StringsTest, LoadFromFileReadsOnlyRegularFiles)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("lines.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one\r\ntwo\r\n");
    }
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    TStringList list;
    list.LoadFromFile(text);
    EXPECT_EQ(list.ToStringList(), QStringList({"one", "two"}));
    for (const QString& bad : {fifo, QStringLiteral("/dev/zero"), dir.path(), dir.filePath("missing.txt")}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            list.LoadFromFile(bad);
            ADD_FAILURE() << "read";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(bad)) << e.Message().toStdString();
        }
        EXPECT_EQ(list.Count(), 2);
    }

    // Line breaks alone cost an entry each: past the bound of lines the
    // file is refused before any entry is made.
    const QString breaks = dir.filePath("breaks.txt");
    {
        QFile f(breaks);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(TStrings::MaxTextListFileLines + 1, '\n'));
    }
    try {
        list.LoadFromFile(breaks);
        ADD_FAILURE() << "read";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().contains("breaks.txt") && e.Message().contains("lines")) << e.Message().toStdString();
    }
    EXPECT_EQ(list.Count(), 2);
    list.SetText("a\r\n\r\nb\rc\n");
    EXPECT_EQ(list.ToStringList(), QStringList({"a", "", "b", "c"}));
}
