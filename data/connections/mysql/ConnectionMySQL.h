#pragma once
// TConnectionMySQL: a MySQL or MariaDB server database, reached through
// Qt's QMYSQL driver (UTF-8 texts).

#include "data/connections/ServerConnection.h"

class TConnectionMySQL : public TServerConnection
{
    LM_CLASS(TConnectionMySQL)
public:
    static constexpr int DefaultPort = 3306;

    TConnectionMySQL();
    ~TConnectionMySQL() override;

    const QString& Host() const { return FHost; }
    void SetHost(const QString& value) { FHost = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& value) { FDatabaseName = value; }

    void Assign(const TPersistent* source) override;
    void GetDescription(TStrings& lines) override;
    QString GetSummary() override;
    QString GetTypeName() const override { return QStringLiteral("MySQL"); }
    TSqlDialect QueryDialect() const override { return TSqlDialect::MySQL; }
    QString GetPreviewSQL(const QString& tableName) override;
    // "CREATE TABLE t(" with a line per column as DESCRIBE lists it; "Unable
    // to retrieve struct" when DESCRIBE fails.
    QString GetTableStructure(const QString& tableName) override;

protected:
    QString DriverName() const override { return QStringLiteral("QMYSQL"); }
    void ConfigureDatabase(QSqlDatabase& db) override;
    void MakeSessionReadOnly(QSqlDatabase& db) override;
    // The client library ends a result whose connection broke as if it
    // were complete; its error number tells.
    void CheckResultComplete(const QSqlQuery& query) const override;
    TSqlColumnInfo DescribeColumn(const QSqlQuery& query, int column) const override;
    Variant ValueFromSql(const QVariant& value, const TSqlColumnInfo& column) const override;
    QString QuoteIdentifier(const QString& name) const override;
    // The driver sizes the text buffers of a prepared statement's result by
    // the lengths the server gave at prepare time, when a column that is a
    // parameter (select :Name) has none yet; its values would not fit. Such
    // a result is read through the client library with the lengths of the
    // execution, its values as a result without parameters gives them.
    void BeginRows(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns) override;
    bool FetchRow(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns, std::vector<QVariant>& values) override;
    void EndRows() override;

private:
    QString FHost;
    int FPort = DefaultPort;
    QString FDatabaseName;
    struct WideRows;
    std::unique_ptr<WideRows> FWideRows;
};
