#pragma once
// TConnectionPostgre: a PostgreSQL server database, reached through Qt's
// QPSQL driver (UTF-8 texts). A Schema setting becomes the session's
// search_path.

#include "data/connections/ServerConnection.h"

class TConnectionPostgre : public TServerConnection
{
    LM_CLASS(TConnectionPostgre)
public:
    static constexpr int DefaultPort = 5432;

    TConnectionPostgre();

    const QString& Server() const { return FServer; }
    void SetServer(const QString& value) { FServer = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    const QString& Database() const { return FDatabase; }
    void SetDatabase(const QString& value) { FDatabase = value; }
    const QString& Schema() const { return FSchema; }
    void SetSchema(const QString& value) { FSchema = value; }

    void Connect() override;
    void Assign(const TPersistent* source) override;
    void GetFieldNames(const QString& tableName, TStrings& list) override;
    void GetDescription(TStrings& lines) override;
    QString GetSummary() override { return FDatabase + QStringLiteral(" on ") + FServer; }
    QString GetTypeName() const override { return QStringLiteral("PostgreSQL"); }
    TSqlDialect QueryDialect() const override { return TSqlDialect::PostgreSQL; }
    QString GetPreviewSQL(const QString& tableName) override;
    QString GetTableStructure(const QString& tableName) override { return QStringLiteral("Unable to retrieve struct"); }
    // The databases of the server (pg_database, templates left out), in
    // name order; the connection must be connected.
    void GetDatabaseNames(TStrings& list);
    // The client library's own files a connection reads: the password and
    // service files and the TLS certificates, keys and revocation list.
    QStringList InputFiles() override;

protected:
    QString DriverName() const override { return QStringLiteral("QPSQL"); }
    void ConfigureDatabase(QSqlDatabase& db) override;
    void MakeSessionReadOnly(QSqlDatabase& db) override;
    TNameCase UnquotedNameCase() const override { return TNameCase::Lower; }
    // A report's read: the server's own parser first confirms that the text
    // is one statement, since the driver would send several in one call.
    std::unique_ptr<TSqlResultRows> ReadRows(const QString& sql, const std::vector<TSqlParam>& params) override;
    TSqlColumnInfo DescribeColumn(const QSqlQuery& query, int column) const override;
    // A time with its zone (timetz), which the driver cannot read, is read
    // from the server's text with the zone dropped.
    QVariant ColumnValue(const QSqlQuery& query, int column, const TSqlColumnInfo& info) const override;

private:
    QString FServer;
    int FPort = DefaultPort;
    QString FDatabase;
    QString FSchema;
};
