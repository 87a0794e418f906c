#include "platform/classes/Collection.h"

#include "platform/core/Exceptions.h"

#include <algorithm>

const ClassInfo& TCollectionItem::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TCollectionItem, TPersistent>(QStringLiteral("TCollectionItem")).BuildAbstract();
    return info;
}

const ClassInfo& TCollection::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TCollection, TPersistent>(QStringLiteral("TCollection")).BuildAbstract();
    return info;
}

TCollection* CollectionFromOwner(TPersistent* owner)
{
    return dynamic_cast<TCollection*>(owner);
}

// ---- TCollectionItem ---------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection)
{
    if (collection)
        SetCollection(collection);
}

TCollectionItem::~TCollectionItem()
{
    if (FCollection)
        FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection)
{
    if (FCollection == collection)
        return;
    if (FCollection)
        FCollection->RemoveItem(this);
    if (collection)
        collection->InsertItem(this);
}

int TCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    const auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : int(it - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    if (FCollection)
        FCollection->MoveItem(this, index);
}

QString TCollectionItem::GetNamePath() const
{
    if (!FCollection)
        return ClassName();
    return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
}

TPersistent* TCollectionItem::GetOwner() const
{
    return FCollection;
}

void TCollectionItem::Changed(bool allItems)
{
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(allItems ? nullptr : this);
}

// ---- TCollection -------------------------------------------------------------

TCollection::TCollection(const ClassInfo& itemClass, TPersistent* owner) : FItemClass(&itemClass), FOwner(owner)
{
}

TCollection::~TCollection()
{
    FUpdateCount = 1;   // no notifications while going away
    while (!FItems.empty()) {
        TCollectionItem* item = FItems.back();
        delete item;   // the item's destructor removes it
    }
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= int(FItems.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[size_t(index)];
}

TCollectionItem* TCollection::Add()
{
    TObject* obj = FItemClass->Create(this);
    auto* item = ObjectCast<TCollectionItem>(obj);
    if (!item) {
        delete obj;
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }
    if (item->FCollection != this)
        item->SetCollection(this);
    return item;
}

TCollectionItem* TCollection::Insert(int index)
{
    TCollectionItem* item = Add();
    MoveItem(item, index);
    return item;
}

void TCollection::Delete(int index)
{
    TCollectionItem* item = Items(index);
    Notify(item, cnDeleting);
    delete item;
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : FItems)
        if (item->FID == id)
            return item;
    return nullptr;
}

void TCollection::MoveItem(TCollectionItem* item, int newIndex)
{
    const int cur = item->Index();
    if (cur < 0)
        return;
    newIndex = std::clamp(newIndex, 0, int(FItems.size()) - 1);
    if (cur == newIndex)
        return;
    FItems.erase(FItems.begin() + cur);
    FItems.insert(FItems.begin() + newIndex, item);
    Changed();
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    if (--FUpdateCount == 0)
        Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

QString TCollection::GetNamePath() const
{
    if (!FOwner)
        return ClassName();
    const QString ownerPath = FOwner->GetNamePath();
    if (ownerPath.isEmpty() || FPropName.isEmpty())
        return ClassName();
    return ownerPath + u'.' + FPropName;
}

void TCollection::Assign(const TPersistent* source)
{
    if (const auto* other = ObjectCast<TCollection>(source)) {
        if (other == this)
            return;
        BeginUpdate();
        Clear();
        for (TCollectionItem* item : other->FItems)
            Add()->Assign(item);
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

void TCollection::InsertItem(TCollectionItem* item)
{
    FItems.push_back(item);
    item->FCollection = this;
    item->FID = FNextID++;
    Notify(item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item)
{
    Notify(item, cnExtracting);
    std::erase(FItems, item);
    item->FCollection = nullptr;
    Changed();
}
