// Menus as components: shortcut texts, hot-key marks, the item tree and its
// component text.

#include "platform/classes/Controls.h"
#include "platform/classes/Menus.h"
#include "platform/streaming/ComponentText.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(ShortCuts, TextsBothWays)
{
    struct TCase
    {
        TShortCut Value;
        const char* Text;
    };
    const TCase cases[] = {
        {ShortCut('A', ssCtrl), "Ctrl+A"},
        {ShortCut(VK_F1, ssShift | ssCtrl), "Shift+Ctrl+F1"},
        {ShortCut(VK_INSERT, 0), "Ins"},
        {ShortCut(VK_BACK, ssAlt), "Alt+BkSp"},
        {ShortCut(VK_BACK, ssShift | ssAlt), "Shift+Alt+BkSp"},
        {ShortCut(VK_DELETE, ssCtrl), "Ctrl+Del"},
        {ShortCut('7', ssCtrl | ssAlt), "Ctrl+Alt+7"},
        {ShortCut(VK_F24, 0), "F24"},
        {ShortCut(VK_NUMPAD0 + 3, ssCtrl), "Ctrl+Num 3"},
        {ShortCut(0xBC, ssCtrl), "Ctrl+,"},
        {ShortCut(VK_RETURN, ssCtrl | ssShift | ssAlt), "Shift+Ctrl+Alt+Enter"},
    };
    for (const TCase& t : cases) {
        EXPECT_EQ(ShortCutToText(t.Value), t.Text);
        EXPECT_EQ(TextToShortCut(t.Text), t.Value) << t.Text;
    }
    EXPECT_EQ(ShortCutToText(0), "");
    EXPECT_EQ(ShortCutToText(0x07), "");   // a key without a name
    EXPECT_EQ(TextToShortCut("ctrl+shift+a"), ShortCut('A', ssCtrl | ssShift));
    EXPECT_EQ(TextToShortCut("Ctrl+Ctrl+A"), 0);
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Hyper+A"), 0);
    EXPECT_EQ(TextToShortCut(""), 0);
}

TEST(ShortCuts, TheStandardListHoldsTheDesignersHundredAndEightShortcuts)
{
    const auto& list = StandardShortCuts();
    ASSERT_EQ(list.size(), 108u);
    EXPECT_EQ(ShortCutToText(list.front()), "Ctrl+A");
    EXPECT_EQ(ShortCutToText(list[26]), "Ctrl+Alt+A");
    EXPECT_EQ(ShortCutToText(list.back()), "Shift+Alt+BkSp");
    QSet<TShortCut> distinct(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), 108);
}

TEST(Menus, HotKeyMarksAreStripped)
{
    EXPECT_EQ(StripHotkey("&File"), "File");
    EXPECT_EQ(StripHotkey("Save &As..."), "Save As...");
    EXPECT_EQ(StripHotkey("Fish && Chips"), "Fish & Chips");
    EXPECT_EQ(StripHotkey("&"), "");
}

TEST(Menus, FreeingAnItemFreesItsSubItemsAndLeavesItsParent)
{
    TForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    auto* open = new TMenuItem(&form);
    auto* recent = new TMenuItem(&form);
    menu->Items()->Add(file);
    file->Add(open);
    open->Add(recent);
    EXPECT_EQ(recent->GetParentMenu(), menu);
    EXPECT_EQ(file->GetParentComponent(), menu);
    EXPECT_EQ(open->GetParentComponent(), file);
    EXPECT_EQ(form.ComponentCount(), 4);
    delete open;
    EXPECT_EQ(file->Count(), 0);
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_THROW(file->Add(file), EInvalidOperation);
    delete menu;   // its items go with it
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(Menus, ComponentTextNestsItemsInsideTheMenu)
{
    RegisterControlTypes();
    RegisterMenuClasses();
    TForm form(nullptr);
    form.SetName("Form1");
    auto* menu = new TMainMenu(&form);
    menu->SetName("MainMenu1");
    auto* file = new TMenuItem(&form);
    file->SetName("File1");
    file->SetCaption("&File");
    auto* exit = new TMenuItem(&form);
    exit->SetName("Exit1");
    exit->SetCaption("E&xit");
    exit->SetShortCut(ShortCut('Q', ssCtrl));
    exit->SetOnClick("Exit1Click");
    menu->Items()->Add(file);
    file->Add(exit);
    const QString text = ComponentToText(&form);
    EXPECT_TRUE(text.contains("object MainMenu1: TMainMenu\r\n    object File1: TMenuItem\r\n      Caption = '&File'\r\n"
                              "      object Exit1: TMenuItem\r\n        Caption = 'E&xit'\r\n"
                              "        ShortCut = 16465\r\n        OnClick = Exit1Click\r\n"))
        << text.toStdString();

    TForm copy(nullptr);
    ReadComponentFromText(&copy, text);
    auto* readMenu = ObjectCast<TMainMenu>(copy.FindComponent("MainMenu1"));
    ASSERT_TRUE(readMenu);
    ASSERT_EQ(readMenu->Items()->Count(), 1);
    TMenuItem* readFile = readMenu->Items()->Items(0);
    EXPECT_EQ(readFile->Name(), "File1");
    ASSERT_EQ(readFile->Count(), 1);
    EXPECT_EQ(readFile->Items(0)->ShortCut(), ShortCut('Q', ssCtrl));
    EXPECT_EQ(readFile->Items(0)->OnClick(), "Exit1Click");
    EXPECT_EQ(ComponentToText(&copy), text);
}
