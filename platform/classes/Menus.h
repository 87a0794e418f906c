#pragma once
// Menus as components: a main or popup menu holds a tree of menu items
// (caption, shortcut, checked, enabled, OnClick...). They hold state only, so
// that designers can edit them and component text can carry them; nothing
// here shows a menu.
//
// Menu items are owned by the menu's owner (the form), like every component
// placed on it, and nested by their parent item: component text writes them
// inside the menu and inside each other. Freeing an item frees its sub-items;
// freeing a menu frees all of its items.
//
// Shortcuts are the platform's 16-bit values: a virtual-key code plus $2000
// for Shift, $4000 for Ctrl and $8000 for Alt, written as texts such as
// "Ctrl+A", "Shift+Ctrl+F1", "Ins" or "Alt+BkSp".

#include "platform/classes/Component.h"

#include <QString>

#include <vector>

using TShortCut = int;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// Virtual-key codes that shortcuts use beyond letters and digits ('A', '0').
enum : int {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
    VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60, VK_F1 = 0x70, VK_F12 = 0x7B, VK_F24 = 0x87
};

enum TShortCutShift : int { ssShift = 1, ssCtrl = 2, ssAlt = 4 };
// The shortcut of a key with the modifiers ssShift | ssCtrl | ssAlt.
TShortCut ShortCut(int key, int shift);
// "Shift+Ctrl+F1"; empty for 0 and for keys without a name.
QString ShortCutToText(TShortCut shortCut);
// The shortcut of a text (modifiers in any order, case ignored); 0 when the
// text names none.
TShortCut TextToShortCut(const QString& text);
// The texts of the 108 standard shortcuts that designers offer, in their
// order: Ctrl+A to Ctrl+Z, Ctrl+Alt+A to Ctrl+Alt+Z, F1 to F12, Ctrl+F1...,
// Shift+F1..., Shift+Ctrl+F1..., Ins, Shift+Ins, Ctrl+Ins, Del, Shift+Del,
// Ctrl+Del, Alt+BkSp, Shift+Alt+BkSp.
const std::vector<TShortCut>& StandardShortCuts();

// A caption without its hot-key marks: "&File" -> "File", "A&&B" -> "A&B".
QString StripHotkey(const QString& caption);

class TMenu;

class TMenuItem : public TComponent
{
    LM_CLASS(TMenuItem)
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool value) { FChecked = value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool value) { FDefault = value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value) { FGroupIndex = value; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool value) { FRadioItem = value; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value) { FShortCut = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    const QString& OnClick() const { return FOnClick; }
    void SetOnClick(const QString& value) { FOnClick = value; }

    // Sub-items.
    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int index) const { return FItems.at(size_t(index)); }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* item);
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    void SetMenuIndex(int value);
    // The menu the item belongs to (through its parents); nullptr when none.
    TMenu* GetParentMenu() const;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* value) override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;
    void SetChildOrder(TComponent* child, int order) override;

private:
    friend class TMenu;
    QString FCaption;
    bool FChecked = false;
    bool FDefault = false;
    bool FEnabled = true;
    int FGroupIndex = 0;
    QString FHint;
    bool FRadioItem = false;
    TShortCut FShortCut = 0;
    bool FVisible = true;
    QString FOnClick;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;   // set on a menu's root item only
};

class TMenu : public TComponent
{
    LM_CLASS(TMenu)
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;

    // The root item: its sub-items are the menu's top-level items. It has no
    // name and no owner; the menu frees it.
    TMenuItem* Items() const { return FItems; }

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;
    void SetChildOrder(TComponent* child, int order) override;

private:
    TMenuItem* FItems;
};

class TMainMenu : public TMenu
{
    LM_CLASS(TMainMenu)
public:
    explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
};

class TPopupMenu : public TMenu
{
    LM_CLASS(TPopupMenu)
public:
    explicit TPopupMenu(TComponent* owner) : TMenu(owner) {}

    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool value) { FAutoPopup = value; }

private:
    bool FAutoPopup = true;
};

// Registers TMainMenu, TPopupMenu and TMenuItem with the class registry
// (once; later calls do nothing).
void RegisterMenuClasses();
