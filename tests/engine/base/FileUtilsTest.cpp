#include "engine/base/FileUtils.h"
#include "engine/base/FormPlacement.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Points the XDG folders into a temporary folder for one test.
class FoldersTest : public testing::Test
{
protected:
    QTemporaryDir home;

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qunsetenv("LUMARI_COMMON_APPDATA");
    }
    void TearDown() override
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("LUMARI_COMMON_APPDATA");
    }
};

TEST_F(FoldersTest, ProgramAndSpecialFolders)
{
    EXPECT_EQ(AppExeName(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(AppPath(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(DefaultIniFileName(), AppPath() + QFileInfo(AppExeName()).fileName() + ".ini");

    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), home.filePath("config"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), home.filePath("data"));
    EXPECT_EQ(GetSpecialFolder(12345), "");
    EXPECT_EQ(AppDataPath("LumariReports"), home.filePath("config") + "/LumariReports/");
    EXPECT_EQ(CommonAppDataPath("LumariReports/"), home.filePath("data") + "/LumariReports/");
    EXPECT_EQ(CommonAppDataPath(""), home.filePath("data") + "//");
    EXPECT_EQ(AppDataIniFileName("LumariReports"),
              home.filePath("config") + "/LumariReports/" + QFileInfo(AppExeName()).fileName() + ".ini");
    EXPECT_TRUE(MyDocumentsPath("Reports").endsWith("/Reports/"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("config")));   // nothing is created

    qputenv("LUMARI_COMMON_APPDATA", "/srv/lumari");
    EXPECT_EQ(CommonAppDataPath("LumariReports"), "/srv/lumari/LumariReports/");
}

TEST(FileUtilsTest, FileNamesAndDeletion)
{
    EXPECT_EQ(ExtractFileNameNoExt("C:\\a.b\\c"), "c");
    EXPECT_EQ(ExtractFileNameNoExt("C:\\x\\report.lm"), "report");
    EXPECT_EQ(ExtractFileNameNoExt("/home/u/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(ExtractFileNameNoExt("plain"), "plain");

    QTemporaryDir dir;
    const QString path = dir.filePath("gone.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(DeleteFileCode(path), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(DeleteFileCode(path), ENOENT);
}

TEST(FileUtilsTest, IniHelpers)
{
    QTemporaryDir dir;
    // The folder of a first setting is made on the way.
    const QString ini = dir.filePath("LumariReports/LumariReports.ini");
    ASSERT_TRUE(IniWriteInteger(ini, "Settings", "Stored256", 256));
    ASSERT_TRUE(IniWriteInteger(ini, "Settings", "Stored2", 2));
    ASSERT_TRUE(IniWriteBool(ini, "Settings", "Snap", true));
    ASSERT_TRUE(IniWriteString(ini, "Settings", "Long", QString(5000, u'x')));

    EXPECT_FALSE(IniReadBool(ini, "Settings", "Stored256", true));
    EXPECT_TRUE(IniReadBool(ini, "Settings", "Stored2", false));
    EXPECT_TRUE(IniReadBool(ini, "settings", "snap", false));
    EXPECT_TRUE(IniReadBool(ini, "Settings", "Missing", true));
    EXPECT_EQ(IniReadInteger(ini, "Settings", "Stored256", 0), 256);
    EXPECT_EQ(IniReadString(ini, "Settings", "Long", "").size(), 4096);
    EXPECT_EQ(IniReadString(ini, "Settings", "Missing", "dflt"), "dflt");
    EXPECT_EQ(IniReadString(dir.filePath("none.ini"), "Settings", "Snap", "d"), "d");
}

TEST(FormPlacementTest, RoundTripAndSeparators)
{
    TWindowPlacementState form;
    form.Name = "TMainForm";
    form.Left = 120;
    form.Top = 80;
    form.Width = 800;
    form.Height = 600;
    EXPECT_EQ(GetFormPlacement(form), "120|80|920|680|0");

    TWindowPlacementState restored;
    SetFormPlacement(restored, "120;80;920;680;1");
    EXPECT_EQ(GetFormPlacement(restored), "120|80|920|680|1");

    QTemporaryDir dir;
    const QString ini = dir.filePath("p.ini");
    ASSERT_TRUE(SaveFormPlacementToIni(form, ini));
    TWindowPlacementState loaded;
    loaded.Name = "tmainform";
    LoadFormPlacementFromIni(loaded, ini);
    EXPECT_EQ(GetFormPlacement(loaded), "120|80|920|680|0");
}

TEST(FormPlacementTest, OutOfRangeAndBrokenPartsAreSkippedOrStopTheRestore)
{
    const auto apply = [](const QString& value) {
        TWindowPlacementState form;
        form.Left = 10;
        form.Top = 20;
        form.Width = 300;
        form.Height = 200;
        form.ScreenSize = QSize(1000, 700);
        SetFormPlacement(form, value);
        return GetFormPlacement(form);
    };
    const struct { const char* value; const char* expected; } cases[] = {
        {"", "10|20|310|220|0"},
        // Left 0 is not applied: Width then counts from the unchanged Left.
        {"0|30|410|330|0", "10|30|410|330|0"},
        {"-5|30|410|330|0", "10|30|410|330|0"},
        {"1000|30|410|330|0", "10|30|410|330|0"},
        {"50|700|450|330|0", "50|20|450|330|0"},
        // Width and height must stay below the screen size.
        {"50|60|1100|760|0", "50|60|350|260|0"},
        // A part that is not an integer ends the restore there.
        {"50|x|450|330|1", "50|20|350|220|0"},
        {"50|60|450|330|yes", "50|60|450|330|0"},
        {"50|60|450", "50|60|450|260|0"},
        {"50|60|450|330|1|junk", "50|60|450|330|1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(apply(QString::fromLatin1(c.value)), QString::fromLatin1(c.expected)) << c.value;
}

} // namespace
