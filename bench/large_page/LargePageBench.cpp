// A page with a great many labels and data texts on one band: reading the page text into
// its host form, running the report over it, and freeing it. Load and free
// should grow linearly with the labels. Each size runs in a child process
// of its own.
//
// usage: bench_large_page [labels...]        (default: 16000 32000 100000)

#include "engine/base/MessageBox.h"
#include "engine/datasets/Variables.h"
#include "engine/pages/Printer.h"
#include "engine/report/PageForm.h"
#include "engine/report/Report.h"
#include "engine/report/ReportClasses.h"
#include "engine/textdata/TxtDataset.h"
#include "platform/classes/Strings.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// One band of labels in a grid, 200 to a row.
QString PageText(int labels)
{
    QString text
        = QStringLiteral("object Form1: TForm\n  object vxrPage1: TvxrPage\n    object Band1: TvxrBand\n"
                         "      Top = 0\n      MMHeight = 2500\n");
    text.reserve(labels * 110 + 200);
    // Every other one a data text: each registers with the dataset it reads.
    for (int i = 0; i < labels; ++i)
        text += (i % 2
                ? QStringLiteral("      object Label%1: TvxrDBText\n        MMLeft = %2\n        MMTop = %3\n"
                                 "        Dataset = 'Items'\n        DataField = 'Name'\n      end\n")
                : QStringLiteral("      object Label%1: TvxrLabel\n        MMLeft = %2\n        MMTop = %3\n"
                                 "        Caption = 'L%1'\n      end\n"))
                    .arg(i + 1)
                    .arg((i % 200) * 10)
                    .arg((i / 200) % 2400);
    text += QStringLiteral("    end\n  end\nend\n");
    return text;
}

int RunOne(int argc, char** argv, int labels)
{
    QGuiApplication app(argc, argv);
    TConsoleMessagePresenter console;
    InitReportClasses();
    const QString text = PageText(labels);
    TStringList lines;
    lines.SetText(text);

    // Reading the page text into a host form, and freeing it.
    auto start = TClock::now();
    auto form = std::make_unique<TvxrPageForm>(nullptr);
    LoadPageFromStrings(form.get(), lines);
    const double load = SecondsSince(start);
    const int components = form->ComponentCount();
    start = TClock::now();
    form.reset();
    const double free = SecondsSince(start);

    // A whole run (which reads the page again) and freeing the report.
    start = TClock::now();
    auto report = std::make_unique<TvxrReport>(nullptr);
    TvxrMemTable* table = report->MemTables()->Add();
    table->SetName(QStringLiteral("Items"));
    table->Fields()->AddField(QStringLiteral("Name"), tdtString, 30);
    report->CreateMemDatasets();
    report->Page()->SetText(text);
    QTemporaryDir swapDir;
    report->Printer()->SetSwapPath(swapDir.path());
    report->Printer()->SetSwapPages(8);
    report->PrepareReport();
    report->Printer()->EndDoc();
    const double run = SecondsSince(start);
    const int pages = report->Printer()->PageCount();
    start = TClock::now();
    report.reset();
    const double freeReport = SecondsSince(start);

    std::printf("%7d labels (%d components): load %.2f s, free %.2f s; run %.2f s (%d pages), free %.2f s; "
                "load + run + free %.2f s\n",
        labels, components, load, free, run, pages, freeReport, run + freeReport);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--one")
        return RunOne(argc, argv, std::atoi(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(
            runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {16000, 32000, 100000};
    std::printf("A page of labels on one band (aim: 100,000 labels load, run and free in under 5 s)\n");
    for (int labels : sizes) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            char labelsArg[16];
            std::snprintf(labelsArg, sizeof labelsArg, "%d", labels);
            char one[] = "--one";
            char* args[] = {argv[0], one, labelsArg, nullptr};
            execv("/proc/self/exe", args);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}
