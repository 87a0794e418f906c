// Float and currency to text (general, fixed, number, currency, exponent and
// the FormatFloat patterns) and text to float, with the locale separators.

#include "platform/core/Exceptions.h"
#include "platform/values/DecimalDigits.h"
#include "platform/values/FloatPattern.h"
#include "platform/values/FormatSettings.h"

#include <algorithm>
#include <cmath>

namespace {

QString specialText(DecimalDigits::Kind kind)
{
    switch (kind) {
    case DecimalDigits::NaN: return QStringLiteral("NAN");
    case DecimalDigits::PosInf: return QStringLiteral("INF");
    case DecimalDigits::NegInf: return QStringLiteral("-INF");
    default: return QString();
    }
}

QString latin(const DigitString& s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Exponent digits with an optional sign: "E20", "E-5", "E+003".
QString exponentText(int exponent, bool plusSign, int minDigits)
{
    QString text = QString::number(std::abs(exponent));
    if (text.size() < minDigits)
        text = QString(minDigits - text.size(), u'0') + text;
    if (exponent < 0)
        return QStringLiteral("E-") + text;
    return (plusSign ? QStringLiteral("E+") : QStringLiteral("E")) + text;
}

// Integer digits with thousand separators every three digits from the right.
QString groupThousands(const QString& digits, QChar separator)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        const int left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out += separator;
    }
    return out;
}

// The general form: fixed notation unless the exponent is above the
// precision or the value is below 0.0001, then "d.dddE-x".
QString generalText(const DecimalDigits& d, int precision, int expDigits, const TFormatSettings& fs)
{
    if (d.kind != DecimalDigits::Finite)
        return specialText(d.kind);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    const QString digits = latin(d.digits);
    if (d.exponent > precision || d.exponent < -3) {
        out += digits[0];
        if (digits.size() > 1)
            out += fs.DecimalSeparator + digits.mid(1);
        out += exponentText(d.exponent - 1, false, std::clamp(expDigits, 0, 4));
        return out;
    }
    if (d.exponent <= 0) {
        out += QStringLiteral("0") + fs.DecimalSeparator + QString(-d.exponent, u'0') + digits;
        return out;
    }
    if (digits.size() <= d.exponent) {
        out += digits + QString(d.exponent - int(digits.size()), u'0');
    } else {
        out += digits.left(d.exponent) + fs.DecimalSeparator + digits.mid(d.exponent);
    }
    return out;
}

QString exponentFormText(const DecimalDigits& d, int precision, int expDigits, const TFormatSettings& fs)
{
    if (d.kind != DecimalDigits::Finite)
        return specialText(d.kind);
    QString digits = latin(d.digits);
    if (digits.size() < precision)
        digits += QString(precision - int(digits.size()), u'0');
    QString out = d.negative ? QStringLiteral("-") : QString();
    out += digits[0];
    if (precision > 1)
        out += fs.DecimalSeparator + digits.mid(1);
    out += exponentText(d.digits.empty() ? 0 : d.exponent - 1, true, std::clamp(expDigits, 0, 4));
    return out;
}

// Integer and fraction digits of a rounded value for the fixed forms.
void splitFixed(const DecimalDigits& d, int decimals, QString& intPart, QString& fracPart)
{
    const QString digits = latin(d.digits);
    if (d.digits.empty()) {
        intPart = QStringLiteral("0");
        fracPart.clear();
    } else if (d.exponent <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-d.exponent, u'0') + digits;
    } else if (digits.size() <= d.exponent) {
        intPart = digits + QString(d.exponent - int(digits.size()), u'0');
        fracPart.clear();
    } else {
        intPart = digits.left(d.exponent);
        fracPart = digits.mid(d.exponent);
    }
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - int(fracPart.size()), u'0');
}

QString fixedText(const DecimalDigits& d, int decimals, bool thousands, const TFormatSettings& fs)
{
    QString intPart, fracPart;
    splitFixed(d, decimals, intPart, fracPart);
    QString out = thousands ? groupThousands(intPart, fs.ThousandSeparator) : intPart;
    if (decimals > 0)
        out += fs.DecimalSeparator + fracPart;
    return out;
}

QString currencyLayout(const QString& number, bool negative, const TFormatSettings& fs)
{
    const QString& c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1: return number + c;
        case 2: return c + u' ' + number;
        case 3: return number + u' ' + c;
        default: return c + number;
        }
    }
    switch (fs.NegCurrFormat) {
    case 1: return u'-' + c + number;
    case 2: return c + u'-' + number;
    case 3: return c + number + u'-';
    case 4: return u'(' + number + c + u')';
    case 5: return u'-' + number + c;
    case 6: return number + u'-' + c;
    case 7: return number + c + u'-';
    case 8: return u'-' + number + u' ' + c;
    case 9: return u'-' + c + u' ' + number;
    case 10: return number + u' ' + c + u'-';
    case 11: return c + u' ' + number + u'-';
    case 12: return c + u' ' + u'-' + number;
    case 13: return number + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + number + u')';
    case 15: return u'(' + number + u' ' + c + u')';
    default: return u'(' + c + number + u')';
    }
}

// Shared by floats and currencies: `digitsOf(precision, decimals)` gives the
// rounded digits of the value.
template <typename DigitsOf>
QString floatToText(DigitsOf digitsOf, TFloatFormat format, int precision, int digits, int maxPrecision,
                    const TFormatSettings& fs)
{
    precision = std::clamp(precision, 1, maxPrecision);
    switch (format) {
    case ffGeneral:
        return generalText(digitsOf(precision, NoDecimalLimit), precision, digits, fs);
    case ffExponent:
        return exponentFormText(digitsOf(precision, NoDecimalLimit), precision, digits, fs);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        // The precision only decides when the integer part is too long for
        // the fixed form; the digits after the point are always `digits`.
        digits = std::clamp(digits, 0, 18);
        const DecimalDigits d = digitsOf(maxPrecision, digits);
        if (d.kind != DecimalDigits::Finite)
            return specialText(d.kind);
        // More integer digits than the precision holds: the general form.
        if (d.exponent > precision)
            return generalText(digitsOf(precision, NoDecimalLimit), precision, 0, fs);
        const QString number = fixedText(d, digits, format != ffFixed, fs);
        if (format == ffCurrency)
            return currencyLayout(number, d.negative, fs);
        return d.negative ? u'-' + number : number;
    }
    }
    return QString();
}

// ---- FormatFloat patterns ---------------------------------------------------------------

// FormatFloat for any value that gives its digits through `digitsOf`;
// `sign` is -1, 0 or 1. `generalFallback` gives the general form, used for
// an empty pattern and for values too large for the fixed form.
template <typename DigitsOf, typename GeneralFallback>
QString formatWithPattern(const QString& format, int sign, DigitsOf digitsOf, GeneralFallback generalFallback,
                          const TFormatSettings& fs)
{
    if (format.isEmpty())
        return generalFallback();
    const FloatPattern& pattern = FloatPattern::Cached(format);
    int index = sign > 0 ? 0 : sign < 0 ? 1 : 2;
    auto digitsFor = [&](const FloatPatternSection& section) {
        if (section.Scientific())
            return digitsOf(section.SignificantDigits(), NoDecimalLimit);
        return digitsOf(18, section.FractionDigits());
    };
    const FloatPatternSection* section = &pattern.Section(index);
    DecimalDigits d = digitsFor(*section);
    if (d.kind != DecimalDigits::Finite)
        return specialText(d.kind);
    // A value that rounds to zero takes the zero section when there is one.
    if (d.digits.empty() && index != 2 && pattern.HasSection(2)) {
        index = 2;
        section = &pattern.Section(2);
        d = digitsFor(*section);
    }
    if (!section->Scientific() && d.exponent > 18)
        return generalFallback();
    const bool ownNegativeSection = index == 1 && pattern.HasSection(1);
    return section->Apply(d, !ownNegativeSection, fs);
}

} // namespace

// ---- float to text -------------------------------------------------------------------

QString FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings());
}

QString FloatToStr(double value, const TFormatSettings& fs)
{
    return FloatToStrF(value, ffGeneral, 15, 0, fs);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, FormatSettings());
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs)
{
    return floatToText([value](int prec, int dec) { return FloatToDecimal(value, prec, dec); }, format,
                       precision, digits, 18, fs);
}

QString CurrToStr(Currency value)
{
    return CurrToStr(value, FormatSettings());
}

QString CurrToStr(Currency value, const TFormatSettings& fs)
{
    return CurrToStrF(value, ffGeneral, 0, fs);
}

QString CurrToStrF(Currency value, TFloatFormat format, int digits)
{
    return CurrToStrF(value, format, digits, FormatSettings());
}

QString CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& fs)
{
    return floatToText([value](int prec, int dec) { return CurrencyToDecimal(value, prec, dec); }, format,
                       19, digits, 19, fs);
}

QString FormatFloat(const QString& format, double value)
{
    return FormatFloat(format, value, FormatSettings());
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs)
{
    const int sign = value > 0 ? 1 : value < 0 ? -1 : 0;
    return formatWithPattern(
        format, sign, [value](int prec, int dec) { return FloatToDecimal(value, prec, dec); },
        [&] { return FloatToStrF(value, ffGeneral, 15, 0, fs); }, fs);
}

QString FormatCurr(const QString& format, Currency value)
{
    return FormatCurr(format, value, FormatSettings());
}

QString FormatCurr(const QString& format, Currency value, const TFormatSettings& fs)
{
    const int sign = value.scaled > 0 ? 1 : value.scaled < 0 ? -1 : 0;
    return formatWithPattern(
        format, sign, [value](int prec, int dec) { return CurrencyToDecimal(value, prec, dec); },
        [&] { return CurrToStr(value, fs); }, fs);
}

// ---- text to float -------------------------------------------------------------------

bool TryStrToFloat(const QString& s, double& value)
{
    return TryStrToFloat(s, value, FormatSettings());
}

bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& fs)
{
    ParsedDecimal p;
    if (!ParseDecimalText(s, fs.DecimalSeparator, p))
        return false;
    const double v = ParsedToDouble(p);
    if (std::isinf(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString& s)
{
    return StrToFloat(s, FormatSettings());
}

double StrToFloat(const QString& s, const TFormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

double StrToFloatDef(const QString& s, double def)
{
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

bool TryStrToCurr(const QString& s, Currency& value)
{
    return TryStrToCurr(s, value, FormatSettings());
}

bool TryStrToCurr(const QString& s, Currency& value, const TFormatSettings& fs)
{
    ParsedDecimal p;
    return ParseDecimalText(s, fs.DecimalSeparator, p) && ParsedToCurrency(p, value);
}

Currency StrToCurrDef(const QString& s, Currency def)
{
    Currency c;
    return TryStrToCurr(s, c) ? c : def;
}

Currency StrToCurr(const QString& s)
{
    return StrToCurr(s, FormatSettings());
}

Currency StrToCurr(const QString& s, const TFormatSettings& fs)
{
    Currency c;
    if (!TryStrToCurr(s, c, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return c;
}

// ---- Booleans ------------------------------------------------------------------------

QString BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TryStrToBool(const QString& s, bool& value)
{
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double d = 0;
    if (TryStrToFloat(s, d)) {
        value = d != 0;
        return true;
    }
    return false;
}

bool StrToBool(const QString& s)
{
    bool b = false;
    if (!TryStrToBool(s, b))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
    return b;
}
