#pragma once
// A print server of the tests' own: cupsd in a temporary folder, reached
// through its own socket (this process and the tools it starts use it), with
// printers whose devices are files in the folder. Nothing of the machine's
// own print service is touched.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace printtest {

class TPrivatePrintServer
{
public:
    TPrivatePrintServer() = default;
    ~TPrivatePrintServer() { Stop(); }
    TPrivatePrintServer(const TPrivatePrintServer&) = delete;
    TPrivatePrintServer& operator=(const TPrivatePrintServer&) = delete;

    // Starts the server and points this process at it; false with Error()
    // set when it does not come up.
    bool Start();
    void Stop();
    const QString& Error() const { return FError; }

    // Adds a printer writing each job to the file `output` in the folder
    // (the file holds the latest job). `driver` is an lpadmin model (-m) or a
    // PPD file; `options` are further lpadmin -o settings.
    bool AddPrinter(const QString& name, const QString& driver, const QString& output,
                    const QStringList& options = {});
    QString OutputFile(const QString& output) const;
    // Runs a tool of the print service (lpadmin, cupsreject, lpstat…) on
    // this server; false with Error() set when it fails.
    bool Run(const QString& tool, const QStringList& args);
    // Waits until no job is queued or printing; false after timeoutMs.
    bool WaitUntilIdle(int timeoutMs = 30000);
    // The states of every job the server has seen ("completed", "aborted"…),
    // in order.
    QStringList JobStates() const;
    // A job attribute ("media", "sides"…) of the latest job, as text.
    QString LatestJobAttribute(const char* name) const;

private:
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString Socket() const { return Path(QStringLiteral("run/cups.sock")); }

    QTemporaryDir FDir;
    QProcess FServer;
    QString FError;
};

} // namespace printtest
