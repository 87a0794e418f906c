#include "data/batch/BatchMain.h"
#include "data/startup/ReportServices.h"

#include "data/batch/BatchExport.h"
#include "data/batch/BatchMemory.h"
#include "engine/base/GeneralUtils.h"
#include "engine/charts_widgets/QtChartPainter.h"
#include "platform/pdf/TerminationCleanup.h"
#include "platform/values/FormatSettings.h"

#include <QDir>
#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

std::optional<int> RunBatchIfRequested(int& argc, char** argv)
{
    QStringList params;
    for (int i = 0; i < argc; ++i)
        params << QString::fromLocal8Bit(argv[i]);
    SetCommandLineParams(params);
    const bool batch = IsBatchExport();
    ResetCommandLineParams();
    if (!batch)
        return std::nullopt;
    KeepFreedMemoryForTheRun();

    // From here on a signal ends the run cleanly, saying so (RunBatchExport
    // adds what else it says on the way out).
    PrepareBatchTermination();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime folder; a batch run may have none.
    std::unique_ptr<QTemporaryDir> runtime;
    std::optional<termination::TFileGuard> runtimeGuard;   // gone on a signal too
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const termination::TSignalsHeld held;
        runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumarireports-XXXXXX"));
        if (runtime->isValid()) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
            runtimeGuard.emplace(runtime->path());
        }
    }
    // Charts draw through Qt Charts, which needs a QApplication; on the
    // offscreen platform it still shows no window.
    QApplication app(argc, argv);
    InstallChartPainter();
    InitFormatSettingsFromSystem();
    LoadProcessSettings();
    const bool written = RunBatchExport();
    ShutdownReportServices();
    runtimeGuard.reset();
    runtime.reset();
    termination::Uninstall();
    return written ? 0 : 1;
}
