#include "platform/values/Variant.h"

#include "platform/core/Exceptions.h"

#include <cmath>

// Provisional conversions; the value layer replaces them with the platform's
// full rules (locale-aware text, ranges, rounding).

namespace {
[[noreturn]] void castError()
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant"));
}
} // namespace

bool Variant::toBool() const
{
    if (FType == VarType::Boolean)
        return FData.b;
    if (isInteger())
        return FData.i != 0;
    if (isFloat())
        return FType == VarType::Currency ? FData.i != 0 : FData.d != 0;
    if (isText()) {
        if (FText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (FText.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = FText.toDouble(&ok);
        if (ok)
            return d != 0;
    }
    if (isEmpty())
        return false;
    castError();
}

int64_t Variant::toInt64() const
{
    if (FType == VarType::Boolean)
        return FData.b ? -1 : 0;
    if (isInteger())
        return FData.i;
    if (FType == VarType::Currency)
        return int64_t(std::nearbyint(double(FData.i) / 10000.0));
    if (isFloat())
        return int64_t(std::nearbyint(FData.d));
    if (isText()) {
        bool ok = false;
        const qlonglong v = FText.trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    if (isEmpty())
        return 0;
    castError();
}

int Variant::toInt() const
{
    return int(toInt64());
}

double Variant::toDouble() const
{
    if (FType == VarType::Boolean)
        return FData.b ? -1 : 0;
    if (isInteger())
        return double(FData.i);
    if (FType == VarType::Currency)
        return double(FData.i) / 10000.0;
    if (isFloat())
        return FData.d;
    if (isText()) {
        bool ok = false;
        const double v = FText.trimmed().toDouble(&ok);
        if (ok)
            return v;
    }
    if (isEmpty())
        return 0;
    castError();
}

Currency Variant::toCurrency() const
{
    if (FType == VarType::Currency)
        return Currency{FData.i};
    return Currency::fromDouble(toDouble());
}

TDateTime Variant::toDateTime() const
{
    return toDouble();
}

QString Variant::toString() const
{
    if (isText())
        return FText;
    if (FType == VarType::Boolean)
        return FData.b ? QStringLiteral("True") : QStringLiteral("False");
    if (isInteger())
        return QString::number(FData.i);
    if (FType == VarType::Currency)
        return QString::number(double(FData.i) / 10000.0, 'g', 19);
    if (isFloat())
        return QString::number(FData.d, 'g', 15);
    if (isEmpty())
        return QString();
    castError();
}
