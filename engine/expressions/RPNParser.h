#pragma once
// Lexer and recursive-descent parser of report expressions; one parser per
// compilation. It appends the nodes of its expression in postfix order.

#include "engine/expressions/RPNObject.h"

#include <QString>

#include <memory>
#include <vector>

class TvxRPNExpr;

class TvxRPNParser
{
public:
    explicit TvxRPNParser(TvxRPNExpr* expr);

    // Reads the first token and parses one expression, which must take the
    // whole text.
    void Parse();

    // Reads the next token.
    void NextToken();
    TRPNTokenKind Kind() const { return FKind; }
    TRPNTokenKind PreviousKind() const { return FPreviousKind; }
    const QString& TokenText() const { return FText; }
    // Characters consumed so far, up to the end of the current token.
    int Position() const { return FPos; }

private:
    TvxRPNExpr* FExpr;
    const QString FSource;   // a copy: callbacks may change the expression's text
    int FLength;             // up to the first NUL character, which ends the text
    int FPos = 0;
    TRPNTokenKind FKind = tkOther;
    TRPNTokenKind FPreviousKind = tkOther;
    QString FText;
    int FNesting = 0;
    // The operator or function whose operand is being read; empty at the
    // top level and inside "(".
    QString FOperandOf;

    // Completed operand subtrees while appending: first node and depth.
    struct Subtree
    {
        int first;
        int depth;
    };
    std::vector<Subtree> FSubtrees;

    void SkipBlanks();
    // Reads a token from the opening character at the position up to
    // `closing` (a date "..." or a data field [...]); the text between is
    // the token text. Raises EExprException "... not terminated" without it.
    void ReadEnclosed(QChar closing, TRPNTokenKind kind, const QString& what);
    void ParseExpression();
    void ParseSimpleExpression();
    void ParseTerm();
    void ParseFactor();
    void ParseUnary(TRPNTokenKind unaryCode, bool termOperand);
    void ParseIdentifier();
    // Runs a rule that reads an operand of the operator or function `op`.
    void ParseOperandOf(const QString& op, void (TvxRPNParser::*rule)());
    // An operand is missing where the current token stands.
    [[noreturn]] void RaiseMissingOperand() const;
    void Expect(TRPNTokenKind kind, const QString& text);
    [[noreturn]] void RaiseUnexpected() const;
    // Adds a node that consumes operandCount operands.
    void Append(std::unique_ptr<TRPNObject> node, int operandCount);
    void AppendOperator(TRPNTokenKind code, const QString& text);

    friend class NestingGuard;
};
