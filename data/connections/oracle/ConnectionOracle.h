#pragma once
// TConnectionOracle: an Oracle database by its net service name. Report
// files keep its password in plain text (only when SavePassword is set), as
// they always have; its description shows it too. The Oracle client is not
// available on this system, so Connect and every data operation raise "The
// Oracle client is not available on this system.".

#include "data/connections/ConnectionWithoutEngine.h"

class TConnectionOracle : public TConnectionWithoutEngine
{
    LM_CLASS(TConnectionOracle)
public:
    const QString& Server() const { return FServer; }
    void SetServer(const QString& value) { FServer = value; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& value) { FUserName = value; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& value) { FPassword = value; }
    bool SavePassword() const { return FSavePassword; }
    void SetSavePassword(bool value) { FSavePassword = value; }

    QString MissingEngineMessage() const override
    {
        return QStringLiteral("The Oracle client is not available on this system.");
    }
    void Assign(const TPersistent* source) override;
    // Parameters are not passed to Oracle datasets, so none are listed.
    void GetParams(const QString& sql, TLumariParams& list) override {}
    void StartTransaction() override {}
    TDataSet* OpenTable(TComponent* owner, const QString& tableName) override { return nullptr; }
    bool IsServerDatabase() override { return true; }
    void GetDescription(TStrings& lines) override;
    QString GetSummary() override { return FServer; }
    QString GetTypeName() const override { return QStringLiteral("Oracle"); }
    TSqlDialect QueryDialect() const override { return TSqlDialect::Oracle; }
    QString GetPreviewSQL(const QString& tableName) override;
    QString GetTableStructure(const QString& tableName) override { return QStringLiteral("Unable to retrieve struct"); }

private:
    QString FServer;
    QString FUserName;
    QString FPassword;
    bool FSavePassword = false;
};
