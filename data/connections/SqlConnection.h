#pragma once
// TSqlConnection: the base of the connection kinds that reach their source
// through Qt SQL. It holds one database connection of the kind's driver and
// implements the shared operations (queries and tables as TSqlDataSet,
// parameters, filters, lookups, statements, transactions, import). A kind
// names its driver, configures the database from its settings, and may
// refine how result columns are typed and values converted.

#include "data/connections/Connection.h"
#include "data/connections/SqlDataSet.h"

#include <QSqlDatabase>
#include <QVariant>

class QSqlField;
class QSqlQuery;

// The rows of one result as a kind reads them: its columns, then row after
// row. Finish, after the last row, raises what cut the rows short and ends
// the read; a read given up without Finish ends in the destructor.
class TSqlResultRows
{
public:
    virtual ~TSqlResultRows() = default;
    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    virtual TSqlColumnInfo ColumnInfo(int column) const = 0;
    // The next row's values as the driver hands them out (Null for SQL
    // NULL); false after the last row. Raises the database's error.
    virtual bool Next(std::vector<QVariant>& values) = 0;
    virtual void Finish() = 0;
};

class TSqlConnection : public TConnection
{
    LM_CLASS(TSqlConnection)
public:
    TSqlConnection();
    ~TSqlConnection() override;

    void Connect() override;
    void Disconnect() override;
    bool GetConnected() override;
    void GetTableNames(TStrings& list) override;
    void GetFieldNames(const QString& tableName, TStrings& list) override;
    void GetParams(const QString& sql, TLumariParams& list) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override { return FInTransaction; }
    void ReopenQuery(TDataSet* dataSet, const QString& sql, const TLumariParams* params,
                     const TLumariFilterItems* filters) override;
    void AssignParams(TDataSet* dataSet, const TLumariParams* params) override;
    TDataSet* OpenQuery(TComponent* owner, const QString& sql, const TLumariParams* params,
                        bool uniDirectional = false) override;
    int ExecSQL(const QString& sql, const TLumariParams* params) override;
    int ExecQuery(TDataSet* query, const TLumariParams* params) override;
    TDataSet* OpenTable(TComponent* owner, const QString& tableName) override;
    bool CanOpenQuery() override { return true; }
    bool CanOpenTable() override { return true; }
    bool CanEditTable() override { return true; }
    bool SupportsTransactions() override { return true; }
    void LookupValue(const QString& sql, const QString& keyField, const QString& resultField,
                     const TLumariParams* params, Variant& value) override;
    int ImportTable(TDataSet* source, const QString& tableName, const QString& fields, const QString& keyFields,
                    const QString& mode) override;

    // The open database; raises when the connection is not connected.
    QSqlDatabase Database() const;

    // ---- used by TSqlDataSet ----
    // Runs a statement with parameters bound by position (names as the
    // scanner found them; values matched without regard to case, Null when
    // missing). Raises EDatabaseError with the driver's message.
    QSqlQuery Execute(const QString& sql, const std::vector<TSqlParam>& params);
    // A statement of a dataset (TSqlDataSet::ExecSQL): the rows it affected.
    virtual int ExecuteStatement(const QString& sql, const std::vector<TSqlParam>& params);
    void Fetch(TSqlDataSet& dataSet);
    void InsertRow(const QString& table, const QStringList& names, const std::vector<Variant>& values);
    void UpdateRow(const QString& table, const QStringList& names, const std::vector<Variant>& oldValues,
                   const std::vector<Variant>& newValues);
    void DeleteRow(const QString& table, const QStringList& names, const std::vector<Variant>& values);
    void DetachDataSet(TSqlDataSet* dataSet);
    void AttachDataSet(TSqlDataSet* dataSet);

protected:
    // The Qt SQL driver of the kind ("QSQLITE").
    virtual QString DriverName() const = 0;
    // Sets the database's name, host, user, options from the settings
    // (passing names through PrepareConnectionString).
    virtual void ConfigureDatabase(QSqlDatabase& db) = 0;
    // Runs a read (the SQL of a query or table dataset) and hands out its
    // rows. By default the driver runs it; on a QueryOnly connection inside
    // a transaction of the read's own that is rolled back once the rows are
    // read, so that nothing the query did lasts (a function that writes
    // where the session cannot refuse it).
    virtual std::unique_ptr<TSqlResultRows> ReadRows(const QString& sql, const std::vector<TSqlParam>& params);
    // The text with its parameters as "?" and their values in that order.
    QString PositionalStatement(const QString& sql, const std::vector<TSqlParam>& params,
                                std::vector<Variant>& values) const;
    // After every open, before anything runs: a kind may learn about the
    // database it reached.
    virtual void Opened(QSqlDatabase& db) {}
    // After the open of a QueryOnly connection: makes the session refuse
    // writes where the engine can (nothing by default).
    virtual void MakeSessionReadOnly(QSqlDatabase& db) {}
    // After the last row of a result: raises when the driver ended the rows
    // because of an error it did not pass on (a lost connection).
    virtual void CheckResultComplete(const QSqlQuery& query) const {}
    // Runs a statement of the session's own (settings); raises its error.
    void RunSessionStatement(QSqlDatabase& db, const QString& sql) const;
    // The type of a result column (the query is executed, not yet read).
    virtual TSqlColumnInfo DescribeColumn(const QSqlQuery& query, int column) const;
    // The type of a column as the driver describes it.
    static TSqlColumnInfo ColumnInfoOf(const QSqlField& field);
    // A fetched value in the column's type; Null for SQL NULL.
    virtual Variant ValueFromSql(const QVariant& value, const TSqlColumnInfo& column) const;
    // The value of a column of the current row as the driver hands it out;
    // a kind may read what the driver cannot convert itself.
    virtual QVariant ColumnValue(const QSqlQuery& query, int column, const TSqlColumnInfo& info) const;
    // Around the rows of one result: BeginRows after the columns are
    // described, FetchRow for each row (false after the last), EndRows in
    // every case. A kind may read the rows itself where its driver loses
    // digits; by default the driver reads them.
    virtual void BeginRows(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns) {}
    virtual bool FetchRow(QSqlQuery& query, const std::vector<TSqlColumnInfo>& columns, std::vector<QVariant>& values);
    virtual void EndRows() {}
    // A parameter value as the driver takes it.
    virtual QVariant ValueToSql(const Variant& value) const;
    virtual QString QuoteIdentifier(const QString& name) const;
    QString QuotePlainName(const QString& name) const override { return QuoteIdentifier(name); }
    // A table name quoted by the driver (each part of a dotted name), for
    // the statements a kind builds itself around a table name.
    QString EscapeTableName(const QString& name) const;
    // The field names of "SELECT * FROM <table> WHERE 1 = -1".
    void GetFieldNamesOfEmptyQuery(const QString& tableName, TStrings& list);
    // How the driver hands out numbers (exact decimals by default).
    virtual QSql::NumericalPrecisionPolicy PrecisionPolicy() const { return QSql::HighPrecision; }
    // The condition that finds one row by all its old values; appends the
    // values it binds.
    virtual QString RowCondition(const QString& table, const QStringList& names, const std::vector<Variant>& values,
                                 std::vector<Variant>& binds) const;
    void RaiseError(const QString& message) const;

private:
    class TDriverRows;
    QString FConnectionName;
    bool FInTransaction = false;
    std::vector<TSqlDataSet*> FDataSets;
    mutable std::map<QString, QStringList> FPrimaryKeys;   // by table name, read once

    // The positions in Names of the table's primary key columns; empty when
    // the table has no primary key or the names lack one of its columns.
    QList<int> PrimaryKeyColumns(const QString& table, const QStringList& names) const;

    QSqlQuery ExecutePositional(const QString& sql, const std::vector<Variant>& values);
};
