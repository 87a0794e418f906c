// What the function classes declare about themselves, their registration,
// the extension hook, and the report functions.

#include "ExprTestSupport.h"

#include "engine/expressions/ReportFunctions.h"

#include <vector>

namespace {

// Checks the metadata each function class declares, the registry of an expression environment,
// ExtraFunctionsHook, and the report functions VARVALUE and PAGENUMBER. Each ClassRow lists the
// expected name, parameter type letters, category and descriptions, and ExpectClass compares a
// class against a row. Registry tests register classes into TvxExprEnvironment objects and read
// them back by name or index. The report tests use an environment that also implements
// IExprReportHost, so the report functions can reach variables and page numbers.
struct ClassRow
{
    const char* name;
    // One letter per parameter; the length of this text is the parameter count that ExpectClass
    // expects.
    const char* letters;
    const char* category;
    const char* paramDescription;
    const char* description;
};

// Every standard function, in registration order.
const std::vector<ClassRow> StandardRows = {
    {"IF", "BAA", "Logical", "logicaltest; value if true; value if false",
     "Returns one value if a condition you specify evaluates to TRUE and another value if it evaluates to FALSE."},
    {"DATE", "", "Date & Time", "", "Returns current date."},
    {"TIME", "", "Date & Time", "", "Returns current time."},
    {"NOW", "", "Date & Time", "", "Returns current date and time."},
    {"DAY", "D", "Date & Time", "date", "Extracts day from the given date."},
    {"MONTH", "D", "Date & Time", "date", "Extracts month from the given date."},
    {"YEAR", "D", "Date & Time", "date", "Extracts year from the given date."},
    {"ENCODEDATE", "NNN", "Date & Time", "year; month; day", "Returns date encoded from the given year, month and day."},
    {"ENCODETIME", "NNN", "Date & Time", "hour; minutes; seconds",
     "Returns time encoded from the given hour, minutes and seconds."},
    {"STRTONUM", "S", "Convert", "", "Converts string to number."},
    {"STRTODATE", "S", "Convert", "", "Converts string to date."},
    {"STRTOTIME", "S", "Convert", "", "Converts string to time."},
    {"NUMTOSTR", "N", "Convert", "number", "Converts number to string."},
    {"DATETOSTR", "D", "Convert", "date", "Converts date to string."},
    {"TIMETOSTR", "D", "Convert", "time", "Converts time to string."},
    {"CHR", "N", "String", "ascii code", "Returns charecter with given ascii code."},
    {"UPPER", "S", "String", "", "Converts given string to upper case."},
    {"LOWER", "S", "String", "", "Converts given string to lower case."},
    {"COPY", "SNN", "String", "string; index; length",
     "Returns substring of the given string, starting at index and with given length."},
    {"POS", "SS", "String", "substring; string",
     "Returns the position of the given substring in the given string. If not found function retuns 0."},
    {"STRINGOFCHAR", "SN", "String", "characted; length", "Returns string of the given length with given characters."},
    {"TRIM", "S", "String", "", "Trims the given string."},
    {"LEN", "S", "String", "", "Returns the length of the given string."},
    {"INCSTRING", "S", "String", "", "Increments given string."},
    {"REPLACE", "SSS", "String", "string; old string; new string",
     "Replaces all occurences of the old string with new string in the given string."},
    {"ABS", "N", "Math", "", "Returns absolute value for the given number."},
    {"DIV", "NN", "Math", "dividend; divisor", "Returns the whole number result of dividing the dividend by the divisor."},
    {"MOD", "NN", "Math", "dividend; divisor", "Returns the remainder from dividing the dividend by the divisor."},
    {"ROUND", "N", "Math", "", "Round given number to two decimal places."},
    {"RANDOM", "N", "Math", "", "Returns random number in the range from 0 to the given number."},
    {"FORMAT", "SV", "Convert", "format; value", "Formats given value with given format."},
    {"NEWLINE", "", "String", "", "Inserts new line."},
    {"UTF8DECODE", "S", "String", "utf-8 string", "Decodes utf-8 string."},
    {"DAYOFWEEK", "D", "Date & Time", "date", "Returs which day of week is given date."},
    {"LASTWEEKDAY", "N", "Date & Time", "week day (0-Monday, 1-Tuesday,...6-Sunday",
     "Returns date of the last given week day"},
    {"DAYSINMONTH", "NN", "Date & Time", "year; month", "Returns number of days in the given year and month."},
    {"SUM", "N", "Math", "", "Returns the sum of all given values"},
    {"MAX", "N", "Math", "", "Returns max value of all the given values."},
    {"MIN", "N", "Math", "", "Returns min value of all the given values."},
    {"AVERAGE", "N", "Math", "", "Returns average of all the given values."},
    {"COUNT", "N", "Math", "", "Counts given values"},
    {"ENVVAR", "S", "System", "", "Returns the value of the given environment variable name."},
};

// SCOPED_TRACE puts the row name on every failure, so a mismatch inside the 42-row loop names its
// function.
void ExpectClass(const TRPNFunctionClass& cls, const ClassRow& row)
{
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cls.FunctionName(), QString::fromUtf8(row.name));
    EXPECT_EQ(cls.ParamTypes(), QString::fromUtf8(row.letters));
    // The count is derived from the letters; e.g. "SNN" for COPY gives 3.
    EXPECT_EQ(cls.ParamCount(), int(strlen(row.letters)));
    EXPECT_EQ(cls.Category(), QString::fromUtf8(row.category));
    EXPECT_EQ(cls.ParamDescription(), QString::fromUtf8(row.paramDescription));
    EXPECT_EQ(cls.Description(), QString::fromUtf8(row.description));
}

// Registration order is checked index by index, so adding or moving a standard function means
// changing StandardRows at the same position and both counts.
TEST(FunctionClassesTest, StandardFunctionsAsDeclaredAndInOrder)
{
    const auto& classes = StandardFunctionClasses();
    ASSERT_EQ(classes.size(), 42u);
    ASSERT_EQ(StandardRows.size(), 42u);
    for (size_t i = 0; i < classes.size(); ++i)
        ExpectClass(*classes[i], StandardRows[i]);
}

// Report function classes carry an empty description.
TEST(FunctionClassesTest, ReportFunctionsAsDeclared)
{
    ExpectClass(TVarValueFunction::StaticFunctionClass(), {"VARVALUE", "S", "Report", "variable name", ""});
    ExpectClass(TPageNumberFunction::StaticFunctionClass(), {"PAGENUMBER", "", "Report", "", ""});
}

// CreateFunctionNode finds classes ignoring case and returns a node that reports the upper-case
// name; an unregistered name gives an empty pointer.
TEST(FunctionClassesTest, NodesCarryTheirClassAndAggregatesAreDataBound)
{
    TvxExprEnvironment env;
    RegisterStandardFunctions(&env);
    TvxRPNExpr expr;
    std::unique_ptr<TRPNFunction> node = env.CreateFunctionNode(&expr, QStringLiteral("copy"));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetText(), QStringLiteral("COPY"));
    EXPECT_EQ(node->Kind(), TRPNNodeKind::Function);
    EXPECT_EQ(node->ParamCount(), 3);
    EXPECT_EQ(node->Category(), QStringLiteral("String"));
    EXPECT_FALSE(node->IsDataBound());
    EXPECT_EQ(&node->FunctionClass(), &TCopyFunction::StaticFunctionClass());
    EXPECT_TRUE(env.CreateFunctionNode(&expr, QStringLiteral("Sum"))->IsDataBound());
    EXPECT_FALSE(env.CreateFunctionNode(&expr, QStringLiteral("LOOKUP")));
}

// A class registered under a name already present.
class TOtherAbsFunction : public TRPNFunction
{
    LM_RPN_FUNCTION(TOtherAbsFunction, TRPNFunction)
public:
    // Returns text, so a call would reveal whether this class had replaced the standard ABS.
    void Calculate(Variant& result) override { result = Variant(QStringLiteral("other")); }
};
// Same name as the standard ABS but with different parameter letters.
LM_RPN_FUNCTION_CLASS(TOtherAbsFunction, "ABS", "V", "Math", "", "")

// A function added through the hook.
class TLookupLikeFunction : public TRPNFunction
{
    LM_RPN_FUNCTION(TLookupLikeFunction, TRPNFunction)
public:
    // Joins the raw text of the first argument with the fourth, e.g. 'Customers' and 7 give
    // "Customers7"; the two middle arguments are not read.
    void Calculate(Variant& result) override { result = Variant(Param(0).rawText() + Param(3).toString()); }
};
LM_RPN_FUNCTION_CLASS(TLookupLikeFunction, "LOOKUP", "SSSA", "Database",
                      "lookup table;lookup key field;lookup result field;lookup key value", "")

int HookCalls = 0;
// Set by TestHook to the function count at the moment the hook runs, which shows whether it runs
// after the standard registrations.
int CountWhenHooked = 0;
// Matches the signature that ExtraFunctionsHook takes; it counts its calls and adds LOOKUP to the
// environment it receives.
void TestHook(TvxExprEnvironment* env)
{
    ++HookCalls;
    CountWhenHooked = env->FunctionCount();
    env->RegisterFunction<TLookupLikeFunction>();
}

// Registering a second ABS leaves the count at 42, and FindFunction still returns the standard
// class. Items are kept in ascending name order, so index 0 is ABS and each name is strictly less
// than the next.
TEST(FunctionClassesTest, RegistryIsSortedAndKeepsTheFirstRegistration)
{
    TvxExprEnvironment env;
    RegisterStandardFunctions(&env);
    env.RegisterFunction<TOtherAbsFunction>();
    ASSERT_EQ(env.FunctionCount(), 42);
    EXPECT_EQ(env.FindFunction(QStringLiteral("abs")), &TAbsFunction::StaticFunctionClass());
    for (int i = 1; i < env.FunctionCount(); ++i)
        EXPECT_LT(env.FunctionItem(i - 1).FunctionClass().FunctionName(), env.FunctionItem(i).FunctionClass().FunctionName());
    EXPECT_EQ(env.FunctionItem(0).FunctionClass().FunctionName(), QStringLiteral("ABS"));

    // An environment without registrations knows no function.
    TvxExprEnvironment empty;
    EXPECT_EQ(empty.FunctionCount(), 0);
    EXPECT_FALSE(empty.FindFunction(QStringLiteral("IF")));
}

// The hook is read during RegisterStandardFunctions: set before the call, it runs once, after all
// 42 standard functions, and adds a 43rd. Once it is reset to null, a new registration does not
// call it again, and the global is left clear for other tests.
TEST(FunctionClassesTest, HookRunsAfterTheStandardFunctions)
{
    FormatSettingsScope formats(TFormatSettings::Default());
    HookCalls = 0;
    ExtraFunctionsHook = &TestHook;
    TvxExprEnvironment env;
    RegisterStandardFunctions(&env);
    ExtraFunctionsHook = nullptr;
    EXPECT_EQ(HookCalls, 1);
    EXPECT_EQ(CountWhenHooked, 42);
    EXPECT_EQ(env.FunctionCount(), 43);

    TvxRPNExpr expr;
    expr.SetEnvironment(&env);
    // Four arguments, matching the letters SSSA.
    expr.SetExpression(QStringLiteral("LOOKUP('Customers'; 'ID'; 'Name'; 7)"));
    expr.Compile();
    EXPECT_EQ(expr.Evaluate().toString(), QStringLiteral("Customers7"));

    TvxExprEnvironment plain;
    RegisterStandardFunctions(&plain);
    EXPECT_EQ(HookCalls, 1);
    EXPECT_EQ(plain.FunctionCount(), 42);
}

// A report stand-in: variables, the current page and side pages.
class ReportEnvironment : public FieldEnvironment, public IExprReportHost
{
public:
    // FindReportVariable upper-cases the name before looking it up, so a key stored in any other
    // case is never found.
    QHash<QString, Variant> Variables;   // keys in upper case
    int Page = 1;
    // Side pages per report page; PageNumberCountsReportPages shows that the returned number
    // changes with it.
    int Sides = 1;

    bool FindReportVariable(const QString& name, Variant& value) const override
    {
        auto it = Variables.constFind(name.toUpper());
        if (it == Variables.constEnd())
            return false;
        value = *it;
        return true;
    }
    int CurrentPageNumber() const override { return Page; }
    int SidePages() const override { return Sides; }
};

class ReportFunctionsTest : public ::testing::Test
{
protected:
    FormatSettingsScope Formats{TFormatSettings::Default()};
    ReportEnvironment Env;
    TvxRPNExpr Expr;

    // Standard functions first, then VARVALUE and PAGENUMBER, which gives the count of 44.
    ReportFunctionsTest()
    {
        RegisterStandardFunctions(&Env);
        RegisterReportFunctions(&Env);
        Expr.SetEnvironment(&Env);
    }

    Variant Eval(const QString& text)
    {
        Expr.SetExpression(text);
        Expr.Compile();
        return Expr.Evaluate();
    }
};

TEST_F(ReportFunctionsTest, VarValueReadsTheVariableAtEachEvaluation)
{
    EXPECT_EQ(Env.FunctionCount(), 44);
    Env.Variables.insert(QStringLiteral("TOTAL"), Variant(10));
    // A bare name is fixed when compiled; VARVALUE reads the report each time.
    Expr.SetOnGetVariable([this](TObject*, const QString& name, Variant& value) {
        // Bare names are answered from the same variable table; when the name is missing, value is
        // left as it was.
        Env.FindReportVariable(name, value);
    });
    EXPECT_EQ(Eval(QStringLiteral("VARVALUE('Total') * 100 + Total")).toInt(), 1010);
    Env.Variables.insert(QStringLiteral("TOTAL"), Variant(20));
    // With TOTAL at 10 the text gives 10*100+10 = 1010. After TOTAL becomes 20, evaluating again
    // without compiling gives 20*100+10 = 2010, so only the VARVALUE part changed.
    EXPECT_EQ(Expr.Evaluate().toInt(), 2010);

    // An unknown name raises a message naming the variable as written.
    EXPECT_EQ(lm::test::MessageOf([this] { Eval(QStringLiteral("VARVALUE('Missing')")); }),
              QStringLiteral("Can't find variable with name Missing."));
}

// With Page 5 and one side, PAGENUMBER gives Integer 5. With two sides the same compiled
// expression gives 2, and with zero sides evaluation throws.
TEST_F(ReportFunctionsTest, PageNumberCountsReportPages)
{
    Env.Page = 5;
    const Variant one = Eval(QStringLiteral("PAGENUMBER()"));
    EXPECT_EQ(one.type(), VarType::Integer);
    EXPECT_EQ(one.toInt(), 5);
    Env.Sides = 2;
    EXPECT_EQ(Expr.Evaluate().toInt(), 2);
    Env.Sides = 0;
    EXPECT_THROW(Expr.Evaluate(), Exception);
}

// The environment has the report functions but no report host: PAGENUMBER compiles, yet its
// evaluation raises EExprException with a message naming the function.
TEST(ReportFunctionsOutsideAReport, RaiseAnExpressionError)
{
    FormatSettingsScope formats(TFormatSettings::Default());
    TvxExprEnvironment env;
    RegisterReportFunctions(&env);
    TvxRPNExpr expr;
    expr.SetEnvironment(&env);
    expr.SetExpression(QStringLiteral("PAGENUMBER()"));
    expr.Compile();
    EXPECT_EQ(lm::test::MessageOf<EExprException>([&expr] { expr.Evaluate(); }),
              QStringLiteral("Function PAGENUMBER can only be used in a report."));
}

} // namespace
