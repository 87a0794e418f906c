#pragma once
// Writing a report file so that the user's work is never at risk: the new
// text goes to a temporary file beside the target first; only when it is
// complete does the file there become the backup (same name, extension
// ".~lm", replacing an older backup) and the new file take its name. A
// failure at any step leaves the file and its backup as they were.

#include <QByteArray>
#include <QString>

// The backup of a report file: "report.lm" -> "report.~lm".
QString BackupFileName(const QString& fileName);

// Writes bytes to fileName as above; with makeBackup the file there before
// becomes the backup. Raises EInOutError with the reason.
void WriteReportFile(const QString& fileName, const QByteArray& bytes, bool makeBackup);
