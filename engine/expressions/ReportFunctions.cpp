#include "engine/expressions/ReportFunctions.h"

#include "engine/expressions/ExprException.h"
#include "engine/expressions/ExprFunctions.h"
#include "engine/expressions/RPNExpr.h"

#include "platform/values/FormatSettings.h"

LM_RPN_FUNCTION_CLASS(TVarValueFunction, "VARVALUE", "S", ExprCategories::Report, "variable name", "")
LM_RPN_FUNCTION_CLASS(TPageNumberFunction, "PAGENUMBER", "", ExprCategories::Report, "", "")

void RegisterReportFunctions(TvxExprEnvironment* environment)
{
    environment->RegisterFunction<TVarValueFunction>();
    environment->RegisterFunction<TPageNumberFunction>();
}

namespace {
IExprReportHost& HostOf(const TRPNFunction& function)
{
    auto* host = dynamic_cast<IExprReportHost*>(function.Expr()->Environment());
    if (!host)
        throw EExprException(ExprMessages::NeedsReport(function.GetText()));
    return *host;
}
} // namespace

void TVarValueFunction::Calculate(Variant& result)
{
    const QString& name = Param(0).rawText();
    if (!HostOf(*this).FindReportVariable(name, result))
        throw Exception(ExprMessages::ReportVariableNotFound(name));
}

void TPageNumberFunction::Calculate(Variant& result)
{
    const IExprReportHost& host = HostOf(*this);
    // IntDivide refuses a side-page count of 0 instead of trapping.
    result = Variant(int(IntDivide(host.CurrentPageNumber(), host.SidePages())));
}
