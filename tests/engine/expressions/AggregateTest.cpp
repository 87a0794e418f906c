// Aggregates: per-record accumulation, the value a normal evaluation reads,
// reset, and the records of an empty dataset.

#include "ExprTestSupport.h"

#include <vector>

namespace {

class AggregateTest : public ExprTest
{
protected:
    // Accumulates one record per value of the field [T.v].
    void Feed(const std::vector<Variant>& values)
    {
        for (const Variant& v : values) {
            Env.Fields.insert(QStringLiteral("T.v"), v);
            Expr.Accumulate();
        }
    }
};

TEST_F(AggregateTest, AggregatesOverRecords)
{
    const std::vector<Variant> records = {Variant(3.0), Variant(7), Variant(-2.5), Variant(4.0)};
    const struct {
        QString text;
        double expected;
    } cases[] = {
        {"SUM([T.v])", 11.5},
        {"MAX([T.v])", 7.0},
        {"MIN([T.v])", -2.5},
        {"AVERAGE([T.v])", 11.5 / 4},
        {"COUNT([T.v])", 4.0},
        {"SUM([T.v] * 2) + 1", 24.0},
        {"SUM([T.v]) / COUNT([T.v])", 11.5 / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Compile(c.text);
        Feed(records);
        const Variant v = Expr.Evaluate();
        EXPECT_EQ(v.type(), VarType::Double);
        EXPECT_DOUBLE_EQ(v.toDouble(), c.expected);
        // Evaluating again reads the same accumulated result.
        EXPECT_DOUBLE_EQ(Expr.Evaluate().toDouble(), c.expected);
    }
}

TEST_F(AggregateTest, NegativeFirstValueStartsMaxAndMin)
{
    Compile(QStringLiteral("MAX([T.v])"));
    Feed({Variant(-5.0), Variant(-9.0)});
    EXPECT_EQ(Expr.Evaluate().toDouble(), -5.0);
    Compile(QStringLiteral("MIN([T.v])"));
    Feed({Variant(5.0), Variant(9.0)});
    EXPECT_EQ(Expr.Evaluate().toDouble(), 5.0);
}

TEST_F(AggregateTest, NullArgumentsAreSkipped)
{
    const std::vector<Variant> records = {Variant::null(), Variant(2.0), Variant::null(), Variant(6.0)};
    const struct {
        QString text;
        double expected;
    } cases[] = {
        {"SUM([T.v])", 8.0},
        {"MAX([T.v])", 6.0},
        {"MIN([T.v])", 2.0},
        {"AVERAGE([T.v])", 2.0},   // records are counted, Null adds nothing
        {"COUNT([T.v])", 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Compile(c.text);
        Feed(records);
        EXPECT_DOUBLE_EQ(Expr.Evaluate().toDouble(), c.expected);
    }
}

TEST_F(AggregateTest, EmptyDatasetPrintsZeroWithoutReadingTheField)
{
    // No record: the field is never read, and the footer shows 0.
    for (const QString& text : {QStringLiteral("SUM([T.v])"), QStringLiteral("COUNT([T.v])"),
                                QStringLiteral("MAX([T.v])"), QStringLiteral("MIN([T.v])")}) {
        SCOPED_TRACE(text.toStdString());
        Compile(text);
        const Variant v = Expr.Evaluate();
        EXPECT_EQ(v.type(), VarType::Double);
        EXPECT_EQ(v.toDouble(), 0.0);
    }
    EXPECT_TRUE(Env.Asked.isEmpty());

    // AVERAGE of no record is zero divided by zero.
    const QString invalid = MessageOf([] { FloatDivide(0.0, 0.0); });
    ASSERT_FALSE(invalid.isEmpty());
    EXPECT_EQ(*ErrorOf(QStringLiteral("AVERAGE([T.v])")), invalid);
}

TEST_F(AggregateTest, CountOverTextCountsRecords)
{
    Compile(QStringLiteral("COUNT([T.v])"));
    Feed({Variant(QStringLiteral("Smith")), Variant(QStringLiteral("Jones")), Variant(QStringLiteral("Brown"))});
    EXPECT_TRUE(Env.Asked.isEmpty());   // COUNT never evaluates its argument
    Env.Fields.remove(QStringLiteral("T.v"));
    EXPECT_EQ(Expr.Evaluate().toDouble(), 3.0);
}

TEST_F(AggregateTest, AggregateArgumentIsSkippedButOtherOperandsEvaluate)
{
    Env.Fields.insert(QStringLiteral("T.k"), Variant(100.0));
    Compile(QStringLiteral("[T.k] + SUM([T.v]) * 2"));
    Feed({Variant(1.0), Variant(2.0)});
    Env.Fields.insert(QStringLiteral("T.v"), Variant(QStringLiteral("not a number")));
    EXPECT_EQ(Expr.Evaluate().toDouble(), 106.0);

    // An aggregate inside a function argument list keeps the other arguments
    // in place.
    Compile(QStringLiteral("IF(COUNT([T.v]) > 1; SUM([T.v]); -1)"));
    Feed({Variant(5.0), Variant(6.0)});
    EXPECT_EQ(Expr.Evaluate().toDouble(), 11.0);
}

TEST_F(AggregateTest, ResetAggregatesStartsAgain)
{
    Compile(QStringLiteral("SUM([T.v]) + MAX([T.v]) * 0 + COUNT([T.v]) * 1000"));
    Feed({Variant(1.0), Variant(2.0)});
    EXPECT_EQ(Expr.Evaluate().toDouble(), 2003.0);
    Expr.ResetAggregates();
    EXPECT_EQ(Expr.Evaluate().toDouble(), 0.0);
    Feed({Variant(-4.0)});
    EXPECT_EQ(Expr.Evaluate().toDouble(), 996.0);
    Compile(QStringLiteral("MAX([T.v])"));
    Feed({Variant(3.0)});
    Expr.ResetAggregates();
    Feed({Variant(-3.0)});
    EXPECT_EQ(Expr.Evaluate().toDouble(), -3.0);   // the first value after a reset is taken
}

TEST_F(AggregateTest, NonAggregateFunctionsIgnoreAccumulate)
{
    Compile(QStringLiteral("ABS(-2) + LEN('abc')"));
    Expr.Accumulate();
    EXPECT_EQ(Expr.Evaluate().toDouble(), 5.0);
}

TEST_F(AggregateTest, AccumulateErrorsPropagate)
{
    Compile(QStringLiteral("SUM([T.missing])"));
    EXPECT_THROW(Expr.Accumulate(), EExprException);
    // An aggregate without its argument is refused already when compiled.
    EXPECT_THROW(Compile(QStringLiteral("SUM()")), EExprException);
}

} // namespace
