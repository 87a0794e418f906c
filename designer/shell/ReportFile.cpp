#include "designer/shell/ReportFile.h"

#include "platform/core/Exceptions.h"
#include "platform/pdf/SafeFileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// rename(2): replaces an existing target in one step.
void RenameOver(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EInOutError(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3")
                              .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

QString BackupFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + QStringLiteral(".~lm");
}

void WriteReportFile(const QString& fileName, const QByteArray& bytes, bool makeBackup)
{
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". It is not a file.").arg(fileName));
    const QString temp = CreateTempFileBeside(fileName);
    struct TempGuard
    {
        QString path;
        ~TempGuard()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } tempGuard{temp};
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
    }

    const bool backup = makeBackup && QFileInfo::exists(fileName);
    if (!backup) {
        ReplaceFileWith(temp, fileName);
        tempGuard.path.clear();
        return;
    }
    // The old backup steps aside until the new file is in place.
    const QString backupName = BackupFileName(fileName);
    const QFileInfo oldBackupInfo(backupName);
    if (oldBackupInfo.exists() && !oldBackupInfo.isFile())
        throw EInOutError(QStringLiteral("Cannot make the backup \"%1\". It is not a file.").arg(backupName));
    QString oldBackup;
    if (QFileInfo::exists(backupName)) {
        // A free name beside the backup.
        oldBackup = CreateTempFileBeside(backupName);
        QFile::remove(oldBackup);
        try {
            RenameOver(backupName, oldBackup);
        } catch (...) {
            QFile::remove(oldBackup);
            throw;
        }
    }
    try {
        RenameOver(fileName, backupName);
    } catch (...) {
        if (!oldBackup.isEmpty())
            RenameOver(oldBackup, backupName);
        throw;
    }
    try {
        // The new file keeps the permissions the file had.
        QFile::setPermissions(temp, QFile::permissions(backupName));
        ReplaceFileWith(temp, fileName);
        tempGuard.path.clear();
    } catch (...) {
        RenameOver(backupName, fileName);
        if (!oldBackup.isEmpty())
            RenameOver(oldBackup, backupName);
        throw;
    }
    if (!oldBackup.isEmpty())
        QFile::remove(oldBackup);
}
