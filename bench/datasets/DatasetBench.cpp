// The text-file dataset over a delimited file of 1,000,000 lines with ten
// fields: open, iterate reading two fields, filter (Amount > 100 and
// Name = 'A*'), sort on one field and locate a key. Prints each step's time,
// records per second and the step's peak memory beside the file size.
//
//   bench_datasets [lines] [folder]

#include "engine/textdata/TxtDataset.h"
#include "platform/values/FormatSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Peak resident memory of the process in MB (VmHWM), reset between steps
// through /proc/self/clear_refs where the kernel allows it.
double PeakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double CurrentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void WriteFile(const QString& path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk;
    static const char* names[] = {"Anna", "Bob", "Alice", "Cyril", "Ada", "Boris", "Agnes", "Dora"};
    for (int i = 0; i < lines; ++i) {
        const unsigned h = unsigned(i) * 2654435761u;
        chunk += QByteArray::number(i + 1) + ';' + names[h % 8] + ';' + QByteArray::number(double(h % 20000) / 100.0, 'f', 2)
            + ';' + QByteArray::number(h % 97) + ';' + QByteArray::number(1 + h % 28).rightJustified(2, '0') + ".0"
            + QByteArray::number(1 + h % 9) + ".20" + QByteArray::number(10 + h % 14) + ";Street " + QByteArray::number(h % 500)
            + ";City" + QByteArray::number(h % 50) + ';' + (h & 1 ? 'T' : 'F') + ";note " + QByteArray::number(i)
            + ';' + QByteArray::number(h % 1000) + "\r\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

struct Step
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

void Report(const char* name, double seconds, long long records, double fileMB)
{
    const double peak = PeakMB();
    std::printf("%-10s %8.3f s  %12.0f records/s  peak %7.1f MB (%.1fx file)  now %7.1f MB\n", name, seconds,
                seconds > 0 ? double(records) / seconds : 0.0, peak, peak / fileMB, CurrentMB());
    std::fflush(stdout);
    ResetPeak();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetFormatSettings(TFormatSettings::Default());
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir temp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench-XXXXXX") : QString());
    const QString path = temp.filePath(QStringLiteral("data.txt"));
    WriteFile(path, lines);
    const double fileMB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    std::printf("file: %d lines, 10 fields, %.1f MB; baseline %.1f MB\n", lines, fileMB, CurrentMB());
    ResetPeak();

    TvxTxtDataset ds;
    ds.SetName(QStringLiteral("Bench"));
    ds.SetFileName(path);
    ds.SetDelimiter(u';');
    ds.SetDecimalSeparator(u'.');
    ds.SetThousandSeparator(u',');
    TTxtFields* f = ds.TxtFields();
    f->AddField(QStringLiteral("Id"), tdtInteger, 8);
    f->AddField(QStringLiteral("Name"), tdtString, 10);
    f->AddField(QStringLiteral("Amount"), tdtFloat, 10);
    f->AddField(QStringLiteral("Qty"), tdtInteger, 4);
    f->AddField(QStringLiteral("Day"), tdtDate, 10);
    f->AddField(QStringLiteral("Street"), tdtString, 20);
    f->AddField(QStringLiteral("City"), tdtString, 10);
    f->AddField(QStringLiteral("Ok"), tdtBool, 1);
    f->AddField(QStringLiteral("Note"), tdtString, 20);
    f->AddField(QStringLiteral("Code"), tdtInteger, 6);

    Step open;
    ds.Open();
    Report("open", open.Seconds(), ds.RecordCount(), fileMB);

    Step iterate;
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    TField* name = ds.FieldByName(QStringLiteral("Name"));
    long long count = 0, sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        sum += id->AsInteger() + name->AsString().size();
        ++count;
    }
    Report("iterate", iterate.Seconds(), count, fileMB);

    Step filter;
    ds.SetFilter(QStringLiteral("Amount > 100 and Name = 'A*'"));
    ds.SetFiltered(true);
    long long kept = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++kept;
    Report("filter", filter.Seconds(), count, fileMB);
    ds.SetFiltered(false);

    Step sort;
    ds.Sort({QStringLiteral("Amount")}, false);
    Report("sort", sort.Seconds(), count, fileMB);

    Step locate;
    const bool found = ds.Locate(QStringLiteral("Id"), Variant(lines / 2), 0);
    Report("locate", locate.Seconds(), count, fileMB);

    std::printf("records %lld, kept by the filter %lld, key found %s, checksum %lld\n", count, kept,
                found ? "yes" : "no", sum);
    return 0;
}
