// The write gate's rules on names a report could choose: links (never
// written through), folders that are links, look-alike folder names, SQLite's companion files and the
// program's own folder.

#include "platform/ini/BoundedFile.h"
#include "platform/ini/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates or truncates a file holding one byte; an ASSERT failure only ends this helper.
void Touch(const QString& name)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

struct WriteGateTest : ::testing::Test
{
    QTemporaryDir Root;
    QString Path(const QString& name) const { return Root.filePath(name); }

    // Starts recording reads, then reads data/input.db through ReadBoundedFile so the gate counts
    // it as a file the report reads. It then sets program/ as the program's folder, with one
    // program file elsewhere. Finally it makes trusted/ the only trusted location, described as
    // "the list" in refusals.
    void SetUp() override
    {
        RecordFileReads();
        for (const char* folder : {"trusted", "trusted-not", "elsewhere", "program", "data"})
            ASSERT_TRUE(QDir(Root.path()).mkdir(QLatin1String(folder)));
        Touch(Path("data/input.db"));
        ASSERT_TRUE(ReadBoundedFile(Path("data/input.db"), 16).has_value());
        Touch(Path("trusted/own.txt"));
        writegate::SetProgramFiles(Path("program"), {Path("elsewhere/program.ini")});
        writegate::SetTrustedLocations({Path("trusted")}, QStringLiteral("the list"));
    }
    void TearDown() override
    {
        // The gate's settings are global, so they are cleared for the tests that follow.
        writegate::SetProgramFiles(QString(), {});
        writegate::SetTrustedLocations({}, QString());
    }
};

TEST_F(WriteGateTest, EachKindWritesOnlyWhatItMay)
{
    // The links are made inside trusted/ before the cases run, to show how the gate treats each
    // kind of link.
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("trusted/out")));          // a folder link leading out
    ASSERT_TRUE(QFile::link(Path("elsewhere/x.txt"), Path("trusted/dangling")));   // to a file not there yet
    ASSERT_TRUE(QFile::link(Path("data/input.db"), Path("trusted/input.lnk")));
    ASSERT_TRUE(QFile::link(Path("trusted/own.txt"), Path("trusted/own.lnk")));   // a link that stays inside
    // The wording ends with the description given to SetTrustedLocations.
    const QString notTrusted = QStringLiteral("a report script writes only into a trusted location, and the list does "
                                              "not list its folder");
    const QString readsInput = QStringLiteral("the report reads it: ") + Path("data/input.db");
    const auto linkTo = [this](const char* target) -> QString {
        return QStringLiteral("it is a symbolic link to ") + Path(target);
    };
    // Each case names a target and the reason expected for an export and for a script write. An
    // empty reason means the write is allowed.
    const struct
    {
        QString Target;
        QString Output;   // the refusal of an export
        QString Script;   // the refusal of a script write
    } cases[] = {
        {Path("trusted/new.txt"), QString(), QString()},
        {Path("trusted/own.txt"), QString(), QString()},
        {Path("trusted/../trusted/sub.txt"), QString(), QString()},
        {Path("trusted-not/x.txt"), QString(), notTrusted},
        {Path("trusted/out/x.txt"), QString(), notTrusted},
        {Path("trusted/dangling"), linkTo("elsewhere/x.txt"), linkTo("elsewhere/x.txt")},
        {Path("trusted/own.lnk"), linkTo("trusted/own.txt"), linkTo("trusted/own.txt")},
        {Path("trusted/input.lnk"), readsInput, readsInput},
        {Path("data/input.db"), readsInput, readsInput},
        {Path("data/input.db-wal"), QStringLiteral("the report reads it with ") + Path("data/input.db"),
         QStringLiteral("the report reads it with ") + Path("data/input.db")},
        {Path("program/new.pdf"), QStringLiteral("it is in the program's folder ") + Path("program"),
         QStringLiteral("it is in the program's folder ") + Path("program")},
        {Path("elsewhere/program.ini"), QStringLiteral("it is a file of the program: ") + Path("elsewhere/program.ini"),
         QStringLiteral("it is a file of the program: ") + Path("elsewhere/program.ini")},
        {QString(), QStringLiteral("no file is named"), QStringLiteral("no file is named")},
    };
    // Exports are refused only for links, inputs and their companion files, the program's folder
    // and files, and an empty name. Scripts are also refused outside trusted/, including the
    // look-alike trusted-not and a path through the folder link out, while trusted/../trusted
    // stays inside. A link is refused even when it stays in trusted/ or its target is missing. For
    // input.lnk the reason names the input it leads to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        EXPECT_EQ(writegate::WriteRefusal(c.Target, TWriteKind::Output), c.Output);
        EXPECT_EQ(writegate::WriteRefusal(c.Target, TWriteKind::Script), c.Script);
    }
    // The log is the one file a run writes beside the program.
    EXPECT_EQ(writegate::WriteRefusal(Path("program/lumarireports.log"), TWriteKind::Log), QString());
    // CheckScriptWrite turns a refusal into an EWriteRefused exception.
    EXPECT_THROW(writegate::CheckScriptWrite(Path("elsewhere/x.txt")), EWriteRefused);
}

TEST_F(WriteGateTest, WithoutTrustedLocationsAScriptWritesNothingAndSaysWhere)
{
    // With no trusted location, the refusal ends with the description given here.
    writegate::SetTrustedLocations({}, QStringLiteral("the setting [Trusted Locations] of /p/LumariReports.ini"));
    try {
        writegate::CheckScriptWrite(Path("trusted/new.txt"));
        ADD_FAILURE() << "written";
    } catch (const EWriteRefused& e) {
        // The exception's message wraps the reason as "Cannot write", the quoted name, a colon and
        // a closing full stop.
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot write \"%1\": a report script writes only into a trusted "
                                              "location, and the setting [Trusted Locations] of /p/LumariReports.ini "
                                              "lists none.")
                                   .arg(Path("trusted/new.txt")));
    }
}

TEST_F(WriteGateTest, AConnectionsFilesAreInputsWhileItExists)
{
    const QString table = Path("data/table.txt");   // not read yet, not even there
    // A source is a callback that lists files. Its names count as inputs even before they exist or
    // are read, and the returned number identifies the source.
    const int source = writegate::AddInputSource([table] { return QStringList{table}; });
    EXPECT_EQ(writegate::WriteRefusal(table, TWriteKind::Output), QStringLiteral("the report reads it: ") + table);
    // Once the source is removed, its files are no longer inputs and the export is allowed.
    writegate::RemoveInputSource(source);
    EXPECT_EQ(writegate::WriteRefusal(table, TWriteKind::Output), QString());
}

} // namespace
