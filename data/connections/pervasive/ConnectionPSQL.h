#pragma once
// TConnectionPSQL: a Pervasive database. Queries, parameters, transactions,
// table lists and structure texts go to the relational engine through ODBC
// (Qt's QODBC driver: a data source name, or a whole ODBC connection string
// when UseConnectionString is set; when the engine refuses the login, the
// login prompt asks for a user name and a password); tables opened by name and imports go
// through our own TBTRVTable over a TBTRVDatabase whose folder is the DDF
// dictionary path.

#include "data/btrieve/BtrvDatabase.h"
#include "data/connections/SqlConnection.h"
#include "data/connections/odbc/OdbcSession.h"

#include <memory>

class TConnectionPSQL : public TSqlConnection
{
    LM_CLASS(TConnectionPSQL)
public:
    TConnectionPSQL();
    ~TConnectionPSQL() override;

    // ---- published settings ----
    bool UseConnectionString() const { return FUseConnectionString; }
    void SetUseConnectionString(bool value) { FUseConnectionString = value; }
    // The data source name, or the connection string.
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& value) { FDatabaseName = value; }
    // The folder of FILE.DDF, FIELD.DDF and INDEX.DDF; needed only for importing.
    const QString& DDFPath() const { return FDDFPath; }
    void SetDDFPath(const QString& value) { FDDFPath = value; }

    TBTRVDatabase* BtrieveDatabase() const { return FBtrieve.get(); }
    // The text handed to the ODBC driver at the last Connect.
    const QString& OdbcConnectionText() const { return FOdbcText; }

    void Assign(const TPersistent* source) override;
    void Connect() override;
    // The driver manager's configuration files, the dictionary's files and
    // every data file its FILE.DDF names (tables and the engine read them).
    QStringList InputFiles() override;
    void GetFieldNames(const QString& tableName, TStrings& list) override;
    void GetDescription(TStrings& lines) override;
    TDataSet* OpenTable(TComponent* owner, const QString& tableName) override;
    bool CanOpenTable() override { return FBtrieve->Connected(); }
    bool CanEditTable() override { return false; }
    bool IsServerDatabase() override { return true; }
    int ImportTable(TDataSet* source, const QString& tableName, const QString& fields, const QString& keyFields,
                    const QString& mode) override;
    QString GetPreviewSQL(const QString& tableName) override;
    QString GetTableStructure(const QString& tableName) override;
    QString GetSummary() override { return FDatabaseName; }
    QString GetTypeName() const override { return QStringLiteral("PervasiveSQL"); }
    TSqlDialect QueryDialect() const override { return FOdbcTraits.Dialect; }

    // A table name between double quotes, its own double quotes doubled.
    static QString QuotedTableName(const QString& name);
    // The type text of a dictionary type in a structure text ("VARCHAR(30)").
    static QString StructureTypeText(int ddfType, int size);

protected:
    QString DriverName() const override { return QStringLiteral("QODBC"); }
    void ConfigureDatabase(QSqlDatabase& db) override;
    void MakeSessionReadOnly(QSqlDatabase& db) override;
    void Opened(QSqlDatabase& db) override { FOdbcTraits.Read(db); }
    TNameCase UnquotedNameCase() const override { return FOdbcTraits.NameCase; }
    QString QuotePlainName(const QString& name) const override;

private:
    bool FUseConnectionString = false;
    QString FDatabaseName;
    QString FDDFPath;
    QString FOdbcText;
    QString FUser;
    QString FPassword;
    std::unique_ptr<TBTRVDatabase> FBtrieve;
    TOdbcDatabaseTraits FOdbcTraits;
    // The data files the dictionary named so far in the run, read again only
    // when FILE.DDF changes.
    QString FDictionaryStamp;
    QStringList FDictionaryDataFiles;
    int FDictionaryNamesSource = 0;

    QString DictionaryFolder();
    QStringList DictionaryNames();
    QStringList DictionaryFiles();
};

// What an ODBC connect reported: its SQLSTATE and message (both empty when
// the connect succeeds).
struct TOdbcConnectResult
{
    QString SqlState;
    QString Message;
};

// Whether a failed connect means the server refused the user: SQLSTATE class
// 28, or a connect failure (08001, 08004) whose message tells a refused
// login, as drivers that report every connect failure alike (the
// PostgreSQL driver) do. An unreachable server is no refusal.
bool IsLoginRefused(const TOdbcConnectResult& result);
// Connects to a data source name or with a connection string on an ODBC
// handle of its own and reports how that went.
TOdbcConnectResult OdbcConnectState(const QString& target, bool dataSourceName, const QString& user,
                                    const QString& password);
