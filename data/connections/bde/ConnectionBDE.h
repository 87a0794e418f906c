#pragma once
// TConnectionBDE: a BDE alias or a folder of Paradox, dBASE or text tables.
// The BDE engine is not available on this system: Connect, queries,
// statements and opening a table raise "The BDE engine is not available on
// this system."; the connection still reports itself connected, and
// OpenTable still chooses the table's file.

#include "data/connections/ConnectionWithoutEngine.h"

class TConnectionBDE : public TConnectionWithoutEngine
{
    LM_CLASS(TConnectionBDE)
public:
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& value) { FDatabaseName = value; }

    QString MissingEngineMessage() const override;
    bool GetConnected() override { return true; }
    void Assign(const TPersistent* source) override;
    // Errors are swallowed: the list stays as far as it got (empty here).
    void GetFieldNames(const QString& tableName, TStrings& list) override {}
    void StartTransaction() override {}
    void Commit() override {}
    void Rollback() override {}
    bool SupportsTransactions() override { return false; }
    // An unopened TBDETable on DatabaseName whose table is the name + ".db",
    // ".dbf" or ".txt", the first of these found in the folder, else the
    // name unchanged.
    TDataSet* OpenTable(TComponent* owner, const QString& tableName) override;
    void GetDescription(TStrings& lines) override;
    QString GetSummary() override { return FDatabaseName; }
    QString GetTypeName() const override { return QStringLiteral("BDE"); }

    // The file OpenTable chooses for a table in a folder.
    static QString TableFileName(const QString& folder, const QString& tableName);

private:
    QString FDatabaseName;
};
