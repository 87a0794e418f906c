#pragma once
// TSqlDataSet: a query or table over a Qt SQL database whose whole result
// is fetched at open and held in typed columns (one vector per column, not a
// variant per cell), so every connection kind gives the same navigation,
// bookmarks and Locate.
//
// Named parameters (:Name) are found by ScanSqlParams and bound by
// position; a name matches without regard to case and a parameter without
// a value is bound as Null. The connection kind types the columns and
// converts values (TSqlConnection); a table dataset writes its changes back
// through the kind's statements.

#include "platform/dataset/RowCursorDataSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

    // Bytes held by the fetched rows (for benchmarks and limits).
    qint64 BufferedBytes() const;

protected:
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalDelete() override;
    bool GetCanModify() const override { return !FTableName.isEmpty(); }
    bool GetFieldData(const TField* field, Variant* value) override;
    void SetFieldData(TField* field, const Variant& value) override;
    int RowCount() const override { return int(FRowIds.size()); }
    int IndexOfBookmark(const TBookmark& bookmark) const override;
    void ReadRow(int row, TRecordBuffer& buffer) override;

private:
    friend class TSqlConnection;
    // One column of the fetched rows.
    struct Column
    {
        enum Storage : uint8_t { Ints, Floats, Texts, Bytes };
        QString Name;
        TSqlColumnInfo Info;
        Storage Kind = Texts;
        std::vector<int64_t> IntValues;     // integers, Booleans, Currency scaled by 10000
        std::vector<double> FloatValues;    // floats, dates and times
        std::vector<QString> TextValues;
        std::vector<QByteArray> ByteValues;
        std::vector<uint8_t> Nulls;         // 1 = Null
        int LongestText = 0;
        bool SawValue = false;

        void Reserve(size_t rows);
        void Append(const Variant& value);
        Variant Get(size_t row) const;
        void Set(size_t row, const Variant& value);
        void Insert(size_t row, const Variant& value);
        void Erase(size_t row);
        void ChangeStorage(Storage kind, TFieldType type);
        qint64 HeldBytes() const;
    };
    class RecordBuffer;

    TSqlConnection* FConnection = nullptr;
    QString FSQL;
    QString FTableName;
    std::vector<TSqlParam> FParams;
    std::vector<Column> FColumns;
    std::vector<int64_t> FRowIds;
    mutable std::vector<std::pair<int64_t, int>> FIdIndex;   // sorted by id
    mutable bool FIdIndexDirty = true;
    int64_t FNextId = 1;
    uint32_t FLayout = 1;   // changes when rows are inserted or removed

    std::vector<Variant> RowValues(int row) const;
    void AppendFetchedRow(const std::vector<Variant>& values);
    void FinishFetch();
    void UpdateParamList();
    static Column::Storage StorageOf(TFieldType type);
};
