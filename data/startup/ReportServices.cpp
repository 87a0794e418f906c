#include "data/startup/ReportServices.h"

#include "data/btrieve/BtrieveApi.h"
#include "data/connections/kinds/ConnectionKinds.h"
#include "data/passwords/StoredStrings.h"
#include "engine/base/FileUtils.h"
#include "engine/base/MessageBox.h"
#include "engine/datasets/DatasetErrors.h"
#include "engine/output/ReportExport.h"
#include "engine/scripting/ScriptBindings.h"
#include "platform/streaming/ComponentText.h"
#include "platform/values/CodePage.h"

void InstallReportServices()
{
    static const bool installed = [] {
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
}

void ShutdownReportServices()
{
    ShutdownBtrieve();
}
