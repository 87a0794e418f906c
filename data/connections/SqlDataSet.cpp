#include "data/connections/SqlDataSet.h"

#include "data/connections/SqlConnection.h"
#include "data/connections/SqlParams.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"

#include <QSqlQuery>

#include <algorithm>

// A record of the dataset: the row it shows, and while it is edited or
// inserted the values being changed.
class TSqlDataSet::RecordBuffer : public TRecordBuffer
{
public:
    int64_t RowId = 0;
    int Row = -1;          // index of the row while the layout is Layout
    uint32_t Layout = 0;
    bool Pending = false;
    std::vector<Variant> Values;
};

// ---- columns -----------------------------------------------------------------------

TSqlDataSet::Column::Storage TSqlDataSet::StorageOf(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
    case ftBoolean:
    case ftBCD: return Column::Ints;
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return Column::Floats;
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes: return Column::Bytes;
    default: return Column::Texts;
    }
}

void TSqlDataSet::Column::Reserve(size_t rows)
{
    Nulls.reserve(rows);
    switch (Kind) {
    case Ints: IntValues.reserve(rows); break;
    case Floats: FloatValues.reserve(rows); break;
    case Texts: TextValues.reserve(rows); break;
    case Bytes: ByteValues.reserve(rows); break;
    }
}

void TSqlDataSet::Column::Append(const Variant& value)
{
    Nulls.push_back(1);
    switch (Kind) {
    case Ints: IntValues.push_back(0); break;
    case Floats: FloatValues.push_back(0); break;
    case Texts: TextValues.emplace_back(); break;
    case Bytes: ByteValues.emplace_back(); break;
    }
    if (!value.isEmptyOrNull())
        Set(Nulls.size() - 1, value);
}

void TSqlDataSet::Column::Insert(size_t row, const Variant& value)
{
    Nulls.insert(Nulls.begin() + ptrdiff_t(row), 1);
    switch (Kind) {
    case Ints: IntValues.insert(IntValues.begin() + ptrdiff_t(row), 0); break;
    case Floats: FloatValues.insert(FloatValues.begin() + ptrdiff_t(row), 0.0); break;
    case Texts: TextValues.insert(TextValues.begin() + ptrdiff_t(row), QString()); break;
    case Bytes: ByteValues.insert(ByteValues.begin() + ptrdiff_t(row), QByteArray()); break;
    }
    if (!value.isEmptyOrNull())
        Set(row, value);
}

void TSqlDataSet::Column::Erase(size_t row)
{
    Nulls.erase(Nulls.begin() + ptrdiff_t(row));
    switch (Kind) {
    case Ints: IntValues.erase(IntValues.begin() + ptrdiff_t(row)); break;
    case Floats: FloatValues.erase(FloatValues.begin() + ptrdiff_t(row)); break;
    case Texts: TextValues.erase(TextValues.begin() + ptrdiff_t(row)); break;
    case Bytes: ByteValues.erase(ByteValues.begin() + ptrdiff_t(row)); break;
    }
}

void TSqlDataSet::Column::Set(size_t row, const Variant& value)
{
    if (value.isEmptyOrNull()) {
        Nulls[row] = 1;
        return;
    }
    // A column typed from its values takes the type of its first value.
    if (!Info.Declared && !SawValue) {
        TFieldType type = ftString;
        if (value.isBoolean())
            type = ftBoolean;
        else if (value.isInteger())
            type = ftLargeint;
        else if (value.type() == VarType::Date)
            type = ftDateTime;
        else if (value.type() == VarType::Currency)
            type = ftBCD;
        else if (value.isFloat())
            type = ftFloat;
        if (StorageOf(type) != Kind || type != Info.DataType)
            ChangeStorage(StorageOf(type), type);
    }
    SawValue = true;
    try {
        switch (Kind) {
        case Ints:
            if (Info.DataType == ftBCD)
                IntValues[row] = value.toCurrency().scaled;
            else if (Info.DataType == ftBoolean)
                IntValues[row] = value.toBool() ? 1 : 0;
            else if (value.isText() || value.isInteger() || value.isBoolean())
                IntValues[row] = value.toInt64();
            else
                throw EVariantTypeCastError(QString());   // a fraction has no place here
            break;
        case Floats: FloatValues[row] = value.isText() ? value.toDateTime() : value.toDouble(); break;
        case Texts: {
            QString text = value.toString();
            LongestText = std::max(LongestText, int(text.size()));
            TextValues[row] = std::move(text);
            break;
        }
        case Bytes: ByteValues[row] = value.toString().toLatin1(); break;
        }
    } catch (const Exception&) {
        // A value the declared type cannot hold (the database does not
        // enforce it): the column becomes text.
        if (Kind == Texts)
            throw;
        ChangeStorage(Texts, Info.DataType == ftBlob ? ftMemo : ftString);
        Set(row, value);
        return;
    }
    Nulls[row] = 0;
}

Variant TSqlDataSet::Column::Get(size_t row) const
{
    if (Nulls[row])
        return Variant::null();
    switch (Kind) {
    case Ints:
        switch (Info.DataType) {
        case ftBoolean: return Variant(IntValues[row] != 0);
        case ftBCD: return Variant(Currency::fromScaled(IntValues[row]));
        case ftSmallint:
        case ftInteger:
        case ftWord: return Variant(int(IntValues[row]));
        default: return Variant((long long)IntValues[row]);
        }
    case Floats:
        if (Info.DataType == ftDate || Info.DataType == ftTime || Info.DataType == ftDateTime
            || Info.DataType == ftTimeStamp)
            return Variant::fromDate(FloatValues[row]);
        return Variant(FloatValues[row]);
    case Texts: return Variant(TextValues[row]);
    case Bytes: return Variant(QString::fromLatin1(ByteValues[row]));
    }
    return Variant::null();
}

void TSqlDataSet::Column::ChangeStorage(Storage kind, TFieldType type)
{
    const size_t rows = Nulls.size();
    std::vector<Variant> values;
    values.reserve(rows);
    for (size_t r = 0; r < rows; ++r)
        values.push_back(Get(r));
    IntValues.clear();
    FloatValues.clear();
    TextValues.clear();
    ByteValues.clear();
    Nulls.clear();
    Kind = kind;
    Info.DataType = type;
    Info.Declared = true;
    Reserve(rows);
    for (const Variant& v : values)
        Append(v.isEmptyOrNull() ? v : (kind == Texts ? Variant(v.toString()) : v));
}

qint64 TSqlDataSet::Column::HeldBytes() const
{
    qint64 total = qint64(Nulls.capacity()) + qint64(IntValues.capacity() * sizeof(int64_t))
        + qint64(FloatValues.capacity() * sizeof(double)) + qint64(TextValues.capacity() * sizeof(QString))
        + qint64(ByteValues.capacity() * sizeof(QByteArray));
    for (const QString& s : TextValues)
        total += qint64(s.capacity()) * 2;
    for (const QByteArray& b : ByteValues)
        total += b.capacity();
    return total;
}

// ---- dataset -----------------------------------------------------------------------

const ClassInfo& TSqlDataSet::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TSqlDataSet, TDataSet>(QStringLiteral("TSqlDataSet")).Build();
    return info;
}

TSqlDataSet::TSqlDataSet(TComponent* owner) : TRowCursorDataSet(owner) {}

TSqlDataSet::~TSqlDataSet()
{
    CloseForDestruction();
    if (FConnection)
        FConnection->DetachDataSet(this);
}

void TSqlDataSet::SetConnection(TSqlConnection* connection)
{
    if (connection == FConnection)
        return;
    CheckInactive();
    if (FConnection)
        FConnection->DetachDataSet(this);
    FConnection = connection;
    if (FConnection)
        FConnection->AttachDataSet(this);
}

void TSqlDataSet::SetSQL(const QString& sql)
{
    if (Active())
        Close();
    FSQL = sql;
    UpdateParamList();
}

void TSqlDataSet::SetTableName(const QString& name)
{
    if (Active())
        Close();
    FTableName = name;
}

void TSqlDataSet::UpdateParamList()
{
    std::vector<TSqlParam> params;
    for (const QString& name : SqlParamNames(FSQL)) {
        TSqlParam param{name, Variant()};
        if (TSqlParam* old = FindParam(name))
            param.Value = old->Value;
        params.push_back(param);
    }
    FParams = std::move(params);
}

TSqlParam* TSqlDataSet::FindParam(const QString& name)
{
    for (TSqlParam& param : FParams)
        if (param.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    return nullptr;
}

TSqlParam& TSqlDataSet::ParamByName(const QString& name)
{
    if (TSqlParam* param = FindParam(name))
        return *param;
    DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name), this);
}

int TSqlDataSet::ExecSQL()
{
    if (!FConnection)
        DatabaseError(QStringLiteral("Missing Connection"), this);
    return FConnection->Execute(FSQL, FParams).numRowsAffected();
}

std::unique_ptr<TRecordBuffer> TSqlDataSet::AllocRecordBuffer()
{
    return std::make_unique<RecordBuffer>();
}

void TSqlDataSet::InternalOpen()
{
    if (!FConnection)
        DatabaseError(QStringLiteral("Missing Connection"), this);
    FColumns.clear();
    FRowIds.clear();
    FIdIndexDirty = true;
    ++FLayout;
    FConnection->Fetch(*this);
    SetCursorOpen(true);
}

void TSqlDataSet::InternalClose()
{
    SetCursorOpen(false);
    FColumns.clear();
    FColumns.shrink_to_fit();
    FRowIds.clear();
    FRowIds.shrink_to_fit();
    FIdIndex.clear();
    FIdIndexDirty = true;
}

void TSqlDataSet::AppendFetchedRow(const std::vector<Variant>& values)
{
    for (size_t c = 0; c < FColumns.size(); ++c)
        FColumns[c].Append(c < values.size() ? values[c] : Variant::null());
    FRowIds.push_back(FNextId++);
}

void TSqlDataSet::FinishFetch()
{
    for (Column& column : FColumns) {
        TSqlColumnInfo& info = column.Info;
        if (column.Kind == Column::Ints && (info.DataType == ftInteger || info.DataType == ftSmallint
                                            || info.DataType == ftWord)) {
            // Integers of a database without sizes may outgrow their type.
            int64_t lo = 0, hi = 0;
            for (size_t r = 0; r < column.IntValues.size(); ++r)
                if (!column.Nulls[r]) {
                    lo = std::min(lo, column.IntValues[r]);
                    hi = std::max(hi, column.IntValues[r]);
                }
            if (info.DataType == ftSmallint && (lo < -32768 || hi > 32767))
                info.DataType = ftInteger;
            if (info.DataType == ftWord && (lo < 0 || hi > 65535))
                info.DataType = ftInteger;
            if (lo < INT32_MIN || hi > INT32_MAX)
                info.DataType = ftLargeint;
        }
        if (!info.Declared && !column.SawValue) {
            info.DataType = ftString;   // nothing but nulls
            info.Declared = true;
        }
        if (column.Kind == Column::Texts && (info.DataType == ftString || info.DataType == ftFixedChar
                                             || info.DataType == ftWideString))
            info.Size = std::max({info.Size, column.LongestText, 1});
    }
}

void TSqlDataSet::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    QStringList used;
    for (Column& column : FColumns) {
        // Two result columns of one name (a.ID, b.ID) get ID and ID_1.
        QString name = column.Name.isEmpty() ? QStringLiteral("COLUMN") : column.Name;
        const QString base = name;
        for (int n = 1; used.contains(name, Qt::CaseInsensitive); ++n)
            name = base + u'_' + QString::number(n);
        used << name;
        column.Name = name;
        const int size = IsStringFieldType(column.Info.DataType) ? column.Info.Size : 0;
        TFieldDef& def = FieldDefs().Add(name, column.Info.DataType, size, false);
        def.Precision = column.Info.Precision;
    }
}

int TSqlDataSet::IndexOfBookmark(const TBookmark& bookmark) const
{
    int64_t id = 0;
    if (!RowIdOfBookmark(bookmark, id))
        return -1;
    if (FIdIndexDirty) {
        FIdIndex.clear();
        FIdIndex.reserve(FRowIds.size());
        for (size_t i = 0; i < FRowIds.size(); ++i)
            FIdIndex.emplace_back(FRowIds[i], int(i));
        std::sort(FIdIndex.begin(), FIdIndex.end());
        FIdIndexDirty = false;
    }
    auto it = std::lower_bound(FIdIndex.begin(), FIdIndex.end(), std::make_pair(id, INT32_MIN));
    return it != FIdIndex.end() && it->first == id ? it->second : -1;
}

void TSqlDataSet::ReadRow(int row, TRecordBuffer& buffer)
{
    auto& record = static_cast<RecordBuffer&>(buffer);
    record.RowId = FRowIds[size_t(row)];
    record.Row = row;
    record.Layout = FLayout;
    record.Pending = false;
    record.Values.clear();
    record.Bookmark = BookmarkOfRowId(record.RowId);
    record.BookmarkFlag = bfCurrent;
}

std::vector<Variant> TSqlDataSet::RowValues(int row) const
{
    std::vector<Variant> values;
    values.reserve(FColumns.size());
    for (const Column& column : FColumns)
        values.push_back(column.Get(size_t(row)));
    return values;
}

void TSqlDataSet::InternalInitRecord(TRecordBuffer& buffer)
{
    auto& record = static_cast<RecordBuffer&>(buffer);
    record.Pending = true;
    record.RowId = 0;
    record.Values.assign(FColumns.size(), Variant::null());
    record.Bookmark.clear();
}

void TSqlDataSet::InternalEdit()
{
    auto* record = static_cast<RecordBuffer*>(ActiveBuffer());
    if (!record)
        DatabaseError(DBMessages::RecordNotFound, this);
    CheckCursorOnRow();
    record->Values = RowValues(FCursor);
    record->Pending = true;
}

void TSqlDataSet::InternalPost()
{
    auto& record = static_cast<RecordBuffer&>(*ActiveBuffer());
    QStringList names;
    for (const Column& column : FColumns)
        names << column.Name;
    if (State() == dsEdit) {
        CheckCursorOnRow();
        if (FConnection && !FTableName.isEmpty())
            FConnection->UpdateRow(FTableName, names, RowValues(FCursor), record.Values);
        for (size_t c = 0; c < FColumns.size(); ++c)
            FColumns[c].Set(size_t(FCursor), record.Values[c]);
        return;
    }
    if (FConnection && !FTableName.isEmpty())
        FConnection->InsertRow(FTableName, names, record.Values);
    // A new record goes before the record that was current, or at the end.
    int row = CursorOnRow() ? FCursor : RowCount();
    for (size_t c = 0; c < FColumns.size(); ++c)
        FColumns[c].Insert(size_t(row), record.Values[c]);
    FRowIds.insert(FRowIds.begin() + row, FNextId++);
    FIdIndexDirty = true;
    ++FLayout;
    FCursor = row;
}

void TSqlDataSet::InternalDelete()
{
    CheckCursorOnRow();
    if (FConnection && !FTableName.isEmpty()) {
        QStringList names;
        for (const Column& column : FColumns)
            names << column.Name;
        FConnection->DeleteRow(FTableName, names, RowValues(FCursor));
    }
    for (Column& column : FColumns)
        column.Erase(size_t(FCursor));
    FRowIds.erase(FRowIds.begin() + FCursor);
    FIdIndexDirty = true;
    ++FLayout;
}

bool TSqlDataSet::GetFieldData(const TField* field, Variant* value)
{
    auto* record = static_cast<RecordBuffer*>(GetActiveRecordBuffer());
    const int index = field->FieldNo() - 1;
    if (!record || index < 0 || size_t(index) >= FColumns.size())
        return false;
    Variant v;
    if (record->Pending) {
        v = record->Values[size_t(index)];
    } else {
        const int row = record->Layout == FLayout ? record->Row : IndexOfBookmark(record->Bookmark);
        if (row < 0)
            return false;
        v = FColumns[size_t(index)].Get(size_t(row));
    }
    if (v.isEmptyOrNull())
        return false;
    if (value)
        *value = std::move(v);
    return true;
}

void TSqlDataSet::SetFieldData(TField* field, const Variant& value)
{
    CheckWriteState(DBMessages::NotEditing);
    auto* record = static_cast<RecordBuffer*>(GetActiveRecordBuffer());
    const int index = field->FieldNo() - 1;
    if (!record || index < 0 || size_t(index) >= FColumns.size())
        return;
    field->Validate(value);
    if (!record->Pending) {
        record->Values = RowValues(IndexOfBookmark(record->Bookmark));
        record->Pending = true;
    }
    record->Values[size_t(index)] = value.isEmpty() ? Variant::null() : value;
}

qint64 TSqlDataSet::BufferedBytes() const
{
    qint64 total = qint64(FRowIds.capacity() * sizeof(int64_t));
    for (const Column& column : FColumns)
        total += column.HeldBytes();
    return total;
}
