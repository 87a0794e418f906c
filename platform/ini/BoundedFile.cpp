/*
 * Opens files named from outside and reads them whole under a byte bound, and keeps a process-wide
 * record of the files read. OpenBoundedFile opens without blocking. Through the descriptor it
 * checks that the file is regular, lies outside kernel pseudo file systems and fits the bound,
 * then restores blocking reads. ReadBoundedFile builds on it. Files are identified by device and
 * inode, so RecordedReadNamedBy matches any name of a file noted while recording was on, a link
 * included. The registry is one static guarded by its own mutex.
 */
#include "platform/ini/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

std::optional<QByteArray> RefuseBoundedFile(QString* why, const QString& fileName, const QString& reason)
{
    // why may be null; the result is always nullopt, so callers can return it directly.
    if (why)
        *why = QStringLiteral("\"%1\" %2").arg(QDir::toNativeSeparators(fileName), reason);
    return std::nullopt;
}

// Files read so far by device and inode, with the name each was read by.
struct TFileReads
{
    std::mutex Lock;
    bool Recording = false;
    // Keyed by identity, so two names of one file share an entry; try_emplace keeps the first
    // name.
    std::map<std::pair<dev_t, ino_t>, QString> Files;
};

TFileReads& FileReads()
{
    static TFileReads reads;
    return reads;
}

void NoteRead(const struct stat& st, const QString& fileName)
{
    TFileReads& reads = FileReads();
    const std::lock_guard lock(reads.Lock);
    // Nothing is kept before RecordFileReads, and no function here switches recording off again.
    if (reads.Recording)
        reads.Files.try_emplace({st.st_dev, st.st_ino}, QFileInfo(fileName).absoluteFilePath());
}

// Kernel file systems whose "regular" files are generated on reading: the
// process's environment, keys, tracing state. They hold no report's data.
bool IsOnPseudoFileSystem(int fd)
{
    constexpr unsigned long ConfigFsMagic = 0x62656570;   // not in the kernel's public header
    struct statfs fs;
    // A file system that cannot be identified is treated as pseudo, so the file is refused.
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case ConfigFsMagic:
    case TRACEFS_MAGIC:
    case EFIVARFS_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

void RecordFileReads()
{
    TFileReads& reads = FileReads();
    const std::lock_guard lock(reads.Lock);
    reads.Recording = true;
}

void NoteFileRead(const QString& fileName)
{
    struct stat st;
    // stat follows links; a name that cannot be stat'd is not recorded.
    if (!fileName.isEmpty() && ::stat(QFile::encodeName(fileName).constData(), &st) == 0)
        NoteRead(st, fileName);
}

QString RecordedReadNamedBy(const QString& path)
{
    struct stat st;
    // stat follows links, so a link to a recorded file finds its entry.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    TFileReads& reads = FileReads();
    const std::lock_guard lock(reads.Lock);
    const auto it = reads.Files.find({st.st_dev, st.st_ino});
    return it == reads.Files.end() ? QString() : it->second;
}

TBoundedFileOpen OpenBoundedFile(const QString& fileName, qint64 maxBytes)
{
    TBoundedFileOpen result;
    // Non-blocking open: a pipe would otherwise wait here for a writer.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.Refusal = TBoundedFileRefusal::CannotOpen;
        result.Error = errno;
        return result;
    }
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    // Noted before the checks below, so a refused file is recorded too.
    if (known)
        NoteRead(st, fileName);
    if (!known || !S_ISREG(st.st_mode) || IsOnPseudoFileSystem(fd)) {
        ::close(fd);
        result.Refusal = TBoundedFileRefusal::NotRegularFile;
        return result;
    }
    result.Size = st.st_size;
    // The bound is checked on the size at open; ReadBoundedFile guards separately against growth
    // while reading.
    if (st.st_size > maxBytes) {
        ::close(fd);
        result.Refusal = TBoundedFileRefusal::TooLarge;
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.Descriptor = fd;
    return result;
}

std::optional<QByteArray> ReadBoundedFile(const QString& fileName, qint64 maxBytes, QString* why)
{
    const auto tooLarge = [&] {
        return RefuseBoundedFile(why, fileName,
                                 QStringLiteral("is larger than %1 bytes.").arg(maxBytes));
    };
    const auto cannotRead = [&](int code) {
        return RefuseBoundedFile(why, fileName,
                                 QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(code))));
    };
    const TBoundedFileOpen file = OpenBoundedFile(fileName, maxBytes);
    switch (file.Refusal) {
    case TBoundedFileRefusal::None:
        break;
    case TBoundedFileRefusal::CannotOpen:
        return cannotRead(file.Error);
    case TBoundedFileRefusal::NotRegularFile:
        return RefuseBoundedFile(why, fileName, QStringLiteral("is not a regular file."));
    case TBoundedFileRefusal::TooLarge:
        return tooLarge();
    }
    const int fd = file.Descriptor;
    // Read up to one byte past the bound: a file that grows meanwhile is
    // refused as well.
    QByteArray bytes(static_cast<qsizetype>(file.Size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // Buffer full: holding one byte past the bound means too large; otherwise the buffer grows
        // by doubling, with a 4096 floor, capped at maxBytes + 1. With Size 10 and maxBytes 10 the
        // buffer holds 11, and an eleventh byte stops the loop.
        if (got == bytes.size()) {
            if (got > maxBytes)
                break;
            bytes.resize(std::min<qint64>(maxBytes + 1, std::max<qint64>(got * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        // An interrupted read is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved before close can overwrite it.
            const int code = errno;
            ::close(fd);
            return cannotRead(code);
        }
        // End of file.
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes)
        return tooLarge();
    bytes.truncate(got);
    return bytes;
}
