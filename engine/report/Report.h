#pragma once
// TvxrReport: the component that holds one report and runs it. It keeps the
// page as component text, the script source, an information text and the
// variables; it owns the page store, the script engine, the expression
// environment and the memory tables; and it drives a run: rebuild the page
// from its text, start a document, start the datasets, prepare bands and
// objects, compile and run the script, check the band structure, print the
// page band by band and end the datasets.

#include "engine/datasets/ReportInterface.h"
#include "engine/expressions/RPNExpr.h"
#include "engine/report/ReportClasses.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

class TForm;
class TvxrPage;
class TvxrDataset;
class TvxrVariable;
class TvxrVariables;
class TvxrMemTables;
class TvxPrinter;
class TvxReportExprEnvironment;
class TScriptEngine;
class TScriptDebugger;
class TScriptCompiler;
class TScriptExec;

// Preview and PDF export are provided by the output layer; a headless run
// without them records pages only.
using TReportPreviewHandler = std::function<void(class TvxrReport* report)>;
using TReportPdfExporter = std::function<void(class TvxrReport* report, const QString& fileName)>;
void SetReportPreviewHandler(TReportPreviewHandler handler);
void SetReportPdfExporter(TReportPdfExporter exporter);

// The page settings' paper size as the PDF kit's page size code.
int PageSizeToPdf(int pageSize);

class TvxrReport : public TComponent, public IvxrReport
{
    LM_CLASS(TvxrReport)
public:
    explicit TvxrReport(TComponent* owner);
    ~TvxrReport() override;

    // ---- published ----
    TvxrVariables* Variables() const { return FVariables.get(); }
    void SetVariables(TvxrVariables* value);
    // The page as component text.
    TStrings* Page() const { return FPage.get(); }
    void SetPage(TStrings* value) { FPage->Assign(value); }
    // The script source.
    TStrings* Code() const { return FCode.get(); }
    void SetCode(TStrings* value) { FCode->Assign(value); }
    TStrings* Info() const { return FInfo.get(); }
    void SetInfo(TStrings* value) { FInfo->Assign(value); }
    const QString& ReportName() const { return FReportName; }
    void SetReportName(const QString& value) { FReportName = value; }
    bool DebugMode() const { return FDebugMode; }
    void SetDebugMode(bool value);
    // A host that debugs every report (the designer) keeps the debugger
    // engine whatever DebugMode a report file sets; DebugMode itself keeps
    // the value read, so the file gets it back as it was.
    bool KeepDebugger() const { return FKeepDebugger; }
    void SetKeepDebugger(bool value);
    // Whether the script runs in the debugger engine.
    bool Debugging() const { return FDebugMode || FKeepDebugger; }
    // Whether a page text that does not read cleanly ends the run with the
    // reader's first message, instead of showing every message and running
    // without the parts it skipped (a batch export, whose result nobody
    // checks by eye).
    bool StrictPageText() const { return FStrictPageText; }
    void SetStrictPageText(bool value) { FStrictPageText = value; }

    std::function<void(TObject* sender, TScriptCompiler* compiler)> OnCompImport;
    std::function<void(TObject* sender, TScriptExec* exec)> OnExecImport;
    // Asked by a band that needs input (action 1: the first label position).
    std::function<void(TObject* sender, int action)> OnUserInput;

    // ---- members ----
    TScriptEngine* ScriptEngine() const { return FScriptEngine; }
    TForm* PageForm() const { return FPageForm; }
    TvxrPage* ReportPage() const { return FReportPage; }
    TComponent* DesignContainer() const { return FDesignContainer; }
    void SetDesignContainer(TComponent* value);
    TvxrMemTables* MemTables() const { return FMemTables.get(); }
    void SetMemTables(TvxrMemTables* value);
    TvxPrinter* Printer() const { return FPrinter; }
    bool ScriptReady() const { return FScriptReady; }
    TObject* ScriptSender() const { return FScriptSender; }
    TvxReportExprEnvironment* ExprEnvironment() const { return FExprEnvironment.get(); }
    bool ContentPrinted() const { return FContentPrinted; }
    void SetContentPrinted(bool value) { FContentPrinted = value; }

    std::function<void(TObject* sender)> OnDebugIdle;
    std::function<void(TObject* sender, const QString& fileName, int position, int row, int col)> OnDebugLineInfo;
    std::function<void(TObject* sender, const QString& fileName, int position, int row, int col)> OnDebugBreakpoint;
    std::function<void(TObject* sender, int printType, const QString& fileName)> OnPreviewPrint;

    // ---- virtual operations ----
    virtual void CheckBands();
    // Called once after a new document is begun and before every later page.
    virtual void StartPage() {}
    virtual void BeginRun();
    virtual void EndRun();
    void VariableChanged(TvxrVariable* variable) override {}
    // Variables bound to the dataset re-read their field. Overrides call the
    // inherited operation: the band engine counts moves here.
    void DatasetChanged(const QString& datasetName) override;
    // Replaces the text "[PageCount]" by the number of pages.
    virtual void ParseText(TObject* sender, QString& text);
    virtual void CompImport(TObject* sender, TScriptCompiler* compiler);
    virtual void ExecImport(TObject* sender, TScriptExec* exec);

    // ---- operations ----
    // One run into the page store.
    void PrepareReport();
    // Runs the report unless a document is open, ends the document and
    // shows the pages.
    void Preview();
    void ExportToPDF(const QString& fileName);
    // Rebuilds PageForm and ReportPage from Page.
    void LoadPage();
    int AddDataset(TvxrDataset* dataset);
    void RemoveDataset(TvxrDataset* dataset);
    int GetDatasetCount() const { return int(FDatasetList.size()); }
    TvxrDataset* GetDataset(int index) const { return FDatasetList.at(size_t(index)); }
    // Raises "Can't find dataset with name <name>." when none.
    TvxrDataset* DatasetByName(const QString& name) override;
    void CreateMemDatasets() override;
    // Raises "'<name>' is not a valid component name" for a name that is no
    // identifier, "A component named <name> already exists" when it is used.
    void CheckComponentName(const QString& name) override;
    void RunScriptEvent(const QString& procName, TObject* sender);
    // The expression variable resolver.
    void GetVariableValue(const QString& name, Variant& value) const;
    TGetVariableEvent VariableResolver();
    bool IsDocumentOpen() const;
    // Raises "Report is not in debug mode" unless Debugging.
    TScriptDebugger* GetDebugger() const;
    void DoUserInput(TObject* sender, int action);
    void DoPreviewPrint(TObject* sender, int printType, const QString& fileName);
    void Notification(TComponent* component, TOperation operation) override;

    // How often the dataset of that name has moved in this run.
    uint64_t DatasetMoveCount(const QString& datasetName) const;

protected:
    virtual void ShowPreview();
    // The script engine's compile and run events.
    void ScriptCompile(TScriptEngine* engine);
    void ScriptExecute(TScriptEngine* engine);

private:
    TScriptEngine* FScriptEngine = nullptr;
    TForm* FPageForm = nullptr;
    TvxrPage* FReportPage = nullptr;
    TComponent* FDesignContainer = nullptr;
    std::unique_ptr<TStringList> FPage;
    std::unique_ptr<TStringList> FCode;
    std::unique_ptr<TStringList> FInfo;
    std::vector<TvxrDataset*> FDatasetList;
    std::unique_ptr<TvxrVariables> FVariables;
    std::unique_ptr<TvxrMemTables> FMemTables;
    QString FReportName;
    TvxPrinter* FPrinter = nullptr;
    bool FScriptReady = false;
    TObject* FScriptSender = nullptr;
    std::unique_ptr<TvxReportExprEnvironment> FExprEnvironment;
    bool FDebugMode = false;
    bool FKeepDebugger = false;
    bool FStrictPageText = false;
    bool FContentPrinted = false;
    QHash<QString, uint64_t> FDatasetMoves;

    void CreateScriptEngine();
    void CompileAndRunScript();
};
