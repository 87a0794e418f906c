#pragma once
// The process-wide locale formats (the platform's format settings) and the
// number and date-time conversions that use them. Taken from the system
// locale at start-up; tests pin them with SetFormatSettings.

#include "platform/values/Variant.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:mm AMPM");
    QString LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("$");
    int CurrencyFormat = 0;    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;     // the platform's 16 negative currency layouts
    int CurrencyDecimals = 2;
    int FirstDayOfWeek = 1;    // 1 Monday ... 7 Sunday (ISO numbering)
    // Two-digit years read by StrToDate fall in the 100 years that start this
    // many years before the current year (0: the current century).
    int TwoDigitYearCenturyWindow = 50;
    QStringList ShortMonthNames;   // 12 entries
    QStringList LongMonthNames;
    QStringList ShortDayNames;     // 7 entries, Sunday first
    QStringList LongDayNames;

    // English names and US-style defaults (the values above).
    static TFormatSettings Default();
    // Taken from a Qt locale (numbers, date order and separators, names).
    static TFormatSettings FromLocale(const class QLocale& locale);
};

// The process-wide settings. Reading is thread-safe; writing happens at
// start-up or in tests.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
void InitFormatSettingsFromSystem();

// Keeps settings for the life of a scope (tests).
class FormatSettingsScope
{
public:
    explicit FormatSettingsScope(const TFormatSettings& settings);
    ~FormatSettingsScope();

private:
    TFormatSettings FSaved;
};

// ---- numbers -------------------------------------------------------------------
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);
int StrToInt(const QString& s);                       // EConvertError "'%s' is not a valid integer value"
int64_t StrToInt64(const QString& s);
int StrToIntDef(const QString& s, int def);
int64_t StrToInt64Def(const QString& s, int64_t def);
bool TryStrToInt(const QString& s, int& value);
bool TryStrToInt64(const QString& s, int64_t& value);
// General float text with 15 significant digits (1/3 -> "0.333333333333333").
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& fs);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& fs);
QString CurrToStr(Currency value);
QString CurrToStr(Currency value, const TFormatSettings& fs);
QString CurrToStrF(Currency value, TFloatFormat format, int digits);
QString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs);
// Format strings "#,##0.00", "0.###E+00", sections split by ";".
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs);
QString FormatCurr(const QString& format, Currency value);
QString FormatCurr(const QString& format, Currency value, const TFormatSettings& fs);
double StrToFloat(const QString& s);                  // EConvertError "'%s' is not a valid floating point value"
double StrToFloat(const QString& s, const TFormatSettings& fs);
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& value);
bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& fs);
Currency StrToCurr(const QString& s);
Currency StrToCurr(const QString& s, const TFormatSettings& fs);
Currency StrToCurrDef(const QString& s, Currency def);
bool TryStrToCurr(const QString& s, Currency& value);
bool TryStrToCurr(const QString& s, Currency& value, const TFormatSettings& fs);
// Boolean texts: BoolToStr gives "-1"/"0", or "True"/"False" with useBoolStrs;
// StrToBool accepts "True"/"False" (any case) and numbers (non-zero is True).
QString BoolToStr(bool value, bool useBoolStrs = false);
bool StrToBool(const QString& s);   // EConvertError "'%s' is not a valid boolean value"
bool TryStrToBool(const QString& s, bool& value);

// Rounding to nearest with ties to even (the platform's Round).
int64_t RoundHalfEven(double value);

// Checked floating-point results: raise EZeroDivide "Floating point division
// by zero", EInvalidOp "Invalid floating point operation" or EOverflow
// "Floating point overflow" instead of leaving NaN or infinity behind.
double CheckedFloat(double value);
double FloatDivide(double a, double b);
// Float equality within epsilon; 0 picks one relative to the smaller
// magnitude (1e-12 of it, at least 1e-12).
bool SameValue(double a, double b, double epsilon = 0);
bool IsZero(double a, double epsilon = 0);   // epsilon 0: 1e-12
// Integer division and modulus that raise EDivByZero "Division by zero".
int64_t IntDivide(int64_t a, int64_t b);
int64_t IntModulo(int64_t a, int64_t b);
// The platform's Trunc and Round of a float to an integer: EInvalidOp when
// the value is NaN, infinite or out of the 64-bit range.
int64_t TruncToInt64(double value);

// ---- dates and times -----------------------------------------------------------
// TDateTime: days since 30 December 1899; the time of day is the fraction.
TDateTime EncodeDate(int year, int month, int day);   // EConvertError "Invalid argument to date encode"
TDateTime EncodeTime(int hour, int min, int sec, int msec);   // "Invalid argument to time encode"
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
// Date and time together; a time that rounds up to midnight carries into the
// next day, so the two halves always agree.
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
// A date and a time of day joined; right for dates before 1899 too.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
int DayOfWeek(TDateTime value);   // 1 Sunday ... 7 Saturday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
TDateTime IncMonth(TDateTime value, int months);
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Pins the moment Now, Date and Time answer for the life of a scope (tests
// of what depends on today).
class FixedNowScope
{
public:
    explicit FixedNowScope(TDateTime now);
    ~FixedNowScope();
    FixedNowScope(const FixedNowScope&) = delete;
    FixedNowScope& operator=(const FixedNowScope&) = delete;

private:
    double FSaved;
};
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime& value);
TDateTime QDateToDateTime(const QDate& value);

// Format with d, dd, ddd, dddd, ddddd, dddddd, m, mm, mmm, mmmm, yy, yyyy,
// h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, c, "/" and ":" (the
// locale separators), quoted literals.
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs);
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);   // the time only when it is not midnight
QString DateToStr(TDateTime value, const TFormatSettings& fs);
QString TimeToStr(TDateTime value, const TFormatSettings& fs);
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs);
// Parse with the short date format's order and the locale separators.
// EConvertError "'%s' is not a valid date" / "time" / "date and time".
TDateTime StrToDate(const QString& s);
TDateTime StrToTime(const QString& s);
TDateTime StrToDateTime(const QString& s);
TDateTime StrToDateDef(const QString& s, TDateTime def);
TDateTime StrToTimeDef(const QString& s, TDateTime def);
TDateTime StrToDateTimeDef(const QString& s, TDateTime def);
bool TryStrToDate(const QString& s, TDateTime& value);
bool TryStrToTime(const QString& s, TDateTime& value);
bool TryStrToDateTime(const QString& s, TDateTime& value);
TDateTime StrToDate(const QString& s, const TFormatSettings& fs);
TDateTime StrToTime(const QString& s, const TFormatSettings& fs);
TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs);
bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs);

// ---- Format ----------------------------------------------------------------------
// The platform's Format: %[index:][-][width][.precision]type with the types
// d u e f g n m p s x; index, width and precision may be "*". d u x p take
// integer kinds, e f g n m floats (Single, Double, Currency, Date), s text.
// Raises EConvertError "Format '%s' invalid or incompatible with argument"
// on a mismatch and "No argument for format '%s'" when arguments run out.
QString Format(const QString& format, const std::vector<Variant>& args);
QString Format(const QString& format, const std::vector<Variant>& args, const TFormatSettings& fs);
