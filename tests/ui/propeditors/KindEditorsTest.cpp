// The editors of the property kinds: value texts, what they accept and
// refuse, value lists, sub-properties and several objects at once.

#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/PropEditorRegistry.h"

#include <gtest/gtest.h>

using namespace lm::test;

namespace {

// Sets a text and reads the value text back, or the error.
struct TSetCase
{
    const char* Property;
    // UTF-8 text handed to SetValue.
    const char* Input;
    const char* Shown;   // the value text afterwards
    const char* Error;   // the message, or empty
};

// Each case gets a fresh component and designer, so values and modification counts never carry
// over from one case to the next. An accepted text must show Shown and report exactly one
// modification; a refused text must keep the earlier value text and report none.
void runSetCases(std::initializer_list<TSetCase> cases)
{
    for (const TSetCase& t : cases) {
        TKindsComponent c;
        TRecordingDesigner designer;
        TPropertyEditorPtr editor = EditorFor(&c, t.Property, &designer);
        ASSERT_TRUE(editor) << t.Property;
        const QString before = editor->GetValue();
        // ErrorOf runs the lambda and gives the message of the error SetValue raised; an empty
        // result counts as acceptance.
        const QString error = ErrorOf([&] { editor->SetValue(QString::fromUtf8(t.Input)); });
        EXPECT_EQ(error, QString::fromUtf8(t.Error)) << t.Property << " <- " << t.Input;
        if (error.isEmpty()) {
            EXPECT_EQ(editor->GetValue(), QString::fromUtf8(t.Shown)) << t.Property << " <- " << t.Input;
            EXPECT_EQ(designer.ModifiedCount, 1) << t.Property << " <- " << t.Input;
        } else {
            EXPECT_EQ(editor->GetValue(), before) << "a refused text keeps the value: " << t.Property;
            EXPECT_EQ(designer.ModifiedCount, 0);
        }
    }
}

} // namespace

TEST(KindEditors, SetValueTakesOrRefusesTexts)
{
    // Worked cases: "$10" is read as hex and shown as 16; 2147483648 is one past the int maximum;
    // "#65" gives A, but the codes 10, 200 and 32 stay in #n form while 127 shows as the character
    // itself; an empty char text becomes #0; enum names match without case, so THIRD shows as
    // third; Flag accepts lower-case true but refuses yes.
    runSetCases({
        {"IntValue", "-12", "-12", ""},
        {"IntValue", "$10", "16", ""},
        {"IntValue", "2147483648", "", "Value must be between -2147483648 and 2147483647"},
        {"IntValue", "abc", "", "'abc' is not a valid integer value"},
        {"ByteValue", "255", "255", ""},
        {"ByteValue", "300", "", "Value must be between 0 and 255"},
        {"ByteValue", "-1", "", "Value must be between 0 and 255"},
        {"CardinalValue", "4000000000", "4000000000", ""},
        {"CardinalValue", "4294967296", "", "Value must be between 0 and 4294967295"},
        {"BigValue", "9000000000000", "9000000000000", ""},
        {"CharValue", "#65", "A", ""},
        {"CharValue", "b", "b", ""},
        {"CharValue", "", "#0", ""},
        {"CharValue", "#10", "#10", ""},
        {"CharValue", "#200", "#200", ""},
        {"CharValue", "#32", "#32", ""},
        {"CharValue", "#127", "\x7f", ""},
        {"CharValue", "AB", "", "Invalid property value"},
        {"CharValue", "#256", "", "Value must be between 0 and 255"},
        {"EnumValue", "THIRD", "third", ""},
        {"EnumValue", "fourth", "", "Invalid property value"},
        {"Flag", "true", "True", ""},
        {"Flag", "yes", "", "Invalid property value"},
        {"DoubleValue", "1.5", "1.5", ""},
        {"DoubleValue", "0.1", "0.1", ""},
        {"DoubleValue", "x", "", "'x' is not a valid floating point value"},
        {"SingleValue", "0.1", "0.1", ""},
        {"CurrencyValue", "12.3456", "12.3456", ""},
        {"Text", "Hello, world", "Hello, world", ""},
        {"WideText", "\xc4\x8c\xc5\xa1", "\xc4\x8c\xc5\xa1", ""},
    });
}

TEST(KindEditors, SetsReadAsMemberNamesAndExpandIntoTheirElements)
{
    TKindsComponent c;
    // With bits teFirst and teThird set, the value text lists the names of the set bits inside
    // brackets.
    c.SetValue = (1 << teFirst) | (1 << teThird);
    TPropertyEditorPtr set = EditorFor(&c, "SetValue");
    EXPECT_EQ(set->GetValue(), "[first,third]");
    // A set is read-only as text and is changed only through its element sub-editors.
    EXPECT_TRUE(HasAttr(set->GetAttributes(), paSubProperties));
    EXPECT_TRUE(HasAttr(set->GetAttributes(), paReadOnly));

    std::vector<TPropertyEditorPtr> elements;
    // GetProperties yields one element editor for each of the three enum members, and each one
    // shows True or False.
    set->GetProperties([&](TPropertyEditorPtr e) { elements.push_back(std::move(e)); });
    ASSERT_EQ(elements.size(), 3u);
    QStringList shown;
    for (const auto& e : elements)
        shown << e->GetName() + u'=' + e->GetValue();
    EXPECT_EQ(shown, QStringList({"first=True", "second=False", "third=True"}));
    EXPECT_EQ(ValuesOf(*elements[1]), QStringList({"False", "True"}));
    EXPECT_EQ(elements[1]->ClassName(), "TSetElementProperty");

    // Element texts match without case, so TRUE adds second.
    elements[1]->SetValue("TRUE");
    EXPECT_EQ(set->GetValue(), "[first,second,third]");
    elements[0]->SetValue("no");   // anything but True removes
    EXPECT_EQ(set->GetValue(), "[second,third]");
    // The editor reads the field again on each GetValue, so an empty set shows as [].
    c.SetValue = 0;
    EXPECT_EQ(set->GetValue(), "[]");
}

TEST(KindEditors, ASetElementChangesOnlyThatElementOnEveryObject)
{
    TKindsComponent a, b;
    a.SetValue = 1 << teFirst;
    b.SetValue = 1 << teThird;
    auto editors = EditorsOf({&a, &b});
    TPropertyEditor& set = *editors.at("SetValue");
    // a holds only first and b only third, so the set text differs between them and shows empty;
    // element first differs, while second is False on both and agrees.
    EXPECT_EQ(set.GetVisualValue(), "");
    std::vector<TPropertyEditorPtr> elements;
    set.GetProperties([&](TPropertyEditorPtr e) { elements.push_back(std::move(e)); });
    EXPECT_FALSE(elements[0]->AllEqual());
    EXPECT_TRUE(elements[1]->AllEqual());
    // Setting second through the shared element adds only that bit on each object and keeps each
    // object's other bits.
    elements[1]->SetValue("True");
    EXPECT_EQ(a.SetValue, (1 << teFirst) | (1 << teSecond));
    EXPECT_EQ(b.SetValue, (1 << teSecond) | (1 << teThird));
}

TEST(KindEditors, ValueTextsAttributesAndLimits)
{
    TKindsComponent c;
    // 4000000000 stored through an int becomes a negative int, yet the editor must read it back as
    // the unsigned value.
    c.CardinalValue = int(4000000000u);
    c.EnumValue = TTestEnum(7);   // outside the range: the last name
    // One third shows with 15 significant digits as a double and with 7 as a single.
    c.DoubleValue = 1.0 / 3.0;
    c.SingleValue = 1.0 / 3.0;
    struct TCase
    {
        const char* Property;
        const char* Value;
        int EditLimit;
        TPropertyAttributes Attributes;
    };
    // Most kinds share only paMultiSelect and paRevertable; EnumValue adds a sorted value list,
    // Font sub-properties and a dialog, and Items has only paDialog, so a collection is never
    // offered for several objects at once.
    const TPropertyAttributes plain = Attrs({paMultiSelect, paRevertable});
    const TCase cases[] = {
        {"CardinalValue", "4000000000", 63, plain},
        {"EnumValue", "third", 63, Attrs({paValueList, paMultiSelect, paSortList, paRevertable})},
        {"DoubleValue", "0.333333333333333", 2047, plain},
        {"SingleValue", "0.3333333", 2047, plain},
        {"Text", "", 255, plain},
        {"BigValue", "0", 63, plain},
        {"VariantValue", "(Unknown)", 2047, plain},
        {"Font", "(TFont)", 2047, Attrs({paSubProperties, paDialog, paMultiSelect, paReadOnly})},
        {"Lines", "(TStrings)", 2047, Attrs({paDialog, paMultiSelect, paReadOnly})},
        {"Items", "(TTestItems)", 2047, Attrs({paDialog})},
    };
    // Number kinds allow 63 characters, Text 255 and every other kind 2047.
    for (const TCase& t : cases) {
        TPropertyEditorPtr editor = EditorFor(&c, t.Property);
        ASSERT_TRUE(editor) << t.Property;
        EXPECT_EQ(editor->GetValue(), t.Value) << t.Property;
        EXPECT_EQ(editor->GetEditLimit(), t.EditLimit) << t.Property;
        EXPECT_EQ(editor->GetAttributes(), t.Attributes) << t.Property;
    }
    // Flag lists False before True, and the enum lists its names in the order first, second,
    // third.
    EXPECT_EQ(ValuesOf(*EditorFor(&c, "Flag")), QStringList({"False", "True"}));
    EXPECT_EQ(ValuesOf(*EditorFor(&c, "EnumValue")), QStringList({"first", "second", "third"}));
}

TEST(KindEditors, AClassPropertyListsTheHeldObjectsProperties)
{
    TKindsComponent a, b;
    // Both fonts share one name, so the Name sub-editor covers two objects and shows that common
    // value.
    a.Font->SetName("Liberation Serif");
    b.Font->SetName("Liberation Serif");
    auto editors = EditorsOf({&a, &b});
    std::map<QString, TPropertyEditorPtr> sub;
    editors.at("Font")->GetProperties([&](TPropertyEditorPtr e) { sub[e->GetName()] = std::move(e); });
    ASSERT_EQ(sub.count("Name"), 1u);
    EXPECT_EQ(sub.at("Name")->ClassName(), "TFontNameProperty");
    EXPECT_EQ(sub.at("Name")->PropCount(), 2);
    EXPECT_EQ(sub.at("Name")->GetVisualValue(), "Liberation Serif");
    sub.at("Style")->SetValue("[]");   // read-only text: nothing
    // A sub-editor shared by both objects writes the colour into each object's font.
    sub.at("Color")->SetValue("clRed");
    EXPECT_EQ(a.Font->Color(), clRed);
    EXPECT_EQ(b.Font->Color(), clRed);
    EXPECT_EQ(sub.count("Size"), 1u);
}

TEST(KindEditors, SeveralObjectsShowAValueOnlyWhenAllAgree)
{
    TKindsComponent a, b;
    a.Text = "x";
    b.Text = "X";   // texts compare with case
    a.IntValue = b.IntValue = 5;
    a.DoubleValue = 1.5;
    b.DoubleValue = 2.5;
    auto editors = EditorsOf({&a, &b});
    EXPECT_EQ(editors.at("Text")->GetVisualValue(), "");
    EXPECT_EQ(editors.at("IntValue")->GetVisualValue(), "5");
    // 1.5 and 2.5 differ, so nothing is shown; after SetValue("2") both objects hold 2.0 and agree
    // again.
    EXPECT_EQ(editors.at("DoubleValue")->GetVisualValue(), "");
    editors.at("DoubleValue")->SetValue("2");
    EXPECT_EQ(a.DoubleValue, 2.0);
    EXPECT_EQ(b.DoubleValue, 2.0);
    EXPECT_EQ(editors.at("DoubleValue")->GetVisualValue(), "2");
}

TEST(KindEditors, EditCyclesThroughTheValueList)
{
    TKindsComponent c;
    TPropertyEditorPtr en = EditorFor(&c, "EnumValue");
    QStringList seen;
    // Starting from first, each Edit moves to the next name in the list and wraps from third back
    // to first.
    for (int i = 0; i < 4; ++i) {
        en->Edit();
        seen << en->GetValue();
    }
    EXPECT_EQ(seen, QStringList({"second", "third", "first", "second"}));
    // A value the list does not hold starts it over.
    c.EnumValue = TTestEnum(-3);
    // A value outside the range reads as the last name, just as with 7 above.
    EXPECT_EQ(en->GetValue(), "third");
    TPropertyEditorPtr flag = EditorFor(&c, "Flag");
    // Flag starts False, so one Edit makes it True and the next makes it False again.
    flag->Edit();
    EXPECT_TRUE(c.Flag);
    flag->Edit();
    EXPECT_FALSE(c.Flag);
    // No value list: nothing happens.
    c.IntValue = 3;
    EditorFor(&c, "IntValue")->Edit();
    EXPECT_EQ(c.IntValue, 3);
}
