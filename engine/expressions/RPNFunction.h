#pragma once
// Function nodes. Each expression function is a class derived from
// TRPNFunction; what the class declares about itself (name, argument
// letters, category, help texts) lives in one TRPNFunctionClass object that
// environments register and the expression editor lists.

#include "engine/expressions/RPNObject.h"

#include <memory>
#include <vector>

class TRPNFunction;

// Class-level description of an expression function.
//
// Argument letters: B boolean, D date-time or double, N number, S 8-bit
// text; any other letter (A, V) accepts anything.
class TRPNFunctionClass
{
public:
    using Factory = std::unique_ptr<TRPNFunction> (*)(TvxRPNExpr* expr, const TRPNFunctionClass& cls);

    constexpr TRPNFunctionClass(const char* functionName, const char* paramTypes, const char* category,
                                const char* paramDescription, const char* description, Factory factory)
        : FFunctionName(functionName), FParamTypes(paramTypes), FCategory(category),
          FParamDescription(paramDescription), FDescription(description), FFactory(factory)
    {
    }

    // The registered name, upper case.
    QString FunctionName() const { return QString::fromUtf8(FFunctionName); }
    // One letter per argument; empty for a function without arguments.
    QString ParamTypes() const { return QString::fromUtf8(FParamTypes); }
    // The category the expression editor files the function under.
    QString Category() const { return QString::fromUtf8(FCategory); }
    // Argument names separated by "; " (may be empty).
    QString ParamDescription() const { return QString::fromUtf8(FParamDescription); }
    // One-sentence help (may be empty).
    QString Description() const { return QString::fromUtf8(FDescription); }

    const char* ParamLetters() const { return FParamTypes; }
    int ParamCount() const;
    // A new node of this class for an expression.
    std::unique_ptr<TRPNFunction> CreateNode(TvxRPNExpr* expr) const { return FFactory(expr, *this); }

    // Factory for the usual case: a class constructed from (expr, cls).
    template <typename T>
    static std::unique_ptr<TRPNFunction> Make(TvxRPNExpr* expr, const TRPNFunctionClass& cls)
    {
        return std::make_unique<T>(expr, cls);
    }

private:
    const char* FFunctionName;
    const char* FParamTypes;
    const char* FCategory;
    const char* FParamDescription;
    const char* FDescription;
    Factory FFactory;
};

// Declares, inside a function class, its constructor and its class-level
// description (defined with LM_RPN_FUNCTION_CLASS in the .cpp).
#define LM_RPN_FUNCTION(Cls, Base)                                                             \
public:                                                                                        \
    Cls(TvxRPNExpr* expr, const TRPNFunctionClass& cls) : Base(expr, cls) {}                   \
    static const TRPNFunctionClass& StaticFunctionClass();                                     \
                                                                                               \
private:

#define LM_RPN_FUNCTION_CLASS(Cls, Name, ParamTypes, Category, ParamDescription, Description)  \
    const TRPNFunctionClass& Cls::StaticFunctionClass()                                        \
    {                                                                                          \
        static constexpr TRPNFunctionClass cls(Name, ParamTypes, Category, ParamDescription,   \
                                               Description, &TRPNFunctionClass::Make<Cls>);    \
        return cls;                                                                            \
    }

class TRPNFunction : public TRPNObject
{
public:
    TRPNFunction(TvxRPNExpr* expr, const TRPNFunctionClass& cls);

    // The function name as written, upper-cased.
    QString GetText() const override { return FName; }
    // Evaluates every argument (the last first), checks them against the
    // argument letters, then calculates.
    void Evaluate(Variant& value) override;

    // Computes the result from the evaluated arguments.
    virtual void Calculate(Variant& result) = 0;
    // Per-record aggregate step and its reset; nothing for plain functions.
    virtual void Accumulate() {}
    virtual void ResetAccumulator() {}
    // Raises EExprException "Parameter n should be of type ..." for the
    // first argument whose kind its letter refuses.
    virtual void CheckParams();

    const TRPNFunctionClass& FunctionClass() const { return *FClass; }
    QString FunctionName() const { return FClass->FunctionName(); }
    QString ParamTypes() const { return FClass->ParamTypes(); }
    QString Category() const { return FClass->Category(); }
    QString ParamDescription() const { return FClass->ParamDescription(); }
    QString Description() const { return FClass->Description(); }

    int ParamCount() const { return int(FParams.size()); }
    // The evaluated arguments, argument 1 at index 0.
    const Variant& Param(int index) const { return FParams[size_t(index)]; }

    // Kind name used in the message of an argument letter ("Number"...);
    // empty for letters that accept anything.
    static QString KindName(char letter);
    // True when the letter accepts a value of that kind.
    static bool LetterAccepts(char letter, VarType type);

protected:
    // Moves an evaluated argument out; every evaluation fills the arguments
    // afresh, so a function may hand one on as its result without a copy.
    Variant TakeParam(int index) { return std::move(FParams[size_t(index)]); }
    [[noreturn]] void RaiseParamTypeError(int paramNumber, const QString& kindName, const Variant& value) const;

private:
    friend class TvxExprEnvironment;
    const TRPNFunctionClass* FClass;
    QString FName;
    std::vector<Variant> FParams;
};

// Aggregates: a running value and record count, filled by Accumulate once
// per record and read back by a normal evaluation.
class TAggregateFunction : public TRPNFunction
{
public:
    using TRPNFunction::TRPNFunction;

    bool IsDataBound() const override { return true; }
    // The accumulated result. The argument was evaluated per record by
    // Accumulate; it is skipped here, neither evaluated nor checked again,
    // so a sum over no records is 0 and a count over text counts.
    void Evaluate(Variant& value) override;
    // The accumulated value as a double.
    void Calculate(Variant& result) override;
    // Consumes the node and counts the record.
    void Accumulate() override;
    void ResetAccumulator() override;

    double Value() const { return FValue; }
    int Count() const { return FCount; }

protected:
    double FValue = 0;
    int FCount = 0;

    // The record step of the aggregates that read their argument: consumes
    // the node, counts the record and evaluates the argument. False when
    // the argument is Null, which adds nothing.
    bool AccumulateArgument(Variant& argument);
};
