/*
 * Carries the ADO connection string and turns it into a QODBC session when the database is
 * configured. ConfigureDatabase translates the string, applies the report-only limits, asks for a
 * login unless the ADO string persists security info, and passes the result to SetOdbcSource.
 * Connect wraps the base connect so that a driver error can name the Access file the translation
 * found. DescribeColumn and ValueFromSql work as a pair: the first marks columns with a boolean
 * ODBC type name, the second turns their text values into booleans. The description and summary
 * read PublishedConnectionString, so subclasses decide what is shown.
 */
#include "data/connections/ado/CustomConnectionADO.h"

#include "data/connections/LoginPrompt.h"
#include "data/connections/odbc/AdoToOdbc.h"
#include "data/connections/odbc/ConnectionStrings.h"
#include "data/connections/odbc/OdbcSession.h"
#include "data/connections/odbc/ReportOdbcOptions.h"
#include "platform/core/Exceptions.h"

#include <QSqlDriver>

const ClassInfo& TCustomConnectionADO::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TCustomConnectionADO, TSqlConnection>(QStringLiteral("TCustomConnectionADO")).BuildAbstract();
    return info;
}

void TCustomConnectionADO::Assign(const TPersistent* source)
{
    if (auto* other = ObjectCast<TCustomConnectionADO>(source)) {
        FConnectionString = other->FConnectionString;   // Coded stays as it is
        return;
    }
    // Other sources go to the SQL base.
    TSqlConnection::Assign(source);
}

QString TCustomConnectionADO::OdbcConnectionString()
{
    // This is the same translation ConfigureDatabase starts from, but without the report limits or
    // the login.
    return TranslateAdoToOdbc(PrepareConnectionString(FConnectionString)).ConnectionString;
}

void TCustomConnectionADO::ConfigureDatabase(QSqlDatabase& db)
{
    TOdbcTranslation odbc = TranslateAdoToOdbc(PrepareConnectionString(FConnectionString));
    // Refused before a login is asked for or the driver sees anything.
    if (QueryOnly()) {
        odbc.ConnectionString = ReportOdbcString(odbc.ConnectionString);
        RefuseSqliteExtensionLoading();
    }
    // This is set on every configure, so a later connect that is not query-only turns the limit
    // off again.
    SetReportSqliteOpen(QueryOnly());
    // The flag is read from the ADO string, not the translated one; any value other than True (in
    // any case), including no value at all, leads to the login prompt.
    const QString persist = ConnectionStringValue(SplitConnectionString(FConnectionString),
                                                  QStringLiteral("Persist Security Info"));
    if (persist.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0) {
        // The translated UID fills in the prompt; what the user enters then replaces UID and PWD
        // in the ODBC string.
        QString userName = ConnectionStringValue(SplitConnectionString(odbc.ConnectionString), QStringLiteral("UID"));
        QString password;
        if (!AskConnectionLogin(*this, userName, password))
            throw EDatabaseError(QStringLiteral("Login cancelled"));
        odbc.ConnectionString = WithOdbcAttribute(odbc.ConnectionString, QStringLiteral("UID"), userName);
        odbc.ConnectionString = WithOdbcAttribute(odbc.ConnectionString, QStringLiteral("PWD"), password);
    }
    // Kept so Connect can add the file to a driver error; Connect clears it before each attempt.
    FAccessFile = odbc.AccessFile;
    SetOdbcSource(db, odbc.ConnectionString);
    // Options are cleared when the connection is not query-only, so a read-only option from an
    // earlier configure does not linger.
    db.setConnectOptions(QueryOnly() ? OdbcReadOnlyOption() : QString());
}

QString TCustomConnectionADO::QuotePlainName(const QString& name) const
{
    // The quoting comes from the open database's driver, so it follows that driver's rules.
    return Database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

void TCustomConnectionADO::MakeSessionReadOnly(QSqlDatabase& db)
{
    MakeOdbcSessionReadOnly(db);
}

void TCustomConnectionADO::SetOdbcSource(QSqlDatabase& db, const QString& odbc)
{
    // unixODBC finds no DSN through the wide-character driver connect that
    // Qt uses for connection strings; a DSN with only a login goes through
    // the plain connect instead (a name without "=").
    QString dsn, userName, password;
    // Any part other than DSN, UID or PWD turns this off.
    bool onlyDsnAndLogin = true;
    for (const TConnectionStringPart& part : SplitConnectionString(odbc)) {
        if (part.Name.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            dsn = part.Value;
        else if (part.Name.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0)
            userName = part.Value;
        else if (part.Name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0)
            password = part.Value;
        else
            onlyDsnAndLogin = false;
    }
    // For example, "DSN=Sales;UID=u;PWD=p" goes through the name and login; "DSN=Sales;Database=x"
    // is passed as a whole string.
    if (onlyDsnAndLogin && !dsn.isEmpty() && !dsn.contains(u'=')) {
        db.setDatabaseName(dsn);
        db.setUserName(userName);
        db.setPassword(password);
        return;
    }
    // The login fields are emptied so that the string alone carries any UID and PWD.
    db.setDatabaseName(odbc);
    db.setUserName(QString());
    db.setPassword(QString());
}

TSqlColumnInfo TCustomConnectionADO::DescribeColumn(const QSqlQuery& query, int column) const
{
    TSqlColumnInfo info = TSqlConnection::DescribeColumn(query, column);
    // Columns the base already reports as boolean skip the type-name check.
    if (info.DataType != ftBoolean && IsOdbcBooleanTypeName(OdbcColumnTypeName(query, column)))
        info.DataType = ftBoolean;
    return info;
}

Variant TCustomConnectionADO::ValueFromSql(const QVariant& value, const TSqlColumnInfo& column) const
{
    // Only non-null text values of boolean columns are parsed here; every other value goes to the
    // base.
    if (column.DataType == ftBoolean && value.metaType().id() == QMetaType::QString && !value.isNull()) {
        const QString text = value.toString().trimmed().toLower();
        // For example, " Yes " gives true after trimming and lowering; "0", "no" or any other text
        // gives false.
        return Variant(text == QLatin1String("1") || text == QLatin1String("t") || text == QLatin1String("true")
                       || text == QLatin1String("-1") || text == QLatin1String("y") || text == QLatin1String("yes"));
    }
    return TSqlConnection::ValueFromSql(value, column);
}

void TCustomConnectionADO::Connect()
{
    // Cleared first so an error is never tagged with the file of an earlier connect.
    FAccessFile.clear();
    try {
        TSqlConnection::Connect();
    } catch (const EDatabaseError& e) {
        // The Access driver does not say which file it could not open.
        if (FAccessFile.isEmpty())
            throw;
        // For example, "cannot open" becomes "cannot open (x.mdb)"; errors of other types pass
        // through unchanged.
        throw EDatabaseError(e.Message() + QStringLiteral(" (") + FAccessFile + u')');
    }
}

void TCustomConnectionADO::GetDescription(TStrings& lines)
{
    lines.Add(QStringLiteral("Connection string:"));
    // The shown string is expanded by PrepareConnectionString, so it may differ from the text the
    // report stores.
    lines.Add(QStringLiteral("  ") + PrepareConnectionString(PublishedConnectionString()));
}

QString TCustomConnectionADO::GetSummary()
{
    const TConnectionStringParts parts = SplitConnectionString(PublishedConnectionString());
    QStringList items;
    // The items follow this fixed order, whatever their order in the string.
    for (const char* name : {"Provider", "Data Source", "Initial Catalog"}) {
        const TConnectionStringPart* part = FindConnectionStringPart(parts, QLatin1String(name));
        if (!part)
            continue;
        // The value as written, quotes included.
        const QString value = part->Text.mid(part->Text.indexOf(u'=') + 1).trimmed();
        // A part with an empty value is left out, as is a missing one.
        if (!value.isEmpty())
            items << QLatin1String(name) + u' ' + value;
    }
    return items.join(QStringLiteral(", "));
}
