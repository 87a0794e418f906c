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

// fsync of a file or a folder by name; false with errno set when it fails.
bool SyncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;   // EINVAL: cannot be synced, nothing to wait for
    const int code = errno;
    ::close(fd);
    errno = code;
    return synced;
}

} // namespace

// The file a write to the path reaches, as the kernel walks it: links are
// followed and the folder is resolved on disk, never by cleaning the text, so
// "missing/../x" or ".." after a linked folder means what open() makes of it.
QString ResolveWriteTarget(const QString& target)
{
    QByteArray path = QFile::encodeName(QDir::isAbsolutePath(target) ? target : QDir::currentPath() + u'/' + target);
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            const qsizetype slash = path.lastIndexOf('/');
            const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray("/");
            char real[PATH_MAX];
            if (!::realpath(folder.constData(), real))
                throw EInOutError(
                    QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), ErrnoText(errno)));
            const QByteArray base(real);
            return QFile::decodeName((base == "/" ? QByteArray() : base) + '/' + path.mid(slash + 1));
        }
        QByteArray link(4096, '\0');
        const ssize_t n = ::readlink(path.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n < 0 || n >= link.size())
            break;
        link.truncate(n);
        path = link.startsWith('/') ? link : path.left(path.lastIndexOf('/')) + '/' + link;
    }
    throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), ErrnoText(ELOOP)));
}

void SyncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!SyncPath(QFile::encodeName(folder), O_DIRECTORY))
        throw EInOutError(
            QStringLiteral("Cannot write in %1: %2").arg(QDir::toNativeSeparators(folder), ErrnoText(errno)));
}

TTempFileBeside::TTempFileBeside(const QString& target) : FTarget(ResolveWriteTarget(target))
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
    const QFileInfo info(ResolveWriteTarget(target));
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
    const QString resolved = ResolveWriteTarget(target);
    const QByteArray from = QFile::encodeName(tempFile);
    const QByteArray to = QFile::encodeName(resolved);
    const auto fail = [&target](int code) {
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), ErrnoText(code)));
    };
    struct stat old;
    const mode_t mode = ::stat(to.constData(), &old) == 0 && S_ISREG(old.st_mode)
                            ? (old.st_mode & 07777)
                            : (0666 & ~CurrentUmask());
    ::chmod(from.constData(), mode);
    // The new text and its name reach the disk before it takes the old name,
    // so a crash leaves the old file or the whole new one.
    if (!SyncPath(from, 0))
        fail(errno);
    SyncFolderOf(resolved);
    // rename(2) replaces the old file in one step: the name never goes missing.
    if (std::rename(from.constData(), to.constData()) != 0)
        fail(errno);
    SyncFolderOf(resolved);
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
