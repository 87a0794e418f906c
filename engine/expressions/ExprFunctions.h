#pragma once
// The standard expression functions (a class each), the aggregates, and
// their registration.

#include "engine/expressions/ExprEnvironment.h"
#include "engine/expressions/RPNFunction.h"

#include "platform/values/VariantOps.h"

#include <vector>

// Category names the expression editor groups the functions by.
namespace ExprCategories {
inline constexpr const char* Logical = "Logical";
inline constexpr const char* DateTime = "Date & Time";
inline constexpr const char* String = "String";
inline constexpr const char* Convert = "Convert";
inline constexpr const char* Math = "Math";
inline constexpr const char* System = "System";
inline constexpr const char* Report = "Report";
} // namespace ExprCategories

// Called at the end of RegisterStandardFunctions when set; lets a later
// layer add its own functions (the report file adds LOOKUP this way).
using TExtraFunctionsHook = void (*)(TvxExprEnvironment* environment);
extern TExtraFunctionsHook ExtraFunctionsHook;

// Registers the 42 standard functions in their fixed order, then calls
// ExtraFunctionsHook when it is set.
void RegisterStandardFunctions(TvxExprEnvironment* environment);
// The standard function classes in registration order.
const std::vector<const TRPNFunctionClass*>& StandardFunctionClasses();

#define LM_DECLARE_RPN_FUNCTION(Cls)                                                           \
    class Cls : public TRPNFunction                                                            \
    {                                                                                          \
        LM_RPN_FUNCTION(Cls, TRPNFunction)                                                     \
    public:                                                                                    \
        void Calculate(Variant& result) override;                                              \
    };

// A function of one date that gives a blank for a blank date (a NULL
// field) instead of refusing it.
#define LM_DECLARE_RPN_DATE_OR_NULL_FUNCTION(Cls)                                              \
    class Cls : public TRPNFunction                                                            \
    {                                                                                          \
        LM_RPN_FUNCTION(Cls, TRPNFunction)                                                     \
    public:                                                                                    \
        void Calculate(Variant& result) override;                                              \
        void CheckParams() override;                                                           \
    };

// Logical
LM_DECLARE_RPN_FUNCTION(TIfFunction)
// Date & Time
LM_DECLARE_RPN_FUNCTION(TDateFunction)
LM_DECLARE_RPN_FUNCTION(TTimeFunction)
LM_DECLARE_RPN_FUNCTION(TNowFunction)
LM_DECLARE_RPN_DATE_OR_NULL_FUNCTION(TDayFunction)
LM_DECLARE_RPN_DATE_OR_NULL_FUNCTION(TMonthFunction)
LM_DECLARE_RPN_DATE_OR_NULL_FUNCTION(TYearFunction)
LM_DECLARE_RPN_FUNCTION(TEncodeDateFunction)
LM_DECLARE_RPN_FUNCTION(TEncodeTimeFunction)
LM_DECLARE_RPN_DATE_OR_NULL_FUNCTION(TDayOfWeekFunction)
LM_DECLARE_RPN_FUNCTION(TLastWeekDayFunction)
LM_DECLARE_RPN_FUNCTION(TDaysInMonthFunction)
// Convert
LM_DECLARE_RPN_FUNCTION(TStrToNumFunction)
LM_DECLARE_RPN_FUNCTION(TStrToDateFunction)
LM_DECLARE_RPN_FUNCTION(TStrToTimeFunction)
LM_DECLARE_RPN_FUNCTION(TNumToStrFunction)
LM_DECLARE_RPN_DATE_OR_NULL_FUNCTION(TDateToStrFunction)
LM_DECLARE_RPN_DATE_OR_NULL_FUNCTION(TTimeToStrFunction)
LM_DECLARE_RPN_FUNCTION(TFormatFunction)
// String
LM_DECLARE_RPN_FUNCTION(TChrFunction)
LM_DECLARE_RPN_FUNCTION(TUpperFunction)
LM_DECLARE_RPN_FUNCTION(TLowerFunction)
LM_DECLARE_RPN_FUNCTION(TCopyFunction)
LM_DECLARE_RPN_FUNCTION(TPosFunction)
LM_DECLARE_RPN_FUNCTION(TStringOfCharFunction)
LM_DECLARE_RPN_FUNCTION(TTrimFunction)
LM_DECLARE_RPN_FUNCTION(TLenFunction)
LM_DECLARE_RPN_FUNCTION(TIncStringFunction)
LM_DECLARE_RPN_FUNCTION(TReplaceFunction)
LM_DECLARE_RPN_FUNCTION(TNewLineFunction)
LM_DECLARE_RPN_FUNCTION(TUTF8DecodeFunction)
// Math
LM_DECLARE_RPN_FUNCTION(TAbsFunction)
LM_DECLARE_RPN_FUNCTION(TDivFunction)
LM_DECLARE_RPN_FUNCTION(TModFunction)
LM_DECLARE_RPN_FUNCTION(TRoundFunction)
LM_DECLARE_RPN_FUNCTION(TRandomFunction)
// System
LM_DECLARE_RPN_FUNCTION(TEnvVarFunction)

#undef LM_DECLARE_RPN_FUNCTION

// Aggregates (Math).

// Adds the argument of every record; a Null argument adds nothing. SUM
// reports the sum, AVERAGE divides it by the records.
class TSummingAggregate : public TAggregateFunction
{
public:
    using TAggregateFunction::TAggregateFunction;
    void Accumulate() override;
};

// Keeps the argument that compares as `Kept` against every other (the
// largest or the smallest); Null arguments are passed over.
template <TVarCompareResult Kept>
class TExtremeAggregate : public TAggregateFunction
{
public:
    using TAggregateFunction::TAggregateFunction;
    void Accumulate() override;
    void ResetAccumulator() override;

private:
    bool FHasValue = false;
};
extern template class TExtremeAggregate<TVarCompareResult::GreaterThan>;
extern template class TExtremeAggregate<TVarCompareResult::LessThan>;

// The sum of the arguments.
class TSumFunction : public TSummingAggregate
{
    LM_RPN_FUNCTION(TSumFunction, TSummingAggregate)
};

// The largest argument over the records.
class TMaxFunction : public TExtremeAggregate<TVarCompareResult::GreaterThan>
{
    LM_RPN_FUNCTION(TMaxFunction, TExtremeAggregate<TVarCompareResult::GreaterThan>)
};

// The smallest argument over the records.
class TMinFunction : public TExtremeAggregate<TVarCompareResult::LessThan>
{
    LM_RPN_FUNCTION(TMinFunction, TExtremeAggregate<TVarCompareResult::LessThan>)
};

// The sum divided by the number of records.
class TAverageFunction : public TSummingAggregate
{
    LM_RPN_FUNCTION(TAverageFunction, TSummingAggregate)
public:
    void Calculate(Variant& result) override;
};

// The number of records; the argument is never evaluated.
class TCountFunction : public TAggregateFunction
{
    LM_RPN_FUNCTION(TCountFunction, TAggregateFunction)
public:
    void Accumulate() override;
};
