/*
 * Turns an ObjectNode tree into component text. Formatter walks objects, properties and values
 * recursively, appending to one string, with indentation taken from the nesting level it is given.
 * Numbers are first printed in scientific form by snprintf or std::to_chars and split into Digits.
 * They are then laid out in fixed or exponent notation by NeedsExponent, FixedForm and
 * ExponentForm. Strings are broken into quoted runs and #codes by FormatStringLiteral.
 */
#include "platform/streaming/ComponentTextFormatter.h"

#include "platform/values/CodePage.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lm::ctext {

namespace {

constexpr int kStringLineLength = 64;   // characters of a string per line
constexpr int kBinaryBytesPerLine = 32;

const QString kLineBreak = QStringLiteral("\r\n");

// Significant digits and decimal exponent of a finite, non-zero value:
// value = 0.d1d2d3... * 10^(exp + 1), i.e. d1.d2d3... * 10^exp.
struct Digits
{
    bool negative = false;
    QByteArray digits;   // no trailing zeros unless asked
    int exponent = 0;
};

// Every character before the exponent marker that is not a digit, such as the point, is dropped.
// For example, "-1.2500e+03" gives negative, digits "12500" and exponent 3; trailing zeros are
// kept here.
Digits SplitScientific(const char* text)
{
    // text: [-]d[.ddd]e[+-]xx
    Digits r;
    const char* p = text;
    if (*p == '-') {
        r.negative = true;
        ++p;
    }
    for (; *p && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '0' && *p <= '9')
            r.digits.append(*p);
    // Without an 'e' the exponent stays 0.
    if (*p)
        r.exponent = std::atoi(p + 1);
    return r;
}

// The value rounded to that many significant digits (glibc's printf
// rounds exactly, long doubles included).
Digits RoundToDigits(long double v, int digits)
{
    char buf[96];
    // With digits - 1 decimals the e format yields exactly that many significant digits. For
    // example, 16 digits of 1/3 give "3.333333333333333e-01".
    std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, v);
    return SplitScientific(buf);
}

constexpr int kGeneralDigits = 15;    // dates and the object inspector
constexpr int kExtendedDigits = 16;   // floating values as the platform writes them
constexpr int kFixedDecimals = 18;

void StripTrailingZeros(QByteArray& digits)
{
    // At least one digit is always left, so a digit string like "1000" shrinks to "1" but never
    // becomes empty.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
}

// Examples: digits "1500000000000000" with exponent 20 give "1.5E20"; digits "1" with exponent -7
// give "1E-7", with no point when a single digit remains.
QString ExponentForm(const Digits& d)
{
    QByteArray digits = d.digits;
    StripTrailingZeros(digits);
    QString s = d.negative ? QStringLiteral("-") : QString();
    s += QChar(digits[0]);
    if (digits.size() > 1) {
        s += u'.';
        s += QString::fromLatin1(digits.mid(1));
    }
    s += u'E';
    s += QString::number(d.exponent);
    return s;
}

// Plain decimal layout of the digits, with at least minDecimals decimals
// (padded with zeros) and no point when there are none.
QString FixedForm(const Digits& d, int minDecimals)
{
    QByteArray digits = d.digits;
    QByteArray intPart;
    QByteArray frac;
    // A non-negative exponent splits at exponent + 1, padding with zeros when the digits are
    // shorter: digits "15" with exponent 3 give "1500". A negative one puts -exponent - 1 zeros
    // after "0.": digits "5" with exponent -2 give "0.05".
    if (d.exponent >= 0) {
        while (digits.size() < d.exponent + 1)
            digits.append('0');
        intPart = digits.left(d.exponent + 1);
        frac = digits.mid(d.exponent + 1);
    } else {
        intPart = "0";
        frac = QByteArray(-d.exponent - 1, '0') + digits;
    }
    // With no required decimals the fraction loses its trailing zeros, so an integral value gets
    // no point at all.
    if (minDecimals == 0) {
        while (frac.endsWith('0'))
            frac.chop(1);
    } else {
        while (frac.size() < minDecimals)
            frac.append('0');
    }
    QString s = d.negative ? QStringLiteral("-") : QString();
    s += QString::fromLatin1(intPart);
    if (!frac.isEmpty()) {
        s += u'.';
        s += QString::fromLatin1(frac);
    }
    return s;
}

// Exponent form for values below 0.0001 and for those whose integer part
// has more digits than the precision; fixed notation in between.
bool NeedsExponent(int exponent, int digits)
{
    // Exponent -4 is still fixed (0.0001 and up), as is any exponent below the digit count; for 16
    // digits, 1E16 is the first exponent value.
    return exponent < -4 || exponent >= digits;
}

QString SpecialText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    // Only reached for infinities and NaN, so a value that is not NaN is one of the two infinities
    // and its sign picks the text.
    return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

QString Indent(int level)
{
    return QString(2 * level, u' ');
}

QString NewLine(int level)
{
    return kLineBreak + Indent(level);
}

// Written as is inside quotes: printable characters of the code page.
bool IsPlainChar(QChar c)
{
    const char16_t u = c.unicode();
    // Control characters, the quote and the C1 range 0x7F to 0x9F are never written inside quotes.
    // Characters the code page cannot encode are excluded too; all of these become #nnn.
    if (u < 0x20 || u == u'\'' || (u >= 0x7F && u <= 0x9F))
        return false;
    return IsAnsiEncodable(c);
}

class Formatter
{
public:
    QString Result() const { return FOut; }

    void WriteObject(const ObjectNode& node, int level)
    {
        FOut += Indent(level);
        switch (node.kind) {
        case ObjectKind::Inherited: FOut += QLatin1String("inherited "); break;
        case ObjectKind::Inline: FOut += QLatin1String("inline "); break;
        default: FOut += QLatin1String("object "); break;
        }
        if (!node.name.isEmpty()) {
            FOut += node.name;
            FOut += QLatin1String(": ");
        }
        FOut += node.className;
        if (node.position) {
            FOut += QLatin1String(" [");
            FOut += QString::number(*node.position);
            FOut += u']';
        }
        FOut += kLineBreak;
        // Properties are written before children, the only order the parser accepts.
        for (const Property& p : node.properties)
            WriteProperty(p, level + 1);
        for (const ObjectNode& child : node.children)
            WriteObject(child, level + 1);
        FOut += Indent(level);
        FOut += QLatin1String("end");
        FOut += kLineBreak;
    }

private:
    QString FOut;

    void WriteProperty(const Property& p, int level)
    {
        FOut += Indent(level);
        FOut += p.name;
        FOut += QLatin1String(" = ");
        // The value continues the property's line; level is that line's level, so nested lines of
        // lists, collections, binary and long strings indent one level deeper.
        WriteValue(p.value, level);
        FOut += kLineBreak;
    }

    // level: nesting level of the line on which the value starts.
    void WriteValue(const Value& v, int level)
    {
        switch (v.kind) {
        case ValueKind::Integer:
            FOut += QString::number(v.integer);
            break;
        case ValueKind::Float:
            FOut += FormatExtendedText(v.Extended());
            break;
        // The double is narrowed to float. A value beyond the single range becomes infinite and is
        // written as INF or -INF without the s suffix.
        case ValueKind::Single:
            // A value beyond the range of singles is infinite as a single.
            if (std::isfinite(float(v.number)))
                FOut += FormatSingleText(float(v.number)) + u's';
            else
                FOut += SpecialText(float(v.number));
            break;
        case ValueKind::Currency:
            // The stored integer is already the amount times 10000, so it is written unchanged:
            // 12.5 is held and written as 125000c.
            FOut += QString::number(v.integer) + u'c';
            break;
        case ValueKind::Date:
            // Non-finite dates are written without the d suffix.
            if (std::isfinite(v.number))
                FOut += FormatGeneralText(v.number) + u'd';
            else
                FOut += SpecialText(v.number);
            break;
        case ValueKind::String:
            FOut += FormatStringLiteral(v.text, level);
            break;
        case ValueKind::Ident:
            FOut += v.text;
            break;
        case ValueKind::False:
            FOut += QLatin1String("False");
            break;
        case ValueKind::True:
            FOut += QLatin1String("True");
            break;
        case ValueKind::Nil:
            FOut += QLatin1String("nil");
            break;
        case ValueKind::Null:
            FOut += QLatin1String("Null");
            break;
        case ValueKind::Set:
            FOut += u'[';
            FOut += v.names.join(QLatin1String(", "));
            FOut += u']';
            break;
        case ValueKind::List:
            // Each item goes on its own line one level deeper, and ')' follows the last item
            // directly; an empty list is "()".
            FOut += u'(';
            for (const Value& item : v.items) {
                FOut += NewLine(level + 1);
                WriteValue(item, level + 1);
            }
            FOut += u')';
            break;
        case ValueKind::Collection:
            // Each item line is "item" with an optional [order]. Its properties sit two levels
            // deeper, and its "end" is one level deeper than the property. '>' follows the last
            // "end", so an empty collection is "<>".
            FOut += u'<';
            for (const CollectionItem& item : v.collection) {
                FOut += NewLine(level + 1);
                FOut += QLatin1String("item");
                if (item.order) {
                    FOut += QLatin1String(" [");
                    FOut += QString::number(*item.order);
                    FOut += u']';
                }
                FOut += kLineBreak;
                for (const Property& p : item.properties)
                    WriteProperty(p, level + 2);
                FOut += Indent(level + 1);
                FOut += QLatin1String("end");
            }
            FOut += u'>';
            break;
        case ValueKind::Binary:
            WriteBinary(v.bytes, level);
            break;
        }
    }

    void WriteBinary(const QByteArray& bytes, int level)
    {
        FOut += u'{';
        // Data of 32 bytes or more puts every 32-byte row on its own indented line, while shorter
        // data stays inline. For example, 4 bytes give "{0A0B0C0D}", and exactly 32 bytes give one
        // indented row.
        const bool multiLine = bytes.size() >= kBinaryBytesPerLine;
        for (qsizetype i = 0; i < bytes.size(); i += kBinaryBytesPerLine) {
            if (multiLine)
                FOut += NewLine(level + 1);
            FOut += QString::fromLatin1(bytes.mid(i, kBinaryBytesPerLine).toHex().toUpper());
        }
        FOut += u'}';
    }
};

} // namespace

QString FormatExtendedText(long double v)
{
    if (!std::isfinite(v))
        return SpecialText(double(v));
    // Zero is written directly in the 18-decimal fixed form.
    if (v == 0)
        return QStringLiteral("0.000000000000000000");
    Digits d = RoundToDigits(v, kExtendedDigits);
    if (NeedsExponent(d.exponent, kExtendedDigits))
        return ExponentForm(d);
    // Fixed notation shows no more than 18 decimals: small values keep
    // fewer significant digits.
    const int fitting = d.exponent + kFixedDecimals + 1;
    if (fitting < kExtendedDigits)
        d = RoundToDigits(v, fitting);
    // For example, 1/3 rounds to sixteen 3s with exponent -1, so the fraction is those 16 digits
    // padded to 18: 0.333333333333333300.
    return FixedForm(d, kFixedDecimals);
}

QString FormatGeneralText(double v)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    if (v == 0)
        return QStringLiteral("0");
    // It rounds to 15 significant digits and drops trailing zeros, so 45000.5 stays 45000.5 and
    // 2.0 becomes 2.
    Digits d = RoundToDigits(v, kGeneralDigits);
    StripTrailingZeros(d.digits);
    return NeedsExponent(d.exponent, kGeneralDigits) ? ExponentForm(d) : FixedForm(d, 0);
}

QString FormatSingleText(float v)
{
    if (!std::isfinite(v))
        return SpecialText(v);
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back to the same float.
    // One byte is kept free for the terminator written below.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    *res.ptr = '\0';
    Digits d = SplitScientific(buf);
    StripTrailingZeros(d.digits);
    // The fixed-or-exponent choice uses the 15-digit limit, like FormatGeneralText.
    return NeedsExponent(d.exponent, kGeneralDigits) ? ExponentForm(d) : FixedForm(d, 0);
}

QString FormatStringLiteral(const QString& s, int level)
{
    // An empty string is the only case that writes an empty quoted pair.
    if (s.isEmpty())
        return QStringLiteral("''");
    QString out;
    const qsizetype n = s.size();
    // A string longer than 64 characters starts on a fresh line one level deeper than the property
    // line.
    if (n > kStringLineLength)
        out += NewLine(level + 1);
    qsizetype i = 0;
    qsizetype lineStart = 0;   // index of the first character on the current line
    // Runs of plain characters are quoted together, and every other character becomes its own
    // #code. After 64 characters counted from lineStart, the text breaks with " +" and continues
    // on a new line. For example, 70 plain characters give a line of 64 quoted characters with "
    // +", then a line with the remaining 6.
    while (i < n) {
        bool lineBreak = false;
        if (IsPlainChar(s[i])) {
            const qsizetype j = i;
            do {
                ++i;
            } while (i < n && IsPlainChar(s[i]) && i - lineStart < kStringLineLength);
            lineBreak = i - lineStart >= kStringLineLength;
            out += u'\'';
            out += QStringView(s).mid(j, i - j);
            out += u'\'';
        } else {
            out += u'#';
            // The code is one UTF-16 unit, so a character outside the BMP is written as two
            // #codes. Each code counts as one character toward the line limit, however many digits
            // it has.
            out += QString::number(s[i].unicode());
            ++i;
            lineBreak = i - lineStart >= kStringLineLength;
        }
        // No " +" follows the last piece, so a string ending exactly at the limit has no dangling
        // break.
        if (lineBreak && i < n) {
            out += QLatin1String(" +");
            out += NewLine(level + 1);
            lineStart = i;
        }
    }
    return out;
}

QString FormatComponentText(const ObjectNode& root)
{
    Formatter f;
    f.WriteObject(root, 0);
    return f.Result();
}

} // namespace lm::ctext
