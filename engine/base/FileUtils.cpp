#include "engine/base/FileUtils.h"

#include "platform/ini/PrivateProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

namespace {

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString xdgFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// The program's file name with ".ini" in place of its extension.
QString iniNameOf(const QString& exePath)
{
    const QFileInfo info(exePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

} // namespace

QString AppExeName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString AppPath()
{
    return withSlash(QFileInfo(AppExeName()).absolutePath());
}

QString GetSpecialFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA:
        return xdgFolder(QStandardPaths::GenericConfigLocation);
    case CSIDL_PERSONAL:
        return xdgFolder(QStandardPaths::DocumentsLocation);
    case CSIDL_COMMON_APPDATA: {
        const QString shared = qEnvironmentVariable("LUMARI_COMMON_APPDATA");
        return shared.isEmpty() ? xdgFolder(QStandardPaths::GenericDataLocation) : shared;
    }
    case CSIDL_LOCAL_APPDATA:
        return xdgFolder(QStandardPaths::GenericDataLocation);
    case CSIDL_DESKTOP:
        return xdgFolder(QStandardPaths::DesktopLocation);
    case CSIDL_MYPICTURES:
        return xdgFolder(QStandardPaths::PicturesLocation);
    default:
        return QString();
    }
}

QString CommonAppDataPath(const QString& subFolder)
{
    return withSlash(GetSpecialFolder(CSIDL_COMMON_APPDATA)) + withSlash(subFolder);
}

QString AppDataPath(const QString& subFolder)
{
    return withSlash(GetSpecialFolder(CSIDL_APPDATA)) + withSlash(subFolder);
}

QString MyDocumentsPath(const QString& subFolder)
{
    QString path = GetSpecialFolder(CSIDL_PERSONAL) + u'/';
    if (!subFolder.isEmpty())
        path += subFolder + u'/';
    return path;
}

QString ExtractFileNameNoExt(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

int DeleteFileCode(const QString& fileName)
{
    if (fileName.isEmpty())
        return ENOENT;
    const QByteArray path = QFile::encodeName(fileName);
    return ::unlink(path.constData()) == 0 ? 0 : errno;
}

QString DefaultIniFileName()
{
    const QString exe = AppExeName();
    return withSlash(QFileInfo(exe).absolutePath()) + iniNameOf(exe);
}

QString AppDataIniFileName(const QString& subFolder)
{
    return AppDataPath(subFolder) + iniNameOf(AppExeName());
}

QStringList ProgramUserIniFiles()
{
    const QString exeName = ExtractFileNameNoExt(AppExeName());
    QStringList names{QStringLiteral("LumariReports"), QStringLiteral("LumariReportsViewer")};
    if (!names.contains(exeName))
        names << exeName;
    QStringList files;
    for (const QString& folderName : names)
        for (const QString& folder : {AppDataPath(folderName), CommonAppDataPath(folderName)}) {
            for (const QString& name : names)
                files << folder + name + QStringLiteral(".ini");
            for (const QString& found : QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden))
                if (!files.contains(folder + found))
                    files << folder + found;
        }
    files.removeDuplicates();
    return files;
}

QString IniReadString(const QString& iniFile, const QString& section, const QString& key, const QString& defaultValue)
{
    return ReadProfileString(iniFile, section, key, defaultValue, ProfileBufferSize);
}

int IniReadInteger(const QString& iniFile, const QString& section, const QString& key, int defaultValue)
{
    return ReadProfileInt(iniFile, section, key, defaultValue);
}

bool IniReadBool(const QString& iniFile, const QString& section, const QString& key, bool defaultValue)
{
    return (IniReadInteger(iniFile, section, key, defaultValue ? 1 : 0) & 0xFF) != 0;
}

bool IniWriteString(const QString& iniFile, const QString& section, const QString& key, const QString& value)
{
    // No installer makes the application folders on this system, so the
    // first write of a setting makes its folder.
    if (!iniFile.isEmpty()) {
        const QString folder = QFileInfo(iniFile).absolutePath();
        if (!QFileInfo::exists(folder))
            QDir().mkpath(folder);
    }
    return WriteProfileString(iniFile, section, key, value);
}

bool IniWriteInteger(const QString& iniFile, const QString& section, const QString& key, int value)
{
    return IniWriteString(iniFile, section, key, QString::number(value));
}

bool IniWriteBool(const QString& iniFile, const QString& section, const QString& key, bool value)
{
    return IniWriteString(iniFile, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
