#pragma once
// TFileSqlEngine: the SQL engine of the connection kinds whose tables are
// files (folders of text and XML files). Each engine is an in-memory SQLite
// database of its own, reached through the SQLite kind, so query datasets
// type their columns as that kind does. The dialect is SQLite's: [name]
// identifiers and :name parameters are native.
//
// Every table of the connection exists from the start, empty, with declared
// column types the SQLite kind maps back to the file's field types (DATE,
// TIME, BOOLEAN, CURRENCY...). A table is filled from its dataset the first
// time a statement reads or changes it; the data of that first load stays
// for the engine's life.
//
// Writing engines (text files) follow every change through SQLite's update
// hook: after each statement the changed rows go back into the table's
// dataset (changed lines rewritten, others kept as they were, new rows at
// the end) and the dataset saves its file at once. When that fails, the
// table is read again from its file, so the engine never shows data the
// file does not hold.

#include "data/connections/Connection.h"
#include "engine/textdata/TxtDataset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TConnectionSQLite;
class TFileSqlQuery;

class TFileSqlEngine : public std::enable_shared_from_this<TFileSqlEngine>
{
public:
    struct TColumn
    {
        QString Name;
        TTxtDataType DataType = tdtString;
        int Size = 0;
    };
    // A table of the engine: its name, columns, the file it is read from,
    // the settings that say how (a text; equal texts read a file alike), and
    // how its dataset is opened (an open dataset, which the engine keeps).
    // Opening must not need the connection: an engine may outlive it.
    struct TTable
    {
        QString Name;
        std::vector<TColumn> Columns;
        QString SourceFile;
        QString Settings;
        std::function<std::unique_ptr<TvxTxtDataset>()> OpenDataset;
        // Tables that are only read may come as a stream of rows instead:
        // called with Take, which the reader calls with each record's
        // values, one per column, as the table's dataset would read them.
        // No dataset is kept then.
        std::function<void(const std::function<void(const std::vector<Variant>& row)>& take)> StreamRows;
    };

    TFileSqlEngine(std::vector<TTable> tables, bool writesBack);
    ~TFileSqlEngine();
    TFileSqlEngine(const TFileSqlEngine&) = delete;
    TFileSqlEngine& operator=(const TFileSqlEngine&) = delete;

    // The columns of a table as the engine declares them: the fields in
    // order; an empty name becomes "Field<n>", a repeated one gets "_2",
    // "_3"... (SQLite refuses two columns of one name).
    static std::vector<TColumn> ColumnsOfFields(const TTxtFields& fields);

    bool WritesBack() const { return FWritesBack; }
    // The in-memory database, for query datasets.
    TConnectionSQLite& Database() const { return *FDatabase; }

    // Fills the tables the statement reads or changes that are not filled
    // yet (a statement SQLite cannot parse fills nothing; running it
    // reports the error). True when the statement only reads. With
    // ReadsOnly, a statement that would change rows, or text holding a
    // second statement, is refused before anything is filled or run.
    bool LoadTablesFor(const QString& sql, bool readsOnly = false);
    // While one lives, the engine's database refuses every change (report
    // queries run so, whatever their text).
    class TReadOnlyScope
    {
    public:
        explicit TReadOnlyScope(TFileSqlEngine& engine);
        ~TReadOnlyScope();
        TReadOnlyScope(const TReadOnlyScope&) = delete;
        TReadOnlyScope& operator=(const TReadOnlyScope&) = delete;

    private:
        TFileSqlEngine& FEngine;
    };

    // An engine shared by the lookups of every connection with the same
    // tables (LOOKUP makes a new connection for each value): before each
    // statement, a table whose file no longer holds what was read is read
    // again, so a lookup sees the files as a new connection would.
    void SetFollowsFiles(bool value) { FFollowsFiles = value; }
    bool FollowsFiles() const { return FFollowsFiles; }
    // Rows of the filled tables.
    qint64 FilledRows() const;
    // A text that is equal for engines over the same tables read alike.
    static QString KeyOf(const std::vector<TTable>& tables);
    // Writes the rows changed since the last call back into their datasets
    // and files (writing engines, outside an open transaction).
    void WriteBackChanges();
    // A statement with parameters; rows affected. Writes back at once.
    int Execute(const QString& sql, const TLumariParams* params);

    // A new query dataset over the engine, not open.
    TFileSqlQuery* NewQuery(TComponent* owner, const QString& sql);
    // The table and its column names a query's changes go to: when every
    // result column is a plain column of one table of a writing engine.
    bool FindWriteTarget(const QString& sql, QString& table, QStringList& columns);

    // The connection let go of the engine: its datasets are freed and its
    // queries become read-only; their rows stay.
    void Detach();
    bool Detached() const { return FDetached; }

    // The dataset a table was filled from; nullptr until it is filled.
    TvxTxtDataset* LoadedDataset(const QString& table) const;

private:
    struct TState;
    bool FWritesBack;
    bool FDetached = false;
    bool FFollowsFiles = false;
    std::unique_ptr<TConnectionSQLite> FDatabase;
    std::unique_ptr<TState> FState;

    int TableIndex(const QString& name) const;
    void CreateTables();
    void FillTable(int index);
    void WriteBackTable(int index);
    void ReloadTable(int index);
    friend struct TFileSqlHooks;
};
