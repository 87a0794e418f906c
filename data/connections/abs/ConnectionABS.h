#pragma once
// TConnectionABS: an Absolute Database file with an optional password
// (coded in report files). The engine is not available on this system, so
// Connect and every data operation raise "The Absolute Database engine is
// not available on this system.". The file name keeps its text
// ("%ReportFolder%" included); only the expanded path would go to the
// engine.

#include "data/connections/ConnectionWithoutEngine.h"

class TConnectionABS : public TConnectionWithoutEngine
{
    LM_CLASS(TConnectionABS)
public:
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& value) { FDatabaseName = value; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& value) { FPassword = value; }
    bool SavePassword() const { return FSavePassword; }
    void SetSavePassword(bool value) { FSavePassword = value; }
    QString CodedPassword() const;
    void SetCodedPassword(const QString& value);

    // The file the engine would open: the name through
    // PrepareConnectionString, with "\" turned into "/".
    QString DatabasePath();

    QString MissingEngineMessage() const override
    {
        return QStringLiteral("The Absolute Database engine is not available on this system.");
    }
    void Assign(const TPersistent* source) override;
    // Errors are swallowed: the list stays as far as it got (empty here).
    void GetFieldNames(const QString& tableName, TStrings& list) override {}
    int ImportTable(TDataSet* source, const QString& tableName, const QString& fields, const QString& keyFields,
                    const QString& mode) override;
    void GetDescription(TStrings& lines) override;
    QString GetSummary() override { return FDatabaseName; }
    QString GetTypeName() const override { return QStringLiteral("AbsoluteDatabase"); }

private:
    QString FDatabaseName;
    QString FPassword;
    bool FSavePassword = false;
};
