#include "platform/pdf/SafeFileReplace.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString ErrnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the path still names the file open on fd.
bool PathNamesOpenFile(const QByteArray& path, int fd)
{
    struct stat byPath, byFd;
    return ::lstat(path.constData(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && SameFile(byPath, byFd);
}

QString TempPrefix(const QFileInfo& target)
{
    return QStringLiteral(".") + target.fileName() + QLatin1Char('.');
}

} // namespace

TTempFileBeside::TTempFileBeside(const QString& target) : FTarget(QFileInfo(target).absoluteFilePath())
{
    RemoveStaleTempFilesBeside(FTarget);
    const QFileInfo info(FTarget);
    const QString folder = info.absolutePath();
    const QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + TempPrefix(info) + QStringLiteral("XXXXXX"));
    // A stale-file sweep of another writer may take a new file before it is
    // locked: then the name no longer names it, and we try again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray name = pattern;
        const termination::TSignalsHeld held;   // made and registered as one step
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);   // created 0600
        if (fd < 0)
            throw EInOutError(QStringLiteral("Cannot create a file in %1: %2")
                                  .arg(QDir::toNativeSeparators(folder), ErrnoText(errno)));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && PathNamesOpenFile(name, fd)) {
            FFd = fd;
            FFileName = QFile::decodeName(name);
            FGuard.emplace(FFileName);
            return;
        }
        ::close(fd);
    }
    throw EInOutError(QStringLiteral("Cannot create a file in %1.").arg(QDir::toNativeSeparators(folder)));
}

TTempFileBeside::~TTempFileBeside()
{
    if (FFd >= 0) {
        ::unlink(QFile::encodeName(FFileName).constData());
        FGuard.reset();
        ::close(FFd);
    }
}

void TTempFileBeside::ReplaceTarget()
{
    ReplaceFileWith(FFileName, FTarget);
    FGuard.reset();
    ::close(FFd);
    FFd = -1;
}

QString CreateTempFileBeside(const QString& target)
{
    const QFileInfo info(QFileInfo(target).absoluteFilePath());
    const QString folder = info.absolutePath();
    QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + TempPrefix(info) + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);   // created 0600
    if (fd < 0)
        throw EInOutError(
            QStringLiteral("Cannot create a file in %1: %2").arg(QDir::toNativeSeparators(folder), ErrnoText(errno)));
    ::close(fd);
    return QFile::decodeName(name);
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
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), ErrnoText(code)));
    }
}

void RemoveStaleTempFilesBeside(const QString& target)
{
    const QFileInfo info(target);
    const QDir folder(info.absolutePath());
    const QString prefix = TempPrefix(info);
    static const QRegularExpression suffix(QStringLiteral("^[A-Za-z0-9]{6}$"));
    const QStringList names = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!suffix.match(QStringView(name).mid(prefix.size())).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        // Only our own regular files, and only those no writer holds locked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && PathNamesOpenFile(path, fd))
            ::unlink(path.constData());
        ::close(fd);
    }
}
