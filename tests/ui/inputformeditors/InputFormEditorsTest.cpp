/*
 * Checks that after the input controls and input form editors are registered, the Variable and
 * LookupTable properties of the input controls get their own editor classes, and that these
 * editors list the names of a report's variables and queries. ValuesOf builds each editor with a
 * null designer, so the names it expects can only come from the report built in the test.
 */
#include "data/report/LumariReport.h"
#include "engine/datasets/Variables.h"
#include "ui/inputform/InputControls.h"
#include "ui/inputformeditors/InputFormEditors.h"
#include "ui/propeditors/PropEditorRegistry.h"

#include <gtest/gtest.h>

namespace {

// Looks the property up by name in the object's class; an unknown name gives nullptr instead of an
// editor class.
TPropertyEditorClass EditorOf(const TObject& object, const QString& property)
{
    const PropInfo* prop = object.ClassType().FindProperty(property);
    return prop ? GetEditorClass(*prop, object) : nullptr;
}

// Builds a temporary editor for one object with no designer and collects every text its GetValues
// callback reports, in the order reported.
QStringList ValuesOf(TPropertyEditorClass editorClass)
{
    QStringList values;
    editorClass->Create(nullptr, 1)->GetValues([&](const QString& v) { values << v; });
    return values;
}

TEST(InputFormEditors, VariableAndLookupTableOfferTheLastReportsNames)
{
    TPropEditorRegistryScope scope;
    RegisterInputControls();
    RegisterInputFormEditors();
    TComponent owner(nullptr);
    auto* edit = new TlmEdit(&owner);
    auto* check = new TlmCheckBox(&owner);

    TPropertyEditorClass variable = EditorOf(*edit, QStringLiteral("Variable"));
    ASSERT_EQ(variable, EditorClassOf<lm::inputform::TVariableProperty>());
    // A check box must get the same editor class as an edit, so the registration covers both
    // control types.
    EXPECT_EQ(EditorOf(*check, QStringLiteral("Variable")), variable);
    TPropertyEditorClass table = EditorOf(*edit, QStringLiteral("LookupTable"));
    ASSERT_EQ(table, EditorClassOf<lm::inputform::TLookupTableProperty>());
    // The paValueList bit of the attribute mask must be set so the table editor offers its names
    // as a list.
    EXPECT_NE(table->Create(nullptr, 1)->GetAttributes() & (1u << paValueList), 0u);

    // The report and its two variables and one query are created only after the editor classes
    // were looked up, and ValuesOf must still return them in the order added.
    TLumariReport report(nullptr);
    for (const char* name : {"Year", "City"})
        report.Variables()->Add()->SetName(QString::fromLatin1(name));
    report.Queries()->Add()->SetName(QStringLiteral("Customers"));
    EXPECT_EQ(ValuesOf(variable), (QStringList{"Year", "City"}));
    EXPECT_EQ(ValuesOf(table), QStringList{"Customers"});
}

} // namespace
