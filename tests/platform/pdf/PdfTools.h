#pragma once
// Runs the PDF tools of poppler and qpdf on a file and hands back what they
// print, so that tests check PDFs the way any reader sees them.

#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace pdftools {

struct TResult
{
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TResult Run(const QString& program, const QStringList& args);
// `qpdf --check`: true when qpdf finds no error and no warning.
bool QpdfCheck(const QString& file, QString* report = nullptr);
QString PdfText(const QString& file, int firstPage = 0, int lastPage = 0);
// `pdfinfo` lines as key -> value.
QString PdfInfoValue(const QString& file, const QString& key);
// `qpdf --json` of the file.
QJsonDocument QpdfJson(const QString& file);

} // namespace pdftools
