// The designer's main window as a user meets it: an untitled empty page at
// start, objects placed with the mouse, saved with a backup and opened
// again identically; failures to open or save that change nothing.

#include "tests/designer/shell/ShellRig.h"
#include "tests/support/QtPrinters.h"

#include "data/connections/LoginPrompt.h"
#include "data/connections/postgre/ConnectionPostgre.h"
#include "data/connections_widgets/LoginPromptDialog.h"
#include "data/report/LumariReport.h"
#include "designer/shell/ReportFile.h"
#include "designer/surface/DesignSurface.h"
#include "designer/surface/ReportDesigner.h"
#include "designer/window/CodeForm.h"
#include "designer/window/RecentFiles.h"
#include "engine/base/MessageBox.h"
#include "engine/datasets/Variables.h"
#include "engine/design/Designer.h"
#include "engine/objects/Label.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "engine/report/ReportUnits.h"
#include "platform/streaming/ComponentText.h"
#include "ui/forms/AboutBox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "designer/window/ScintillaHeaders.h"

#include <gtest/gtest.h>

namespace {

// Looks up the report's variable named ReportFile; callers assert the returned pointer before they
// dereference it, so a missing variable fails the test instead of crashing it.
TvxrVariable* ReportFileVariable(TLumariReport* report)
{
    return report->Variables()->FindVariable(QStringLiteral("ReportFile"));
}

} // namespace

// Checks the window as it is before any user action: title, first page, the designer wired to the
// report, the hidden ReportFile variable, the palette and the report commands.
TEST(MainForm, StartsUntitledOnAnEmptyA4Page)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumari Reports Designer [Untitled]"));
    TvxrPage* page = form.Surface()->Page();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Name(), QStringLiteral("vxrPage1"));
    // The width is compared in screen pixels through MMToScreenPix, so the check holds at any
    // screen resolution.
    EXPECT_EQ(page->Width(), MMToScreenPix(2100));
    // The global designer and the form's designer must be one object, and it must edit the report
    // the form owns; otherwise commands acting through either would change a different report.
    EXPECT_EQ(ReportDesigner(), form.Designer());
    EXPECT_EQ(form.Designer()->Report(), form.LumariReport());
    EXPECT_TRUE(form.LumariReport()->DebugMode());
    EXPECT_EQ(form.LumariReport()->Name(), QStringLiteral("Report"));
    TvxrVariable* file = ReportFileVariable(form.LumariReport());
    ASSERT_TRUE(file);
    // ReportFile is internal and never prompted, so it is not offered to the person running the
    // report.
    EXPECT_TRUE(file->Internal);
    EXPECT_FALSE(file->Prompt());
    // A fresh report counts as unchanged, which is why New or Open on it asks no save question
    // (see ChangedReportAsksBeforeNew).
    EXPECT_FALSE(form.Designer()->IsModified());
    // The palette has a button per report class with a picture, never the page.
    EXPECT_TRUE(form.PaletteButton(QStringLiteral("TvxrBand")));
    EXPECT_TRUE(form.PaletteButton(QStringLiteral("TvxrLabel")));
    EXPECT_FALSE(form.PaletteButton(QStringLiteral("TvxrPage")));
    // The tooltip is the class name without its leading T.
    EXPECT_EQ(form.PaletteButton(QStringLiteral("TvxrLabel"))->toolTip(), QStringLiteral("vxrLabel"));
    // The report dialogs and the input form's designer are ready.
    EXPECT_TRUE(form.acDatasets->isEnabled());
    EXPECT_TRUE(form.acVariables->isEnabled());
    EXPECT_TRUE(form.acInputForm->isEnabled());
    EXPECT_TRUE(form.acProperties->isEnabled());
}

TEST(MainForm, SavedFileOpensAgainIdenticallyWithOneBackup)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    // Placing a band and a label through the rig marks the design modified, which the expectation
    // below relies on.
    TvxrBand* band = rig.PlaceBand();
    TvxrLabel* label = rig.PlaceLabel(band, QPoint(20, 10));
    label->SetCaption(QStringLiteral("Hello"));
    // The code form's lines are saved with the report and checked again after reopening.
    form.CodeForm()->SetLines({"procedure PrintTotal;", "begin", "end;", "", "begin", "end."});
    EXPECT_TRUE(form.Designer()->IsModified());

    const QString path = rig.File(QStringLiteral("first.lm"));
    rig.SaveAs(path);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(form.Designer()->IsModified());
    // After Save As, the title shows the full path rather than Untitled.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumari Reports Designer [%1]").arg(path));
    // A first save makes no backup; the file holds no internal variable.
    EXPECT_FALSE(QFileInfo::exists(BackupFileName(path)));
    const QByteArray first = ShellRig::ReadAll(path);
    EXPECT_FALSE(first.contains("ReportFile"));
    EXPECT_TRUE(first.contains("object vxrLabel1: TvxrLabel"));
    // The input form appears quoted, as a text line stored inside the report file; a new report's
    // form has root class TForm.
    EXPECT_TRUE(first.contains("'object Form1: TForm'"));
    // ... but the open report has it again, empty.
    ASSERT_TRUE(ReportFileVariable(form.LumariReport()));
    // Right after saving, the variable exists again but is empty; it only holds the path once the
    // file is opened (checked after OpenReport below).
    EXPECT_EQ(ReportFileVariable(form.LumariReport())->StoredValue().toString(), QString());

    // Saving twice keeps one backup holding the version before.
    label->SetCaption(QStringLiteral("Hello again"));
    // Each save copies the current file to the backup before writing, so the backup always holds
    // the previous version.
    form.acSave->trigger();
    const QByteArray second = ShellRig::ReadAll(path);
    EXPECT_EQ(ShellRig::ReadAll(BackupFileName(path)), first);
    form.acSave->trigger();
    EXPECT_EQ(ShellRig::ReadAll(BackupFileName(path)), second);
    // Exactly two files, the report and one backup, so repeated saves replace the backup instead
    // of adding more; QDir::Hidden makes a hidden backup count too.
    EXPECT_EQ(QDir(rig.Folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // New, then open the file: the design comes back.
    form.acNew->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumari Reports Designer [Untitled]"));
    // OpenReport takes the path directly, without the open dialog.
    form.OpenReport(path);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumari Reports Designer [%1]").arg(path));
    // ObjectCast yields null when the component is missing or not a label, hence the assertion
    // before its use.
    auto* opened = ObjectCast<TvxrLabel>(form.Designer()->HostForm()->FindComponent(QStringLiteral("vxrLabel1")));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Caption(), QStringLiteral("Hello again"));
    // The reopened label must also have a view on the design surface, not only exist in the host
    // form.
    EXPECT_TRUE(form.Surface()->ViewOf(opened));
    EXPECT_EQ(form.CodeForm()->Lines().front(), QStringLiteral("procedure PrintTotal;"));
    // Opening fills ReportFile with the full path, while ReportName holds the file name only.
    EXPECT_EQ(ReportFileVariable(form.LumariReport())->StoredValue().toString(), path);
    EXPECT_EQ(form.LumariReport()->ReportName(), QStringLiteral("first.lm"));
    // Opening makes the report's folder the current directory, so paths relative to the report
    // resolve beside it.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(path).absolutePath());
    EXPECT_FALSE(form.Designer()->IsModified());

    // Saved unchanged, the file stays byte for byte what it was.
    const QByteArray before = ShellRig::ReadAll(path);
    form.acSave->trigger();
    EXPECT_EQ(ShellRig::ReadAll(path), before);
    EXPECT_EQ(ShellRig::ReadAll(BackupFileName(path)), before);
}

// A report from elsewhere (the showcase: its root is a TvxrPageForm, its
// bands carry no laid-out places) opened and saved unchanged is the same file;
// changed, it keeps its root class.
TEST(MainForm, AnUnchangedReportIsSavedByteForByteAndAChangedOneKeepsItsRootClass)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    const QString path = rig.File(QStringLiteral("showcase.lm"));
    // LM_SOURCE_DIR is supplied by the build; the example is copied into the rig's folder so
    // saving never touches the source tree.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LM_SOURCE_DIR "/examples/showcase/showcase.lm"), path));
    // Its data beside it, as the samples' build makes it.
    QProcess sqlite;
    sqlite.setStandardInputFile(QStringLiteral(LM_SOURCE_DIR "/examples/data/sample.sql"));
    sqlite.start(QStringLiteral("sqlite3"), {rig.File(QStringLiteral("sample.db"))});
    // Waits up to 30 seconds; a missing tool or a failed script stops the test here.
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0);
    // Gives the owner read and write rights, so the saves below can overwrite the copy even if it
    // kept a read-only mode from the source tree.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = ShellRig::ReadAll(path);
    form.OpenReport(path);
    form.acSave->trigger();
    EXPECT_EQ(ShellRig::ReadAll(path), original);
    // A preview in between writes the design back as well.
    rig.OnPreview = [](TvxrReport*) {};
    form.acPreview->trigger();
    form.acSave->trigger();
    EXPECT_EQ(ShellRig::ReadAll(path), original);

    auto* label = ObjectCast<TvxrLabel>(form.Designer()->HostForm()->FindComponent(QStringLiteral("HeadProduct")));
    ASSERT_NE(label, nullptr);
    label->SetCaption(QStringLiteral("Item"));
    // Flags the design as changed, as an edit made through the designer would.
    form.Designer()->Modified();
    form.acSave->trigger();
    const QByteArray changed = ShellRig::ReadAll(path);
    EXPECT_NE(changed, original);
    // The changed file keeps the showcase's root class TvxrPageForm; no quoted line ends in TForm,
    // so the new-report root class was not substituted.
    EXPECT_TRUE(changed.contains("'object Form1: TvxrPageForm'"));
    EXPECT_FALSE(changed.contains("TForm'"));
}

// A broken or missing file must leave every piece of window state as it was: report, designer,
// page, file name, title, current folder and recent files.
TEST(MainForm, FailedOpenChangesNothing)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    const QString good = rig.File(QStringLiteral("good.lm"));
    rig.SaveAs(good);
    TLumariReport* report = form.LumariReport();
    // Snapshots taken before the failing open, compared one by one afterwards.
    const QString folder = QDir::currentPath();
    const QString caption = form.windowTitle();
    const QStringList recent = form.MainRecentFiles()->Files();
    TvxrPage* page = form.Surface()->Page();

    const QString broken = rig.File(QStringLiteral("broken.lm"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no report\r\n");
    f.close();
    // Queues the path the open dialog will return when acOpen asks for a file.
    rig.Dialogs().AnswerFileName(broken);
    form.acOpen->trigger();

    ASSERT_FALSE(rig.Messages().Errors().isEmpty());
    EXPECT_EQ(form.LumariReport(), report);
    // The global last-report pointer must also still point at the kept report.
    EXPECT_EQ(LastLumariReport(), report);
    EXPECT_EQ(form.Designer()->Report(), report);
    EXPECT_EQ(form.Surface()->Page(), page);
    EXPECT_EQ(form.FileName(), good);
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(QDir::currentPath(), folder);
    EXPECT_EQ(form.MainRecentFiles()->Files(), recent);

    // A missing file fails the same way.
    rig.Dialogs().AnswerFileName(rig.File(QStringLiteral("missing.lm")));
    form.acOpen->trigger();
    EXPECT_EQ(form.LumariReport(), report);
    EXPECT_EQ(form.FileName(), good);
}

// Save failures, first at the backup step and then at the target folder, must report one error
// each and leave the file, the design and the modified flag unchanged.
TEST(MainForm, FailedSaveKeepsTheWorkAndTheFiles)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    TvxrBand* band = rig.PlaceBand();
    const QString path = rig.File(QStringLiteral("kept.lm"));
    rig.SaveAs(path);
    rig.PlaceLabel(band, QPoint(10, 10));
    // This second save is the first to make a backup; the assertion below proves one exists before
    // the blocking folder replaces it.
    form.acSave->trigger();
    const QByteArray file = ShellRig::ReadAll(path);
    const QByteArray backup = ShellRig::ReadAll(BackupFileName(path));
    ASSERT_FALSE(backup.isEmpty());

    // The backup's place is taken by a folder: the save cannot make its backup.
    QFile::remove(BackupFileName(path));
    // A non-empty folder at the backup's name cannot be replaced by a file, so making the backup
    // fails; mkpath creates both levels.
    ASSERT_TRUE(QDir().mkpath(BackupFileName(path) + QStringLiteral("/blocker")));
    rig.PlaceLabel(band, QPoint(200, 10));
    const int errors = rig.Messages().Errors().size();
    form.acSave->trigger();
    EXPECT_EQ(rig.Messages().Errors().size(), errors + 1);
    // The report file is untouched, which means the backup step runs before the file is written.
    EXPECT_EQ(ShellRig::ReadAll(path), file);
    EXPECT_TRUE(QFileInfo(BackupFileName(path)).isDir());
    EXPECT_TRUE(form.Designer()->IsModified());
    EXPECT_TRUE(ReportFileVariable(form.LumariReport()));
    EXPECT_TRUE(form.Surface()->Page());
    // Only the report is left among the files: the failed save leaves no temporary or partial file
    // behind.
    EXPECT_EQ(QDir(rig.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.lm"}));

    // Saving into a folder that does not exist fails alike.
    rig.SaveAs(rig.File(QStringLiteral("no/such/folder/x.lm")));
    EXPECT_EQ(rig.Messages().Errors().size(), errors + 2);
    EXPECT_TRUE(form.Designer()->IsModified());

    // The failed name is forgotten: Save writes the open file again, with no question.
    EXPECT_EQ(form.FileName(), path);
    // Clearing the blocker lets the next save make its backup again.
    ASSERT_TRUE(QDir(BackupFileName(path)).removeRecursively());
    // An unchanged question count proves Save reused the open file's name instead of showing a
    // save dialog.
    const size_t questions = rig.Dialogs().Questions().size();
    form.acSave->trigger();
    EXPECT_EQ(rig.Dialogs().Questions().size(), questions);
    EXPECT_EQ(rig.Messages().Errors().size(), errors + 2);
    EXPECT_FALSE(form.Designer()->IsModified());
    EXPECT_NE(ShellRig::ReadAll(path), file);
    // The backup holds the file as it was before the failures, since both failed saves wrote
    // nothing.
    EXPECT_EQ(ShellRig::ReadAll(BackupFileName(path)), file);
}

// Only a single argument naming an existing file opens a report at start; two arguments or a
// missing file start untitled.
TEST(MainForm, CommandLineOpensOneExistingFile)
{
    QString path;
    {
        ShellRig rig;
        rig.PlaceBand();
        path = rig.File(QStringLiteral("arg.lm"));
        rig.SaveAs(path);
        // Copied out of the rig's folder to a fixed name in the temp folder, so the second rig can
        // be given a path after the first rig is gone.
        QFile::copy(path, QDir::tempPath() + QStringLiteral("/lm-designer-arg-test.lm"));
    }
    path = QDir::tempPath() + QStringLiteral("/lm-designer-arg-test.lm");
    {
        // The rig passes this list as the program's command-line arguments.
        ShellRig rig({path});
        EXPECT_EQ(rig.Form().FileName(), path);
        EXPECT_TRUE(rig.Form().Designer()->HostForm()->FindComponent(QStringLiteral("vxrBand1")));
    }
    // Two cases: the same path given twice, and one path that does not exist; each must leave the
    // window untitled.
    for (const QStringList& args : {QStringList({path, path}), QStringList({path + QStringLiteral(".missing")})}) {
        ShellRig rig(args);
        EXPECT_EQ(rig.Form().windowTitle(), QStringLiteral("Lumari Reports Designer [Untitled]"));
    }
    // Removes the temp copy; no assertion precedes it, so it runs even when an expectation fails.
    QFile::remove(path);
}

// A handler name absent from the code form triggers a question at save; Cancel aborts the save,
// Yes clears the reference and saves.
TEST(MainForm, MissingEventsAreAskedAboutAndCancelStopsTheSave)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    TvxrBand* band = rig.PlaceBand();
    TvxrLabel* label = rig.PlaceLabel(band, QPoint(10, 10));
    form.CodeForm()->SetLines({"procedure PrintTotal;", "begin", "end;", "begin", "end."});
    label->SetOnPrint(QStringLiteral("PrintTotal"));
    const QString path = rig.File(QStringLiteral("events.lm"));
    rig.SaveAs(path);
    // When every referenced method exists, saving asks nothing.
    EXPECT_TRUE(rig.Messages().Messages().empty());
    const QByteArray saved = ShellRig::ReadAll(path);

    label->SetOnPrint(QStringLiteral("PrintSum"));
    // Marked modified explicitly so the save below has a change to write.
    form.Designer()->SetModified(true);
    // Queues the answer for the next message box, here the missing-method question.
    rig.Messages().Answer(mrCancel);
    form.acSave->trigger();
    ASSERT_EQ(rig.Messages().Messages().size(), 1u);
    EXPECT_EQ(rig.Messages().Messages().front().Text,
              QStringLiteral("The PrintSum method referenced by vxrLabel1.OnPrint does not exist. Remove the reference?"));
    // Cancel leaves the file exactly as the earlier save wrote it and the design still modified.
    EXPECT_EQ(ShellRig::ReadAll(path), saved);
    EXPECT_TRUE(form.Designer()->IsModified());

    rig.Messages().Answer(mrYes);
    form.acSave->trigger();
    // Yes clears the reference in the design itself, not only in the written file.
    EXPECT_EQ(label->OnPrint(), QString());
    EXPECT_FALSE(form.Designer()->IsModified());
}

// Answering No to each missing-method question keeps both references; answers are used in the
// order the questions come, one per reference.
TEST(MainForm, NoToTheMissingMethodKeepsTheReferenceInTheFileAndTheDesign)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    TvxrBand* band = rig.PlaceBand();
    TvxrLabel* label = rig.PlaceLabel(band, QPoint(10, 10));
    label->SetOnPrint(QStringLiteral("Missing2"));
    band->SetOnBeforePrint(QStringLiteral("Missing3"));
    const QString path = rig.File(QStringLiteral("kept.lm"));
    rig.Messages().Answer(mrNo);
    rig.Messages().Answer(mrNo);
    rig.SaveAs(path);
    ASSERT_EQ(rig.Messages().Messages().size(), 2u);
    EXPECT_FALSE(form.Designer()->IsModified());
    // What the designer holds is what the file holds.
    EXPECT_EQ(label->OnPrint(), QStringLiteral("Missing2"));
    EXPECT_EQ(band->OnBeforePrint(), QStringLiteral("Missing3"));
    const QByteArray saved = ShellRig::ReadAll(path);
    // On failure the saved text is printed, to show how the name was written.
    EXPECT_TRUE(saved.contains("OnPrint = '#39'Missing2'#39")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("OnBeforePrint = '#39'Missing3'#39"));
    // Saving again asks again and writes the same file.
    rig.Messages().Answer(mrNo);
    rig.Messages().Answer(mrNo);
    form.acSave->trigger();
    // Two questions per save, four in all: a No is not remembered between saves.
    EXPECT_EQ(rig.Messages().Messages().size(), 4u);
    EXPECT_EQ(ShellRig::ReadAll(path), saved);
}

// New on a changed report asks to save: Cancel keeps the report, No discards it, and Yes followed
// by a cancelled save dialog keeps it as well.
TEST(MainForm, ChangedReportAsksBeforeNew)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    TLumariReport* report = form.LumariReport();
    rig.Messages().Answer(mrCancel);
    form.acNew->trigger();
    EXPECT_EQ(form.LumariReport(), report);
    EXPECT_EQ(rig.Messages().Messages().back().Text, QStringLiteral("Report was changed. Save changes?"));
    rig.Messages().Answer(mrNo);
    form.acNew->trigger();
    EXPECT_NE(form.LumariReport(), report);
    // After New with No, the new design has no band, so nothing of the old one was carried over.
    EXPECT_FALSE(form.Designer()->HostForm()->FindComponent(QStringLiteral("vxrBand1")));
    // Yes saves first; a cancelled save dialog keeps the design.
    rig.PlaceBand();
    report = form.LumariReport();
    rig.Messages().Answer(mrYes);
    // The save dialog is cancelled, so the Yes-save never happens and New must stop as well.
    rig.Dialogs().AnswerCancel();
    form.acNew->trigger();
    EXPECT_EQ(form.LumariReport(), report);
}

TEST(MainForm, HelpAndAboutOpenThroughTheDesktop)
{
    ShellRig rig;
    // No help file beside the test program: the failure is shown.
    rig.Form().acHelp->trigger();
    ASSERT_EQ(rig.Messages().Errors().size(), 1);
    EXPECT_TRUE(rig.Messages().Errors().front().contains(QStringLiteral("LumariReports.chm")));

    // Registers a handler for the next About form shown; clicking the mail and link labels opens
    // two URLs through the rig's recorder, in click order.
    rig.Runner().Expect<TAboutForm>([](TAboutForm& about) {
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Lumari Reports Designer"));
        EXPECT_TRUE(about.lblVersion()->text().startsWith(QStringLiteral("Lumari Reports Designer 0.")));
        EXPECT_EQ(about.lblLink()->text(), QStringLiteral("Lumari Reports on the web"));
        QTest::mouseClick(about.lblMail(), Qt::LeftButton);
        QTest::mouseClick(about.lblLink(), Qt::LeftButton);
        about.accept();
    });
    rig.Form().acAbout->trigger();
    ASSERT_EQ(rig.Dialogs().OpenedUrls().size(), 2);
    EXPECT_EQ(rig.Dialogs().OpenedUrls()[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(rig.Dialogs().OpenedUrls()[1].scheme(), QStringLiteral("https"));
}

namespace {
// The login dialog as if somebody saw the screen.
class SeenLoginDialog : public TLoginDialogPrompter
{
public:
    // Always allows prompting, so the login dialog is shown even where no screen is available.
    bool CanPrompt() override { return true; }
};

// Saves a design whose query Cust needs a login (a server nobody answers
// on), and leaves the window on a new report.
QString SaveReportThatNeedsALogin(ShellRig& rig)
{
    rig.PlaceBand();
    TReportQuery* query = rig.Form().LumariReport()->Queries()->Add();
    query->SetName(QStringLiteral("Cust"));
    query->SetConnectionType(QStringLiteral("TConnectionPostgre"));
    // The static cast relies on SetConnectionType having made a TConnectionPostgre connection.
    auto* connection = static_cast<TConnectionPostgre*>(query->Connection());
    connection->SetServer(QStringLiteral("127.0.0.1"));
    connection->SetPort(1);
    connection->SetDatabase(QStringLiteral("repdb"));
    connection->SetUserName(QStringLiteral("clerk"));
    // With the password not saved, every attempt to open the query has to ask for a login.
    connection->SetSavePassword(false);
    query->SQL()->SetText(QStringLiteral("select * from customers"));
    const QString path = rig.File(QStringLiteral("login.lm"));
    rig.SaveAs(path);
    // New leaves the window on an empty report, so the test's open reads the file afresh.
    rig.Form().acNew->trigger();
    return path;
}
} // namespace

// A login cancelled while the report opens still opens the design; a login
// that failed there is asked again by the next preview.
TEST(MainForm, ALoginCancelledOrRefusedAtOpeningIsAskedAgainByThePreview)
{
    // The scope installs this prompter for the test; declared before the rig, it is destroyed
    // after the rig by C++ destruction order.
    SeenLoginDialog prompter;
    LoginPrompterScope scope(&prompter);
    ShellRig rig;
    TMainForm& form = rig.Form();
    const QString path = SaveReportThatNeedsALogin(rig);
    // Queues a handler for the next login dialog: it types a wrong password and clicks OK or
    // Cancel as asked.
    auto answer = [&](bool ok) {
        rig.Runner().Expect<TLoginPrompt>([ok](TLoginPrompt& d) {
            QTest::keyClicks(d.PasswordEdit(), QStringLiteral("wrong"));
            QTest::mouseClick(ok ? d.OkButton() : d.CancelButton(), Qt::LeftButton);
        });
    };

    answer(false);
    rig.Dialogs().AnswerFileName(path);
    form.acOpen->trigger();
    // Opening showed the login dialog once; cancelling it still opened the design with no error.
    EXPECT_EQ(rig.Runner().Shown().size(), 1);
    EXPECT_EQ(form.FileName(), path);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumari Reports Designer [%1]").arg(path));
    EXPECT_TRUE(rig.Messages().Errors().isEmpty());

    answer(true);
    form.acPreview->trigger();
    EXPECT_EQ(rig.Runner().Shown().size(), 2);
    // The refused login makes the preview report exactly one error, about dataset Cust.
    ASSERT_EQ(rig.Messages().Errors().size(), 1);
    EXPECT_TRUE(rig.Messages().Errors()[0].startsWith(QStringLiteral("Can't open dataset Cust")))
        << rig.Messages().Errors()[0].toStdString();

    // Refused again: the next preview asks once more, and says nothing of an
    // unassigned dataset.
    answer(true);
    form.acPreview->trigger();
    // A third dialog proves the refused login was not remembered as final.
    EXPECT_EQ(rig.Runner().Shown().size(), 3);
    for (const QString& error : rig.Messages().Errors())
        EXPECT_FALSE(error.contains(QStringLiteral("not assigned"))) << error.toStdString();
}

// Two components of one name: the file does not open (saving it would keep
// only one of them); the message names both lines.
TEST(MainForm, ComponentsOfOneNameAreRefusedOnOpen)
{
    // A file with two components of one name is refused on open; the error names both line
    // numbers, and neither the report nor the file changes.
    ShellRig rig;
    TMainForm& form = rig.Form();
    TvxrBand* band = rig.PlaceBand();
    rig.PlaceLabel(band, QPoint(20, 10))->SetCaption(QStringLiteral("First"));
    rig.PlaceLabel(band, QPoint(20, 40))->SetCaption(QStringLiteral("Second"));
    const QString good = rig.File(QStringLiteral("good.lm"));
    rig.SaveAs(good);
    TLumariReport* report = form.LumariReport();
    QByteArray text = ShellRig::ReadAll(good);
    // Components of the design are stored as quoted, indented lines; renaming the second label's
    // header line makes two components named vxrLabel1.
    ASSERT_TRUE(text.contains("'      object vxrLabel2: TvxrLabel'"));
    text.replace("'      object vxrLabel2: TvxrLabel'", "'      object vxrLabel1: TvxrLabel'");
    const QString clash = rig.File(QStringLiteral("clash.lm"));
    QFile f(clash);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    rig.Dialogs().AnswerFileName(clash);
    form.acOpen->trigger();
    ASSERT_EQ(rig.Messages().Errors().size(), 1);
    // Both line numbers are matched with \d+, so the test does not depend on exact file layout.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                                       "^Error reading vxrLabel1 at line \\d+: A component named vxrLabel1 already exists at line \\d+$"))
                    .match(rig.Messages().Errors().front())
                    .hasMatch())
        << rig.Messages().Errors().front().toStdString();
    EXPECT_EQ(form.LumariReport(), report);
    EXPECT_EQ(form.FileName(), good);
    // The refused file is left on disk exactly as it was written.
    EXPECT_EQ(ShellRig::ReadAll(clash), text);
}

// Two variables of one name are said on open; a save keeps both.
TEST(MainForm, VariablesOfOneNameAreSaidAndKept)
{
    // Two variables whose names differ only in case are reported on open as one name, and a save
    // writes both back.
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    const QString path = rig.File(QStringLiteral("vars.lm"));
    rig.SaveAs(path);
    QByteArray text = ShellRig::ReadAll(path);
    ASSERT_TRUE(text.endsWith("end\r\n")) << text.toStdString();
    // Inserts a Variables collection just before the closing end, with two items named Name and
    // NAME.
    text.insert(text.size() - int(qstrlen("end\r\n")),
                "  Variables = <\r\n    item\r\n      Name = 'Name'\r\n      Value = 'First'\r\n    end\r\n"
                "    item\r\n      Name = 'NAME'\r\n      Value = 'Second'\r\n    end>\r\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    // The reader's messages reach the error box as the program installs it.
    SetReaderErrorPresenter([](const QString& message) { ErrorMsg(message); });
    form.OpenReport(path);
    SetReaderErrorPresenter(nullptr);
    ASSERT_FALSE(rig.Messages().Errors().isEmpty());
    EXPECT_TRUE(rig.Messages().Errors().back().contains(
        QStringLiteral("A variable named NAME already exists (variable 1 and variable 2)")))
        << rig.Messages().Errors().back().toStdString();
    form.acSave->trigger();
    const QByteArray saved = ShellRig::ReadAll(path);
    // Both values are still written, so the duplicate variable was kept rather than dropped.
    EXPECT_TRUE(saved.contains("Value = 'First'"));
    EXPECT_TRUE(saved.contains("Value = 'Second'"));
}
