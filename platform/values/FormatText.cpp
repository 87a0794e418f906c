// The platform's Format: "%" [index ":"] ["-"] [width] ["." precision] type,
// where index, width and precision may be "*" (taken from the arguments).
// Each type accepts only its own kinds of argument: d u x p integers,
// e f g n m floats and currencies, s text.

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

#include <algorithm>
#include <cstdlib>

namespace {

class Formatter
{
public:
    Formatter(const QString& format, const std::vector<Variant>& args, const TFormatSettings& fs)
        : FFormat(format), FArgs(args), FSettings(fs)
    {
    }

    QString run()
    {
        QString out;
        const int n = int(FFormat.size());
        while (FPos < n) {
            const QChar c = FFormat[FPos++];
            if (c != u'%') {
                out += c;
                continue;
            }
            if (FPos < n && FFormat[FPos] == u'%') {
                out += u'%';
                ++FPos;
                continue;
            }
            out += spec();
        }
        return out;
    }

private:
    [[noreturn]] void invalid() const
    {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(FFormat));
    }

    const Variant& nextArg()
    {
        if (FArg < 0 || size_t(FArg) >= FArgs.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(FFormat));
        return FArgs[size_t(FArg++)];
    }

    // A number or "*" at the current position; -1 when neither is there.
    int number()
    {
        const int n = int(FFormat.size());
        if (FPos < n && FFormat[FPos] == u'*') {
            ++FPos;
            const Variant& v = nextArg();
            if (!v.isInteger())
                invalid();
            return int(std::clamp<int64_t>(v.rawInt(), 0, 10000));
        }
        if (FPos >= n || !FFormat[FPos].isDigit() || FFormat[FPos].unicode() > 127)
            return -1;
        int value = 0;
        while (FPos < n && FFormat[FPos] >= u'0' && FFormat[FPos] <= u'9') {
            value = std::min(value * 10 + (FFormat[FPos].unicode() - u'0'), 10000);
            ++FPos;
        }
        return value;
    }

    QString spec()
    {
        const int n = int(FFormat.size());
        int first = number();
        if (FPos < n && FFormat[FPos] == u':') {
            ++FPos;
            if (first < 0)
                invalid();
            FArg = first;
            first = -1;
        }
        bool left = false;
        if (FPos < n && FFormat[FPos] == u'-') {
            left = true;
            ++FPos;
        }
        const int width = first >= 0 ? first : number();
        int precision = -1;
        if (FPos < n && FFormat[FPos] == u'.') {
            ++FPos;
            precision = std::max(number(), 0);
        }
        if (FPos >= n)
            invalid();
        const QChar type = FFormat[FPos++].toLower();
        QString text = convert(type, precision);
        if (width > text.size()) {
            const QString pad(width - text.size(), u' ');
            text = left ? text + pad : pad + text;
        }
        return text;
    }

    QString convert(QChar type, int precision)
    {
        switch (type.unicode()) {
        case u'd': {
            const Variant& v = integerArg();
            const uint64_t magnitude = v.rawInt() < 0 ? uint64_t(0) - uint64_t(v.rawInt()) : uint64_t(v.rawInt());
            QString digits = QString::number(qulonglong(magnitude));
            if (precision > digits.size())
                digits = QString(precision - digits.size(), u'0') + digits;
            return v.rawInt() < 0 ? u'-' + digits : digits;
        }
        case u'u':
        case u'x':
        case u'p': {
            const Variant& v = integerArg();
            uint64_t bits = uint64_t(v.rawInt());
            if (v.type() != VarType::Int64 && v.rawInt() < 0)
                bits = uint32_t(int32_t(v.rawInt()));
            QString digits = QString::number(qulonglong(bits), type == u'u' ? 10 : 16).toUpper();
            const int minDigits = type == u'p' ? (bits > 0xFFFFFFFFULL ? 16 : 8) : precision;
            if (minDigits > digits.size())
                digits = QString(minDigits - digits.size(), u'0') + digits;
            return digits;
        }
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': return floatText(type, precision);
        case u's': {
            const Variant& v = nextArg();
            if (!v.isText())
                invalid();
            return precision >= 0 ? v.rawText().left(precision) : v.rawText();
        }
        default: invalid();
        }
    }

    const Variant& integerArg()
    {
        const Variant& v = nextArg();
        if (!v.isInteger())
            invalid();
        return v;
    }

    QString floatText(QChar type, int precision)
    {
        const Variant& v = nextArg();
        if (!v.isFloat())
            invalid();
        const bool currency = v.type() == VarType::Currency;
        switch (type.unicode()) {
        case u'e':
            return FloatToStrF(v.toDouble(), ffExponent, precision < 0 ? 15 : std::clamp(precision, 1, 18), 3,
                               FSettings);
        case u'g':
            return FloatToStrF(v.toDouble(), ffGeneral, precision < 0 ? 15 : std::clamp(precision, 1, 18), 0,
                               FSettings);
        default: {
            const TFloatFormat format = type == u'f' ? ffFixed : type == u'n' ? ffNumber : ffCurrency;
            const int defaultDigits = type == u'm' ? FSettings.CurrencyDecimals : 2;
            const int digits = precision < 0 ? defaultDigits : std::min(precision, 18);
            if (currency)
                return CurrToStrF(v.rawCurrency(), format, digits, FSettings);
            return FloatToStrF(v.rawFloat(), format, 18, digits, FSettings);
        }
        }
    }

    const QString& FFormat;
    const std::vector<Variant>& FArgs;
    const TFormatSettings& FSettings;
    int FPos = 0;
    int FArg = 0;
};

} // namespace

QString Format(const QString& format, const std::vector<Variant>& args)
{
    return Format(format, args, FormatSettings());
}

QString Format(const QString& format, const std::vector<Variant>& args, const TFormatSettings& fs)
{
    return Formatter(format, args, fs).run();
}
