// Conversions of a variant to the plain kinds, with the platform's rules:
// Booleans are -1 (True) and 0 as numbers, floats become integers by
// rounding half to even, text is read in the locale's formats, Empty is 0,
// False or "", and Null converts to nothing but text (where it is "").

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/Variant.h"
#include "platform/values/VariantOps.h"

#include <cmath>
#include <limits>

namespace {

// Round half to even of a scaled currency to whole units.
int64_t roundCurrency(int64_t scaled)
{
    int64_t q = scaled / Currency::Scale;
    const int64_t r = scaled % Currency::Scale;
    const int64_t twice = 2 * (r < 0 ? -r : r);
    if (twice > Currency::Scale || (twice == Currency::Scale && (q & 1)))
        q += r < 0 ? -1 : 1;
    return q;
}

int64_t roundToInt64(double v)
{
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18)
        VarOverflowError();
    return RoundHalfEven(v);
}

} // namespace

bool Variant::toBool() const
{
    if (FType == VarType::Boolean)
        return FData.b;
    if (isInteger() || FType == VarType::Currency)
        return FData.i != 0;
    if (isFloat())
        return FData.d != 0;
    if (isText()) {
        bool b = false;
        if (TryStrToBool(FText, b))
            return b;
    }
    if (isEmpty())
        return false;
    RaiseVarCastError(FType, VarType::Boolean);
}

namespace {

int64_t integerOf(const Variant& v, VarType target)
{
    switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::Boolean: return v.rawBool() ? -1 : 0;
    case VarType::Currency: return roundCurrency(v.rawCurrency().scaled);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: return roundToInt64(v.rawFloat());
    case VarType::String:
    case VarType::OleStr: {
        int64_t i = 0;
        if (TryStrToInt64(v.rawText(), i))
            return i;
        double d = 0;
        if (TryStrToFloat(v.rawText(), d))
            return roundToInt64(d);
        RaiseVarCastError(v.type(), target);
    }
    case VarType::Null: RaiseVarCastError(v.type(), target);
    default: return v.rawInt();   // the integer kinds
    }
}

} // namespace

int64_t Variant::toInt64() const
{
    return integerOf(*this, VarType::Int64);
}

int Variant::toInt() const
{
    const int64_t v = integerOf(*this, VarType::Integer);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        VarOverflowError();
    return int(v);
}

double Variant::toDouble() const
{
    switch (FType) {
    case VarType::Empty: return 0;
    case VarType::Boolean: return FData.b ? -1 : 0;
    case VarType::Currency: return double(FData.i) / double(Currency::Scale);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: return FData.d;
    case VarType::String:
    case VarType::OleStr: {
        double d = 0;
        if (TryStrToFloat(FText, d))
            return d;
        RaiseVarCastError(FType, VarType::Double);
    }
    case VarType::Null: RaiseVarCastError(FType, VarType::Double);
    default: return double(FData.i);
    }
}

Currency Variant::toCurrency() const
{
    switch (FType) {
    case VarType::Currency: return Currency{FData.i};
    case VarType::Empty: return Currency{0};
    case VarType::Boolean: return Currency{FData.b ? -Currency::Scale : 0};
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        if (!std::isfinite(FData.d) || std::fabs(FData.d) >= 922337203685477.5807)
            VarOverflowError();
        return Currency::fromDouble(FData.d);
    case VarType::String:
    case VarType::OleStr: {
        Currency c;
        if (TryStrToCurr(FText, c))
            return c;
        RaiseVarCastError(FType, VarType::Currency);
    }
    case VarType::Null: RaiseVarCastError(FType, VarType::Currency);
    default: {
        const int64_t v = FData.i;
        if (v > std::numeric_limits<int64_t>::max() / Currency::Scale
            || v < std::numeric_limits<int64_t>::min() / Currency::Scale)
            VarOverflowError();
        return Currency{v * Currency::Scale};
    }
    }
}

TDateTime Variant::toDateTime() const
{
    if (isText()) {
        TDateTime d = 0;
        if (TryStrToDateTime(FText, d))
            return d;
        RaiseVarCastError(FType, VarType::Date);
    }
    if (FType == VarType::Null)
        RaiseVarCastError(FType, VarType::Date);
    return toDouble();
}

QString Variant::toString() const
{
    switch (FType) {
    case VarType::Empty:
    case VarType::Null: return QString();
    case VarType::String:
    case VarType::OleStr: return FText;
    case VarType::Boolean: return FData.b ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Single: return FloatToStrF(FData.d, ffGeneral, 7, 0);
    case VarType::Double: return FloatToStr(FData.d);
    case VarType::Currency: return CurrToStr(Currency{FData.i});
    case VarType::Date:
        // A time of day alone (date part 30 December 1899) shows as a time,
        // as the platform's variant text of a date does.
        if (FData.d != 0 && std::fabs(FData.d) < 1)
            return TimeToStr(FData.d);
        return DateTimeToStr(FData.d);
    case VarType::LongWord:
    case VarType::Byte:
    case VarType::Word: return QString::number(qulonglong(FData.i));
    default: return IntToStr(FData.i);
    }
}
