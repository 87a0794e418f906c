// The menu designer: the tree of a menu's items, new items and sub-items
// with their keys, deleting, and following the designer's changes.

#include "platform/classes/Controls.h"
#include "platform/classes/Menus.h"
#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/MenuDesigner.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace lm::test {

// Fixture: Form1 owns MainMenu1, whose items are File1 (with the child Open1) and Edit1, and the
// recording designer is built on the form.
class MenuDesignerTest : public ::testing::Test
{
protected:
    TForm Form{nullptr};
    TMainMenu* Menu = nullptr;
    TMenuItem* File = nullptr;
    TMenuItem* Open = nullptr;
    TMenuItem* Edit = nullptr;
    TRecordingDesigner Designer{&Form};

    // The form owns the new item and finds it by name, while parent only places it in the menu
    // tree, so owner and menu parent differ.
    TMenuItem* Item(const char* name, const char* caption, TMenuItem* parent)
    {
        auto* item = new TMenuItem(&Form);
        item->SetName(name);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }
    void SetUp() override
    {
        Form.SetName("Form1");
        Menu = new TMainMenu(&Form);
        Menu->SetName("MainMenu1");
        File = Item("File1", "&File", Menu->Items());
        Open = Item("Open1", "&Open...", File);
        Edit = Item("Edit1", "&Edit", Menu->Items());
    }
    // Only one designer window exists at a time, and it is deleted after every test; deleting a
    // null Instance does nothing.
    void TearDown() override { delete TMenuDesignerForm::Instance(); }

    // Opens the window through the menu's Items property editor, then activates it and focuses the
    // tree so key clicks reach the tree.
    TMenuDesignerForm* Show()
    {
        EditorFor(Menu, "Items", &Designer)->Edit();
        TMenuDesignerForm* form = TMenuDesignerForm::Instance();
        if (form) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
            form->activateWindow();
            form->Tree()->setFocus();
        }
        return form;
    }
    // The tree as text: "File(Open...),Edit".
    static QString TreeText(QTreeWidgetItem* node)
    {
        QString text = node->text(0);
        if (node->childCount() > 0) {
            QStringList children;
            for (int i = 0; i < node->childCount(); ++i)
                children << TreeText(node->child(i));
            text += u'(' + children.join(u',') + u')';
        }
        return text;
    }
    static QString TreeText(const TMenuDesignerForm& form)
    {
        QStringList top;
        for (int i = 0; i < form.Tree()->topLevelItemCount(); ++i)
            top << TreeText(form.Tree()->topLevelItem(i));
        return top.join(u',');
    }
    static void ClickNode(TMenuDesignerForm& form, QTreeWidgetItem* node)
    {
        QTest::mouseClick(form.Tree()->viewport(), Qt::LeftButton, {}, form.Tree()->visualItemRect(node).center());
    }
};

} // namespace lm::test

using namespace lm::test;

TEST_F(MenuDesignerTest, ShowsTheMenuAsATreeWithoutHotKeyMarksAndSelectsTheFirstItem)
{
    TMenuDesignerForm* form = Show();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Form1.MainMenu1");
    // Captions appear in the tree without their & marks.
    EXPECT_EQ(TreeText(*form), "File(Open...),Edit");
    EXPECT_EQ(form->ItemOf(form->Tree()->currentItem()), File);
    // Opening selects the first item, File1, in the designer.
    EXPECT_EQ(Designer.CallsOf("SelectComponent").first(), "File1");
    EXPECT_EQ(Designer.CallsOf("AddEditorForm").size(), 1);
    ClickNode(*form, form->NodeOf(Edit));
    EXPECT_EQ(Designer.CallsOf("SelectComponent").last(), "Edit1");
    if (const QString folder = qEnvironmentVariable("LM_SMOKE_SHOTS"); !folder.isEmpty())
        form->grab().save(folder + "/menu-designer.png");
}

TEST_F(MenuDesignerTest, TheTreeFollowsACaptionChangedInTheInspector)
{
    TMenuDesignerForm* form = Show();
    ASSERT_TRUE(form);
    File->SetCaption("&Data");
    // The tree keeps the old text until DesignerModified reads the captions again.
    EXPECT_EQ(form->NodeOf(File)->text(0), "File");
    form->DesignerModified();
    EXPECT_EQ(form->NodeOf(File)->text(0), "Data");
}

TEST_F(MenuDesignerTest, InsertWithoutSelectionAddsATopLevelMenuItem)
{
    TMenuDesignerForm* form = Show();
    ASSERT_TRUE(form);
    // With no current item, Insert adds at the top level; the new item is named MenuItem1,
    // captioned Menu item, owned by the form, made current and selected in the designer.
    form->Tree()->setCurrentItem(nullptr);
    Designer.Calls.clear();
    QTest::keyClick(form->Tree(), Qt::Key_Insert);
    ASSERT_EQ(Menu->Items()->Count(), 3);
    TMenuItem* added = Menu->Items()->Items(2);
    EXPECT_EQ(added->Caption(), "Menu item");
    EXPECT_EQ(added->Name(), "MenuItem1");
    EXPECT_EQ(added->Owner(), &Form);
    EXPECT_TRUE(Designer.Calls.contains("RefreshComponentList"));
    EXPECT_EQ(TreeText(*form), "File(Open...),Edit,Menu item");
    EXPECT_EQ(form->ItemOf(form->Tree()->currentItem()), added);
    EXPECT_EQ(Designer.CallsOf("SelectComponent").last(), "MenuItem1");
}

TEST_F(MenuDesignerTest, NewItemsJoinTheSelectedItemsLevelOrGoBelowIt)
{
    TMenuDesignerForm* form = Show();
    ASSERT_TRUE(form);
    ClickNode(*form, form->NodeOf(Open));
    QTest::keyClick(form->Tree(), Qt::Key_Insert);   // beside Open..., under File
    ASSERT_EQ(File->Count(), 2);
    // Generated names count up on the form, so the next new item becomes MenuItem2.
    EXPECT_EQ(File->Items(1)->Name(), "MenuItem1");
    ClickNode(*form, form->NodeOf(Edit));
    QTest::keyClick(form->Tree(), Qt::Key_Insert, Qt::ShiftModifier);   // under Edit
    ASSERT_EQ(Edit->Count(), 1);
    EXPECT_EQ(Edit->Items(0)->Name(), "MenuItem2");
    EXPECT_EQ(TreeText(*form), "File(Open...,Menu item),Edit(Menu item)");
    // The popup menu offers the same.
    EXPECT_EQ(form->PopupMenu()->actions().size(), 4);
    EXPECT_EQ(form->NewSubmenuAction()->text(), "Add submenu");
}

TEST_F(MenuDesignerTest, DeleteFreesTheItemWithItsSubItemsAfterPointingTheDesignerAtTheMenu)
{
    TMenuDesignerForm* form = Show();
    ASSERT_TRUE(form);
    ClickNode(*form, form->NodeOf(File));
    Designer.Calls.clear();
    // Deleting File1 first shows and selects MainMenu1, then frees File1 together with its child
    // Open1, so the form finds neither name any more.
    QTest::keyClick(form->Tree(), Qt::Key_Delete);
    EXPECT_EQ(Designer.Calls.mid(0, 2), QStringList({"ShowComponent MainMenu1", "SelectComponent MainMenu1"}));
    EXPECT_EQ(Form.FindComponent("File1"), nullptr);
    EXPECT_EQ(Form.FindComponent("Open1"), nullptr);
    EXPECT_EQ(TreeText(*form), "Edit");
    EXPECT_TRUE(Designer.Calls.contains("RefreshComponentList"));
    // An item freed elsewhere leaves the tree too.
    delete Edit;
    // With File gone, Edit was the only top-level node, so freeing it empties the tree.
    EXPECT_EQ(form->Tree()->topLevelItemCount(), 0);
}

TEST_F(MenuDesignerTest, OneDesignerAtATimeAndItClosesWithItsMenu)
{
    QPointer<TMenuDesignerForm> first = Show();
    ASSERT_TRUE(first);
    QPointer<TMenuDesignerForm> second = Show();
    // Showing the designer again replaces the first window at once, without waiting for deferred
    // deletion.
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(second);
    Designer.Calls.clear();
    delete Menu;
    // Deleting the menu deletes the designer by a deferred delete, and Instance returns null
    // afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(TMenuDesignerForm::Instance(), nullptr);
    EXPECT_FALSE(Designer.Calls.contains("SelectRoot"));   // closed with the design, not by the user
}

TEST_F(MenuDesignerTest, ClosingSelectsTheRoot)
{
    QPointer<TMenuDesignerForm> form = Show();
    ASSERT_TRUE(form);
    Designer.Calls.clear();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // A close by the user makes exactly one designer call, SelectRoot, unlike the close that
    // followed the menu's deletion.
    EXPECT_EQ(Designer.Calls, QStringList({"SelectRoot"}));
}
