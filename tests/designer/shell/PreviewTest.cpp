// Preview from the designer: the design and the code go into the report,
// the report runs, the captions come back exactly, and while it runs the
// window takes no edits and offers no file actions.

#include "tests/designer/shell/ShellRig.h"

#include "data/report/LumariReport.h"
#include "designer/surface/ReportDesigner.h"
#include "designer/window/CodeForm.h"
#include "designer/window/RecentFiles.h"
#include "engine/datasets/Variables.h"
#include "engine/objects/Label.h"
#include "engine/report/Band.h"
#include "engine/report/Report.h"
#include "platform/classes/Strings.h"
#include "ui/forms/VariablesPrompt.h"
#include "ui/inputform/InputForm.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

TEST(Preview, WhileItRunsNoEditActionOrToolIsOfferedAndNoneStaysLatched)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    // The band tool is picked before the run so the test can check afterwards that it did not stay
    // latched.
    form.PaletteButton(QStringLiteral("TvxrBand"))->trigger();
    const QList<QAction*> edits = {form.acCut,
                                   form.acCopy,
                                   form.acPaste,
                                   form.acDelete,
                                   form.btnSelect(),
                                   form.PaletteButton(QStringLiteral("TvxrBand")),
                                   form.PaletteButton(QStringLiteral("TvxrLabel"))};
    // The flag proves that the hook ran; without the ASSERT, the in-run checks could silently
    // never have happened.
    bool checked = false;
    // OnPreview is called with the report while the run is still in progress, so the checks inside
    // it see the window in its running state.
    rig.OnPreview = [&](TvxrReport*) {
        for (QAction* a : edits)
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        checked = true;
    };
    form.acPreview->trigger();
    ASSERT_TRUE(checked);
    for (QAction* a : edits)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // After the run the select tool is active again, which cancels the band tool picked earlier.
    EXPECT_TRUE(form.btnSelect()->isChecked());

    // The tool picked before the run no longer adds a band on the next click.
    const int count = form.Designer()->HostForm()->ComponentCount();
    // A click on the page that the band tool would have turned into a new band leaves the
    // component count unchanged.
    QTest::mouseClick(rig.View(form.Surface()->Page()), Qt::LeftButton, Qt::NoModifier, QPoint(200, 400));
    EXPECT_EQ(form.Designer()->HostForm()->ComponentCount(), count);
}

TEST(Preview, RunsTheDesignAndRestoresTheCaptions)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    TvxrBand* band = rig.PlaceBand();
    rig.PlaceLabel(band, QPoint(10, 10));
    form.CodeForm()->SetLines({"begin", "end."});
    // Both captions are recorded first, so that the " (running)" suffix can be checked during the
    // run and their restoration checked after it.
    const QString caption = form.windowTitle();
    const QString codeCaption = form.pCode()->windowTitle();
    bool checked = false;
    rig.OnPreview = [&](TvxrReport* report) {
        EXPECT_EQ(form.windowTitle(), caption + QStringLiteral(" (running)"));
        EXPECT_EQ(form.pCode()->windowTitle(), codeCaption + QStringLiteral(" (running)"));
        for (QAction* a : {form.acNew, form.acOpen, form.acSave, form.acSaveAs, form.acPreview})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        // A locked designer is what keeps the surface from taking edits during the run; the click
        // below checks this.
        EXPECT_TRUE(form.Designer()->Locked());
        // The surface takes no edits meanwhile.
        form.PaletteButton(QStringLiteral("TvxrLabel"))->trigger();
        const int count = form.Designer()->HostForm()->ComponentCount();
        QTest::mouseClick(rig.View(band), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        EXPECT_EQ(form.Designer()->HostForm()->ComponentCount(), count);
        // The create class is cleared so the tool picked here does not stay active once the run
        // ends.
        form.Designer()->SetCreateClass(QString());
        // The report handed to the hook holds the serialized design, including the placed label,
        // and the code lines exactly as they were set.
        EXPECT_TRUE(report->Page()->Text().contains(QStringLiteral("object vxrLabel1: TvxrLabel")));
        EXPECT_EQ(report->Code()->ToStringList(), QStringList({"begin", "end."}));
        checked = true;
    };
    form.acPreview->trigger();
    EXPECT_TRUE(checked);
    // Previews counts completed preview runs; exactly one run happened here.
    EXPECT_EQ(rig.Previews, 1);
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(form.pCode()->windowTitle(), codeCaption);
    for (QAction* a : {form.acNew, form.acOpen, form.acSave, form.acSaveAs, form.acPreview})
        EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(form.Designer()->Locked());
    // The page is back on the surface.
    EXPECT_TRUE(rig.View(band));
}

TEST(Preview, CaptionsComeBackWhenTheScriptFails)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    // This script cannot compile, so the run stops before any preview.
    form.CodeForm()->SetLines({"begin", "  this is not pascal", "end."});
    const QString caption = form.windowTitle();
    form.acPreview->trigger();
    // No preview happened, a message was shown, and the window still came back to its normal
    // caption with Preview enabled.
    EXPECT_EQ(rig.Previews, 0);
    EXPECT_FALSE(rig.Messages().Messages().empty());
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_TRUE(form.acPreview->isEnabled());
}

TEST(Preview, PromptedVariablesAskFirstAndCancelEndsTheAction)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    TvxrVariable* v = form.LumariReport()->Variables()->Add();
    v->SetName(QStringLiteral("Year"));
    v->SetPrompt(true);
    int asked = 0;
    bool answer = false;
    // The prompt handler is global. Returning false cancels the preview, and returning true lets
    // it go ahead.
    SetVariablesPromptHandler([&](TLumariReport* report) {
        EXPECT_EQ(report, form.LumariReport());
        ++asked;
        return answer;
    });
    form.acPreview->trigger();
    // The first answer was false: the user was asked once and no preview ran.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.Previews, 0);
    answer = true;
    form.acPreview->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rig.Previews, 1);
    // The handler is reset here because it is global and would otherwise carry into other tests.
    SetVariablesPromptHandler(nullptr);
    // Without prompted variables nobody is asked.
    v->SetPrompt(false);
    form.acPreview->trigger();
    EXPECT_EQ(rig.Previews, 2);
}

TEST(Preview, SetVariablesAsksBeforeThePreview)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    TvxrVariable* v = form.LumariReport()->Variables()->Add();
    v->SetName(QStringLiteral("Year"));
    v->SetPrompt(true);
    // Installing the designer dialogs brings in the real prompt, a TInputForm titled "Set
    // Variables". Rejecting it cancels the preview.
    InstallDesignerDialogs();
    rig.Runner().Expect<TInputForm>([](TInputForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Variables"));
        dialog.reject();
    });
    form.acPreview->trigger();
    EXPECT_EQ(rig.Previews, 0);
    // Clears the global prompt handler so later tests start without one.
    SetVariablesPromptHandler(nullptr);
}

TEST(Preview, PluggedDialogActionsWaitForTheRun)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    int opened = 0;
    form.PlugAction(form.acVariables, [&] { ++opened; });
    EXPECT_TRUE(form.acVariables->isEnabled());
    form.acVariables->trigger();
    EXPECT_EQ(opened, 1);
    // Plugging again replaces the handler.
    form.PlugAction(form.acVariables, [&] { opened += 10; });
    form.acVariables->trigger();
    EXPECT_EQ(opened, 11);
    // Plugged actions open dialogs, so they are disabled for the length of the run and enabled
    // again afterwards.
    rig.OnPreview = [&](TvxrReport*) {
        EXPECT_FALSE(form.acVariables->isEnabled());
        EXPECT_FALSE(form.acInputForm->isEnabled());
    };
    form.acPreview->trigger();
    EXPECT_EQ(rig.Previews, 1);
    EXPECT_TRUE(form.acVariables->isEnabled());
    EXPECT_TRUE(form.acInputForm->isEnabled());
}

TEST(Preview, ClosingWhileARunHoldsClosesAfterTheRun)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    rig.PlaceBand();
    // The design is marked unmodified so that closing does not stop to ask about saving.
    form.Designer()->SetModified(false);
    rig.OnPreview = [&](TvxrReport*) {
        // A close request made during the run is held back: the window stays visible until the run
        // has finished.
        form.close();
        EXPECT_TRUE(form.isVisible());   // not while the run is on
    };
    form.acPreview->trigger();
    // The held close is carried out after the run; the window has up to 2000 ms to hide.
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 2000);
}

// A report's ODBC data source is held to the options listed for its driver
// when the designer opens and previews the report: one that would have the
// SQLite driver write a trace file is refused by name, and no file appears.
TEST(Preview, AReportsOdbcDataSourceCarriesOnlyListedOptions)
{
    ShellRig rig;
    TMainForm& form = rig.Form();
    const QString database = rig.File(QStringLiteral("d.db"));
    QProcess sqlite;
    // The sqlite3 command-line tool creates a database with one table and one row for the report's
    // query to read.
    sqlite.start(QStringLiteral("sqlite3"), {database, QStringLiteral("create table t (label varchar(10)); "
                                                                      "insert into t values ('x');")});
    ASSERT_TRUE(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0);
    const QString trace = rig.File(QStringLiteral("trace.txt"));
    const QString ini = rig.File(QStringLiteral("odbc.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The DSN lmtrace names the SQLite3 driver, the database and a Tracefile option. Tracefile
        // is the option the report's connection must refuse.
        f.write(QStringLiteral("[lmtrace]\nDriver=SQLite3\nDatabase=%1\nTracefile=%2\n").arg(database, trace).toUtf8());
    }
    const QByteArray iniBefore = qgetenv("ODBCINI");
    // ODBCINI points the ODBC manager at this test ini. The previous value is saved so it can be
    // put back after the preview.
    qputenv("ODBCINI", ini.toLocal8Bit());
    const QString report = rig.File(QStringLiteral("odbc.lm"));
    {
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The report's query connects through DSN=lmtrace, so opening and previewing the report
        // reaches the data source that carries the Tracefile option.
        f.write("object Report: TLumariReport\r\n"
                "  Page.Strings = (\r\n"
                "    'object Form1: TForm'\r\n"
                "    '  object vxrPage1: TvxrPage'\r\n"
                "    '  end'\r\n"
                "    'end')\r\n"
                "  Queries = <\r\n"
                "    item\r\n"
                "      Name = 'Q'\r\n"
                "      ConnectionType = 'TConnectionADO'\r\n"
                "      Connection.ConnectionString = 'DSN=lmtrace;Persist Security Info=True'\r\n"
                "      SQL.Strings = (\r\n"
                "        'select label from t')\r\n"
                "    end>\r\n"
                "end\r\n");
    }
    // The rig's file dialog answers with the report path, so acOpen loads this report.
    rig.Dialogs().AnswerFileName(report);
    form.acOpen->trigger();
    form.acPreview->trigger();
    qputenv("ODBCINI", iniBefore);

    // No trace file was written, and the error names the refused option and the data source.
    EXPECT_FALSE(QFile::exists(trace));
    const QString errors = rig.Messages().Errors().join(u'\n');
    EXPECT_TRUE(errors.contains(
        QStringLiteral("The ODBC option Tracefile of the data source \"lmtrace\" can't be used by a report's connection")))
        << errors.toStdString();
}
