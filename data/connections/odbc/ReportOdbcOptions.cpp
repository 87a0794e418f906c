#include "data/connections/odbc/ReportOdbcOptions.h"

#include "data/connections/odbc/ConnectionStrings.h"
#include "data/connections/odbc/OdbcCatalog.h"
#include "platform/core/Exceptions.h"

namespace {

struct TActingOption
{
    const char* Name;
    const char* Does;
};

const TActingOption ActingOptions[] = {
    {"ConnSettings", "runs statements when the driver connects"},
    {"A6", "runs statements when the driver connects"},
    {"pqopt", "hands the server settings of its own when the driver connects"},
    {"D5", "hands the server settings of its own when the driver connects"},
    {"LoadExt", "loads code into the program"},
    {"FileDSN", "names a driver and options outside the report"},
    {"Tracefile", "writes a file"},
    {"Logdir", "writes files"},
    {"DumpFile", "writes a file"},
    {"SAVEFILE", "writes a file"},
    // psqlODBC's logs
    {"Debug", "writes log files"},
    {"CommLog", "writes log files"},
    {"B2", "writes log files"},
    {"B3", "writes log files"},
    // the SQLite driver's settings of the database file
    {"JournalMode", "changes the database file"},
    {"SyncPragma", "changes how the database file is written"},
    {"NoTXN", "changes how the database file is written"},
};

[[noreturn]] void Refuse(const QString& option, const QString& does)
{
    throw EDatabaseError(QStringLiteral("The ODBC option %1 can't be used by a report's connection: it %2.")
                             .arg(option, does));
}

// Each "name=value" an ODBC parser could find. Ours reads "..." and '...'
// as quotes, but the driver manager and the drivers only know {...} and
// split anywhere else at ";": every piece between two ";" counts as well.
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

} // namespace

void RequireReportOdbcString(const QString& odbc)
{
    for (const TConnectionStringPart& part : EveryReadingOf(odbc)) {
        for (const TActingOption& option : ActingOptions)
            if (part.Name.compare(QLatin1String(option.Name), Qt::CaseInsensitive) == 0)
                Refuse(part.Name, QString::fromLatin1(option.Does));
        if (part.Name.compare(QLatin1String("NoCreat"), Qt::CaseInsensitive) == 0 && part.Value.trimmed() != u'1')
            Refuse(part.Name, QStringLiteral("lets the driver create a database file that does not exist"));
        if (part.Name.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0
            && !OdbcDriverNames().contains(part.Value, Qt::CaseInsensitive))
            Refuse(part.Name, QStringLiteral("names \"%1\", which is no installed ODBC driver, and a library "
                                             "named so would be loaded")
                                  .arg(part.Value));
    }
}

QString ReportOdbcString(const QString& odbc)
{
    RequireReportOdbcString(odbc);
    // The SQLite driver creates a missing database file unless told not to.
    const QString driver = ConnectionStringValue(SplitConnectionString(odbc), QStringLiteral("Driver"));
    if (driver.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return WithOdbcAttribute(odbc, QStringLiteral("NoCreat"), QStringLiteral("1"));
    return odbc;
}
