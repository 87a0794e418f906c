#pragma once
// The expression environment of a report: every report expression resolves
// its functions here, its data fields ("Dataset.Field") through the
// report's datasets, and VARVALUE and PAGENUMBER through the report.

#include "engine/expressions/ExprEnvironment.h"
#include "engine/expressions/ReportFunctions.h"

class TvxrReport;

class TvxReportExprEnvironment : public TvxExprEnvironment, public IExprReportHost
{
public:
    explicit TvxReportExprEnvironment(TvxrReport* report);

    TvxrReport* Report() const { return FReport; }

    // The field named after the first "." in the dataset named before it (a
    // reference without "." names both); an unknown dataset raises
    // "Can't find dataset with name <name>.".
    void GetFieldValue(const QString& ref, Variant& value) override;

    bool FindReportVariable(const QString& name, Variant& value) const override;
    int CurrentPageNumber() const override;
    int SidePages() const override;

private:
    TvxrReport* FReport;
};
