// Writing report files: a temporary file first, the backup only once the
// new text is complete, nothing changed when a step fails.

#include "designer/shell/ReportFile.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
