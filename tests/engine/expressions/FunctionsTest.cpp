// The standard functions: results and result kinds, argument checks, and
// the guarded edge cases.

#include "ExprTestSupport.h"

#include "engine/expressions/DateFunctions.h"
#include "engine/base/GeneralUtils.h"
#include "engine/base/StrUtils.h"

#include "platform/values/CodePage.h"

namespace {

class FunctionsTest : public ExprTest
{
};

struct ValueCase
{
    QString text;
    Variant expected;
};

void ExpectValues(FunctionsTest* t, std::initializer_list<ValueCase> cases,
                  const std::function<Variant(const QString&)>& eval)
{
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Variant got;
        try {
            got = eval(c.text);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
            continue;
        }
        EXPECT_EQ(got.type(), c.expected.type()) << VarToStr(got);
        EXPECT_TRUE(got == c.expected) << VarToStr(got) << " <> " << VarToStr(c.expected);
    }
}

TEST_F(FunctionsTest, ResultsAndKinds)
{
    const TDateTime sunday = EncodeDate(2024, 3, 17);
    const TDateTime monday = EncodeDate(2024, 3, 18);
    ExpectValues(this,
                 {
                     // Logical
                     {"IF(TRUE; 'a'; 'b')", Variant(QStringLiteral("a"))},
                     {"IF(1 > 2; 'a'; 2)", Variant(2.0)},
                     // Date & Time
                     {"DAY(ENCODEDATE(2024; 3; 17))", Variant::fromInt(VarType::Word, 17)},
                     {"MONTH(ENCODEDATE(2024; 3; 17))", Variant::fromInt(VarType::Word, 3)},
                     {"YEAR(ENCODEDATE(2024; 3; 17))", Variant::fromInt(VarType::Word, 2024)},
                     {"DAY(40000)", Variant::fromInt(VarType::Word, 6)},   // 6 July 2009
                     {"ENCODEDATE(2024; 3; 17)", Variant::fromDate(sunday)},
                     {"ENCODETIME(12; 30; 15)", Variant::fromDate(EncodeTime(12, 30, 15, 0))},
                     {"DAYOFWEEK(ENCODEDATE(2024; 3; 17))", Variant::fromInt(VarType::Byte, 6)},
                     {"DAYOFWEEK(ENCODEDATE(2024; 3; 18))", Variant::fromInt(VarType::Byte, 0)},
                     {"DAYSINMONTH(2000; 2)", Variant::fromInt(VarType::Word, 29)},
                     {"DAYSINMONTH(1900; 2)", Variant::fromInt(VarType::Word, 28)},
                     {"DAYSINMONTH(2023; 12)", Variant::fromInt(VarType::Word, 31)},
                     // Convert
                     {"STRTONUM('1,234.5')", Variant(1234.5)},
                     {"STRTODATE('3/18/2024')", Variant::fromDate(monday)},
                     {"STRTOTIME('12:30:15')", Variant::fromDate(EncodeTime(12, 30, 15, 0))},
                     {"NUMTOSTR(1/3)", Variant(QStringLiteral("0.333333333333333"))},
                     {"NUMTOSTR(LEN('ab'))", Variant(QStringLiteral("2"))},
                     {"DATETOSTR(ENCODEDATE(2024; 3; 18))", Variant(DateToStr(monday))},
                     {"TIMETOSTR(ENCODETIME(13; 5; 0))", Variant(TimeToStr(EncodeTime(13, 5, 0, 0)))},
                     {"FORMAT('0.00'; 3.14159)", Variant(QStringLiteral("3.14"))},
                     {"FORMAT('0.00'; LEN('abc'))", Variant(QStringLiteral("3.00"))},
                     {"FORMAT('0.00'; 'abc')", Variant(QStringLiteral("abc"))},
                     {"FORMAT('0.00'; TRUE)", Variant(true)},
                     {"FORMAT('dd.mm.yyyy'; ENCODEDATE(2024; 3; 8))", Variant(QStringLiteral("08.03.2024"))},
                     // String
                     {"CHR(65)", Variant(QStringLiteral("A"))},
                     {"CHR(321)", Variant(QStringLiteral("A"))},   // the low 8 bits
                     {"UPPER('abc xyz')", Variant(QStringLiteral("ABC XYZ"))},
                     {"LOWER('ABC Xyz')", Variant(QStringLiteral("abc xyz"))},
                     {"COPY('abc'; 0; 2)", Variant(QStringLiteral("ab"))},
                     {"COPY('abc'; 2; 5)", Variant(QStringLiteral("bc"))},
                     {"COPY('abc'; 5; 1)", Variant(QString())},
                     {"COPY('abc'; 1; 0)", Variant(QString())},
                     {"POS('b'; 'abcb')", Variant(2)},
                     {"POS('B'; 'abc')", Variant(0)},
                     {"POS(''; 'abc')", Variant(0)},
                     {"STRINGOFCHAR('xy'; 3)", Variant(QStringLiteral("xxx"))},
                     {"STRINGOFCHAR(''; 3)", Variant(QString())},
                     {"STRINGOFCHAR('x'; 0)", Variant(QString())},
                     {"STRINGOFCHAR('x'; -2)", Variant(QString())},
                     {"TRIM('  a b ' + CHR(9) + CHR(0))", Variant(QStringLiteral("a b"))},
                     {"LEN('abcd')", Variant(4)},
                     {"INCSTRING('INV-A9')", Variant(QStringLiteral("INV-B0"))},
                     {"INCSTRING('')", Variant(QStringLiteral("00001"))},
                     {"REPLACE('aXbx'; 'x'; '-')", Variant(QStringLiteral("a-b-"))},
                     {"REPLACE('abc'; ''; '-')", Variant(QStringLiteral("abc"))},
                     {"NEWLINE()", Variant(QStringLiteral("\r\n"))},
                     // Math
                     {"ABS(-2.5)", Variant(2.5)},
                     {"ABS(LEN('abc'))", Variant(3.0)},
                     {"ROUND(0.125)", Variant(0.12)},
                     {"ROUND(0.375)", Variant(0.38)},
                     {"ROUND(1.005)", Variant(1.0)},
                     {"ROUND(2.345)", Variant(2.35)},
                     {"ROUND(LEN('abc'))", Variant(3.0)},
                     {"RANDOM(0)", Variant(0)},
                     {"RANDOM(1)", Variant(0)},
                 },
                 [this](const QString& text) { return Eval(text); });

    // DIV and MOD follow the variant integer rules.
    EXPECT_TRUE(VarEquals(Eval(QStringLiteral("DIV(7; 2)")), VarIntDiv(Variant(7.0), Variant(2.0))));
    EXPECT_EQ(Eval(QStringLiteral("DIV(7; 2)")).toInt(), 3);
    EXPECT_EQ(Eval(QStringLiteral("MOD(7; 2)")).toInt(), 1);
    const QString divZero = MessageOf([] { VarIntDiv(Variant(1.0), Variant(0.0)); });
    ASSERT_FALSE(divZero.isEmpty());
    EXPECT_EQ(*ErrorOf(QStringLiteral("DIV(1; 0)")), divZero);
    EXPECT_EQ(*ErrorOf(QStringLiteral("MOD(1; 0)")), MessageOf([] { VarMod(Variant(1.0), Variant(0.0)); }));
}

TEST_F(FunctionsTest, CurrentDateAndTime)
{
    const TDateTime before = Now();
    const Variant now = Eval(QStringLiteral("NOW()"));
    const TDateTime after = Now();
    EXPECT_EQ(now.type(), VarType::Date);
    EXPECT_GE(now.rawFloat(), before);
    EXPECT_LE(now.rawFloat(), after);

    const Variant date = Eval(QStringLiteral("DATE()"));
    EXPECT_EQ(date.type(), VarType::Date);
    EXPECT_EQ(date.rawFloat(), std::floor(date.rawFloat()));
    const Variant time = Eval(QStringLiteral("Time()"));
    EXPECT_EQ(time.type(), VarType::Date);
    EXPECT_LT(time.rawFloat(), 1.0);

    const TDateTime today = Date();
    const int todayNumber = WeekdayNumber(today);
    EXPECT_EQ(Eval(QStringLiteral("LASTWEEKDAY(%1)").arg(todayNumber)).rawFloat(), today);
    for (int weekday = 0; weekday < 7; ++weekday) {
        const Variant last = Eval(QStringLiteral("LASTWEEKDAY(%1)").arg(weekday));
        EXPECT_EQ(last.type(), VarType::Date);
        EXPECT_EQ(WeekdayNumber(last.rawFloat()), weekday);
        EXPECT_LE(last.rawFloat(), today);
        EXPECT_GT(last.rawFloat(), today - 7);
    }
}

TEST_F(FunctionsTest, RandomStaysInRange)
{
    Compile(QStringLiteral("RANDOM(10)"));
    bool seen[10] = {};
    for (int i = 0; i < 500; ++i) {
        const Variant v = Expr.Evaluate();
        ASSERT_EQ(v.type(), VarType::Integer);
        ASSERT_GE(v.toInt(), 0);
        ASSERT_LT(v.toInt(), 10);
        seen[v.toInt()] = true;
    }
    int distinct = 0;
    for (bool s : seen)
        distinct += s ? 1 : 0;
    EXPECT_GT(distinct, 5);   // not stuck on one value within a clock tick
}

TEST_F(FunctionsTest, EnvironmentVariable)
{
    qputenv("LM_EXPR_TEST_VALUE", "hello");
    qunsetenv("LM_EXPR_TEST_UNSET");
    EXPECT_TRUE(Eval(QStringLiteral("ENVVAR('LM_EXPR_TEST_VALUE')")) == Variant(QStringLiteral("hello")));
    EXPECT_TRUE(Eval(QStringLiteral("ENVVAR('LM_EXPR_TEST_UNSET')")) == Variant(QString()));
    EXPECT_TRUE(Eval(QStringLiteral("ENVVAR('')")) == Variant(QString()));
}

TEST_F(FunctionsTest, Utf8DecodeGivesWideTextThatStringLettersRefuse)
{
    // The 8-bit text holds the bytes C3 A9, the UTF-8 form of e-acute.
    Env.Fields.insert(QStringLiteral("T.raw"), Variant(DecodeAnsi(QByteArray("\xC3\xA9"))));
    const Variant decoded = Eval(QStringLiteral("UTF8DECODE([T.raw])"));
    EXPECT_EQ(decoded.type(), VarType::OleStr);
    EXPECT_EQ(decoded.rawText(), QString::fromUtf8("\xC3\xA9"));

    EXPECT_EQ(*ErrorOf(QStringLiteral("UPPER(UTF8DECODE('x'))")),
              QStringLiteral("Parameter 1 should be of type String. Value of parameter is x."));
    // "+" joins wide text like any text.
    EXPECT_TRUE(Eval(QStringLiteral("'a' + UTF8DECODE('b')")) == Variant(QStringLiteral("ab")));
}

TEST_F(FunctionsTest, UpperAndLowerKeepTheLengthAndTheCodePage)
{
    // Sharp s has no one-letter capital; upper case leaves it alone.
    Env.Fields.insert(QStringLiteral("T.s"), Variant(QString::fromUtf8("stra\xC3\x9F" "e \xC4\x8D")));
    EXPECT_EQ(Eval(QStringLiteral("UPPER([T.s])")).rawText(), QString::fromUtf8("STRA\xC3\x9F" "E \xC4\x8C"));
    EXPECT_EQ(Eval(QStringLiteral("LOWER(UPPER([T.s]))")).rawText(), QString::fromUtf8("stra\xC3\x9F" "e \xC4\x8D"));
}

TEST_F(FunctionsTest, ArgumentLettersRefuseOtherKinds)
{
    Env.Fields.insert(QStringLiteral("T.int"), Variant(5));
    Env.Fields.insert(QStringLiteral("T.null"), Variant::null());
    const Variant date = Variant::fromDate(EncodeDate(2024, 1, 2));
    Env.Fields.insert(QStringLiteral("T.date"), date);
    const QString prefix = QStringLiteral("Parameter 1 should be of type Number. Value of parameter is ");
    const struct {
        QString text;
        QString message;
    } cases[] = {
        {"DAY([T.int])", "Parameter 1 should be of type DateTime. Value of parameter is 5."},
        {"IF(1; 2; 3)", "Parameter 1 should be of type Boolean. Value of parameter is 1."},
        {"ABS('x')", "Parameter 1 should be of type Number. Value of parameter is x."},
        {"ABS(TRUE)", prefix + VarToStr(Variant(true)) + "."},
        {"ABS([T.date])", prefix + VarToStr(date) + "."},   // a date is no N argument
        {"LEN(5)", "Parameter 1 should be of type String. Value of parameter is 5."},
        {"LEN([T.null])", "Parameter 1 should be of type String. Value of parameter is ."},
        {"COPY('abc'; 1; 'x')", "Parameter 3 should be of type Number. Value of parameter is x."},
        {"ENCODEDATE(2024; '1'; 1)", "Parameter 2 should be of type Number. Value of parameter is 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QString> error = ErrorOf(c.text);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.message);
    }
}

TEST_F(FunctionsTest, GuardedEdges)
{
    EXPECT_EQ(*ErrorOf(QStringLiteral("LASTWEEKDAY(7)")),
              QStringLiteral("Week day 7 is not between 0 (Monday) and 6 (Sunday)."));
    EXPECT_EQ(*ErrorOf(QStringLiteral("LASTWEEKDAY(-1)")),
              QStringLiteral("Week day -1 is not between 0 (Monday) and 6 (Sunday)."));
    EXPECT_EQ(*ErrorOf(QStringLiteral("DAYSINMONTH(2024; 13)")), QStringLiteral("Month 13 is not between 1 and 12."));
    EXPECT_EQ(*ErrorOf(QStringLiteral("DAYSINMONTH(2024; 0)")), QStringLiteral("Month 0 is not between 1 and 12."));
    Compile(QStringLiteral("LASTWEEKDAY(9)"));
    EXPECT_THROW(Expr.Evaluate(), EExprException);
    EXPECT_EQ(*ErrorOf(QStringLiteral("STRINGOFCHAR('x'; 1000000000)")),
              QStringLiteral("Text of 1000000000 characters is too long."));
}

TEST_F(FunctionsTest, ConversionFailuresPassUnchanged)
{
    const QString date = MessageOf([] { StrToDate(QStringLiteral("no date")); });
    ASSERT_FALSE(date.isEmpty());
    EXPECT_EQ(*ErrorOf(QStringLiteral("STRTODATE('no date')")), date);
    const QString encode = MessageOf([] { EncodeDate(2024, 2, 30); });
    ASSERT_FALSE(encode.isEmpty());
    EXPECT_EQ(*ErrorOf(QStringLiteral("ENCODEDATE(2024; 2; 30)")), encode);
    EXPECT_EQ(*ErrorOf(QStringLiteral("STRTONUM('1.234.567')")), QStringLiteral("Invalid number 1.234.567."));
}

TEST_F(FunctionsTest, StrToNumTakesTheRightmostSeparatorAsDecimalMark)
{
    TFormatSettings comma = TFormatSettings::Default();
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    FormatSettingsScope scope(comma);
    EXPECT_EQ(StrToNum(QStringLiteral("1.234,56")), 1234.56);
    EXPECT_EQ(StrToNum(QStringLiteral("1,234.56")), 1234.56);
    EXPECT_EQ(StrToNum(QStringLiteral("12")), 12.0);
    EXPECT_EQ(MessageOf([] { StrToNum(QStringLiteral("1.234.567")); }),
              QStringLiteral("Invalid number 1.234.567."));
    EXPECT_EQ(MessageOf([] { StrToNum(QStringLiteral("abc")); }),
              QStringLiteral("Invalid number abc."));
}

TEST_F(FunctionsTest, IncStringCarries)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"A9", "B0"}, {"99", "100"}, {"Z", "ZA"}, {"zz", "zaa"}, {"INV-", "INW-"},
                 {"-", "A-"}, {"a8", "a9"}, {"0", "1"}, {"Az9", "Ba0"}};
    for (const auto& c : cases)
        EXPECT_EQ(IncString(QString::fromLatin1(c.in), QStringLiteral("00001")),
                  QString::fromLatin1(c.out))
            << c.in;
    EXPECT_EQ(IncString(QString(), QStringLiteral("00001")), QStringLiteral("00001"));
}

TEST(DateFunctionsTest, DaysInMonthAndWeekdayNumber)
{
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DaysInMonth(2023, m), days[m - 1]) << m;
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_THROW(DaysInMonth(2024, 0), ERangeError);
    EXPECT_THROW(DaysInMonth(2024, 13), ERangeError);

    EXPECT_EQ(WeekdayNumber(0.0), 5);                          // 30 December 1899, a Saturday
    EXPECT_EQ(WeekdayNumber(1.75), 6);                         // Sunday evening
    EXPECT_EQ(WeekdayNumber(EncodeDate(2024, 3, 18)), 0);      // Monday
    EXPECT_EQ(WeekdayNumber(EncodeDate(2024, 3, 17) + 0.5), 6);
    EXPECT_EQ(WeekdayNumber(-1.0), 4);                         // Friday before day 0
    EXPECT_EQ(WeekdayNumber(-1.25), 4);                        // its time is 6:00
    EXPECT_EQ(WeekdayNumber(EncodeDate(1800, 1, 1)), 2);       // a Wednesday
}

} // namespace

// A date field without a value (a NULL column) gives a blank, not an error
// text in the report.
TEST_F(FunctionsTest, DateFunctionsOfANullDateAreBlank)
{
    Env.Fields.insert(QStringLiteral("T.d"), Variant::null());
    for (const char* text : {"YEAR([T.d])", "MONTH([T.d])", "DAY([T.d])", "DAYOFWEEK([T.d])"}) {
        SCOPED_TRACE(text);
        Variant got;
        ASSERT_NO_THROW(got = Eval(QString::fromLatin1(text)));
        EXPECT_TRUE(got.isNull());
    }
    for (const char* text : {"DATETOSTR([T.d])", "TIMETOSTR([T.d])"}) {
        SCOPED_TRACE(text);
        Variant got;
        ASSERT_NO_THROW(got = Eval(QString::fromLatin1(text)));
        EXPECT_EQ(got.toString(), QString());
    }
    Env.Fields.insert(QStringLiteral("T.d"), Variant::fromDate(EncodeDate(2024, 3, 17)));
    EXPECT_EQ(Eval(QStringLiteral("YEAR([T.d])")).toInt(), 2024);
}
