#include "platform/values/Variant.h"

#include "platform/core/Exceptions.h"

#include <cmath>

// Basic construction, kind tests and equality. Conversions live in
// VariantConvert.cpp, arithmetic and comparison in VariantOps.cpp.

Currency Currency::fromDouble(double v)
{
    const double scaled = v * double(Scale);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return Currency{int64_t(std::nearbyint(scaled))};
}

Variant Variant::fromInt(VarType integerType, int64_t v)
{
    Variant r;
    r.FType = integerType;
    r.FData.i = v;
    return r;
}

Variant Variant::fromFloat(VarType floatType, double v)
{
    Variant r;
    r.FType = floatType;
    if (floatType == VarType::Single)
        v = double(float(v));
    r.FData.d = v;
    return r;
}

Variant Variant::fromWideString(const QString& s)
{
    Variant r(s);
    r.FType = VarType::OleStr;
    return r;
}

bool Variant::isOrdinal() const
{
    return FType == VarType::Boolean || isInteger();
}

bool Variant::isInteger() const
{
    switch (FType) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
        return true;
    default:
        return false;
    }
}

bool Variant::isFloat() const
{
    return FType == VarType::Single || FType == VarType::Double || FType == VarType::Date
        || FType == VarType::Currency;
}

bool operator==(const Variant& a, const Variant& b)
{
    if (a.FType != b.FType)
        return false;
    if (a.isText())
        return a.FText == b.FText;
    if (a.FType == VarType::Boolean)
        return a.FData.b == b.FData.b;
    if (a.isInteger() || a.FType == VarType::Currency)
        return a.FData.i == b.FData.i;
    if (a.isFloat())
        return a.FData.d == b.FData.d || (std::isnan(a.FData.d) && std::isnan(b.FData.d));
    return true;   // Empty, Null
}
