/*
 * Keeps a dataset's rows in memory. Columns are defined while the dataset is inactive, rows are
 * appended with AddRow, and the row cursor base reads rows into record buffers by position. Each
 * row gets an id from a running counter, and that id becomes its bookmark. A hash from ids back to
 * positions is rebuilt only when needed, after being marked dirty whenever rows are added, removed
 * or cleared. Posting and deleting call ApplyInsert, ApplyUpdate or ApplyDelete before the row
 * list itself changes.
 */
#include "platform/dataset/BufferedDataSet.h"

#include <algorithm>

namespace {
// Each record buffer this dataset allocates holds one Variant per column, in column order.
// RowBuffer's cast is valid only for buffers made by AllocRecordBuffer.
class TRowBuffer : public TRecordBuffer
{
public:
    std::vector<Variant> Values;
};

TRowBuffer& RowBuffer(TRecordBuffer& buffer)
{
    return static_cast<TRowBuffer&>(buffer);
}
} // namespace

const ClassInfo& TBufferedDataSet::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TBufferedDataSet, TDataSet>(QStringLiteral("TBufferedDataSet"))
                                      .Boolean(QStringLiteral("ReadOnly"), &TBufferedDataSet::ReadOnly,
                                               &TBufferedDataSet::SetReadOnly, false)
                                      .Build();
    return info;
}

TBufferedDataSet::TBufferedDataSet(TComponent* owner) : TRowCursorDataSet(owner) {}

TBufferedDataSet::~TBufferedDataSet()
{
    CloseForDestruction();
}

void TBufferedDataSet::AddColumn(const QString& name, TFieldType type, int size, bool required)
{
    CheckInactive();
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    // FieldNo is 1-based: the third column added gets 3, and GetFieldData subtracts one to index
    // Values.
    def.FieldNo = int(FColumns.size()) + 1;
    FColumns.push_back(def);
    // Existing rows are padded with null so that every row keeps one value per column.
    for (Row& row : FRows)
        row.Values.resize(FColumns.size(), Variant::null());
}

void TBufferedDataSet::ClearColumns()
{
    CheckInactive();
    FColumns.clear();
    FRows.clear();
    FIndexDirty = true;
}

void TBufferedDataSet::AddRow(std::vector<Variant> values)
{
    // Rows may be added while the dataset is closed, browsing or opening, but not while a record
    // is being edited or inserted.
    if (State() != dsInactive && State() != dsBrowse && State() != dsOpening)
        DatabaseError(DBMessages::NotBrowsing, this);
    // A short list is padded with null, and a longer one is cut to the column count.
    values.resize(FColumns.size(), Variant::null());
    FRows.push_back(Row{FNextId++, std::move(values)});
    FIndexDirty = true;
}

void TBufferedDataSet::ClearRows()
{
    FRows.clear();
    FIndexDirty = true;
    // With -1 the cursor stands on no row before the resync.
    FCursor = -1;
    if (Active())
        Resync(false);
}

std::unique_ptr<TRecordBuffer> TBufferedDataSet::AllocRecordBuffer()
{
    auto buffer = std::make_unique<TRowBuffer>();
    buffer->Values.assign(FColumns.size(), Variant::null());
    return buffer;
}

void TBufferedDataSet::InternalOpen()
{
    InternalFetch();
    FIndexDirty = true;
    SetCursorOpen(true);
}

void TBufferedDataSet::InternalClose()
{
    SetCursorOpen(false);
}

void TBufferedDataSet::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    for (const TFieldDef& column : FColumns) {
        TFieldDef& def = FieldDefs().Add(column.Name, column.DataType, column.Size, column.Required);
        def.Precision = column.Precision;
        def.ReadOnly = column.ReadOnly;
    }
}

void TBufferedDataSet::ReadRow(int index, TRecordBuffer& buffer)
{
    const Row& row = FRows[size_t(index)];
    RowBuffer(buffer).Values = row.Values;
    // The bookmark is built from the row id, not the position, so it still finds the row after
    // inserts or deletes have moved it.
    buffer.Bookmark = BookmarkOfRowId(row.Id);
    buffer.BookmarkFlag = bfCurrent;
}

int TBufferedDataSet::IndexOfBookmark(const TBookmark& bookmark) const
{
    int64_t id = 0;
    if (!RowIdOfBookmark(bookmark, id))
        return -1;
    // The map is rebuilt only on a lookup after a change, so a run of AddRow calls costs a single
    // rebuild.
    if (FIndexDirty) {
        FIndexOfId.clear();
        for (size_t i = 0; i < FRows.size(); ++i)
            FIndexOfId.insert(FRows[i].Id, int(i));
        FIndexDirty = false;
    }
    return FIndexOfId.value(id, -1);
}

void TBufferedDataSet::InternalInitRecord(TRecordBuffer& buffer)
{
    RowBuffer(buffer).Values.assign(FColumns.size(), Variant::null());
    buffer.Bookmark.clear();
}

void TBufferedDataSet::InternalPost()
{
    TRowBuffer& buffer = RowBuffer(*ActiveBuffer());
    // An edit replaces the current row's values in place, so its id and bookmark stay the same.
    if (State() == dsEdit) {
        CheckCursorOnRow();
        Row& row = FRows[size_t(FCursor)];
        ApplyUpdate(row.Values, buffer.Values);
        row.Values = buffer.Values;
        return;
    }
    ApplyInsert(buffer.Values);
    Row row{FNextId++, buffer.Values};
    // A new record goes before the record that was current, or at the end
    // when appended (the cursor then stands after the last record).
    if (CursorOnRow()) {
        FRows.insert(FRows.begin() + FCursor, std::move(row));
    } else {
        FRows.push_back(std::move(row));
        FCursor = int(FRows.size()) - 1;
    }
    FIndexDirty = true;
}

void TBufferedDataSet::InternalDelete()
{
    CheckCursorOnRow();
    ApplyDelete(FRows[size_t(FCursor)].Values);
    // FCursor is left unchanged, so it now names the row that followed, or one past the end.
    FRows.erase(FRows.begin() + FCursor);
    FIndexDirty = true;
}

bool TBufferedDataSet::GetFieldData(const TField* field, Variant* value)
{
    TRecordBuffer* buffer = GetActiveRecordBuffer();
    const int index = field->FieldNo() - 1;
    // A field with no positive FieldNo, or no active buffer, reads as having no data.
    if (!buffer || index < 0)
        return false;
    const std::vector<Variant>& values = RowBuffer(*buffer).Values;
    // Empty and null values both count as no data.
    if (size_t(index) >= values.size() || values[size_t(index)].isEmptyOrNull())
        return false;
    if (value)
        *value = values[size_t(index)];
    return true;
}

void TBufferedDataSet::SetFieldData(TField* field, const Variant& value)
{
    CheckWriteState(DBMessages::NotEditing);
    TRecordBuffer* buffer = GetActiveRecordBuffer();
    const int index = field->FieldNo() - 1;
    if (!buffer || index < 0)
        return;
    // Validate runs before the value is stored, so a rejected value leaves the buffer unchanged.
    field->Validate(value);
    std::vector<Variant>& values = RowBuffer(*buffer).Values;
    // An index beyond the buffer's columns is ignored without error.
    if (size_t(index) < values.size())
        values[size_t(index)] = value.isEmpty() ? Variant::null() : value;
}
