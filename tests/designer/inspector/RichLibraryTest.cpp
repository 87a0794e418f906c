// The rich-text lines edited through the outside editor library: taken
// only from the program's folder, its accepted text written to every
// selected object and the designer told; a copy in the current folder (the
// report's folder) is never loaded.

#include "designer/inspector/ReportPropEditors.h"
#include "designer/inspector/RichLibrary.h"
#include "engine/objects/Rich.h"
#include "engine/report/Report.h"
#include "platform/classes/Strings.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/propeditors/PropEditorRegistry.h"
#include "ui/propeditors/StringsEditor.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rich_library_test {

using lm::test::TScriptedModalRunner;

struct TCountingDesigner : TReportPropDesigner
{
    int modified = 0;
    void Modified() override { ++modified; }
};

// A folder holding a copy of the stand-in library, counted through its
// own exports.
struct TLibraryFolder
{
    QTemporaryDir dir;
    TLibraryFolder() { EXPECT_TRUE(QFile::copy(QStringLiteral(LM_TEST_VXRICH), Path())); }
    QString Path() const { return dir.filePath(QStringLiteral("libvxRich.so")); }
    int Count(const char* counter) const
    {
        QLibrary library(Path());
        auto fn = reinterpret_cast<int (*)()>(library.resolve(counter));
        return fn ? fn() : -1;
    }
};

struct RichFixture : ::testing::Test
{
    TvxrReport report{nullptr};
    TCountingDesigner designer;
    TvxrRich first{nullptr};
    TvxrRich second{nullptr};
    TScriptedModalRunner runner;

    RichFixture()
    {
        RegisterReportPropertyEditors();
        designer.Report = &report;
    }
    ~RichFixture() override { SetRichLibraryFolder(QString()); }

    // Edits Lines of both objects together, as a multi-selection does.
    void EditLines()
    {
        const PropInfo* prop = first.ClassType().FindProperty(QStringLiteral("Lines"));
        ASSERT_NE(prop, nullptr);
        TPropertyEditorPtr editor = GetEditorClass(*prop, first)->Create(&designer, 2);
        editor->SetPropEntry(0, &first, prop);
        editor->SetPropEntry(1, &second, prop);
        editor->Edit();
    }
};

TEST_F(RichFixture, TheLibraryInTheProgramFolderEditsEverySelectedObject)
{
    TLibraryFolder program;
    SetRichLibraryFolder(program.dir.path());
    first.Lines()->SetText(QStringLiteral("{\\rtf1 Hello}"));
    second.Lines()->SetText(QStringLiteral("{\\rtf1 Other}"));

    EditLines();
    const QStringList expected{QStringLiteral("{\\rtf1 Hello}"), QStringLiteral(" [edited]")};
    EXPECT_EQ(first.Lines()->ToStringList(), expected);
    EXPECT_EQ(second.Lines()->ToStringList(), expected);
    EXPECT_EQ(designer.modified, 1);
    EXPECT_TRUE(runner.Shown().isEmpty()); // no built-in editor on this road
    EXPECT_EQ(program.Count("VxRichStubInits"), 1);
    EXPECT_EQ(program.Count("VxRichStubFinishes"), 1);
}

TEST_F(RichFixture, ADeclinedLibraryEditChangesNothingAndStillFinishes)
{
    TLibraryFolder program;
    SetRichLibraryFolder(program.dir.path());
    first.Lines()->SetText(QStringLiteral("decline this"));

    EditLines();
    EXPECT_EQ(first.Lines()->ToStringList(), QStringList{QStringLiteral("decline this")});
    EXPECT_EQ(designer.modified, 0);
    EXPECT_TRUE(runner.Shown().isEmpty());
    EXPECT_EQ(program.Count("VxRichStubFinishes"), 1);
}

TEST_F(RichFixture, ACopyInTheCurrentFolderIsIgnored)
{
    // The real program folder (the test's own) holds no library.
    ASSERT_FALSE(QFile::exists(QDir(RichLibraryFolder()).filePath(QStringLiteral("libvxRich.so"))));
    TLibraryFolder reportFolder;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(reportFolder.dir.path()));
    first.Lines()->SetText(QStringLiteral("plain"));
    runner.Expect<TStringsEditorForm>([](TStringsEditorForm& form) { form.reject(); });

    EditLines();
    QDir::setCurrent(saved);
    EXPECT_EQ(runner.Shown().size(), 1); // the built-in editor instead
    EXPECT_EQ(first.Lines()->ToStringList(), QStringList{QStringLiteral("plain")});
    EXPECT_EQ(designer.modified, 0);
    EXPECT_EQ(reportFolder.Count("VxRichStubInits"), 0);
}

} // namespace rich_library_test
