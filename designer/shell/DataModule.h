#pragma once
// TDataModule1: what the designer program holds for its whole life: the
// one report designer and the report being edited, which it replaces on
// New and Open. It also keeps the report's internal variable "ReportFile"
// (the full path of the opened file; never written to the file).

#include "platform/classes/Component.h"

#include <functional>
#include <memory>

class TLumariReport;
class TvxrReportDesigner;

class TDataModule1 : public TComponent
{
    LM_CLASS(TDataModule1)
public:
    // Creates the report designer (the process's one).
    explicit TDataModule1(TComponent* owner = nullptr);
    ~TDataModule1() override;

    TvxrReportDesigner* ReportDesigner() const { return FDesigner; }
    TLumariReport* Report() const { return FReport; }

    // Frees the report and makes a new one: named "Report", debugging on,
    // given to the designer, which becomes the objects' designer.
    void RecreateReport();
    // The same with a report made elsewhere (an opened file).
    void AdoptReport(std::unique_ptr<TLumariReport> report);
    // Adds "ReportFile" (not prompted, internal) with the value path.
    void AddReportFileVariable(const QString& path = QString());
    // Deletes every internal variable, last first.
    void RemoveReportFileVariable();

    // Told after every change of the report (the code window binds to it).
    std::function<void(TLumariReport* report)> OnReportChanged;

private:
    TvxrReportDesigner* FDesigner = nullptr;
    TLumariReport* FReport = nullptr;
};

// A report as the data module makes them: debugging on (not owned yet).
std::unique_ptr<TLumariReport> NewDesignerReport();
