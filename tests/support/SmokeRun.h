#pragma once
// What the smoke tests on a real X server share: checks that print "ok" or
// "FAIL" and are counted, pictures of windows (LM_SMOKE_SHOTS=<folder>), and
// a watchdog that ends a hanging run with a failure.
//
//     int main(int argc, char** argv)
//     {
//         lm::test::TSmokeRun run;   // before the application object
//         QApplication app(argc, argv);
//         ...
//         run.Check(edit->Text() == "11:00", "Enter chose the time");
//         return run.Finish();
//     }

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace lm::test {

class TSmokeRun
{
public:
    // The run fails (exit code 3) when it takes longer than this.
    explicit TSmokeRun(std::chrono::seconds limit = std::chrono::seconds(90))
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        FWatchdog = std::thread([this, limit] {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (!FFinished && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!FFinished) {
                std::fprintf(stderr, "FAIL watchdog: the smoke test hung\n");
                _exit(3);
            }
        });
    }
    ~TSmokeRun()
    {
        FFinished = true;
        if (FWatchdog.joinable())
            FWatchdog.join();
    }
    TSmokeRun(const TSmokeRun&) = delete;
    TSmokeRun& operator=(const TSmokeRun&) = delete;

    bool Check(bool condition, const QString& what)
    {
        std::fprintf(stderr, "%s %s\n", condition ? "ok  " : "FAIL", what.toLocal8Bit().constData());
        if (!condition)
            FFailures << what;
        return condition;
    }

    // Saves a picture of the window when LM_SMOKE_SHOTS names a folder.
    static void Shot(QWidget* window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("LM_SMOKE_SHOTS");
        if (!folder.isEmpty() && window)
            window->grab().save(QDir(folder).filePath(name + ".png"));
    }

    const QStringList& Failures() const { return FFailures; }

    // Stops the watchdog and gives the exit code: 0 when every check passed.
    int Finish()
    {
        FFinished = true;
        if (FWatchdog.joinable())
            FWatchdog.join();
        if (!FFailures.isEmpty()) {
            std::fprintf(stderr, "%d check(s) failed\n", int(FFailures.size()));
            return 1;
        }
        std::fprintf(stderr, "smoke test passed\n");
        return 0;
    }

private:
    std::atomic<bool> FFinished{false};
    std::thread FWatchdog;
    QStringList FFailures;
};

} // namespace lm::test
