/*
 * Checks the private-profile ini functions against files written byte for byte. Reads match
 * sections and keys without regard to case, trim blanks and one pair of matching quotes, and fall
 * back to the default. Writes rewrite only the line they touch, keep the file's line breaks and
 * leave no temporary behind. Refused names, values or files leave the bytes as they were. The
 * fixture gives each test a fresh folder and helpers that write and read the ini's raw bytes, so
 * every expectation is an exact byte string.
 */
#include "platform/ini/PrivateProfile.h"

#include "platform/values/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class PrivateProfileTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared after dir so the folder exists when this path is built from it.
    QString path = dir.filePath(QStringLiteral("settings.ini"));

    void writeRaw(const QByteArray& bytes)
    {
        QFile f(path);
        // An ASSERT inside a void helper only leaves the helper, and the test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw() const
    {
        QFile f(path);
        // A missing or unreadable file reads as an empty array, so a test can still compare it
        // against the bytes it expects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(PrivateProfileTest, ReadsIgnoreCaseBlanksAndQuotesAndFallBackToTheDefault)
{
    writeRaw("; comment\r\n[Settings]\r\n  GridX = 8 \r\nName=\"  quoted  \"\r\nOther='x'\r\nHalf=\"open\r\n"
             "[settings]\r\nGridX=99\r\n");
    // Of two sections whose names differ only in case, only the first is read, so 99 is never
    // returned.
    EXPECT_EQ(ReadProfileString(path, "SETTINGS", "gridx", "d"), "8");   // first section wins
    EXPECT_EQ(ReadProfileString(path, "Settings", "Name", "d"), "  quoted  ");
    EXPECT_EQ(ReadProfileString(path, "Settings", "Other", "d"), "x");
    // A quote without its partner is kept as part of the value.
    EXPECT_EQ(ReadProfileString(path, "Settings", "Half", "d"), "\"open");
    // The default is trimmed too: "def  " comes back as "def".
    EXPECT_EQ(ReadProfileString(path, "Settings", "Missing", "def  "), "def");
    EXPECT_EQ(ReadProfileString(path, "Nowhere", "GridX", "d"), "d");
    EXPECT_EQ(ReadProfileString(dir.filePath("absent.ini"), "Settings", "GridX", "d"), "d");
    // Keys come from the first matching section alone, in file order.
    EXPECT_EQ(ReadProfileKeys(path, "settings"), QStringList({"GridX", "Name", "Other", "Half"}));
    // Section names are listed as written, so both spellings appear.
    EXPECT_EQ(ReadProfileSectionNames(path), QStringList({"Settings", "settings"}));
}

TEST_F(PrivateProfileTest, LongValuesComeBackCutToTheBuffer)
{
    const QString longValue(5000, u'v');
    ASSERT_TRUE(WriteProfileString(path, "S", "K", longValue));
    // The optional last argument is a buffer size that keeps one slot for a terminator: 11 gives
    // 10 characters. Without it, 4096 of the 5000 written characters come back.
    EXPECT_EQ(ReadProfileString(path, "S", "K", QString()), QString(4096, u'v'));
    EXPECT_EQ(ReadProfileString(path, "S", "K", QString(), 11), QString(10, u'v'));
}

TEST_F(PrivateProfileTest, IntegersTakeTheLeadingNumberElseTheDefault)
{
    // Hex with 0x is accepted, and "0x" alone reads its leading 0. The last two cases agree with
    // the value wrapping to 32 bits: 4294967295 becomes -1 and 4294967296 becomes 0.
    const struct { const char* text; int expected; } cases[] = {
        {"42", 42}, {"  -7", -7}, {"+5", 5}, {"12abc", 12}, {"abc", -1}, {"", -1}, {"-", -1},
        {"0x1F", 31}, {"0x", 0}, {"256", 256}, {"4294967295", -1}, {"4294967296", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseProfileInt(QString::fromLatin1(c.text), -1), c.expected) << c.text;

    writeRaw("[S]\nA=12abc\nB=\nC=x\n");
    EXPECT_EQ(ReadProfileInt(path, "s", "a", 3), 12);
    // An empty value holds no number, so the default is returned, as it is for plain text and for
    // a missing key.
    EXPECT_EQ(ReadProfileInt(path, "s", "b", 3), 3);
    EXPECT_EQ(ReadProfileInt(path, "s", "c", 3), 3);
    EXPECT_EQ(ReadProfileInt(path, "s", "missing", 3), 3);
}

TEST_F(PrivateProfileTest, WritesChangeOnlyTheirLineAndKeepTheLineBreaks)
{
    writeRaw("; top comment\r\n[Settings]\r\nGridX=8\r\n; keep me\r\nSnap=1\r\n\r\n[RecentFiles]\r\nFile1=a.lm\r\n");
    ASSERT_TRUE(WriteProfileString(path, "settings", "GRIDX", "12"));
    ASSERT_TRUE(WriteProfileString(path, "Settings", "GridY", "9"));
    ASSERT_TRUE(WriteProfileString(path, "FormPlacement", "TMainForm", "1|2|3|4|0"));
    // A new key goes after the section's last key, ahead of its blank line. A new section is added
    // at the end after a blank line. Both use the file's CRLF breaks, and the comments stay where
    // they were.
    EXPECT_EQ(readRaw(), QByteArray("; top comment\r\n[Settings]\r\nGridX=12\r\n; keep me\r\nSnap=1\r\nGridY=9\r\n\r\n"
                                    "[RecentFiles]\r\nFile1=a.lm\r\n\r\n[FormPlacement]\r\nTMainForm=1|2|3|4|0\r\n"));
    EXPECT_EQ(ReadProfileString(path, "formplacement", "tmainform", ""), "1|2|3|4|0");

    ASSERT_TRUE(DeleteProfileKey(path, "SETTINGS", "snap"));
    ASSERT_TRUE(DeleteProfileSection(path, "recentfiles"));
    // Deleting a section removes its header, its keys and the blank line that followed them.
    EXPECT_EQ(readRaw(), QByteArray("; top comment\r\n[Settings]\r\nGridX=12\r\n; keep me\r\nGridY=9\r\n\r\n"
                                    "[FormPlacement]\r\nTMainForm=1|2|3|4|0\r\n"));
}

TEST_F(PrivateProfileTest, NewFilesAreCodePageTextWithoutLeftovers)
{
    ASSERT_TRUE(WriteProfileString(path, "Main", "Name", QString::fromUtf8("Šla")));
    // A new file uses bare LF breaks and stores the non-ASCII letter as one code-page byte rather
    // than UTF-8; reading converts it back.
    EXPECT_EQ(readRaw(), QByteArray("[Main]\nName=\x8Ala\n"));
    EXPECT_EQ(ReadProfileString(path, "Main", "Name", ""), QString::fromUtf8("Šla"));
    // Only the ini itself: the temporary file was renamed over it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"settings.ini"}));
}

TEST_F(PrivateProfileTest, UnsafeOrImpossibleWritesFailAndChangeNothing)
{
    writeRaw("[S]\nK=1\n");
    // Each of these fails: a line break in a value, '=' in a key, an empty key, ']' in a section
    // name and a key starting with '['. Each of them could change the file's structure.
    EXPECT_FALSE(WriteProfileString(path, "S", "K", "2\n[Injected]\nX=1"));
    EXPECT_FALSE(WriteProfileString(path, "S", "A=B", "2"));
    EXPECT_FALSE(WriteProfileString(path, "S", "", "2"));
    EXPECT_FALSE(WriteProfileString(path, "S]", "K", "2"));
    EXPECT_FALSE(WriteProfileString(path, "S", "[K", "2"));
    EXPECT_EQ(readRaw(), QByteArray("[S]\nK=1\n"));
    // A missing folder and an empty path fail rather than create anything.
    EXPECT_FALSE(WriteProfileString(dir.filePath("no/such/folder/x.ini"), "S", "K", "1"));
    EXPECT_FALSE(WriteProfileString(QString(), "S", "K", "1"));
}

} // namespace

// An ini that is a device, a pipe or a huge file reads as defaults at once
// (no hang, no exhausted memory) and is never rewritten.
TEST_F(PrivateProfileTest, FilesOtherThanSmallRegularOnesReadAsDefaults)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.ini"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[S]\nK=in a huge file\n");
        // One byte over the bound makes the file too big to read.
        ASSERT_TRUE(f.resize(MaxProfileFileSize + 1));   // sparse: costs no disk
    }
    // A character device, a pipe with no writer, an oversized file and a folder must each give the
    // defaults.
    for (const QString& name : {QStringLiteral("/dev/zero"), fifo, huge, dir.path()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ReadProfileString(name, "S", "K", "default"), "default");
        EXPECT_EQ(ReadProfileInt(name, "S", "K", 7), 7);
        EXPECT_TRUE(ReadProfileSectionNames(name).isEmpty());
    }
    EXPECT_FALSE(WriteProfileString(fifo, "S", "K", "v"));
    EXPECT_FALSE(WriteProfileString(huge, "S", "K", "v"));
    // The unchanged size shows the huge file was left as it was.
    EXPECT_EQ(QFileInfo(huge).size(), MaxProfileFileSize + 1);

    // Just within the bound is read.
    writeRaw("[S]\nK=v\n;" + QByteArray(MaxProfileFileSize - 9, 'x'));
    // The header and key take 9 bytes and the filler is one comment line, so the file is exactly
    // MaxProfileFileSize long.
    ASSERT_EQ(QFileInfo(path).size(), MaxProfileFileSize);
    EXPECT_EQ(ReadProfileString(path, "S", "K", "default"), "v");
}
