#include "data/batch/BatchLog.h"

#include "engine/base/FileUtils.h"
#include "platform/values/CodePage.h"
#include "platform/values/FormatSettings.h"

#include <algorithm>

bool TBatchLog::Open(const QString& fileName)
{
    Close();
    FFile.setFileName(fileName);
    return FFile.open(QIODevice::WriteOnly | QIODevice::Append);
}

void TBatchLog::Write(const QString& line)
{
    if (!FFile.isOpen())
        return;
    const QByteArray bytes = EncodeAnsi(EscapeControlCharacters(line)) + QByteArrayLiteral("\r\n");
    if (FFile.write(bytes) != bytes.size() || !FFile.flush())
        FFile.close();
}

void TBatchLog::Close()
{
    if (FFile.isOpen())
        FFile.close();
}

QString EscapeControlCharacters(const QString& text)
{
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (isControl(c))
            out += QLatin1Char('#') + QString::number(c.unicode());
        else
            out += c;
    }
    return out;
}

QString BatchLogFileName()
{
    return AppPath() + QStringLiteral("lumarireports.log");
}

QString BatchLogHeader()
{
    const TFormatSettings& fs = FormatSettings();
    return QStringLiteral("Report ") + FormatDateTime(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat, Now());
}
