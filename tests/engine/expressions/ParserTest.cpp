// The parser: the postfix order it builds, the errors it raises, and the
// limits that keep hostile texts from exhausting the stack.

#include "ExprTestSupport.h"

namespace {

class ParserTest : public ExprTest
{
};

TEST_F(ParserTest, BuildsPostfixOrderWithPrecedence)
{
    Expr.Variables()->Add()->SetName(QStringLiteral("a"));
    Expr.Variables()->Add()->SetName(QStringLiteral("b"));
    const struct {
        QString text;
        QString postfix;
    } cases[] = {
        {"1+2*3", "1 2 3 * +"},
        {"(1+2)*3", "1 2 + 3 *"},
        {"1-2-3", "1 2 - 3 -"},
        // AND binds like a multiplication, relational operators loosest.
        {"a = 1 AND b = 2", "A 1 B AND = 2 ="},
        {"NOT a = b", "A NOT B ="},
        // A leading sign applies to the whole term.
        {"-2*3", "2 3 * -"},
        // A sign after an operator, "(" or ";" is unary and takes a factor.
        {"2*-3", "2 3 - *"},
        {"8/-2*4", "8 2 - / 4 *"},
        {"1 - -2", "1 2 - -"},
        {"NOT -1", "1 - NOT"},
        {"a < -1", "A 1 - <"},
        {"IF(a > 0; 1; -1)", "A 0 > 1 1 - IF"},
        {"Abs(+1)", "1 + ABS"},
        {"now()", "NOW"},
        {"[Orders.Total] + 'x'", "Orders.Total x +"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Compile(c.text);
        EXPECT_EQ(Postfix(), c.postfix);
    }
    Compile(QStringLiteral("-2*3"));
    EXPECT_EQ(static_cast<TRPNOperator*>(Expr.Node(3))->Code(), tkUnaryMinus);
    Compile(QStringLiteral("1-2"));
    EXPECT_EQ(static_cast<TRPNOperator*>(Expr.Node(2))->Code(), tkMinus);
}

TEST_F(ParserTest, ErrorsCarryTheExpressionAndPosition)
{
    const struct {
        QString text;
        QString message;
    } cases[] = {
        {"(1+2", "Token >)< expected but >EOF< found in expression >(1+2< at position 4."},
        {"1 2", "Unexpected token >2< in expression >1 2< at position 3."},
        {"1+2 3", "Unexpected token >3< in expression >1+2 3< at position 5."},
        {"-1 2", "Unexpected token >2< in expression >-1 2< at position 4."},
        {"(1) 2", "Unexpected token >2< in expression >(1) 2< at position 5."},
        {"7 % 2", "Unexpected token >%< in expression >7 % 2< at position 3."},
        {"%", "Unexpected token >%< in expression >%< at position 1."},
        {"1 # 2", "Unexpected token ># 2< in expression >1 # 2< at position 3."},
        {"NOW", "Token >(< expected but >EOF< found in expression >NOW< at position 3."},
        {"NOW(1)", "Token >)< expected but >1< found in expression >NOW(1)< at position 5."},
        {"ABS(1; 2)", "Token >)< expected but >;< found in expression >ABS(1; 2)< at position 6."},
        {"IF(TRUE; 1)", "Token >;< expected but >)< found in expression >IF(TRUE; 1)< at position 11."},
        {"NOW'('", "Token >(< expected but >(< found in expression >NOW'('< at position 6."},
        {"foo + 1", "Unknown ident >foo< in expression >foo + 1<."},
        // A dangling operator is refused when compiled, not read as an
        // empty operand.
        {"1+", "Operand of >+< missing in expression >1+<."},
        {"2 * ", "Operand of >*< missing in expression >2 * <."},
        {"*3", "Operand of >*< missing in expression >*3<."},
        {"1 + * 2", "Operand of >*< missing in expression >1 + * 2<."},
        {"(1 AND)", "Operand of >AND< missing in expression >(1 AND)<."},
        {"ABS(1-)", "Operand of >-< missing in expression >ABS(1-)<."},
        {"()", "Unexpected token >)< in expression >()< at position 2."},
        // A ")" or ";" left over at the outer level does not end the text
        // early: what follows it would be lost without a word.
        {"[Sales.amount]) + 1000", "Unexpected token >)< in expression >[Sales.amount]) + 1000< at position 15."},
        {"2) * 100", "Unexpected token >)< in expression >2) * 100< at position 2."},
        {"1+2)junk", "Unexpected token >)< in expression >1+2)junk< at position 4."},
        {"(1))", "Unexpected token >)< in expression >(1))< at position 4."},
        {"1;2", "Unexpected token >;< in expression >1;2< at position 2."},
        {"ABS(1);", "Unexpected token >;< in expression >ABS(1);< at position 7."},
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

TEST_F(ParserTest, MalformedNumberFailsWithThePlatformConversionError)
{
    Expr.SetExpression(QStringLiteral("1.2.3"));
    const QString expected = MessageOf([] { StrToFloat(QStringLiteral("1.2.3")); });
    ASSERT_FALSE(expected.isEmpty());
    try {
        Expr.Compile();
        ADD_FAILURE() << "no error";
    } catch (const EExprException&) {
        ADD_FAILURE() << "wrapped";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), expected);
    }
}

TEST_F(ParserTest, FailedCompileKeepsTheNodesSoFarAndRecompileReplacesThem)
{
    Expr.SetExpression(QStringLiteral("1 + 2 + foo"));
    EXPECT_THROW(Expr.Compile(), EExprException);
    EXPECT_EQ(Postfix(), QStringLiteral("1 2 +"));
    // Evaluating the partial list is safe.
    EXPECT_EQ(Expr.Evaluate().toDouble(), 3.0);
    Compile(QStringLiteral("4"));
    EXPECT_EQ(Postfix(), QStringLiteral("4"));
}

TEST_F(ParserTest, NamesResolveAsFunctionVariableOrCallback)
{
    // Not a function, not an item: the callback defines it once, as written.
    QStringList asked;
    Expr.SetOnGetVariable([&](TObject* sender, const QString& name, Variant& value) {
        EXPECT_EQ(sender, &Expr);
        EXPECT_TRUE(value.isNull());
        asked << name;
        if (name == QLatin1String("Orders.Total"))
            value = Variant(5.0);
    });
    EXPECT_EQ(Eval(QStringLiteral("Orders.Total * 2")).toDouble(), 10.0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Orders.Total")});
    ASSERT_EQ(Expr.Variables()->Count(), 1);
    EXPECT_EQ(Expr.Variables()->GetItem(0)->Name(), QStringLiteral("Orders.Total"));
    EXPECT_TRUE(Env.Asked.isEmpty());   // never read as a data field

    // Compiling again finds the item; the callback is not asked again.
    EXPECT_EQ(Eval(QStringLiteral("orders.total + 1")).toDouble(), 6.0);
    EXPECT_EQ(asked.size(), 1);

    // A callback that leaves Null does not define the name.
    EXPECT_EQ(*ErrorOf(QStringLiteral("Missing")), QStringLiteral("Unknown ident >Missing< in expression >Missing<."));
    EXPECT_EQ(asked.last(), QStringLiteral("Missing"));

    // A function name wins over an item of the same name.
    Expr.Variables()->Add()->SetName(QStringLiteral("NOW"));
    Compile(QStringLiteral("now()"));
    EXPECT_EQ(Expr.Node(0)->Kind(), TRPNNodeKind::Function);
}

TEST_F(ParserTest, WithoutEnvironmentNoNameIsAFunction)
{
    TvxRPNExpr bare;
    bare.SetExpression(QStringLiteral("NOW()"));
    try {
        bare.Compile();
        ADD_FAILURE() << "no error";
    } catch (const EExprException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown ident >NOW< in expression >NOW()<."));
    }
}

TEST_F(ParserTest, DeepNestingEndsAsAnError)
{
    const QString tooDeep = QStringLiteral("Expression nested too deeply in expression >");
    const QString parens = QString(100000, u'(') + QStringLiteral("1") + QString(100000, u')');
    const QString signs = QString(100000, u'-') + QStringLiteral("1");
    const QString nots = QStringLiteral("NOT ").repeated(50000) + QStringLiteral("TRUE");
    QString longChain = QStringLiteral("1");
    for (int i = 0; i < 5000; ++i)
        longChain += QStringLiteral("+1");
    QString calls;
    for (int i = 0; i < 5000; ++i)
        calls += QStringLiteral("ABS(");
    calls += QStringLiteral("1") + QString(5000, u')');

    for (const QString& text : {parens, signs, nots, longChain, calls}) {
        const std::optional<QString> error = ErrorOf(text);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->startsWith(tooDeep)) << error->left(80);
    }

    // Nesting within the limits compiles and evaluates.
    const QString fine = QString(100, u'(') + QStringLiteral("2") + QString(100, u')');
    EXPECT_EQ(Eval(fine).toDouble(), 2.0);
    QString sum = QStringLiteral("1");
    for (int i = 0; i < 900; ++i)
        sum += QStringLiteral("+1");
    EXPECT_EQ(Eval(sum).toDouble(), 901.0);
}

TEST_F(ParserTest, CompiledTreeRecordsOperandSpans)
{
    Compile(QStringLiteral("SUM([a]) + 1"));
    // [a] SUM 1 +
    ASSERT_EQ(Expr.NodeCount(), 4);
    EXPECT_EQ(Expr.Node(1)->FirstIndex(), 0);
    EXPECT_EQ(Expr.Node(3)->FirstIndex(), 0);
    EXPECT_EQ(Expr.Node(2)->FirstIndex(), 2);
    EXPECT_EQ(Expr.Node(3)->OperandsFound(), 2);
}

} // namespace
