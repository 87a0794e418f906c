#pragma once
// TBDETable: a table of a BDE database: the database name (an alias or a
// folder) and the table's file name. Without the BDE engine it only names
// the table; opening it raises "The BDE engine is not available on this
// system.".

#include "platform/dataset/RowCursorDataSet.h"

class TBDETable : public TRowCursorDataSet
{
    LM_CLASS(TBDETable)
public:
    explicit TBDETable(TComponent* owner);

    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& value) { FDatabaseName = value; }
    const QString& TableName() const { return FTableName; }
    void SetTableName(const QString& value) { FTableName = value; }

protected:
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalOpen() override;
    void InternalClose() override { SetCursorOpen(false); }
    void InternalInitRecord(TRecordBuffer& buffer) override {}
    bool GetFieldData(const TField* field, Variant* value) override { return false; }
    void SetFieldData(TField* field, const Variant& value) override {}
    int RowCount() const override { return 0; }
    int IndexOfBookmark(const TBookmark& bookmark) const override { return -1; }
    void ReadRow(int row, TRecordBuffer& buffer) override {}

private:
    QString FDatabaseName;
    QString FTableName;
};

// The message of everything that needs the BDE engine.
QString BDEEngineMissingMessage();
