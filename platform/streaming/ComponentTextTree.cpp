#include "platform/streaming/ComponentTextTree.h"

namespace lm::ctext {

Value Value::MakeInteger(int64_t v)
{
    Value r;
    r.kind = ValueKind::Integer;
    r.integer = v;
    return r;
}

Value Value::MakeFloat(ValueKind floatKind, double v)
{
    Value r;
    r.kind = floatKind;
    r.number = v;
    return r;
}

Value Value::MakeCurrency(int64_t scaled)
{
    Value r;
    r.kind = ValueKind::Currency;
    r.integer = scaled;
    return r;
}

Value Value::MakeString(const QString& s)
{
    Value r;
    r.kind = ValueKind::String;
    r.text = s;
    return r;
}

Value Value::MakeIdent(const QString& ident)
{
    // The four reserved words are values of their own, in any letter case.
    if (ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::False);
    if (ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::True);
    if (ident.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::Nil);
    if (ident.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
        return MakeKind(ValueKind::Null);
    Value r;
    r.kind = ValueKind::Ident;
    r.text = ident;
    return r;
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
    Value r;
    r.kind = ValueKind::Binary;
    r.bytes = bytes;
    return r;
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
        return double(integer) / 10000.0;
    default:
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
    case ValueKind::True: return QStringLiteral("Boolean");
    case ValueKind::Nil: return QStringLiteral("nil");
    case ValueKind::Null: return QStringLiteral("Null");
    case ValueKind::Set: return QStringLiteral("set");
    case ValueKind::List: return QStringLiteral("list");
    case ValueKind::Collection: return QStringLiteral("collection");
    case ValueKind::Binary: return QStringLiteral("binary data");
    }
    return QString();
}

} // namespace lm::ctext
