#include "engine/base/GeneralUtils.h"

#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/values/FormatSettings.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

TFormatSettings separators(QChar decimal, QChar thousand)
{
    TFormatSettings fs = TFormatSettings::Default();
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousand;
    return fs;
}

TEST(GeneralUtilsTest, StrToNumTakesTheRightmostSeparatorAsTheDecimalMark)
{
    {
        FormatSettingsScope scope(separators(u',', u'.'));
        EXPECT_DOUBLE_EQ(StrToNum("1.234,56"), 1234.56);
        EXPECT_DOUBLE_EQ(StrToNum("1,234.56"), 1234.56);
        EXPECT_DOUBLE_EQ(StrToNum("-0,5"), -0.5);
        EXPECT_DOUBLE_EQ(StrToNum("42"), 42.0);
        try {
            StrToNum("1.234.567");
            FAIL() << "expected EConvertError";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid number 1.234.567.");
        }
    }
    {
        FormatSettingsScope scope(separators(u'.', u','));
        EXPECT_DOUBLE_EQ(StrToNum("1,234.56"), 1234.56);
        EXPECT_DOUBLE_EQ(StrToNum("1234.5"), 1234.5);
        // The comma is the rightmost mark here: neither conversion takes it.
        try {
            StrToNum("1.234,56");
            FAIL() << "expected EConvertError";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid number 1234,56.");
        }
        EXPECT_THROW(StrToNum(""), EConvertError);
    }
}

TEST(GeneralUtilsTest, FindCmdLineParamComparesPrefixesInUpperCase)
{
    SetCommandLineParams({"/usr/bin/LumariReports", "/PDF=out.pdf", "/lm=r.lm", "/log"});
    EXPECT_EQ(FindCmdLineParam("/pdf="), 1);
    EXPECT_EQ(FindCmdLineParam("/LM="), 2);
    EXPECT_EQ(FindCmdLineParam("/var:"), -1);
    EXPECT_EQ(FindCmdLineParam("/usr"), 0);
    ResetCommandLineParams();
    EXPECT_EQ(CommandLineParams(), QCoreApplication::arguments());
}

TEST(GeneralUtilsTest, OnlyOurOwnExecutableHasAVersion)
{
    const QString own = QCoreApplication::applicationFilePath();
    const QStringList parts = QStringLiteral(LM_PROJECT_VERSION).split(u'.');
    EXPECT_EQ(GetFileVersion(own, 2), parts.mid(0, 2).join(u'.'));
    EXPECT_EQ(GetFileVersion(own, 4).count(u'.'), 3);
    EXPECT_EQ(GetFileVersion(own, 0), "");

    QTemporaryFile other;
    ASSERT_TRUE(other.open());
    EXPECT_EQ(GetFileVersion(other.fileName(), 4), "");
    EXPECT_EQ(GetFileVersion(QStringLiteral("/no/such/file"), 4), "");
    TFileVersionInfo info;
    info.LoadFromFile(other.fileName());
    EXPECT_EQ(info.Major, 0);
    EXPECT_TRUE(info.ProductVersion.isEmpty());
}

// Counts its own destructions.
class TCounted : public TObject
{
public:
    explicit TCounted(int& freed) : FFreed(freed) {}
    ~TCounted() override { ++FFreed; }

private:
    int& FFreed;
};

TEST(GeneralUtilsTest, FreeingListObjectsLeavesNothingDangling)
{
    int freed = 0;
    TStringList strings;
    strings.AddObject("a", new TCounted(freed));
    strings.AddObject("b", nullptr);
    strings.AddObject("c", new TCounted(freed));
    FreeStringsObjects(strings);
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(strings.Count(), 3);
    EXPECT_EQ(strings.Objects(0), nullptr);
    EXPECT_EQ(strings.Objects(2), nullptr);

    std::vector<std::unique_ptr<TCounted>> list;
    list.push_back(std::make_unique<TCounted>(freed));
    list.push_back(std::make_unique<TCounted>(freed));
    FreeListObjects(list);
    EXPECT_EQ(freed, 4);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], nullptr);
}

} // namespace
