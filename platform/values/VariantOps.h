#pragma once
// Arithmetic, comparison and conversion of variants with the platform's
// rules: integer kinds widen, text converts to numbers where the other side
// is a number, Null propagates through arithmetic, errors raise
// EVariantTypeCastError "Could not convert variant of type (%s) into type
// (%s)" or the math exceptions of FormatSettings.h.

#include "platform/values/Variant.h"

enum class TVarCompareResult { LessThan, Equal, GreaterThan, NotEqual /* one side Null */ };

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
TVarCompareResult VarCompare(const Variant& a, const Variant& b);
bool VarEquals(const Variant& a, const Variant& b);   // the platform's a = b

// The value converted to another kind (VarAsType).
Variant VarAsType(const Variant& v, VarType type);
QString VarToStr(const Variant& v);   // Null gives ""
// Name of a kind as the platform spells it ("String", "Double", "Null"...).
QString VarTypeName(VarType type);
