// Section files: sections by their opening and closing lines, errors for a
// missing or an unclosed section, and writing.

#include "designer/window/SectionFile.h"
#include "platform/core/Exceptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SectionFile, ReadsSectionsBetweenTheirLines)
{
    TvxSectionFile file;
    file.LoadFromStrings({"ignored", "<PAGE>", "line", "</PAGE>", "<CODE>", "</CODE>", "after"});
    ASSERT_EQ(file.Sections().size(), 2u);
    EXPECT_EQ(file.SectionByName(QStringLiteral("page")).Strings, QStringList({"line"}));
    EXPECT_TRUE(file.SectionByName(QStringLiteral("CODE")).Strings.isEmpty());
    EXPECT_FALSE(file.SectionExists(QStringLiteral("INFO")));
    try {
        file.SectionByName(QStringLiteral("INFO"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Section INFO doesn't exists"));
    }

    // No nesting; the closing line is case-sensitive and may go on.
    file.LoadFromStrings({"<A>", "<B>", "</a>", "</A> trailing", "<C >x", "</B>", "x", "</B>", "<//B>"});
    ASSERT_EQ(file.Sections().size(), 2u);
    EXPECT_EQ(file.Sections()[0].Strings, QStringList({"<B>", "</a>"}));
    // A closing line outside any section opens one named "/B".
    EXPECT_EQ(file.Sections()[1].Name, QStringLiteral("/B"));
    EXPECT_EQ(file.Sections()[1].Strings, QStringList({"x", "</B>"}));
}

TEST(SectionFile, UnclosedLastSectionFailsAfterReadingItAll)
{
    TvxSectionFile file;
    try {
        file.LoadFromStrings({"<PAGE>", "a", "</PAGE>", "<CODE>", "begin"});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Section CODE is not closed."));
    }
    ASSERT_EQ(file.Sections().size(), 2u);
    EXPECT_EQ(file.Sections()[1].Strings, QStringList({"begin"}));
}

TEST(SectionFile, WritesEverySectionWithAnEmptyLineAfter)
{
    TvxSectionFile file;
    file.Add(QStringLiteral("INFO"), {"about"});
    file.Add(QStringLiteral("CODE"));
    EXPECT_EQ(file.SaveToStrings(), QStringList({"<INFO>", "about", "</INFO>", "", "<CODE>", "</CODE>", ""}));
    QTemporaryDir dir;
    file.SaveToFile(dir.filePath(QStringLiteral("r.rpt")));
    TvxSectionFile back;
    back.LoadFromFile(dir.filePath(QStringLiteral("r.rpt")));
    EXPECT_EQ(back.SaveToStrings(), file.SaveToStrings());
}
