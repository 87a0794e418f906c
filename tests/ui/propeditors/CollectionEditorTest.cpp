// The collection editor window: one per component, adds, deletes and moves
// items with its buttons and keys, shows the clicked item in the inspector.

#include "tests/support/ScriptedWindows.h"
#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/CollectionEditor.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace lm::test {

// Fixture: Root owns Kinds1, whose Items collection starts with the captions A, B and C, and a
// recording designer logs each call the editor window makes on it.
class CollectionEditorTest : public ::testing::Test
{
protected:
    TComponent Root{nullptr};
    TKindsComponent* Kinds = nullptr;
    // Members are built in declaration order, so Designer gets an already constructed Root and is
    // destroyed before it.
    TRecordingDesigner Designer{&Root};

    void SetUp() override
    {
        Kinds = new TKindsComponent(&Root);
        Kinds->SetName("Kinds1");
        for (const char* caption : {"A", "B", "C"})
            static_cast<TTestItem*>(Kinds->Items->Add())->SetCaption(caption);
    }
    void TearDown() override
    {
        // Deleting a window may delete other top-level widgets (its popups).
        std::vector<QPointer<TCollectionEditorForm>> forms;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TCollectionEditorForm*>(w))
                forms.emplace_back(form);
        // A form deleted along with another one leaves its QPointer null, and deleting null does
        // nothing, so no form is deleted twice.
        for (const auto& form : forms)
            delete form.data();
    }

    // Opens the window through the Items property editor and finds it by its component; the
    // exposure wait runs only when a form was found, and a null return lets the caller's ASSERT
    // fail.
    TCollectionEditorForm* Open()
    {
        EditorFor(Kinds, "Items", &Designer)->Edit();
        TCollectionEditorForm* form = TCollectionEditorForm::FindFor(Kinds);
        if (form) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        }
        return form;
    }
    static QStringList Texts(const TCollectionEditorForm& form)
    {
        QStringList texts;
        for (int i = 0; i < form.ItemsList()->count(); ++i)
            texts << form.ItemsList()->item(i)->text();
        return texts;
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (int i = 0; i < Kinds->Items->Count(); ++i)
            captions << Kinds->Items->Items(i)->DisplayName();
        return captions;
    }
    // Clicks the toolbar button bound to the action, so the action runs through its widget;
    // ASSERT_TRUE returns early from this void helper when the action has no button.
    static void Click(TCollectionEditorForm& form, QAction* action)
    {
        QWidget* button = form.ToolBar()->widgetForAction(action);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks the centre of the row's rectangle on the viewport, which is the widget that receives
    // the list's mouse events.
    static void ClickRow(TCollectionEditorForm& form, int row)
    {
        QListWidget* list = form.ItemsList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
};

} // namespace lm::test

using namespace lm::test;

TEST_F(CollectionEditorTest, OpensOnceForAComponentAndListsItsItems)
{
    TCollectionEditorForm* form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Editing Kinds1.Items");
    EXPECT_EQ(Texts(*form), QStringList({"A", "B", "C"}));
    // Opening registers the window with the designer once; the second Edit below must not register
    // it again.
    EXPECT_EQ(Designer.CallsOf("AddEditorForm").size(), 1);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // Editing again brings the same window to the front.
    EditorFor(Kinds, "Items", &Designer)->Edit();
    int forms = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        forms += qobject_cast<TCollectionEditorForm*>(w) != nullptr;
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(Designer.CallsOf("AddEditorForm").size(), 1);
    // A screenshot is saved only when LM_SMOKE_SHOTS names a folder; otherwise nothing is written.
    if (const QString folder = qEnvironmentVariable("LM_SMOKE_SHOTS"); !folder.isEmpty())
        form->grab().save(folder + "/collection-editor.png");
}

TEST_F(CollectionEditorTest, AddDeleteAndTheKeysOfTheList)
{
    TCollectionEditorForm* form = Open();
    ASSERT_TRUE(form);
    Click(*form, form->AddAction());
    ASSERT_EQ(Kinds->Items->Count(), 4);
    EXPECT_EQ(Texts(*form).last(), Kinds->Items->Items(3)->DisplayName());
    EXPECT_EQ(form->ItemsList()->currentRow(), 3);
    // The Insert key on the list adds an item just as the Add button does, so the count reaches 5
    // and at least two modifications were reported.
    QTest::keyClick(form->ItemsList(), Qt::Key_Insert);
    EXPECT_EQ(Kinds->Items->Count(), 5);
    EXPECT_GE(Designer.ModifiedCount, 2);

    // Clicking row 1 shows item B in the inspector; the log is then cleared so only the calls made
    // by the delete are checked.
    ClickRow(*form, 1);
    EXPECT_EQ(Designer.CallsOf("ShowComponent").last(), "B");
    Designer.Calls.clear();
    QTest::keyClick(form->ItemsList(), Qt::Key_Delete);
    // The designer looks at the component before the item goes.
    EXPECT_EQ(Designer.Calls.mid(0, 2), QStringList({"ShowComponent Kinds1", "SelectComponent Kinds1"}));
    EXPECT_EQ(Captions().mid(0, 2), QStringList({"A", "C"}));
    EXPECT_EQ(Texts(*form), Captions());

    // Deletes from row 0 until the collection is empty; then Delete, Up and Down are disabled, and
    // one Add enables Delete again.
    while (Kinds->Items->Count() > 0) {
        form->ItemsList()->setCurrentRow(0);
        Click(*form, form->DeleteAction());
    }
    EXPECT_TRUE(Texts(*form).isEmpty());
    EXPECT_FALSE(form->DeleteAction()->isEnabled());
    EXPECT_FALSE(form->UpAction()->isEnabled());
    EXPECT_FALSE(form->DownAction()->isEnabled());
    Click(*form, form->AddAction());
    EXPECT_TRUE(form->DeleteAction()->isEnabled());
}

TEST_F(CollectionEditorTest, UpAndDownMoveTheItemAndStopAtTheEnds)
{
    TCollectionEditorForm* form = Open();
    ASSERT_TRUE(form);
    // Trace: Up on A in row 0 changes nothing; Down gives B,A,C with row 1 current; Down on C in
    // the last row changes nothing; Up gives B,C,A with row 1 current.
    ClickRow(*form, 0);
    Click(*form, form->UpAction());
    EXPECT_EQ(Captions(), QStringList({"A", "B", "C"}));
    Click(*form, form->DownAction());
    EXPECT_EQ(Captions(), QStringList({"B", "A", "C"}));
    EXPECT_EQ(form->ItemsList()->currentRow(), 1);
    ClickRow(*form, 2);
    Click(*form, form->DownAction());
    EXPECT_EQ(Captions(), QStringList({"B", "A", "C"}));
    Click(*form, form->UpAction());
    EXPECT_EQ(Captions(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(Texts(*form), Captions());
    EXPECT_EQ(form->ItemsList()->currentRow(), 1);
}

TEST_F(CollectionEditorTest, TextsFollowTheDesignerAndTheWindowClosesWithItsComponent)
{
    QPointer<TCollectionEditorForm> form = Open();
    ASSERT_TRUE(form);
    Kinds->Items->Items(0)->SetCaption("Renamed");
    EXPECT_EQ(Texts(*form).first(), "A");   // until the designer reports a change
    form->DesignerModified();
    EXPECT_EQ(Texts(*form).first(), "Renamed");

    Designer.Calls.clear();
    // Kinds is reset so nothing later touches the freed component; the form's deletion is posted
    // as a deferred delete, so those events must be delivered before the QPointer reads null.
    delete Kinds;
    Kinds = nullptr;
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(Designer.CallsOf("SelectComponent").isEmpty());   // nothing of it is left to select
}

TEST_F(CollectionEditorTest, ClosingSelectsTheComponentAgain)
{
    QPointer<TCollectionEditorForm> form = Open();
    ASSERT_TRUE(form);
    Designer.Calls.clear();
    // Escape closes the window, and after its deferred deletion the designer has selected Kinds1
    // exactly once.
    QTest::keyClick(form, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(Designer.CallsOf("SelectComponent"), QStringList({"Kinds1"}));
}

TEST_F(CollectionEditorTest, WithoutACollectionItsButtonsStayDisabled)
{
    // Lines is a TStrings property, not a collection, so this form has nothing to edit: calling
    // AddItem and MoveDown directly leaves the list empty.
    TCollectionEditorForm form(Kinds, "Lines", nullptr, &Designer);
    form.show();
    EXPECT_FALSE(form.AddAction()->isEnabled());
    EXPECT_FALSE(form.DeleteAction()->isEnabled());
    form.AddItem();
    form.MoveDown();
    EXPECT_EQ(form.ItemsList()->count(), 0);
}
