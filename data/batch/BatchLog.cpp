#include "data/batch/BatchLog.h"

#include "engine/base/FileUtils.h"
#include "platform/values/CodePage.h"
#include "platform/values/FormatSettings.h"

#include <algorithm>

bool TBatchLog::Open(const QString& fileName)
{
    Close();
    FFile.setFileName(fileName);
    // Unbuffered: a line the disk refuses is not kept to be written again on close.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    FCreated = FFile.open(mode | QIODevice::NewOnly);
    return FCreated || FFile.open(mode);
}

bool TBatchLog::Write(const QString& line)
{
    if (!FFile.isOpen())
        return true;
    const QByteArray bytes = EncodeAnsi(EscapeControlCharacters(line)) + QByteArrayLiteral("\r\n");
    const qint64 before = FFile.size();
    if (FFile.write(bytes) != bytes.size()) {
        FError = FFile.error() != QFileDevice::NoError ? FFile.errorString()
                                                       : QStringLiteral("the disk took only part of a line");
        // No piece of the line stays: the next run's lines start on a line
        // of their own. (Shortening needs no room on the disk.)
        if (before >= 0 && FFile.size() > before)
            FFile.resize(before);
        FFile.close();
        if (FCreated && before == 0)
            QFile::remove(FFile.fileName());
        return false;
    }
    return true;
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

QString CutQuotedInput(const QString& line)
{
    QString out;
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype open = line.indexOf(u'"', at);
        if (open < 0) {
            out += QStringView(line).mid(at);
            break;
        }
        out += QStringView(line).mid(at, open + 1 - at);
        const qsizetype close = line.indexOf(u'"', open + 1);
        const qsizetype end = close < 0 ? line.size() : close;
        const QStringView quoted = QStringView(line).mid(open + 1, end - open - 1);
        if (quoted.size() > MaxQuotedInput)
            out += quoted.left(MaxQuotedInput) + QStringLiteral("...");
        else
            out += quoted;
        if (close < 0)
            break;
        out += u'"';
        at = close + 1;
    }
    // Input repeated without quotes is cut with the whole line.
    if (out.size() > 4 * MaxQuotedInput)
        out = out.left(4 * MaxQuotedInput) + QStringLiteral("...");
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
