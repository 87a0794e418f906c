#pragma once
// Arithmetic, comparison and conversion of variants with the platform's
// rules: integer kinds widen, text converts to numbers where the other side
// is a number, Null propagates through arithmetic, errors raise
// EVariantTypeCastError "Could not convert variant of type (%s) into type
// (%s)" or the math exceptions of FormatSettings.h.

#include "platform/core/Exceptions.h"
#include "platform/values/Variant.h"

// A value that does not fit the kind it must become ("Variant overflow").
LM_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
[[noreturn]] void VarOverflowError();   // raises EVariantOverflowError

enum class TVarCompareResult { LessThan, Equal, GreaterThan, NotEqual /* one side Null */ };

// Result kinds: integer kinds (and Booleans, Empty) give Integer when the
// result fits 32 bits and no operand is Int64, else Int64 ("Variant
// overflow" beyond 64 bits); Single with Single stays Single; Currency with
// integers stays Currency; a Date plus or minus a number stays a Date, Date
// minus Date is a Double; anything else with a float is a Double. Text next
// to a number is read as a number in the locale format (next to a Date as a
// date-time, next to a Currency as a currency). Null in arithmetic gives
// Null; Empty acts as 0, or as "" next to text.

Variant VarAdd(const Variant& a, const Variant& b);   // text + text concatenates
Variant VarSub(const Variant& a, const Variant& b);
Variant VarMul(const Variant& a, const Variant& b);
Variant VarDiv(const Variant& a, const Variant& b);   // always a float
Variant VarIntDiv(const Variant& a, const Variant& b);
Variant VarMod(const Variant& a, const Variant& b);
Variant VarNeg(const Variant& a);
Variant VarNot(const Variant& a);   // Boolean not, or bitwise for integers
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
// Null equals Null and is NotEqual to anything else; text against text is
// compared case-sensitively, character code by character code; text against
// a number or date is read as one first.
TVarCompareResult VarCompare(const Variant& a, const Variant& b);
bool VarEquals(const Variant& a, const Variant& b);   // the platform's a = b
// The comparison operators as the expression evaluator needs them: False
// whenever VarCompare says NotEqual (except for VarNotEqualTo, True).
bool VarLessThan(const Variant& a, const Variant& b);
bool VarLessOrEqual(const Variant& a, const Variant& b);
bool VarGreaterThan(const Variant& a, const Variant& b);
bool VarGreaterOrEqual(const Variant& a, const Variant& b);
bool VarNotEqualTo(const Variant& a, const Variant& b);

// The value converted to another kind (VarAsType).
Variant VarAsType(const Variant& v, VarType type);
QString VarToStr(const Variant& v);   // Null gives ""
QString VarToStrDef(const Variant& v, const QString& def);   // def for Null and Empty
bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsClear(const Variant& v);   // Empty
bool VarIsStr(const Variant& v);
bool VarIsNumeric(const Variant& v);   // ordinal or float kinds (Boolean included)
bool VarIsOrdinal(const Variant& v);
bool VarIsFloat(const Variant& v);
// The "Could not convert variant of type (%s) into type (%s)" error.
[[noreturn]] void RaiseVarCastError(VarType from, VarType to);
// Name of a kind as the platform spells it ("String", "Double", "Null"...).
QString VarTypeName(VarType type);
