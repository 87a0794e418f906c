#include "engine/base/GeneralUtils.h"

#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>

#ifndef LM_PROJECT_VERSION
#error "LM_PROJECT_VERSION must hold the build's version number"
#endif

namespace {

bool isOwnExecutable(const QString& fileName)
{
    if (!QCoreApplication::instance() || fileName.isEmpty())
        return false;
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !own.isEmpty() && QFileInfo(fileName).canonicalFilePath() == own;
}

std::optional<QStringList>& commandLineOverride()
{
    static std::optional<QStringList> params;
    return params;
}

// The locale-free conversion: optional sign, digits with an optional "."
// fraction, optional exponent.
bool tryPlainFloat(const QString& s, double& value)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(s).hasMatch())
        return false;
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

void TFileVersionInfo::LoadFromFile(const QString& fileName)
{
    *this = TFileVersionInfo();
    if (!isOwnExecutable(fileName))
        return;
    const QStringList parts = QStringLiteral(LM_PROJECT_VERSION).split(u'.');
    int* numbers[] = {&Major, &Minor, &Release, &Build};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *numbers[i] = parts[i].toInt() & 0xFFFF;
    ProductName = QStringLiteral("Lumari Reports");
    ProductVersion = QStringLiteral(LM_PROJECT_VERSION);
    const QString exe = QFileInfo(fileName).fileName();
    InternalName = QFileInfo(fileName).completeBaseName();
    OriginalFilename = exe;
}

QString GetFileVersion(const QString& fileName, int parts)
{
    if (parts <= 0)
        return QString();
    TFileVersionInfo info;
    info.LoadFromFile(fileName);
    if (info.ProductVersion.isEmpty())
        return QString();
    const int numbers[] = {info.Major, info.Minor, info.Release, info.Build};
    QStringList out;
    for (int i = 0; i < parts && i < 4; ++i)
        out << QString::number(numbers[i]);
    return out.join(u'.');
}

double StrToNum(const QString& s)
{
    const TFormatSettings& fs = FormatSettings();
    QString text = s;
    QChar mark;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c != fs.DecimalSeparator && c != fs.ThousandSeparator)
            continue;
        if (mark.isNull())
            mark = c;
        else if (c != mark)
            text.remove(i, 1);
    }
    double value = 0;
    if (TryStrToFloat(text, value) || tryPlainFloat(text, value))
        return value;
    throw EConvertError(QStringLiteral("Invalid number %1.").arg(text));
}

QStringList CommandLineParams()
{
    if (commandLineOverride())
        return *commandLineOverride();
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

void SetCommandLineParams(const QStringList& params)
{
    commandLineOverride() = params;
}

void ResetCommandLineParams()
{
    commandLineOverride().reset();
}

int FindCmdLineParam(const QString& prefix)
{
    const QString upperPrefix = prefix.toUpper();
    const QStringList params = CommandLineParams();
    for (int i = 0; i < params.size(); ++i)
        if (params[i].toUpper().startsWith(upperPrefix))
            return i;
    return -1;
}

void FreeStringsObjects(TStrings& strings)
{
    for (int i = strings.Count() - 1; i >= 0; --i) {
        TObject* object = strings.Objects(i);
        strings.SetObjects(i, nullptr);
        delete object;
    }
}
