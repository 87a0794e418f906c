#pragma once
// The registry of expression functions and the resolver of data fields that
// a compiled expression uses.

#include "engine/expressions/RPNFunction.h"

#include <memory>
#include <vector>

class TvxRPNExpr;

// One registered function.
class TRPNFunctionItem
{
public:
    explicit TRPNFunctionItem(const TRPNFunctionClass& cls) : FFunctionClass(&cls) {}
    const TRPNFunctionClass& FunctionClass() const { return *FFunctionClass; }

private:
    const TRPNFunctionClass* FFunctionClass;
};

class TvxExprEnvironment : public TObject
{
public:
    TvxExprEnvironment() = default;
    ~TvxExprEnvironment() override = default;

    // Adds a function under its FunctionName. A name already present keeps
    // its first registration.
    void RegisterFunction(const TRPNFunctionClass& cls);
    template <typename T>
    void RegisterFunction()
    {
        RegisterFunction(T::StaticFunctionClass());
    }

    // A new node of the function registered under name (any case) for expr,
    // with one argument slot per letter; nullptr when name is not registered.
    std::unique_ptr<TRPNFunction> CreateFunctionNode(TvxRPNExpr* expr, const QString& name) const;

    // The registered functions, sorted by name ignoring case.
    int FunctionCount() const { return int(FItems.size()); }
    const TRPNFunctionItem& FunctionItem(int index) const { return FItems[size_t(index)]; }
    const TRPNFunctionClass* FindFunction(const QString& name) const;

    // The value of a data field [name]. Raises EExprException "Can't find
    // DataField <name>." here; the report's environment reads its datasets.
    virtual void GetFieldValue(const QString& name, Variant& value);

private:
    std::vector<TRPNFunctionItem> FItems;
    // Index of the first item not less than name.
    size_t LowerBound(const QString& name) const;
};
