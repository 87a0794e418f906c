#pragma once
// TSqlDataSet: a query or table over a Qt SQL database whose whole result
// is fetched at open, so every connection kind gives the same navigation,
// bookmarks and Locate. Each row is kept as one compact record (typed
// values, texts in one byte per character where they can be) in a row
// store that spills to an unnamed temporary file beyond its memory limit:
// a million-row result costs a few bytes per row in memory.
//
// Named parameters (:Name) are found by ScanSqlParams and bound by
// position; a name matches without regard to case and a parameter without
// a value is bound as Null. The connection kind types the columns and
// converts values (TSqlConnection); a table dataset writes its changes back
// through the kind's statements.

#include "platform/dataset/RowCursorDataSet.h"
#include "platform/dataset/RowStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class TSqlConnection;

// A parameter of a query dataset.
struct TSqlParam
{
    QString Name;
    Variant Value;   // Empty or Null binds Null
};

// What a connection kind tells about a result column.
struct TSqlColumnInfo
{
    TFieldType DataType = ftString;
    int Size = 0;        // declared string length; 0 lets the data decide
    int Precision = 0;
    bool Declared = true; // false: typed from the values (expressions)
    int NativeType = 0;   // the driver's own type number, where a kind needs it
};

class TSqlDataSet : public TRowCursorDataSet
{
    LM_CLASS(TSqlDataSet)
public:
    explicit TSqlDataSet(TComponent* owner);
    ~TSqlDataSet() override;

    TSqlConnection* Connection() const { return FConnection; }
    void SetConnection(TSqlConnection* connection);

    // The SQL text; setting it keeps the values of parameters that stay.
    const QString& SQL() const { return FSQL; }
    void SetSQL(const QString& sql);
    // A table dataset: SELECT * FROM the table, editable.
    const QString& TableName() const { return FTableName; }
    void SetTableName(const QString& name);

    std::vector<TSqlParam>& Params() { return FParams; }
    const std::vector<TSqlParam>& Params() const { return FParams; }
    TSqlParam* FindParam(const QString& name);
    // Raises "<Name>: Parameter 'X' not found" when absent.
    TSqlParam& ParamByName(const QString& name);

    // Runs the SQL text as a statement with the parameters; rows affected.
    int ExecSQL();

    // Bytes the fetched rows hold in memory, and bytes they spilled to disk.
    qint64 BufferedBytes() const;
    qint64 SpilledBytes() const { return FStore.SpilledBytes(); }
    // Memory the row records may take before they spill (takes effect at
    // the next open).
    void SetMemoryLimit(qint64 bytes) { FMemoryLimit = bytes; }

protected:
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalDelete() override;
    bool GetCanModify() const override { return !FTableName.isEmpty() || !FWriteTable.isEmpty(); }
    bool GetFieldData(const TField* field, Variant* value) override;
    void SetFieldData(TField* field, const Variant& value) override;
    int RowCount() const override { return FRowCount; }
    int IndexOfBookmark(const TBookmark& bookmark) const override;
    void ReadRow(int row, TRecordBuffer& buffer) override;

    // A query whose result columns are the columns of one table may write
    // its changes there: the table (as the statements name it) and, per
    // result column, the table's column. Cleared when the dataset closes;
    // without one a query is read-only.
    void SetWriteTarget(const QString& table, const QStringList& columns);

private:
    friend class TSqlConnection;
    // One column of the fetched rows: its type and how its values are kept.
    struct Column
    {
        enum Storage : uint8_t { Ints, Floats, Texts, Bytes };
        QString Name;
        TSqlColumnInfo Info;
        Storage Kind = Texts;
        // A column that turned to text keeps reading its earlier values in
        // the type they were stored in.
        Storage FormerKind = Texts;
        TFieldType FormerType = ftString;
        int LongestText = 0;
        bool SawValue = false;
        int64_t LowestInt = 0;   // range of the integers fetched (from 0)
        int64_t HighestInt = 0;
    };
    class RecordBuffer;

    TSqlConnection* FConnection = nullptr;
    QString FSQL;
    QString FTableName;
    QString FWriteTable;
    QStringList FWriteColumns;
    std::vector<TSqlParam> FParams;
    std::vector<Column> FColumns;
    mutable TRowStore FStore;
    qint64 FMemoryLimit = TRowStore::kDefaultMemoryLimit;
    // Where each row's record is in FStore. Fetched rows follow each other
    // in the store, so only every kRowsPerMark-th row's position is kept and
    // the others are found from it; once rows are edited, inserted or
    // removed every row's position is held.
    static constexpr int kRowsPerMark = 64;
    int FRowCount = 0;
    std::vector<uint64_t> FMarks;
    std::vector<uint64_t> FRowPositions;
    bool FPositionsHeld = false;
    mutable int FLastRow = -1;   // the row found last, and its record
    mutable uint64_t FLastPosition = 0;
    // Row ids: FFirstId + row until rows are inserted or removed, then held.
    std::vector<int64_t> FRowIds;
    bool FRowIdsHeld = false;
    int64_t FFirstId = 1;
    mutable std::vector<std::pair<int64_t, int>> FIdIndex;   // sorted by id
    mutable bool FIdIndexDirty = true;
    int64_t FNextId = 1;
    uint32_t FLayout = 1;   // changes when rows are inserted or removed
    // The record read last: its bytes, where each column's value starts,
    // and the values decoded so far (a scan decodes only the fields it reads).
    mutable uint64_t FDecodedPosition = UINT64_MAX;
    mutable QByteArray FRecord;
    mutable std::vector<uint32_t> FCellStarts;
    mutable std::vector<Variant> FDecoded;
    mutable std::vector<uint32_t> FDecodedKnown;   // generation when decoded
    mutable uint32_t FDecodedGeneration = 0;
    std::string FEncodeBuffer;

    int64_t RowId(int row) const;
    void HoldRowIds();
    uint64_t PositionOf(int row) const;
    void HoldPositions();
    // Appends a value as the column keeps it, turning the column to text
    // when its type cannot hold the value.
    void EncodeValue(size_t column, const Variant& value, std::string& out);
    void ChangeStorage(size_t column, Column::Storage kind, TFieldType type);
    uint64_t StoreRow(const std::vector<Variant>& values);
    // The value of one column of a row, and of all its columns.
    const Variant& CellValue(int row, size_t column) const;
    bool CellIsNull(int row, size_t column) const;
    std::vector<Variant> RowValues(int row) const;
    void LoadRecord(int row) const;
    void ForgetDecodedRow() const { FDecodedPosition = UINT64_MAX; }
    void AppendFetchedRow(const std::vector<Variant>& values);
    void ClearRows();
    void FinishFetch();
    void UpdateParamList();
    static Column::Storage StorageOf(TFieldType type);
    static Column::Storage StorageOfTag(uint8_t tag);
    // Where posts and deletes go: the table and the names of its columns.
    const QString& WriteTable() const { return FTableName.isEmpty() ? FWriteTable : FTableName; }
    QStringList WriteColumns() const;
};
