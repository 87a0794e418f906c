// Temporary files beside a target: a writer's file is its own while it
// lives; what a killed writer left is cleared by the next one.

#include "platform/pdf/SafeFileReplace.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList HiddenNames(const QString& folder)
{
    return QDir(folder).entryList(
        {QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void Touch(const QString& name)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(TempFileBeside, StaleFilesGoAndFilesOfLiveWritersStay)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.pdf"));
    const QString stale = dir.filePath(QStringLiteral(".out.pdf.Ab12Cd")); // left by a killed writer
    const QString other = dir.filePath(QStringLiteral(".out.pdf.notes")); // not one of ours
    const QString otherTarget = dir.filePath(QStringLiteral(".other.pdf.Ab12Cd"));
    Touch(stale);
    Touch(other);
    Touch(otherTarget);

    TTempFileBeside writer(target);
    EXPECT_TRUE(QFileInfo(writer.FileName()).fileName().startsWith(QStringLiteral(".out.pdf.")));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(otherTarget));

    // A second writer to the same target leaves the first one's file alone.
    {
        TTempFileBeside second(target);
        EXPECT_TRUE(QFile::exists(writer.FileName()));
        EXPECT_NE(second.FileName(), writer.FileName());
    }
    RemoveStaleTempFilesBeside(target);
    EXPECT_TRUE(QFile::exists(writer.FileName()));

    {
        QFile f(writer.FileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("finished");
    }
    writer.ReplaceTarget();
    QFile result(target);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("finished"));
    EXPECT_EQ(HiddenNames(dir.path()),
        (QStringList {QStringLiteral(".other.pdf.Ab12Cd"), QStringLiteral(".out.pdf.notes")}));
}

TEST(TempFileBeside, AnUnfinishedFileGoesWithItsWriter)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.pdf"));
    QString name;
    {
        TTempFileBeside writer(target);
        name = writer.FileName();
        EXPECT_TRUE(QFile::exists(name));
    }
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_THROW(TTempFileBeside(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))), Exception);
}

TEST(TempFileBeside, ALinkedTargetIsWrittenThroughTheLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    const QString link = dir.filePath(QStringLiteral("latest.pdf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("out/report.pdf"), link));   // not there yet
    for (const QByteArray& text : {QByteArray("first"), QByteArray("second")}) {
        TTempFileBeside writer(link);
        EXPECT_TRUE(writer.FileName().startsWith(dir.filePath(QStringLiteral("out/.report.pdf."))));
        QFile f(writer.FileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        writer.ReplaceTarget();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        QFile result(dir.filePath(QStringLiteral("out/report.pdf")));
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        EXPECT_EQ(result.readAll(), text);
    }
}
