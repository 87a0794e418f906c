#include "platform/ini/WriteGate.h"

#include "platform/ini/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace writegate {
namespace {

struct TGateState
{
    std::mutex Lock;
    QString ProgramFolder;
    QStringList ProgramFiles;
    QStringList Trusted;
    QString TrustedSetting;
    std::recursive_mutex SourcesLock;
    std::map<int, std::pair<TInputSource, bool>> Sources; // bool: names in any case
    int NextSource = 1;
};

TGateState& State()
{
    static TGateState state;
    return state;
}

std::atomic<int> gScriptRuns{0};

bool StatOf(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a write to the path lands in: the end of its chain of links
// (which need not exist yet), with the folders' links resolved too.
QString WriteTarget(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    const QFileInfo info(target);
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(target) : folder + u'/' + info.fileName();
}

// The canonical form of a folder (its own path when it does not exist).
QString CanonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

bool IsInside(const QString& file, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return file.startsWith(prefix);
}

// Whether the path names the file: the same file when both exist, the same
// write target when the file does not exist (yet).
bool NamesFile(const QString& path, const QString& file)
{
    struct stat a, b;
    if (StatOf(file, b))
        return StatOf(path, a) && SameFile(a, b);
    return !file.isEmpty() && WriteTarget(path) == WriteTarget(file);
}

// Whether the path names a file of the file's folder whose name is the
// file's in any case.
bool NamesFileInAnyCase(const QString& path, const QString& file)
{
    if (file.isEmpty())
        return false;
    const QFileInfo a(WriteTarget(path));
    const QFileInfo b(WriteTarget(file));
    return a.path() == b.path() && a.fileName().compare(b.fileName(), Qt::CaseInsensitive) == 0;
}

// The name of the file this process holds open that the path names: a
// database the report's queries read. The writer's own descriptor of the
// file (the open log) is no input. Empty when it names none.
QString OpenFileNamedBy(const QString& path, int ownHandle)
{
    struct stat target;
    if (!StatOf(path, target) || !S_ISREG(target.st_mode))
        return QString();
    const QString fdFolder = QStringLiteral("/proc/self/fd");
    const QStringList fds = QDir(fdFolder).entryList(QDir::Files | QDir::System);
    for (const QString& name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        struct stat st;
        if (ok && fd != ownHandle && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && SameFile(st, target))
            return QFileInfo(fdFolder + u'/' + name).symLinkTarget();
    }
    return QString();
}

// The input a file beside it is part of: SQLite reads a database's
// journal and write-ahead log (which need not exist yet) at its next open,
// so a file planted under such a name changes the database.
QString DatabaseOfCompanion(const QString& target)
{
    for (const QLatin1String suffix : {QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm")})
        if (target.endsWith(suffix))
            if (const QString input = InputNamedBy(target.chopped(suffix.size())); !input.isEmpty())
                return input;
    return QString();
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString ProgramFileRefusal(const QString& path, const QString& target, TWriteKind kind)
{
    TGateState& s = State();
    QString folder;
    QStringList files;
    {
        const std::lock_guard lock(s.Lock);
        folder = s.ProgramFolder;
        files = s.ProgramFiles;
    }
    for (const QString& file : files)
        if (NamesFile(path, file))
            return QStringLiteral("it is a file of the program: %1").arg(Native(file));
    if (folder.isEmpty())
        return QString();
    // The log is the one file a run writes beside the program; below it
    // lie the program's libraries, plugins and data.
    const QString canonical = CanonicalFolder(folder);
    const bool beside = QFileInfo(target).absolutePath() == canonical;
    if (IsInside(target, canonical) && !(beside && kind == TWriteKind::Log))
        return QStringLiteral("it is in the program's folder %1").arg(Native(folder));
    return QString();
}

// A link at the name hands the choice of the file written to whoever made
// the link (a report's folder comes with the report), so no run writes
// through one.
QString SymbolicLinkRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QString();
    return QStringLiteral("it is a symbolic link to %1").arg(Native(info.symLinkTarget()));
}

QString TrustedLocationRefusal(const QString& target)
{
    TGateState& s = State();
    QStringList trusted;
    QString setting;
    {
        const std::lock_guard lock(s.Lock);
        trusted = s.Trusted;
        setting = s.TrustedSetting;
    }
    for (const QString& folder : trusted)
        if (IsInside(target, CanonicalFolder(folder)))
            return QString();
    const QString where = setting.isEmpty() ? QStringLiteral("the trusted locations") : setting;
    return trusted.isEmpty()
               ? QStringLiteral("a report script writes only into a trusted location, and %1 lists none").arg(where)
               : QStringLiteral("a report script writes only into a trusted location, and %1 does not list its folder")
                     .arg(where);
}

} // namespace

void SetProgramFiles(const QString& folder, const QStringList& files)
{
    TGateState& s = State();
    const std::lock_guard lock(s.Lock);
    s.ProgramFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    s.ProgramFiles = files;
}

void AddProgramFiles(const QStringList& files)
{
    TGateState& s = State();
    const std::lock_guard lock(s.Lock);
    for (const QString& file : files)
        if (!s.ProgramFiles.contains(file))
            s.ProgramFiles << file;
}

QString ProgramFolder()
{
    TGateState& s = State();
    const std::lock_guard lock(s.Lock);
    return s.ProgramFolder;
}

void SetTrustedLocations(const QStringList& folders, const QString& setting)
{
    TGateState& s = State();
    const std::lock_guard lock(s.Lock);
    s.Trusted.clear();
    for (const QString& folder : folders)
        if (!folder.trimmed().isEmpty())
            s.Trusted << folder.trimmed();
    s.TrustedSetting = setting;
}

QStringList TrustedLocations()
{
    TGateState& s = State();
    const std::lock_guard lock(s.Lock);
    return s.Trusted;
}

namespace {

int AddSource(TInputSource source, bool anyCase)
{
    TGateState& s = State();
    const std::lock_guard lock(s.SourcesLock);
    const int id = s.NextSource++;
    s.Sources.emplace(id, std::make_pair(std::move(source), anyCase));
    return id;
}

} // namespace

int AddInputSource(TInputSource source)
{
    return AddSource(std::move(source), false);
}

int AddAnyCaseInputSource(TInputSource source)
{
    return AddSource(std::move(source), true);
}

void RemoveInputSource(int id)
{
    TGateState& s = State();
    const std::lock_guard lock(s.SourcesLock);
    s.Sources.erase(id);
}

QString InputNamedBy(const QString& path)
{
    return InputNamedBy(path, -1);
}

QString InputNamedBy(const QString& path, int ownHandle)
{
    if (path.isEmpty())
        return QString();
    if (const QString read = RecordedReadNamedBy(path); !read.isEmpty())
        return read;
    if (const QString open = OpenFileNamedBy(path, ownHandle); !open.isEmpty())
        return open;
    // Asked under their own lock: a connection going away on another thread
    // waits until it has answered.
    TGateState& s = State();
    const std::lock_guard lock(s.SourcesLock);
    for (const auto& [id, source] : s.Sources)
        for (const QString& file : source.first())
            if (NamesFile(path, file) || (source.second && NamesFileInAnyCase(path, file)))
                return QFileInfo(file).absoluteFilePath();
    return QString();
}

QString WriteRefusal(const QString& path, TWriteKind kind, int ownHandle)
{
    if (path.isEmpty())
        return QStringLiteral("no file is named");
    const QString target = WriteTarget(path);
    // The program's files first: its ini is read too, but is no input of a report.
    if (const QString own = ProgramFileRefusal(path, target, kind); !own.isEmpty())
        return own;
    if (const QString input = InputNamedBy(path, ownHandle); !input.isEmpty())
        return QStringLiteral("the report reads it: %1").arg(Native(input));
    if (const QString input = target != path ? InputNamedBy(target, ownHandle) : QString(); !input.isEmpty())
        return QStringLiteral("the report reads it: %1").arg(Native(input));
    if (const QString database = DatabaseOfCompanion(target); !database.isEmpty())
        return QStringLiteral("the report reads it with %1").arg(Native(database));
    if (const QString link = SymbolicLinkRefusal(path); !link.isEmpty())
        return link;
    if (kind == TWriteKind::Script)
        return TrustedLocationRefusal(target);
    return QString();
}

void CheckWrite(const QString& path, TWriteKind kind)
{
    if (const QString why = WriteRefusal(path, kind); !why.isEmpty())
        throw EWriteRefused(QStringLiteral("Cannot write \"%1\": %2.").arg(Native(path), why));
}

TScriptRun::TScriptRun()
{
    ++gScriptRuns;
}

TScriptRun::~TScriptRun()
{
    --gScriptRuns;
}

bool ScriptRunning()
{
    return gScriptRuns > 0;
}

} // namespace writegate
