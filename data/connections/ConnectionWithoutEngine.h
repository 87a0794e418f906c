#pragma once
// TConnectionWithoutEngine: the base of the kinds whose database engine is
// not part of this system (Oracle, Absolute Database, BDE). They keep their
// settings, stream them, show their frames and answer every text
// operation; whatever needs the engine raises EDatabaseError with a message
// that names it ("The Oracle client is not available on this system.").

#include "data/connections/Connection.h"

class TConnectionWithoutEngine : public TConnection
{
    LM_CLASS(TConnectionWithoutEngine)
public:
    // The message of every operation that needs the engine.
    virtual QString MissingEngineMessage() const = 0;
    [[noreturn]] void RaiseMissingEngine() const;

    void Connect() override { RaiseMissingEngine(); }
    void Disconnect() override {}
    bool GetConnected() override { return false; }
    void GetTableNames(TStrings& list) override { RaiseMissingEngine(); }
    void GetFieldNames(const QString& tableName, TStrings& list) override { RaiseMissingEngine(); }
    void GetParams(const QString& sql, TLumariParams& list) override;
    void StartTransaction() override { RaiseMissingEngine(); }
    void Commit() override { RaiseMissingEngine(); }
    void Rollback() override { RaiseMissingEngine(); }
    void ReopenQuery(TDataSet* dataSet, const QString& sql, const TLumariParams* params,
                     const TLumariFilterItems* filters) override;
    TDataSet* OpenQuery(TComponent* owner, const QString& sql, const TLumariParams* params,
                        bool uniDirectional = false) override;
    int ExecSQL(const QString& sql, const TLumariParams* params) override { RaiseMissingEngine(); }
    int ExecQuery(TDataSet* query, const TLumariParams* params) override { RaiseMissingEngine(); }
    TDataSet* OpenTable(TComponent* owner, const QString& tableName) override { RaiseMissingEngine(); }
    bool CanOpenQuery() override { return true; }
    bool CanOpenTable() override { return true; }
    bool CanEditTable() override { return true; }
    bool SupportsTransactions() override { return true; }
    void LookupValue(const QString& sql, const QString& keyField, const QString& resultField,
                     const TLumariParams* params, Variant& value) override;
};
