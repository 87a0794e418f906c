#include "designer/shell/ReportFile.h"

#include "platform/core/Exceptions.h"
#include "platform/pdf/SafeFileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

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

// Removes the file it names unless cleared.
struct TTempNameGuard
{
    QString path;
    ~TTempNameGuard()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// A free name beside backupName that also names the file at fileName: a hard
// link, or a copy where the file system has none.
QString SecondNameOf(const QString& fileName, const QString& backupName)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = CreateTempFileBeside(backupName);
        QFile::remove(name);
        if (::link(QFile::encodeName(fileName).constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        const int code = errno;
        if (code == EEXIST)
            continue;
        if (code == EPERM || code == EXDEV || code == ENOTSUP || code == EMLINK) {
            if (QFile::copy(fileName, name))
                return name;
            QFile::remove(name);
        }
        throw EInOutError(QStringLiteral("Cannot make the backup \"%1\". %2")
                              .arg(backupName, QString::fromLocal8Bit(std::strerror(code))));
    }
    throw EInOutError(QStringLiteral("Cannot make the backup \"%1\".").arg(backupName));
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
    // A report that is a symbolic link is written where the link points; the
    // link stays.
    const QString realName = ResolveWriteTarget(fileName);
    const QFileInfo target(realName);
    if (target.exists() && !target.isFile())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". It is not a file.").arg(fileName));
    const QString temp = CreateTempFileBeside(realName);
    TTempNameGuard tempGuard{temp};
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
    }

    const bool backup = makeBackup && QFileInfo::exists(realName);
    if (!backup) {
        ReplaceFileWith(temp, realName);
        tempGuard.path.clear();
        return;
    }
    const QString backupName = BackupFileName(realName);
    const QFileInfo backupInfo(backupName);
    if ((backupInfo.exists() || backupInfo.isSymLink()) && !backupInfo.isFile())
        throw EInOutError(QStringLiteral("Cannot make the backup \"%1\". It is not a file.").arg(backupName));
    // The file there gets a second name first (the backup to be), then the new
    // file is renamed over it and the second name over the old backup: each
    // name holds a whole file at every moment.
    TTempNameGuard second{SecondNameOf(realName, backupName)};
    ReplaceFileWith(temp, realName);
    tempGuard.path.clear();
    RenameOver(second.path, backupName);
    second.path.clear();
    SyncFolderOf(backupName);
}
