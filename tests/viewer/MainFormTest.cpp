// The viewer's main window used as a user uses it: reports opened from the
// command line and with Open, values typed into the grid or the report's own
// form, the tool-bar buttons, a failed open, the settings after close.

#include "data/report/LumariReport.h"
#include "engine/base/FileUtils.h"
#include "engine/datasets/Variables.h"
#include "engine/pages/Printer.h"
#include "engine/report/Report.h"
#include "platform/classes/Controls.h"
#include "tests/viewer/ViewerRig.h"
#include "ui/forms/AboutBox.h"
#include "ui/inputform/FormBridge.h"
#include "ui/inputform/InputFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString VariableText(TvxrReport* report, const char* name)
{
    TvxrVariable* v = report->Variables()->FindVariable(QString::fromLatin1(name));
    return v ? v->StoredValue().toString() : QStringLiteral("<none>");
}

// The grid's shared cell edit as a line edit.
QLineEdit* GridEdit(TMainForm& form)
{
    // qobject_cast gives null when the grid's edit widget is not a QLineEdit, and the tests assert
    // against that before typing.
    return qobject_cast<QLineEdit*>(form.InputFrame()->EditWidget());
}

// A window started without parameters has no report: Preview and Print are off, Open is on, export
// is hidden, and neither the grid nor a designed form is shown.
TEST(ViewerWindow, StartsEmptyWithTheDesignedControls)
{
    ViewerRig rig;
    TMainForm& form = rig.Start();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumari Reports Viewer"));
    EXPECT_FALSE(form.acPreview->isEnabled());
    EXPECT_FALSE(form.acPrint->isEnabled());
    EXPECT_TRUE(form.acOpen->isEnabled());
    EXPECT_FALSE(form.acExport->isVisible());
    EXPECT_FALSE(form.btnExport->isVisible());
    EXPECT_FALSE(form.InputFrame()->isVisible());
    EXPECT_EQ(form.InputFormHost(), nullptr);
    EXPECT_EQ(form.Report(), nullptr);
    EXPECT_EQ(form.acOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(form.acPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    // The designed controls' sizes are checked exactly, the window's own size only as a minimum.
    EXPECT_EQ(form.ePrinter->width(), 342);
    EXPECT_EQ(form.Panel1->height(), 101);
    // Tab does not stop at the description box.
    EXPECT_FALSE(form.eDescription->focusPolicy() & Qt::TabFocus);
    EXPECT_GE(form.width(), 450);
    EXPECT_GE(form.height(), 350);
    // Disabled buttons do nothing.
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 0);
}

TEST(ViewerWindow, CommandLineOpensTheReportAndSetsVariablesBeforeTheGridShows)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    // The list is passed as the command line; "Customer = 42" is applied before the window and its
    // grid are shown.
    TMainForm& form = rig.Start({file, QStringLiteral("Customer = 42")});
    ASSERT_NE(form.Report(), nullptr);
    EXPECT_TRUE(rig.Messages().Messages().empty());
    EXPECT_EQ(VariableText(form.Report(), "Customer"), QStringLiteral("42"));
    EXPECT_EQ(form.lblFile->text(), QDir::toNativeSeparators(file));
    EXPECT_EQ(form.eDescription->toPlainText(), QStringLiteral("Customer summary on two pages"));
    EXPECT_EQ(form.Report()->ReportName(), QStringLiteral("customers.lm"));
    // Opening a report makes the report's folder the current directory.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(file).absolutePath());
    EXPECT_EQ(LastLumariReport(), form.Report());
    // The viewer adds an internal ReportFile variable that holds the full path. It is not
    // prompted, which is why the grid below has one row, not two.
    TvxrVariable* reportFile = form.Report()->Variables()->FindVariable(QStringLiteral("ReportFile"));
    ASSERT_NE(reportFile, nullptr);
    EXPECT_TRUE(reportFile->Internal);
    EXPECT_FALSE(reportFile->Prompt());
    EXPECT_EQ(reportFile->StoredValue().toString(), file);
    // The grid lists the prompted variable only, with the value from the line.
    ASSERT_TRUE(form.InputFrame()->isVisible());
    ASSERT_EQ(form.InputFrame()->RowCount(), 1);
    EXPECT_EQ(form.InputFrame()->GridModel()->CellText(0, 1), QStringLiteral("42"));
    EXPECT_TRUE(form.acPreview->isEnabled());
    EXPECT_TRUE(form.acPrint->isEnabled());
    // Not opened with Open: no cell is being edited.
    EXPECT_EQ(form.InputFrame()->EditingRow(), -1);
}

TEST(ViewerWindow, PPreviewsAndEndsTheProgram)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    QString seen;
    int pages = 0;
    // The hook receives the report at preview time; the lambda copies the variable and the page
    // count while it has it.
    rig.OnPreview = [&](TvxrReport* report) {
        seen = VariableText(report, "Customer");
        pages = report->Printer()->PageCount();
    };
    // Start gets false here, and the preview is then awaited with the QTRY macros, which keep the
    // event loop running until the check holds or times out.
    TMainForm& form = rig.Start({file, QStringLiteral("Customer=Acme"), QStringLiteral("p")}, false);
    // The preview waits for the window to be on the screen; closing the
    // preview closes the window.
    QTRY_COMPARE(rig.Previews, 1);
    EXPECT_EQ(seen, QStringLiteral("Acme"));
    // PromptReport's layout gives two pages.
    EXPECT_EQ(pages, 2);
    QTRY_VERIFY(!form.isVisible());
    EXPECT_TRUE(rig.Messages().Messages().empty());
}

// Counts the paint events of the viewer's main window and its controls.
class TPaintCounter : public QObject
{
public:
    // Counts only paint events of widgets whose top-level window is a TMainForm, so other
    // top-level windows are left out.
    int Paints = 0;
    // Installed on the application, the filter sees the events of every object. The destructor
    // removes it, so nothing is counted after the test.
    TPaintCounter() { qApp->installEventFilter(this); }
    ~TPaintCounter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w && qobject_cast<TMainForm*>(w->window()))
                ++Paints;
        // Returning false lets every event go on to its widget unchanged.
        return false;
    }
};

// With P the window is painted before the report runs, so a long run does
// not leave an empty window on the screen.
TEST(ViewerWindow, WithPTheWindowIsPaintedBeforeTheReportRuns)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TPaintCounter counter;
    int paintsAtRun = -1;
    TMainForm& form = rig.Start({file, QStringLiteral("P")}, false);
    ASSERT_NE(form.Report(), nullptr);
    // OnBeginDoc fires when the printer starts the document, at the start of the run. The paint
    // count is taken at that point and must already be above zero.
    form.Report()->Printer()->OnBeginDoc = [&](TObject*) { paintsAtRun = counter.Paints; };
    QTRY_COMPARE(rig.Previews, 1);
    EXPECT_GT(paintsAtRun, 0);
}

// A report's script that writes a file outside the trusted locations (none
// by default) is stopped with a box that names the file; nothing is written.
TEST(ViewerWindow, AScriptWriteOutsideTheTrustedLocationsIsSaidAndWritesNothing)
{
    ViewerRig rig;
    const QString target = rig.File(QStringLiteral("written.txt"));
    QByteArray text = viewerfiles::PlainReport();
    // The last four bytes are the report's closing "end\n"; the code block is appended and a new
    // closing end is written after it.
    text.chop(4);   // "end\n"
    // The script creates a string list and saves it to target, a path in the rig's folder that is
    // not among the trusted locations.
    text += "  Code.Strings = (\n    'var L: TStringList;'\n    'begin'\n    '  L := TStringList.Create;'\n"
            "    '  L.Add('#39'echo pwned'#39');'\n    '  L.SaveToFile('#39'"
            + target.toUtf8() + "'#39');'\n    'end.')\nend\n";
    const QString file = rig.Write(QStringLiteral("writes.lm"), text);
    // Lower-case p runs the report and so its script; the error is awaited because the run starts
    // only once the window is up.
    rig.Start({file, QStringLiteral("p")}, false);
    QTRY_VERIFY(!rig.Messages().Errors().isEmpty());
    EXPECT_TRUE(rig.Messages().Errors().join(u'\n').contains(QStringLiteral("Cannot write \"%1\"").arg(target)))
        << rig.Messages().Errors().join(u'\n').toStdString();
    // The file must not exist afterwards: the write was refused, not done and then reported.
    EXPECT_FALSE(QFile::exists(target));
}

TEST(ViewerWindow, AnUnknownCommandLineVariableIsReportedAndNothingRuns)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Nobody = 1"), QStringLiteral("Can't find variable with name Nobody.")},
        {QStringLiteral("=5"), QStringLiteral("Can't find variable with name .")},
    };
    // Each parameter gets its own rig, so the message log holds only this start's errors.
    for (const auto& [parameter, message] : cases) {
        SCOPED_TRACE(parameter.toStdString());
        ViewerRig rig;
        const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
        TMainForm& form = rig.Start({file, parameter, QStringLiteral("P")});
        // qWait gives a queued P preview time to run; none must run, since the variable failed.
        QTest::qWait(50);
        // Exactly one error, the unknown name, and the window stays open.
        EXPECT_EQ(rig.Messages().Errors(), QStringList {message});
        EXPECT_EQ(rig.Previews, 0);
        EXPECT_TRUE(form.isVisible());
        // The report itself is open.
        EXPECT_EQ(form.lblFile->text(), QDir::toNativeSeparators(file));
    }
}

TEST(ViewerWindow, ValueTypedIntoTheGridReachesThePreview)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start();
    // AnswerFileName sets the path that the next open dialog returns; Ctrl+O then opens it the way
    // a user would.
    rig.Dialogs().AnswerFileName(file);
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    // The open dialog was asked for exactly once, with the report filter in "caption|pattern" form
    // and lm as the default extension.
    ASSERT_EQ(rig.Dialogs().Questions().size(), 1u);
    EXPECT_EQ(
        rig.Dialogs().Questions()[0].Options.Filter, QStringLiteral("Lumari Reports Files (*.lm)|*.lm"));
    EXPECT_EQ(rig.Dialogs().Questions()[0].Options.DefaultExt, QStringLiteral("lm"));
    // After Open the grid edits the first row at once.
    ASSERT_EQ(form.InputFrame()->EditingRow(), 0);
    QLineEdit* edit = GridEdit(form);
    ASSERT_NE(edit, nullptr);
    // Focus arrives through the event loop, so it is waited for before typing.
    QTRY_VERIFY(edit->hasFocus());
    // No Return is pressed: the value still being edited is what Preview hands to the report.
    QTest::keyClicks(edit, QStringLiteral("Acme"));
    QString seen;
    rig.OnPreview = [&](TvxrReport* report) { seen = VariableText(report, "Customer"); };
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 1);
    EXPECT_EQ(seen, QStringLiteral("Acme"));
    EXPECT_TRUE(rig.Messages().Messages().empty());
    // A second preview runs the report again.
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    // Each Preview runs the report again rather than reusing the last result.
    EXPECT_EQ(rig.Previews, 2);
}

// Return on the grid's last value ends the edit: the cell shows the typed
// value and the edit closes; Return on the grid edits the value again.
TEST(ViewerWindow, ReturnOnTheLastValueEndsTheEdit)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    QTableView* tree = form.InputFrame()->Tree();
    const QRect cell = tree->visualRect(tree->model()->index(0, 1));
    // A click on the value column of the first row opens the grid's shared cell edit.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    QLineEdit* edit = GridEdit(form);
    ASSERT_NE(edit, nullptr);
    QTRY_VERIFY(edit->hasFocus());
    // Selecting everything first makes the typed text replace the old value rather than add to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Acme"));
    // The report has one prompted variable, so its row is the last. Return there ends the edit:
    // EditingRow drops to -1 and the cell keeps Acme.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form.InputFrame()->EditingRow(), -1);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(form.InputFrame()->GridModel()->CellText(0, 1), QStringLiteral("Acme"));
    // Return sent to the table starts editing row 0 again.
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(form.InputFrame()->EditingRow(), 0);
    EXPECT_TRUE(rig.Messages().Messages().empty());
}

// Esc in a value being typed takes the typing back: the value shown before
// the edit stays, and the report gets it.
TEST(ViewerWindow, EscInTheGridTakesBackWhatWasTyped)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({file});
    QTableView* tree = form.InputFrame()->Tree();
    const QRect cell = tree->visualRect(tree->model()->index(0, 1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    QLineEdit* edit = GridEdit(form);
    ASSERT_NE(edit, nullptr);
    QTRY_VERIFY(edit->hasFocus());
    // Nothing is selected, so the keys land after the current value; endsWith allows for the text
    // already there.
    QTest::keyClicks(edit, QStringLiteral("Typo"));
    ASSERT_TRUE(edit->text().endsWith(QStringLiteral("Typo")));
    // Escape goes to the edit, then to whichever widget has focus afterwards. After both, the edit
    // shows Nobody, the value it had before the typing.
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("Nobody"));
    QString seen;
    rig.OnPreview = [&](TvxrReport* report) { seen = VariableText(report, "Customer"); };
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 1);
    // The report gets the restored value, not the typo.
    EXPECT_EQ(seen, QStringLiteral("Nobody"));
    EXPECT_TRUE(rig.Messages().Messages().empty());
}

TEST(ViewerWindow, AReportWithoutPromptsShowsNeitherGridNorFormAndPreviewsAtOnce)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("plain.lm"), viewerfiles::PlainReport());
    TMainForm& form = rig.Start();
    rig.Dialogs().AnswerFileName(file);
    // The Open button goes through the same dialog answer as Ctrl+O.
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    ASSERT_NE(form.Report(), nullptr);
    EXPECT_FALSE(form.InputFrame()->isVisible());
    EXPECT_EQ(form.InputFormHost(), nullptr);
    EXPECT_EQ(form.eDescription->toPlainText(), QStringLiteral("Nothing to ask"));
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 1);
    // The rig's runner showed nothing, so no form or question came up before the preview.
    EXPECT_TRUE(rig.Runner().Shown().isEmpty());
    EXPECT_TRUE(rig.Messages().Messages().empty());
}

TEST(ViewerWindow, TheDesignedFormSitsAtTheTopLeftAndSizesTheWindow)
{
    ViewerRig rig;
    const QString file = rig.Write(QStringLiteral("form.lm"), viewerfiles::FormReport());
    TMainForm& form = rig.Start({file});
    QWidget* host = form.InputFormHost();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(form.InputFrame()->isVisible());
    // The form host sits in Panel4 at its origin. The window is sized around it: 560 wide, and
    // tall enough for Panel4's top plus 330.
    EXPECT_EQ(host->parentWidget(), form.Panel4);
    EXPECT_EQ(host->pos(), QPoint(0, 0));
    EXPECT_EQ(form.width(), 560);
    EXPECT_EQ(form.height(), form.Panel4->mapTo(&form, QPoint(0, 0)).y() + 330);
    // The form's controls show the variable's value.
    auto* edit = host->findChild<QLineEdit*>(QStringLiteral("lmEdit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Initial"));
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(100, 20));

    // Drawn: the form's colour from the panel's top-left corner on.
    const QImage shot = form.Panel4->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::cyan));
    EXPECT_EQ(shot.pixelColor(40, 60), QColor(Qt::cyan));
    EXPECT_NE(shot.pixelColor(edit->x() + 20, edit->y() + 10), QColor(Qt::cyan));

    // A value typed into the form reaches the run.
    QString seen;
    rig.OnPreview = [&](TvxrReport* report) { seen = VariableText(report, "Customer"); };
    // The click gives the edit focus before its text is replaced, as a user would.
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Beta"));
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Previews, 1);
    EXPECT_EQ(seen, QStringLiteral("Beta"));
}

TEST(ViewerWindow, OpeningAnotherReportReplacesFormAndGrid)
{
    ViewerRig rig;
    const QString withForm = rig.Write(QStringLiteral("form.lm"), viewerfiles::FormReport());
    const QString withGrid = rig.Write(QStringLiteral("grid.lm"), viewerfiles::PromptReport());
    TMainForm& form = rig.Start({withForm});
    ASSERT_NE(form.InputFormHost(), nullptr);
    // QPointer becomes null when its widget is deleted, so the check below shows the old form host
    // was destroyed, not just hidden.
    QPointer<QWidget> oldHost = form.InputFormHost();
    rig.Dialogs().AnswerFileName(withGrid);
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    EXPECT_TRUE(oldHost.isNull());
    EXPECT_EQ(form.InputForm(), nullptr);
    EXPECT_TRUE(form.InputFrame()->isVisible());
    // The grid report fills the grid with its single prompted row.
    EXPECT_EQ(form.InputFrame()->RowCount(), 1);

    // Back to the form: the grid is hidden and emptied.
    rig.Dialogs().AnswerFileName(withForm);
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    EXPECT_NE(form.InputFormHost(), nullptr);
    EXPECT_FALSE(form.InputFrame()->isVisible());
    // RowCount 0 shows the grid rows were cleared, not just hidden, when the form report replaced
    // them.
    EXPECT_EQ(form.InputFrame()->RowCount(), 0);
    // Cancelling the dialog keeps what is open.
    TLumariReport* open = form.Report();
    // A cancelled dialog leaves the same report object open.
    rig.Dialogs().AnswerCancel();
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    EXPECT_EQ(form.Report(), open);
}

TEST(ViewerWindow, AFailedOpenLeavesTheViewerAsItWas)
{
    ViewerRig rig;
    const QString good = rig.Write(QStringLiteral("customers.lm"), viewerfiles::PromptReport());
    QDir().mkpath(rig.File(QStringLiteral("elsewhere")));
    struct TBad
    {
        QString Path;
        QString Named; // what the error box must name
    };
    // Four ways an open fails: a missing file, plain text, a file whose top object is not a
    // report, and a report cut after 200 bytes. The error box must name the file in each case.
    const std::vector<TBad> bad = {
        {rig.File(QStringLiteral("elsewhere/missing.lm")), QStringLiteral("missing.lm")},
        {rig.Write(QStringLiteral("elsewhere/text.lm"), "just some words\n"), QStringLiteral("text.lm")},
        {rig.Write(QStringLiteral("elsewhere/label.lm"), "object Label1: TvxrLabel\n  Caption = 'x'\nend\n"),
            QStringLiteral("label.lm")},
        {rig.Write(QStringLiteral("elsewhere/cut.lm"), viewerfiles::PromptReport().left(200)),
            QStringLiteral("cut.lm")},
    };
    TMainForm& form = rig.Start({good, QStringLiteral("Customer=Kept")});
    TLumariReport* report = form.Report();
    // The current folder is read after the good open, to show that a failed open in "elsewhere"
    // does not move it.
    const QString folder = QDir::currentPath();
    for (const TBad& b : bad) {
        SCOPED_TRACE(b.Path.toStdString());
        const size_t before = rig.Messages().Messages().size();
        rig.Dialogs().AnswerFileName(b.Path);
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
        // Each failed open adds exactly one message.
        ASSERT_EQ(rig.Messages().Messages().size(), before + 1);
        EXPECT_TRUE(rig.Messages().Messages().back().Text.contains(b.Named))
            << rig.Messages().Messages().back().Text.toStdString();
        // Report, label, description, grid and actions all still belong to the report that was
        // open before.
        EXPECT_EQ(form.Report(), report);
        EXPECT_EQ(LastLumariReport(), report);
        EXPECT_EQ(form.lblFile->text(), QDir::toNativeSeparators(good));
        EXPECT_EQ(form.eDescription->toPlainText(), QStringLiteral("Customer summary on two pages"));
        EXPECT_TRUE(form.InputFrame()->isVisible());
        EXPECT_EQ(form.InputFrame()->RowCount(), 1);
        EXPECT_TRUE(form.acPreview->isEnabled());
        EXPECT_EQ(QDir::currentPath(), folder);
    }
    // The kept report still runs with its value.
    QString seen;
    // The value set on the command line at start is still the one the run gets.
    rig.OnPreview = [&](TvxrReport* r) { seen = VariableText(r, "Customer"); };
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(seen, QStringLiteral("Kept"));
}

TEST(ViewerWindow, AFailedFirstOpenLeavesTheWindowEmpty)
{
    ViewerRig rig;
    TMainForm& form = rig.Start();
    rig.Dialogs().AnswerFileName(rig.Write(QStringLiteral("text.lm"), "no report\n"));
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    // With nothing open before, a failed open leaves no report, no LastLumariReport and Preview
    // off.
    EXPECT_EQ(rig.Messages().Errors().size(), 1);
    EXPECT_EQ(form.Report(), nullptr);
    EXPECT_EQ(LastLumariReport(), nullptr);
    EXPECT_TRUE(form.lblFile->text().isEmpty());
    EXPECT_FALSE(form.acPreview->isEnabled());
}

TEST(ViewerWindow, AReportNamedOnTheCommandLineThatIsNotThereIsSaid)
{
    ViewerRig rig;
    const QString missing = rig.File(QStringLiteral("gone.lm"));
    TMainForm& form = rig.Start({missing, QStringLiteral("P")});
    QTest::qWait(10); // a queued preview would run now
    const QStringList errors = rig.Messages().Errors();
    ASSERT_EQ(errors.size(), 1);
    // startsWith allows more text after the first sentence of the message.
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("Cannot open the report %1.").arg(QDir::toNativeSeparators(missing))));
    EXPECT_EQ(form.Report(), nullptr);
    EXPECT_EQ(rig.Previews, 0);
    // The window stays on the screen even though the report named at start could not be opened.
    EXPECT_TRUE(form.isVisible());
}

TEST(ViewerWindow, SettingsAreWrittenOnCloseAndPlacementComesBack)
{
    ViewerRig rig;
    {
        // The first window is used only inside this block, so its reference is not touched after
        // the window is closed.
        TMainForm& form = rig.Start();
        form.move(120, 90);
        form.resize(700, 500);
        // The user picks the first printer with the keyboard.
        form.ePrinter->setFocus();
        // With the printer box focused, Up moves to the first entry of the rig's printer list.
        QTest::keyClick(form.ePrinter, Qt::Key_Up);
        EXPECT_EQ(form.ePrinter->currentText(), QStringLiteral("First"));
        // Exit closes the window, and the settings are written on close.
        form.acExit->trigger();
        EXPECT_FALSE(form.isVisible());
    }
    // The printer is stored in the user's ini and the placement in the program's ini.
    EXPECT_EQ(
        IniReadString(ViewerRig::UserIni(), QStringLiteral("Settings"), QStringLiteral("Printer"), QString()),
        QStringLiteral("First"));
    const QString placement = IniReadString(
        ViewerRig::ProgramIni(), QStringLiteral("FormPlacement"), QStringLiteral("MainForm"), QString());
    // The placement is five parts split at '|'. Parts 2 and 0 differ by the 700 width set above,
    // and part 4 is "0" here.
    const QStringList parts = placement.split(u'|');
    ASSERT_EQ(parts.size(), 5) << placement.toStdString();
    EXPECT_EQ(parts[2].toInt() - parts[0].toInt(), 700);
    EXPECT_EQ(parts[4], QStringLiteral("0"));

    // Close ends the first window so that Start makes a new one, which reads both files back.
    rig.Close();
    TMainForm& again = rig.Start();
    EXPECT_EQ(again.size(), QSize(700, 500));
    EXPECT_EQ(again.ePrinter->currentText(), QStringLiteral("First"));
}

TEST(ViewerWindow, AboutShowsTheViewersTitleAndLink)
{
    ViewerRig rig;
    TMainForm& form = rig.Start();
    bool shown = false;
    // Expect registers a handler that the runner calls when a TAboutForm is shown. Escape closes
    // the box, so trigger returns after the checks.
    rig.Runner().Expect<TAboutForm>([&](TAboutForm& about) {
        shown = true;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Lumari Reports Viewer"));
        EXPECT_TRUE(about.lblLink()->text().contains(QStringLiteral("Lumari Reports on the web")));
        QTest::keyClick(&about, Qt::Key_Escape);
    });
    form.acAbout->trigger();
    // The flag shows the about box really came up; without it, an unshown box would pass silently.
    EXPECT_TRUE(shown);
}

} // namespace

namespace {

// The sample reports: the orders report asks in the grid, its variant in
// its own form; both open without a message.
TEST(ViewerWindow, TheSampleReportsOpenWithGridAndForm)
{
    ViewerRig rig;
    TMainForm& form = rig.Start();
    // LM_SOURCE_DIR names the source tree, so the shipped samples themselves are opened, not
    // copies.
    rig.Dialogs().AnswerFileName(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders.lm"));
    form.acOpen->trigger();
    ASSERT_NE(form.Report(), nullptr);
    EXPECT_TRUE(form.InputFrame()->isVisible());
    ASSERT_EQ(form.InputFrame()->RowCount(), 1);
    // Column 0 holds the variable's name, and MinQuantity is the sample's one prompted variable.
    EXPECT_EQ(form.InputFrame()->GridModel()->CellText(0, 0), QStringLiteral("MinQuantity"));

    rig.Dialogs().AnswerFileName(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders_form.lm"));
    form.acOpen->trigger();
    ASSERT_NE(form.InputFormHost(), nullptr);
    EXPECT_NE(form.InputFormHost()->findChild<QLineEdit*>(QStringLiteral("lmEdit1")), nullptr);
    // The form variant sizes the window to 520 wide.
    EXPECT_EQ(form.width(), 520);
    EXPECT_TRUE(rig.Messages().Messages().empty());
}

// The orders sample without its database, with a second query on it: the
// first query that cannot open is said once and nothing runs.
// A text edit of the designed form bound to a number: a text the number
// cannot read is refused on that edit before any query runs, and the
// variable keeps its value.
TEST(ViewerWindow, ATextTheFormsVariableCannotReadIsRefusedOnItsEdit)
{
    ViewerRig rig;
    QFile sample(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders_form.lm"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray text = sample.readAll();
    ASSERT_TRUE(text.contains("InputType = itInteger"));
    // The edit's input type is switched from integer to string, so the edit lets letters through
    // and the refusal must come from the variable's own type.
    text.replace("InputType = itInteger", "InputType = itString");
    const QString file = rig.Write(QStringLiteral("orders_form.lm"), text);
    TMainForm& form = rig.Start({file});
    ASSERT_NE(form.InputFormHost(), nullptr);
    auto* edit = form.InputFormHost()->findChild<QLineEdit*>(QStringLiteral("lmEdit1"));
    ASSERT_NE(edit, nullptr);
    const QString before = VariableText(form.Report(), "MinQuantity");
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // Preview first moves the edit's text into MinQuantity. "abc" fails there: one error, no run,
    // focus back on the edit, and the old value kept.
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_EQ(rig.Messages().Errors(), QStringList{QStringLiteral("Insert integer to variable MinQuantity.")});
    EXPECT_EQ(rig.Previews, 0);
    EXPECT_EQ(form.focusWidget(), edit);
    EXPECT_EQ(VariableText(form.Report(), "MinQuantity"), before);
}

TEST(ViewerWindow, AQueryThatCannotOpenIsSaidOnceAndStopsTheRun)
{
    ViewerRig rig;
    QFile sample(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders.lm"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray text = sample.readAll();
    // The sample uses CRLF line ends, so the Queries header is matched with them and the added
    // query is written with them.
    const QByteArray queries = "  Queries = <\r\n";
    ASSERT_TRUE(text.contains(queries));
    QByteArray withCust = queries;
    // Cust opens sample.db in the report's folder, which the rig's folder does not contain, so the
    // query cannot open.
    withCust += "    item\r\n      Name = 'Cust'\r\n      ConnectionType = 'TConnectionSQLite'\r\n"
                "      Connection.DatabaseName = '%ReportFolder%\\sample.db'\r\n"
                "      SQL.Strings = (\r\n        'select * from customers')\r\n    end\r\n";
    text.replace(queries, withCust);
    const QString file = rig.Write(QStringLiteral("orders.lm"), text);
    TMainForm& form = rig.Start({file});
    ASSERT_NE(form.Report(), nullptr);
    qsizetype before = 0;
    // Preview and Print are tried in turn. before counts the errors already seen, so each button
    // is checked for its own single error.
    for (QToolButton* button : {form.btnPreview, form.btnPrint}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QTest::mouseClick(button, Qt::LeftButton);
        const QStringList errors = rig.Messages().Errors().mid(before);
        before += errors.size();
        ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Can't open dataset Cust\r\n"))) << errors[0].toStdString();
    }
    EXPECT_EQ(rig.Previews, 0);
    // Print recorded no job either.
    EXPECT_TRUE(rig.Recorder()->Jobs().empty());
}

// The grid's columns fill its viewport: no horizontal scroll bar at the
// window's first size nor at its narrowest (the strip under the window in a
// desktop is the window manager's resize handle, not part of the window).
TEST(ViewerWindow, TheGridsColumnsFitTheWindowWithoutAHorizontalScrollBar)
{
    ViewerRig rig;
    TMainForm& form = rig.Start();
    rig.Dialogs().AnswerFileName(QStringLiteral(LM_SOURCE_DIR "/examples/orders/orders.lm"));
    form.acOpen->trigger();
    ASSERT_TRUE(form.InputFrame()->isVisible());
    QTableView* grid = form.InputFrame()->Tree();
    const auto expectFits = [&](const char* when) {
        QCoreApplication::processEvents();
        SCOPED_TRACE(when);
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        // The grid takes the whole panel: nothing is left below it.
        EXPECT_EQ(grid->geometry(), form.InputFrame()->rect());
        EXPECT_EQ(grid->viewport()->height(), grid->height() - 2 * grid->frameWidth() - 24);
    };
    EXPECT_EQ(form.size(), QSize(605, 448));
    expectFits("first size");
    form.resize(1, form.height());
    expectFits("narrowest");
    form.resize(605, 448);
    expectFits("back to the first size");
}

} // namespace

namespace {
// Counts the paint events a widget gets.
class TWindowPaints : public QObject
{
public:
    // The count is held by reference, so the test reads it directly; Qt removes the filter when
    // this object is destroyed.
    TWindowPaints(QWidget* widget, int& count) : FCount(count) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++FCount;
        // Returning false leaves every event to the widget.
        return false;
    }

private:
    int& FCount;
};

// A report of one page per row of a query that counts to 200000.
QByteArray ManyPagesReport(const QString& database)
{
    // The query counts to 200000 with a recursive CTE and reads no table, so an empty SQLite file
    // is enough. Each row fills a loop band with BreakPage set, which gives one page per row.
    return QByteArray(R"(object Report: TLumariReport
  Variables = <>
  Queries = <
    item
      Name = 'Rows'
      ConnectionType = 'TConnectionSQLite'
      Connection.DatabaseName = ')")
        + database.toUtf8() + R"('
      SQL.Strings = (
        'with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000) select i from n')
    end>
  Page.Strings = (
    'object Form1: TForm'
    '  object vxrPage1: TvxrPage'
    '    PageSettings.PageSize = psA4'
    '    object Rows: TvxrBand'
    '      MMHeight = 100'
    '      BandType = btLoop'
    '      Dataset = ''Rows'''
    '      BreakPage = True'
    '      object Row: TvxrLabel'
    '        MMLeft = 0'
    '        MMTop = 0'
    '        MMWidth = 800'
    '        MMHeight = 60'
    '        Caption = ''A row'''
    '      end'
    '    end'
    '  end'
    'end')
end
)";
}
} // namespace

// A long run shows its pages as they come, in a window that answers while
// the run goes on; its Cancel ends the run without a word and without a
// preview, and the next Preview runs again.
TEST(ViewerWindow, ALongRunShowsItsPagesAndCancelEndsIt)
{
    ViewerRig rig;
    const QString database = rig.File(QStringLiteral("empty.db"));
    // The file is created and closed at once; the return value of open is not checked.
    QFile(database).open(QIODevice::WriteOnly);   // an empty file is an empty database
    const QString file = rig.Write(QStringLiteral("long.lm"), ManyPagesReport(database));
    TMainForm& form = rig.Start({file});
    QString shown;
    int paints = 0, paintsAsked = -1;
    bool repainted = false;
    // Counts paints of the main window itself, not of the progress dialog.
    TWindowPaints counter(&form, paints);
    // A 20 ms timer polls from inside the run's event loop. It waits for the progress dialog to
    // show a page number, then asks for a repaint, and presses Cancel once that repaint has
    // arrived.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = form.findChild<QDialog*>(QStringLiteral("RunProgress"));
        if (!progress || !progress->isVisible())
            return;
        auto* pages = progress->findChild<QLabel*>(QStringLiteral("lblPages"));
        if (!pages || !pages->text().startsWith(QStringLiteral("Page ")))
            return;
        // The main window paints again while the run goes on.
        if (paintsAsked < 0) {
            paintsAsked = paints;
            form.update();
            return;
        }
        // No paint since update was called yet, so the timer tries again on its next tick.
        if (paints == paintsAsked)
            return;
        repainted = true;
        shown = pages->text();
        watch.stop();
        // Cancel is pressed from the timer while the click on Preview below has not yet returned.
        QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    watch.start();
    // This click returns only after the run has ended, here through Cancel.
    QTest::mouseClick(form.btnPreview, Qt::LeftButton);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Page "))) << shown.toStdString();
    // The page number follows the five characters of "Page " and lies strictly between 0 and
    // 200000, so the run was stopped partway.
    EXPECT_GT(shown.mid(5).toInt(), 0);
    EXPECT_LT(shown.mid(5).toInt(), 200000);
    EXPECT_TRUE(repainted);
    EXPECT_EQ(rig.Previews, 0);
    EXPECT_TRUE(rig.Messages().Messages().empty());
    // After Cancel the document is closed and the progress dialog is deleted, not just hidden.
    EXPECT_FALSE(form.Report()->IsDocumentOpen());
    EXPECT_EQ(form.findChild<QDialog*>(QStringLiteral("RunProgress")), nullptr);
}
