#pragma once
// General helpers: file version, tolerant text to number, command-line
// search, freeing list contents.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TStrings;

// The version information of one file. Only our own executable carries one
// (the build's version number); every other file leaves everything empty/0.
class TFileVersionInfo
{
public:
    QString CompanyName;
    QString FileDescription;
    QString InternalName;
    QString LegalCopyright;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;

    void LoadFromFile(const QString& fileName);
};

// The first `parts` (1 to 4) of major, minor, release, build joined by ".";
// "" for parts <= 0 and for a file without version information.
QString GetFileVersion(const QString& fileName, int parts);

// Text to number accepting either separator: of the locale's decimal and
// thousand separators, the rightmost one met is the decimal mark and every
// other kind is dropped; then the locale's conversion, then the "." one.
// Raises EConvertError "Invalid number %s." with the cleaned text.
double StrToNum(const QString& s);

// The command line the search looks at: QCoreApplication::arguments()
// unless set (tests); parameter 0 is the program.
QStringList CommandLineParams();
void SetCommandLineParams(const QStringList& params);
void ResetCommandLineParams();

// Index of the first parameter (0 = the program, up to the last) that begins
// with Prefix, compared in upper case; -1 when none.
int FindCmdLineParam(const QString& prefix);

// Frees every object of an owning list, last to first; the entries stay, as
// empty pointers (nothing is left dangling).
template <typename T>
void FreeListObjects(std::vector<std::unique_ptr<T>>& list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        it->reset();
}

// Frees every Objects[i] of the strings, last to first, and clears the
// entries; the strings stay.
void FreeStringsObjects(TStrings& strings);
