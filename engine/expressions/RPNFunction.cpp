#include "engine/expressions/RPNFunction.h"

#include "engine/expressions/ExprException.h"
#include "engine/expressions/RPNExpr.h"

#include "platform/values/VariantOps.h"

#include <cstring>

int TRPNFunctionClass::ParamCount() const
{
    return int(std::strlen(FParamTypes));
}

TRPNFunction::TRPNFunction(TvxRPNExpr* expr, const TRPNFunctionClass& cls)
    : TRPNObject(expr, TRPNNodeKind::Function), FClass(&cls), FName(cls.FunctionName()),
      FParams(size_t(cls.ParamCount()))
{
}

void TRPNFunction::Evaluate(Variant& value)
{
    ConsumeSelf();
    // The last argument was pushed last, so it comes first.
    for (int i = int(FParams.size()) - 1; i >= 0; --i)
        EvaluateOperand(FParams[size_t(i)]);
    CheckParams();
    Calculate(value);
}

bool TRPNFunction::LetterAccepts(char letter, VarType type)
{
    switch (letter) {
    case 'B':
        return type == VarType::Boolean;
    case 'D':
        return type == VarType::Date || type == VarType::Double;
    case 'N':
        switch (type) {
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
        case VarType::ShortInt:
        case VarType::Byte:
        case VarType::Word:
        case VarType::LongWord:
        case VarType::Int64:
            return true;
        default:
            return false;
        }
    case 'S':
        return type == VarType::String;
    default:
        return true;
    }
}

QString TRPNFunction::KindName(char letter)
{
    switch (letter) {
    case 'B': return QStringLiteral("Boolean");
    case 'D': return QStringLiteral("DateTime");
    case 'N': return QStringLiteral("Number");
    case 'S': return QStringLiteral("String");
    default: return QString();
    }
}

void TRPNFunction::CheckParams()
{
    const char* letters = FClass->ParamLetters();
    const size_t count = FParams.size();
    for (size_t i = 0; i < count; ++i) {
        const char letter = letters[i];
        if (!LetterAccepts(letter, FParams[i].type()))
            RaiseParamTypeError(int(i) + 1, KindName(letter), FParams[i]);
    }
}

void TRPNFunction::RaiseParamTypeError(int paramNumber, const QString& kindName, const Variant& value) const
{
    throw EExprException(ExprMessages::ParamTypeError(paramNumber, kindName, VarToStr(value)));
}

// ---- TAggregateFunction ----------------------------------------------------------------

void TAggregateFunction::Evaluate(Variant& value)
{
    if (OperandsFound() < ParamCount())
        RaiseOperandMissing();
    Expr()->SetPosition(FirstIndex() - 1);
    Calculate(value);
}

void TAggregateFunction::Calculate(Variant& result)
{
    result = Variant(FValue);
}

void TAggregateFunction::Accumulate()
{
    ConsumeSelf();
    ++FCount;
}

bool TAggregateFunction::AccumulateArgument(Variant& argument)
{
    TAggregateFunction::Accumulate();
    EvaluateOperand(argument);
    return !argument.isNull();
}

void TAggregateFunction::ResetAccumulator()
{
    FValue = 0;
    FCount = 0;
}
