/*
 * Describes a table's keys as persistent collections. Each TBTRVIndex owns a TBTRVSegments list,
 * whose field names it joins into a cached Fields string. TBTRVIndexes holds the indexes plus a
 * map from key number to a recorded name. Each class publishes its properties through a
 * ClassBuilder description built once on first use, and RegisterBtrvIndexClasses registers those
 * descriptions together with the flag set type. AddSegment builds an index one segment at a time,
 * and SetSegments, Assign and AddSegment each call RebuildFields afterwards so that Fields matches
 * the segments.
 */
#include "data/btrieve/BtrvIndex.h"

#include <QStringList>

// ==== TBTRVSegment ====================================================================================

const ClassInfo& TBTRVSegment::StaticClassInfo()
{
    using T = TBTRVSegment;
    // A function-local static, so the description is built on the first call and the same
    // reference is returned for the rest of the program.
    static const ClassInfo info =
        ClassBuilder<T, TCollectionItem>(QStringLiteral("TBTRVSegment"))
            .String(QStringLiteral("Field"), &T::Field, &T::SetField)
            .SetOf(QStringLiteral("Flags"), &T::Flags, &T::SetFlags, BTIIndexFlagInfo(), QStringLiteral("TBTIIndexFlags"), 0)
            .Integer(QStringLiteral("NullValue"), &T::NullValue, &T::SetNullValue, 0)
            .Type(QStringLiteral("Byte"))
            .Build();
    return info;
}

TBTRVSegment::TBTRVSegment(TCollection* collection) : TCollectionItem(collection) {}

TBTRVIndex* TBTRVSegment::Index() const
{
    // The segment's index is the owner of its collection; this is nullptr for a segment outside a
    // collection, or when that owner is not a TBTRVIndex.
    return Collection() ? dynamic_cast<TBTRVIndex*>(Collection()->GetOwner()) : nullptr;
}

void TBTRVSegment::SetFlags(TBTIIndexFlags flags)
{
    const TBTRVIndex* index = Index();
    // The index's flags are OR-ed in, so a segment set through an owned index also carries the
    // index-wide flags; only the low 16 bits are kept.
    FFlags = (flags | (index ? index->IndexFlags() : 0)) & 0xFFFF;
}

void TBTRVSegment::Assign(const TPersistent* source)
{
    // Copies the stored flags as they are, without merging them again with an index's flags; any
    // other source goes to the base Assign.
    if (const auto* other = ObjectCast<TBTRVSegment>(source)) {
        FField = other->FField;
        FFlags = other->FFlags;
        FNullValue = other->FNullValue;
        return;
    }
    TCollectionItem::Assign(source);
}

const ClassInfo& TBTRVSegments::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TBTRVSegments, TCollection>(QStringLiteral("TBTRVSegments")).Build();
    return info;
}

TBTRVSegments::TBTRVSegments(TPersistent* owner) : TCollection(TBTRVSegment::StaticClassInfo(), owner) {}

// ==== TBTRVIndex ==========================================================================================

const ClassInfo& TBTRVIndex::StaticClassInfo()
{
    using T = TBTRVIndex;
    static const ClassInfo info =
        ClassBuilder<T, TCollectionItem>(QStringLiteral("TBTRVIndex"))
            .String(QStringLiteral("Fields"), &T::Fields, nullptr)
            .SetOf(QStringLiteral("IndexFlags"), &T::IndexFlags, &T::SetIndexFlags, BTIIndexFlagInfo(),
                   QStringLiteral("TBTIIndexFlags"), 0)
            .String(QStringLiteral("Name"), &T::Name, &T::SetName)
            .Object(QStringLiteral("Segments"), &T::Segments, &T::SetSegments, TBTRVSegments::StaticClassInfo())
            .Integer(QStringLiteral("ACS"), &T::ACS, &T::SetACS, 0)
            .Type(QStringLiteral("Byte"))
            .Integer(QStringLiteral("Number"), &T::Number, &T::SetNumber, 0)
            .Build();
    return info;
}

TBTRVIndex::TBTRVIndex(TCollection* collection)
    : TCollectionItem(collection), FSegments(std::make_unique<TBTRVSegments>(this))
{
    // Gives the owned segment list the same name as the Segments property described above.
    FSegments->SetPropName(QStringLiteral("Segments"));
}

TBTRVIndex::~TBTRVIndex() = default;

void TBTRVIndex::SetSegments(TBTRVSegments* segments)
{
    // Copies the items into this index's own list, so the caller keeps ownership of the list it
    // passed; Fields is then recomputed.
    FSegments->Assign(segments);
    RebuildFields();
}

void TBTRVIndex::RebuildFields()
{
    QStringList names;
    // For example, segments on "Code" and "Date" give "Code;Date", and no segments give an empty
    // string.
    for (int i = 0; i < FSegments->Count(); ++i)
        names << FSegments->Items(i)->Field();
    FFields = names.join(QLatin1Char(';'));
}

void TBTRVIndex::Assign(const TPersistent* source)
{
    if (const auto* other = ObjectCast<TBTRVIndex>(source)) {
        FIndexFlags = other->FIndexFlags;
        FName = other->FName;
        // Segments are copied item by item into this index's own list, and Fields is rebuilt from
        // them rather than copied.
        FSegments->Assign(other->FSegments.get());
        FACS = other->FACS;
        FNumber = other->FNumber;
        RebuildFields();
        return;
    }
    TCollectionItem::Assign(source);
}

// ==== TBTRVIndexes ========================================================================================

const ClassInfo& TBTRVIndexes::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TBTRVIndexes, TCollection>(QStringLiteral("TBTRVIndexes")).Build();
    return info;
}

TBTRVIndexes::TBTRVIndexes(TPersistent* owner) : TCollection(TBTRVIndex::StaticClassInfo(), owner) {}

TBTRVIndex* TBTRVIndexes::FindIndex(const QString& name) const
{
    // A linear scan where the first match wins; the comparison ignores case, so "main" finds
    // "MAIN".
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TBTRVIndex* TBTRVIndexes::IndexByName(const QString& name) const
{
    if (TBTRVIndex* index = FindIndex(name))
        return index;
    // When the owning table has not set TableName, the message ends with an empty table name.
    throw Exception(QStringLiteral("Can't find index with name ") + name + QStringLiteral(" on table ")
                    + (TableName ? TableName() : QString()));
}

TBTRVIndex* TBTRVIndexes::FindNumber(int number) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Number() == number)
            return Items(i);
    return nullptr;
}

QString TBTRVIndexes::NameOfNumber(int number) const
{
    if (const TBTRVIndex* index = FindNumber(number))
        return index->Name();
    // The recorded names are consulted only when no index has the number, so a live index's name
    // wins. For example, number 3 with neither an index nor a record gives "3".
    if (auto it = FNameList.find(number); it != FNameList.end())
        return it->second;
    return QString::number(number);
}

void TBTRVIndexes::SetNameOfNumber(int number, const QString& name)
{
    if (TBTRVIndex* index = FindNumber(number))
        index->SetName(name);
    // The pair is recorded even when an index was renamed, so the name is still there if the index
    // list is rebuilt later.
    FNameList[number] = name;
}

void TBTRVIndexes::AddSegment(const QString& indexName, int number, int acs, int nullValue, const QString& fieldName,
                              TBTIIndexFlags flags)
{
    if (fieldName.isEmpty())
        throw Exception(QStringLiteral("AField is empty string"));
    TBTRVIndex* index = nullptr;
    // The exact-case scan finds the index to extend. The case-insensitive check then turns a name
    // that differs only in case into an error rather than a second index: with "Main" present,
    // adding "MAIN" raises.
    for (int i = 0; i < Count() && !index; ++i)
        if (Items(i)->Name() == indexName)
            index = Items(i);
    if (!index) {
        if (FindIndex(indexName))
            throw Exception(QStringLiteral("Index with name ") + indexName + QStringLiteral(" already exists."));
        index = Add();
        index->SetName(indexName);
    }
    // Number, flags and ACS are overwritten with every segment, so the last call's values hold for
    // the index. SetIndexFlags runs before the segment's SetFlags, so the new segment merges in
    // the masked index flags.
    index->SetNumber(number);
    index->SetIndexFlags(flags);
    index->SetACS(acs);
    TBTRVSegment* segment = index->Segments()->Add();
    segment->SetField(fieldName);
    segment->SetFlags(flags);
    segment->SetNullValue(nullValue);
    index->RebuildFields();
}

void TBTRVIndexes::Assign(const TPersistent* source)
{
    TCollection::Assign(source);
    // The base copies the items; the number-to-name map is copied only when the source is also a
    // TBTRVIndexes.
    if (const auto* other = ObjectCast<TBTRVIndexes>(source))
        FNameList = other->FNameList;
}

// ==== TACS ===================================================================================================

const ClassInfo& TACSItem::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TACSItem, TCollectionItem>(QStringLiteral("TACSItem"))
            .String(QStringLiteral("FileName"), &TACSItem::FileName, &TACSItem::SetFileName)
            .Build();
    return info;
}

TACSItem::TACSItem(TCollection* collection) : TCollectionItem(collection) {}

void TACSItem::Assign(const TPersistent* source)
{
    if (const auto* other = ObjectCast<TACSItem>(source)) {
        FFileName = other->FFileName;
        return;
    }
    TCollectionItem::Assign(source);
}

const ClassInfo& TACS::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TACS, TCollection>(QStringLiteral("TACS")).Build();
    return info;
}

TACS::TACS(TPersistent* owner) : TCollection(TACSItem::StaticClassInfo(), owner) {}

void RegisterBtrvIndexClasses()
{
    RegisterEnumType(BTIIndexFlagInfo());
    // The flag set type is registered first, then each class description.
    for (const ClassInfo* info : {&TBTRVSegment::StaticClassInfo(), &TBTRVSegments::StaticClassInfo(),
                                  &TBTRVIndex::StaticClassInfo(), &TBTRVIndexes::StaticClassInfo(),
                                  &TACSItem::StaticClassInfo(), &TACS::StaticClassInfo()})
        RegisterClass(*info);
}
