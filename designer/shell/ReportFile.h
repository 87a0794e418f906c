#pragma once
// Writing a report file so that the user's work is never at risk: the new
// text goes to a temporary file beside the target first; only when it is
// complete and on the disk does it take the file's name in one rename, while
// the file there becomes the backup (same name, extension ".~lm", replacing
// an older backup) through a second name made beforehand. The name never
// goes missing, not even for a moment. A failure before the rename leaves the
// file and its backup as they were. A report that is a symbolic link is
// written at the link's target, and its backup goes beside that file.

#include <QByteArray>
#include <QString>

// The backup of a report file: "report.lm" -> "report.~lm".
QString BackupFileName(const QString& fileName);

// Writes bytes to fileName as above; with makeBackup the file there before
// becomes the backup. Raises EInOutError with the reason.
void WriteReportFile(const QString& fileName, const QByteArray& bytes, bool makeBackup);
