#pragma once
// TCustomConnectionADO: the data operations of the kinds that hold an ADO
// connection string. The string is kept as ADO writes it (that is what
// report files store and what the description shows); at Connect it is
// translated to an ODBC string (TranslateAdoToOdbc) and opened through
// Qt's QODBC driver.
//
// Unless the string's "Persist Security Info" is True, Connect asks for a
// login first; Cancel there makes Connect fail with an error.

#include "data/connections/SqlConnection.h"
#include "data/connections/odbc/OdbcSession.h"

class TCustomConnectionADO : public TSqlConnection
{
    LM_CLASS(TCustomConnectionADO)
public:
    // The plain connection string.
    const QString& ConnectionStringText() const { return FConnectionString; }
    void SetConnectionStringText(const QString& value) { FConnectionString = value; }

    void Connect() override;
    // The driver manager's configuration files.
    QStringList InputFiles() override { return OdbcConfigurationFiles(); }
    void Assign(const TPersistent* source) override;
    // "Connection string:" and the published string, indented.
    void GetDescription(TStrings& lines) override;
    // "Provider x, Data Source y, Initial Catalog z" from the parts present.
    QString GetSummary() override;

    // The ODBC string Connect opens (the login not yet asked for).
    QString OdbcConnectionString();
    TSqlDialect QueryDialect() const override { return FOdbcTraits.Dialect; }

protected:
    QString DriverName() const override { return QStringLiteral("QODBC"); }
    void ConfigureDatabase(QSqlDatabase& db) override;
    void MakeSessionReadOnly(QSqlDatabase& db) override;
    void Opened(QSqlDatabase& db) override { FOdbcTraits.Read(db); }
    TNameCase UnquotedNameCase() const override { return FOdbcTraits.NameCase; }
    QString QuotePlainName(const QString& name) const override;
    // Booleans some drivers hand out as "1" and "0" texts (the PostgreSQL
    // driver by default) are booleans, as on the native kinds.
    TSqlColumnInfo DescribeColumn(const QSqlQuery& query, int column) const override;
    Variant ValueFromSql(const QVariant& value, const TSqlColumnInfo& column) const override;
    // The connection string as the report file stores it.
    virtual QString PublishedConnectionString() const { return FConnectionString; }

private:
    QString FConnectionString;
    QString FAccessFile;   // the Access file the last Connect opened, if any
    TOdbcDatabaseTraits FOdbcTraits;

    static void SetOdbcSource(QSqlDatabase& db, const QString& odbc);
};
