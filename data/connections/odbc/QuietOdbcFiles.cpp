#include "data/connections/odbc/QuietOdbcFiles.h"

#include "platform/ini/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>

namespace {

struct TQuietFiles
{
    std::mutex Lock;
    QTemporaryDir Folder{QDir::tempPath() + QStringLiteral("/lm-odbc-XXXXXX")};
    QString Current;   // the folder ODBCSYSINI names, inside Folder
    int Copies = 0;
    QStringList Sources;
};

TQuietFiles& Quiet()
{
    static TQuietFiles quiet;
    return quiet;
}

} // namespace

void UseQuietOdbcFiles()
{
    // FreeTDS reads these when a session starts; nothing is lost without them.
    qunsetenv("TDSDUMP");
    qunsetenv("TDSDUMPCONFIG");
    TQuietFiles& quiet = Quiet();
    const std::lock_guard lock(quiet.Lock);
    if (!quiet.Folder.isValid())
        return;
    const QString folder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString drivers = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    if (!quiet.Current.isEmpty() && folder == quiet.Current && !qEnvironmentVariableIsSet("ODBCINSTINI"))
        return;
    // A new folder for each copy: the driver manager keeps a file it read by
    // its name and time, and a copy made within the same second looks unchanged.
    const QString private_ = quiet.Folder.filePath(QString::number(++quiet.Copies));
    if (!QDir().mkdir(private_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;
    quiet.Current = private_;
    WriteQuietOdbcFiles(folder, drivers, private_);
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
