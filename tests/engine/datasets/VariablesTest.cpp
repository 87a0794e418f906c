// Report variables and memory tables: values and their conversion, change
// notification, binding to a dataset, lookup by name, streaming as
// component text, and script globals.

#include "engine/datasets/ReportDataset.h"
#include "engine/datasets/Variables.h"
#include "platform/dataset/BufferedDataSet.h"
#include "engine/datasets/DBDataset.h"
#include "platform/script/ScriptEngine.h"
#include "platform/streaming/ComponentText.h"
#include "platform/values/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

class CountingReport : public IvxrReport
{
public:
    int changes = 0;
    TvxrDataset* dataset = nullptr;
    void DatasetChanged(const QString&) override {}
    void VariableChanged(TvxrVariable*) override { ++changes; }
    TvxrDataset* DatasetByName(const QString& name) override
    {
        if (dataset && dataset->Name().compare(name, Qt::CaseInsensitive) == 0)
            return dataset;
        throw Exception(QStringLiteral("Can't find dataset with name ") + name + QStringLiteral("."));
    }
    void CheckComponentName(const QString&) override {}
    void CreateMemDatasets() override {}
};

// A component that publishes the two collections as the report does.
class TTestReportHost : public TComponent, public IvxrReport
{
    LM_CLASS(TTestReportHost)
public:
    explicit TTestReportHost(TComponent* owner) : TComponent(owner), FVariables(this, this), FMemTables(this, this)
    {
        FVariables.SetPropName(QStringLiteral("Variables"));
        FMemTables.SetPropName(QStringLiteral("MemTables"));
    }
    TvxrVariables* Variables() const { return const_cast<TvxrVariables*>(&FVariables); }
    void SetVariables(TvxrVariables* v) { FVariables.Assign(v); }
    TvxrMemTables* MemTables() const { return const_cast<TvxrMemTables*>(&FMemTables); }
    void SetMemTables(TvxrMemTables* v) { FMemTables.Assign(v); }

    void DatasetChanged(const QString&) override {}
    void VariableChanged(TvxrVariable*) override {}
    TvxrDataset* DatasetByName(const QString& name) override
    {
        throw Exception(QStringLiteral("Can't find dataset with name ") + name + QStringLiteral("."));
    }
    void CheckComponentName(const QString&) override {}
    void CreateMemDatasets() override {}

private:
    TvxrVariables FVariables;
    TvxrMemTables FMemTables;
};

} // namespace

const ClassInfo& TTestReportHost::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TTestReportHost, TComponent>(QStringLiteral("TTestReportHost"))
                                      .Object(QStringLiteral("Variables"), &TTestReportHost::Variables,
                                              &TTestReportHost::SetVariables, TvxrVariables::StaticClassInfo())
                                      .Object(QStringLiteral("MemTables"), &TTestReportHost::MemTables,
                                              &TTestReportHost::SetMemTables, TvxrMemTables::StaticClassInfo())
                                      .Build();
    return info;
}

TEST(ReportVariables, StoredTextReadsAsTheDataType)
{
    FormatSettingsScope us(TFormatSettings::Default());
    TvxrVariables vars;
    TvxrVariable* v = vars.Add();
    EXPECT_TRUE(v->Prompt());
    EXPECT_FALSE(v->Internal);
    v->SetName(QStringLiteral("Count"));
    v->SetDataType(itInteger);
    v->SetValue(QStringLiteral("42"));
    EXPECT_EQ(v->GetValue(), Variant(42));
    EXPECT_TRUE(v->StoredValue().isText());   // the stored value stays the text
    v->SetDataType(itDate);
    v->SetValue(QStringLiteral("11/5/2014"));
    EXPECT_EQ(v->GetValue().type(), VarType::Date);
    EXPECT_DOUBLE_EQ(v->GetValue().toDouble(), EncodeDate(2014, 11, 5));
    v->SetDataType(itCurrency);
    v->SetValue(QStringLiteral("12.50"));
    EXPECT_EQ(v->GetValue().type(), VarType::Currency);
    v->SetDataType(itFloat);
    v->SetValue(QStringLiteral("x"));
    EXPECT_THROW(v->GetValue(), EConvertError);
    v->SetDataType(itString);
    EXPECT_EQ(v->GetValue(), Variant(QStringLiteral("x")));
    v->SetDataType(itInteger);
    v->SetValue(7);   // not a text: returned as it is
    EXPECT_EQ(v->GetValue(), Variant(7));
}

TEST(ReportVariables, OnlyARealChangeTellsTheReport)
{
    CountingReport report;
    TvxrVariables vars(nullptr, &report);
    TvxrVariable* v = vars.Add();
    v->SetValue(QStringLiteral("1"));
    EXPECT_EQ(report.changes, 1);
    v->SetValue(QStringLiteral("1"));
    v->SetValue(1);   // the same text
    EXPECT_EQ(report.changes, 1);
    EXPECT_TRUE(v->StoredValue().isText());
    v->SetValue(2);
    EXPECT_EQ(report.changes, 2);
    EXPECT_EQ(v->StoredValue(), Variant(2));
}

TEST(ReportVariables, OnGetValueOnlyWhileEmpty)
{
    TvxrVariables vars;
    TvxrVariable* v = vars.Add();
    int asked = 0;
    v->OnGetValue = [&](TObject* sender, Variant& value) {
        EXPECT_EQ(sender, v);
        ++asked;
        value = Variant(QStringLiteral("supplied"));
    };
    EXPECT_EQ(v->GetValue().toString(), QStringLiteral("supplied"));
    EXPECT_EQ(v->GetValue().toString(), QStringLiteral("supplied"));
    EXPECT_EQ(asked, 1);
}

TEST(ReportVariables, FindByNameAndFollowADataset)
{
    CountingReport report;
    TvxrVariables vars(nullptr, &report);
    TvxrVariable* v = vars.Add();
    v->SetName(QStringLiteral("Customer"));
    EXPECT_EQ(v->DisplayName(), QStringLiteral("Customer"));
    EXPECT_EQ(vars.Add()->DisplayName(), QStringLiteral("TvxrVariable"));
    EXPECT_EQ(vars.FindVariable(QStringLiteral("CUSTOMER")), v);
    EXPECT_EQ(vars.FindVariable(QStringLiteral("x")), nullptr);
    try {
        vars.VariableByName(QStringLiteral("Nobody"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't find variable with name Nobody."));
    }

    TBufferedDataSet people(nullptr);
    people.AddColumn(QStringLiteral("Name"), ftString, 10);
    people.AddRow({QStringLiteral("Ann")});
    people.AddRow({QStringLiteral("Bob")});
    people.Open();
    TvxrDBdataset ds(nullptr);
    ds.SetName(QStringLiteral("People"));
    ds.SetDataset(&people);
    report.dataset = &ds;

    v->Refresh();   // not bound: nothing
    EXPECT_TRUE(v->StoredValue().isEmpty());
    v->SetDataset(QStringLiteral("people"));
    v->SetField(QStringLiteral("Name"));
    v->Refresh();
    EXPECT_EQ(v->StoredValue().toString(), QStringLiteral("Ann"));
    people.Next();
    RefreshVariablesOfDataset(vars, QStringLiteral("PEOPLE"));
    EXPECT_EQ(v->StoredValue().toString(), QStringLiteral("Bob"));
    v->SetDataset(QStringLiteral("Orders"));
    try {
        v->Refresh();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't find dataset with name Orders."));
    }
}

TEST(ReportMemTables, InnerDatasetAndLookup)
{
    TvxrMemTables tables;
    TvxrMemTable* t = tables.Add();
    t->SetName(QStringLiteral("Totals"));
    EXPECT_TRUE(t->TxtDataset()->IsMemory());
    EXPECT_EQ(t->TxtDataset()->FileType(), tftFixed);
    TTxtFields fields;
    fields.AddField(QStringLiteral("Sum"), tdtFloat, 12);
    t->SetFields(&fields);
    EXPECT_EQ(t->Fields()->Count(), 1);
    EXPECT_NE(t->Fields(), &fields);
    EXPECT_EQ(tables.FindMemTable(QStringLiteral("totals")), t);
    EXPECT_EQ(tables.FindMemTable(QStringLiteral("x")), nullptr);
    TvxrMemTables copy;
    copy.Assign(&tables);
    EXPECT_EQ(copy.Items(0)->Fields()->GetItem(0)->Size(), 12);
}

TEST(ReportStreaming, VariablesAndMemoryTablesRoundTripAsComponentText)
{
    RegisterVariableClasses();
    TTestReportHost source(nullptr);
    source.SetName(QStringLiteral("Report"));
    TvxrVariable* a = source.Variables()->Add();
    a->SetName(QStringLiteral("From"));
    a->SetValue(QStringLiteral("1.1.2020"));
    a->SetDataType(itDate);
    a->SetCategory(QStringLiteral("Period"));
    a->SetPrompt(false);
    a->SetTag(3);
    TvxrVariable* b = source.Variables()->Add();
    b->SetName(QStringLiteral("Limit"));
    b->SetValue(250);
    b->SetDefaultValue(100);
    b->SetDataset(QStringLiteral("Orders"));
    b->SetField(QStringLiteral("Amount"));
    b->SetLookupDataset(QStringLiteral("Lim"));
    b->SetLookupField(QStringLiteral("Value"));
    b->Internal = true;   // not stored
    TvxrMemTable* t = source.MemTables()->Add();
    t->SetName(QStringLiteral("Totals"));
    t->Fields()->AddField(QStringLiteral("Name"), tdtString, 20);
    t->Fields()->AddField(QStringLiteral("Sum"), tdtCurrency, 12);

    const QString text = ComponentToText(&source);
    EXPECT_FALSE(text.contains(QStringLiteral("Internal")));
    TTestReportHost target(nullptr);
    ReadComponentFromText(&target, text);
    ASSERT_EQ(target.Variables()->Count(), 2);
    const TvxrVariable* ra = target.Variables()->Items(0);
    EXPECT_EQ(ra->Name(), QStringLiteral("From"));
    EXPECT_EQ(ra->StoredValue(), Variant(QStringLiteral("1.1.2020")));
    EXPECT_EQ(ra->DataType(), itDate);
    EXPECT_EQ(ra->Category(), QStringLiteral("Period"));
    EXPECT_FALSE(ra->Prompt());
    EXPECT_EQ(ra->Tag(), 3);
    const TvxrVariable* rb = target.Variables()->Items(1);
    EXPECT_EQ(rb->StoredValue().toInt(), 250);
    EXPECT_EQ(rb->DefaultValue().toInt(), 100);
    EXPECT_EQ(rb->Dataset(), QStringLiteral("Orders"));
    EXPECT_EQ(rb->Field(), QStringLiteral("Amount"));
    EXPECT_EQ(rb->LookupDataset(), QStringLiteral("Lim"));
    EXPECT_EQ(rb->LookupField(), QStringLiteral("Value"));
    EXPECT_FALSE(rb->Internal);
    EXPECT_TRUE(rb->Prompt());
    ASSERT_EQ(target.MemTables()->Count(), 1);
    const TvxrMemTable* rt = target.MemTables()->Items(0);
    EXPECT_EQ(rt->Name(), QStringLiteral("Totals"));
    ASSERT_EQ(rt->Fields()->Count(), 2);
    EXPECT_EQ(rt->Fields()->GetItem(1)->FieldName(), QStringLiteral("Sum"));
    EXPECT_EQ(rt->Fields()->GetItem(1)->DataType(), tdtCurrency);
    EXPECT_EQ(rt->Fields()->GetItem(1)->Size(), 12);
    // Written again, the text is the same.
    EXPECT_EQ(ComponentToText(&target), text);
}

TEST(ReportScript, DatasetsAndVariablesAreScriptGlobals)
{
    RegisterReportDatasetClasses();
    RegisterVariableClasses();
    TvxrDataset ds(nullptr);
    ds.SetName(QStringLiteral("People"));
    TvxrVariables vars;
    TvxrVariable* v = vars.Add();
    v->SetName(QStringLiteral("Limit"));
    TScriptEngine engine;
    engine.OnCompImport = [](TScriptEngine*, TScriptCompiler* c) {
        c->AddClass(QStringLiteral("TComponent"), QStringLiteral("TvxrDataset"));
        c->AddClass(QStringLiteral("TPersistent"), QStringLiteral("TvxrVariable"));
    };
    engine.OnCompile = [&](TScriptEngine* e) {
        ds.DeclareScriptVariable(e);
        v->DeclareScriptVariable(e);
    };
    engine.OnExecute = [&](TScriptEngine* e) {
        ds.BindScriptVariable(e);
        v->BindScriptVariable(e);
    };
    engine.Script().SetText(QStringLiteral(
        "var S: String;\nbegin\n  S := People.Name;\n  if Limit <> nil then S := S + '!';\nend."));
    ASSERT_TRUE(engine.Compile()) << (engine.CompilerMessageCount() ? engine.CompilerErrorToStr(0).toStdString() : "");
    ASSERT_TRUE(engine.Execute()) << engine.ExecErrorToString().toStdString();
    EXPECT_EQ(engine.Exec()->GetVariable(QStringLiteral("S")).toString(), QStringLiteral("People!"));
}
