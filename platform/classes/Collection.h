#pragma once
// TCollection and TCollectionItem: owned lists of persistent items, written
// in component text as < item ... end >.

#include "platform/classes/Object.h"

#include <vector>

class TCollection;

class TCollectionItem : public TPersistent
{
    LM_CLASS(TCollectionItem)
public:
    // Items are created by their collection (TCollection::Add); the
    // constructor inserts the item into the collection when one is given.
    explicit TCollectionItem(TCollection* collection = nullptr);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    void SetCollection(TCollection* collection);
    int Index() const;
    void SetIndex(int index);
    int ID() const { return FID; }
    virtual QString DisplayName() const { return ClassName(); }
    QString GetNamePath() const override;
    TPersistent* GetOwner() const override;

protected:
    // Tells the collection that this item changed (AllItems: every item).
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent
{
    LM_CLASS(TCollection)
public:
    TCollection(const ClassInfo& itemClass, TPersistent* owner = nullptr);
    ~TCollection() override;

    const ClassInfo& ItemClass() const { return *FItemClass; }
    int Count() const { return int(FItems.size()); }
    TCollectionItem* Items(int index) const;
    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    TCollectionItem* FindItemID(int id) const;
    // Moves an item to a new position.
    void MoveItem(TCollectionItem* item, int newIndex);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    TPersistent* GetOwner() const override { return FOwner; }
    void SetOwner(TPersistent* owner) { FOwner = owner; }
    QString GetNamePath() const override;
    // Name of the property through which the owner publishes the collection.
    QString PropName() const { return FPropName; }
    void SetPropName(const QString& name) { FPropName = name; }

    // Copies the items of another collection of a compatible class.
    void Assign(const TPersistent* source) override;

protected:
    enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };
    // Item is nullptr when every item changed.
    virtual void Update(TCollectionItem* item) {}
    virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
    void Changed();

private:
    friend class TCollectionItem;
    const ClassInfo* FItemClass;
    TPersistent* FOwner;
    std::vector<TCollectionItem*> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
    QString FPropName;

    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
};

// Typed access for collections of one item class.
template <typename Item>
Item* CollectionItem(const TCollection& c, int index)
{
    return static_cast<Item*>(c.Items(index));
}
