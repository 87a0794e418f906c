// The lexer: token kinds, token texts and the position after each token.

#include "ExprTestSupport.h"

#include "engine/expressions/RPNParser.h"

#include <vector>

namespace {

struct Tok
{
    TRPNTokenKind kind;
    QString text;
    int position;
};

struct LexCase
{
    const char* name;
    QString input;
    std::vector<Tok> tokens;   // up to and including the end token
};

std::vector<Tok> Lex(TvxRPNExpr& expr, const QString& text)
{
    expr.SetExpression(text);
    TvxRPNParser parser(&expr);
    std::vector<Tok> out;
    for (int guard = 0; guard < 100; ++guard) {
        parser.NextToken();
        out.push_back({parser.Kind(), parser.TokenText(), parser.Position()});
        if (parser.Kind() == tkEnd)
            break;
    }
    return out;
}

class LexerTest : public ExprTest
{
};

TEST_F(LexerTest, TokensOfEachKind)
{
    const std::vector<LexCase> cases = {
        {"empty", "", {{tkEnd, "EOF", 0}}},
        {"blanks and control characters", " \t\r\n", {{tkEnd, "EOF", 4}}},
        {"identifiers take dots, digits and underscores",
         "Orders.Total _x1 .5",
         {{tkIdentifier, "Orders.Total", 12}, {tkIdentifier, "_x1", 16}, {tkIdentifier, ".5", 19}, {tkEnd, "EOF", 19}}},
        {"a letter above 127 ends a name and lexes as other",
         QString::fromUtf8("caf\xc3\xa9"),
         {{tkIdentifier, "caf", 3}, {tkOther, QString::fromUtf8("\xc3\xa9"), 4}, {tkEnd, "EOF", 4}}},
        {"keywords in any case keep their text; booleans are upper-cased",
         "and Or NOT true False",
         {{tkAnd, "and", 3},
          {tkOr, "Or", 6},
          {tkNot, "NOT", 10},
          {tkBoolean, "TRUE", 15},
          {tkBoolean, "FALSE", 21},
          {tkEnd, "EOF", 21}}},
        {"strings with doubled quotes", "'It''s' ''",
         {{tkString, "It's", 7}, {tkString, "", 10}, {tkEnd, "EOF", 10}}},
        {"operator pairs",
         "/= %= <= <> >=",
         {{tkSlashEqual, "/=", 2},
          {tkPercentEqual, "%=", 5},
          {tkLessEqual, "<=", 8},
          {tkNotEqual, "<>", 11},
          {tkGreaterEqual, ">=", 14},
          {tkEnd, "EOF", 14}}},
        {"single operators", "* / + - < > =",
         {{tkMultiply, "*", 1},
          {tkDivide, "/", 3},
          {tkPlus, "+", 5},
          {tkMinus, "-", 7},
          {tkLess, "<", 9},
          {tkGreater, ">", 11},
          {tkEqual, "=", 13},
          {tkEnd, "EOF", 13}}},
        {"== is two equal tokens, <-1 is less then minus",
         "==<-1",
         {{tkEqual, "=", 1}, {tkEqual, "=", 2}, {tkLess, "<", 3}, {tkMinus, "-", 4}, {tkNumber, "1", 5}, {tkEnd, "EOF", 5}}},
        {"a lone percent is a token of its own", "7 % 2",
         {{tkNumber, "7", 1}, {tkPercent, "%", 3}, {tkNumber, "2", 5}, {tkEnd, "EOF", 5}}},
        {"numbers with the decimal character", "12.50 3",
         {{tkNumber, "12.50", 5}, {tkNumber, "3", 7}, {tkEnd, "EOF", 7}}},
        {"a number takes every further decimal character", "1.2.3",
         {{tkNumber, "1.2.3", 5}, {tkEnd, "EOF", 5}}},
        {"dates, brackets, parentheses and separators",
         "(\"1/2/2020\";[Orders. Total])",
         {{tkOpen, "(", 1},
          {tkDate, "1/2/2020", 11},
          {tkSeparator, ";", 12},
          {tkDataField, "Orders. Total", 27},
          {tkClose, ")", 28},
          {tkEnd, "EOF", 28}}},
        {"any other character takes the rest of the text and advances by one",
         "1 # 2",
         {{tkNumber, "1", 1}, {tkOther, "# 2", 3}, {tkNumber, "2", 5}, {tkEnd, "EOF", 5}}},
        {"a NUL character ends the text", QStringLiteral("1") + QChar(0) + QStringLiteral("+2"),
         {{tkNumber, "1", 1}, {tkEnd, "EOF", 1}}},
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Tok> got = Lex(Expr, c.input);
        ASSERT_EQ(got.size(), c.tokens.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].kind, c.tokens[i].kind);
            EXPECT_EQ(got[i].text, c.tokens[i].text);
            EXPECT_EQ(got[i].position, c.tokens[i].position);
        }
    }
}

TEST_F(LexerTest, PreviousKindIsKeptAcrossTokens)
{
    Expr.SetExpression(QStringLiteral("(1"));
    TvxRPNParser parser(&Expr);
    EXPECT_EQ(parser.Kind(), tkOther);
    parser.NextToken();
    EXPECT_EQ(parser.PreviousKind(), tkOther);
    parser.NextToken();
    EXPECT_EQ(parser.PreviousKind(), tkOpen);
    EXPECT_EQ(parser.Kind(), tkNumber);
}

TEST_F(LexerTest, DecimalCharacterOfTheExpressionBecomesTheLocaleSeparator)
{
    TFormatSettings comma = TFormatSettings::Default();
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    FormatSettingsScope scope(comma);

    // A new expression takes the locale's separator ...
    TvxRPNExpr local;
    EXPECT_EQ(local.DecimalChar(), QChar(u','));
    EXPECT_EQ(Lex(local, QStringLiteral("1,5"))[0].text, QStringLiteral("1,5"));
    // ... and a different one is turned into the locale's in the token.
    local.SetDecimalChar(u'.');
    const std::vector<Tok> tokens = Lex(local, QStringLiteral("1.5,2"));
    EXPECT_EQ(tokens[0].kind, tkNumber);
    EXPECT_EQ(tokens[0].text, QStringLiteral("1,5"));
    EXPECT_EQ(tokens[1].kind, tkOther);   // the comma is not part of the number now
}

TEST_F(LexerTest, UnterminatedTokensNameTheirKind)
{
    const struct {
        QString text;
        QString message;
    } cases[] = {
        {"'abc", "String not terminated in expression >'abc<."},
        {"1 + \"1/2/2020", "Date not terminated in expression >1 + \"1/2/2020<."},
        {"[Orders.Total", "Square Bracket not terminated in expression >[Orders.Total<."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Expr.SetExpression(c.text);
        try {
            Expr.Compile();
            ADD_FAILURE() << "no error";
        } catch (const EExprException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

} // namespace
