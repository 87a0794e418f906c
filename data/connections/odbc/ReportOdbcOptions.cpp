#include "data/connections/odbc/ReportOdbcOptions.h"

#include "data/connections/odbc/ConnectionStrings.h"
#include "data/connections/odbc/FreeTds.h"
#include "data/connections/odbc/OdbcCatalog.h"
#include "data/connections/odbc/OdbcIniFiles.h"
#include "data/connections/odbc/OdbcSession.h"
#include "data/connections/odbc/QuietOdbcFiles.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

// ---- the lists ---------------------------------------------------------------------------------

// Every driver, also one not listed below: which driver or data source,
// where the data is, who signs on.
const char* const CommonKeys[] = {"Driver", "DSN", "UID", "PWD", "Server", "Port", "Database", "Description"};

struct TOdbcValue
{
    const char* Name;
    const char* Value;
};

struct TDriverKeys
{
    const char* Driver;                  // as messages name it
    std::vector<const char*> Matches;    // in the driver's name or its library's file name
    std::vector<const char*> Keys;       // beside the common ones
    // Values every connection of the driver opens with.
    std::vector<TOdbcValue> Opened = {};
};

const TDriverKeys DriverKeys[] = {
    {"PostgreSQL",
     {"postgres", "psqlodbc"},
     {"Servername", "Username", "Password", "SSLmode", "CA", "ReadOnly", "A0", "KeepaliveTime", "KeepaliveInterval"},
     {{"CommLog", "0"}, {"Debug", "0"}}},
    {"SQLite", {"sqlite"}, {"Timeout", "NoWCHAR", "OEMCP"}, {{"NoCreat", "1"}}},
    {"MariaDB",
     {"mariadb", "mysql", "maodbc", "myodbc"},
     {"DB", "User", "Password", "Socket", "CHARSET", "SSLMODE", "SSL_MODE", "SSLVERIFY", "FORCETLS", "TLSVERSION",
      "CONN_TIMEOUT", "READ_TIMEOUT", "WRITE_TIMEOUT"}},
    {"FreeTDS",
     {"freetds", "tdsodbc"},
     {"Servername", "Address", "Trusted_Connection", "ClientCharset", "TDS_Version", "Encrypt"}},
    {"MDBTools", {"mdbtools", "mdbodbc"}, {"DBQ"}},
};

// The only options a string may add to a data source it names: none of them
// moves the data source's saved login to another server or account.
const char* const KeysBesideADataSource[] = {
    "DSN",         "Description",  "ReadOnly",      "A0",           "KeepaliveTime", "KeepaliveInterval",
    "Timeout",     "NoWCHAR",      "OEMCP",         "CHARSET",      "CONN_TIMEOUT",  "READ_TIMEOUT",
    "WRITE_TIMEOUT", "ClientCharset", "TDS_Version",
};

// Options whose value only turns something off.
const TOdbcValue OffValues[] = {
    // psqlODBC's logs
    {"Debug", "0"},
    {"B2", "0"},
    {"CommLog", "0"},
    {"B3", "0"},
    // the SQLite driver: no missing file created, transactions as usual
    {"NoCreat", "1"},
    {"NoTXN", "0"},
};

// Why the options known to act on their own are refused, for the message.
const struct
{
    const char* Name;
    const char* Does;
} ActingOptions[] = {
    {"ConnSettings", "runs statements when the driver connects"},
    {"A6", "runs statements when the driver connects"},
    {"INITSTMT", "runs statements when the driver connects"},
    {"pqopt", "hands the server settings of its own when the driver connects"},
    {"D5", "hands the server settings of its own when the driver connects"},
    {"CX", "turns on the driver's logs and other switches at once"},
    {"OPTION", "turns on the driver's switches at once, several statements in one call among them"},
    {"DMEnvAttr", "sets the program's environment, and with it the files the driver manager reads"},
    {"DMConnAttr", "sets attributes of the driver manager's connection"},
    {"DMStmtAttr", "sets attributes of the driver manager's statements"},
    {"LoadExt", "loads code into the program"},
    {"PLUGIN_DIR", "loads code into the program"},
    {"FileDSN", "names a driver and options outside the report"},
    {"Tracefile", "writes a file"},
    {"Logdir", "writes files"},
    {"DumpFile", "writes a file"},
    {"SAVEFILE", "writes a file"},
    {"Debug", "writes log files"},
    {"CommLog", "writes log files"},
    {"B2", "writes log files"},
    {"B3", "writes log files"},
    {"JournalMode", "changes the database file"},
    {"SyncPragma", "changes how the database file is written"},
    {"NoTXN", "changes how the database file is written"},
    {"NoCreat", "lets the driver create a database file that does not exist"},
};

// ---- the check ---------------------------------------------------------------------------------

bool NameIs(const QString& name, const char* listed)
{
    return name.compare(QLatin1String(listed), Qt::CaseInsensitive) == 0;
}

bool IsOffValue(const QString& name, const QString& value)
{
    for (const auto& off : OffValues)
        if (NameIs(name, off.Name) && value.trimmed() == QLatin1String(off.Value))
            return true;
    return false;
}

const TDriverKeys* KeysOfDriver(const QString& driver)
{
    if (driver.isEmpty())
        return nullptr;
    const QString library = QFileInfo(OdbcDriverLibrary(driver)).fileName();
    for (const TDriverKeys& keys : DriverKeys)
        for (const char* match : keys.Matches)
            if (driver.contains(QLatin1String(match), Qt::CaseInsensitive)
                || library.contains(QLatin1String(match), Qt::CaseInsensitive))
                return &keys;
    return nullptr;
}

// Value is the option's value as written (quotes and braces kept).
bool IsAllowed(const QString& name, const QString& value, const TDriverKeys* driver)
{
    for (const char* key : CommonKeys)
        if (NameIs(name, key))
            return true;
    if (driver)
        for (const char* key : driver->Keys)
            if (NameIs(name, key))
                return true;
    if (IsOffValue(name, value))
        return true;
    // An empty value sets nothing ("{}" is no empty value to every driver).
    return value.trimmed().isEmpty();
}

// The value as written: quotes and braces kept; empty without "=".
QString WrittenValue(const TConnectionStringPart& part)
{
    const qsizetype equals = part.Text.indexOf(u'=');
    return equals < 0 ? QString() : part.Text.mid(equals + 1);
}

// A string naming a data source keeps its server and login: the report would
// otherwise send the user's saved password to a server of its choosing.
void RequireDataSourceKept(const TConnectionStringParts& parts, const QString& dataSource)
{
    for (const TConnectionStringPart& part : parts) {
        bool listed = IsOffValue(part.Name, WrittenValue(part));
        for (const char* key : KeysBesideADataSource)
            listed = listed || NameIs(part.Name, key);
        if (!listed)
            throw EDatabaseError(QStringLiteral("The ODBC option %1 can't be used with a data source name: the data "
                                                "source \"%2\" decides the server and the login.")
                                     .arg(part.Name, dataSource));
    }
}

// Where an option was found, for the message: the string, or a data source.
struct TOdbcOrigin
{
    QString DataSource;
    const TDriverKeys* Driver = nullptr;
};

[[noreturn]] void Refuse(const QString& option, const TOdbcOrigin& origin)
{
    QString does;
    for (const auto& acting : ActingOptions)
        if (NameIs(option, acting.Name))
            does = QString::fromLatin1(acting.Does);
    if (does.isEmpty())
        does = origin.Driver ? QStringLiteral("is none of the options a report may set for the %1 driver")
                                   .arg(QLatin1String(origin.Driver->Driver))
                             : QStringLiteral("is none of the options a report may set for any driver");
    const QString where = origin.DataSource.isEmpty()
        ? QString()
        : QStringLiteral(" of the data source \"%1\"").arg(origin.DataSource);
    throw EDatabaseError(
        QStringLiteral("The ODBC option %1%2 can't be used by a report's connection: it %3.").arg(option, where, does));
}

// Each "name=value" an ODBC parser could find. Ours reads "..." and '...'
// as quotes, but the driver manager and the drivers only know {...}, and
// some drivers not even that: every piece between two ";" counts as well.
TConnectionStringParts EveryReadingOf(const QString& odbc)
{
    TConnectionStringParts parts = SplitConnectionString(odbc);
    for (const QString& piece : odbc.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            continue;
        QString value = piece.mid(equals + 1).trimmed();
        if (value.startsWith(u'{') && value.endsWith(u'}'))
            value = value.mid(1, value.size() - 2);
        parts.push_back({piece.left(equals).trimmed(), value, piece.trimmed()});
    }
    return parts;
}

// The string as the driver manager reads it: only {...} groups text (a
// doubled "}" stands for one), quotes are part of the value.
TConnectionStringParts DriverManagerReadingOf(const QString& odbc)
{
    TConnectionStringParts parts;
    qsizetype i = 0;
    while (i < odbc.size()) {
        const qsizetype start = i;
        QString name;
        while (i < odbc.size() && odbc[i] != u'=' && odbc[i] != u';')
            name += odbc[i++];
        QString value;
        if (i < odbc.size() && odbc[i] == u'=') {
            ++i;
            while (i < odbc.size() && odbc[i].isSpace())
                ++i;
            if (i < odbc.size() && odbc[i] == u'{') {
                for (++i; i < odbc.size(); ++i) {
                    if (odbc[i] == u'}') {
                        if (i + 1 < odbc.size() && odbc[i + 1] == u'}') {
                            value += u'}';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += odbc[i];
                }
            }
            while (i < odbc.size() && odbc[i] != u';')
                value += odbc[i++];
        }
        const QString text = odbc.mid(start, i - start).trimmed();
        if (!name.trimmed().isEmpty())
            parts.push_back({name.trimmed(), value.trimmed(), text});
        ++i;
    }
    return parts;
}

// The driver or data source that counts is the one the driver manager reads;
// a string any other reading finds another one in is refused, since the
// driver may read that one and our lists would not fit it.
QString RequireOneReading(
    const TConnectionStringParts& manager, const TConnectionStringParts& every, const char* key)
{
    QStringList named;
    for (const TConnectionStringPart& part : manager)
        if (NameIs(part.Name, key) && !part.Value.trimmed().isEmpty())
            named << part.Value.trimmed();
    QStringList others;
    for (const TConnectionStringPart& part : every)
        if (NameIs(part.Name, key) && !part.Value.trimmed().isEmpty()
            && !named.contains(part.Value.trimmed(), Qt::CaseInsensitive)
            && !others.contains(part.Value.trimmed(), Qt::CaseInsensitive))
            others << part.Value.trimmed();
    named.removeDuplicates();
    if (!others.isEmpty() || named.size() > 1) {
        QStringList all;
        for (const QString& value : named + others)
            all << u'"' + value + u'"';
        throw EDatabaseError(
            QStringLiteral("The ODBC option %1 is ambiguous in the connection string: its readings "
                           "name %2, and the driver may take another than the one checked.")
                .arg(QLatin1String(key), all.join(QStringLiteral(", "))));
    }
    return named.value(0);
}

void RequireInstalledDriver(const QString& driver, const TOdbcOrigin& origin, bool libraryToo)
{
    if (OdbcDriverNames().contains(driver, Qt::CaseInsensitive))
        return;
    if (libraryToo && !OdbcDriverOfLibrary(driver).isEmpty())
        return;
    const QString where = origin.DataSource.isEmpty()
        ? QString()
        : QStringLiteral(" of the data source \"%1\"").arg(origin.DataSource);
    throw EDatabaseError(QStringLiteral("The ODBC option Driver%1 can't be used by a report's connection: it names "
                                        "\"%2\", which is no installed ODBC driver, and a library named so would be "
                                        "loaded.")
                             .arg(where, driver));
}

// The installed driver a data source entry names (by name or library).
QString DriverOfEntry(const TOdbcIniEntries& entries)
{
    const QString driver = OdbcIniValue(entries, QStringLiteral("Driver"));
    const QString byLibrary = OdbcDriverOfLibrary(driver);
    return byLibrary.isEmpty() ? driver : byLibrary;
}

// What the check found: the driver and its list, and the entries of the
// data sources named, the one the driver manager takes first.
struct TCheckedOdbc
{
    const TDriverKeys* Keys = nullptr;
    QString Driver;
    std::vector<std::pair<QString, TOdbcIniEntries>> Entries;
};

// Whether a switch's value turns it on, as the driver manager and the
// drivers read it ("Yes", "1"...): anything but empty, 0, No or Off.
bool SwitchedOn(const QString& value)
{
    const QString v = value.trimmed();
    for (const char* off : {"", "0", "No", "Off"})
        if (NameIs(v, off))
            return false;
    return true;
}

[[noreturn]] void RefuseProcessLog(const QString& refused, const QString& option, const QString& value,
                                   const QString& section, const QString& file, const QString& does,
                                   const QString& off)
{
    throw EDatabaseError(QStringLiteral("%1 by a report's connection: %2=%3 in [%4] of %5 has %6, and no connection "
                                        "can turn that off; set it to %7 there.")
                             .arg(refused, option, value, section, file, does, off));
}

// The driver manager reads its trace switch from the user's list of drivers
// too, whatever the system's says, and for the whole process: a report
// connects only while it is off there.
void RequireNoUserDriverManagerTrace()
{
    const QString file = QDir::homePath() + QStringLiteral("/.odbcinst.ini");
    if (const QString trace = OdbcIniFileValue(file, QStringLiteral("ODBC"), QStringLiteral("Trace")); SwitchedOn(trace))
        RefuseProcessLog(QStringLiteral("No ODBC driver can be used"), QStringLiteral("Trace"), trace,
                         QStringLiteral("ODBC"), file, QStringLiteral("the driver manager write a trace of every call"),
                         QStringLiteral("No"));
}

// FreeTDS writes its log where its configuration says (the environment's
// switches are dropped before any connection): a report connects only while
// none is set.
void RequireNoFreeTdsDumpFile(const QString& driver, const TDriverKeys* keys)
{
    if (!keys || !NameIs(QLatin1String(keys->Driver), "FreeTDS"))
        return;
    if (const TFreeTdsDump dump = FreeTdsDumpSetting(); !dump.Value.isEmpty()) {
        const QString where = dump.File.isEmpty() ? QStringLiteral("%1=%2 in the environment").arg(dump.Section, dump.Value)
                                                  : QStringLiteral("dump file = %1 in [%2] of %3")
                                                        .arg(dump.Value, dump.Section, dump.File);
        throw EDatabaseError(QStringLiteral("The ODBC driver \"%1\" can't be used by a report's connection: %2 has "
                                            "it write a log of every session, and no connection can turn that off; "
                                            "remove it there.")
                                 .arg(driver, where));
    }
}

// Checks the string and the data sources it names.
void CheckReportOdbc(const QString& odbc, TCheckedOdbc& checked)
{
    // Before any call of the driver manager, which reads the log switches once
    // for the whole process.
    UseQuietOdbcFiles();
    RequireNoUserDriverManagerTrace();
    const TConnectionStringParts manager = DriverManagerReadingOf(odbc);
    TConnectionStringParts parts = EveryReadingOf(odbc);
    parts.insert(parts.end(), manager.begin(), manager.end());
    QString driver = RequireOneReading(manager, parts, "Driver");
    QStringList dataSources;
    bool dataSourceNamed = false;
    if (const QString dataSource = RequireOneReading(manager, parts, "DSN"); !dataSource.isEmpty()) {
        dataSources << dataSource;
        dataSourceNamed = true;
    }
    for (const TConnectionStringPart& part : parts)
        if (NameIs(part.Name, "Driver"))
            RequireInstalledDriver(part.Value, {}, false);
    // Without a driver or a data source the driver manager opens "Default".
    if (driver.isEmpty() && dataSources.isEmpty())
        dataSources << QStringLiteral("Default");
    for (const QString& dataSource : dataSources)
        for (TOdbcIniEntries& entry : OdbcDataSourceEntries(dataSource)) {
            if (driver.isEmpty())
                driver = DriverOfEntry(entry);
            checked.Entries.emplace_back(dataSource, std::move(entry));
        }
    const TDriverKeys* keys = KeysOfDriver(driver);
    for (const TConnectionStringPart& part : parts)
        if (!IsAllowed(part.Name, WrittenValue(part), keys))
            Refuse(part.Name, {QString(), keys});
    for (const auto& [dataSource, entry] : checked.Entries) {
        const TOdbcOrigin origin{dataSource, keys};
        for (const auto& [name, value] : entry) {
            if (NameIs(name, "Driver"))
                RequireInstalledDriver(value, origin, true);
            else if (!IsAllowed(name, value, keys))
                Refuse(name, origin);
        }
    }
    if (dataSourceNamed || !checked.Entries.empty())
        RequireDataSourceKept(parts, dataSources.value(0));
    RequireNoFreeTdsDumpFile(driver, keys);
    checked.Keys = keys;
    checked.Driver = driver;
}

// The string to open, with the values the driver always opens with (the
// SQLite driver creates no missing database file, psqlODBC writes no logs);
// empty when there are none. The driver manager finds no data source through
// the driver connect that Qt uses for strings of more than a login, so a
// data source is written out in full: its entry, then the string's own options.
QString OpenedOdbcString(const QString& odbc, const TCheckedOdbc& checked)
{
    if (!checked.Keys || checked.Keys->Opened.empty())
        return QString();
    QString opened = odbc;
    if (!checked.Entries.empty()) {
        opened = OdbcAttribute(QStringLiteral("Driver"), checked.Driver) + u';';
        for (const auto& [name, value] : checked.Entries.front().second)
            if (!NameIs(name, "Driver") && !NameIs(name, "Description"))
                opened = WithOdbcAttribute(opened, name, value);
        for (const TConnectionStringPart& part : SplitConnectionString(odbc))
            if (!NameIs(part.Name, "DSN"))
                opened = WithOdbcAttribute(opened, part.Name, part.Value);
    }
    for (const TOdbcValue& value : checked.Keys->Opened)
        opened = WithOdbcAttribute(opened, QLatin1String(value.Name), QLatin1String(value.Value));
    return opened;
}

} // namespace

void RequireReportOdbcString(const QString& odbc)
{
    TCheckedOdbc checked;
    CheckReportOdbc(odbc, checked);
}

QString ReportOdbcString(const QString& odbc)
{
    TCheckedOdbc checked;
    CheckReportOdbc(odbc, checked);
    const QString opened = OpenedOdbcString(odbc, checked);
    return opened.isEmpty() ? odbc : opened;
}

QString ReportOdbcDataSource(const QString& dataSource)
{
    TCheckedOdbc checked;
    const QString odbc = OdbcAttribute(QStringLiteral("DSN"), dataSource);
    CheckReportOdbc(odbc, checked);
    const QString opened = OpenedOdbcString(odbc, checked);
    return opened.isEmpty() ? dataSource : opened;
}
