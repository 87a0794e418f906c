#pragma once
// The nodes of a compiled expression. A compiled expression is a list of
// nodes in postfix order; evaluating a node consumes it and then the nodes
// of its operands, walking the list backwards from the last node.

#include "platform/classes/Object.h"
#include "platform/values/Variant.h"

#include <QString>

class TvxRPNExpr;

// Token kinds of the lexer. The operator code of a TRPNOperator is one of
// them. Codes 2 and 3 are not used.
enum TRPNTokenKind : int {
    tkOther = 0,          // any character not listed below
    tkEnd = 1,            // end of text, token text "EOF"
    tkOpen = 4,           // (
    tkClose = 5,          // )
    tkIdentifier = 6,
    tkString = 7,         // 'text'
    tkNumber = 8,
    tkDate = 9,           // "text"
    tkBoolean = 10,       // TRUE or FALSE
    tkSeparator = 11,     // ;
    tkMultiply = 12,      // *
    tkDivide = 13,        // /
    tkSlashEqual = 14,    // /=
    tkPercentEqual = 15,  // %=
    tkPlus = 16,          // +
    tkMinus = 17,         // -
    tkLess = 18,          // <
    tkGreater = 19,       // >
    tkLessEqual = 20,     // <=
    tkGreaterEqual = 21,  // >=
    tkNotEqual = 22,      // <>
    tkEqual = 23,         // =
    tkOr = 24,
    tkAnd = 25,
    tkNot = 26,
    tkUnaryPlus = 27,     // "+" in unary position
    tkUnaryMinus = 28,    // "-" in unary position
    tkDataField = 29,     // [name]
    tkPercent = 30,       // a lone "%": no operator, always refused
};

enum class TRPNNodeKind : int { Operand = 0, Operator = 1, Function = 2, DataField = 3, Variable = 4 };

class TRPNObject : public TObject
{
public:
    TRPNObject(TvxRPNExpr* expr, TRPNNodeKind kind) : FExpr(expr), FKind(kind) {}

    TvxRPNExpr* Expr() const { return FExpr; }
    TRPNNodeKind Kind() const { return FKind; }

    // The node's text: an operator as written, a constant's text form, a
    // function or variable name upper-cased, a data field's bracketed text.
    virtual QString GetText() const = 0;
    // Computes the node's value, consuming the node and its operands.
    virtual void Evaluate(Variant& value) = 0;
    // True for nodes that read report data (data fields, aggregates).
    virtual bool IsDataBound() const { return false; }
    virtual void SetValue(const Variant& value) {}

    // Place of the node in its expression's list, and the first node of the
    // operands it consumes (its own place when it has none).
    int Index() const { return FIndex; }
    int FirstIndex() const { return FFirstIndex; }
    // How many of its operands the node found in the list when it was added.
    int OperandsFound() const { return FOperandsFound; }

protected:
    // Moves the evaluation position past this node.
    void ConsumeSelf();
    // True when a node is left at the evaluation position.
    bool HasOperand() const;
    // Evaluates the operand at the evaluation position; raises
    // EExprException when none is left.
    void EvaluateOperand(Variant& value);
    [[noreturn]] void RaiseOperandMissing() const;

private:
    friend class TvxRPNParser;
    TvxRPNExpr* FExpr;
    TRPNNodeKind FKind;
    int FIndex = -1;
    int FFirstIndex = -1;
    int FOperandsFound = 0;
};

// A constant.
class TRPNOperand : public TRPNObject
{
public:
    TRPNOperand(TvxRPNExpr* expr, Variant value) : TRPNObject(expr, TRPNNodeKind::Operand), FValue(std::move(value)) {}
    QString GetText() const override;
    void Evaluate(Variant& value) override;
    void SetValue(const Variant& value) override { FValue = value; }
    const Variant& Value() const { return FValue; }

private:
    Variant FValue;
};

// A one- or two-operand operator.
class TRPNOperator : public TRPNObject
{
public:
    TRPNOperator(TvxRPNExpr* expr, TRPNTokenKind code, QString text)
        : TRPNObject(expr, TRPNNodeKind::Operator), FCode(code), FText(std::move(text))
    {
    }
    QString GetText() const override { return FText; }
    void Evaluate(Variant& value) override;
    TRPNTokenKind Code() const { return FCode; }
    bool IsUnary() const { return IsUnaryCode(FCode); }
    static bool IsUnaryCode(TRPNTokenKind code)
    {
        return code == tkNot || code == tkUnaryPlus || code == tkUnaryMinus;
    }

private:
    TRPNTokenKind FCode;
    QString FText;
    void EvaluateUnary(Variant& value);
};

// A data-field reference [name]; the environment supplies its value.
class TRPNDataField : public TRPNObject
{
public:
    TRPNDataField(TvxRPNExpr* expr, QString name) : TRPNObject(expr, TRPNNodeKind::DataField), FName(std::move(name)) {}
    QString GetText() const override { return FName; }
    void Evaluate(Variant& value) override;
    bool IsDataBound() const override { return true; }

private:
    QString FName;
};

// A named value of the expression's Variables, fixed when it was compiled.
class TRPNVariable : public TRPNObject
{
public:
    TRPNVariable(TvxRPNExpr* expr, QString upperName)
        : TRPNObject(expr, TRPNNodeKind::Variable), FName(std::move(upperName))
    {
    }
    QString GetText() const override { return FName; }
    void Evaluate(Variant& value) override;

private:
    QString FName;
};
