#pragma once
// The functions that read the running report: VARVALUE and PAGENUMBER. They
// reach the report through IExprReportHost, which the report's expression
// environment implements next to TvxExprEnvironment:
//
//   class TvxReportExprEnvironment : public TvxExprEnvironment, public IExprReportHost { ... };

#include "engine/expressions/ExprEnvironment.h"
#include "engine/expressions/RPNFunction.h"

// What the report functions need of a report.
class IExprReportHost
{
public:
    virtual ~IExprReportHost() = default;
    // The current value of the report variable named name (ignoring case);
    // false when the report has no such variable.
    virtual bool FindReportVariable(const QString& name, Variant& value) const = 0;
    // The page store's current page number (current page index + 1).
    virtual int CurrentPageNumber() const = 0;
    // Physical pages side by side that make one report page (1 or more).
    virtual int SidePages() const = 0;
};

// Registers VARVALUE and PAGENUMBER. The environment is expected to
// implement IExprReportHost; evaluating them in one that does not raises
// EExprException.
void RegisterReportFunctions(TvxExprEnvironment* environment);

// The current value of a report variable, read at every evaluation; an
// unknown name raises "Can't find variable with name <name>.".
class TVarValueFunction : public TRPNFunction
{
    LM_RPN_FUNCTION(TVarValueFunction, TRPNFunction)
public:
    void Calculate(Variant& result) override;
};

// The report page number: the page store's page number divided by the
// side pages.
class TPageNumberFunction : public TRPNFunction
{
    LM_RPN_FUNCTION(TPageNumberFunction, TRPNFunction)
public:
    void Calculate(Variant& result) override;
};
