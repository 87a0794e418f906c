// Event bindings: the event editor binds a component's event to a script
// method through the designer; bindings go with their component.

#include "tests/ui/propeditors/PropEditorTestSupport.h"
#include "ui/propeditors/Methods.h"

#include <gtest/gtest.h>

using namespace lm::test;

namespace lm::test {

// Each test gets a root component that owns Button1, plus a recording designer rooted at that
// root.
class MethodsTest : public ::testing::Test
{
protected:
    // Root is declared before Designer, so it already exists when Designer receives its address,
    // and it outlives Designer.
    TComponent Root{nullptr};
    TKindsComponent* Button1 = nullptr;
    TRecordingDesigner Designer{&Root};

    void SetUp() override
    {
        // Button1 is created with Root as its owner, so the designer's lookups through Root can
        // find it by name.
        Button1 = new TKindsComponent(&Root);
        Button1->SetName("Button1");
    }
    // TMethods is a single shared instance, so bindings left here would carry over into the next
    // test unless they are cleared.
    void TearDown() override { TMethods::Instance().Events()->Clear(); }

    // Moves the named method-kind editor out of a temporary map, for the given component or for
    // Button1 when none is given. at() throws std::out_of_range if the selection has no such
    // event.
    TPropertyEditorPtr Event(const QString& name, TComponent* component = nullptr)
    {
        return std::move(EditorsOf({component ? component : Button1}, &Designer, tkMethods).at(name));
    }
    // Sums the bool comparisons as 0 or 1 across the shared binding list, counting only bindings
    // whose component is c.
    int BindingsOf(const TComponent* c) const
    {
        int n = 0;
        const TMethodItems& events = *TMethods::Instance().Events();
        for (int i = 0; i < events.Count(); ++i)
            n += events.Items(i)->Component() == c;
        return n;
    }
};

} // namespace lm::test

// The test expects the method name Button1Click and the event type TNotifyEvent. The first Edit
// asks the designer to create the method and then binds it; the second Edit only shows it.
TEST_F(MethodsTest, EditingAnEmptyEventBindsAndCreatesTheMethodThenOnlyShowsIt)
{
    TPropertyEditorPtr onClick = Event("OnClick");
    EXPECT_EQ(onClick->ClassName(), "TMethodProperty");
    EXPECT_EQ(onClick->GetValue(), "");
    onClick->Edit();
    EXPECT_EQ(onClick->GetValue(), "Button1Click");
    // The lookup passes "onclick" in lower case and still finds the binding stored as "OnClick".
    TMethodItem* binding = TMethods::Instance().FindBinding(Button1, "onclick");
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->Component(), Button1);
    EXPECT_EQ(binding->EventName(), "OnClick");
    EXPECT_EQ(binding->ScriptMethod(), "Button1Click");
    EXPECT_EQ(binding->Parameters(), "Sender: TObject");
    EXPECT_EQ(binding->DisplayName(), "Button1OnClick");
    EXPECT_EQ(Designer.CallsOf("CreateMethod"), QStringList({"Button1Click TNotifyEvent"}));
    EXPECT_TRUE(Designer.CallsOf("ShowMethod").contains("Button1Click"));

    // Clearing the log makes the next check prove that the second Edit makes no CreateMethod call
    // and adds no binding.
    Designer.Calls.clear();
    onClick->Edit();
    EXPECT_EQ(Designer.Calls, QStringList({"ShowMethod Button1Click"}));
    EXPECT_EQ(BindingsOf(Button1), 1);
}

// "First" is not in ExistingMethods, so it gets created. "Shared" is already there, so it is bound
// without a CreateMethod call. The second value replaces the first binding instead of adding a
// second one.
TEST_F(MethodsTest, BindingToAnExistingMethodReplacesTheBindingWithoutCreating)
{
    Designer.ExistingMethods = {"Shared"};
    TPropertyEditorPtr onClick = Event("OnClick");
    onClick->SetValue("First");
    onClick->SetValue("Shared");
    EXPECT_EQ(BindingsOf(Button1), 1);
    EXPECT_EQ(onClick->GetValue(), "Shared");
    EXPECT_EQ(Designer.CallsOf("CreateMethod"), QStringList({"First TNotifyEvent"}));
    // Clearing deletes the binding.
    onClick->SetValue("");
    EXPECT_EQ(BindingsOf(Button1), 0);
    EXPECT_EQ(onClick->GetValue(), "");
}

// TKindsComponent registers Key of TKeyEvent with TParamFlag::Var, yet the expected text has no
// var. The value list is exactly the designer's Methods, fetched by asking for TKeyEvent methods.
TEST_F(MethodsTest, ParametersOmitVarAndConstAndTheValueListComesFromTheDesigner)
{
    Designer.Methods = {"KeyHandler", "OtherHandler"};
    TPropertyEditorPtr onKey = Event("OnKeyDown");
    QStringList values;
    onKey->GetValues([&](const QString& v) { values << v; });
    EXPECT_EQ(values, Designer.Methods);
    EXPECT_EQ(Designer.CallsOf("GetMethods"), QStringList({"TKeyEvent"}));
    onKey->SetValue("KeyHandler");
    EXPECT_EQ(TMethods::Instance().FindBinding(Button1, "OnKeyDown")->Parameters(),
              "Sender: TObject;Key: Word;Shift: TShiftState");
    // A null event type gives empty parameter text.
    EXPECT_EQ(MethodParametersText(nullptr), "");
}

// Two of the three bindings belong to Button1, and deleting it must drop both.
TEST_F(MethodsTest, FreeingAComponentDropsAllOfItsBindings)
{
    auto* button2 = new TKindsComponent(&Root);
    button2->SetName("Button2");
    Event("OnClick")->SetValue("Click1");
    Event("OnKeyDown")->SetValue("Key1");
    Event("OnClick", button2)->SetValue("Click2");
    EXPECT_EQ(TMethods::Instance().Events()->Count(), 3);
    // Button1 is set to null right after delete, so nothing later in the fixture holds the freed
    // pointer.
    delete Button1;
    Button1 = nullptr;
    EXPECT_EQ(TMethods::Instance().Events()->Count(), 1);
    EXPECT_EQ(TMethods::Instance().Events()->Items(0)->Component(), button2);
}

// The editor is built with a null designer, and neither Edit nor SetValue leaves a binding.
TEST_F(MethodsTest, WithoutADesignerNothingIsBound)
{
    TPropertyEditorPtr onClick = std::move(EditorsOf({Button1}, nullptr, tkMethods).at("OnClick"));
    onClick->Edit();
    onClick->SetValue("Anything");
    EXPECT_EQ(BindingsOf(Button1), 0);
}
