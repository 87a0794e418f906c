#include "platform/dataset/BufferedDataSet.h"

#include <QtEndian>

#include <algorithm>

namespace {
class TRowBuffer : public TRecordBuffer
{
public:
    std::vector<Variant> Values;
};

TRowBuffer& RowBuffer(TRecordBuffer& buffer)
{
    return static_cast<TRowBuffer&>(buffer);
}

TBookmark BookmarkOfId(int64_t id)
{
    TBookmark bookmark(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(id, bookmark.data());
    return bookmark;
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

TBufferedDataSet::TBufferedDataSet(TComponent* owner) : TDataSet(owner) {}

TBufferedDataSet::~TBufferedDataSet()
{
    Destroying();
    try {
        Close();
    } catch (...) {
    }
}

void TBufferedDataSet::AddColumn(const QString& name, TFieldType type, int size, bool required)
{
    CheckInactive();
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    def.FieldNo = int(FColumns.size()) + 1;
    FColumns.push_back(def);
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
    if (State() != dsInactive && State() != dsBrowse && State() != dsOpening)
        DatabaseError(DBMessages::NotBrowsing, this);
    values.resize(FColumns.size(), Variant::null());
    FRows.push_back(Row{FNextId++, std::move(values)});
    FIndexDirty = true;
}

void TBufferedDataSet::ClearRows()
{
    FRows.clear();
    FIndexDirty = true;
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
    FCursor = -1;
    FIndexDirty = true;
    FCursorOpen = true;
}

void TBufferedDataSet::InternalClose()
{
    FCursorOpen = false;
    FCursor = -1;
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
    buffer.Bookmark = BookmarkOfId(row.Id);
    buffer.BookmarkFlag = bfCurrent;
}

TGetResult TBufferedDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck)
{
    const int count = int(FRows.size());
    FCursor = std::clamp(FCursor, -1, count);
    for (;;) {
        switch (mode) {
        case gmCurrent:
            if (FCursor < 0 || FCursor >= count) {
                if (doCheck)
                    DatabaseError(DBMessages::RecordNotFound, this);
                return grError;
            }
            break;
        case gmNext:
            if (FCursor >= count - 1) {
                FCursor = count;
                return grEOF;
            }
            ++FCursor;
            break;
        case gmPrior:
            if (FCursor <= 0) {
                FCursor = -1;
                return grBOF;
            }
            --FCursor;
            break;
        }
        ReadRow(FCursor, buffer);
        GetCalcFields(buffer);
        if (RecordAccepted(buffer))
            return grOK;
        if (mode == gmCurrent)
            return grError;
    }
}

int TBufferedDataSet::IndexOfBookmark(const TBookmark& bookmark) const
{
    if (bookmark.size() != 8)
        return -1;
    if (FIndexDirty) {
        FIndexOfId.clear();
        for (size_t i = 0; i < FRows.size(); ++i)
            FIndexOfId.insert(FRows[i].Id, int(i));
        FIndexDirty = false;
    }
    return FIndexOfId.value(qFromLittleEndian<qint64>(bookmark.constData()), -1);
}

bool TBufferedDataSet::BookmarkValid(const TBookmark& bookmark)
{
    return IndexOfBookmark(bookmark) >= 0;
}

int TBufferedDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b)
{
    if (a.isEmpty() || b.isEmpty())
        return TDataSet::CompareBookmarks(a, b);
    const int ia = IndexOfBookmark(a), ib = IndexOfBookmark(b);
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

void TBufferedDataSet::InternalGotoBookmark(const TBookmark& bookmark)
{
    const int index = IndexOfBookmark(bookmark);
    if (index < 0)
        DatabaseError(DBMessages::BookmarkNotFound, this);
    FCursor = index;
}

void TBufferedDataSet::InternalInitRecord(TRecordBuffer& buffer)
{
    RowBuffer(buffer).Values.assign(FColumns.size(), Variant::null());
    buffer.Bookmark.clear();
}

void TBufferedDataSet::InternalPost()
{
    TRowBuffer& buffer = RowBuffer(*ActiveBuffer());
    if (State() == dsEdit) {
        if (FCursor < 0 || FCursor >= int(FRows.size()))
            DatabaseError(DBMessages::RecordNotFound, this);
        Row& row = FRows[size_t(FCursor)];
        ApplyUpdate(row.Values, buffer.Values);
        row.Values = buffer.Values;
        return;
    }
    ApplyInsert(buffer.Values);
    Row row{FNextId++, buffer.Values};
    // A new record goes before the record that was current, or at the end
    // when appended (the cursor then stands after the last record).
    if (FCursor >= 0 && FCursor < int(FRows.size())) {
        FRows.insert(FRows.begin() + FCursor, std::move(row));
    } else {
        FRows.push_back(std::move(row));
        FCursor = int(FRows.size()) - 1;
    }
    FIndexDirty = true;
}

void TBufferedDataSet::InternalDelete()
{
    if (FCursor < 0 || FCursor >= int(FRows.size()))
        DatabaseError(DBMessages::RecordNotFound, this);
    ApplyDelete(FRows[size_t(FCursor)].Values);
    FRows.erase(FRows.begin() + FCursor);
    FIndexDirty = true;
}

int TBufferedDataSet::GetRecNo()
{
    if (State() == dsInsert)
        return -1;
    return FCursor >= 0 && FCursor < int(FRows.size()) ? FCursor + 1 : -1;
}

void TBufferedDataSet::InternalSetRecNo(int value)
{
    FCursor = std::clamp(value - 1, -1, int(FRows.size()));
}

bool TBufferedDataSet::GetFieldData(const TField* field, Variant* value)
{
    TRecordBuffer* buffer = GetActiveRecordBuffer();
    const int index = field->FieldNo() - 1;
    if (!buffer || index < 0)
        return false;
    const std::vector<Variant>& values = RowBuffer(*buffer).Values;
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
    field->Validate(value);
    std::vector<Variant>& values = RowBuffer(*buffer).Values;
    if (size_t(index) < values.size())
        values[size_t(index)] = value.isEmpty() ? Variant::null() : value;
}
