#include "engine/report/ReportExprEnvironment.h"

#include "engine/datasets/ReportDataset.h"
#include "engine/datasets/Variables.h"
#include "engine/pages/Printer.h"
#include "engine/report/Page.h"
#include "engine/report/Report.h"
#include "engine/report/ReportError.h"

TvxReportExprEnvironment::TvxReportExprEnvironment(TvxrReport* report) : FReport(report) {}

void TvxReportExprEnvironment::GetFieldValue(const QString& ref, Variant& value)
{
    value = FReport->DatasetByName(ExtractDatasetName(ref))->Value(ExtractFieldName(ref));
}

bool TvxReportExprEnvironment::FindReportVariable(const QString& name, Variant& value) const
{
    TvxrVariable* variable = FReport->Variables()->FindVariable(name);
    if (!variable)
        return false;
    value = variable->GetValue();
    return true;
}

int TvxReportExprEnvironment::CurrentPageNumber() const
{
    return FReport->Printer()->CurrentPageNumber();
}

int TvxReportExprEnvironment::SidePages() const
{
    const TvxrPage* page = FReport->ReportPage();
    return page ? page->SidePages() : 1;
}
