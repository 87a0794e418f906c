#include "data/batch/BatchLog.h"

#include "engine/base/FileUtils.h"
#include "platform/values/CodePage.h"
#include "platform/values/FormatSettings.h"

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
    const QByteArray bytes = EncodeAnsi(line) + QByteArrayLiteral("\r\n");
    if (FFile.write(bytes) != bytes.size() || !FFile.flush())
        FFile.close();
}

void TBatchLog::Close()
{
    if (FFile.isOpen())
        FFile.close();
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
