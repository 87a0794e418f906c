#include "platform/pdf/SafeFileReplace.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

QString CreateTempFileBeside(const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    QTemporaryFile temp(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        throw EInOutError(QStringLiteral("Cannot create a file in %1: %2").arg(QDir::toNativeSeparators(folder),
                                                                                temp.errorString()));
    const QString name = temp.fileName();
    temp.close();
    return name;
}

void ReplaceFileWith(const QString& tempFile, const QString& target)
{
    const QByteArray from = QFile::encodeName(tempFile);
    const QByteArray to = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    struct stat old;
    const mode_t mode = ::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode)
                            ? (old.st_mode & 07777)
                            : (0666 & ~CurrentUmask());
    ::chmod(from.constData(), mode);
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int code = errno;
        throw EInOutError(QStringLiteral("Cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(code))));
    }
}
