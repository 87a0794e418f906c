// The run sequence: documents across runs, the datasets' run bracket, the
// script glue and its messages, names, the expression environment and the
// page-count placeholder.

#include "tests/engine/report/ReportTestSupport.h"

#include "engine/datasets/Variables.h"
#include "engine/textdata/TxtDataset.h"
#include "engine/pages/PageSettings.h"
#include "engine/pages/Printer.h"
#include "engine/report/Page.h"
#include "engine/report/ReportExprEnvironment.h"
#include "engine/report/ReportError.h"
#include "platform/core/Exceptions.h"
#include "platform/script/ScriptEngine.h"

#include <gtest/gtest.h>

namespace {

QString OnceLabel(const QString& caption, const QString& bandProps = QString())
{
    return BandText("Band1", "      MMHeight = 100\n" + bandProps,
                    ObjectText("TvxrLabel", "Label1", "        Caption = '" + caption + "'"));
}

class TCountingReport : public TvxrReport
{
public:
    using TvxrReport::TvxrReport;
    int Starts = 0;
    void StartPage() override { ++Starts; }
};

} // namespace

TEST(ReportRunTest, SecondRunContinuesTheOpenDocument)
{
    auto* report = new TCountingReport(nullptr);
    TReportRig rig(report);
    int previews = 0;
    SetReportPreviewHandler([&](TvxrReport* r) {
        EXPECT_EQ(r, report);
        EXPECT_FALSE(r->IsDocumentOpen());
        ++previews;
    });
    rig.SetPage(PageText(OnceLabel("first")));
    report->PrepareReport();
    EXPECT_TRUE(report->IsDocumentOpen());
    EXPECT_EQ(report->Starts, 1);

    // The second run's page is landscape; the open document keeps its settings.
    rig.SetPage(PageText(OnceLabel("second"), "    PageSettings.Orientation = poLandscape\n"));
    report->PrepareReport();
    EXPECT_EQ(report->Starts, 1);
    EXPECT_EQ(report->Printer()->PageSettings()->Orientation(), poPortrait);
    report->Preview();
    SetReportPreviewHandler(nullptr);
    EXPECT_EQ(previews, 1);

    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].TextList(), QStringList{"first"});
    EXPECT_EQ(pages[1].TextList(), QStringList{"second"});
    EXPECT_TRUE(rig.Presenter().Boxes.empty());
}

TEST(ReportRunTest, PreviewThatFailsEndsTheDocument)
{
    TReportRig rig;
    rig.SetPage(PageText(OnceLabel("x", "      Dataset = 'Missing'\n      BandType = btLoop\n")));
    try {
        rig.Report()->Preview();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can't find dataset with name Missing.");
    }
    EXPECT_FALSE(rig.Report()->IsDocumentOpen());
    EXPECT_EQ(rig.Report()->Printer()->PageCount(), 1);
}

TEST(ReportRunTest, ScriptThatFailsToCompileEndsTheStartedDatasets)
{
    TReportRig rig;
    TTestDataset* data = rig.AddDataset("Data", {"Name"}, Column({"a", "b"}));
    data->Position = 1;
    rig.SetPage(PageText(OnceLabel("x")));
    rig.Report()->Code()->SetText("begin\n  x := ;\nend.\n");
    EXPECT_THROW(rig.Report()->PrepareReport(), EAbort);
    EXPECT_EQ(data->BeginCount, 1);
    EXPECT_EQ(data->EndCount, 1);
    EXPECT_EQ(data->Position, 1);
    EXPECT_FALSE(rig.Report()->ScriptReady());
    EXPECT_TRUE(rig.Report()->IsDocumentOpen());   // Preview ends it
    ASSERT_EQ(rig.Presenter().Boxes.size(), 1u);
    const QString message = rig.Presenter().Boxes[0].Text;
    EXPECT_TRUE(message.startsWith("Compiling failed\r\n")) << message.toStdString();
    EXPECT_TRUE(message.endsWith("\r\n"));
    EXPECT_GT(message.size(), QString("Compiling failed\r\n").size());
}

TEST(ReportRunTest, MainBlockFailureMessage)
{
    TReportRig rig;
    rig.SetPage(PageText(OnceLabel("x")));
    rig.Report()->Code()->SetText("begin\n  raise Exception.Create('boom');\nend.\n");
    EXPECT_THROW(rig.Report()->PrepareReport(), EAbort);
    ASSERT_EQ(rig.Presenter().Boxes.size(), 1u);
    const QString message = rig.Presenter().Boxes[0].Text;
    EXPECT_TRUE(message.startsWith("Execute failed\r\nboom at 0.")) << message.toStdString();
    EXPECT_FALSE(rig.Report()->ScriptReady());
}

TEST(ReportRunTest, EventWithoutProcedureWhenCodeIsBlank)
{
    TReportRig rig;
    TTestDataset* data = rig.AddDataset("Data", {"Name"}, Column({"a"}));
    rig.SetPage(PageText(OnceLabel("x", "      OnPrint = Band1Print\n")));
    rig.Report()->Code()->SetText("  \r\n \r\n");
    EXPECT_THROW(rig.Report()->PrepareReport(), EAbort);
    EXPECT_EQ(rig.Presenter().Texts(), QStringList{"Band1 calls method Band1Print which is not implemented."});
    EXPECT_EQ(data->EndCount, 1);   // the failure came while printing
}

TEST(ReportRunTest, ScriptEventsSeeTheObjects)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Name"}, Column({"a", "b", "c"}));
    rig.SetPage(PageText(BandText("Band1", "      MMHeight = 100\n      BandType = btLoop\n      Dataset = 'Data'\n"
                                           "      OnPrint = Band1Print",
                                  ObjectText("TvxrLabel", "Label1", "        Caption = 'x'"))));
    rig.Report()->Code()->SetText("var n: Integer;\n"
                                  "procedure Band1Print;\n"
                                  "begin\n"
                                  "  n := n + 1;\n"
                                  "  Label1.Caption := 'row ' + IntToStr(n);\n"
                                  "  Band1.Enabled := n <> 2;\n"
                                  "end;\n"
                                  "begin\n"
                                  "  n := 0;\n"
                                  "  PRINTER.SwapPages := 7;\n"
                                  "  vxrPage1.Title := 'from the script';\n"
                                  "end.\n");
    try {
        rig.Run();
    } catch (const EAbort&) {
        ADD_FAILURE() << rig.Presenter().Texts().join('\n').toStdString();
    }
    EXPECT_TRUE(rig.Presenter().Boxes.empty()) << rig.Presenter().Texts().join('\n').toStdString();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].TextList(), (QStringList{"row 1", "row 3"}));
    EXPECT_EQ(rig.Report()->ScriptSender(), rig.Report()->PageForm()->FindComponent("Band1"));
    EXPECT_EQ(rig.Report()->Printer()->SwapPages(), 7);
    EXPECT_EQ(rig.Report()->ReportPage()->Title(), "from the script");
}

TEST(ReportRunTest, ComponentNamesAreCheckedEverywhere)
{
    TReportRig rig;
    TvxrReport* report = rig.Report();
    TComponent container(nullptr);
    auto* existing = new TComponent(&container);
    existing->SetName("Label1");
    report->SetDesignContainer(&container);
    report->Variables()->Add()->SetName("Total");
    rig.AddDataset("Orders", {"Id"}, {});
    report->MemTables()->Add()->SetName("Lines");

    for (const char* name : {"label1", "LABEL1", "total", "ORDERS", "lines", "printer", "Printer"}) {
        try {
            report->CheckComponentName(QString::fromLatin1(name));
            ADD_FAILURE() << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("A component named %1 already exists").arg(name));
        }
    }
    EXPECT_NO_THROW(report->CheckComponentName("Label2"));
    report->SetDesignContainer(nullptr);
}

TEST(ReportRunTest, DatasetsByNameAndFieldReferences)
{
    TReportRig rig;
    rig.AddDataset("Data", {"Data", "Amount"}, {{Variant("self"), Variant(12.5)}});
    TvxrReport* report = rig.Report();
    EXPECT_EQ(report->DatasetByName("DATA")->Name(), "Data");
    try {
        report->DatasetByName("Nope");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can't find dataset with name Nope.");
    }
    Variant v;
    report->ExprEnvironment()->GetFieldValue("Data.Amount", v);
    EXPECT_EQ(v.toDouble(), 12.5);
    report->ExprEnvironment()->GetFieldValue("Data", v);   // no ".": dataset and field alike
    EXPECT_EQ(v.toString(), "self");
    EXPECT_EQ(ExtractFieldName("A.B.C"), "B.C");
    EXPECT_EQ(ExtractDatasetName("A.B.C"), "A");
    EXPECT_EQ(ExtractFieldName(QStringLiteral("A.") + QString(1200, u'x')).size(), 1000);

    // A dataset owned elsewhere forgets the report that goes before it.
    TComponent owner(nullptr);
    auto* foreign = new TTestDataset(&owner, "Foreign", {"X"}, {{Variant(1)}});
    {
        TvxrReport shortLived(nullptr);
        shortLived.AddDataset(foreign);
        EXPECT_EQ(foreign->Report(), &shortLived);
    }
    EXPECT_EQ(foreign->Report(), nullptr);
    foreign->Next();

    // Removing a registered dataset frees it and takes it out of the list.
    TTestDataset* extra = rig.AddDataset("Extra", {"X"}, {});
    EXPECT_EQ(report->GetDatasetCount(), 2);
    report->RemoveDataset(extra);
    EXPECT_EQ(report->GetDatasetCount(), 1);
}

TEST(ReportRunTest, VariablesInExpressionsAndPageCountPlaceholder)
{
    TReportRig rig;
    TvxrVariable* v = rig.Report()->Variables()->Add();
    v->SetName("Customer");
    v->SetValue(Variant("ACME"));
    Variant value = Variant::null();
    rig.Report()->GetVariableValue("customer", value);
    EXPECT_EQ(value.toString(), "ACME");
    Variant untouched(7);
    rig.Report()->GetVariableValue("Nobody", untouched);
    EXPECT_EQ(untouched.toInt(), 7);

    rig.SetPage(PageText(BandText("Band1", "      MMHeight = 100",
                                  ObjectText("TvxrExprLabel", "E1", "        Expression = 'Customer + VARVALUE(''Customer'')'")
                                      + ObjectText("TvxrSysLabel", "S1", "        MMTop = 50\n        SysData = sdPageCount"))));
    rig.Run();
    const auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].Find("ACMEACME"), nullptr) << pages[0].TextList().join('|').toStdString();
    EXPECT_NE(pages[0].Find("[PageCount]"), nullptr);

    QString text = "[PageCount]";
    rig.Report()->ParseText(nullptr, text);
    EXPECT_EQ(text, "1");
    QString longer = "Page [PageCount]";
    rig.Report()->ParseText(nullptr, longer);
    EXPECT_EQ(longer, "Page [PageCount]");
    QString replayed = "[PageCount]";
    rig.Report()->Printer()->DoParseText(replayed);
    EXPECT_EQ(replayed, "1");
}

TEST(ReportRunTest, DebugModeSwitchesTheEngine)
{
    TReportRig rig;
    TvxrReport* report = rig.Report();
    TScriptEngine* plain = report->ScriptEngine();
    report->SetDebugMode(false);
    EXPECT_EQ(report->ScriptEngine(), plain);
    try {
        report->GetDebugger();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Report is not in debug mode");
    }
    report->SetDebugMode(true);
    EXPECT_NE(report->GetDebugger(), nullptr);
    EXPECT_NE(ObjectCast<TScriptDebugger>(report->ScriptEngine()), nullptr);

    int lines = 0;
    report->OnDebugLineInfo = [&](TObject*, const QString&, int, int, int) { ++lines; };
    report->GetDebugger()->SetBreakPoint(2);
    rig.SetPage(PageText(OnceLabel("x")));
    report->Code()->SetText("begin\n  Label1.Caption := 'y';\nend.\n");
    int breaks = 0;
    report->OnDebugBreakpoint = [&](TObject*, const QString&, int, int row, int) {
        ++breaks;
        EXPECT_EQ(row, 2);
    };
    report->OnDebugIdle = [&](TObject*) { report->GetDebugger()->Resume(); };
    rig.Run();
    EXPECT_EQ(breaks, 1);
}

TEST(ReportRunTest, PageSizesForPdf)
{
    EXPECT_EQ(PageSizeToPdf(psA4), 2);
    EXPECT_EQ(PageSizeToPdf(psA5), 9);
    EXPECT_EQ(PageSizeToPdf(psA3), 3);
    EXPECT_EQ(PageSizeToPdf(psLetter), 1);
    EXPECT_EQ(PageSizeToPdf(psLegal), 4);
    EXPECT_EQ(PageSizeToPdf(psFanfold210x12in), 0);
    EXPECT_EQ(PageSizeToPdf(psCustom), 0);
}

TEST(ReportRunTest, ReportErrorShowsAndAborts)
{
    TRecordingPresenter presenter;
    MessagePresenterScope scope(&presenter);
    EXPECT_NO_THROW(ReportError("soft", false));
    EXPECT_THROW(ReportError("hard", true), EAbort);
    EXPECT_EQ(presenter.Texts(), (QStringList{"soft", "hard"}));
}

namespace {

// Fills its memory table while the script compiles (the datasets have
// started by then), as a script's main block would.
class TFillingReport : public TvxrReport
{
public:
    using TvxrReport::TvxrReport;
    int Rows = 0;
    void CompImport(TObject* sender, TScriptCompiler* compiler) override
    {
        TvxrReport::CompImport(sender, compiler);
        TvxrDataset* lines = DatasetByName("Lines");
        for (int i = 0; i < Rows; ++i) {
            lines->Insert();
            lines->SetValue("Text", Variant(QStringLiteral("line %1").arg(i + 1)));
            lines->Post();
        }
        lines->First();
    }
};

} // namespace

TEST(ReportRunTest, MemoryTablesStartEveryRunEmpty)
{
    auto* report = new TFillingReport(nullptr);
    TReportRig rig(report);
    TvxrMemTable* table = report->MemTables()->Add();
    table->SetName("Lines");
    table->Fields()->AddField("Text", tdtString, 20);
    report->CreateMemDatasets();
    report->CreateMemDatasets();   // re-created, not doubled
    ASSERT_EQ(report->GetDatasetCount(), 1);
    EXPECT_EQ(report->GetDataset(0)->Name(), "Lines");

    rig.SetPage(PageText(BandText("Rows", "      MMHeight = 100\n      BandType = btLoop\n      Dataset = 'Lines'",
                                  ObjectText("TvxrDBText", "T", "        Dataset = 'Lines'\n        DataField = 'Text'"))));
    report->Code()->SetText("begin\nend.\n");
    report->Rows = 3;
    rig.Run();
    auto pages = rig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].TextList(), (QStringList{"line 1", "line 2", "line 3"}));
    EXPECT_EQ(table->TxtDataset()->LineCount(), 0);
    EXPECT_FALSE(table->TxtDataset()->Active());

    // A run whose script fails after the table was filled leaves it empty too.
    report->Code()->SetText("begin\n  x := ;\nend.\n");
    EXPECT_THROW(report->PrepareReport(), EAbort);
    EXPECT_EQ(table->TxtDataset()->LineCount(), 0);
    EXPECT_FALSE(table->TxtDataset()->Active());
}
