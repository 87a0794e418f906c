#pragma once
// TComponent: named objects that own and free other components, notify each
// other of their destruction and are written to and read from component text.

#include "platform/classes/Object.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
};
using TComponentState = unsigned;

enum TComponentStyleFlag : unsigned {
    csInheritable = 1u << 0,
    // Designers read a property of this component only after a trial read
    // succeeded (a property that cannot be read now is not listed).
    csCheckPropAvail = 1u << 1,
};
using TComponentStyle = unsigned;

class TComponent;

// The components one component tells of its destruction, in the order they
// asked. Adding, finding and removing take constant time, so a dataset that
// a hundred thousand labels read can hear of each of them going.
class TFreeNotifyList
{
public:
    bool Empty() const { return FIndex.isEmpty(); }
    bool Contains(TComponent* c) const { return FIndex.contains(c); }
    void Add(TComponent* c);
    void Remove(TComponent* c);
    // Removes and returns the one added last.
    TComponent* TakeLast();

private:
    std::vector<TComponent*> FItems;   // nullptr where one was removed
    QHash<TComponent*, size_t> FIndex;
    size_t FHoles = 0;
};

class TComponent : public TPersistent
{
    LM_CLASS(TComponent)
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    const QString& Name() const { return FName; }
    // Raises EComponentError for an invalid identifier or a name already used
    // among the owner's components.
    virtual void SetName(const QString& name);
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(size_t(index)); }
    int ComponentIndex() const;
    // Owned component of that name (case-insensitive); nullptr when none.
    TComponent* FindComponent(const QString& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees every owned component, last first.
    void DestroyComponents();

    TComponentStyle ComponentStyle() const { return FStyle; }

    TComponentState ComponentState() const { return FState; }
    bool HasState(TComponentStateFlag flag) const { return (FState & flag) != 0; }
    void SetDesigning(bool value, bool setChildren = true);
    // Loading state set by the component-text reader; Loaded() clears it.
    void BeginLoading() { FState |= csLoading | csReading; }
    void EndReading() { FState &= ~unsigned(csReading); }
    virtual void Loaded();
    // Marks the component as being destroyed (the destructor calls it).
    void Destroying();

    // Destruction notifications: Notification(this, opRemove) reaches every
    // component registered here when this one goes away, and vice versa.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);
    virtual void Notification(TComponent* component, TOperation operation);

    // Component text: the children written nested inside this component.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const;
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* value) {}
    // Changes the order in which the owner writes this child.
    virtual void SetChildOrder(TComponent* child, int order) {}

    QString GetNamePath() const override { return FName; }
    TPersistent* GetOwner() const override { return FOwner; }

    // Frees the component (delete); kept for readers of Pascal-style code.
    void Free() { delete this; }

protected:
    virtual void ValidateRename(TComponent* component, const QString& curName, const QString& newName);
    virtual void ValidateInsert(TComponent* component) {}
    void SetComponentState(TComponentState state) { FState = state; }
    void SetComponentStyle(TComponentStyle style) { FStyle = style; }

private:
    QString FName;
    int FTag = 0;
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    TFreeNotifyList FFreeNotifies;
    TComponentState FState = 0;
    TComponentStyle FStyle = csInheritable;
    // The owned components by case-folded name (the first of a name), so a
    // page of many objects reads and checks its names in linear time.
    QHash<QString, TComponent*> FNameIndex;
    bool FNamesClash = false;   // two owned components once shared a name

    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void RemoveNotification(TComponent* component);
    void IndexName(TComponent* component);
    void UnindexName(TComponent* component, const QString& name);
};

// True for a valid Pascal identifier (letter or underscore first, then
// letters, digits and underscores; ASCII only).
bool IsValidIdent(const QString& ident);
// Raises EComponentError unless the name is empty or a valid identifier.
void CheckComponentNameText(const QString& name);
