/*
 * Reads unixODBC's ini files directly, without the driver manager, to look up data source and
 * driver sections and their values by name. ReadOdbcIni parses a file into sections, and
 * SectionsNamed collects the matching sections from a list of files. The public functions pick
 * their files from OdbcConfigurationFiles by position: the first two are the user's and the
 * system's odbc.ini, the third the drivers' file. Every call rereads the files.
 */
#include "data/connections/odbc/OdbcIniFiles.h"

#include "data/connections/odbc/OdbcSession.h"
#include "platform/ini/BoundedFile.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// A larger file is not read and gives no sections.
constexpr qint64 MaxOdbcIniBytes = 4 * 1024 * 1024;

struct TOdbcIniSection
{
    QString Name;
    TOdbcIniEntries Entries;
};

// unixODBC's reading: "[name]" opens a section, lines starting with "#" or
// ";" are comments, anything else is "name = value" split at the first "=".
std::vector<TOdbcIniSection> ReadOdbcIni(const QString& file)
{
    std::vector<TOdbcIniSection> sections;
    // A missing file, or one ReadBoundedFile refuses, gives no sections rather than an error.
    if (!QFileInfo::exists(file))
        return sections;
    const std::optional<QByteArray> bytes = ReadBoundedFile(file, MaxOdbcIniBytes);
    if (!bytes)
        return sections;
    for (const QByteArray& raw : bytes->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without "]" takes the rest of the line as its name, so "[Sales" names
            // Sales.
            sections.push_back({line.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines before the first section and lines without "=" are ignored.
        if (sections.empty() || equals < 0)
            continue;
        sections.back().Entries.emplace_back(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return sections;
}

std::vector<TOdbcIniEntries> SectionsNamed(const QString& name, const QStringList& files)
{
    std::vector<TOdbcIniEntries> found;
    for (const QString& file : files)
        for (const TOdbcIniSection& section : ReadOdbcIni(file))
            if (section.Name.compare(name, Qt::CaseInsensitive) == 0)
                found.push_back(section.Entries);
    return found;
}

QString DriversFile()
{
    // The third entry; QStringList::value gives an empty name instead of failing when there is no
    // third entry.
    return OdbcConfigurationFiles().value(2);
}

} // namespace

std::vector<TOdbcIniEntries> OdbcDataSourceEntries(const QString& dataSource)
{
    // Only the two odbc.ini files, the user's first.
    const QStringList files = OdbcConfigurationFiles().mid(0, 2);
    std::vector<TOdbcIniEntries> found = SectionsNamed(dataSource, files);
    if (found.empty())
        found = SectionsNamed(QStringLiteral("Default"), files);
    return found;
}

QString OdbcIniValue(const TOdbcIniEntries& entries, const QString& name)
{
    for (const auto& [key, value] : entries)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString OdbcDriverLibrary(const QString& driverName)
{
    // Only the first section of that name counts, even when its Driver value is empty.
    for (const TOdbcIniEntries& entries : SectionsNamed(driverName, {DriversFile()}))
        return OdbcIniValue(entries, QStringLiteral("Driver"));
    return {};
}

QString OdbcDriversFileValue(const QString& section, const QString& name)
{
    return OdbcIniFileValue(DriversFile(), section, name);
}

QString OdbcIniFileValue(const QString& file, const QString& section, const QString& name)
{
    // Unlike OdbcDriverLibrary, a later section of the same name is tried when an earlier one has
    // no value.
    for (const TOdbcIniEntries& entries : SectionsNamed(section, {file}))
        if (const QString value = OdbcIniValue(entries, name); !value.isEmpty())
            return value;
    return {};
}

QString OdbcDriverOfLibrary(const QString& library)
{
    // An empty library never matches, not even a section with an empty Driver; the comparison is
    // exact, case included.
    for (const TOdbcIniSection& section : ReadOdbcIni(DriversFile()))
        if (!library.isEmpty() && OdbcIniValue(section.Entries, QStringLiteral("Driver")) == library)
            return section.Name;
    return {};
}
