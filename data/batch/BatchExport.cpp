#include "data/batch/BatchExport.h"

#include "data/batch/BatchLog.h"
#include "data/batch/BatchMain.h"
#include "data/report/LumariReport.h"
#include "data/startup/ReportServices.h"
#include "engine/base/FileUtils.h"
#include "engine/base/GeneralUtils.h"
#include "engine/base/MessageBox.h"
#include "engine/base/RunMode.h"
#include "engine/datasets/Variables.h"
#include "engine/pages/Printer.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/pdf/SafeFileReplace.h"
#include "platform/streaming/ComponentText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

std::atomic<bool> gLogEnabled{false};

// One run: the switches, the log and what happened.
class TBatchRun
{
public:
    bool Run();

private:
    TBatchLog FLog;
    QString FPdfPath;
    QString FReportPath;

    void Log(const QString& line);
    void OpenLog();
    void FirstPass(const QStringList& params);
    void SecondPass(const QStringList& params, TLumariReport& report);
};

QString ProgramFolder()
{
    return AppPath();
}

// A path as the run uses it: relative paths from the program's folder.
QString Resolved(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QFileInfo(QDir(ProgramFolder()), path).absoluteFilePath();
}

// Whether a PDF can be written at the path, without touching a file that is
// there already: it must be a file we may write, and its folder must take
// the temporary file the PDF is written to first.
bool PdfPathWritable(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    QFile file(path);
    if (info.exists()) {
        if (!info.isFile() || !file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        file.close();
    } else {
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.close();
        file.remove();
    }
    try {
        QFile::remove(CreateTempFileBeside(path));
    } catch (const Exception&) {
        return false;
    }
    return true;
}

void EchoToStandardError(const QString& line)
{
    const QByteArray text = line.trimmed().toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

// Keeps the process state a run changes and gives it back.
class TRunState
{
public:
    TRunState() : FFolder(QDir::currentPath()), FBatch(IsBatchRun()), FPresenter(&FConsole)
    {
        SetBatchRun(true);
    }
    ~TRunState()
    {
        QDir::setCurrent(FFolder);
        SetBatchRun(FBatch);
        gLogEnabled = false;
    }

private:
    QString FFolder;
    bool FBatch;
    TConsoleMessagePresenter FConsole;
    MessagePresenterScope FPresenter;   // a batch run never shows a box
};

} // namespace

void TBatchRun::Log(const QString& line)
{
    if (gLogEnabled)
        FLog.Write(line);
}

void TBatchRun::OpenLog()
{
    if (FLog.IsOpen())
        return;
    const QString name = BatchLogFileName();
    if (!FLog.Open(name)) {
        EchoToStandardError(QStringLiteral("Cannot write the log %1: %2").arg(QDir::toNativeSeparators(name),
                                                                               FLog.ErrorString()));
        return;
    }
    gLogEnabled = true;
    Log(BatchLogHeader());
}

void TBatchRun::FirstPass(const QStringList& params)
{
    for (int i = 1; i < params.size(); ++i) {
        const QString& p = params[i];
        if (p.startsWith(QLatin1String("/pdf"))) {
            FPdfPath = p.mid(5);
        } else if (p.startsWith(QLatin1String("/lm"))) {
            FReportPath = p.mid(4);
            QDir::setCurrent(ProgramFolder());
        } else if (p.startsWith(QLatin1String("/log"))) {
            OpenLog();
        }
    }
}

void TBatchRun::SecondPass(const QStringList& params, TLumariReport& report)
{
    for (int i = 1; i < params.size(); ++i) {
        const QString& p = params[i];
        if (p.startsWith(QLatin1String("/pdf")) || p.startsWith(QLatin1String("/lm")) ||
            p.startsWith(QLatin1String("/log")))
            continue;
        const int eq = p.indexOf(QLatin1Char('='));
        if (p.startsWith(QLatin1String("/var:")) && eq >= 0) {
            const QString name = p.mid(5, eq - 5);
            if (TvxrVariable* v = report.Variables()->FindVariable(name)) {
                v->SetValue(Variant(p.mid(eq + 1)));
            } else {
                const QString line = QStringLiteral("  Variable ") + name + QStringLiteral(" doesn't exists");
                Log(line);
                EchoToStandardError(line);
            }
        } else {
            const QString line = QStringLiteral("  Unknown parameter ") + p;
            Log(line);
            EchoToStandardError(line);
        }
    }
}

bool TBatchRun::Run()
{
    const QStringList params = CommandLineParams();
    bool written = false;
    try {
        InstallReportServices();
        auto report = std::make_unique<TLumariReport>(nullptr);
        report->SetBatch(true);
        report->Printer()->SetFixedReferenceDpi(kBatchReferenceDpi, kBatchReferenceDpi);
        report->Printer()->SetSwapPages(kBatchSwapPages);
        report->BatchLog = [this](const QString& line) {
            Log(line);
            EchoToStandardError(line);
        };

        FirstPass(params);
        const QString pdf = Resolved(FPdfPath);
        if (!PdfPathWritable(pdf)) {
            const QString line = QStringLiteral("  Invalid pdf file ") + FPdfPath;
            Log(line);
            EchoToStandardError(line);
            return false;
        }
        const QString reportFile = Resolved(FReportPath);
        if (FReportPath.isEmpty() || !QFileInfo(reportFile).isFile()) {
            const QString line = QStringLiteral("  Can't find report file ") + FReportPath;
            Log(line);
            EchoToStandardError(line);
            return false;
        }

        TStringList lines;
        lines.LoadFromFile(reportFile);
        LoadComponentFromStrings(report.get(), lines);
        SecondPass(params, *report);

        QDir::setCurrent(QFileInfo(reportFile).absolutePath());
        report->OpenDatasets();
        report->ExportToPDF(pdf);
        written = QFileInfo(pdf).isFile();
    } catch (const Exception& e) {
        const QString line = QStringLiteral("  Error ") + e.Message();
        Log(line);
        EchoToStandardError(line);
        written = false;
    } catch (const std::exception& e) {
        const QString line = QStringLiteral("  Error ") + QString::fromLocal8Bit(e.what());
        Log(line);
        EchoToStandardError(line);
        written = false;
    }
    FLog.Close();
    return written;
}

bool IsBatchExport()
{
    return FindCmdLineParam(QStringLiteral("/pdf=")) >= 0 && FindCmdLineParam(QStringLiteral("/lm=")) >= 0;
}

bool RunBatchExport()
{
    const TRunState state;
    TBatchRun run;
    return run.Run();
}

bool BatchLogEnabled()
{
    return gLogEnabled;
}
