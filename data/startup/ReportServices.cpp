#include "data/startup/ReportServices.h"

#include "data/btrieve/BtrieveApi.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/connections/odbc/OdbcSession.h"
#include "data/passwords/StoredStrings.h"
#include "engine/base/FileUtils.h"
#include "engine/base/MessageBox.h"
#include "engine/datasets/DatasetErrors.h"
#include "engine/output/ReportExport.h"
#include "engine/scripting/ScriptBindings.h"
#include "platform/dataset/RowStore.h"
#include "platform/ini/BoundedFile.h"
#include "platform/ini/WriteGate.h"
#include "platform/streaming/ComponentText.h"
#include "platform/values/CodePage.h"

#include <QDir>

#include <algorithm>

namespace {

// Far more than anyone lists; the first gap ends the list.
constexpr int kMaxTrustedLocations = 100;

// The gate every file a run writes passes: the files read from now on are
// inputs, the program's folder and ini files are its own (the ODBC driver
// manager's ini files count as such), and report scripts
// write only into the folders the user lists in the ini.
void InstallWriteGate()
{
    RecordFileReads();
    const QString ini = DefaultIniFileName();
    writegate::SetProgramFiles(AppPath(), QStringList{ini} + ProgramUserIniFiles() + OdbcDriverManagerFiles());
    QStringList trusted;
    for (int i = 1; i <= kMaxTrustedLocations; ++i) {
        const QString folder = IniReadString(ini, QStringLiteral("Trusted Locations"),
                                             QStringLiteral("Path%1").arg(i), QString());
        if (folder.trimmed().isEmpty())
            break;
        trusted << folder;
    }
    writegate::SetTrustedLocations(trusted, QStringLiteral("the setting [Trusted Locations] of %1")
                                                .arg(QDir::toNativeSeparators(ini)));
}

} // namespace

void InstallReportServices()
{
    static const bool installed = [] {
        InstallWriteGate();
        RegisterConnections();
        InstallReportOutput();
        InstallScriptBindings();
        RouteDataSetErrorsToMessages();
        // A component-text reader asked to show its errors shows them in the
        // error box (a console line in batch and headless runs).
        SetReaderErrorPresenter([](const QString& message) { ErrorMsg(message); });
        return true;
    }();
    (void)installed;
}

void LoadProcessSettings()
{
    const QString ini = DefaultIniFileName();
    const int codePage = IniReadInteger(ini, QStringLiteral("Settings"), QStringLiteral("CodePage"), 0);
    if (codePage == 1250 || codePage == 1252)
        SetCurrentCodePage(codePage);
    InitCodePageFromEnvironment();
    LoadStoredStringKey(ini);
    SetBtrieveLibrarySetting(IniReadString(ini, QStringLiteral("Settings"), QStringLiteral("BtrieveLibrary"), QString()));
    LoadQuerySpillLimit();
}

void LoadQuerySpillLimit()
{
    const int megabytes
        = IniReadInteger(DefaultIniFileName(), QStringLiteral("Settings"), QStringLiteral("QuerySpillLimit"), 0);
    TRowStore::SetSpillLimit(int64_t(std::max(megabytes, 0)) << 20);
}

void ShutdownReportServices()
{
    ShutdownBtrieve();
}
