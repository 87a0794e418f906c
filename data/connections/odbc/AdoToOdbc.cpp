/*
 * Splits an ADO string into its parts and picks a route by its Provider part. With no provider or
 * with MSDASQL, the parts pass through. The SQL Server providers have their string rebuilt for
 * FreeTDS from its server, catalog and login values. Jet or ACE name the MDBTools driver with the
 * file as DBQ. Only the Access route fills AccessFile; the others leave it empty. Providers are
 * matched by prefix without regard to case, so a name with a version after the prefix still
 * matches.
 */
#include "data/connections/odbc/AdoToOdbc.h"

#include "data/connections/odbc/ConnectionStrings.h"
#include "data/connections/odbc/FreeTds.h"
#include "platform/core/Exceptions.h"

#include <QFileInfo>

namespace {
// True when the text begins with any of the prefixes, ignoring case; an empty list gives false.
bool StartsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

// The parts only ADO reads; OdbcPassThrough drops them before anything reaches the driver manager.
bool IsAdoOnlyPart(const QString& name)
{
    return name.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Persist Security Info"), Qt::CaseInsensitive) == 0;
}

// The login and catalog parts under their ODBC names; everything else as
// written.
QString OdbcPartText(const TConnectionStringPart& part)
{
    // Renamed parts are rebuilt from the unquoted Value through OdbcAttribute, so they get braces
    // when they need them; parts that are not renamed keep their original quoting.
    if (part.Name.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0)
        return OdbcAttribute(QStringLiteral("UID"), part.Value);
    if (part.Name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
        return OdbcAttribute(QStringLiteral("PWD"), part.Value);
    if (part.Name.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0)
        return OdbcAttribute(QStringLiteral("Database"), part.Value);
    return part.Text;
}

TOdbcTranslation OdbcPassThrough(const TConnectionStringParts& parts)
{
    // A Driver, DSN or FileDSN part already says what to load; only without one is Data Source
    // read as the DSN name.
    const bool namesDriver = FindConnectionStringPart(parts, QStringLiteral("Driver"))
        || FindConnectionStringPart(parts, QStringLiteral("DSN"))
        || FindConnectionStringPart(parts, QStringLiteral("FileDSN"));
    QStringList texts;
    for (const TConnectionStringPart& part : parts) {
        if (IsAdoOnlyPart(part.Name))
            continue;
        if (part.Name.compare(QLatin1String("Extended Properties"), Qt::CaseInsensitive) == 0) {
            // MSDASQL hands its extended properties to the driver as they are.
            for (const TConnectionStringPart& inner : SplitConnectionString(part.Value))
                texts << inner.Text;
            continue;
        }
        // Example: "Provider=MSDASQL;Data Source=Sales" yields "DSN=Sales;".
        if (!namesDriver && part.Name.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0) {
            texts << OdbcAttribute(QStringLiteral("DSN"), part.Value);
            continue;
        }
        texts << OdbcPartText(part);
    }
    // A string holding only ADO parts, such as "Provider=MSDASQL", leaves nothing to send.
    if (texts.isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string names no driver or data source."));
    // Parts are joined with ";" and end with one; no Access file is involved on this route.
    return {texts.join(u';') + u';', QString()};
}

TOdbcTranslation SqlServerThroughFreeTds(const TConnectionStringParts& parts)
{
    // Integrated Security set to SSPI or true, or Trusted_Connection=yes, picks the trusted
    // sign-on; any other value, such as false, falls back to user and password.
    const QString security = ConnectionStringValue(parts, QStringLiteral("Integrated Security"));
    const QString trustedValue = ConnectionStringValue(parts, QStringLiteral("Trusted_Connection"));
    const bool trusted = security.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0
        || security.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || trustedValue.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    // Data Source wins over Server when both are set; an empty Data Source value counts as absent.
    QString server = ConnectionStringValue(parts, QStringLiteral("Data Source"));
    if (server.isEmpty())
        server = ConnectionStringValue(parts, QStringLiteral("Server"));
    return {FreeTdsConnectionString(server, ConnectionStringValue(parts, QStringLiteral("Initial Catalog")),
                                    ConnectionStringValue(parts, QStringLiteral("User ID")),
                                    ConnectionStringValue(parts, QStringLiteral("Password")), trusted),
            QString()};
}

TOdbcTranslation AccessThroughMdbTools(const TConnectionStringParts& parts)
{
    QString file = ConnectionStringValue(parts, QStringLiteral("Data Source"));
    const QString extended = ConnectionStringValue(parts, QStringLiteral("Extended Properties"));
    // Workbooks are refused before any ODBC string is built, since only Access files go to
    // MDBTools.
    if (IsExcelDataSource(file, extended))
        throw EDatabaseError(QStringLiteral("Excel files can't be opened on this system: no ODBC driver for Excel "
                                            "is available (")
                             + file + QStringLiteral(")."));
    // Backslashes of a Windows path become slashes, so C:\db\a.mdb becomes C:/db/a.mdb; this
    // converted path is also returned as AccessFile.
    file.replace(u'\\', u'/');
    return {QStringLiteral("Driver={MDBTools};") + OdbcAttribute(QStringLiteral("DBQ"), file) + u';', file};
}
} // namespace

bool IsExcelDataSource(const QString& dataSource, const QString& extendedProperties)
{
    // The suffix after the last dot, lower-cased, so "Book.XLSX" matches; any mention of Excel in
    // the extended properties counts even without such a file name.
    const QString suffix = QFileInfo(dataSource).suffix().toLower();
    return extendedProperties.contains(QLatin1String("Excel"), Qt::CaseInsensitive) || suffix == QLatin1String("xls")
        || suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") || suffix == QLatin1String("xlsb");
}

TOdbcTranslation TranslateAdoToOdbc(const QString& ado)
{
    // Parts keep their order; the lookups below take the first part of a name when it repeats.
    const TConnectionStringParts parts = SplitConnectionString(ado);
    if (parts.empty())
        throw EDatabaseError(QStringLiteral("The connection string is empty."));
    const QString provider = ConnectionStringValue(parts, QStringLiteral("Provider"));
    // Without a provider ADO uses its provider for ODBC.
    if (provider.isEmpty() || StartsWithAny(provider, {"MSDASQL"}))
        return OdbcPassThrough(parts);
    if (StartsWithAny(provider, {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"}))
        return SqlServerThroughFreeTds(parts);
    if (StartsWithAny(provider, {"Microsoft.Jet.OLEDB", "Microsoft.ACE.OLEDB"}))
        return AccessThroughMdbTools(parts);
    // The error names the provider as it was written.
    throw EDatabaseError(QStringLiteral("OLE DB provider ") + provider + QStringLiteral(" is not available"));
}
