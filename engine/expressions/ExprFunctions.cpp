#include "engine/expressions/ExprFunctions.h"

#include "engine/expressions/DateFunctions.h"
#include "engine/expressions/ExprException.h"
#include "engine/base/GeneralUtils.h"
#include "engine/base/StrUtils.h"
#include "engine/expressions/RPNExpr.h"

#include "platform/values/CodePage.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/VariantOps.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

TExtraFunctionsHook ExtraFunctionsHook = nullptr;

namespace C = ExprCategories;

// ---- class descriptions: name, letters, category, parameter help, description ----------

LM_RPN_FUNCTION_CLASS(TIfFunction, "IF", "BAA", C::Logical, "logicaltest; value if true; value if false",
                      "Returns one value if a condition you specify evaluates to TRUE and another value if it "
                      "evaluates to FALSE.")
LM_RPN_FUNCTION_CLASS(TDateFunction, "DATE", "", C::DateTime, "", "Returns current date.")
LM_RPN_FUNCTION_CLASS(TTimeFunction, "TIME", "", C::DateTime, "", "Returns current time.")
LM_RPN_FUNCTION_CLASS(TNowFunction, "NOW", "", C::DateTime, "", "Returns current date and time.")
LM_RPN_FUNCTION_CLASS(TDayFunction, "DAY", "D", C::DateTime, "date", "Extracts day from the given date.")
LM_RPN_FUNCTION_CLASS(TMonthFunction, "MONTH", "D", C::DateTime, "date", "Extracts month from the given date.")
LM_RPN_FUNCTION_CLASS(TYearFunction, "YEAR", "D", C::DateTime, "date", "Extracts year from the given date.")
LM_RPN_FUNCTION_CLASS(TEncodeDateFunction, "ENCODEDATE", "NNN", C::DateTime, "year; month; day",
                      "Returns date encoded from the given year, month and day.")
LM_RPN_FUNCTION_CLASS(TEncodeTimeFunction, "ENCODETIME", "NNN", C::DateTime, "hour; minutes; seconds",
                      "Returns time encoded from the given hour, minutes and seconds.")
LM_RPN_FUNCTION_CLASS(TDayOfWeekFunction, "DAYOFWEEK", "D", C::DateTime, "date",
                      "Returs which day of week is given date.")
LM_RPN_FUNCTION_CLASS(TLastWeekDayFunction, "LASTWEEKDAY", "N", C::DateTime,
                      "week day (0-Monday, 1-Tuesday,...6-Sunday", "Returns date of the last given week day")
LM_RPN_FUNCTION_CLASS(TDaysInMonthFunction, "DAYSINMONTH", "NN", C::DateTime, "year; month",
                      "Returns number of days in the given year and month.")
LM_RPN_FUNCTION_CLASS(TStrToNumFunction, "STRTONUM", "S", C::Convert, "", "Converts string to number.")
LM_RPN_FUNCTION_CLASS(TStrToDateFunction, "STRTODATE", "S", C::Convert, "", "Converts string to date.")
LM_RPN_FUNCTION_CLASS(TStrToTimeFunction, "STRTOTIME", "S", C::Convert, "", "Converts string to time.")
LM_RPN_FUNCTION_CLASS(TNumToStrFunction, "NUMTOSTR", "N", C::Convert, "number", "Converts number to string.")
LM_RPN_FUNCTION_CLASS(TDateToStrFunction, "DATETOSTR", "D", C::Convert, "date", "Converts date to string.")
LM_RPN_FUNCTION_CLASS(TTimeToStrFunction, "TIMETOSTR", "D", C::Convert, "time", "Converts time to string.")
LM_RPN_FUNCTION_CLASS(TFormatFunction, "FORMAT", "SV", C::Convert, "format; value",
                      "Formats given value with given format.")
LM_RPN_FUNCTION_CLASS(TChrFunction, "CHR", "N", C::String, "ascii code", "Returns charecter with given ascii code.")
LM_RPN_FUNCTION_CLASS(TUpperFunction, "UPPER", "S", C::String, "", "Converts given string to upper case.")
LM_RPN_FUNCTION_CLASS(TLowerFunction, "LOWER", "S", C::String, "", "Converts given string to lower case.")
LM_RPN_FUNCTION_CLASS(TCopyFunction, "COPY", "SNN", C::String, "string; index; length",
                      "Returns substring of the given string, starting at index and with given length.")
LM_RPN_FUNCTION_CLASS(TPosFunction, "POS", "SS", C::String, "substring; string",
                      "Returns the position of the given substring in the given string. If not found function "
                      "retuns 0.")
LM_RPN_FUNCTION_CLASS(TStringOfCharFunction, "STRINGOFCHAR", "SN", C::String, "characted; length",
                      "Returns string of the given length with given characters.")
LM_RPN_FUNCTION_CLASS(TTrimFunction, "TRIM", "S", C::String, "", "Trims the given string.")
LM_RPN_FUNCTION_CLASS(TLenFunction, "LEN", "S", C::String, "", "Returns the length of the given string.")
LM_RPN_FUNCTION_CLASS(TIncStringFunction, "INCSTRING", "S", C::String, "", "Increments given string.")
LM_RPN_FUNCTION_CLASS(TReplaceFunction, "REPLACE", "SSS", C::String, "string; old string; new string",
                      "Replaces all occurences of the old string with new string in the given string.")
LM_RPN_FUNCTION_CLASS(TNewLineFunction, "NEWLINE", "", C::String, "", "Inserts new line.")
LM_RPN_FUNCTION_CLASS(TUTF8DecodeFunction, "UTF8DECODE", "S", C::String, "utf-8 string", "Decodes utf-8 string.")
LM_RPN_FUNCTION_CLASS(TAbsFunction, "ABS", "N", C::Math, "", "Returns absolute value for the given number.")
LM_RPN_FUNCTION_CLASS(TDivFunction, "DIV", "NN", C::Math, "dividend; divisor",
                      "Returns the whole number result of dividing the dividend by the divisor.")
LM_RPN_FUNCTION_CLASS(TModFunction, "MOD", "NN", C::Math, "dividend; divisor",
                      "Returns the remainder from dividing the dividend by the divisor.")
LM_RPN_FUNCTION_CLASS(TRoundFunction, "ROUND", "N", C::Math, "", "Round given number to two decimal places.")
LM_RPN_FUNCTION_CLASS(TRandomFunction, "RANDOM", "N", C::Math, "",
                      "Returns random number in the range from 0 to the given number.")
LM_RPN_FUNCTION_CLASS(TSumFunction, "SUM", "N", C::Math, "", "Returns the sum of all given values")
LM_RPN_FUNCTION_CLASS(TMaxFunction, "MAX", "N", C::Math, "", "Returns max value of all the given values.")
LM_RPN_FUNCTION_CLASS(TMinFunction, "MIN", "N", C::Math, "", "Returns min value of all the given values.")
LM_RPN_FUNCTION_CLASS(TAverageFunction, "AVERAGE", "N", C::Math, "", "Returns average of all the given values.")
LM_RPN_FUNCTION_CLASS(TCountFunction, "COUNT", "N", C::Math, "", "Counts given values")
LM_RPN_FUNCTION_CLASS(TEnvVarFunction, "ENVVAR", "S", C::System, "",
                      "Returns the value of the given environment variable name.")

const std::vector<const TRPNFunctionClass*>& StandardFunctionClasses()
{
    static const std::vector<const TRPNFunctionClass*> classes = {
        &TIfFunction::StaticFunctionClass(),          &TDateFunction::StaticFunctionClass(),
        &TTimeFunction::StaticFunctionClass(),        &TNowFunction::StaticFunctionClass(),
        &TDayFunction::StaticFunctionClass(),         &TMonthFunction::StaticFunctionClass(),
        &TYearFunction::StaticFunctionClass(),        &TEncodeDateFunction::StaticFunctionClass(),
        &TEncodeTimeFunction::StaticFunctionClass(),  &TStrToNumFunction::StaticFunctionClass(),
        &TStrToDateFunction::StaticFunctionClass(),   &TStrToTimeFunction::StaticFunctionClass(),
        &TNumToStrFunction::StaticFunctionClass(),    &TDateToStrFunction::StaticFunctionClass(),
        &TTimeToStrFunction::StaticFunctionClass(),   &TChrFunction::StaticFunctionClass(),
        &TUpperFunction::StaticFunctionClass(),       &TLowerFunction::StaticFunctionClass(),
        &TCopyFunction::StaticFunctionClass(),        &TPosFunction::StaticFunctionClass(),
        &TStringOfCharFunction::StaticFunctionClass(), &TTrimFunction::StaticFunctionClass(),
        &TLenFunction::StaticFunctionClass(),         &TIncStringFunction::StaticFunctionClass(),
        &TReplaceFunction::StaticFunctionClass(),     &TAbsFunction::StaticFunctionClass(),
        &TDivFunction::StaticFunctionClass(),         &TModFunction::StaticFunctionClass(),
        &TRoundFunction::StaticFunctionClass(),       &TRandomFunction::StaticFunctionClass(),
        &TFormatFunction::StaticFunctionClass(),      &TNewLineFunction::StaticFunctionClass(),
        &TUTF8DecodeFunction::StaticFunctionClass(),  &TDayOfWeekFunction::StaticFunctionClass(),
        &TLastWeekDayFunction::StaticFunctionClass(), &TDaysInMonthFunction::StaticFunctionClass(),
        &TSumFunction::StaticFunctionClass(),         &TMaxFunction::StaticFunctionClass(),
        &TMinFunction::StaticFunctionClass(),         &TAverageFunction::StaticFunctionClass(),
        &TCountFunction::StaticFunctionClass(),       &TEnvVarFunction::StaticFunctionClass(),
    };
    return classes;
}

void RegisterStandardFunctions(TvxExprEnvironment* environment)
{
    for (const TRPNFunctionClass* cls : StandardFunctionClasses())
        environment->RegisterFunction(*cls);
    if (ExtraFunctionsHook)
        ExtraFunctionsHook(environment);
}

// ---- Logical ------------------------------------------------------------------------------

void TIfFunction::Calculate(Variant& result)
{
    // Both branches were evaluated already; the condition only chooses.
    result = TakeParam(Param(0).rawBool() ? 1 : 2);
}

// ---- Date & Time ------------------------------------------------------------------------

void TDateFunction::Calculate(Variant& result)
{
    result = Variant::fromDate(Date());
}

void TTimeFunction::Calculate(Variant& result)
{
    result = Variant::fromDate(Time());
}

void TNowFunction::Calculate(Variant& result)
{
    result = Variant::fromDate(Now());
}

namespace {
enum class DatePart { Day, Month, Year };

// A date field without a value gives no part either (blank, not an error).
Variant DecodePart(const Variant& date, DatePart part)
{
    if (date.isEmptyOrNull())
        return Variant::null();
    int year = 0, month = 0, day = 0;
    DecodeDate(date.toDateTime(), year, month, day);
    const int value = part == DatePart::Day ? day : part == DatePart::Month ? month : year;
    return Variant::fromInt(VarType::Word, value);
}
} // namespace

// The date functions let a blank date through to a blank result.
#define LM_DATE_OR_NULL_CHECK(Cls)                                                             \
    void Cls::CheckParams()                                                                    \
    {                                                                                          \
        if (ParamCount() == 1 && Param(0).isEmptyOrNull())                                     \
            return;                                                                            \
        TRPNFunction::CheckParams();                                                           \
    }
LM_DATE_OR_NULL_CHECK(TDayFunction)
LM_DATE_OR_NULL_CHECK(TMonthFunction)
LM_DATE_OR_NULL_CHECK(TYearFunction)
LM_DATE_OR_NULL_CHECK(TDayOfWeekFunction)
LM_DATE_OR_NULL_CHECK(TDateToStrFunction)
LM_DATE_OR_NULL_CHECK(TTimeToStrFunction)

void TDayFunction::Calculate(Variant& result)
{
    result = DecodePart(Param(0), DatePart::Day);
}

void TMonthFunction::Calculate(Variant& result)
{
    result = DecodePart(Param(0), DatePart::Month);
}

void TYearFunction::Calculate(Variant& result)
{
    result = DecodePart(Param(0), DatePart::Year);
}

void TEncodeDateFunction::Calculate(Variant& result)
{
    result = Variant::fromDate(EncodeDate(Param(0).toInt(), Param(1).toInt(), Param(2).toInt()));
}

void TEncodeTimeFunction::Calculate(Variant& result)
{
    result = Variant::fromDate(EncodeTime(Param(0).toInt(), Param(1).toInt(), Param(2).toInt(), 0));
}

void TDayOfWeekFunction::Calculate(Variant& result)
{
    if (Param(0).isEmptyOrNull()) {
        result = Variant::null();
        return;
    }
    result = Variant::fromInt(VarType::Byte, WeekdayNumber(Param(0).toDateTime()));
}

void TLastWeekDayFunction::Calculate(Variant& result)
{
    // No weekday number outside 0..6 ever matches, so such an argument is
    // refused instead of searching backwards for ever.
    const int64_t weekday = Param(0).toInt64();
    if (weekday < 0 || weekday > 6)
        throw EExprException(ExprMessages::WeekdayOutOfRange(weekday));
    const TDateTime today = Date();
    const int back = (WeekdayNumber(today) - int(weekday) + 7) % 7;
    result = Variant::fromDate(today - back);
}

void TDaysInMonthFunction::Calculate(Variant& result)
{
    const int year = Param(0).toInt();
    const int64_t month = Param(1).toInt64();
    if (month < 1 || month > 12)
        throw EExprException(ExprMessages::MonthOutOfRange(month));
    result = Variant::fromInt(VarType::Word, DaysInMonth(year, int(month)));
}

// ---- Convert --------------------------------------------------------------------------------

void TStrToNumFunction::Calculate(Variant& result)
{
    result = Variant(StrToNum(Param(0).rawText()));
}

void TStrToDateFunction::Calculate(Variant& result)
{
    result = Variant::fromDate(StrToDate(Param(0).rawText()));
}

void TStrToTimeFunction::Calculate(Variant& result)
{
    result = Variant::fromDate(StrToTime(Param(0).rawText()));
}

void TNumToStrFunction::Calculate(Variant& result)
{
    result = Variant(FloatToStr(Param(0).toDouble()));
}

void TDateToStrFunction::Calculate(Variant& result)
{
    result = Param(0).isEmptyOrNull() ? Variant(QString()) : Variant(DateToStr(Param(0).toDateTime()));
}

void TTimeToStrFunction::Calculate(Variant& result)
{
    result = Param(0).isEmptyOrNull() ? Variant(QString()) : Variant(TimeToStr(Param(0).toDateTime()));
}

void TFormatFunction::Calculate(Variant& result)
{
    const QString& format = Param(0).rawText();
    const Variant& value = Param(1);
    if (value.type() == VarType::Date)
        result = Variant(FormatDateTime(format, value.rawFloat()));
    else if (value.isNumeric())
        result = Variant(FormatFloat(format, value.toDouble()));
    else
        result = value;   // text, boolean, empty and null pass unchanged
}

// ---- String -------------------------------------------------------------------------------

void TChrFunction::Calculate(Variant& result)
{
    const char code = char(Param(0).toInt64() & 0xFF);
    result = Variant(DecodeAnsi(QByteArray(1, code)));
}

namespace {
// Case mapping of 8-bit text: character by character (so the length stays),
// and only to characters the code page has.
QString AnsiCase(const QString& text, bool upper)
{
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c.unicode() < 128) {
            const char16_t u = c.unicode();
            if (upper && u >= 'a' && u <= 'z')
                out[i] = QChar(char16_t(u - 32));
            else if (!upper && u >= 'A' && u <= 'Z')
                out[i] = QChar(char16_t(u + 32));
            continue;
        }
        const QChar mapped = upper ? c.toUpper() : c.toLower();
        if (mapped != c && IsAnsiEncodable(mapped))
            out[i] = mapped;
    }
    return out;
}
} // namespace

void TUpperFunction::Calculate(Variant& result)
{
    result = Variant(AnsiCase(Param(0).rawText(), true));
}

void TLowerFunction::Calculate(Variant& result)
{
    result = Variant(AnsiCase(Param(0).rawText(), false));
}

void TCopyFunction::Calculate(Variant& result)
{
    const QString& text = Param(0).rawText();
    int64_t index = Param(1).toInt64();
    const int64_t length = Param(2).toInt64();
    if (index < 1)
        index = 1;
    if (index > text.size() || length <= 0)
        result = Variant(QString());
    else
        result = Variant(text.mid(qsizetype(index - 1), qsizetype(std::min<int64_t>(length, text.size()))));
}

void TPosFunction::Calculate(Variant& result)
{
    const QString& sub = Param(0).rawText();
    const QString& text = Param(1).rawText();
    result = Variant(sub.isEmpty() ? 0 : int(text.indexOf(sub, 0, Qt::CaseSensitive) + 1));
}

void TStringOfCharFunction::Calculate(Variant& result)
{
    // The longest text one call may build; beyond it the request is refused
    // instead of exhausting memory.
    constexpr int64_t MaxLength = int64_t(1) << 28;
    const QString& text = Param(0).rawText();
    const int64_t count = Param(1).toInt64();
    if (text.isEmpty() || count <= 0) {
        result = Variant(QString());
        return;
    }
    if (count > MaxLength)
        throw EExprException(ExprMessages::TextTooLong(count));
    result = Variant(QString(qsizetype(count), text[0]));
}

void TTrimFunction::Calculate(Variant& result)
{
    const QString& text = Param(0).rawText();
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    result = Variant(text.mid(start, end - start));
}

void TLenFunction::Calculate(Variant& result)
{
    result = Variant(int(Param(0).rawText().size()));
}

void TIncStringFunction::Calculate(Variant& result)
{
    result = Variant(IncString(Param(0).rawText(), QStringLiteral("00001")));
}

void TReplaceFunction::Calculate(Variant& result)
{
    QString text = Param(0).rawText();
    const QString& oldText = Param(1).rawText();
    if (!oldText.isEmpty())
        text.replace(oldText, Param(2).rawText(), Qt::CaseInsensitive);
    result = Variant(text);
}

void TNewLineFunction::Calculate(Variant& result)
{
    result = Variant(QStringLiteral("\r\n"));
}

void TUTF8DecodeFunction::Calculate(Variant& result)
{
    // The bytes of the 8-bit text, read as UTF-8; the result is wide text.
    result = Variant::fromWideString(QString::fromUtf8(EncodeAnsi(Param(0).rawText())));
}

// ---- Math ---------------------------------------------------------------------------------

void TAbsFunction::Calculate(Variant& result)
{
    result = Variant(std::fabs(Param(0).toDouble()));
}

void TDivFunction::Calculate(Variant& result)
{
    result = VarIntDiv(Param(0), Param(1));
}

void TModFunction::Calculate(Variant& result)
{
    result = VarMod(Param(0), Param(1));
}

void TRoundFunction::Calculate(Variant& result)
{
    // The product is rounded as a double (halves to the even neighbour), so
    // 1.005 gives 1 because 1.005 * 100 lies just below 100.5.
    const double hundredfold = VarMul(Param(0), Variant(100)).toDouble();
    result = Variant(std::nearbyint(hundredfold) / 100.0);
}

void TRandomFunction::Calculate(Variant& result)
{
    // The process-wide generator is seeded once; re-seeding on every call
    // from the clock would repeat values within one clock tick.
    const int limit = Param(0).toInt();
    result = Variant(limit <= 0 ? 0 : int(QRandomGenerator::global()->bounded(limit)));
}

// ---- System -------------------------------------------------------------------------------

void TEnvVarFunction::Calculate(Variant& result)
{
    const QString& name = Param(0).rawText();
    result = Variant(name.isEmpty() ? QString() : qEnvironmentVariable(name.toLocal8Bit().constData()));
}

// ---- Aggregates ---------------------------------------------------------------------------

void TSummingAggregate::Accumulate()
{
    Variant argument;
    if (AccumulateArgument(argument))
        FValue = VarAdd(Variant(FValue), argument).toDouble();
}

template <TVarCompareResult Kept>
void TExtremeAggregate<Kept>::Accumulate()
{
    Variant argument;
    if (!AccumulateArgument(argument))
        return;
    if (!FHasValue || VarCompare(argument, Variant(FValue)) == Kept) {
        FValue = argument.toDouble();
        FHasValue = true;
    }
}

template <TVarCompareResult Kept>
void TExtremeAggregate<Kept>::ResetAccumulator()
{
    TAggregateFunction::ResetAccumulator();
    FHasValue = false;
}

template class TExtremeAggregate<TVarCompareResult::GreaterThan>;
template class TExtremeAggregate<TVarCompareResult::LessThan>;

void TAverageFunction::Calculate(Variant& result)
{
    // No records: zero divided by zero, the floating-point error.
    result = Variant(FloatDivide(FValue, double(FCount)));
}

void TCountFunction::Accumulate()
{
    TAggregateFunction::Accumulate();
    FValue += 1;
}
