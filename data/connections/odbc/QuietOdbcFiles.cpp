#include "data/connections/odbc/QuietOdbcFiles.h"

#include "platform/ini/WriteGate.h"
#include "platform/pdf/TerminationCleanup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <list>
#include <memory>
#include <mutex>

namespace {

struct TQuietFiles
{
    std::mutex Lock;
    // Made at the first ODBC connection only: a run without one leaves
    // nothing in the temporary folder.
    std::unique_ptr<QTemporaryDir> Folder;
    QString Current;   // the folder ODBCSYSINI names, inside Folder
    int Copies = 0;
    QStringList Sources;
    // The copies go too when a signal ends the run: files first, then their
    // folders (the handler removes them in the order they were registered).
    std::list<termination::TFileGuard> Guards;
};

TQuietFiles& Quiet()
{
    static TQuietFiles quiet;
    return quiet;
}

void GuardCopies(TQuietFiles& quiet, const QString& copies)
{
    // The top folder's guard is released and made again last, after the new ones.
    if (!quiet.Guards.empty())
        quiet.Guards.pop_back();
    for (const char* name : {"odbc.ini", "odbcinst.ini"})
        quiet.Guards.emplace_back(copies + u'/' + QLatin1String(name));
    quiet.Guards.emplace_back(copies);
    quiet.Guards.emplace_back(quiet.Folder->path());
}

} // namespace

void UseQuietOdbcFiles()
{
    // FreeTDS reads these when a session starts; nothing is lost without them.
    qunsetenv("TDSDUMP");
    qunsetenv("TDSDUMPCONFIG");
    TQuietFiles& quiet = Quiet();
    const std::lock_guard lock(quiet.Lock);
    if (!quiet.Folder)
        quiet.Folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lm-odbc-XXXXXX"));
    if (!quiet.Folder->isValid())
        return;
    const QString folder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString drivers = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    if (!quiet.Current.isEmpty() && folder == quiet.Current && !qEnvironmentVariableIsSet("ODBCINSTINI"))
        return;
    // A new folder for each copy: the driver manager keeps a file it read by
    // its name and time, and a copy made within the same second looks unchanged.
    const QString private_ = quiet.Folder->filePath(QString::number(++quiet.Copies));
    const termination::TSignalsHeld held;
    if (!QDir().mkdir(private_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;
    quiet.Current = private_;
    WriteQuietOdbcFiles(folder, drivers, private_);
    GuardCopies(quiet, private_);
    const QStringList files{folder + QStringLiteral("/odbc.ini"), folder + u'/' + drivers,
                            private_ + QStringLiteral("/odbc.ini"), private_ + QStringLiteral("/odbcinst.ini")};
    for (const QString& file : files)
        if (!quiet.Sources.contains(file))
            quiet.Sources << file;
    writegate::AddProgramFiles(files);
    qputenv("ODBCSYSINI", QFile::encodeName(private_));
    qunsetenv("ODBCINSTINI");
}

QStringList QuietOdbcFileSources()
{
    TQuietFiles& quiet = Quiet();
    const std::lock_guard lock(quiet.Lock);
    return quiet.Sources;
}
