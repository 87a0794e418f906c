#pragma once
// TConnectionIB: an InterBase or Firebird database ("host/port:path", an
// alias or a local file), reached through Qt's QIBASE driver with UTF-8
// texts. Column names come back upper case, as the server keeps them.
//
// The user name and password are the database's login parameters: they
// change only while the database is not connected, and the login prompt
// writes its answers into them, so a user name typed there becomes
// UserName. The database name is used as written, except that a name
// without a server (a path or an alias alone) goes to the server on this
// machine: the client would otherwise open it with the engine inside our
// own process, where the database's triggers run with the user's rights
// and no password is checked.

#include "data/connections/ServerConnection.h"

// The name handed to the client library for a report's database name.
QString FirebirdClientDatabaseName(const QString& databaseName);

class TConnectionIB : public TServerConnection
{
    LM_CLASS(TConnectionIB)
public:
    TConnectionIB();
    ~TConnectionIB() override;

    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& value) { FDatabaseName = value; }
    void SetUserName(const QString& value) override;
    void SetPassword(const QString& value) override;

    void Assign(const TPersistent* source) override;
    void GetDescription(TStrings& lines) override;
    QString GetSummary() override { return FDatabaseName; }
    // The database file when this machine's server or client opens it (a
    // local path, localhost/127.0.0.1/::1 before the ':', an inet:// address
    // of this machine), and the file the server said it opened: an alias of
    // its databases.conf resolved as the server resolves it.
    QStringList InputFiles() override;
    QString GetTypeName() const override { return QStringLiteral("Interbase/Firebird"); }
    TSqlDialect QueryDialect() const override { return TSqlDialect::Firebird; }
    QString GetPreviewSQL(const QString& tableName) override;
    // "CREATE TABLE t(" with a line per column from the system tables;
    // "Unable to retrieve struct" when the table has no columns there.
    QString GetTableStructure(const QString& tableName) override;
    int ImportTable(TDataSet* source, const QString& tableName, const QString& fields, const QString& keyFields,
                    const QString& mode) override;

    // The type name of a system-table field type code ("varchar").
    static QString FieldTypeName(int fieldType);

protected:
    QString DriverName() const override { return QStringLiteral("QIBASE"); }
    void ConfigureDatabase(QSqlDatabase& db) override;
    TSqlColumnInfo DescribeColumn(const QSqlQuery& query, int column) const override;
    TNameCase UnquotedNameCase() const override { return TNameCase::Upper; }
    void Opened(QSqlDatabase& db) override;
    // The driver reads scaled 64-bit integers (NUMERIC(18,4)) through a
    // double; a result that holds them is read through the client library,
    // exactly, its blobs too.
    void BeginRows(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns) override;
    // A QueryOnly connection reads through the client library alone, in a
    // read-only transaction of the read's own that is rolled back after the
    // rows: the server refuses every write of what the statement calls
    // (procedures and functions, in autonomous transactions too). Only
    // generators step outside; the query check refuses them.
    std::unique_ptr<TSqlResultRows> ReadRows(const QString& sql, const std::vector<TSqlParam>& params) override;
    bool FetchRow(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns, std::vector<QVariant>& values) override;
    void EndRows() override;

private:
    QString FDatabaseName;
    // The file the server opened for FDatabaseName (as it names it).
    QString FServerFileName;
    QString FServerFileFor;
    struct ExactRows;
    class ReadOnlyRows;
    std::unique_ptr<ExactRows> FExactRows;

    // Runs the driver's statement again, with the values it bound, in a
    // read-only transaction of our own; false leaves the driver's rows (a
    // value too long for a text parameter). Raises the server's error.
    bool RunAgainInOwnTransaction(ExactRows& rows, const QSqlQuery& query);
    // Closes our cursor and ends our transaction, if one was started.
    static void EndOwnTransaction(ExactRows& rows);
    // The next row of our cursor into values; false after the last row.
    bool FetchOwnRow(ExactRows& rows, std::vector<QVariant>& values) const;
};
