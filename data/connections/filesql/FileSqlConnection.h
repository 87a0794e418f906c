#pragma once
// TFileSqlConnection: the base of the connection kinds whose database is a
// folder of files described table by table (text files, XML files). Their
// queries run in a TFileSqlEngine made on first use from the tables'
// datasets; query datasets, parameters, filters and lookups work as with
// the SQL kinds. A kind supplies its tables and says whether statements
// that change rows are written to the files.
//
// Report files saved on Windows hold paths with "\": the folder and the
// tables' file names are opened with "/" in their place (the stored texts
// stay as they are).

#include "data/connections/Connection.h"
#include "data/connections/filesql/FileSqlEngine.h"

#include <memory>

class TFileSqlConnection : public TConnection
{
    LM_CLASS(TFileSqlConnection)
public:
    TFileSqlConnection();
    ~TFileSqlConnection() override;

    // The folder of the files, as written in the report.
    const QString& Database() const { return FDatabase; }
    void SetDatabase(const QString& value);

    // The folder opened: Database through PrepareConnectionString, "\"
    // turned into "/".
    QString DatabaseFolder();
    // A file of the folder by its name in a table, with its links resolved.
    // A name that leaves the folder (an absolute name, one that climbs out
    // with "..", or a link to a file or folder elsewhere) is refused:
    // "Table file <name> must be in the database folder."
    QString TableFilePath(const QString& fileName);
    // The same, giving the refusal in Error (and an empty path) instead.
    QString TableFilePath(const QString& fileName, QString& error);

    // Raises "<folder> doesn't exists." when the folder is missing.
    void Connect() override;
    void GetParams(const QString& sql, TLumariParams& list) override {}
    void ReopenQuery(TDataSet* dataSet, const QString& sql, const TLumariParams* params,
                     const TLumariFilterItems* filters) override;
    void AssignParams(TDataSet* dataSet, const TLumariParams* params) override;
    TDataSet* OpenQuery(TComponent* owner, const QString& sql, const TLumariParams* params,
                        bool uniDirectional = false) override;
    void LookupValue(const QString& sql, const QString& keyField, const QString& resultField,
                     const TLumariParams* params, Variant& value) override;
    bool CanOpenQuery() override { return true; }
    bool CanOpenTable() override { return true; }
    bool CanEditTable() override { return true; }
    bool SupportsTransactions() override { return false; }
    bool UsesTableDefinitions() override { return true; }
    bool UsesSQLDatabase() override { return false; }
    // The tables are read into an SQLite database, which runs the queries.
    TSqlDialect QueryDialect() const override { return TSqlDialect::SQLite; }
    QString GetPreviewSQL(const QString& tableName) override;
    QString GetSummary() override { return FDatabase; }
    // The files of the tables (those inside the folder).
    QStringList InputFiles() override;

    // The engine of the table cache, made on first use.
    std::shared_ptr<TFileSqlEngine> Engine();
    // Forgets the engine (its queries keep their rows and become
    // read-only); the next query makes a new one from the current tables.
    void ReleaseEngine();
    bool HasEngine() const { return bool(FEngine); }
    // The engine lookups share while the connection has none of its own.
    std::shared_ptr<TFileSqlEngine> LookupEngine();

protected:
    // The tables of the engine, in the order of the kind's table list.
    virtual std::vector<TFileSqlEngine::TTable> EngineTables() = 0;
    // Whether statements that change rows are written to the files.
    virtual bool EngineWritesBack() const = 0;

private:
    QString FDatabase;
    std::shared_ptr<TFileSqlEngine> FEngine;
};
