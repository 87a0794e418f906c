// The editors of the platform's types: modal results, colours, shortcuts,
// charsets, cursors, dates and times, component references, fonts.

#include "platform/classes/Menus.h"
#include "platform/values/FormatSettings.h"
#include "tests/support/ScriptedWindows.h"
#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/PlatformEditors.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <optional>

using namespace lm::test;

namespace {

// One table row: the property, the text typed in, the text GetValue must show afterwards, and the
// expected error message, which is empty when the input must be accepted.
struct TPlatformCase
{
    const char* Property;
    const char* Input;
    const char* Shown;
    const char* Error;
};

// For each row, this builds a fresh editor for the property and applies Input through SetValue. It
// compares the caught message and checks the shown text only when nothing was thrown. All rows act
// on the same object c in order, so later rows start from the values earlier rows left.
void runCases(TKindsComponent& c, IPropEditorDesigner* designer, std::initializer_list<TPlatformCase> cases)
{
    for (const TPlatformCase& t : cases) {
        // An ASSERT inside a void helper returns from runCases only, which skips the remaining
        // rows.
        TPropertyEditorPtr editor = EditorFor(&c, t.Property, designer);
        ASSERT_TRUE(editor) << t.Property;
        // OK without a change gives every object the first one's font, face
    // and all.
    const QString error = ErrorOf([&] { editor->SetValue(QString::fromUtf8(t.Input)); });
        // On a mismatch, the property and the input are streamed into the failure message to
        // identify the row.
        EXPECT_EQ(error, QString::fromUtf8(t.Error)) << t.Property << " <- " << t.Input;
        if (error.isEmpty()) {
            EXPECT_EQ(editor->GetValue(), QString::fromUtf8(t.Shown)) << t.Property << " <- " << t.Input;
        }
    }
}

} // namespace

// The rows show several rules. Names are matched without regard to case and shown in canonical
// spelling. A number with a name is shown by name (Color 255 gives clRed, Cursor -11 gives
// crHourGlass), and a number without one stays a number. Empty input gives the zero value's name.
// Shortcut modifiers are reordered as Shift, Ctrl, Alt. Range errors quote each type's bounds.
TEST(PlatformEditors, TextsOfModalResultsColoursShortcutsCharsetsAndCursors)
{
    TKindsComponent c;
    runCases(c, nullptr,
             {
                 {"ModalResult", "mrcancel", "mrCancel", ""},
                 {"ModalResult", "11", "11", ""},
                 {"ModalResult", "", "mrNone", ""},
                 {"ModalResult", "mrMaybe", "", "'mrMaybe' is not a valid integer value"},
                 {"Color", "clRed", "clRed", ""},
                 {"Color", "$00123456", "$00123456", ""},
                 {"Color", "$80000019", "$80000019", ""},   // an unnamed system colour types back
                 {"Color", "255", "clRed", ""},
                 {"Color", "", "clBlack", ""},
                 {"Color", "clNoSuchColour", "", "'clNoSuchColour' is not a valid integer value"},
                 {"ShortCut", "ctrl+a", "Ctrl+A", ""},
                 {"ShortCut", "Alt+Shift+F1", "Shift+Alt+F1", ""},
                 {"ShortCut", "(none)", "(None)", ""},
                 {"ShortCut", "Ctrl+Nothing", "", "Invalid property value"},
                 {"ShortCut", "Shift+Ctrl+F12", "Shift+Ctrl+F12", ""},
                 {"ShortCut", "", "(None)", ""},
                 {"Charset", "EASTEUROPE_CHARSET", "EASTEUROPE_CHARSET", ""},
                 {"Charset", "5", "5", ""},
                 {"Charset", "300", "", "Value must be between 0 and 255"},
                 {"Cursor", "crHourGlass", "crHourGlass", ""},
                 {"Cursor", "-11", "crHourGlass", ""},
                 {"Cursor", "100", "100", ""},
                 {"Cursor", "40000", "", "Value must be between -32768 and 32767"},
                 {"TabOrder", "-2", "", "Value must be between -1 and 32767"},
                 {"BrushStyle", "bsCross", "bsCross", ""},
                 {"PenStyle", "psDot", "psDot", ""},
             });
}

TEST(PlatformEditors, ValueListsAndAttributes)
{
    TKindsComponent c;
    // The modal result list has 11 names, from mrNone to mrYesToAll.
    const QStringList modal = ValuesOf(*EditorFor(&c, "ModalResult"));
    EXPECT_EQ(modal.size(), 11);
    EXPECT_EQ(modal.first(), "mrNone");
    EXPECT_EQ(modal.last(), "mrYesToAll");

    // The 109 shortcut entries start with (None), followed by Ctrl plus letters. The asserted
    // indices mark where later groups begin: Ctrl+Alt letters at 27, F1 at 53, Shift+F1 at 77,
    // Shift+Ctrl+F1 at 89, and the last eight editing keys from 101.
    const QStringList shortcuts = ValuesOf(*EditorFor(&c, "ShortCut"));
    ASSERT_EQ(shortcuts.size(), 109);
    EXPECT_EQ(shortcuts.mid(0, 3), QStringList({"(None)", "Ctrl+A", "Ctrl+B"}));
    EXPECT_EQ(shortcuts[27], "Ctrl+Alt+A");
    EXPECT_EQ(shortcuts[53], "F1");
    EXPECT_EQ(shortcuts[77], "Shift+F1");
    EXPECT_EQ(shortcuts[89], "Shift+Ctrl+F1");
    EXPECT_EQ(shortcuts.mid(101), QStringList({"Ins", "Shift+Ins", "Ctrl+Ins", "Del", "Shift+Del", "Ctrl+Del",
                                               "Alt+BkSp", "Shift+Alt+BkSp"}));

    // The colour list starts with named colours, includes system colour names, and ends with
    // "Other...", which the next test uses to open the colour dialog.
    const QStringList colours = ValuesOf(*EditorFor(&c, "Color"));
    EXPECT_EQ(colours.mid(0, 3), QStringList({"clBlack", "clMaroon", "clGreen"}));
    EXPECT_EQ(colours.last(), "Other...");
    EXPECT_TRUE(colours.contains("clBtnFace"));

    EXPECT_TRUE(ValuesOf(*EditorFor(&c, "Charset")).contains("ANSI_CHARSET"));
    EXPECT_TRUE(ValuesOf(*EditorFor(&c, "Cursor")).contains("crHandPoint"));
    EXPECT_EQ(ValuesOf(*EditorFor(&c, "BrushStyle")).size(), 8);

    struct TAttr
    {
        const char* Property;
        TPropertyAttributes Attributes;
        int EditLimit;
    };
    // An attribute value of 0 means no flags at all; Name and TabOrder lack paMultiSelect. The
    // edit limits differ per editor: 255 for Caption, 127 for Ref, 2047 for dates and events, and
    // 63 for the others listed here.
    const TAttr attrs[] = {
        {"Caption", Attrs({paMultiSelect, paAutoUpdate, paRevertable}), 255},
        {"Name", 0, 63},
        {"TabOrder", 0, 63},
        {"Ref", Attrs({paValueList, paMultiSelect, paSortList, paRevertable}), 127},
        {"Charset", Attrs({paValueList, paMultiSelect, paSortList}), 63},
        {"Date", Attrs({paMultiSelect, paRevertable}), 2047},
        {"OnClick", Attrs({paValueList, paSortList, paRevertable}), 2047},
    };
    for (const TAttr& a : attrs) {
        TPropertyEditorPtr editor = EditorFor(&c, a.Property);
        ASSERT_TRUE(editor) << a.Property;
        EXPECT_EQ(editor->GetAttributes(), a.Attributes) << a.Property;
        EXPECT_EQ(editor->GetEditLimit(), a.EditLimit) << a.Property;
    }
}

// The dialog answers red 0x12, green 0x34, blue 0x56, and the colour is shown as $00563412, with
// blue in the high byte and red in the low byte.
TEST(PlatformEditors, OtherOpensTheColourDialogWithTheCurrentColour)
{
    TKindsComponent c;
    c.Color = clNavy;
    // The scripted dialogs answer the dialogs opened while the object is in scope, so both
    // SetValue calls here are answered by it.
    TScriptedDialogs dialogs;
    TPropertyEditorPtr color = EditorFor(&c, "Color");
    dialogs.AnswerColor(QColor(0x12, 0x34, 0x56));
    color->SetValue("Other...");
    EXPECT_EQ(c.Color, RGBToColor(0x12, 0x34, 0x56));
    EXPECT_EQ(color->GetValue(), "$00563412");
    ASSERT_EQ(dialogs.Questions().size(), 1u);
    EXPECT_EQ(dialogs.Questions()[0].Kind, "color");
    // After a cancel, the second "Other..." must leave the colour chosen by the first.
    dialogs.AnswerCancel();
    color->SetValue("Other...");
    EXPECT_EQ(c.Color, RGBToColor(0x12, 0x34, 0x56));
}

// a has a red font and b has the default one. Both end up red, so the colour comes from the first
// selected object's font rather than from the QFont answer. The designer is told of the change
// once for the whole selection.
TEST(PlatformEditors, TheFontDialogAssignsTheChosenFont)
{
    TKindsComponent a, b;
    a.Font->SetColor(clRed);
    TScriptedDialogs dialogs;
    TRecordingDesigner designer;
    auto editors = EditorsOf({&a, &b}, &designer);
    QFont chosen(QStringLiteral("Liberation Mono"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    dialogs.AnswerFont(chosen);
    editors.at("Font")->Edit();
    for (TKindsComponent* c : {&a, &b}) {
        EXPECT_EQ(c->Font->Name(), "Liberation Mono");
        EXPECT_EQ(c->Font->Size(), 14);
        EXPECT_TRUE(c->Font->HasStyle(fsBold));
        EXPECT_EQ(c->Font->Color(), clRed);   // the first font's colour stays
    }
    EXPECT_EQ(designer.ModifiedCount, 1);
}

namespace {

// A font subclass held by a property whose setter takes only that class,
// as report objects hold theirs.
class TSubclassedFont : public TFont
{
    LM_CLASS(TSubclassedFont)
public:
    TSubclassedFont() = default;
};

// Built once on first call, with TFont as parent and no properties of its own.
const ClassInfo& TSubclassedFont::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TSubclassedFont, TFont>(QStringLiteral("TSubclassedFont")).Build();
    return info;
}

class TSubclassedFontHolder : public TComponent
{
    LM_CLASS(TSubclassedFontHolder)
public:
    // The holder owns its font: the font is allocated when the holder is constructed and deleted
    // in its destructor.
    explicit TSubclassedFontHolder(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TSubclassedFontHolder() override { delete FFont; }
    TSubclassedFont* Font() const { return FFont; }
    // Copies the value's state into the holder's own font through Assign instead of taking the
    // pointer, so the holder keeps sole ownership.
    void SetFont(TSubclassedFont* value) { FFont->Assign(value); }

private:
    TSubclassedFont* FFont = new TSubclassedFont;
};

const ClassInfo& TSubclassedFontHolder::StaticClassInfo()
{
    // The published setter takes TSubclassedFont*, so the font editor is tested against a setter
    // that is narrower than TFont.
    static const ClassInfo info =
        ClassBuilder<TSubclassedFontHolder, TComponent>(QStringLiteral("TSubclassedFontHolder"))
            .Object(QStringLiteral("Font"), &TSubclassedFontHolder::Font, &TSubclassedFontHolder::SetFont,
                    TSubclassedFont::StaticClassInfo())
            .Build();
    return info;
}

// Scripted dialogs that also keep the font each font question started from.
class TFontRecordingDialogs : public TScriptedDialogs
{
public:
    QList<QFont> OfferedFonts;
    // Copies the offered font before delegating, so the test sees what the dialog started from
    // even if the base changes font.
    bool SelectFont(QFont& font) override
    {
        OfferedFonts << font;
        return TScriptedDialogs::SelectFont(font);
    }
};

} // namespace

// b differs from a in size only (9 against 16), so the offered 16 points shows the dialog started
// from the first object.
TEST(PlatformEditors, TheFontDialogStartsFromTheObjectsFontAndSetsASubclassedFontOnEverySelectedObject)
{
    TSubclassedFontHolder a, b;
    for (TSubclassedFontHolder* h : {&a, &b}) {
        h->Font()->SetName(QStringLiteral("Arial"));
        h->Font()->SetSize(16);
        h->Font()->SetStyle(1u << fsBold);
    }
    b.Font()->SetSize(9);
    TRecordingDesigner designer;
    auto editors = EditorsOf({&a, &b}, &designer);

    // Cancel changes nothing; the dialog showed the first object's font.
    std::optional<QFont> offered;
    {
        // Each dialogs object lives only inside its block, so every Edit below is answered by the
        // object created just for it.
        TFontRecordingDialogs cancel;
        cancel.AnswerCancel();
        editors.at("Font")->Edit();
        ASSERT_EQ(cancel.OfferedFonts.size(), 1);
        // The offered font is copied into the optional so that it outlives the recording dialogs
        // object.
        offered = cancel.OfferedFonts.front();
    }
    EXPECT_EQ(b.Font()->Size(), 9);
    // Arial (or the face standing in for it), 16 points, bold.
    EXPECT_EQ(offered->pointSize(), 16);
    EXPECT_TRUE(offered->bold());
    // Only membership among installed families is checked, because Arial may be replaced by a
    // substitute face.
    EXPECT_TRUE(QFontDatabase::families().contains(offered->family())) << offered->family().toStdString();

    // OK without a change gives every object the first one's font, face
    // and all.
    const QString error = ErrorOf([&] {
        TScriptedDialogs ok;
        ok.AnswerFont(*offered);
        editors.at("Font")->Edit();
    });
    EXPECT_EQ(error, QString());
    for (TSubclassedFontHolder* h : {&a, &b}) {
        EXPECT_EQ(h->Font()->Name(), QStringLiteral("Arial"));
        EXPECT_EQ(h->Font()->Size(), 16);
        EXPECT_TRUE(h->Font()->HasStyle(fsBold));
    }

    // The style is later compared exactly, so the earlier bold must be dropped and only italic
    // kept.
    QFont chosen(QStringLiteral("Liberation Mono"));
    chosen.setPointSize(12);
    chosen.setItalic(true);
    {
        TScriptedDialogs ok;
        ok.AnswerFont(chosen);
        editors.at("Font")->Edit();
    }
    for (TSubclassedFontHolder* h : {&a, &b}) {
        EXPECT_EQ(h->Font()->Name(), QStringLiteral("Liberation Mono"));
        EXPECT_EQ(h->Font()->Size(), 12);
        EXPECT_EQ(h->Font()->Style(), TFontStyles(1u << fsItalic));
    }
    // Two accepted dialogs give two Modified calls; the cancelled Edit gives none.
    EXPECT_EQ(designer.ModifiedCount, 2);
}

TEST(PlatformEditors, DatesAndTimesUseTheLocaleFormatsAndShowZeroAsEmpty)
{
    TFormatSettings fs = TFormatSettings::Default();
    fs.ShortDateFormat = "dd.mm.yyyy";
    fs.DateSeparator = u'.';
    fs.LongTimeFormat = "hh:nn:ss";
    fs.ShortTimeFormat = "hh:nn";
    // The expected texts rely on these dd.mm.yyyy and hh:nn:ss formats being in effect while
    // pinned is alive, not on the machine's locale.
    const FormatSettingsScope pinned(fs);
    TKindsComponent c;
    // An empty date shows as empty, and 31.02 is rejected. A DateTime typed without seconds is
    // shown with :00, taken from the long time format.
    runCases(c, nullptr,
             {
                 {"Date", "24.12.2024", "24.12.2024", ""},
                 {"Date", "", "", ""},
                 {"Date", "31.02.2024", "", "'31.02.2024' is not a valid date"},
                 {"Time", "13:45:10", "13:45:10", ""},
                 {"DateTime", "24.12.2024 18:30", "24.12.2024 18:30:00", ""},
                 {"DateTime", "", "", ""},
             });
    // The last accepted Date row was the empty one; the invalid row after it threw and left the
    // zero in place.
    EXPECT_DOUBLE_EQ(c.Date, 0);
    // Time is stored as a fraction of a day: 13:45:10 is 49510 seconds, and 49510 / 86400 is about
    // 0.573.
    EXPECT_NEAR(c.Time, (13 * 3600 + 45 * 60 + 10) / 86400.0, 1e-9);
}

TEST(PlatformEditors, ComponentReferencesGoThroughTheDesigner)
{
    TComponent root(nullptr);
    auto* c = new TKindsComponent(&root);
    c->SetName("Kinds1");
    auto* other = new TOtherComponent(&root);
    other->SetName("Other1");
    TRecordingDesigner designer(&root);
    TPropertyEditorPtr ref = EditorFor(c, "Ref", &designer);
    // Ref has class TComponent, so the designer lists both components under root.
    EXPECT_EQ(ValuesOf(*ref), QStringList({"Kinds1", "Other1"}));
    ref->SetValue("Other1");
    EXPECT_EQ(c->Ref, other);
    EXPECT_EQ(ref->GetValue(), "Other1");
    // An unknown name raises an error and leaves the previous reference in place.
    EXPECT_EQ(ErrorOf([&] { ref->SetValue("Nobody"); }), "Invalid property value");
    EXPECT_EQ(c->Ref, other);

    // Ctrl with the left button selects the referenced component.
    {
        // The gesture scope sets the modifier and button that Edit sees for the duration of the
        // block.
        const TEditGestureScope gesture({Qt::ControlModifier, Qt::LeftButton});
        ref->Edit();
    }
    EXPECT_EQ(designer.CallsOf("SelectComponent"), QStringList({"Other1"}));
    // Otherwise the next name of the list.
    {
        const TEditGestureScope gesture({Qt::NoModifier, Qt::LeftButton});
        // A plain click moves Ref from Other1 to the next name, wrapping from the end of the list
        // back to Kinds1, which is c itself.
        ref->Edit();
    }
    EXPECT_EQ(c->Ref, c);
    ref->SetValue("");
    EXPECT_EQ(c->Ref, nullptr);
    EXPECT_EQ(ref->GetValue(), "");
    // Without a designer there are no names.
    EXPECT_EQ(EditorFor(c, "Ref")->GetValue(), "");
}

TEST(PlatformEditors, AReferenceToAComponentOfTheWrongClassIsRefused)
{
    TComponent root(nullptr);
    auto* menu = new TMainMenu(&root);
    menu->SetName("MainMenu1");
    auto* plain = new TComponent(&root);
    plain->SetName("Plain1");
    auto* menuItem = new TMenuItem(&root);
    menuItem->SetName("MenuItem1");
    menu->Items()->Add(menuItem);
    TRecordingDesigner designer(&root);
    // A property whose class is TMenuItem: a plain component does not fit.
    TComponentProperty editor(&designer, 1);
    // This property is built by hand: its getter always returns null and its setter discards the
    // value, so only the class type TMenuItem drives validation. It is static, so the pointer
    // given to the editor stays valid.
    static const PropInfo prop = [] {
        PropInfo p;
        p.Name = "Target";
        p.Kind = TTypeKind::Class;
        p.TypeName = "TMenuItem";
        p.ClassType = &TMenuItem::StaticClassInfo();
        p.GetObject = [](const TObject&) -> TObject* { return nullptr; };
        p.SetObject = [](TObject&, TObject*) {};
        return p;
    }();
    editor.SetPropEntry(0, &root, &prop);
    EXPECT_EQ(ErrorOf([&] { editor.SetValue("Plain1"); }), "Invalid property value");
    EXPECT_EQ(ErrorOf([&] { editor.SetValue("MenuItem1"); }), "");
    // The designer filters root's components by InheritsFrom, so MainMenu1 and Plain1 are left out
    // and only MenuItem1 remains.
    EXPECT_EQ(ValuesOf(editor), QStringList({"MenuItem1"}));
}
