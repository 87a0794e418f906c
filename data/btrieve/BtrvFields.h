#pragma once
// The field definitions of a Btrieve table: where each column lies in the
// engine's record and of which type it is. A new field goes after the one
// before it; a data type sets its default size; the size of the types of
// variable size is kept within their range (a warning box tells when a
// value was moved to the nearer bound).

#include "data/btrieve/BtrvTypes.h"
#include "platform/classes/Collection.h"

#include <QString>

#include <functional>

class TBTRVFields;

class TBTRVField : public TCollectionItem
{
    LM_CLASS(TBTRVField)
public:
    explicit TBTRVField(TCollection* collection = nullptr);

    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    TBTRVDataType DataType() const { return FDataType; }
    // Also sets the type's default size.
    void SetDataType(TBTRVDataType type);
    int Size() const { return FSize; }
    void SetSize(int size);
    int Offset() const { return FOffset; }
    void SetOffset(int offset) { FOffset = offset & 0xFFFF; }
    int OffsetBit() const { return FOffsetBit; }
    void SetOffsetBit(int bit) { FOffsetBit = uint8_t(bit); }
    int Decimals() const { return FDecimals; }
    void SetDecimals(int decimals) { FDecimals = uint8_t(decimals); }
    TBTRVFieldFlags Flags() const { return FFlags; }
    void SetFlags(TBTRVFieldFlags flags);
    // The value is preceded by a null-indicator byte; never for btAutoInc,
    // btBit and btAutoIncSmall.
    bool TrueNull() const { return FFlags & ffTrueNull; }
    void SetTrueNull(bool value);

    // Bytes the value takes in the record: Size, plus the terminating zero of a btVarChar.
    int StorageSize() const { return FSize + (FDataType == btVarChar ? 1 : 0); }
    TBTRVFields* Fields() const;

    QString DisplayName() const override { return FFieldName; }
    void Assign(const TPersistent* source) override;

private:
    QString FFieldName;
    TBTRVDataType FDataType = btVarChar;
    int FSize = 1;
    int FOffset = 0;
    uint8_t FOffsetBit = 0;
    uint8_t FDecimals = 0;
    TBTRVFieldFlags FFlags = 0;
};

class TBTRVFields : public TCollection
{
    LM_CLASS(TBTRVFields)
public:
    explicit TBTRVFields(TPersistent* owner = nullptr);

    // A new field after the last one (its offset + storage size).
    TBTRVField* Add();
    TBTRVField* AddField(const QString& name, TBTRVDataType type);
    TBTRVField* AddField(const QString& name, TBTRVDataType type, int size);
    TBTRVField* Items(int index) const { return CollectionItem<TBTRVField>(*this, index); }
    // Case-insensitive; nullptr when absent.
    TBTRVField* FindField(const QString& name) const;
    // Raises "Field <name> doesn't exists" in the owner's message format.
    TBTRVField* FieldByName(const QString& name) const;

    // Set by the owning table: its message format, and the renaming of
    // index segments when a field is renamed at design time.
    std::function<QString(const QString& text)> FormatMessage;
    std::function<void(const QString& oldName, const QString& newName)> OnFieldRenamed;
};

// The offsets of foAuto: each field after the one before it, one byte
// further for a TrueNull field's null indicator.
void AssignAutoOffsets(TBTRVFields& fields);

void RegisterBtrvFieldClasses();
