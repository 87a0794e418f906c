// Section files: sections by their opening and closing lines, errors for a
// missing or an unclosed section, writing, and opening one in the window.

#include "tests/designer/shell/ShellRig.h"

#include "designer/surface/DesignSurface.h"
#include "designer/surface/ReportDesigner.h"
#include "designer/window/CodeForm.h"
#include "designer/window/SectionFile.h"
#include "engine/report/Band.h"
#include "engine/report/PageForm.h"
#include "engine/report/Report.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SectionFile, ReadsSectionsBetweenTheirLines)
{
    TvxSectionFile file;
    // Lines before the first opening line and after the last closing line are dropped. "<CODE>"
    // directly followed by "</CODE>" gives an empty section.
    file.LoadFromStrings({"ignored", "<PAGE>", "line", "</PAGE>", "<CODE>", "</CODE>", "after"});
    ASSERT_EQ(file.Sections().size(), 2u);
    // Lookup by name ignores case, so "page" finds the section opened by "<PAGE>".
    EXPECT_EQ(file.SectionByName(QStringLiteral("page")).Strings, QStringList({"line"}));
    EXPECT_TRUE(file.SectionByName(QStringLiteral("CODE")).Strings.isEmpty());
    EXPECT_FALSE(file.SectionExists(QStringLiteral("INFO")));
    // Asking for a missing section throws an Exception with the message checked below, rather than
    // returning an empty section.
    try {
        file.SectionByName(QStringLiteral("INFO"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Section INFO doesn't exists"));
    }

    // No nesting; the closing line is case-sensitive and may go on.
    file.LoadFromStrings({"<A>", "<B>", "</a>", "</A> trailing", "<C >x", "</B>", "x", "</B>", "<//B>"});
    // "<B>" inside A is an ordinary line, and "</a>" does not close A. "</A> trailing" closes it,
    // and "<C >x" opens nothing. "</B>" then starts "/B", which takes "x" and the second "</B>" as
    // text until "<//B>" closes it.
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
        // The last section is still open when the lines run out, so loading throws.
        file.LoadFromStrings({"<PAGE>", "a", "</PAGE>", "<CODE>", "begin"});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Section CODE is not closed."));
    }
    // The error comes after reading: both sections are kept, and the unclosed one holds the lines
    // it got.
    ASSERT_EQ(file.Sections().size(), 2u);
    EXPECT_EQ(file.Sections()[1].Strings, QStringList({"begin"}));
}

TEST(SectionFile, WritesEverySectionWithAnEmptyLineAfter)
{
    TvxSectionFile file;
    file.Add(QStringLiteral("INFO"), {"about"});
    file.Add(QStringLiteral("CODE"));
    // Each section is written as its opening line, its lines, its closing line and one empty line,
    // and an empty section is written the same way.
    EXPECT_EQ(file.SaveToStrings(), QStringList({"<INFO>", "about", "</INFO>", "", "<CODE>", "</CODE>", ""}));
    QTemporaryDir dir;
    file.SaveToFile(dir.filePath(QStringLiteral("r.rpt")));
    TvxSectionFile back;
    back.LoadFromFile(dir.filePath(QStringLiteral("r.rpt")));
    // Saving and loading the file again gives the same lines, so the format reads back unchanged.
    EXPECT_EQ(back.SaveToStrings(), file.SaveToStrings());
}

TEST(SectionFile, DesignOpensOnlyWhenEverySectionAndThePageRead)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    TvxrBand* band = rig.PlaceBand();
    rig.PlaceLabel(band, QPoint(20, 10));
    form.CodeForm()->SetLines({"begin", "end."});
    // The design and code are written back into the report first, so the page text used below
    // includes the band and the label.
    form.WriteDesignBack();
    const QStringList pageText = form.Report()->Page()->ToStringList();

    TvxSectionFile file;
    file.Add(QStringLiteral("PAGE"), pageText);
    file.Add(QStringLiteral("CODE"), {"begin", "  ShowMessage('x');", "end."});
    const QString good = rig.File(QStringLiteral("good.rpt"));
    file.SaveToFile(good);
    form.Designer()->SetModified(false);
    // With the design unmodified, New clears it without asking, so the three components counted
    // below come only from the file.
    form.acNew->trigger();
    form.OpenSectionFile(good);
    EXPECT_EQ(form.FileName(), good);
    // The count of 3 is the page, the band and the label read from the PAGE section.
    EXPECT_EQ(form.Designer()->HostForm()->ComponentCount(), 3);   // page, band, label
    EXPECT_EQ(form.CodeForm()->Lines(), QStringList({"begin", "  ShowMessage('x');", "end."}));
    // The page pointer is kept to show that a failed open does not replace the page on the
    // surface.
    const TvxrPage* page = form.Surface()->Page();

    // A page without a report page, a missing section, an unclosed one:
    // each fails and leaves report, design, code and file name as they were.
    const QList<QStringList> broken = {
        {"<PAGE>", "object Form1: TForm", "end", "</PAGE>", "<CODE>", "</CODE>"},
        {"<PAGE>", "</PAGE>"},
        {"<PAGE>", "</PAGE>", "<CODE>", "begin"},
    };
    for (const QStringList& lines : broken) {
        // Each broken case reuses one path, and Truncate keeps a longer earlier case from leaving
        // lines behind.
        const QString path = rig.File(QStringLiteral("broken.rpt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
        f.close();
        // Each broken file throws, and the checks that follow confirm that the file name, page,
        // report text and code are all unchanged.
        EXPECT_THROW(form.OpenSectionFile(path), Exception) << lines.join(u' ').toStdString();
        EXPECT_EQ(form.FileName(), good);
        EXPECT_EQ(form.Surface()->Page(), page);
        EXPECT_EQ(form.Report()->Page()->ToStringList(), pageText);
        EXPECT_EQ(form.Report()->Code()->ToStringList(), QStringList({"begin", "  ShowMessage('x');", "end."}));
        EXPECT_EQ(form.CodeForm()->Lines(), QStringList({"begin", "  ShowMessage('x');", "end."}));
    }
}
