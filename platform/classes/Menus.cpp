#include "platform/classes/Menus.h"

#include "platform/core/Exceptions.h"

#include <algorithm>

// ---- shortcuts -------------------------------------------------------------------

namespace {

// Names of the keys that are neither letters, digits nor function keys.
QString specialKeyName(int key)
{
    switch (key) {
    case VK_BACK: return QStringLiteral("BkSp");
    case VK_TAB: return QStringLiteral("Tab");
    case VK_RETURN: return QStringLiteral("Enter");
    case VK_ESCAPE: return QStringLiteral("Esc");
    case VK_SPACE: return QStringLiteral("Space");
    case VK_PRIOR: return QStringLiteral("PgUp");
    case VK_NEXT: return QStringLiteral("PgDn");
    case VK_END: return QStringLiteral("End");
    case VK_HOME: return QStringLiteral("Home");
    case VK_LEFT: return QStringLiteral("Left");
    case VK_UP: return QStringLiteral("Up");
    case VK_RIGHT: return QStringLiteral("Right");
    case VK_DOWN: return QStringLiteral("Down");
    case VK_INSERT: return QStringLiteral("Ins");
    case VK_DELETE: return QStringLiteral("Del");
    case 0x13: return QStringLiteral("Pause");
    case 0x6A: return QStringLiteral("Num *");
    case 0x6B: return QStringLiteral("Num +");
    case 0x6D: return QStringLiteral("Num -");
    case 0x6E: return QStringLiteral("Num Del");
    case 0x6F: return QStringLiteral("Num /");
    case 0xBA: return QStringLiteral(";");
    case 0xBB: return QStringLiteral("=");
    case 0xBC: return QStringLiteral(",");
    case 0xBD: return QStringLiteral("-");
    case 0xBE: return QStringLiteral(".");
    case 0xBF: return QStringLiteral("/");
    case 0xC0: return QStringLiteral("`");
    case 0xDB: return QStringLiteral("[");
    case 0xDC: return QStringLiteral("\\");
    case 0xDD: return QStringLiteral("]");
    case 0xDE: return QStringLiteral("'");
    default: return QString();
    }
}

QString keyName(int key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return QString(QChar(key));
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return QStringLiteral("Num %1").arg(key - VK_NUMPAD0);
    if (key >= VK_F1 && key <= VK_F24)
        return QStringLiteral("F%1").arg(key - VK_F1 + 1);
    return specialKeyName(key);
}

struct ModifierText
{
    TShortCut Flag;
    QLatin1String Text;
};
constexpr ModifierText kModifierTexts[] = {
    {scShift, QLatin1String("Shift+")}, {scCtrl, QLatin1String("Ctrl+")}, {scAlt, QLatin1String("Alt+")}};

} // namespace

TShortCut ShortCut(int key, int shift)
{
    TShortCut result = key & 0xFF;
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

QString ShortCutToText(TShortCut shortCut)
{
    const QString name = keyName(shortCut & 0xFF);
    if (name.isEmpty())
        return QString();
    QString result;
    for (const ModifierText& m : kModifierTexts)
        if (shortCut & m.Flag)
            result += m.Text;
    return result + name;
}

TShortCut TextToShortCut(const QString& text)
{
    QString rest = text;
    TShortCut modifiers = 0;
    // The modifiers may come in any order; each counts once.
    for (bool found = true; found;) {
        found = false;
        for (const ModifierText& m : kModifierTexts)
            if (!(modifiers & m.Flag) && rest.startsWith(m.Text, Qt::CaseInsensitive) && rest.size() > m.Text.size()) {
                modifiers |= m.Flag;
                rest = rest.mid(m.Text.size());
                found = true;
            }
    }
    for (int key = VK_BACK; key <= 0xFF; ++key) {
        const QString name = keyName(key);
        if (!name.isEmpty() && name.compare(rest, Qt::CaseInsensitive) == 0)
            return modifiers | key;
    }
    return 0;
}

const std::vector<TShortCut>& StandardShortCuts()
{
    static const std::vector<TShortCut> list = [] {
        std::vector<TShortCut> l;
        for (int key = 'A'; key <= 'Z'; ++key)
            l.push_back(ShortCut(key, ssCtrl));
        for (int key = 'A'; key <= 'Z'; ++key)
            l.push_back(ShortCut(key, ssCtrl | ssAlt));
        for (int shift : {0, int(ssCtrl), int(ssShift), ssShift | ssCtrl})
            for (int key = VK_F1; key <= VK_F12; ++key)
                l.push_back(ShortCut(key, shift));
        for (int key : {int(VK_INSERT), int(VK_DELETE)})
            for (int shift : {0, int(ssShift), int(ssCtrl)})
                l.push_back(ShortCut(key, shift));
        l.push_back(ShortCut(VK_BACK, ssAlt));
        l.push_back(ShortCut(VK_BACK, ssShift | ssAlt));
        return l;
    }();
    return list;
}

QString StripHotkey(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" stands for one "&".
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                result += caption[++i];
            continue;
        }
        result += caption[i];
    }
    return result;
}

// ---- TMenuItem -------------------------------------------------------------------

const ClassInfo& TMenuItem::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TMenuItem, TComponent>(QStringLiteral("TMenuItem"))
            .String(QStringLiteral("Caption"), &TMenuItem::Caption, &TMenuItem::SetCaption)
            .Type(QStringLiteral("TCaption"))
            .Boolean(QStringLiteral("Checked"), &TMenuItem::Checked, &TMenuItem::SetChecked, false)
            .Boolean(QStringLiteral("Default"), &TMenuItem::Default, &TMenuItem::SetDefault, false)
            .Boolean(QStringLiteral("Enabled"), &TMenuItem::Enabled, &TMenuItem::SetEnabled, true)
            .Integer(QStringLiteral("GroupIndex"), &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, 0)
            .Type(QStringLiteral("Byte"))
            .String(QStringLiteral("Hint"), &TMenuItem::Hint, &TMenuItem::SetHint)
            .Boolean(QStringLiteral("RadioItem"), &TMenuItem::RadioItem, &TMenuItem::SetRadioItem, false)
            .Integer(QStringLiteral("ShortCut"), &TMenuItem::ShortCut, &TMenuItem::SetShortCut, 0)
            .Type(QStringLiteral("TShortCut"))
            .Boolean(QStringLiteral("Visible"), &TMenuItem::Visible, &TMenuItem::SetVisible, true)
            .Event(QStringLiteral("OnClick"), &TMenuItem::OnClick, &TMenuItem::SetOnClick)
            .Build();
    return info;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem()
{
    Destroying();
    while (!FItems.empty())
        delete FItems.back();   // each one takes itself out of this list
    if (FParent)
        FParent->Remove(this);
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item)
        return;
    if (item->FParent)
        throw EInvalidOperation(QStringLiteral("Menu inserted twice"));
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == item)
            throw EInvalidOperation(QStringLiteral("Sub-menu is not in menu"));
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    item->FParent = nullptr;
}

int TMenuItem::MenuIndex() const
{
    return FParent ? FParent->IndexOf(this) : -1;
}

void TMenuItem::SetMenuIndex(int value)
{
    if (!FParent)
        return;
    TMenuItem* parent = FParent;
    parent->Remove(this);
    parent->Insert(value, this);
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* item = this;
    while (item->FParent)
        item = item->FParent;
    return item->FMenu;
}

TComponent* TMenuItem::GetParentComponent() const
{
    if (FParent && FParent->FMenu)
        return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* value)
{
    if (FParent)
        FParent->Remove(this);
    if (auto* menu = ObjectCast<TMenu>(value))
        menu->Items()->Add(this);
    else if (auto* item = ObjectCast<TMenuItem>(value))
        item->Add(this);
}

void TMenuItem::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const
{
    for (TMenuItem* item : std::vector<TMenuItem*>(FItems))
        if (item->Owner() == root)
            proc(item);
}

void TMenuItem::SetChildOrder(TComponent* child, int order)
{
    if (auto* item = ObjectCast<TMenuItem>(child); item && item->FParent == this)
        item->SetMenuIndex(order);
}

// ---- TMenu, TMainMenu, TPopupMenu ------------------------------------------------

const ClassInfo& TMenu::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TMenu, TComponent>(QStringLiteral("TMenu"))
                                      .Object(QStringLiteral("Items"), &TMenu::Items, nullptr,
                                              TMenuItem::StaticClassInfo())
                                      .NotStored()
                                      .BuildAbstract();
    return info;
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(new TMenuItem(nullptr))
{
    FItems->FMenu = this;
}

TMenu::~TMenu()
{
    Destroying();
    delete FItems;
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const
{
    FItems->GetChildren(proc, root);
}

void TMenu::SetChildOrder(TComponent* child, int order)
{
    FItems->SetChildOrder(child, order);
}

const ClassInfo& TMainMenu::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TMainMenu, TMenu>(QStringLiteral("TMainMenu")).Build();
    return info;
}

const ClassInfo& TPopupMenu::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TPopupMenu, TMenu>(QStringLiteral("TPopupMenu"))
            .Boolean(QStringLiteral("AutoPopup"), &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup, true)
            .Build();
    return info;
}

void RegisterMenuClasses()
{
    static const bool done = [] {
        for (const ClassInfo* c : {&TMainMenu::StaticClassInfo(), &TPopupMenu::StaticClassInfo(),
                                   &TMenuItem::StaticClassInfo()})
            RegisterClass(*c);
        return true;
    }();
    (void)done;
}
