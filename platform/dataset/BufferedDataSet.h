#pragma once
// TBufferedDataSet: a dataset whose records are rows of values held in
// memory. It serves as an editable in-memory table and as the base of
// datasets that fetch a whole result at open (an SQL query result): such a
// descendant overrides InternalFetch to describe its columns and add its
// rows, and ApplyInsert / ApplyUpdate / ApplyDelete to write changes back
// to its source before they are kept in memory.

#include "platform/dataset/RowCursorDataSet.h"

#include <QHash>

#include <vector>

class TBufferedDataSet : public TRowCursorDataSet
{
    LM_CLASS(TBufferedDataSet)
public:
    explicit TBufferedDataSet(TComponent* owner);
    ~TBufferedDataSet() override;

    // Columns and rows; columns only while closed.
    void AddColumn(const QString& name, TFieldType type, int size = 0, bool required = false);
    void ClearColumns();
    int ColumnCount() const { return int(FColumns.size()); }
    const TFieldDef& Column(int index) const { return FColumns.at(size_t(index)); }
    // Adds a row (missing values are Null); allowed while the dataset is
    // closed or browsing.
    void AddRow(std::vector<Variant> values);
    void ClearRows();
    int RowCount() const override { return int(FRows.size()); }
    const std::vector<Variant>& RowValues(int index) const { return FRows.at(size_t(index)).Values; }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }

protected:
    // Called at open: a descendant that fetches its data describes the
    // columns and adds the rows here. The default keeps what was added.
    virtual void InternalFetch() {}
    // Write-back hooks, called before the change is kept; a failure leaves
    // the rows as they were.
    virtual void ApplyInsert(const std::vector<Variant>& values) {}
    virtual void ApplyUpdate(const std::vector<Variant>& oldValues, const std::vector<Variant>& newValues) {}
    virtual void ApplyDelete(const std::vector<Variant>& values) {}

    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    bool GetCanModify() const override { return !FReadOnly; }
    bool GetFieldData(const TField* field, Variant* value) override;
    void SetFieldData(TField* field, const Variant& value) override;

    int IndexOfBookmark(const TBookmark& bookmark) const override;
    void ReadRow(int index, TRecordBuffer& buffer) override;

private:
    struct Row
    {
        int64_t Id;
        std::vector<Variant> Values;
    };
    std::vector<TFieldDef> FColumns;
    std::vector<Row> FRows;
    mutable QHash<int64_t, int> FIndexOfId;
    mutable bool FIndexDirty = true;
    int64_t FNextId = 1;
    bool FReadOnly = false;
};
