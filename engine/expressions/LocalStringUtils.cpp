#include "engine/expressions/LocalStringUtils.h"

#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

namespace lm::exprlocal {

double StrToNum(const QString& s)
{
    const TFormatSettings& fs = FormatSettings();
    QString text = s;
    QChar kept;
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c != fs.DecimalSeparator && c != fs.ThousandSeparator)
            continue;
        if (kept.isNull())
            kept = c;
        else if (c != kept)
            text.remove(i, 1);
    }
    double value = 0;
    if (TryStrToFloat(text, value))
        return value;
    TFormatSettings plain = TFormatSettings::Default();
    plain.DecimalSeparator = u'.';
    plain.ThousandSeparator = u',';
    if (TryStrToFloat(text, value, plain))
        return value;
    throw Exception(QStringLiteral("Invalid number %1.").arg(text));
}

QString IncString(const QString& s, const QString& def)
{
    if (s.isEmpty())
        return def;
    QString result = s;
    for (int i = int(result.size()) - 1; i >= 0; --i) {
        const char16_t c = result[i].unicode();
        if ((c >= '0' && c <= '8') || (c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'y')) {
            result[i] = QChar(char16_t(c + 1));
            return result;
        }
        if (c == '9')
            result[i] = u'0';
        else if (c == 'Z')
            result[i] = u'A';
        else if (c == 'z')
            result[i] = u'a';
        if (i == 0) {
            // The carry runs off the front: the new first character follows
            // the kind of the character visited last.
            const QChar lead = c == '9' ? QChar(u'1') : c == 'Z' ? QChar(u'Z') : c == 'z' ? QChar(u'z') : QChar(u'A');
            return lead + result;
        }
    }
    return result;
}

} // namespace lm::exprlocal
