#pragma once
// The program's folders, the user's special folders, the ini files and the
// ini value helpers. Paths use "/" and folders end with one.
//
// Special folders (the platform's CSIDL numbers) on this system:
//   CSIDL_APPDATA (26)        -> XDG config home (~/.config)
//   CSIDL_PERSONAL (5)        -> XDG documents folder
//   CSIDL_COMMON_APPDATA (35) -> the all-users settings folder: the folder
//       named by LUMARI_COMMON_APPDATA when set (a shared, writable place an
//       administrator chooses), else XDG data home (~/.local/share), the one
//       place every desktop user can write to without extra rights
//   CSIDL_LOCAL_APPDATA (28)  -> XDG data home
//   CSIDL_DESKTOP (0)         -> XDG desktop folder
//   CSIDL_MYPICTURES (39)     -> XDG pictures folder

#include <QString>
#include <QStringList>

inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_MYPICTURES = 39;

// Folder of the running program, with a trailing "/".
QString AppPath();
// Full path of the running program.
QString AppExeName();

// The folder of a CSIDL number (not created); "" when unknown.
QString GetSpecialFolder(int csidl);
// The all-users / per-user folder, then SubFolder, each followed by "/"
// unless it already ends with one.
QString CommonAppDataPath(const QString& subFolder);
QString AppDataPath(const QString& subFolder);
// The documents folder + "/", then SubFolder + "/" when SubFolder is given.
QString MyDocumentsPath(const QString& subFolder);

// File name without folder ("/" or "\") and without its last extension.
QString ExtractFileNameNoExt(const QString& path);
// 0 when the file was deleted, else the system error code (errno).
int DeleteFileCode(const QString& fileName);

// The ini beside the program: its path with the extension ".ini".
QString DefaultIniFileName();
// The per-user ini: AppDataPath(SubFolder) + the program's name + ".ini".
QString AppDataIniFileName(const QString& subFolder);
// The programs' own per-user ini files: the designer's and the viewer's in
// their per-user and all-users settings folders (those not made yet too),
// and every other ini already in those folders.
QStringList ProgramUserIniFiles();

// Ini values (see platform/ini/PrivateProfile.h): reads give the default on
// any failure, writes return false; strings come back cut to 4096
// characters. A write creates the ini's folder when it is missing.
QString IniReadString(const QString& iniFile, const QString& section, const QString& key, const QString& defaultValue);
int IniReadInteger(const QString& iniFile, const QString& section, const QString& key, int defaultValue);
// The low byte of the integer is the Boolean: a stored 256 is false, 2 true.
bool IniReadBool(const QString& iniFile, const QString& section, const QString& key, bool defaultValue);
bool IniWriteString(const QString& iniFile, const QString& section, const QString& key, const QString& value);
bool IniWriteInteger(const QString& iniFile, const QString& section, const QString& key, int value);
bool IniWriteBool(const QString& iniFile, const QString& section, const QString& key, bool value);   // "1" / "0"
