// Variant arithmetic, logic and comparison with the platform's kind rules
// (see VariantOps.h for the result kinds).

#include "platform/values/VariantOps.h"

#include "platform/values/FormatSettings.h"

#include <cfloat>
#include <cmath>
#include <limits>

void VarOverflowError()
{
    throw EVariantOverflowError(QStringLiteral("Variant overflow"));
}

namespace {

// The kind an operand takes part in arithmetic as.
enum class Num { Int, Int64, Single, Double, Currency, Date };

bool isWideInteger(const Variant& v)
{
    return v.type() == VarType::Int64;
}

Num numKind(const Variant& v, const Variant& other)
{
    switch (v.type()) {
    case VarType::Single: return Num::Single;
    case VarType::Double: return Num::Double;
    case VarType::Currency: return Num::Currency;
    case VarType::Date: return Num::Date;
    case VarType::Int64: return Num::Int64;
    case VarType::String:
    case VarType::OleStr:
        // Text is read as the kind of the number beside it.
        if (other.type() == VarType::Date)
            return Num::Date;
        if (other.type() == VarType::Currency)
            return Num::Currency;
        return Num::Double;
    default: return Num::Int;   // Empty, Boolean and the narrower integers
    }
}

Variant makeInt(int64_t v, bool wide)
{
    if (!wide && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Variant(int(v));
    return Variant::fromInt(VarType::Int64, v);
}

double floatOf(const Variant& v, Num kind)
{
    return kind == Num::Date ? v.toDateTime() : v.toDouble();
}

double checked(double v)
{
    return CheckedFloat(v);
}

Variant makeSingle(double v)
{
    CheckedFloat(v);
    if (std::fabs(v) > double(FLT_MAX))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return Variant::fromFloat(VarType::Single, v);
}

enum class Op { Add, Sub, Mul };

int64_t intOp(Op op, int64_t a, int64_t b)
{
    int64_t r = 0;
    bool bad = false;
    switch (op) {
    case Op::Add: bad = __builtin_add_overflow(a, b, &r); break;
    case Op::Sub: bad = __builtin_sub_overflow(a, b, &r); break;
    case Op::Mul: bad = __builtin_mul_overflow(a, b, &r); break;
    }
    if (bad)
        VarOverflowError();
    return r;
}

double floatOp(Op op, double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    switch (op) {
    case Op::Add: return checked(a + b);
    case Op::Sub: return checked(a - b);
    case Op::Mul: return checked(a * b);
    }
    return 0;
}

Currency currencyMul(Currency a, Currency b)
{
    // (a/10^4)*(b/10^4) scaled by 10^4, rounded half to even.
    const __int128 p = (__int128)a.scaled * b.scaled;
    __int128 q = p / Currency::Scale;
    const __int128 r = p % Currency::Scale;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    if (twice > Currency::Scale || (twice == Currency::Scale && (q & 1)))
        q += r < 0 ? -1 : 1;
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
        VarOverflowError();
    return Currency{int64_t(q)};
}

Variant arithmetic(const Variant& a, const Variant& b, Op op)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    if (op == Op::Add && (a.isText() || b.isText()) && (a.isText() || a.isEmpty())
        && (b.isText() || b.isEmpty())) {
        const QString text = a.rawText() + b.rawText();
        return (a.isWideText() || b.isWideText()) ? Variant::fromWideString(text) : Variant(text);
    }
    const Num ka = numKind(a, b), kb = numKind(b, a);
    if (ka == Num::Date || kb == Num::Date) {
        const double r = floatOp(op, floatOf(a, ka), floatOf(b, kb));
        if (op == Op::Mul || (op == Op::Sub && ka == Num::Date && kb == Num::Date))
            return Variant(r);
        return Variant::fromDate(r);
    }
    if (ka == Num::Double || kb == Num::Double)
        return Variant(floatOp(op, a.toDouble(), b.toDouble()));
    if (ka == Num::Single && kb == Num::Single)
        return makeSingle(floatOp(op, a.toDouble(), b.toDouble()));
    if (ka == Num::Single || kb == Num::Single)
        return Variant(floatOp(op, a.toDouble(), b.toDouble()));
    if (ka == Num::Currency || kb == Num::Currency) {
        if (op == Op::Mul) {
            if (ka == Num::Currency && kb == Num::Currency)
                return Variant(currencyMul(a.toCurrency(), b.toCurrency()));
            const Variant& cur = ka == Num::Currency ? a : b;
            const Variant& other = ka == Num::Currency ? b : a;
            return Variant(Currency{intOp(Op::Mul, cur.toCurrency().scaled, other.toInt64())});
        }
        return Variant(Currency{intOp(op, a.toCurrency().scaled, b.toCurrency().scaled)});
    }
    return makeInt(intOp(op, a.toInt64(), b.toInt64()), isWideInteger(a) || isWideInteger(b));
}

// True when the operand reads as a Boolean for the logical operators.
bool isLogical(const Variant& v, bool& value)
{
    if (v.isBoolean()) {
        value = v.rawBool();
        return true;
    }
    if (v.isText()) {
        const QString t = v.rawText().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            value = true;
            return true;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            value = false;
            return true;
        }
    }
    return false;
}

enum class Logic { And, Or, Xor };

Variant logical(const Variant& a, const Variant& b, Logic op)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    bool x = false, y = false;
    if ((a.isBoolean() || b.isBoolean()) && isLogical(a, x) && isLogical(b, y)) {
        switch (op) {
        case Logic::And: return Variant(x && y);
        case Logic::Or: return Variant(x || y);
        case Logic::Xor: return Variant(x != y);
        }
    }
    const int64_t i = a.toInt64(), j = b.toInt64();
    const bool wide = isWideInteger(a) || isWideInteger(b);
    switch (op) {
    case Logic::And: return makeInt(i & j, wide);
    case Logic::Or: return makeInt(i | j, wide);
    case Logic::Xor: return makeInt(i ^ j, wide);
    }
    return Variant();
}

template <typename T>
TVarCompareResult order(T x, T y)
{
    if (x < y)
        return TVarCompareResult::LessThan;
    if (y < x)
        return TVarCompareResult::GreaterThan;
    if (x == y)
        return TVarCompareResult::Equal;
    return TVarCompareResult::NotEqual;   // NaN
}

bool isIntegral(const Variant& v)
{
    return v.isInteger() || v.isBoolean() || v.isEmpty();
}

} // namespace

// ---- arithmetic ------------------------------------------------------------------------

Variant VarAdd(const Variant& a, const Variant& b)
{
    return arithmetic(a, b, Op::Add);
}

Variant VarSub(const Variant& a, const Variant& b)
{
    return arithmetic(a, b, Op::Sub);
}

Variant VarMul(const Variant& a, const Variant& b)
{
    return arithmetic(a, b, Op::Mul);
}

Variant VarDiv(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    return Variant(FloatDivide(a.toDouble(), b.toDouble()));
}

Variant VarIntDiv(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    return makeInt(IntDivide(a.toInt64(), b.toInt64()), isWideInteger(a) || isWideInteger(b));
}

Variant VarMod(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    return makeInt(IntModulo(a.toInt64(), b.toInt64()), isWideInteger(a) || isWideInteger(b));
}

Variant VarNeg(const Variant& a)
{
    switch (a.type()) {
    case VarType::Null: return a;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: return Variant::fromFloat(a.type(), -a.rawFloat());
    case VarType::Currency:
        if (a.rawCurrency().scaled == std::numeric_limits<int64_t>::min())
            VarOverflowError();
        return Variant(Currency{-a.rawCurrency().scaled});
    case VarType::String:
    case VarType::OleStr: return Variant(-a.toDouble());
    default: return makeInt(intOp(Op::Sub, 0, a.toInt64()), isWideInteger(a));
    }
}

Variant VarNot(const Variant& a)
{
    if (a.isNull())
        return a;
    bool b = false;
    if (isLogical(a, b))
        return Variant(!b);
    const int64_t v = a.toInt64();
    switch (a.type()) {
    case VarType::Byte: return Variant::fromInt(VarType::Byte, ~v & 0xFF);
    case VarType::Word: return Variant::fromInt(VarType::Word, ~v & 0xFFFF);
    case VarType::LongWord: return Variant::fromInt(VarType::LongWord, ~v & 0xFFFFFFFFLL);
    case VarType::ShortInt:
    case VarType::SmallInt:
    case VarType::Int64: return Variant::fromInt(a.type(), ~v);
    default: return makeInt(~v, false);
    }
}

Variant VarAnd(const Variant& a, const Variant& b)
{
    return logical(a, b, Logic::And);
}

Variant VarOr(const Variant& a, const Variant& b)
{
    return logical(a, b, Logic::Or);
}

Variant VarXor(const Variant& a, const Variant& b)
{
    return logical(a, b, Logic::Xor);
}

Variant VarShl(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const int64_t v = a.toInt64(), n = b.toInt64();
    if (isWideInteger(a))
        return Variant::fromInt(VarType::Int64, int64_t(uint64_t(v) << (n & 63)));
    return Variant(int(int32_t(uint32_t(v) << (n & 31))));
}

Variant VarShr(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const int64_t v = a.toInt64(), n = b.toInt64();
    if (isWideInteger(a))
        return Variant::fromInt(VarType::Int64, int64_t(uint64_t(v) >> (n & 63)));
    return makeInt(int64_t(uint32_t(v) >> (n & 31)), false);
}

// ---- comparison ------------------------------------------------------------------------

TVarCompareResult VarCompare(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull() ? TVarCompareResult::Equal : TVarCompareResult::NotEqual;
    if (a.isEmpty() && b.isEmpty())
        return TVarCompareResult::Equal;
    // Text against text (or Empty, which is ""): ordinal and case-sensitive,
    // the way the platform compares two string variants.
    if ((a.isText() || a.isEmpty()) && (b.isText() || b.isEmpty())) {
        const int c = a.rawText().compare(b.rawText(), Qt::CaseSensitive);
        return c < 0 ? TVarCompareResult::LessThan
                     : c > 0 ? TVarCompareResult::GreaterThan : TVarCompareResult::Equal;
    }
    if (a.isBoolean() && b.isBoolean())
        return order(int(a.rawBool()), int(b.rawBool()));   // False < True
    if ((a.isBoolean() && b.isText()) || (a.isText() && b.isBoolean()))
        return order(int(a.toBool()), int(b.toBool()));
    if (a.type() == VarType::Date || b.type() == VarType::Date)
        return order(a.toDateTime(), b.toDateTime());
    if (isIntegral(a) && isIntegral(b))
        return order(a.toInt64(), b.toInt64());
    const bool aExact = isIntegral(a) || a.type() == VarType::Currency;
    const bool bExact = isIntegral(b) || b.type() == VarType::Currency;
    if (aExact && bExact) {
        auto scaled = [](const Variant& v) {
            return v.type() == VarType::Currency ? (__int128)v.rawCurrency().scaled
                                                 : (__int128)v.toInt64() * Currency::Scale;
        };
        return order(scaled(a), scaled(b));
    }
    return order(a.toDouble(), b.toDouble());
}

bool VarEquals(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) == TVarCompareResult::Equal;
}

bool VarLessThan(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) == TVarCompareResult::LessThan;
}

bool VarLessOrEqual(const Variant& a, const Variant& b)
{
    const TVarCompareResult r = VarCompare(a, b);
    return r == TVarCompareResult::LessThan || r == TVarCompareResult::Equal;
}

bool VarGreaterThan(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) == TVarCompareResult::GreaterThan;
}

bool VarGreaterOrEqual(const Variant& a, const Variant& b)
{
    const TVarCompareResult r = VarCompare(a, b);
    return r == TVarCompareResult::GreaterThan || r == TVarCompareResult::Equal;
}

bool VarNotEqualTo(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) != TVarCompareResult::Equal;
}

// ---- conversion and kinds --------------------------------------------------------------

Variant VarAsType(const Variant& v, VarType type)
{
    if (v.type() == type)
        return v;
    if (type == VarType::Empty)
        return Variant();
    if (type == VarType::Null)
        return Variant::null();
    if (v.isNull())
        RaiseVarCastError(v.type(), type);
    auto ranged = [&](int64_t lo, int64_t hi) {
        int64_t i = 0;
        try {
            i = v.toInt64();
        } catch (const EVariantTypeCastError&) {
            RaiseVarCastError(v.type(), type);
        }
        if (i < lo || i > hi)
            VarOverflowError();
        return Variant::fromInt(type, i);
    };
    switch (type) {
    case VarType::Boolean: return Variant(v.toBool());
    case VarType::ShortInt: return ranged(-128, 127);
    case VarType::Byte: return ranged(0, 255);
    case VarType::SmallInt: return ranged(-32768, 32767);
    case VarType::Word: return ranged(0, 65535);
    case VarType::Integer: return ranged(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    case VarType::LongWord: return ranged(0, std::numeric_limits<uint32_t>::max());
    case VarType::Int64: return ranged(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    case VarType::Single: return makeSingle(v.toDouble());
    case VarType::Double: return Variant(v.toDouble());
    case VarType::Currency: return Variant(v.toCurrency());
    case VarType::Date: return Variant::fromDate(v.toDateTime());
    case VarType::String: return Variant(v.toString());
    case VarType::OleStr: return Variant::fromWideString(v.toString());
    default: RaiseVarCastError(v.type(), type);
    }
}

QString VarToStr(const Variant& v)
{
    return v.toString();
}

QString VarToStrDef(const Variant& v, const QString& def)
{
    return v.isEmptyOrNull() ? def : v.toString();
}

bool VarIsNull(const Variant& v)
{
    return v.isNull();
}

bool VarIsEmpty(const Variant& v)
{
    return v.isEmpty();
}

bool VarIsClear(const Variant& v)
{
    return v.isEmpty();
}

bool VarIsStr(const Variant& v)
{
    return v.isText();
}

bool VarIsOrdinal(const Variant& v)
{
    return v.isOrdinal();
}

bool VarIsFloat(const Variant& v)
{
    // Like the platform, a date is not a float kind here.
    return v.type() == VarType::Single || v.type() == VarType::Double || v.type() == VarType::Currency;
}

bool VarIsNumeric(const Variant& v)
{
    return VarIsOrdinal(v) || VarIsFloat(v);
}

QString VarTypeName(VarType type)
{
    switch (type) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::SmallInt: return QStringLiteral("Smallint");
    case VarType::Integer: return QStringLiteral("Integer");
    case VarType::Single: return QStringLiteral("Single");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Currency: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::OleStr: return QStringLiteral("OleStr");
    case VarType::Boolean: return QStringLiteral("Boolean");
    case VarType::ShortInt: return QStringLiteral("ShortInt");
    case VarType::Byte: return QStringLiteral("Byte");
    case VarType::Word: return QStringLiteral("Word");
    case VarType::LongWord: return QStringLiteral("LongWord");
    case VarType::Int64: return QStringLiteral("Int64");
    case VarType::String: return QStringLiteral("String");
    }
    return QStringLiteral("$") + QString::number(int(type), 16).toUpper().rightJustified(4, u'0');
}

void RaiseVarCastError(VarType from, VarType to)
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeName(from), VarTypeName(to)));
}
