#pragma once
// The keys of a Btrieve table: TBTRVIndex with its TBTRVSegments, collected
// in TBTRVIndexes, and TACS, the list of alternate collating sequence files
// (stored only). TBTRVIndexes also keeps names given to key numbers, which
// survive the rebuilding of the list from the file's key layouts.

#include "data/btrieve/BtrvTypes.h"
#include "platform/classes/Collection.h"

#include <QString>

#include <functional>
#include <map>

class TBTRVIndex;

class TBTRVSegment : public TCollectionItem
{
    LM_CLASS(TBTRVSegment)
public:
    explicit TBTRVSegment(TCollection* collection = nullptr);

    const QString& Field() const { return FField; }
    void SetField(const QString& field) { FField = field; }
    TBTIIndexFlags Flags() const { return FFlags; }
    // Stores the flags combined with the owning index's flags.
    void SetFlags(TBTIIndexFlags flags);
    int NullValue() const { return FNullValue; }
    void SetNullValue(int value) { FNullValue = uint8_t(value); }
    TBTRVIndex* Index() const;

    void Assign(const TPersistent* source) override;

private:
    QString FField;
    TBTIIndexFlags FFlags = 0;
    uint8_t FNullValue = 0;
};

class TBTRVSegments : public TCollection
{
    LM_CLASS(TBTRVSegments)
public:
    explicit TBTRVSegments(TPersistent* owner = nullptr);
    TBTRVSegment* Add() { return static_cast<TBTRVSegment*>(TCollection::Add()); }
    TBTRVSegment* Items(int index) const { return CollectionItem<TBTRVSegment>(*this, index); }
};

class TBTRVIndex : public TCollectionItem
{
    LM_CLASS(TBTRVIndex)
public:
    explicit TBTRVIndex(TCollection* collection = nullptr);
    ~TBTRVIndex() override;

    // The segment fields joined by ";".
    const QString& Fields() const { return FFields; }
    void RebuildFields();
    TBTIIndexFlags IndexFlags() const { return FIndexFlags; }
    // Keeps Duplicates, Modifiable, BNull, RepeatDuplicates and BNullAnySegment.
    void SetIndexFlags(TBTIIndexFlags flags) { FIndexFlags = flags & kIndexFlagsMask; }
    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    TBTRVSegments* Segments() const { return FSegments.get(); }
    void SetSegments(TBTRVSegments* segments);
    int ACS() const { return FACS; }
    void SetACS(int acs) { FACS = uint8_t(acs); }
    int Number() const { return FNumber; }
    void SetNumber(int number) { FNumber = number; }
    // The flags of segment I (its own, as the engine gave them).
    TBTIIndexFlags SegmentFlags(int i) const { return FSegments->Items(i)->Flags(); }

    QString DisplayName() const override { return FName; }
    void Assign(const TPersistent* source) override;

private:
    QString FFields;
    TBTIIndexFlags FIndexFlags = 0;
    QString FName;
    std::unique_ptr<TBTRVSegments> FSegments;
    uint8_t FACS = 0;
    int FNumber = 0;
};

class TBTRVIndexes : public TCollection
{
    LM_CLASS(TBTRVIndexes)
public:
    explicit TBTRVIndexes(TPersistent* owner = nullptr);

    TBTRVIndex* Add() { return static_cast<TBTRVIndex*>(TCollection::Add()); }
    TBTRVIndex* Items(int index) const { return CollectionItem<TBTRVIndex>(*this, index); }
    // The table name its messages name (set by the owning table).
    std::function<QString()> TableName;

    // Case-insensitive; raises "Can't find index with name ... on table ...".
    TBTRVIndex* IndexByName(const QString& name) const;
    // Case-insensitive; nullptr when absent.
    TBTRVIndex* FindIndex(const QString& name) const;
    TBTRVIndex* FindNumber(int number) const;
    // The name of the index with that number, else the name recorded for
    // the number, else the number in decimal.
    QString NameOfNumber(int number) const;
    // Renames the index with that number (when there is one) and records the pair.
    void SetNameOfNumber(int number, const QString& name);
    const std::map<int, QString>& NameList() const { return FNameList; }
    void ClearNameList() { FNameList.clear(); }
    // Adds a segment to the index of that name (case-sensitive), adding the
    // index when it is new.
    void AddSegment(const QString& indexName, int number, int acs, int nullValue, const QString& fieldName,
                    TBTIIndexFlags flags);

    void Assign(const TPersistent* source) override;

private:
    std::map<int, QString> FNameList;
};

class TACSItem : public TCollectionItem
{
    LM_CLASS(TACSItem)
public:
    explicit TACSItem(TCollection* collection = nullptr);
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& name) { FFileName = name; }
    void Assign(const TPersistent* source) override;

private:
    QString FFileName;
};

class TACS : public TCollection
{
    LM_CLASS(TACS)
public:
    explicit TACS(TPersistent* owner = nullptr);
    TACSItem* Add() { return static_cast<TACSItem*>(TCollection::Add()); }
};

void RegisterBtrvIndexClasses();
