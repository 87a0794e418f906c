#include "engine/expressions/RPNParser.h"

#include "engine/expressions/ExprException.h"
#include "engine/expressions/RPNExpr.h"
#include "engine/expressions/RPNFunction.h"

#include "platform/values/FormatSettings.h"

#include <algorithm>

namespace {

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool IsDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= '0' && u <= '9';
}

bool IsIdentStart(QChar c)
{
    return IsAsciiLetter(c) || c == u'_' || c == u'.';
}

bool IsIdentChar(QChar c)
{
    return IsIdentStart(c) || IsDigit(c);
}

bool IsOperatorChar(QChar c)
{
    switch (c.unicode()) {
    case '%': case '*': case '+': case '-': case '/': case '<': case '=': case '>':
        return true;
    default:
        return false;
    }
}

bool IsRelational(TRPNTokenKind k)
{
    return k == tkEqual || k == tkNotEqual || k == tkLess || k == tkGreater || k == tkLessEqual
        || k == tkGreaterEqual;
}

bool IsAdditive(TRPNTokenKind k)
{
    return k == tkPlus || k == tkMinus || k == tkOr;
}

bool IsMultiplicative(TRPNTokenKind k)
{
    return k == tkMultiply || k == tkDivide || k == tkSlashEqual || k == tkPercentEqual || k == tkAnd;
}

int TextLength(const QString& s)
{
    // The text ends at its first NUL character.
    const int nul = int(s.indexOf(QChar(0)));
    return nul < 0 ? int(s.size()) : nul;
}

} // namespace

// Counts the recursion of the factor rule (parentheses, signs, NOT,
// function arguments) and refuses nesting beyond the limit.
class NestingGuard
{
public:
    explicit NestingGuard(TvxRPNParser& p) : FParser(p)
    {
        if (++FParser.FNesting > TvxRPNExpr::MaxParseNesting) {
            --FParser.FNesting;
            throw EExprException(ExprMessages::NestedTooDeeply(FParser.FSource, FParser.FPos));
        }
    }
    ~NestingGuard() { --FParser.FNesting; }

private:
    TvxRPNParser& FParser;
};

TvxRPNParser::TvxRPNParser(TvxRPNExpr* expr)
    : FExpr(expr), FSource(expr->Expression()), FLength(TextLength(FSource))
{
}

void TvxRPNParser::Parse()
{
    NextToken();
    // An empty text compiles to nothing ("Expression missing." when run).
    if (FKind == tkEnd)
        return;
    ParseExpression();
    // A ")" or ";" ends an inner expression only; left at the outer level it
    // would silently drop the rest of the text ("2) * 100" printing 2).
    if (FKind != tkEnd)
        RaiseUnexpected();
}

void TvxRPNParser::ParseOperandOf(const QString& op, void (TvxRPNParser::*rule)())
{
    const QString outer = FOperandOf;
    FOperandOf = op;
    (this->*rule)();
    FOperandOf = outer;
}

void TvxRPNParser::RaiseMissingOperand() const
{
    // "*3": the operator that stands here lacks its left operand; "1+",
    // "NOT", "IF(;1;2)": the one being read lacks its right one.
    switch (FKind) {
    case tkEnd:
    case tkClose:
    case tkSeparator:
        break;
    default:
        throw EExprException(ExprMessages::OperandMissing(FText, FSource));
    }
    if (FOperandOf.isEmpty())
        RaiseUnexpected();
    throw EExprException(ExprMessages::OperandMissing(FOperandOf, FSource));
}

void TvxRPNParser::SkipBlanks()
{
    while (FPos < FLength) {
        const char16_t u = FSource[FPos].unicode();
        if (u < 1 || u > 32)
            break;
        ++FPos;
    }
}

void TvxRPNParser::ReadEnclosed(QChar closing, TRPNTokenKind kind, const QString& what)
{
    const int start = FPos + 1;
    const int close = int(FSource.indexOf(closing, start));
    if (close < 0 || close >= FLength)
        throw EExprException(ExprMessages::NotTerminated(what, FSource));
    FText = FSource.mid(start, close - start);
    FKind = kind;
    FPos = close + 1;
}

void TvxRPNParser::NextToken()
{
    FPreviousKind = FKind;
    SkipBlanks();
    if (FPos >= FLength) {
        FKind = tkEnd;
        FText = QStringLiteral("EOF");
        return;
    }
    const QChar c = FSource[FPos];

    if (IsIdentStart(c)) {
        const int start = FPos;
        ++FPos;
        while (FPos < FLength && IsIdentChar(FSource[FPos]))
            ++FPos;
        FText = FSource.mid(start, FPos - start);
        const QString upper = FText.toUpper();
        if (upper == QLatin1String("AND"))
            FKind = tkAnd;
        else if (upper == QLatin1String("OR"))
            FKind = tkOr;
        else if (upper == QLatin1String("NOT"))
            FKind = tkNot;
        else if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            FKind = tkBoolean;
            FText = upper;
        } else
            FKind = tkIdentifier;
        return;
    }

    if (c == u'\'') {
        QString text;
        ++FPos;
        for (;;) {
            if (FPos >= FLength)
                throw EExprException(ExprMessages::NotTerminated(QStringLiteral("String"), FSource));
            const QChar ch = FSource[FPos];
            if (ch == u'\'') {
                if (FPos + 1 < FLength && FSource[FPos + 1] == u'\'') {
                    text += u'\'';
                    FPos += 2;
                    continue;
                }
                ++FPos;
                break;
            }
            text += ch;
            ++FPos;
        }
        FKind = tkString;
        FText = text;
        return;
    }

    if (IsOperatorChar(c)) {
        const QChar next = FPos + 1 < FLength ? FSource[FPos + 1] : QChar();
        if (IsOperatorChar(next)) {
            const char16_t a = c.unicode();
            const char16_t b = next.unicode();
            TRPNTokenKind pair = tkOther;
            if (a == '/' && b == '=')
                pair = tkSlashEqual;
            else if (a == '%' && b == '=')
                pair = tkPercentEqual;
            else if (a == '<' && b == '=')
                pair = tkLessEqual;
            else if (a == '<' && b == '>')
                pair = tkNotEqual;
            else if (a == '>' && b == '=')
                pair = tkGreaterEqual;
            if (pair != tkOther) {
                FKind = pair;
                FText = FSource.mid(FPos, 2);
                FPos += 2;
                return;
            }
        }
        switch (c.unicode()) {
        case '*': FKind = tkMultiply; break;
        case '/': FKind = tkDivide; break;
        case '+': FKind = tkPlus; break;
        case '-': FKind = tkMinus; break;
        case '<': FKind = tkLess; break;
        case '>': FKind = tkGreater; break;
        case '=': FKind = tkEqual; break;
        default: FKind = tkPercent; break;   // a lone "%" is no operator
        }
        FText = QString(c);
        ++FPos;
        return;
    }

    if (IsDigit(c)) {
        const QChar decimalChar = FExpr->DecimalChar();
        const int start = FPos;
        ++FPos;
        while (FPos < FLength && (IsDigit(FSource[FPos]) || FSource[FPos] == decimalChar))
            ++FPos;
        FText = FSource.mid(start, FPos - start);
        const int at = int(FText.indexOf(decimalChar));
        if (at >= 0)
            FText[at] = FormatSettings().DecimalSeparator;
        FKind = tkNumber;
        return;
    }

    if (c == u'"') {
        ReadEnclosed(u'"', tkDate, QStringLiteral("Date"));
        return;
    }

    if (c == u'[') {
        ReadEnclosed(u']', tkDataField, QStringLiteral("Square Bracket"));
        return;
    }

    switch (c.unicode()) {
    case '(': FKind = tkOpen; FText = QStringLiteral("("); ++FPos; return;
    case ')': FKind = tkClose; FText = QStringLiteral(")"); ++FPos; return;
    case ';': FKind = tkSeparator; FText = QStringLiteral(";"); ++FPos; return;
    default: break;
    }

    // Anything else: the token is the rest of the text.
    FKind = tkOther;
    FText = FSource.mid(FPos, FLength - FPos);
    ++FPos;
}

void TvxRPNParser::Expect(TRPNTokenKind kind, const QString& text)
{
    if (FKind != kind || FText != text)
        throw EExprException(ExprMessages::TokenExpected(text, FText, FSource, FPos));
}

void TvxRPNParser::RaiseUnexpected() const
{
    throw EExprException(ExprMessages::UnexpectedToken(FText, FSource, FPos));
}

void TvxRPNParser::Append(std::unique_ptr<TRPNObject> node, int operandCount)
{
    const int index = int(FExpr->FNodes.size());
    int first = index;
    int depth = 0;
    int found = 0;
    while (found < operandCount && !FSubtrees.empty()) {
        const Subtree operand = FSubtrees.back();
        FSubtrees.pop_back();
        first = operand.first;
        depth = std::max(depth, operand.depth);
        ++found;
    }
    ++depth;
    if (depth > TvxRPNExpr::MaxTreeDepth)
        throw EExprException(ExprMessages::NestedTooDeeply(FSource, FPos));
    node->FIndex = index;
    node->FFirstIndex = first;
    node->FOperandsFound = found;
    FExpr->FNodes.push_back(std::move(node));
    FSubtrees.push_back({first, depth});
}

void TvxRPNParser::AppendOperator(TRPNTokenKind code, const QString& text)
{
    Append(std::make_unique<TRPNOperator>(FExpr, code, text), TRPNOperator::IsUnaryCode(code) ? 1 : 2);
}

// Expression := SimpleExpression { relational SimpleExpression }, followed
// by the end, ")" or ";".
void TvxRPNParser::ParseExpression()
{
    ParseSimpleExpression();
    while (IsRelational(FKind)) {
        const TRPNTokenKind code = FKind;
        const QString text = FText;
        NextToken();
        ParseOperandOf(text, &TvxRPNParser::ParseSimpleExpression);
        AppendOperator(code, text);
    }
    // An operand written after a completed expression ("1 2", "1+2 3") has
    // no operator to join it and is refused.
    if (FKind != tkEnd && FKind != tkClose && FKind != tkSeparator)
        RaiseUnexpected();
}

// SimpleExpression := [sign] Term { (+ | - | OR) Term }. A sign at the start
// of a simple expression (start of text, after "(", ";" or an operator)
// applies to the whole term that follows: -2*3 is -(2*3).
void TvxRPNParser::ParseSimpleExpression()
{
    if (FKind == tkPlus || FKind == tkMinus)
        ParseUnary(FKind == tkPlus ? tkUnaryPlus : tkUnaryMinus, true);
    else
        ParseTerm();
    while (IsAdditive(FKind)) {
        const TRPNTokenKind code = FKind;
        const QString text = FText;
        NextToken();
        ParseOperandOf(text, &TvxRPNParser::ParseTerm);
        AppendOperator(code, text);
    }
}

// Term := Factor { (* | / | /= | %= | AND) Factor }.
void TvxRPNParser::ParseTerm()
{
    ParseFactor();
    while (IsMultiplicative(FKind)) {
        const TRPNTokenKind code = FKind;
        const QString text = FText;
        NextToken();
        ParseOperandOf(text, &TvxRPNParser::ParseFactor);
        AppendOperator(code, text);
    }
}

void TvxRPNParser::ParseUnary(TRPNTokenKind unaryCode, bool termOperand)
{
    NestingGuard guard(*this);
    const QString text = FText;
    FKind = unaryCode;
    NextToken();
    ParseOperandOf(text, termOperand ? &TvxRPNParser::ParseTerm : &TvxRPNParser::ParseFactor);
    AppendOperator(unaryCode, text);
}

void TvxRPNParser::ParseFactor()
{
    NestingGuard guard(*this);
    switch (FKind) {
    case tkNot: {
        const QString text = FText;
        NextToken();
        ParseOperandOf(text, &TvxRPNParser::ParseFactor);
        AppendOperator(tkNot, text);
        return;
    }
    case tkPlus:
    case tkMinus:
        // A sign directly after an operator ("2*-3", "NOT -1") is unary and
        // applies to the factor that follows.
        ParseUnary(FKind == tkPlus ? tkUnaryPlus : tkUnaryMinus, false);
        return;
    case tkOpen:
        NextToken();
        ParseOperandOf(QString(), &TvxRPNParser::ParseExpression);
        Expect(tkClose, QStringLiteral(")"));
        NextToken();
        return;
    case tkNumber:
        Append(std::make_unique<TRPNOperand>(FExpr, Variant(StrToFloat(FText))), 0);
        NextToken();
        return;
    case tkString:
        Append(std::make_unique<TRPNOperand>(FExpr, Variant(FText)), 0);
        NextToken();
        return;
    case tkBoolean:
        Append(std::make_unique<TRPNOperand>(FExpr, Variant(FText == QLatin1String("TRUE"))), 0);
        NextToken();
        return;
    case tkDate:
        Append(std::make_unique<TRPNOperand>(FExpr, Variant::fromDate(StrToDateTime(FText))), 0);
        NextToken();
        return;
    case tkDataField:
        Append(std::make_unique<TRPNDataField>(FExpr, FText), 0);
        NextToken();
        return;
    case tkIdentifier:
        ParseIdentifier();
        return;
    case tkEnd:
    case tkClose:
    case tkSeparator:
    case tkMultiply:
    case tkDivide:
    case tkSlashEqual:
    case tkPercentEqual:
    case tkLess:
    case tkGreater:
    case tkLessEqual:
    case tkGreaterEqual:
    case tkNotEqual:
    case tkEqual:
    case tkOr:
    case tkAnd:
        // An empty operand ("1+", "*3", "()") is an error: read as nothing
        // it would give a value the text does not say.
        RaiseMissingOperand();
    default:
        RaiseUnexpected();
    }
}

// A name: a registered function, an item of Variables, a value supplied by
// OnGetVariable, or an error.
void TvxRPNParser::ParseIdentifier()
{
    const QString name = FText;
    const QString upper = name.toUpper();

    if (TvxExprEnvironment* env = FExpr->Environment()) {
        if (std::unique_ptr<TRPNFunction> node = env->CreateFunctionNode(FExpr, upper)) {
            const int params = node->ParamCount();
            NextToken();
            Expect(tkOpen, QStringLiteral("("));
            if (params == 0) {
                NextToken();
            } else {
                for (int i = 0; i < params; ++i) {
                    if (i > 0)
                        Expect(tkSeparator, QStringLiteral(";"));
                    NextToken();
                    ParseOperandOf(name.toUpper(), &TvxRPNParser::ParseExpression);
                }
            }
            Expect(tkClose, QStringLiteral(")"));
            Append(std::move(node), params);
            NextToken();
            return;
        }
    }

    if (FExpr->Variables()->Find(name)) {
        Append(std::make_unique<TRPNVariable>(FExpr, upper), 0);
        NextToken();
        return;
    }

    if (FExpr->OnGetVariable()) {
        Variant value = Variant::null();
        FExpr->OnGetVariable()(FExpr, name, value);
        if (!value.isNull()) {
            TRPNVariableItem* item = FExpr->Variables()->Add();
            item->SetName(name);
            item->SetValue(value);
            Append(std::make_unique<TRPNVariable>(FExpr, upper), 0);
            NextToken();
            return;
        }
    }

    throw EExprException(ExprMessages::UnknownIdent(name, FSource));
}
