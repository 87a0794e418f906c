// The designer's start with a report of many labels, as whole processes,
// beside a plain Qt program that shows as many QLabels: each program starts,
// shows its window with the labels on it painted once, and ends (offscreen,
// private settings). The programs run by turns; it prints the medians of
// CPU seconds (user and system), wall time and peak memory, and the
// designer's CPU over the floor's. The designer's start without a report
// shows what opening the labels adds.
//
//   bench_designer_open [--runs N] [labels...]     (5 runs; 2000 labels)

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct TMeasure
{
    bool Ok = false;
    double Seconds = 0;
    double CpuSeconds = 0;
    double PeakMb = 0;
};

TMeasure RunMeasured(const QStringList& command)
{
    std::vector<QByteArray> storage;
    for (const QString& a : command)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    TMeasure m;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return m;
    int status = 0;
    struct rusage usage
    {
    };
    if (wait4(pid, &status, 0, &usage) < 0)
        return m;
    m.Seconds = timer.nsecsElapsed() / 1e9;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    m.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    m.PeakMb = usage.ru_maxrss / 1024.0;
    m.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct TProgram
{
    const char* Name;
    QStringList Command;
    std::vector<TMeasure> Runs;

    TMeasure Medians() const
    {
        TMeasure m;
        m.Ok = std::all_of(Runs.begin(), Runs.end(), [](const TMeasure& r) { return r.Ok; });
        std::vector<double> cpu, wall, peak;
        for (const TMeasure& r : Runs) {
            cpu.push_back(r.CpuSeconds);
            wall.push_back(r.Seconds);
            peak.push_back(r.PeakMb);
        }
        m.CpuSeconds = Median(cpu);
        m.Seconds = Median(wall);
        m.PeakMb = Median(peak);
        return m;
    }
};

// Private settings and no version check for every program run.
void UsePrivateSettings(const QString& folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (folder + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (folder + "/data").toUtf8());
    qputenv("LUMARI_COMMON_APPDATA", (folder + "/common").toUtf8());
    qputenv("LUMARI_NEW_VERSION_URL", QByteArray());
    qputenv("LUMARI_DOWNLOAD_URL", QByteArray());
}

int RunCase(const QString& folder, int labels, int runs)
{
    const QString probe = QStringLiteral(LM_DESIGNER_PROBE_EXE);
    const QString report = folder + QStringLiteral("/labels%1.lm").arg(labels);
    if (!QFile::exists(report)
        && !RunMeasured({probe, QStringLiteral("--write"), report, QString::number(labels)}).Ok) {
        std::printf("cannot write the report of %d labels\n", labels);
        return 1;
    }
    std::vector<TProgram> programs {
        {"designer", {probe, report}, {}},
        {"empty", {probe}, {}},
        {"QLabels", {QStringLiteral(LM_QLABELS_PROBE_EXE), QString::number(labels)}, {}},
    };
    for (int r = 0; r < runs; ++r)
        for (TProgram& p : programs)
            p.Runs.push_back(RunMeasured(p.Command));
    std::printf("%d labels, %d runs by turns (medians):\n", labels, runs);
    const TMeasure floor = programs.back().Medians();
    for (const TProgram& p : programs) {
        const TMeasure m = p.Medians();
        std::printf("  %-9s %6.2f s CPU  %6.2f s  %6.1f MB  %4.2f x the floor's CPU%s\n", p.Name,
            m.CpuSeconds, m.Seconds, m.PeakMb, m.CpuSeconds / floor.CpuSeconds, m.Ok ? "" : "  (failed)");
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            counts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (counts.empty())
        counts.push_back(2000);
    QTemporaryDir dir;
    UsePrivateSettings(dir.path());
    std::printf("designer: bench_designer_open_probe <report> (the program's start, the report opened on the "
                "surface, one paint); empty: the same without a report; QLabels: bench_qlabels_probe\n");
    int result = 0;
    for (int labels : counts)
        result |= RunCase(dir.path(), labels, runs);
    return result;
}
