// The report's property editors: which editor each registration gives,
// the event value list and stubs, the data-field and variable pickers and
// the rich-text lines, driven through the editors as the property list
// drives them and through "Define expression" with real clicks.

#include "designer/expr/ExprEditor.h"
#include "designer/inspector/ReportPropEditors.h"
#include "engine/datasets/Variables.h"
#include "engine/objects/Label.h"
#include "engine/objects/Memo.h"
#include "engine/objects/Rich.h"
#include "engine/objects/TextObjects.h"
#include "engine/report/Band.h"
#include "engine/report/Report.h"
#include "platform/classes/Strings.h"
#include "tests/designer/support/TreeClicks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedWindows.h"
#include "ui/propeditors/PropEditorRegistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace report_editors_test {

using lm::test::TScriptedModalRunner;

// Stands in for the designer: the script lives in code, SetCode replaces it, records the caret and
// counts a write in modified, while ShowCodeLine only moves caret, so tests tell a written stub
// from a mere jump by modified.
struct EditorsFixture
{
    TvxrReport report{nullptr};
    TReportPropDesigner designer;
    QStringList code;
    // -1 until a callback puts the caret on a line.
    int caret = -1;
    int modified = 0;

    EditorsFixture()
    {
        // Registration comes first, as Editor() looks editors up through GetEditorClass.
        RegisterReportPropertyEditors();
        designer.Report = &report;
        designer.CodeLines = [this] { return code; };
        designer.SetCode = [this](const QStringList& lines, int line) {
            code = lines;
            caret = line;
            ++modified;
        };
        designer.ShowCodeLine = [this](int line) { caret = line; };
        // One memory table, Customers, with a 40-wide string field Name; the dataset list and the
        // data-field picker below read it once CreateMemDatasets has run.
        TvxrMemTable* table = report.MemTables()->Add();
        table->SetName(QStringLiteral("Customers"));
        table->Fields()->AddField(QStringLiteral("Name"), tdtString, 40);
        report.CreateMemDatasets();
    }
    // The editor the registry gives for the object's property.
    TPropertyEditorPtr Editor(TObject& object, const char* property)
    {
        const PropInfo* prop = object.ClassType().FindProperty(QString::fromLatin1(property));
        EXPECT_NE(prop, nullptr) << property;
        // Builds a one-entry editor and binds entry 0 to the object, the way the property list
        // does for a single selection.
        TPropertyEditorClass cls = GetEditorClass(*prop, object);
        TPropertyEditorPtr editor = cls->Create(&designer, 1);
        editor->SetPropEntry(0, dynamic_cast<TPersistent*>(&object), prop);
        return editor;
    }
};

TEST(ReportEditors, EachPropertyGetsItsEditor)
{
    EditorsFixture f;
    TvxrBand band(nullptr);
    TvxrLabel label(nullptr);
    TvxrDBMemo memo(nullptr);
    TvxrVarLabel varLabel(nullptr);
    TvxrExprLabel exprLabel(nullptr);
    TvxrRich rich(nullptr);
    const struct
    {
        TObject* object;
        const char* property;
        const char* editor;
    } cases[] = {
        {&band, "Dataset", "TDatasetProperty"},
        {&band, "GroupExpr", "TExpressionProperty"},
        {&band, "OnBeforePrint", "TOnPrintProperty"},
        {&label, "OnPrint", "TOnPrintProperty"},
        {&memo, "DataField", "TDataFieldProperty"},
        {&varLabel, "Variable", "TInspectorVariableProperty"},
        {&exprLabel, "Expression", "TExpressionProperty"},
        {&rich, "Lines", "TvxrRichStringsProperty"},
    };
    // Each case compares the registered editor's class name; the property name in the message
    // tells which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(f.Editor(*c.object, c.property)->ClassName(), QString::fromLatin1(c.editor)) << c.property;

    // Rich lines read as their type and cannot be typed over.
    TPropertyEditorPtr lines = f.Editor(rich, "Lines");
    EXPECT_EQ(lines->GetValue(), QStringLiteral("(TStrings)"));
    EXPECT_TRUE(HasAttr(lines->GetAttributes(), paReadOnly));
    EXPECT_TRUE(HasAttr(lines->GetAttributes(), paDialog));
    // The dataset list is the report's datasets.
    QStringList datasets;
    f.Editor(band, "Dataset")->GetValues([&](const QString& s) { datasets << s; });
    EXPECT_EQ(datasets, QStringList{"Customers"});
}

TEST(ReportEditors, OnPrintOffersParameterlessProceduresAndWritesAStubOnce)
{
    EditorsFixture f;
    TvxrLabel label(nullptr);
    label.SetName(QStringLiteral("vxrLabel1"));
    f.code = {"procedure Tidy;", "begin", "end;", "", "procedure Sum(x: Integer);", "begin", "end;", "", "begin",
              "end."};
    // Only Tidy is offered: Sum takes a parameter, so it cannot serve as an event procedure.
    TPropertyEditorPtr onPrint = f.Editor(label, "OnPrint");
    QStringList values;
    onPrint->GetValues([&](const QString& s) { values << s; });
    EXPECT_EQ(values, QStringList{"Tidy"});

    // OnPrint was empty, so Edit names the procedure vxrLabel1 + OnPrint and writes a stub at the
    // main block's begin, index 8, pushing that begin to 13; the caret goes to 8 + 2 = 10.
    onPrint->Edit();
    EXPECT_EQ(label.OnPrint(), QStringLiteral("vxrLabel1OnPrint"));
    EXPECT_EQ(f.code.mid(8, 5), (QStringList{"  procedure vxrLabel1OnPrint;", "  begin", "    //your code here",
                                              "  end;", ""}));
    EXPECT_EQ(f.code.at(13), QStringLiteral("begin"));
    EXPECT_EQ(f.caret, 10);
    EXPECT_EQ(f.modified, 1);
    // Again: only the jump.
    f.caret = -1;
    // The procedure now starts at 8, so only ShowCodeLine runs: the caret returns to 10, the line
    // after its begin, and the 10 + 5 lines stay as they are.
    onPrint->Edit();
    EXPECT_EQ(f.modified, 1);
    EXPECT_EQ(f.caret, 10);
    EXPECT_EQ(f.code.size(), 15);
}

TEST(ReportEditors, ADataFieldSetsTheFieldAndItsDataset)
{
    EditorsFixture f;
    TvxrDBMemo memo(nullptr);
    TScriptedModalRunner runner;
    // The script runs when Edit opens the expression dialog: it must open on the data-field page,
    // and the first top-level node is expanded so the field Name under it can be found and
    // clicked.
    runner.Expect<TExprEditorForm>([](TExprEditorForm& d) {
        EXPECT_EQ(d.PageControl1()->currentWidget(), d.tbDataField());
        QTreeWidget* tree = d.DataFieldsTree();
        tree->topLevelItem(0)->setExpanded(true);
        lm::test::ClickTreeItem(tree, lm::test::FindTreeItem(tree, QStringLiteral("Name")), true);
    });
    f.Editor(memo, "DataField")->Edit();
    // Picking the field also sets the memo's Dataset to the table that holds it.
    EXPECT_EQ(memo.DataField(), QStringLiteral("Name"));
    EXPECT_EQ(memo.Dataset(), QStringLiteral("Customers"));

    // Cancel leaves both.
    runner.Expect<TExprEditorForm>([](TExprEditorForm& d) { d.reject(); });
    f.Editor(memo, "DataField")->Edit();
    EXPECT_EQ(memo.DataField(), QStringLiteral("Name"));
}

TEST(ReportEditors, VariablesAndExpressionsComeFromDefineExpression)
{
    EditorsFixture f;
    // A report variable, Limit, for the Variable picker to list.
    TvxrVariable* v = f.report.Variables()->Add();
    v->SetName(QStringLiteral("Limit"));
    TvxrVarLabel varLabel(nullptr);
    TScriptedModalRunner runner;
    // For a Variable property the dialog must open on the variables page.
    runner.Expect<TExprEditorForm>([](TExprEditorForm& d) {
        EXPECT_EQ(d.PageControl1()->currentWidget(), d.tbVariable());
        lm::test::ClickTreeItem(d.VariablesTree(), lm::test::FindTreeItem(d.VariablesTree(), QStringLiteral("Limit")),
                                true);
    });
    f.Editor(varLabel, "Variable")->Edit();
    EXPECT_EQ(varLabel.Variable(), QStringLiteral("Limit"));

    TvxrExprLabel exprLabel(nullptr);
    exprLabel.SetExpression(QStringLiteral("1"));
    // The dialog opens holding the current expression, "1"; the typed text lands after it, and OK
    // stores "1 + Limit".
    runner.Expect<TExprEditorForm>([](TExprEditorForm& d) {
        EXPECT_EQ(d.Expression(), QStringLiteral("1"));
        QTest::keyClicks(d.eExpression(), QStringLiteral(" + Limit"));
        QTest::mouseClick(d.btnOk(), Qt::LeftButton);
    });
    f.Editor(exprLabel, "Expression")->Edit();
    EXPECT_EQ(exprLabel.Expression(), QStringLiteral("1 + Limit"));
}

} // namespace report_editors_test
