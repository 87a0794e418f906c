// Writing report files: a temporary file first, the backup only once the
// new text is complete, nothing changed when a step fails.

#include "designer/shell/ReportFile.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ReportFileWriting, BackupNames)
{
    EXPECT_EQ(BackupFileName(QStringLiteral("/a/b/report.lm")), QStringLiteral("/a/b/report.~lm"));
    EXPECT_EQ(BackupFileName(QStringLiteral("/a/b.c/report")), QStringLiteral("/a/b.c/report.~lm"));
    EXPECT_EQ(BackupFileName(QStringLiteral("/a/x.tar.lm")), QStringLiteral("/a/x.tar.~lm"));
}

TEST(ReportFileWriting, BackupHoldsThePreviousVersionOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.lm"));
    WriteReportFile(path, "one", true);   // nothing to back up yet
    EXPECT_EQ(Read(path), "one");
    EXPECT_FALSE(QFileInfo::exists(BackupFileName(path)));
    WriteReportFile(path, "two", true);
    WriteReportFile(path, "three", true);
    EXPECT_EQ(Read(path), "three");
    EXPECT_EQ(Read(BackupFileName(path)), "two");
    // Without a backup (Save as) the file is replaced and the backup kept.
    WriteReportFile(path, "four", false);
    EXPECT_EQ(Read(path), "four");
    EXPECT_EQ(Read(BackupFileName(path)), "two");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(ReportFileWriting, AFailedStepLeavesFileAndBackupAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.lm"));
    Write(path, "current");
    // A folder in the backup's place: the old file cannot become the backup.
    ASSERT_TRUE(QDir().mkpath(BackupFileName(path) + QStringLiteral("/inside")));
    EXPECT_THROW(WriteReportFile(path, "new", true), EInOutError);
    EXPECT_EQ(Read(path), "current");
    EXPECT_TRUE(QFileInfo(BackupFileName(path) + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"r.lm"}));

    // A target that is a folder is left alone, with the backup beside it.
    const QString folder = dir.filePath(QStringLiteral("f.lm"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/x")));
    Write(BackupFileName(folder), "old backup");
    EXPECT_THROW(WriteReportFile(folder, "new", true), EInOutError);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/x")).isDir());
    EXPECT_EQ(Read(BackupFileName(folder)), "old backup");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"f.~lm", "r.lm"}));

    // A name too long for the temporary file beside it.
    const QString longName = dir.filePath(QString(250, u'n') + QStringLiteral(".lm"));
    EXPECT_THROW(WriteReportFile(longName, "x", true), EInOutError);

    // No folder at all.
    EXPECT_THROW(WriteReportFile(dir.filePath(QStringLiteral("none/r.lm")), "x", true), EInOutError);
}

namespace {

// The names moved away from or deleted in a folder while an action runs,
// as inotify reports them.
QStringList NamesLeavingDuring(const QString& folder, const std::function<void()>& action)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_GE(inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_MOVED_FROM | IN_DELETE), 0);
    action();
    QStringList names;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0)
                names << QFile::decodeName(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(fd);
    return names;
}

} // namespace

TEST(ReportFileWriting, TheFileAndItsBackupNeverLeaveTheirNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.lm"));
    Write(path, "one");
    Write(BackupFileName(path), "zero");
    const QStringList leaving = NamesLeavingDuring(dir.path(), [&] {
        WriteReportFile(path, "two", true);
        WriteReportFile(path, "three", true);
        WriteReportFile(path, "four", false);
    });
    EXPECT_FALSE(leaving.contains(QStringLiteral("r.lm"))) << leaving.join(u' ').toStdString();
    EXPECT_FALSE(leaving.contains(QStringLiteral("r.~lm"))) << leaving.join(u' ').toStdString();
    EXPECT_EQ(Read(path), "four");
    EXPECT_EQ(Read(BackupFileName(path)), "two");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"r.lm", "r.~lm"}));
}

TEST(ReportFileWriting, ALinkedReportWritesTheLinksTargetAndKeepsTheLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    const QString real = dir.filePath(QStringLiteral("real/r.lm"));
    const QString link = dir.filePath(QStringLiteral("r.lm"));
    Write(real, "one");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/r.lm"), link));   // relative, as users make them
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);

    WriteReportFile(link, "two", true);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(real), "two");
    EXPECT_EQ(Read(BackupFileName(real)), "one");   // the backup goes beside the file itself
    EXPECT_FALSE(QFile::permissions(real) & (QFile::ReadGroup | QFile::ReadOther));   // kept as they were
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"r.lm"}));

    // A link whose target is not there yet: the target is made.
    const QString dangling = dir.filePath(QStringLiteral("new.lm"));
    ASSERT_TRUE(QFile::link(QStringLiteral("real/new.lm"), dangling));
    WriteReportFile(dangling, "fresh", true);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(Read(dir.filePath(QStringLiteral("real/new.lm"))), "fresh");

    // A loop of links is refused and left alone.
    const QString a = dir.filePath(QStringLiteral("a.lm"));
    const QString b = dir.filePath(QStringLiteral("b.lm"));
    ASSERT_TRUE(QFile::link(b, a));
    ASSERT_TRUE(QFile::link(a, b));
    EXPECT_THROW(WriteReportFile(a, "x", true), EInOutError);
    EXPECT_TRUE(QFileInfo(a).isSymLink());
    EXPECT_TRUE(QFileInfo(b).isSymLink());
}
