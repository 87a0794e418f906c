// "Input Form Designer" as an author uses it: the report's input form comes
// in (only the input controls), the palette places controls with the mouse,
// Save writes the form back into InputForm, the save question guards close
// and New, the clipboard keys follow the focus, and the widths of the
// property list are kept in the per-user ini.

#include "designer/inputform/DesignerForm.h"

#include "data/report/LumariReport.h"
#include "engine/datasets/Variables.h"
#include "designer/formdesign/Designer2.h"
#include "designer/surface/DesignSurface.h"
#include "designer/surface/ReportDesigner.h"
#include "engine/base/FileUtils.h"
#include "platform/classes/Strings.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/inputform/FormBridge.h"
#include "ui/inputform/InputControls.h"
#include "ui/propeditors/PropList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stored input form used by several tests: Form1 with its outer geometry and caption, an edit
// bound to the Customer variable, and a nested TForm, a class the reader refuses, holding another
// edit.
const char* const kStoredForm = R"(object Form1: TForm
  Left = 4
  Top = 50
  Width = 420
  Height = 300
  Caption = 'Customer'
  object lmEdit1: TlmEdit
    Left = 16
    Top = 24
    Width = 121
    Height = 21
    Variable = 'Customer'
  end
  object Inner: TForm
    object lmEdit5: TlmEdit
    end
  end
end
)";

// Each test gets its own temporary home, a report, and a report designer whose grid of 8 and
// snapping the designer window takes over.
class DesignerFormTest : public ::testing::Test
{
protected:
    DesignerFormTest()
    {
        // XDG_CONFIG_HOME points into the temporary directory, so the per-user settings ini is
        // written and read there; FHome is declared first and so exists before this runs.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome.filePath(QStringLiteral("config"))));
        FReportDesigner = std::make_unique<TvxrReportDesigner>(nullptr);
        FReportDesigner->SetGridX(8);
        FReportDesigner->SetSnapToGrid(true);
    }
    // Unsetting the variable keeps later code from using the temporary home, which is removed with
    // FHome.
    ~DesignerFormTest() override { qunsetenv("XDG_CONFIG_HOME"); }

    // The window over the report, shown (as the designer's action does,
    // without waiting for it).
    std::unique_ptr<TDesignerForm> Open(const QString& stored = QString())
    {
        // An empty string leaves the report's InputForm as it is, so a test can open on a blank
        // form.
        if (!stored.isEmpty())
            FReport.InputForm()->SetText(stored);
        auto form = std::make_unique<TDesignerForm>();
        form->SetReport(&FReport);
        form->SetReportDesigner(FReportDesigner.get());
        form->show();
        // Pending events are run once after showing, so the window's first events are handled
        // before the test sends input.
        QCoreApplication::processEvents();
        return form;
    }
    // Places a control of the palette button by a drag on the designed form.
    static void Place(TDesignerForm& form, const QString& button, QPoint from, QPoint to)
    {
        // Triggering the palette button sets the class to create; the press, a move to the
        // midpoint, a move to the end and the release then drag out its rectangle on the form
        // host.
        form.PaletteAction(button)->trigger();
        QWidget* host = form.FormHost();
        QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(host, (from + to) / 2);
        QTest::mouseMove(host, to);
        QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, to);
    }

    QTemporaryDir FHome;
    // FMessages records message boxes and gives them scripted answers, so no box waits for a user.
    lm::test::TScriptedMessages FMessages;
    TLumariReport FReport{nullptr};
    std::unique_ptr<TvxrReportDesigner> FReportDesigner;
};

TEST_F(DesignerFormTest, LoadsOnlyInputControlsPlacesWithThePaletteAndSavesBack)
{
    auto form = Open(QString::fromLatin1(kStoredForm));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Input Form Designer"));
    TForm* designed = form->DesignedForm();
    ASSERT_NE(designed->FindComponent(QStringLiteral("lmEdit1")), nullptr);
    // The nested TForm is refused while reading, and so is the edit it holds, yet no error box is
    // shown.
    EXPECT_EQ(designed->FindComponent(QStringLiteral("Inner")), nullptr) << "a refused class is skipped";
    EXPECT_EQ(designed->FindComponent(QStringLiteral("lmEdit5")), nullptr);
    EXPECT_TRUE(FMessages.Messages().empty()) << "reader errors are not shown";
    // The stored 420 by 300 at (4,50) becomes the outer frame of the form window.
    EXPECT_EQ(form->FormWindow()->geometry(), QRect(4, 50, 420, 300)) << "the stored size is the outer size";
    EXPECT_EQ(form->Designer()->GridX(), 8);
    EXPECT_TRUE(form->Designer()->SnapToGrid());
    EXPECT_FALSE(form->acUndo->isEnabled());
    EXPECT_FALSE(form->Changed());

    // The CheckBox button places a check box, and the palette is back in
    // select mode afterwards.
    Place(*form, QStringLiteral("btnTlmCheckBox"), {21, 81}, {131, 101});
    TControl* box = ObjectCast<TControl>(designed->FindComponent(QStringLiteral("lmCheckBox1")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->BoundsRect(), QRect(16, 80, 112, 16));
    EXPECT_TRUE(form->PaletteAction(QStringLiteral("btnSelect"))->isChecked());
    EXPECT_TRUE(form->Designer()->CreateClass().isEmpty());
    EXPECT_TRUE(form->Changed());
    // The components box now lists the form and its two controls.
    EXPECT_EQ(form->eComponents()->count(), 3);

    // Clearing the report designer's modified flag first shows that Save sets it again.
    FReportDesigner->SetModified(false);
    form->acSave->trigger();
    EXPECT_FALSE(form->Changed());
    EXPECT_TRUE(FReportDesigner->IsModified());
    const QString text = FReport.InputForm()->Text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("object Form1: TForm"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("object lmCheckBox1: TlmCheckBox")));
    EXPECT_FALSE(text.contains(QStringLiteral("Inner")));

    // What was saved reads back as the same controls and bindings.
    std::unique_ptr<TForm> read(CreateInputForm(nullptr, &FReport));
    ASSERT_NE(read, nullptr);
    auto* edit = ObjectCast<TlmEdit>(read->FindComponent(QStringLiteral("lmEdit1")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Variable(), QStringLiteral("Customer"));
    EXPECT_EQ(edit->BoundsRect(), QRect(16, 24, 121, 21));
    ASSERT_NE(read->FindComponent(QStringLiteral("lmCheckBox1")), nullptr);
    EXPECT_EQ(ObjectCast<TControl>(read->FindComponent(QStringLiteral("lmCheckBox1")))->BoundsRect(), box->BoundsRect());
    EXPECT_EQ(read->ControlCount(), 2);

    // Saved, the window closes without asking.
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(FMessages.Messages().empty());
}

TEST_F(DesignerFormTest, NewCaptionedControlsShowTheirNamesAndBindingsPickFromTheReport)
{
    // The report's variables and queries are filled before opening, so the property drop-downs of
    // a new edit can list them.
    for (const char* name : {"Customer", "Region"})
        FReport.Variables()->Add()->SetName(QString::fromLatin1(name));
    FReport.Queries()->Add()->SetName(QStringLiteral("Customers"));
    auto form = Open();
    TForm* designed = form->DesignedForm();

    const struct
    {
        const char* button;
        const char* name;
        QPoint from, to;
    } placed[] = {
        {"btnTlmLabel", "lmLabel1", {20, 20}, {80, 40}},
        {"btnTlmCheckBox", "lmCheckBox1", {20, 60}, {120, 80}},
        {"btnTlmPanel", "lmPanel1", {20, 100}, {200, 180}},
    };
    for (const auto& p : placed) {
        Place(*form, QString::fromLatin1(p.button), p.from, p.to);
        auto* control = ObjectCast<TControl>(designed->FindComponent(QString::fromLatin1(p.name)));
        ASSERT_NE(control, nullptr) << p.name;
        // Each newly placed captioned control takes its own name as its caption.
        EXPECT_EQ(control->Caption(), QString::fromLatin1(p.name));
    }

    // Variable and LookupTable of a new edit drop down the report's
    // variables and queries.
    Place(*form, QStringLiteral("btnTlmEdit"), {220, 20}, {340, 40});
    ASSERT_NE(designed->FindComponent(QStringLiteral("lmEdit1")), nullptr);
    TvxPropList* list = form->PropList();
    const struct
    {
        const char* row;
        QStringList values;
    } picks[] = {
        {"Variable", {"Customer", "Region"}},
        {"LookupTable", {"Customers"}},
    };
    // For each row the list must show a drop-down button; its value list holds the report's
    // variables for Variable and its queries for LookupTable, and Escape closes it before the next
    // row.
    for (const auto& p : picks) {
        ASSERT_TRUE(list->SelectRow(QString::fromLatin1(p.row))) << p.row;
        ASSERT_TRUE(list->DropDownButton()->isVisible()) << p.row;
        QTest::mouseClick(list->DropDownButton(), Qt::LeftButton);
        QListWidget* values = list->ValueList();
        ASSERT_NE(values, nullptr) << p.row;
        QStringList shown;
        for (int i = 0; i < values->count(); ++i)
            shown << values->item(i)->text();
        EXPECT_EQ(shown, p.values) << p.row;
        QTest::keyClick(values, Qt::Key_Escape);
    }
}

TEST_F(DesignerFormTest, ReadingAnInputFormCreatesOnlyTheInputControls)
{
    // Registers the input control classes before reading, with no designer window open here.
    RegisterInputControls();
    FReport.InputForm()->SetText(QString::fromLatin1(kStoredForm));
    std::unique_ptr<TForm> form(CreateInputForm(nullptr, &FReport));
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->FindComponent(QStringLiteral("lmEdit1")), nullptr);
    EXPECT_EQ(form->FindComponent(QStringLiteral("Inner")), nullptr);
    EXPECT_EQ(form->FindComponent(QStringLiteral("lmEdit5")), nullptr) << "nor what a refused object holds";
    // Only lmEdit1 is created: the refused TForm and everything inside it are skipped, leaving a
    // single component.
    EXPECT_EQ(form->ComponentCount(), 1);
}

TEST_F(DesignerFormTest, AFormEmptiedAndSavedLeavesNoInputForm)
{
    auto form = Open(QString::fromLatin1(kStoredForm));
    TComponent* edit = form->DesignedForm()->FindComponent(QStringLiteral("lmEdit1"));
    form->Designer()->SelectComponent(edit);
    // The host gets the focus so that acDelete acts on the designer's selection; the deletion then
    // waits for the event loop.
    form->FormHost()->setFocus();
    form->acDelete->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->DesignedForm()->ControlCount(), 0);
    EXPECT_EQ(form->eComponents()->count(), 1);
    EXPECT_EQ(form->Designer()->Selected(0), form->DesignedForm()) << "the form is selected after a deletion";
    form->acSave->trigger();
    // Saving a form with no controls leaves InputForm empty, with a count of 0.
    EXPECT_EQ(FReport.InputForm()->Count(), 0);
}

TEST_F(DesignerFormTest, TheSaveQuestionGuardsCloseAndNew)
{
    auto form = Open();
    Place(*form, QStringLiteral("btnTlmEdit"), {20, 20}, {100, 40});
    ASSERT_TRUE(form->Changed());

    // Answer sets the reply to the next question; Cancel on close keeps the window open, and the
    // question asked is whether to save.
    FMessages.Answer(mrCancel);
    form->reject();
    EXPECT_TRUE(form->isVisible()) << "Cancel keeps the window";
    ASSERT_EQ(FMessages.Messages().size(), 1u);
    EXPECT_EQ(FMessages.Messages()[0].Text, QStringLiteral("Form was changed. Save?"));

    FMessages.Answer(mrCancel);
    // Cancel on New keeps the designed form with its edit.
    form->acNew->trigger();
    EXPECT_NE(form->DesignedForm()->FindComponent(QStringLiteral("lmEdit1")), nullptr) << "Cancel keeps the form";

    // No discards the form without saving: the new one has no controls and is 500 by 500 at
    // (4,50), and the report's InputForm stays empty.
    FMessages.Answer(mrNo);
    form->acNew->trigger();
    EXPECT_EQ(form->DesignedForm()->ControlCount(), 0);
    EXPECT_EQ(form->DesignedForm()->BoundsRect(), QRect(4, 50, 500, 500));
    EXPECT_EQ(FReport.InputForm()->Count(), 0) << "No does not save";

    Place(*form, QStringLiteral("btnTlmLabel"), {20, 20}, {100, 40});
    // Yes saves before closing, so the new label reaches InputForm; four questions were asked in
    // all, one per close or New on a changed form.
    FMessages.Answer(mrYes);
    form->reject();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(FReport.InputForm()->Text().contains(QStringLiteral("object lmLabel1: TlmLabel")));
    EXPECT_EQ(FMessages.Messages().size(), 4u);
}

TEST_F(DesignerFormTest, ClipboardKeysFollowTheFocus)
{
    auto form = Open(QString::fromLatin1(kStoredForm));
    form->activateWindow();
    // Waits until the window is active before any key is sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TComponent* edit = form->DesignedForm()->FindComponent(QStringLiteral("lmEdit1"));
    // The click at (30,30) falls on lmEdit1, stored at (16,24) with size 121 by 21.
    QTest::mouseClick(form->FormHost(), Qt::LeftButton, Qt::NoModifier, {30, 30});
    ASSERT_EQ(form->Designer()->Selected(0), edit);

    // On the surface Ctrl+C copies the selected controls...
    QTest::keyClick(form->FormHost(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("object lmEdit1: TlmEdit")));

    // ...in the property list's editor it copies the editor's text.
    ASSERT_TRUE(form->PropList()->SelectRow(QStringLiteral("Variable")));
    // Opens the in-place editor of the Variable row, which holds the edit's binding Customer.
    form->PropList()->EditCurrent();
    QLineEdit* editor = form->PropList()->InplaceEdit();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Customer"));
    QApplication::clipboard()->clear();
    // With the editor still focused, acCopy copies the editor's text again rather than the
    // controls, and the form keeps its single control.
    form->acCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Customer"));
    EXPECT_EQ(form->DesignedForm()->ControlCount(), 1);
}

// A rubber band selects the controls it touches, as Shift+clicks would:
// arrows and Del act on them and the property list edits only them.
TEST_F(DesignerFormTest, ARubberBandSelectsTheControlsForKeysAndTheList)
{
    auto form = Open();
    Place(*form, QStringLiteral("btnTlmEdit"), {16, 16}, {120, 40});
    // A 2-pixel drag places the check box at the snapped (16,64) with its own size; the label at y
    // 300 lies outside the band that follows.
    Place(*form, QStringLiteral("btnTlmCheckBox"), {16, 64}, {18, 66});
    Place(*form, QStringLiteral("btnTlmLabel"), {16, 300}, {80, 320});
    TForm* designed = form->DesignedForm();
    auto* edit = ObjectCast<TControl>(designed->FindComponent(QStringLiteral("lmEdit1")));
    auto* check = ObjectCast<TControl>(designed->FindComponent(QStringLiteral("lmCheckBox1")));
    ASSERT_TRUE(edit && check);
    const QRect formBounds = designed->BoundsRect();
    const QRect editBounds = edit->BoundsRect(), checkBounds = check->BoundsRect();
    QWidget* host = form->FormHost();
    // The band from (8,8) to (200,100) touches the edit and the check box, which are selected in
    // that order, and the property list then shows only the controls' rows.
    const QPoint from(8, 8), to(200, 100);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(host, (from + to) / 2);
    QTest::mouseMove(host, to);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(form->Designer()->SelectionCount(), 2);
    EXPECT_EQ(form->Designer()->Selected(0), edit);
    EXPECT_EQ(form->Designer()->Selected(1), check);
    EXPECT_EQ(form->PropList()->FindRow(QStringLiteral("Caption")), nullptr) << "the form's own rows are not shown";
    EXPECT_NE(form->PropList()->FindRow(QStringLiteral("Left")), nullptr);

    // Ctrl+Right moves each selected control 1 pixel and leaves the form where it is.
    QTest::keyClick(host, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(designed->BoundsRect(), formBounds);
    EXPECT_EQ(edit->Left(), editBounds.left() + 1);
    EXPECT_EQ(check->Left(), checkBounds.left() + 1);
    // Del deletes here, unlike on the bare hook in the surface tests; the deletion waits for the
    // event loop, so two passes run before the checks.
    QTest::keyClick(host, Qt::Key_Delete);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(designed->FindComponent(QStringLiteral("lmEdit1")), nullptr);
    EXPECT_EQ(designed->FindComponent(QStringLiteral("lmCheckBox1")), nullptr);
    EXPECT_NE(designed->FindComponent(QStringLiteral("lmLabel1")), nullptr);
    EXPECT_EQ(designed->BoundsRect(), formBounds);
}

TEST_F(DesignerFormTest, TheListWidthsAreKeptAfterClose)
{
    // The ini path lies under FHome because the fixture redirected XDG_CONFIG_HOME.
    const QString ini = TDesignerForm::SettingsIniFileName();
    EXPECT_TRUE(ini.startsWith(FHome.path())) << ini.toStdString();
    {
        // The inner scope ends the first window after reject, so the ini is read only once that
        // window is closed and gone.
        auto form = Open();
        EXPECT_EQ(form->PropList()->Middle(), 100);
        form->PropList()->SetMiddle(90);
        form->reject();
    }
    // The column width 90 and the panel width are found in the Settings section, and a reopened
    // window takes both back from the ini.
    EXPECT_EQ(IniReadInteger(ini, QStringLiteral("Settings"), QStringLiteral("ObjInspColWidth"), -1), 90);
    const int width = IniReadInteger(ini, QStringLiteral("Settings"), QStringLiteral("ObjInspWidth"), -1);
    EXPECT_GE(width, 100);
    auto again = Open();
    EXPECT_EQ(again->PropList()->Middle(), 90);
    EXPECT_EQ(again->findChild<QWidget*>(QStringLiteral("pObjInsp"))->width(), width);
}

}   // namespace
