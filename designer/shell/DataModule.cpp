/*
 * Owns the report designer and the report being edited. NewDesignerReport makes a report with
 * debugging kept on. AdoptReport detaches the designer, frees the old report, then hands the new
 * one to the designer and to OnReportChanged. The two variable helpers add the internal
 * "ReportFile" variable or strip every internal one, for example around a save.
 */
#include "designer/shell/DataModule.h"

#include "data/report/LumariReport.h"
#include "designer/surface/ReportDesigner.h"
#include "engine/datasets/Variables.h"
#include "platform/classes/TypeInfo.h"

const ClassInfo& TDataModule1::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TDataModule1, TComponent>(QStringLiteral("TDataModule1")).BuildAbstract();
    return info;
}

std::unique_ptr<TLumariReport> NewDesignerReport()
{
    auto report = std::make_unique<TLumariReport>(nullptr);
    report->SetDebugMode(true);
    // Breakpoints hold in every report, also one whose file says
    // DebugMode = False (which is written back as read).
    report->SetKeepDebugger(true);
    return report;
}

TDataModule1::TDataModule1(TComponent* owner) : TComponent(owner)
{
    SetName(QStringLiteral("DataModule1"));
    FDesigner = new TvxrReportDesigner(this);
}

TDataModule1::~TDataModule1()
{
    // Clears the process-wide designer only when it is this module's own, so a designer set
    // elsewhere stays.
    if (::ReportDesigner() == FDesigner)
        SetReportDesigner(nullptr);
    // The designer lets go of the report before it is deleted below, so it never points at freed
    // memory.
    if (FDesigner)
        FDesigner->SetReport(nullptr);
    delete FReport;
    FReport = nullptr;
}

void TDataModule1::RecreateReport()
{
    AdoptReport(NewDesignerReport());
}

void TDataModule1::AdoptReport(std::unique_ptr<TLumariReport> report)
{
    // Detached first: the old report is deleted on the next line while the designer would still
    // point at it.
    FDesigner->SetReport(nullptr);
    delete FReport;
    FReport = report.release();
    InsertComponent(FReport);
    FReport->SetName(QStringLiteral("Report"));
    FDesigner->SetReport(FReport);
    SetReportDesigner(FDesigner);
    // Fired after the designer has the new report, so a listener sees it fully installed.
    if (OnReportChanged)
        OnReportChanged(FReport);
}

void TDataModule1::AddReportFileVariable(const QString& path)
{
    TvxrVariable* v = FReport->Variables()->Add();
    v->SetName(QStringLiteral("ReportFile"));
    v->SetPrompt(false);
    v->Internal = true;
    if (!path.isEmpty())
        v->SetValue(Variant(path));
}

void TDataModule1::RemoveReportFileVariable()
{
    TvxrVariables* variables = FReport->Variables();
    // Walks from the end so Delete(i) never shifts an item still to be visited; for example, with
    // internal items at 1 and 2, item 2 goes, then item 1.
    for (int i = variables->Count() - 1; i >= 0; --i)
        if (variables->Items(i)->Internal)
            variables->Delete(i);
}
