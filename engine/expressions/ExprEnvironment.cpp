#include "engine/expressions/ExprEnvironment.h"

#include "engine/expressions/ExprException.h"

size_t TvxExprEnvironment::LowerBound(const QString& name) const
{
    size_t lo = 0;
    size_t hi = FItems.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (FItems[mid].FunctionClass().FunctionName().compare(name, Qt::CaseInsensitive) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TvxExprEnvironment::RegisterFunction(const TRPNFunctionClass& cls)
{
    const QString name = cls.FunctionName();
    const size_t at = LowerBound(name);
    if (at < FItems.size() && FItems[at].FunctionClass().FunctionName().compare(name, Qt::CaseInsensitive) == 0)
        return;
    FItems.insert(FItems.begin() + std::ptrdiff_t(at), TRPNFunctionItem(cls));
}

const TRPNFunctionClass* TvxExprEnvironment::FindFunction(const QString& name) const
{
    const size_t at = LowerBound(name);
    if (at < FItems.size() && FItems[at].FunctionClass().FunctionName().compare(name, Qt::CaseInsensitive) == 0)
        return &FItems[at].FunctionClass();
    return nullptr;
}

std::unique_ptr<TRPNFunction> TvxExprEnvironment::CreateFunctionNode(TvxRPNExpr* expr, const QString& name) const
{
    const TRPNFunctionClass* cls = FindFunction(name);
    if (!cls)
        return nullptr;
    std::unique_ptr<TRPNFunction> node = cls->CreateNode(expr);
    node->FName = name.toUpper();
    return node;
}

void TvxExprEnvironment::GetFieldValue(const QString& name, Variant& value)
{
    throw EExprException(ExprMessages::DataFieldNotFound(name));
}
