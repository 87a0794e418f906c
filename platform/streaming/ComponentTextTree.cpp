/*
 * Builds the tagged Value records of the parsed tree and reads them back by kind. Each Make
 * function sets the kind and fills only the one member that kind uses; every other field,
 * including line, keeps its default. Identifiers that spell a reserved word are turned into their
 * own kinds in one place, so every producer of identifiers gets the same mapping. ValueKindName
 * supplies the words used in messages.
 */
#include "platform/streaming/ComponentTextTree.h"

#include <cmath>

namespace lm::ctext {

namespace {
// A value of the kind with one member set.
template <typename T>
Value ValueWith(ValueKind kind, T Value::*member, T content)
{
    Value r;
    r.kind = kind;
    // The member pointer chooses which field receives the content, so one helper serves integer,
    // text and bytes kinds alike.
    r.*member = std::move(content);
    return r;
}
} // namespace

Value Value::MakeInteger(int64_t v)
{
    return ValueWith(ValueKind::Integer, &Value::integer, v);
}

Value Value::MakeFloat(ValueKind floatKind, long double v)
{
    // number takes v rounded to a double. Only a Float keeps the difference v - number in
    // numberRest, so Extended() gives v back. Single and Date keep just the double. For an
    // infinity or NaN the rest stays 0, because inf - inf would be NaN.
    Value r = ValueWith(floatKind, &Value::number, double(v));
    if (floatKind == ValueKind::Float && std::isfinite(r.number))
        r.numberRest = double(v - r.number);   // exact: at most 11 bits are left over
    return r;
}

Value Value::MakeCurrency(int64_t scaled)
{
    return ValueWith(ValueKind::Currency, &Value::integer, scaled);
}

Value Value::MakeString(const QString& s)
{
    return ValueWith(ValueKind::String, &Value::text, s);
}

Value Value::MakeIdent(const QString& ident)
{
    // The four reserved words are values of their own, in any letter case.
    if (ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::False);
    // Example: "TRUE" gives kind True with an empty text, while "Trueish" stays an Ident carrying
    // its text.
    if (ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::True);
    if (ident.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::Nil);
    if (ident.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::Null);
    return ValueWith(ValueKind::Ident, &Value::text, ident);
}

Value Value::MakeBoolean(bool v)
{
    return MakeKind(v ? ValueKind::True : ValueKind::False);
}

Value Value::MakeKind(ValueKind kind)
{
    Value r;
    r.kind = kind;
    return r;
}

Value Value::MakeBinary(const QByteArray& bytes)
{
    return ValueWith(ValueKind::Binary, &Value::bytes, bytes);
}

bool Value::IsNumber() const
{
    switch (kind) {
    case ValueKind::Integer:
    case ValueKind::Float:
    case ValueKind::Single:
    case ValueKind::Currency:
    case ValueKind::Date:
        return true;
    default:
        return false;
    }
}

double Value::AsDouble() const
{
    switch (kind) {
    case ValueKind::Integer:
        return double(integer);
    case ValueKind::Currency:
        // Currency is held times 10000, so a scaled 12345 gives 1.2345.
        return double(integer) / 10000.0;
    default:
        // Float, Single and Date return number; for a Float the numberRest part is dropped here.
        return number;
    }
}

QString ValueKindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer: return QStringLiteral("integer");
    case ValueKind::Float: return QStringLiteral("float");
    case ValueKind::Single: return QStringLiteral("single");
    case ValueKind::Currency: return QStringLiteral("currency");
    case ValueKind::Date: return QStringLiteral("date");
    case ValueKind::String: return QStringLiteral("string");
    case ValueKind::Ident: return QStringLiteral("identifier");
    case ValueKind::False:
    // Both truth values report one name, since they share the Boolean type.
    case ValueKind::True: return QStringLiteral("Boolean");
    case ValueKind::Nil: return QStringLiteral("nil");
    case ValueKind::Null: return QStringLiteral("Null");
    case ValueKind::Set: return QStringLiteral("set");
    case ValueKind::List: return QStringLiteral("list");
    case ValueKind::Collection: return QStringLiteral("collection");
    case ValueKind::Binary: return QStringLiteral("binary data");
    }
    // Reached only for a value outside the enumerators, which gives an empty name.
    return QString();
}

} // namespace lm::ctext
