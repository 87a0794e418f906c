// The standard libraries scripts expect: system and string routines, math,
// date and time, exceptions, the classes TObject..TStringList and the
// graphics classes with their constants. Every conversion and format goes
// through the value layer, so scripts and report expressions agree.

#include "platform/script/ScriptCompilerState.h"

#include "platform/classes/Alignment.h"
#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/graphics/Graphics.h"
#include "platform/ini/WriteGate.h"
#include "platform/values/DateUtils.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/TextUtils.h"

#include <QRandomGenerator>

#include <cmath>

using namespace lm::script;

namespace {

using Call = TScriptCall;

int I32(const Call& c, int i)
{
    return int(c.ArgInt(i));
}

void AddFunctions(TScriptCompiler& c)
{
    auto F = [&](const char* decl, TScriptNative fn) { c.AddFunction(QString::fromLatin1(decl), std::move(fn)); };

    // ---- strings ----
    F("function Copy(const S: String; Index, Count: Integer): String;",
      [](Call& c) { c.SetResult(Copy(c.ArgString(0), I32(c, 1), I32(c, 2))); });
    F("function Pos(const SubStr, S: String): Integer;", [](Call& c) { c.SetResult(Pos(c.ArgString(0), c.ArgString(1))); });
    F("function PosEx(const SubStr, S: String; Offset: Integer = 1): Integer;",
      [](Call& c) { c.SetResult(PosEx(c.ArgString(0), c.ArgString(1), I32(c, 2))); });
    F("function UpperCase(const S: String): String;", [](Call& c) { c.SetResult(UpperCase(c.ArgString(0))); });
    F("function LowerCase(const S: String): String;", [](Call& c) { c.SetResult(LowerCase(c.ArgString(0))); });
    F("function AnsiUpperCase(const S: String): String;", [](Call& c) { c.SetResult(AnsiUpperCase(c.ArgString(0))); });
    F("function AnsiLowerCase(const S: String): String;", [](Call& c) { c.SetResult(AnsiLowerCase(c.ArgString(0))); });
    F("function UpCase(C: Char): Char;", [](Call& c) {
        const QString s = c.ArgString(0);
        c.SetResult(UpperCase(s));
    });
    F("function Trim(const S: String): String;", [](Call& c) { c.SetResult(Trim(c.ArgString(0))); });
    F("function TrimLeft(const S: String): String;", [](Call& c) { c.SetResult(TrimLeft(c.ArgString(0))); });
    F("function TrimRight(const S: String): String;", [](Call& c) { c.SetResult(TrimRight(c.ArgString(0))); });
    F("function QuotedStr(const S: String): String;", [](Call& c) { c.SetResult(QuotedStr(c.ArgString(0))); });
    F("function CompareStr(const S1, S2: String): Integer;", [](Call& c) { c.SetResult(CompareStr(c.ArgString(0), c.ArgString(1))); });
    F("function CompareText(const S1, S2: String): Integer;", [](Call& c) { c.SetResult(CompareText(c.ArgString(0), c.ArgString(1))); });
    F("function SameText(const S1, S2: String): Boolean;", [](Call& c) { c.SetResult(SameText(c.ArgString(0), c.ArgString(1))); });
    F("function AnsiCompareStr(const S1, S2: String): Integer;", [](Call& c) { c.SetResult(AnsiCompareStr(c.ArgString(0), c.ArgString(1))); });
    F("function AnsiCompareText(const S1, S2: String): Integer;", [](Call& c) { c.SetResult(AnsiCompareText(c.ArgString(0), c.ArgString(1))); });
    F("function AnsiSameText(const S1, S2: String): Boolean;", [](Call& c) { c.SetResult(AnsiSameText(c.ArgString(0), c.ArgString(1))); });
    F("function StringReplace(const S, OldPattern, NewPattern: String; Flags: TReplaceFlags): String;", [](Call& c) {
        c.SetResult(StringReplace(c.ArgString(0), c.ArgString(1), c.ArgString(2), int(c.ArgInt(3))));
    });
    F("function StringOfChar(C: Char; Count: Integer): String;", [](Call& c) {
        const QString ch = c.ArgString(0);
        const int n = I32(c, 1);
        CheckStringLength(std::max(n, 0));
        c.SetResult(StringOfChar(ch.isEmpty() ? QChar() : ch.at(0), n));
    });
    F("function DupeString(const S: String; Count: Integer): String;", [](Call& c) {
        const QString s = c.ArgString(0);
        const int n = I32(c, 1);
        CheckStringLength(qsizetype(std::max(n, 0)) * s.size());
        c.SetResult(DupeString(s, n));
    });
    F("function ReverseString(const S: String): String;", [](Call& c) { c.SetResult(ReverseString(c.ArgString(0))); });
    F("function LeftStr(const S: String; Count: Integer): String;", [](Call& c) { c.SetResult(LeftStr(c.ArgString(0), I32(c, 1))); });
    F("function RightStr(const S: String; Count: Integer): String;", [](Call& c) { c.SetResult(RightStr(c.ArgString(0), I32(c, 1))); });
    F("function MidStr(const S: String; Start, Count: Integer): String;",
      [](Call& c) { c.SetResult(MidStr(c.ArgString(0), I32(c, 1), I32(c, 2))); });
    F("function LastDelimiter(const Delimiters, S: String): Integer;",
      [](Call& c) { c.SetResult(LastDelimiter(c.ArgString(0), c.ArgString(1))); });
    F("function AnsiPos(const SubStr, S: String): Integer;", [](Call& c) { c.SetResult(Pos(c.ArgString(0), c.ArgString(1))); });
    F("function AnsiContainsText(const AText, ASubText: String): Boolean;",
      [](Call& c) { c.SetResult(AnsiContainsText(c.ArgString(0), c.ArgString(1))); });
    F("function AnsiStartsText(const ASubText, AText: String): Boolean;",
      [](Call& c) { c.SetResult(AnsiStartsText(c.ArgString(0), c.ArgString(1))); });
    F("function AnsiEndsText(const ASubText, AText: String): Boolean;",
      [](Call& c) { c.SetResult(AnsiEndsText(c.ArgString(0), c.ArgString(1))); });
    F("function IsValidIdent(const Ident: String): Boolean;", [](Call& c) { c.SetResult(IsValidIdent(c.ArgString(0))); });

    // ---- conversions ----
    F("function IntToStr(Value: Int64): String;", [](Call& c) { c.SetResult(IntToStr(c.ArgInt(0))); });
    F("function IntToHex(Value: Int64; Digits: Integer): String;", [](Call& c) { c.SetResult(IntToHex(c.ArgInt(0), I32(c, 1))); });
    F("function StrToInt(const S: String): Integer;", [](Call& c) { c.SetResult(StrToInt(c.ArgString(0))); });
    F("function StrToInt64(const S: String): Int64;", [](Call& c) { c.SetResult((long long)StrToInt64(c.ArgString(0))); });
    F("function StrToIntDef(const S: String; Default: Integer): Integer;",
      [](Call& c) { c.SetResult(StrToIntDef(c.ArgString(0), I32(c, 1))); });
    F("function TryStrToInt(const S: String; out Value: Integer): Boolean;", [](Call& c) {
        int v = 0;
        const bool ok = TryStrToInt(c.ArgString(0), v);
        c.SetArg(1, v);
        c.SetResult(ok);
    });
    F("function FloatToStr(Value: Extended): String;", [](Call& c) { c.SetResult(FloatToStr(c.ArgFloat(0))); });
    F("function FloatToStrF(Value: Extended; Format: TFloatFormat; Precision, Digits: Integer): String;", [](Call& c) {
        c.SetResult(FloatToStrF(c.ArgFloat(0), TFloatFormat(c.ArgInt(1)), I32(c, 2), I32(c, 3)));
    });
    F("function StrToFloat(const S: String): Extended;", [](Call& c) { c.SetResult(StrToFloat(c.ArgString(0))); });
    F("function StrToFloatDef(const S: String; Default: Extended): Extended;",
      [](Call& c) { c.SetResult(StrToFloatDef(c.ArgString(0), c.ArgFloat(1))); });
    F("function TryStrToFloat(const S: String; out Value: Extended): Boolean;", [](Call& c) {
        double v = 0;
        const bool ok = TryStrToFloat(c.ArgString(0), v);
        c.SetArg(1, v);
        c.SetResult(ok);
    });
    F("function FormatFloat(const Format: String; Value: Extended): String;",
      [](Call& c) { c.SetResult(FormatFloat(c.ArgString(0), c.ArgFloat(1))); });
    F("function Format(const Format: String; const Args: array of const): String;",
      [](Call& c) { c.SetResult(Format(c.ArgString(0), c.ArgArray(1))); });
    F("function CurrToStr(Value: Currency): String;", [](Call& c) { c.SetResult(CurrToStr(Currency::fromDouble(c.ArgFloat(0)))); });
    F("function StrToCurr(const S: String): Currency;", [](Call& c) { c.SetResult(StrToCurr(c.ArgString(0))); });
    F("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): String;", [](Call& c) {
        const bool b = c.ArgBool(0);
        c.SetResult(c.ArgBool(1) ? QString::fromLatin1(b ? "True" : "False") : QString::fromLatin1(b ? "-1" : "0"));
    });
    F("function StrToBool(const S: String): Boolean;", [](Call& c) { c.SetResult(Variant(c.ArgString(0)).toBool()); });
    F("function VarToStr(const V: Variant): String;", [](Call& c) { c.SetResult(VarToStr(c.Arg(0))); });
    F("function VarToStrDef(const V: Variant; const ADefault: String): String;", [](Call& c) {
        const Variant v = c.Arg(0);
        c.SetResult(v.isEmptyOrNull() ? c.ArgString(1) : VarToStr(v));
    });
    F("function VarAsType(const V: Variant; AVarType: Integer): Variant;",
      [](Call& c) { c.SetResult(VarAsType(c.Arg(0), VarType(c.ArgInt(1)))); });

    // ---- math ----
    F("function Trunc(X: Extended): Int64;", [](Call& c) {
        const double v = c.ArgFloat(0);
        if (!(std::fabs(v) < 9.2e18))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        c.SetResult((long long)std::trunc(v));
    });
    F("function Round(X: Extended): Int64;", [](Call& c) {
        const double v = c.ArgFloat(0);
        if (!(std::fabs(v) < 9.2e18))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        c.SetResult((long long)RoundHalfEven(v));
    });
    F("function Int(X: Extended): Extended;", [](Call& c) { c.SetResult(std::trunc(c.ArgFloat(0))); });
    F("function Frac(X: Extended): Extended;", [](Call& c) {
        const double v = c.ArgFloat(0);
        c.SetResult(v - std::trunc(v));
    });
    F("function Ceil(X: Extended): Integer;", [](Call& c) { c.SetResult(int(std::ceil(c.ArgFloat(0)))); });
    F("function Floor(X: Extended): Integer;", [](Call& c) { c.SetResult(int(std::floor(c.ArgFloat(0)))); });
    F("function Sqrt(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::sqrt(c.ArgFloat(0)))); });
    F("function Exp(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::exp(c.ArgFloat(0)))); });
    F("function Ln(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::log(c.ArgFloat(0)))); });
    F("function Log10(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::log10(c.ArgFloat(0)))); });
    F("function Power(Base, Exponent: Extended): Extended;",
      [](Call& c) { c.SetResult(CheckFloat(std::pow(c.ArgFloat(0), c.ArgFloat(1)))); });
    F("function IntPower(Base: Extended; Exponent: Integer): Extended;",
      [](Call& c) { c.SetResult(CheckFloat(std::pow(c.ArgFloat(0), double(c.ArgInt(1))))); });
    F("function Sin(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::sin(c.ArgFloat(0)))); });
    F("function Cos(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::cos(c.ArgFloat(0)))); });
    F("function Tan(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::tan(c.ArgFloat(0)))); });
    F("function ArcTan(X: Extended): Extended;", [](Call& c) { c.SetResult(std::atan(c.ArgFloat(0))); });
    F("function ArcSin(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::asin(c.ArgFloat(0)))); });
    F("function ArcCos(X: Extended): Extended;", [](Call& c) { c.SetResult(CheckFloat(std::acos(c.ArgFloat(0)))); });
    F("function Pi: Extended;", [](Call& c) { c.SetResult(M_PI); });
    F("function RoundTo(Value: Extended; Digits: Integer): Extended;", [](Call& c) {
        const double f = std::pow(10.0, -double(c.ArgInt(1)));
        c.SetResult(CheckFloat(double(RoundHalfEven(c.ArgFloat(0) / f)) * f));
    });
    F("function Random(Range: Integer): Integer;", [](Call& c) {
        const int r = I32(c, 0);
        c.SetResult(r > 0 ? int(QRandomGenerator::global()->bounded(r)) : 0);
    });
    F("procedure Randomize;", [](Call&) {});

    // ---- date and time ----
    F("function Now: TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(Now())); });
    F("function Date: TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(Date())); });
    F("function Time: TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(Time())); });
    F("function Today: TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(Today())); });
    F("function EncodeDate(Year, Month, Day: Word): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(EncodeDate(I32(c, 0), I32(c, 1), I32(c, 2)))); });
    F("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(EncodeTime(I32(c, 0), I32(c, 1), I32(c, 2), I32(c, 3)))); });
    F("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);", [](Call& c) {
        int y = 0, m = 0, d = 0;
        DecodeDate(c.ArgFloat(0), y, m, d);
        c.SetArg(1, y);
        c.SetArg(2, m);
        c.SetArg(3, d);
    });
    F("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);", [](Call& c) {
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(c.ArgFloat(0), h, m, s, ms);
        c.SetArg(1, h);
        c.SetArg(2, m);
        c.SetArg(3, s);
        c.SetArg(4, ms);
    });
    F("function TryEncodeDate(Year, Month, Day: Word; out Date: TDateTime): Boolean;", [](Call& c) {
        TDateTime v = 0;
        const bool ok = TryEncodeDate(I32(c, 0), I32(c, 1), I32(c, 2), v);
        c.SetArg(3, Variant::fromDate(v));
        c.SetResult(ok);
    });
    F("function FormatDateTime(const Format: String; DateTime: TDateTime): String;",
      [](Call& c) { c.SetResult(FormatDateTime(c.ArgString(0), c.ArgFloat(1))); });
    F("function DateToStr(const DateTime: TDateTime): String;", [](Call& c) { c.SetResult(DateToStr(c.ArgFloat(0))); });
    F("function TimeToStr(const DateTime: TDateTime): String;", [](Call& c) { c.SetResult(TimeToStr(c.ArgFloat(0))); });
    F("function DateTimeToStr(const DateTime: TDateTime): String;", [](Call& c) { c.SetResult(DateTimeToStr(c.ArgFloat(0))); });
    F("function StrToDate(const S: String): TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(StrToDate(c.ArgString(0)))); });
    F("function StrToTime(const S: String): TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(StrToTime(c.ArgString(0)))); });
    F("function StrToDateTime(const S: String): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(StrToDateTime(c.ArgString(0)))); });
    F("function DayOfWeek(const DateTime: TDateTime): Integer;", [](Call& c) { c.SetResult(DayOfWeek(c.ArgFloat(0))); });
    F("function DayOfTheWeek(const AValue: TDateTime): Integer;", [](Call& c) { c.SetResult(DayOfTheWeek(c.ArgFloat(0))); });
    F("function IncMonth(const DateTime: TDateTime; NumberOfMonths: Integer = 1): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(IncMonth(c.ArgFloat(0), I32(c, 1)))); });
    F("function IncDay(const AValue: TDateTime; ANumberOfDays: Integer = 1): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(IncDay(c.ArgFloat(0), I32(c, 1)))); });
    F("function IncYear(const AValue: TDateTime; ANumberOfYears: Integer = 1): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(IncYear(c.ArgFloat(0), I32(c, 1)))); });
    F("function IncWeek(const AValue: TDateTime; ANumberOfWeeks: Integer = 1): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(IncWeek(c.ArgFloat(0), I32(c, 1)))); });
    F("function IsLeapYear(Year: Word): Boolean;", [](Call& c) { c.SetResult(IsLeapYear(I32(c, 0))); });
    F("function DaysInAMonth(const AYear, AMonth: Word): Word;", [](Call& c) { c.SetResult(DaysInAMonth(I32(c, 0), I32(c, 1))); });
    F("function DaysInMonth(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(DaysInMonth(c.ArgFloat(0))); });
    F("function YearOf(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(YearOf(c.ArgFloat(0))); });
    F("function MonthOf(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(MonthOf(c.ArgFloat(0))); });
    F("function DayOf(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(DayOf(c.ArgFloat(0))); });
    F("function HourOf(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(HourOf(c.ArgFloat(0))); });
    F("function MinuteOf(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(MinuteOf(c.ArgFloat(0))); });
    F("function SecondOf(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(SecondOf(c.ArgFloat(0))); });
    F("function WeekOf(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(WeekOf(c.ArgFloat(0))); });
    F("function DayOfTheYear(const AValue: TDateTime): Word;", [](Call& c) { c.SetResult(DayOfTheYear(c.ArgFloat(0))); });
    F("function DaysBetween(const ANow, AThen: TDateTime): Integer;",
      [](Call& c) { c.SetResult(int(DaysBetween(c.ArgFloat(0), c.ArgFloat(1)))); });
    F("function MonthsBetween(const ANow, AThen: TDateTime): Integer;",
      [](Call& c) { c.SetResult(int(MonthsBetween(c.ArgFloat(0), c.ArgFloat(1)))); });
    F("function YearsBetween(const ANow, AThen: TDateTime): Integer;",
      [](Call& c) { c.SetResult(int(YearsBetween(c.ArgFloat(0), c.ArgFloat(1)))); });
    F("function StartOfTheMonth(const AValue: TDateTime): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(StartOfTheMonth(c.ArgFloat(0)))); });
    F("function EndOfTheMonth(const AValue: TDateTime): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(EndOfTheMonth(c.ArgFloat(0)))); });
    F("function StartOfTheYear(const AValue: TDateTime): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(StartOfTheYear(c.ArgFloat(0)))); });
    F("function EndOfTheYear(const AValue: TDateTime): TDateTime;",
      [](Call& c) { c.SetResult(Variant::fromDate(EndOfTheYear(c.ArgFloat(0)))); });
    F("function DateOf(const AValue: TDateTime): TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(DateOf(c.ArgFloat(0)))); });
    F("function TimeOf(const AValue: TDateTime): TDateTime;", [](Call& c) { c.SetResult(Variant::fromDate(TimeOf(c.ArgFloat(0)))); });
}

QString ClassNameOf(TObject* o)
{
    if (auto* e = dynamic_cast<TScriptException*>(o))
        return e->ExceptionClass();
    return o->ClassName();
}

void AddClasses(TScriptCompiler& c)
{
    CompilerState& st = c.State();
    TScriptClass* obj = st.TObjectClass;
    obj->AddMethod(QStringLiteral("function ClassName: String;"), [](Call& c) { c.SetResult(ClassNameOf(c.Self())); });
    obj->AddMethod(QStringLiteral("function InheritsFrom(const AClassName: String): Boolean;"), [](Call& c) {
        TObject* o = c.Self();
        if (auto* e = dynamic_cast<TScriptException*>(o)) {
            const auto& prog = c.Exec().Program();
            TScriptClass* k = prog.FindClass(e->ExceptionClass());
            TScriptClass* target = prog.FindClass(c.ArgString(0));
            c.SetResult(k && target && k->InheritsFrom(target));
            return;
        }
        c.SetResult(o->ClassType().InheritsFrom(c.ArgString(0)));
    });

    // Exceptions.
    TScriptClass* exc = c.AddClass(QStringLiteral("TObject"), QStringLiteral("Exception"));
    st.Prog->ExceptionClass = exc;
    auto create = [](Call& c) {
        c.SetResultObject(c.Exec().Machine().MakeException(c.ConstructedClass()->Name(), c.ArgString(0)));
    };
    exc->AddMethod(QStringLiteral("constructor Create(const Msg: String);"), create);
    exc->AddMethod(QStringLiteral("constructor CreateFmt(const Msg: String; const Args: array of const);"), [](Call& c) {
        c.SetResultObject(c.Exec().Machine().MakeException(c.ConstructedClass()->Name(), Format(c.ArgString(0), c.ArgArray(1))));
    });
    exc->AddProperty(
        QStringLiteral("Message"), QStringLiteral("String"), false,
        [](Call& c) {
            auto* e = dynamic_cast<TScriptException*>(c.Self());
            c.SetResult(e ? e->Message() : QString());
        },
        [](Call& c) {
            if (auto* e = dynamic_cast<TScriptException*>(c.Self()))
                e->SetMessage(c.ArgString(0));
        });
    static const char* const tree[][2] = {
        {"Exception", "EAbort"}, {"Exception", "EConvertError"}, {"Exception", "EVariantError"},
        {"EVariantError", "EVariantTypeCastError"}, {"Exception", "EMathError"}, {"EMathError", "EZeroDivide"},
        {"EMathError", "EInvalidOp"}, {"EMathError", "EOverflow"}, {"Exception", "EIntError"},
        {"EIntError", "EDivByZero"}, {"EIntError", "ERangeError"}, {"EIntError", "EIntOverflow"},
        {"Exception", "EListError"}, {"Exception", "EStringListError"}, {"Exception", "EComponentError"},
        {"Exception", "EPropertyError"}, {"Exception", "EPropertyConvertError"}, {"Exception", "EInOutError"},
        {"Exception", "EOutOfMemory"}, {"Exception", "EInvalidOperation"}, {"Exception", "EInvalidPointer"},
        {"Exception", "EInvalidCast"}, {"Exception", "ENotImplemented"}, {"Exception", "EDatabaseError"},
        {"Exception", "EPrinter"}, {"Exception", "EOSError"}, {"Exception", "EInvalidGraphic"},
        {"Exception", "EFilerError"}, {"EFilerError", "EReadError"}, {"EFilerError", "EWriteError"},
        {"EFilerError", "EClassNotFound"}, {"Exception", "EStackOverflow"},
    };
    for (const auto& e : tree)
        c.AddClass(QString::fromLatin1(e[0]), QString::fromLatin1(e[1]));

    // Persistents and components.
    TScriptClass* pers = c.AddClass(QStringLiteral("TObject"), QStringLiteral("TPersistent"));
    pers->AddMethod(QStringLiteral("procedure Assign(Source: TPersistent);"), [](Call& c) {
        auto* self = dynamic_cast<TPersistent*>(c.Self());
        if (self)
            self->Assign(dynamic_cast<TPersistent*>(c.ArgObject(0)));
    });
    TScriptClass* comp = c.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TComponent"));
    comp->AddMethod(QStringLiteral("function FindComponent(const AName: String): TComponent;"), [](Call& c) {
        auto* self = dynamic_cast<TComponent*>(c.Self());
        c.SetResultObject(self ? self->FindComponent(c.ArgString(0)) : nullptr);
    });
    comp->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"), true, [](Call& c) {
        auto* self = dynamic_cast<TComponent*>(c.Self());
        c.SetResultObject(self ? self->Owner() : nullptr);
    });
    comp->AddProperty(QStringLiteral("ComponentCount"), QStringLiteral("Integer"), true, [](Call& c) {
        auto* self = dynamic_cast<TComponent*>(c.Self());
        c.SetResult(self ? self->ComponentCount() : 0);
    });
    comp->AddProperty(QStringLiteral("Components"), QStringLiteral("TComponent Integer"), true, [](Call& c) {
        auto* self = dynamic_cast<TComponent*>(c.Self());
        const int i = int(c.ArgInt(0));
        if (!self || i < 0 || i >= self->ComponentCount())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        c.SetResultObject(self->Components(i));
    });

    // String lists.
    c.AddType(QStringLiteral("TDuplicates"), QStringLiteral("(dupIgnore, dupAccept, dupError)"));
    TScriptClass* strs = c.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TStrings"));
    auto S = [](Call& c) -> TStrings& {
        auto* s = ObjectCast<TStrings>(c.Self());
        if (!s)
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        return *s;
    };
    strs->AddMethod(QStringLiteral("function Add(const S: String): Integer;"), [S](Call& c) { c.SetResult(S(c).Add(c.ArgString(0))); });
    strs->AddMethod(QStringLiteral("function AddObject(const S: String; AObject: TObject): Integer;"),
                    [S](Call& c) { c.SetResult(S(c).AddObject(c.ArgString(0), c.ArgObject(1))); });
    strs->AddMethod(QStringLiteral("procedure Append(const S: String);"), [S](Call& c) { S(c).Append(c.ArgString(0)); });
    strs->AddMethod(QStringLiteral("procedure AddStrings(Strings: TStrings);"), [S](Call& c) {
        if (auto* o = dynamic_cast<TStrings*>(c.ArgObject(0)))
            S(c).AddStrings(*o);
    });
    strs->AddMethod(QStringLiteral("procedure Insert(Index: Integer; const S: String);"),
                    [S](Call& c) { S(c).Insert(int(c.ArgInt(0)), c.ArgString(1)); });
    strs->AddMethod(QStringLiteral("procedure Delete(Index: Integer);"), [S](Call& c) { S(c).Delete(int(c.ArgInt(0))); });
    strs->AddMethod(QStringLiteral("procedure Clear;"), [S](Call& c) { S(c).Clear(); });
    strs->AddMethod(QStringLiteral("function IndexOf(const S: String): Integer;"), [S](Call& c) { c.SetResult(S(c).IndexOf(c.ArgString(0))); });
    strs->AddMethod(QStringLiteral("function IndexOfName(const Name: String): Integer;"),
                    [S](Call& c) { c.SetResult(S(c).IndexOfName(c.ArgString(0))); });
    strs->AddMethod(QStringLiteral("function IndexOfObject(AObject: TObject): Integer;"),
                    [S](Call& c) { c.SetResult(S(c).IndexOfObject(c.ArgObject(0))); });
    strs->AddMethod(QStringLiteral("procedure Exchange(Index1, Index2: Integer);"),
                    [S](Call& c) { S(c).Exchange(int(c.ArgInt(0)), int(c.ArgInt(1))); });
    strs->AddMethod(QStringLiteral("procedure Move(CurIndex, NewIndex: Integer);"),
                    [S](Call& c) { S(c).Move(int(c.ArgInt(0)), int(c.ArgInt(1))); });
    strs->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: String);"), [S](Call& c) { S(c).LoadFromFile(c.ArgString(0)); });
    strs->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String);"), [S](Call& c) {
        writegate::CheckScriptWrite(c.ArgString(0));
        S(c).SaveToFile(c.ArgString(0));
    });
    strs->AddMethod(QStringLiteral("procedure BeginUpdate;"), [S](Call& c) { S(c).BeginUpdate(); });
    strs->AddMethod(QStringLiteral("procedure EndUpdate;"), [S](Call& c) { S(c).EndUpdate(); });
    strs->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), true, [S](Call& c) { c.SetResult(S(c).Count()); });
    strs->AddProperty(
        QStringLiteral("Text"), QStringLiteral("String"), false, [S](Call& c) { c.SetResult(S(c).Text()); },
        [S](Call& c) { S(c).SetText(c.ArgString(0)); });
    strs->AddProperty(
        QStringLiteral("CommaText"), QStringLiteral("String"), false, [S](Call& c) { c.SetResult(S(c).CommaText()); },
        [S](Call& c) { S(c).SetCommaText(c.ArgString(0)); });
    strs->AddProperty(
        QStringLiteral("DelimitedText"), QStringLiteral("String"), false, [S](Call& c) { c.SetResult(S(c).DelimitedText()); },
        [S](Call& c) { S(c).SetDelimitedText(c.ArgString(0)); });
    strs->AddProperty(
        QStringLiteral("Delimiter"), QStringLiteral("Char"), false, [S](Call& c) { c.SetResult(QString(S(c).Delimiter())); },
        [S](Call& c) {
            const QString d = c.ArgString(0);
            S(c).SetDelimiter(d.isEmpty() ? QChar() : d.at(0));
        });
    strs->AddProperty(
        QStringLiteral("QuoteChar"), QStringLiteral("Char"), false, [S](Call& c) { c.SetResult(QString(S(c).QuoteChar())); },
        [S](Call& c) {
            const QString d = c.ArgString(0);
            S(c).SetQuoteChar(d.isEmpty() ? QChar() : d.at(0));
        });
    strs->AddProperty(
        QStringLiteral("StrictDelimiter"), QStringLiteral("Boolean"), false, [S](Call& c) { c.SetResult(S(c).StrictDelimiter()); },
        [S](Call& c) { S(c).SetStrictDelimiter(c.ArgBool(0)); });
    auto checkIndex = [](TStrings& s, int i) {
        if (i < 0 || i >= s.Count())
            throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    };
    strs->AddProperty(
        QStringLiteral("Strings"), QStringLiteral("String Integer"), false,
        [S, checkIndex](Call& c) {
            TStrings& s = S(c);
            checkIndex(s, int(c.ArgInt(0)));
            c.SetResult(s.Get(int(c.ArgInt(0))));
        },
        [S, checkIndex](Call& c) {
            TStrings& s = S(c);
            checkIndex(s, int(c.ArgInt(0)));
            s.Put(int(c.ArgInt(0)), c.ArgString(1));
        });
    strs->SetDefaultProperty(QStringLiteral("Strings"));
    strs->AddProperty(
        QStringLiteral("Objects"), QStringLiteral("TObject Integer"), false,
        [S, checkIndex](Call& c) {
            TStrings& s = S(c);
            checkIndex(s, int(c.ArgInt(0)));
            c.SetResultObject(s.GetObject(int(c.ArgInt(0))));
        },
        [S, checkIndex](Call& c) {
            TStrings& s = S(c);
            checkIndex(s, int(c.ArgInt(0)));
            s.PutObject(int(c.ArgInt(0)), c.ArgObject(1));
        });
    strs->AddProperty(QStringLiteral("Names"), QStringLiteral("String Integer"), true, [S, checkIndex](Call& c) {
        TStrings& s = S(c);
        checkIndex(s, int(c.ArgInt(0)));
        c.SetResult(s.Names(int(c.ArgInt(0))));
    });
    strs->AddProperty(QStringLiteral("ValueFromIndex"), QStringLiteral("String Integer"), true, [S, checkIndex](Call& c) {
        TStrings& s = S(c);
        checkIndex(s, int(c.ArgInt(0)));
        c.SetResult(s.ValueFromIndex(int(c.ArgInt(0))));
    });
    strs->AddProperty(
        QStringLiteral("Values"), QStringLiteral("String String"), false, [S](Call& c) { c.SetResult(S(c).Values(c.ArgString(0))); },
        [S](Call& c) { S(c).SetValues(c.ArgString(0), c.ArgString(1)); });

    TScriptClass* list = c.AddClass(QStringLiteral("TStrings"), QStringLiteral("TStringList"));
    list->AddMethod(QStringLiteral("constructor Create;"), [](Call& c) { c.SetResultObject(new TStringList()); });
    auto L = [](Call& c) -> TStringList& {
        auto* s = dynamic_cast<TStringList*>(c.Self());
        if (!s)
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        return *s;
    };
    list->AddMethod(QStringLiteral("procedure Sort;"), [L](Call& c) { L(c).Sort(); });
    list->AddMethod(QStringLiteral("function Find(const S: String; var Index: Integer): Boolean;"), [L](Call& c) {
        int index = 0;
        const bool found = L(c).Find(c.ArgString(0), index);
        c.SetArg(1, index);
        c.SetResult(found);
    });
    list->AddProperty(
        QStringLiteral("Sorted"), QStringLiteral("Boolean"), false, [L](Call& c) { c.SetResult(L(c).Sorted()); },
        [L](Call& c) { L(c).SetSorted(c.ArgBool(0)); });
    list->AddProperty(
        QStringLiteral("CaseSensitive"), QStringLiteral("Boolean"), false, [L](Call& c) { c.SetResult(L(c).CaseSensitive()); },
        [L](Call& c) { L(c).SetCaseSensitive(c.ArgBool(0)); });
    list->AddProperty(
        QStringLiteral("Duplicates"), QStringLiteral("TDuplicates"), false, [L](Call& c) { c.SetResult(int(L(c).Duplicates())); },
        [L](Call& c) { L(c).SetDuplicates(TDuplicates(c.ArgInt(0))); });
}

void AddGraphics(TScriptCompiler& c)
{
    RegisterGraphicsTypes();
    // Enumerations of the component model (font styles, pen and brush styles...).
    for (const EnumInfo* e : RegisteredEnumTypes()) {
        if (e->IsBoolean() || c.State().FindTypeName(e->TypeName()))
            continue;
        c.AddType(e->TypeName(), QLatin1Char('(') + e->Names().join(QLatin1String(", ")) + QLatin1Char(')'));
    }
    if (!c.State().FindTypeName(QStringLiteral("TAlignment")))
        c.AddType(QStringLiteral("TAlignment"), QStringLiteral("(taLeftJustify, taRightJustify, taCenter)"));
    if (!c.State().FindTypeName(QStringLiteral("TFontStyle")))
        c.AddType(QStringLiteral("TFontStyle"), QStringLiteral("(fsBold, fsItalic, fsUnderline, fsStrikeOut)"));
    c.AddType(QStringLiteral("TFontStyles"), QStringLiteral("set of TFontStyle"));
    c.AddType(QStringLiteral("TColor"), QStringLiteral("Integer"));
    if (const auto* colours = IdentMapOf(QStringLiteral("TColor")))
        for (const auto& e : *colours)
            c.AddConstant(e.name, QStringLiteral("TColor"), Variant((long long)e.value));
    if (const auto* charsets = IdentMapOf(QStringLiteral("TFontCharset")))
        for (const auto& e : *charsets)
            c.AddConstant(e.name, QStringLiteral("Integer"), Variant((long long)e.value));
    c.AddFunction(QStringLiteral("function RGB(R, G, B: Byte): TColor;"),
                  [](Call& c) { c.SetResult(int(RGBToColor(int(c.ArgInt(0)), int(c.ArgInt(1)), int(c.ArgInt(2))))); });
    c.AddFunction(QStringLiteral("function ColorToRGB(Color: TColor): Integer;"),
                  [](Call& c) { c.SetResult((long long)ColorToRGB(TColor(c.ArgInt(0)))); });

    CompilerState& st = c.State();
    st.DeclareClass(QStringLiteral("TPersistent"), QStringLiteral("TGraphicsObject"), &TGraphicsObject::StaticClassInfo());
    for (const ClassInfo* info : {&TFont::StaticClassInfo(), &TPen::StaticClassInfo(), &TBrush::StaticClassInfo()}) {
        TScriptClass* k = st.DeclareClass(QStringLiteral("TGraphicsObject"), info->Name(), info);
        k->AddMethod(QStringLiteral("constructor Create;"), [info](Call& c) { c.SetResultObject(info->Create(nullptr)); });
    }
    TScriptClass* graphic = c.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TGraphic"));
    graphic->AddProperty(QStringLiteral("Width"), QStringLiteral("Integer"));
    graphic->AddProperty(QStringLiteral("Height"), QStringLiteral("Integer"));
    graphic->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: String);"));
    graphic->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String);"));
    c.AddClass(QStringLiteral("TGraphic"), QStringLiteral("TBitmap"));
    TScriptClass* pic = st.DeclareClass(QStringLiteral("TGraphicsObject"), QStringLiteral("TPicture"), &TPicture::StaticClassInfo());
    auto P = [](Call& c) -> TPicture& {
        auto* p = dynamic_cast<TPicture*>(c.Self());
        if (!p)
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        return *p;
    };
    pic->AddMethod(QStringLiteral("constructor Create;"), [](Call& c) { c.SetResultObject(new TPicture()); });
    pic->AddMethod(QStringLiteral("procedure LoadFromFile(const FileName: String);"), [P](Call& c) { P(c).LoadFromFile(c.ArgString(0)); });
    pic->AddMethod(QStringLiteral("procedure SaveToFile(const FileName: String);"), [P](Call& c) {
        writegate::CheckScriptWrite(c.ArgString(0));
        P(c).SaveToFile(c.ArgString(0));
    });
    pic->AddMethod(QStringLiteral("procedure Clear;"), [P](Call& c) { P(c).Clear(); });
    pic->AddProperty(QStringLiteral("Width"), QStringLiteral("Integer"), true, [P](Call& c) { c.SetResult(P(c).Width()); });
    pic->AddProperty(QStringLiteral("Height"), QStringLiteral("Integer"), true, [P](Call& c) { c.SetResult(P(c).Height()); });

    // The canvas is drawn by its host; the host binds these members.
    TScriptClass* canvas = c.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TCanvas"));
    canvas->AddProperty(QStringLiteral("Font"), QStringLiteral("TFont"));
    canvas->AddProperty(QStringLiteral("Pen"), QStringLiteral("TPen"));
    canvas->AddProperty(QStringLiteral("Brush"), QStringLiteral("TBrush"));
    for (const char* decl : {"procedure TextOut(X, Y: Integer; const Text: String);",
                             "procedure MoveTo(X, Y: Integer);", "procedure LineTo(X, Y: Integer);",
                             "procedure Rectangle(X1, Y1, X2, Y2: Integer);", "procedure Ellipse(X1, Y1, X2, Y2: Integer);",
                             "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer);",
                             "procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic);",
                             "procedure Draw(X, Y: Integer; Graphic: TGraphic);",
                             "function TextWidth(const Text: String): Integer;",
                             "function TextHeight(const Text: String): Integer;"})
        canvas->AddMethod(QString::fromLatin1(decl));
}

} // namespace

void RegisterScriptStandardLibraries(TScriptCompiler& compiler)
{
    compiler.AddType(QStringLiteral("TFloatFormat"), QStringLiteral("(ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency)"));
    compiler.AddType(QStringLiteral("TReplaceFlag"), QStringLiteral("(rfReplaceAll, rfIgnoreCase)"));
    compiler.AddType(QStringLiteral("TReplaceFlags"), QStringLiteral("set of TReplaceFlag"));
    compiler.AddConstant(QStringLiteral("varEmpty"), QStringLiteral("Integer"), Variant(0));
    compiler.AddConstant(QStringLiteral("varNull"), QStringLiteral("Integer"), Variant(1));
    compiler.AddConstant(QStringLiteral("varInteger"), QStringLiteral("Integer"), Variant(3));
    compiler.AddConstant(QStringLiteral("varDouble"), QStringLiteral("Integer"), Variant(5));
    compiler.AddConstant(QStringLiteral("varDate"), QStringLiteral("Integer"), Variant(7));
    compiler.AddConstant(QStringLiteral("varBoolean"), QStringLiteral("Integer"), Variant(11));
    compiler.AddConstant(QStringLiteral("varString"), QStringLiteral("Integer"), Variant(0x100));
    AddFunctions(compiler);
    // The string and number routines loops call most run in place; a host
    // that declares one of these names again gets its own routine called.
    CompilerState& state = compiler.State();
    const std::pair<const char*, FastNativeId> fast[] = {
        {"COPY", FastNativeId::Copy}, {"POS", FastNativeId::Pos}, {"UPPERCASE", FastNativeId::UpperCase},
        {"LOWERCASE", FastNativeId::LowerCase}, {"INT", FastNativeId::Int}, {"FRAC", FastNativeId::Frac}};
    for (const auto& [name, id] : fast)
        if (Symbol* s = state.System->Syms.value(QLatin1String(name)); s && s->K == Symbol::ImportSym)
            state.Prog->Imports[size_t(s->Import)]->Fast = id;
    AddClasses(compiler);
    AddGraphics(compiler);
}
