// The registry's choice of editor classes and the properties a selection
// shares.

#include "platform/classes/Menus.h"
#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/Methods.h"
#include "ui/propeditors/PropEditorRegistry.h"

#include <gtest/gtest.h>

using namespace lm::test;

namespace {

// TEditorA and TEditorB behave exactly like TStringProperty; only their registered names differ,
// so a test can tell which registration won.
class TEditorA : public TStringProperty
{
    LM_PROPERTY_EDITOR(TEditorA)
public:
    using TStringProperty::TStringProperty;
};

class TEditorB : public TStringProperty
{
    LM_PROPERTY_EDITOR(TEditorB)
public:
    using TStringProperty::TStringProperty;
};

// An integer editor whose attributes lack paMultiSelect, used to check that it is listed for one
// object only.
class TSingleEditor : public TIntegerProperty
{
    LM_PROPERTY_EDITOR(TSingleEditor)
public:
    using TIntegerProperty::TIntegerProperty;
    TPropertyAttributes GetAttributes() const override { return Attrs({paRevertable}); }
};

// Returns the name of the editor class the registry chooses for the property. It returns "(no
// property)" when the class has no such property, and "(none)" when the registry gives no class.
QString editorName(const TObject& object, const QString& property)
{
    const PropInfo* prop = object.ClassType().FindProperty(property);
    if (!prop)
        return QStringLiteral("(no property)");
    TPropertyEditorClass editor = GetEditorClass(*prop, object);
    return editor ? editor->Name : QStringLiteral("(none)");
}

// std::map keeps its keys ordered by QString's case-sensitive operator<, so the names come back in
// that order.
QStringList namesOf(const std::map<QString, TPropertyEditorPtr>& editors)
{
    QStringList names;
    for (const auto& [name, editor] : editors)
        names << name;
    return names;
}

} // namespace

TEST(PropEditorRegistry, ChoosesTheEditorOfEveryKindAndPlatformType)
{
    TKindsComponent c;
    struct TCase
    {
        const char* Property;
        const char* Editor;
    };
    const TCase cases[] = {
        {"IntValue", "TIntegerProperty"},      {"ByteValue", "TIntegerProperty"},
        {"BigValue", "TInt64Property"},        {"CharValue", "TCharProperty"},
        {"EnumValue", "TEnumProperty"},        {"Flag", "TEnumProperty"},
        {"SetValue", "TSetProperty"},          {"DoubleValue", "TFloatProperty"},
        {"CurrencyValue", "TFloatProperty"},   {"Text", "TStringProperty"},
        {"WideText", "TStringProperty"},       {"VariantValue", "TPropertyEditor"},
        {"Font", "TFontProperty"},             {"Lines", "TStringsProperty"},
        {"Items", "TCollectionProperty"},      {"Ref", "TComponentProperty"},
        {"OnClick", "TMethodProperty"},        {"Color", "TColorProperty"},
        {"Cursor", "TCursorProperty"},         {"ShortCut", "TShortCutProperty"},
        {"ModalResult", "TModalResultProperty"}, {"Charset", "TFontCharsetProperty"},
        {"Date", "TDateProperty"},             {"Time", "TTimeProperty"},
        {"DateTime", "TDateTimeProperty"},     {"Caption", "TCaptionProperty"},
        {"BrushStyle", "TBrushStyleProperty"}, {"PenStyle", "TPenStyleProperty"},
        {"TabOrder", "TTabOrderProperty"},     {"Name", "TComponentNameProperty"},
        {"Tag", "TIntegerProperty"},
    };
    for (const TCase& t : cases)
        EXPECT_EQ(editorName(c, t.Property), t.Editor) << t.Property;

    TFont font;
    EXPECT_EQ(editorName(font, "Name"), "TFontNameProperty");
    EXPECT_EQ(editorName(font, "Charset"), "TFontCharsetProperty");
    // A TMainMenu is constructed with no owner just to look up its Items editor.
    TMainMenu menu(nullptr);
    EXPECT_EQ(editorName(menu, "Items"), "TMenuItemsProperty");   // TMenuItem beats TComponent
}

// Each pair of registrations runs in both orders, so the winner is picked by how specific it is,
// not by its position. A registration limited to TKindsComponent beats one for any class.
TEST(PropEditorRegistry, TheMostSpecificRegistrationWinsInEitherOrder)
{
    TKindsComponent c;
    const TPropType string = TPropType::Named(TTypeKind::String, "String");
    const ClassInfo& kinds = TKindsComponent::StaticClassInfo();
    for (bool classFirst : {true, false}) {
        // The scope undoes each iteration's registrations, so the next iteration starts from the
        // standard registry.
        TPropEditorRegistryScope scope;
        if (classFirst) {
            RegisterPropertyEditor(string, &kinds, "Text", EditorClassOf<TEditorB>());
            RegisterPropertyEditor(string, nullptr, "Text", EditorClassOf<TEditorA>());
        } else {
            RegisterPropertyEditor(string, nullptr, "Text", EditorClassOf<TEditorA>());
            RegisterPropertyEditor(string, &kinds, "Text", EditorClassOf<TEditorB>());
        }
        EXPECT_EQ(editorName(c, "Text"), "TEditorB") << classFirst;
        // The registrations name Text only.
        EXPECT_EQ(editorName(c, "WideText"), "TStringProperty");
    }
    // A derived component class beats its ancestor, a property name beats
    // none, in both orders.
    for (bool derivedFirst : {true, false}) {
        TPropEditorRegistryScope scope;
        auto derived = [&] { RegisterPropertyEditor(string, &kinds, "", EditorClassOf<TEditorB>()); };
        auto ancestor = [&] { RegisterPropertyEditor(string, &TComponent::StaticClassInfo(), "", EditorClassOf<TEditorA>()); };
        // The comma operator inside each branch runs the two registrations in the stated order;
        // both branches are void.
        derivedFirst ? (derived(), ancestor()) : (ancestor(), derived());
        EXPECT_EQ(editorName(c, "Text"), "TEditorB") << derivedFirst;
    }
    for (bool namedFirst : {true, false}) {
        TPropEditorRegistryScope scope;
        auto named = [&] { RegisterPropertyEditor(string, nullptr, "Text", EditorClassOf<TEditorB>()); };
        auto any = [&] { RegisterPropertyEditor(string, nullptr, "", EditorClassOf<TEditorA>()); };
        namedFirst ? (named(), any()) : (any(), named());
        EXPECT_EQ(editorName(c, "Text"), "TEditorB") << namedFirst;
        EXPECT_EQ(editorName(c, "Caption"), "TCaptionProperty");   // TCaption is a type of its own
    }
}

// With equal specificity, whichever registration came second wins, in both orders.
TEST(PropEditorRegistry, AmongEqualRegistrationsTheLatestWins)
{
    TKindsComponent c;
    const TPropType string = TPropType::Named(TTypeKind::String, "String");
    {
        TPropEditorRegistryScope scope;
        RegisterPropertyEditor(string, &TKindsComponent::StaticClassInfo(), "Text", EditorClassOf<TEditorA>());
        RegisterPropertyEditor(string, &TKindsComponent::StaticClassInfo(), "Text", EditorClassOf<TEditorB>());
        EXPECT_EQ(editorName(c, "Text"), "TEditorB");
    }
    {
        TPropEditorRegistryScope scope;
        RegisterPropertyEditor(string, &TKindsComponent::StaticClassInfo(), "Text", EditorClassOf<TEditorB>());
        RegisterPropertyEditor(string, &TKindsComponent::StaticClassInfo(), "Text", EditorClassOf<TEditorA>());
        EXPECT_EQ(editorName(c, "Text"), "TEditorA");
    }
    // The scope put the registry back.
    EXPECT_EQ(editorName(c, "Text"), "TStringProperty");
}

// A later registration for every TPersistent descendant loses to the standard TFont and TStrings
// entries.
TEST(PropEditorRegistry, ClassTypesMatchDerivedClassesAndTheNearestClassWins)
{
    TKindsComponent c;
    TPropEditorRegistryScope scope;
    // TFont (standard) against a newer registration for all persistents.
    RegisterPropertyEditor(TPropType::OfClass(TPersistent::StaticClassInfo()), nullptr, "",
                           EditorClassOf<TClassProperty>());
    EXPECT_EQ(editorName(c, "Font"), "TFontProperty");
    EXPECT_EQ(editorName(c, "Lines"), "TStringsProperty");
    // A property of another class that only the new entry covers.
    TMethodItem item;
    EXPECT_EQ(editorName(item, "Component"), "TComponentProperty");
}

// Both colours start equal, so the shared editor can show one value.
TEST(GetComponentProperties, TwoClassesShareOneEditorOfTheirCommonProperties)
{
    TKindsComponent kinds;
    TOtherComponent other;
    kinds.Color = clRed;
    other.Color = clRed;
    auto editors = EditorsOf({&kinds, &other});
    // Name is no multi-selection property; OnlyHere and IntValue are not shared.
    EXPECT_EQ(namesOf(editors), QStringList({"Caption", "Color", "Tag"}));
    TPropertyEditor& color = *editors.at("Color");
    EXPECT_EQ(color.ClassName(), "TColorProperty");
    // A single editor holds one entry per selected object, in selection order.
    ASSERT_EQ(color.PropCount(), 2);
    EXPECT_EQ(color.GetComponent(0), &kinds);
    EXPECT_EQ(color.GetComponent(1), &other);
    EXPECT_EQ(color.GetVisualValue(), "clRed");
    // SetValue writes the value to every object in the selection.
    color.SetValue("clLime");
    EXPECT_EQ(kinds.Color, clLime);
    EXPECT_EQ(other.Color, clLime);
    other.Color = clBlue;
    // Once the objects' values differ, the visual value is empty.
    EXPECT_EQ(color.GetVisualValue(), "");   // values differ
}

TEST(GetComponentProperties, ListsWhatOneObjectCanEditSortedByName)
{
    TKindsComponent kinds;
    auto editors = EditorsOf({&kinds});
    const QStringList names = namesOf(editors);
    EXPECT_TRUE(names.contains("Name"));
    EXPECT_TRUE(names.contains("TabOrder"));
    EXPECT_TRUE(names.contains("Font"));          // class properties without a setter would be listed too
    EXPECT_FALSE(names.contains("ReadOnlyValue"));   // read-only, not of a class type

    TDesignerSelectionList selection;
    selection.Add(&kinds);
    QStringList order;
    // The callback order is compared with a case-insensitive sort, because EditorsOf's map would
    // hide the order in which editors are emitted.
    GetComponentProperties(selection, tkProperties, nullptr, [&](TPropertyEditorPtr e) { order << e->GetName(); });
    QStringList sorted = order;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(order, sorted);
    EXPECT_FALSE(order.contains("OnClick"));   // events are another kind

    QStringList events;
    GetComponentProperties(selection, tkMethods, nullptr, [&](TPropertyEditorPtr e) { events << e->GetName(); });
    EXPECT_EQ(events, QStringList({"OnClick", "OnKeyDown"}));

    // With an empty selection, the callback must never run.
    GetComponentProperties(TDesignerSelectionList(), tkAny, nullptr,
                           [](TPropertyEditorPtr) { ADD_FAILURE() << "nothing is listed for no objects"; });
}

TEST(GetComponentProperties, AnEditorWithoutMultiSelectListsForOneObjectOnly)
{
    TKindsComponent a, b;
    TPropEditorRegistryScope scope;
    RegisterPropertyEditor(TPropType::Named(TTypeKind::Integer, "Integer"), nullptr, "IntValue",
                           EditorClassOf<TSingleEditor>());
    // The IntValue registration does not affect ByteValue. TabOrder, which has no attributes (see
    // the PlatformEditors table), is also dropped for two objects.
    EXPECT_EQ(EditorsOf({&a}).count("IntValue"), 1u);
    EXPECT_EQ(EditorsOf({&a, &b}).count("IntValue"), 0u);
    EXPECT_EQ(EditorsOf({&a, &b}).count("TabOrder"), 0u);   // no attributes at all
    EXPECT_EQ(EditorsOf({&a, &b}).count("ByteValue"), 1u);
}

// Giving only TOtherComponent's Color its own editor means the two classes no longer agree on
// Color, so it is not shared.
TEST(GetComponentProperties, ClassesWithDifferentEditorsForAPropertyDoNotShareIt)
{
    TKindsComponent kinds;
    TOtherComponent other;
    TPropEditorRegistryScope scope;
    RegisterPropertyEditor(TPropType::Named(TTypeKind::Integer, "TColor"), &TOtherComponent::StaticClassInfo(), "Color",
                           EditorClassOf<TIntegerProperty>());
    auto editors = EditorsOf({&kinds, &other});
    EXPECT_EQ(editors.count("Color"), 0u);
    EXPECT_EQ(editors.count("Caption"), 1u);
}

TEST(GetComponentProperties, APropertyThatCannotBeReadIsDroppedWhenTheComponentAsksForTheCheck)
{
    // Only the checked component sets csCheckPropAvail. With it, the throwing getter keeps Broken
    // out of the list; without it, Broken is listed and the error appears when GetValue is called.
    TCheckedComponent checked(true);
    TCheckedComponent unchecked(false);
    EXPECT_EQ(EditorsOf({&checked}).count("Broken"), 0u);
    auto editors = EditorsOf({&unchecked});
    ASSERT_EQ(editors.count("Broken"), 1u);
    EXPECT_EQ(ErrorOf([&] { editors.at("Broken")->GetValue(); }), "not available now");
}

// Both lists are built from tkProperties with no attribute filter, so Name, which is missing from
// shared editors, stays after Intersect. Delete(0) removes Caption, the first entry.
TEST(TPropInfoList, IntersectKeepsSameNameAndSameType)
{
    TKindsComponent kinds;
    TOtherComponent other;
    TPropInfoList list(kinds, tkProperties);
    list.Intersect(TPropInfoList(other, tkProperties));
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Items(i)->Name;
    EXPECT_EQ(names, QStringList({"Caption", "Color", "Name", "Tag"}));
    list.Delete(0);
    EXPECT_EQ(list.Count(), 3);
}
