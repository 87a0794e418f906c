// Every programs/*.pas runs and must print programs/*.out exactly. The
// programs that stay within the common dialect are checked against Free
// Pascal by check_with_fpc.sh; those that use engine-only features start
// with "// engine-only".

#include "ScriptTestSupport.h"

#include "platform/values/FormatSettings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString ReadText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString ProgramsDir()
{
    return QStringLiteral(LM_SCRIPT_PROGRAMS_DIR);
}

class ScriptPrograms : public ::testing::TestWithParam<QString>
{
};

TEST_P(ScriptPrograms, PrintsExpectedOutput)
{
    FormatSettingsScope fs(TFormatSettings::Default());
    const QString base = ProgramsDir() + QLatin1Char('/') + GetParam();
    const QString source = ReadText(base + QLatin1String(".pas"));
    ASSERT_FALSE(source.isEmpty()) << base.toStdString();
    const ScriptRunResult r = RunScript(source);
    ASSERT_TRUE(r.Compiled) << r.Error.toStdString();
    EXPECT_TRUE(r.Ran) << r.Error.toStdString() << " line " << r.ErrorLine;
    EXPECT_EQ(r.Output.toStdString(), ReadText(base + QLatin1String(".out")).toStdString());
}

std::vector<QString> ProgramNames()
{
    std::vector<QString> names;
    const QString dir = ProgramsDir();
    for (const QString& f : QDir(dir).entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name))
        names.push_back(f.chopped(4));
    return names;
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptPrograms, ::testing::ValuesIn(ProgramNames()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

} // namespace
