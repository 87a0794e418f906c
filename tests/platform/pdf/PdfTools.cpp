#include "PdfTools.h"

#include <QProcess>

namespace pdftools {

TResult Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    TResult r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return r;
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool QpdfCheck(const QString& file, QString* report)
{
    const TResult r = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (report)
        *report = r.Out + r.Err;
    return r.ExitCode == 0 && !r.Out.contains(QLatin1String("WARNING")) && !r.Err.contains(QLatin1String("WARNING"));
}

QString PdfText(const QString& file, int firstPage, int lastPage)
{
    QStringList args{QStringLiteral("-layout")};
    if (firstPage > 0)
        args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        args << QStringLiteral("-l") << QString::number(lastPage);
    args << file << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), args).Out;
}

QString PdfInfoValue(const QString& file, const QString& key)
{
    const TResult r = Run(QStringLiteral("pdfinfo"), {file});
    for (const QString& line : r.Out.split(QLatin1Char('\n'))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon) == key)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

QJsonDocument QpdfJson(const QString& file)
{
    const TResult r = Run(QStringLiteral("qpdf"), {QStringLiteral("--json"), file});
    return QJsonDocument::fromJson(r.Out.toUtf8());
}

} // namespace pdftools
