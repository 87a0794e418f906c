// A list report over a memory table: a repeated page header and footer, a
// group of 50 records with a header and a SUM footer, and a record band with
// six data-field labels and two expression labels. Each configuration runs
// in a child process of its own, so that its peak memory is its own.
// Prints records per second, pages per second and the peak resident memory,
// for 10,000 and 100,000 records, with all pages in memory and with
// SwapPages = 10.

#include "engine/base/MessageBox.h"
#include "engine/datasets/ReportDataset.h"
#include "engine/datasets/Variables.h"
#include "engine/pages/Printer.h"
#include "engine/report/Report.h"
#include "engine/textdata/TxtDataset.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Text(const QString& name, const QString& props)
{
    return QStringLiteral("object %1: TvxrDBText\n  Dataset = 'Items'\n%2\nend\n").arg(name, props);
}

QString PageText()
{
    QString rows;
    const char* fields[] = {"Id", "Name", "City", "Qty", "Amount", "Day"};
    for (int i = 0; i < 6; ++i)
        rows += Text(QStringLiteral("T%1").arg(i),
                     QStringLiteral("  MMLeft = %1\n  DataField = '%2'%3")
                         .arg(i * 250)
                         .arg(QLatin1String(fields[i]))
                         .arg(i == 4 ? QStringLiteral("\n  Mask = '#,##0.00'") : QString()));
    rows += QStringLiteral("object E1: TvxrExprLabel\n  MMLeft = 1500\n  Expression = '[Items.Qty] * [Items.Amount]'\n"
                           "  Mask = '0.00'\nend\n"
                           "object E2: TvxrExprLabel\n  MMLeft = 1750\n  Expression = 'UPPER([Items.City])'\nend\n");
    return QStringLiteral(
               "object Form1: TForm\n"
               "  object vxrPage1: TvxrPage\n"
               "    object PH: TvxrBand\n"
               "      Top = 0\n      MMHeight = 80\n      BandType = btHeader\n      PrintOnEveryPage = True\n"
               "      object L1: TvxrLabel\n        Caption = 'Items by group'\n        Font.Size = 14\n      end\n"
               "    end\n"
               "    object GB: TvxrBand\n"
               "      Top = 10\n      BandType = btGroupBase\n      Dataset = 'Items'\n"
               "      object GH: TvxrBand\n        Top = 0\n        MMHeight = 60\n        BandType = btHeader\n"
               "        object G1: TvxrDBText\n          Dataset = 'Items'\n          DataField = 'Grp'\n        end\n"
               "      end\n"
               "      object G: TvxrBand\n        Top = 10\n        MMHeight = 45\n        BandType = btGroup\n"
               "        Dataset = 'Items'\n        GroupExpr = '[Items.Grp]'\n")
        + rows
        + QStringLiteral(
               "      end\n"
               "      object GF: TvxrBand\n        Top = 20\n        MMHeight = 60\n        BandType = btFooter\n"
               "        object S1: TvxrExprLabel\n          Expression = '''Sum '' + SUM([Items.Amount])'\n"
               "          ResetAfterPrint = True\n        end\n"
               "      end\n"
               "    end\n"
               "    object PF: TvxrBand\n"
               "      Top = 20\n      MMHeight = 60\n      BandType = btFooter\n      PrintOnEveryPage = True\n"
               "      object P1: TvxrSysLabel\n        SysData = sdPageNumber\n      end\n"
               "    end\n"
               "  end\n"
               "end\n");
}

// A memory figure of this process from /proc/self/status, in kilobytes.
long StatusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Fills the memory table once its dataset has opened for the run.
class BenchReport : public TvxrReport
{
public:
    BenchReport(int records) : TvxrReport(nullptr), FRecords(records) {}
    double FillSeconds = 0;
    long FilledKilobytes = 0;   // resident memory once the table is filled

    void BeginRun() override
    {
        TvxrReport::BeginRun();
        const auto start = std::chrono::steady_clock::now();
        TvxrDataset* items = DatasetByName(QStringLiteral("Items"));
        const QString cities[] = {QStringLiteral("Ljubljana"), QStringLiteral("Maribor"), QStringLiteral("Celje"),
                                  QStringLiteral("Koper")};
        for (int i = 0; i < FRecords; ++i) {
            items->Insert();
            items->SetValue(QStringLiteral("Id"), Variant(i + 1));
            items->SetValue(QStringLiteral("Name"), Variant(QStringLiteral("Customer %1").arg(i + 1)));
            items->SetValue(QStringLiteral("City"), Variant(cities[i % 4]));
            items->SetValue(QStringLiteral("Qty"), Variant(i % 7 + 1));
            items->SetValue(QStringLiteral("Amount"), Variant(double(i % 1000) / 4));
            items->SetValue(QStringLiteral("Day"), Variant::fromDate(45000 + i % 365));
            items->SetValue(QStringLiteral("Grp"), Variant(QStringLiteral("G%1").arg(i / 50, 5, 10, QLatin1Char('0'))));
            items->Post();
        }
        items->First();
        FilledKilobytes = StatusKilobytes("VmRSS");
        FillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    int FRecords;
};

int RunOne(int argc, char** argv, int records, int swapPages)
{
    QGuiApplication app(argc, argv);
    TConsoleMessagePresenter console;
    BenchReport report(records);
    TvxrMemTable* table = report.MemTables()->Add();
    table->SetName(QStringLiteral("Items"));
    TTxtFields* f = table->Fields();
    f->AddField(QStringLiteral("Id"), tdtInteger, 8);
    f->AddField(QStringLiteral("Name"), tdtString, 30);
    f->AddField(QStringLiteral("City"), tdtString, 20);
    f->AddField(QStringLiteral("Qty"), tdtInteger, 4);
    f->AddField(QStringLiteral("Amount"), tdtFloat, 12);
    f->AddField(QStringLiteral("Day"), tdtDate, 10);
    f->AddField(QStringLiteral("Grp"), tdtString, 10);
    report.CreateMemDatasets();
    report.Page()->SetText(PageText());
    QTemporaryDir swapDir;
    report.Printer()->SetSwapPath(swapDir.path());
    report.Printer()->SetSwapPages(swapPages);

    const auto start = std::chrono::steady_clock::now();
    report.PrepareReport();
    report.Printer()->EndDoc();
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double print = total - report.FillSeconds;
    const int pages = report.Printer()->PageCount();
    // The table itself grows with the records; what printing adds on top of
    // it is the figure that stays flat with SwapPages.
    const long peak = StatusKilobytes("VmHWM");
    std::printf("%7d records, SwapPages %2d: %5d pages, fill %.2f s, print %.2f s, %7.0f records/s, %5.0f pages/s, "
                "peak %4ld MB (table filled %4ld MB, printing adds %4ld MB)\n",
                records, swapPages, pages, report.FillSeconds, print, records / print, pages / print, peak / 1024,
                report.FilledKilobytes / 1024, (peak - report.FilledKilobytes) / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3)
        return RunOne(argc, argv, std::atoi(argv[1]), std::atoi(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    for (int swap : {0, 10})
        for (int records : {10000, 100000}) {
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                char recordsArg[16], swapArg[16];
                std::snprintf(recordsArg, sizeof recordsArg, "%d", records);
                std::snprintf(swapArg, sizeof swapArg, "%d", swap);
                char* args[] = {argv[0], recordsArg, swapArg, nullptr};
                execv("/proc/self/exe", args);
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
        }
    return 0;
}
