#include "engine/base/XmlText.h"

#include "platform/core/Exceptions.h"
#include "platform/ini/BoundedFile.h"
#include "platform/values/CodePage.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

// The Windows code page of an encoding name our code-page layer decodes; 0
// for any other name.
int XmlWindowsCodePage(const QString& encoding)
{
    const QString e = encoding.toLower();
    for (const int cp : {1250, 1252})
        if (e == QStringLiteral("windows-%1").arg(cp) || e == QStringLiteral("cp%1").arg(cp)
            || e == QStringLiteral("x-cp%1").arg(cp))
            return cp;
    return 0;
}

} // namespace

QString DeclaredXmlEncoding(const QByteArray& data)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const QString head = QString::fromLatin1(data.left(200));
    const QRegularExpressionMatch m = declaration.match(head);
    return m.hasMatch() ? m.captured(1) : QString();
}

QByteArray XmlTextForReader(const QString& text)
{
    static const QRegularExpression encodingAttribute(
        QStringLiteral(R"((^\s*<\?xml[^>]*?)encoding\s*=\s*["'][^"']*["'])"));
    QString source = text;
    source.replace(encodingAttribute, QStringLiteral(R"(\1encoding="UTF-8")"));
    return source.toUtf8();
}

QByteArray XmlBytesForReader(const QByteArray& data)
{
    const QString encoding = DeclaredXmlEncoding(data);
    if (encoding.isEmpty() || QStringDecoder(encoding.toLatin1().constData()).isValid())
        return data;
    if (const int codePage = XmlWindowsCodePage(encoding))
        return XmlTextForReader(DecodeAnsi(data, codePage));
    const QString name = encoding.toLower();
    if (name == QLatin1String("us-ascii") || name == QLatin1String("ascii"))
        return XmlTextForReader(QString::fromLatin1(data));
    throw Exception(QStringLiteral("Unsupported encoding %1").arg(encoding));
}

bool ReadXmlFile(const QString& fileName, QByteArray& data, QString& error)
{
    // Scripts name these files: a pipe, a device or a huge file fails at
    // once, and the file is known to the run as one it read.
    QString why;
    std::optional<QByteArray> bytes = ReadBoundedFile(fileName, MaxXmlDocumentFileSize, &why);
    if (!bytes) {
        error = QStringLiteral("Cannot open file: %1").arg(why);
        return false;
    }
    data = std::move(*bytes);
    return true;
}
