// Variant conversions, arithmetic and comparison with the platform's rules.

#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"
#include "tests/platform/values/PinnedSettings.h"
#include "tests/support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using lm::test::MessageOf;

namespace {

Variant wide(const char* s)
{
    return Variant::fromWideString(QString::fromLatin1(s));
}

class VariantRules : public ::testing::Test
{
protected:
    FormatSettingsScope FScope{UsSettings()};
};

} // namespace

TEST_F(VariantRules, ArithmeticKindsAndValues)
{
    const Variant cur15 = Currency::fromScaled(15000);
    const Variant date = Variant::fromDate(EncodeDate(2024, 3, 5));
    const Variant single = Variant::fromFloat(VarType::Single, 0.5);
    using Op = std::function<Variant(const Variant&, const Variant&)>;
    const Op add = VarAdd, sub = VarSub, mul = VarMul, div = VarDiv;
    const struct
    {
        const char* what;
        Op op;
        Variant a, b, expected;
    } cases[] = {
        {"int+int", add, 1, 2, 3},
        {"int overflow widens", add, std::numeric_limits<int>::max(), 1, 2147483648LL},
        {"int+double", add, 1, 0.5, 1.5},
        {"text+int", add, "10", 5, 15.0},
        {"text+text", add, "ab", "cd", "abcd"},
        {"text+wide", add, "ab", wide("cd"), wide("abcd")},
        {"null+int", add, Variant::null(), 1, Variant::null()},
        {"int-null", sub, 1, Variant::null(), Variant::null()},
        {"empty+int", add, Variant(), 5, 5},
        {"empty+text", add, Variant(), "x", "x"},
        {"date+int", add, date, 1, Variant::fromDate(EncodeDate(2024, 3, 6))},
        {"date-text date", sub, date, "3/1/2024", 4.0},
        {"currency+int", add, cur15, 2, Variant(Currency::fromScaled(35000))},
        {"currency*currency", mul, cur15, cur15, Variant(Currency::fromScaled(22500))},
        {"currency+double", add, cur15, 0.25, 1.75},
        {"single+single", add, single, single, Variant::fromFloat(VarType::Single, 1.0)},
        {"bool+int", add, true, 1, 0},   // True is -1
        {"int/int", div, 7, 2, 3.5},
        {"int*int", mul, 100000, 100000, 10000000000LL},
    };
    for (const auto& c : cases) {
        const Variant r = c.op(c.a, c.b);
        EXPECT_EQ(r.type(), c.expected.type()) << c.what;
        EXPECT_TRUE(r == c.expected) << c.what << ": " << r.toString().toStdString();
    }
    EXPECT_EQ(VarIntDiv(7, 2), Variant(3));
    EXPECT_EQ(VarMod(-7, 2), Variant(-1));
    EXPECT_EQ(VarIntDiv(7.5, 2), Variant(4));   // floats round half to even first
    EXPECT_EQ(VarNeg(std::numeric_limits<int>::min()), Variant(2147483648LL));
    EXPECT_EQ(VarNot(true), Variant(false));
    EXPECT_EQ(VarNot(5), Variant(-6));
    EXPECT_EQ(VarAnd(true, false), Variant(false));
    EXPECT_EQ(VarOr(12, 3), Variant(15));
    EXPECT_EQ(VarXor(true, "True"), Variant(false));
    EXPECT_EQ(VarShl(1, 4), Variant(16));
    EXPECT_TRUE(VarAnd(Variant::null(), true).isNull());
    {
        FormatSettingsScope si(SloveneSettings());
        EXPECT_EQ(VarAdd("1,5", 1), Variant(2.5));
    }
}

TEST_F(VariantRules, ArithmeticErrors)
{
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { VarAdd("abc", 1); }),
              "Could not convert variant of type (String) into type (Double)");
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { VarMul(wide("x"), 2); }),
              "Could not convert variant of type (OleStr) into type (Double)");
    EXPECT_EQ(MessageOf<EZeroDivide>([] { VarDiv(1, 0); }), "Floating point division by zero");
    EXPECT_EQ(MessageOf<EInvalidOp>([] { VarDiv(0, 0.0); }), "Invalid floating point operation");
    EXPECT_EQ(MessageOf<EOverflow>([] { VarMul(1e308, 10); }), "Floating point overflow");
    EXPECT_EQ(MessageOf<EDivByZero>([] { VarIntDiv(1, 0); }), "Division by zero");
    EXPECT_EQ(MessageOf<EDivByZero>([] { VarMod(1, Variant()); }), "Division by zero");
    EXPECT_EQ(MessageOf<EVariantOverflowError>([] {
                  VarAdd(Variant::fromInt(VarType::Int64, std::numeric_limits<int64_t>::max()), 1);
              }),
              "Variant overflow");
}

TEST_F(VariantRules, Comparison)
{
    using R = TVarCompareResult;
    const int64_t big = std::numeric_limits<int64_t>::max();
    const struct
    {
        Variant a, b;
        R expected;
    } cases[] = {
        {1, 2, R::LessThan},
        {"a", "B", R::GreaterThan},   // ordinal and case-sensitive
        {"abc", "abc", R::Equal},
        {"a", "A", R::GreaterThan},
        {"a", wide("a"), R::Equal},
        {Variant::null(), Variant::null(), R::Equal},
        {Variant::null(), 1, R::NotEqual},
        {Variant(), Variant::null(), R::NotEqual},
        {"10", 9, R::GreaterThan},    // numeric, not textual
        {Variant(Currency::fromScaled(15000)), 1.5, R::Equal},
        {3, Variant(Currency::fromScaled(30000)), R::Equal},
        {Variant::fromDate(EncodeDate(2024, 3, 5)), "3/5/2024", R::Equal},
        {false, true, R::LessThan},
        {Variant(), 0, R::Equal},
        {Variant(), "", R::Equal},
        {Variant::fromInt(VarType::Int64, big), Variant::fromInt(VarType::Int64, big - 1), R::GreaterThan},
        {Variant(std::numeric_limits<double>::quiet_NaN()), 1.0, R::NotEqual},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(VarCompare(c.a, c.b)), int(c.expected))
            << c.a.toString().toStdString() << " vs " << c.b.toString().toStdString();
    EXPECT_TRUE(VarEquals(Variant::null(), Variant::null()));
    EXPECT_FALSE(VarLessThan(Variant::null(), 1));
    EXPECT_FALSE(VarGreaterOrEqual(Variant::null(), 1));
    EXPECT_TRUE(VarNotEqualTo(Variant::null(), 1));
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { VarCompare("x", 1); }),
              "Could not convert variant of type (String) into type (Double)");
}

TEST_F(VariantRules, Conversions)
{
    EXPECT_EQ(Variant(2.5).toInt(), 2);   // half to even
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant("12").toInt(), 12);
    EXPECT_EQ(Variant(" 2.5").toInt(), 2);
    EXPECT_EQ(Variant(Currency::fromScaled(25000)).toInt64(), 2);
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_EQ(Variant().toDouble(), 0);
    EXPECT_EQ(Variant("1e3").toDouble(), 1000);
    EXPECT_TRUE(Variant("TRUE").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_EQ(Variant("1.23456").toCurrency().scaled, 12346);
    EXPECT_EQ(Variant("3/5/2024 12:00").toDateTime(), EncodeDate(2024, 3, 5) + 0.5);

    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant(1.0 / 3).toString(), "0.333333333333333");
    EXPECT_EQ(Variant::fromFloat(VarType::Single, 0.1).toString(), "0.1");
    EXPECT_EQ(Variant(Currency::fromScaled(15000)).toString(), "1.5");
    EXPECT_EQ(Variant::fromDate(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)).toString(), "3/5/2024 2:07:09 PM");
    EXPECT_EQ(Variant::fromDate(EncodeTime(14, 7, 9, 0)).toString(), "2:07:09 PM");
    EXPECT_EQ(Variant::fromDate(0).toString(), "12/30/1899");
    EXPECT_EQ(Variant::fromInt(VarType::LongWord, 4000000000LL).toString(), "4000000000");
    EXPECT_EQ(Variant::null().toString(), "");
    EXPECT_EQ(VarToStrDef(Variant::null(), "-"), "-");

    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Variant("abc").toInt(); }),
              "Could not convert variant of type (String) into type (Integer)");
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Variant::null().toInt(); }),
              "Could not convert variant of type (Null) into type (Integer)");
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Variant("yes").toBool(); }),
              "Could not convert variant of type (String) into type (Boolean)");
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Variant("soon").toDateTime(); }),
              "Could not convert variant of type (String) into type (Date)");
    EXPECT_EQ(MessageOf<EVariantOverflowError>([] { Variant(3e9).toInt(); }), "Variant overflow");

    EXPECT_EQ(VarAsType("42", VarType::Byte), Variant::fromInt(VarType::Byte, 42));
    EXPECT_THROW(VarAsType(300, VarType::Byte), EVariantOverflowError);
    EXPECT_EQ(VarAsType(1.5, VarType::String), Variant("1.5"));
    EXPECT_EQ(VarAsType(1.5, VarType::OleStr), wide("1.5"));
    EXPECT_TRUE(VarAsType(7, VarType::Null).isNull());
    EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { VarAsType(Variant::null(), VarType::Integer); }),
              "Could not convert variant of type (Null) into type (Integer)");
    EXPECT_EQ(VarTypeName(VarType::SmallInt), "Smallint");
    EXPECT_EQ(VarTypeName(VarType::OleStr), "OleStr");
}
