// Evaluation: operators, Null and text rules, names and data fields, the
// messages of failed operations, and operands missing from the list.

#include "ExprTestSupport.h"

namespace {

// Tests evaluation of compiled expressions through the shared ExprTest fixture, whose Compile,
// Eval and ErrorOf helpers set the text on Expr, compile it, and evaluate it or return the raised
// message. This fixture adds two variable items before each test, x holding Null and n holding 5,
// which bare names in the expression text refer to. The tests cover operator values and types,
// date literals, and the messages of failed value operations and missing operands. They also cover
// variable lookup, data fields read from the environment, and which compiled nodes are data bound.
class EvaluatorTest : public ExprTest
{
protected:
    void SetUp() override
    {
        // Items are added before any Compile; a later change to an item's value is seen by the
        // next Evaluate, as VariableValueIsFixedByItsItem shows.
        TRPNVariableItem* x = Expr.Variables()->Add();
        x->SetName(QStringLiteral("x"));
        // x holds Null so that cases can check how + and - treat a Null left operand.
        x->SetValue(Variant::null());
        TRPNVariableItem* n = Expr.Variables()->Add();
        n->SetName(QStringLiteral("n"));
        n->SetValue(Variant(5));
    }
};

// Each case checks both type and value. Arithmetic comes back as Double even from integer
// operands, comparisons as booleans, a text operand makes + concatenate, and /= and %= give an
// empty Variant.
TEST_F(EvaluatorTest, ValuesOfOperators)
{
    const struct {
        QString text;
        Variant expected;
    } cases[] = {
        {"1+2*3", Variant(7.0)},
        {"(1+2)*3", Variant(9.0)},
        {"-2*3", Variant(-6.0)},
        {"2*(-3)", Variant(-6.0)},
        {"2*-3", Variant(-6.0)},
        {"1 - -2", Variant(3.0)},
        {"- -2", Variant(2.0)},
        {"+2", Variant(2.0)},
        {"7/2", Variant(3.5)},
        {"IF(n > 0; 1; -1)", Variant(1.0)},
        {"IF(n < 0; 1; -1)", Variant(-1.0)},
        {"'Total: ' + 5", Variant(QStringLiteral("Total: 5"))},
        {"5 + '3'", Variant(QStringLiteral("53"))},
        {"'It''s'", Variant(QStringLiteral("It's"))},
        {"'a' + 'b'", Variant(QStringLiteral("ab"))},
        {"7 /= 2", Variant()},
        {"7 %= 2", Variant()},
        {"1 < 2", Variant(true)},
        {"2 <= 2", Variant(true)},
        {"2 >= 3", Variant(false)},
        {"3 > 2", Variant(true)},
        {"1 <> 1", Variant(false)},
        {"'a' = 'a'", Variant(true)},
        {"0 <-1", Variant(false)},
        {"NOT TRUE", Variant(false)},
        {"NOT NOT TRUE", Variant(true)},
        {"TRUE AND FALSE", Variant(false)},
        {"TRUE OR FALSE", Variant(true)},
        // AND binds like a multiplication: FALSE = (TRUE AND FALSE).
        {"FALSE = TRUE AND FALSE", Variant(true)},
        {"NOT FALSE = TRUE", Variant(true)},
        // Null as left operand: "+" gives the right one, "-" its negation.
        {"x + 1", Variant(1.0)},
        {"x - 1", Variant(-1.0)},
        {"n * 2", Variant(10.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Variant got = Eval(c.text);
        EXPECT_EQ(got.type(), c.expected.type());
        // The result's text is printed when the values differ.
        EXPECT_TRUE(got == c.expected) << VarToStr(got);
    }
}

// The date text is in double quotes and is read with the M/d/yyyy format the fixture installs; the
// result is a Date whose raw value equals EncodeDate(2020, 12, 31).
TEST_F(EvaluatorTest, DateLiteralUsesTheLocaleFormat)
{
    const Variant v = Eval(QStringLiteral("\"12/31/2020\""));
    EXPECT_EQ(v.type(), VarType::Date);
    EXPECT_EQ(v.rawFloat(), EncodeDate(2020, 12, 31));
}

// Each expected text is built from the message the value layer raises for the same operation. Only
// the "Can't calculate" prefix, the operands with the operator, the line break and the trailing
// full stop are fixed here, and a unary minus is written with a blank before its operand.
TEST_F(EvaluatorTest, FailedOperationNamesOperandsAndOperator)
{
    const QString divide = MessageOf([] { VarDiv(Variant(1.0), Variant(0.0)); });
    ASSERT_FALSE(divide.isEmpty());
    EXPECT_EQ(*ErrorOf(QStringLiteral("1/0")),
              QStringLiteral("Can't calculate 1/0.\r\n") + divide + QStringLiteral("."));

    const QString negate = MessageOf([] { VarNeg(Variant(QStringLiteral("abc"))); });
    ASSERT_FALSE(negate.isEmpty());
    EXPECT_EQ(*ErrorOf(QStringLiteral("-'abc'")),
              QStringLiteral("Can't calculate - abc.\r\n") + negate + QStringLiteral("."));

    const QString multiply = MessageOf([] { VarMul(Variant(QStringLiteral("a")), Variant(2.0)); });
    ASSERT_FALSE(multiply.isEmpty());
    EXPECT_EQ(*ErrorOf(QStringLiteral("'a' * 2")),
              QStringLiteral("Can't calculate a*2.\r\n") + multiply + QStringLiteral("."));

    // The class is the expression error.
    Compile(QStringLiteral("1/0"));
    EXPECT_THROW(Expr.Evaluate(), EExprException);
}

// The branch that is not taken still aborts the evaluation, so only the first line of the message
// is checked.
TEST_F(EvaluatorTest, EveryArgumentIsEvaluated)
{
    // IF evaluates both branches, so the division fails although n > 0.
    const std::optional<QString> error = ErrorOf(QStringLiteral("IF(n > 0; 'yes'; 1/0)"));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith(QStringLiteral("Can't calculate 1/0.")));
}

// A null string and a blank-only one both compile to zero nodes, and Evaluate then raises a plain
// Exception with "Expression missing.". The EExprException handler comes first so that an
// expression error is reported instead of being caught as its base class.
TEST_F(EvaluatorTest, NothingCompiledIsAPlainException)
{
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        Compile(text);
        EXPECT_EQ(Expr.NodeCount(), 0);
        try {
            Expr.Evaluate();
            ADD_FAILURE() << "no error";
        } catch (const EExprException&) {
            ADD_FAILURE() << "must not be an expression error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Expression missing."));
        }
    }
}

// The message names the operator or function between > and < and then the whole text; for
// IF(TRUE;;2), the empty place between two semicolons counts as a missing operand. Eval may raise
// it while compiling or while evaluating.
TEST_F(EvaluatorTest, MissingOperandIsACatchableExpressionError)
{
    const struct {
        QString text;
        QString message;
    } cases[] = {
        {"+", "Operand of >+< missing in expression >+<."},
        {"-", "Operand of >-< missing in expression >-<."},
        {"NOT", "Operand of >NOT< missing in expression >NOT<."},
        {"ABS()", "Operand of >ABS< missing in expression >ABS()<."},
        {"IF(;;)", "Operand of >IF< missing in expression >IF(;;)<."},
        {"IF(TRUE;;2)", "Operand of >IF< missing in expression >IF(TRUE;;2)<."},
        {"SUM()", "Operand of >SUM< missing in expression >SUM()<."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            Eval(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EExprException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// FindByName("N") finds the item named n, and setting its value changes the next Evaluate without
// recompiling, so 5+1 becomes 10+1.
TEST_F(EvaluatorTest, VariableValueIsFixedByItsItem)
{
    Compile(QStringLiteral("n + 1"));
    EXPECT_EQ(Expr.Evaluate().toDouble(), 6.0);
    Expr.Variables()->FindByName(QStringLiteral("N"))->SetValue(Variant(10));
    EXPECT_EQ(Expr.Evaluate().toDouble(), 11.0);

    // Compile keeps Variables; removing the item afterwards fails by name.
    Compile(QStringLiteral("n"));
    // The count is still 2 after a second Compile. Deleting index 1, the item n, makes the
    // compiled name fail, and the message shows the name in upper case.
    EXPECT_EQ(Expr.Variables()->Count(), 2);
    Expr.Variables()->Delete(1);
    try {
        Expr.Evaluate();
        ADD_FAILURE() << "no error";
    } catch (const EExprException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't find Variable N."));
    }
}

// In a standalone collection, an unnamed item shows its class name as display name, FindByName
// ignores case, GetItem is zero-based, and an unknown name raises EExprException with the name as
// written.
TEST_F(EvaluatorTest, VariablesCollection)
{
    TRPNVariables vars;
    TRPNVariableItem* unnamed = vars.Add();
    TRPNVariableItem* rate = vars.Add();
    rate->SetName(QStringLiteral("Rate"));
    EXPECT_EQ(unnamed->DisplayName(), QStringLiteral("TRPNVariableItem"));
    EXPECT_EQ(rate->DisplayName(), QStringLiteral("Rate"));
    EXPECT_EQ(vars.FindByName(QStringLiteral("RATE")), rate);
    EXPECT_EQ(vars.GetItem(1), rate);
    try {
        vars.FindByName(QStringLiteral("Tax"));
        ADD_FAILURE() << "no error";
    } catch (const EExprException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't find Variable Tax."));
    }
}

// The environment records every field it is asked for, so exactly one lookup is seen; an unknown
// field falls back to the base class error.
TEST_F(EvaluatorTest, DataFieldsComeFromTheEnvironment)
{
    Env.Fields.insert(QStringLiteral("Orders.Total"), Variant(12.5));
    EXPECT_EQ(Eval(QStringLiteral("[Orders.Total] * 2")).toDouble(), 25.0);
    EXPECT_EQ(Env.Asked, QStringList{QStringLiteral("Orders.Total")});

    EXPECT_EQ(*ErrorOf(QStringLiteral("[Orders.Missing]")), QStringLiteral("Can't find DataField Orders.Missing."));

    // With no environment set, a field reference still compiles and fails only when evaluated,
    // with the same message.
    TvxRPNExpr bare;
    bare.SetExpression(QStringLiteral("[Orders.Total]"));
    bare.Compile();
    try {
        bare.Evaluate();
        ADD_FAILURE() << "no error";
    } catch (const EExprException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't find DataField Orders.Total."));
    }
}

// Field nodes and the aggregate SUM report IsDataBound, while the variable n, the constant and the
// + operators do not. The order follows the compiled node list, so the field inside SUM comes
// before SUM itself.
TEST_F(EvaluatorTest, DataBoundNodesNameWhatTheyRead)
{
    Compile(QStringLiteral("[Orders.Total] + SUM([Items.Price]) + n + 1"));
    QStringList bound;
    for (int i = 0; i < Expr.NodeCount(); ++i)
        if (Expr.Node(i)->IsDataBound())
            bound << Expr.Node(i)->GetText();
    EXPECT_EQ(bound, (QStringList{"Orders.Total", "Items.Price", "SUM"}));
}

// Node 0 of a single constant is that constant; SetValue on it changes what Evaluate returns
// without compiling again.
TEST_F(EvaluatorTest, OperandSetValueReplacesTheConstant)
{
    Compile(QStringLiteral("2"));
    Expr.Node(0)->SetValue(Variant(3.0));
    EXPECT_EQ(Expr.Evaluate().toDouble(), 3.0);
}

} // namespace
