/*
 * Keeps a tree of owned components and the links by which components hear of each other's
 * destruction. An owner holds its components in insertion order plus a case-folded name index,
 * which SetName, Insert and Remove keep in step. Free-notification links are kept on both sides,
 * so a dying component can tell each linked one and unlink itself from both lists. The destructor
 * first marks the whole owned subtree as destroying, which stops Notification from passing news
 * on, then frees the owned components last first and finally leaves its own owner.
 */
#include "platform/classes/Component.h"

#include "platform/core/Exceptions.h"

#include <algorithm>

// ---- TFreeNotifyList --------------------------------------------------------------

void TFreeNotifyList::Add(TComponent* c)
{
    // A component already listed keeps its first position; adding it again changes nothing.
    if (FIndex.contains(c))
        return;
    // The index maps each component to its slot in FItems, which lets Remove find it without a
    // scan.
    FIndex.insert(c, FItems.size());
    FItems.push_back(c);
}

void TFreeNotifyList::Remove(TComponent* c)
{
    const auto it = FIndex.find(c);
    if (it == FIndex.end())
        return;
    // The slot becomes a hole instead of being erased, so the positions FIndex holds for later
    // entries stay valid.
    FItems[it.value()] = nullptr;
    FIndex.erase(it);
    ++FHoles;
    // Drop holes at the end at once; close the others up when they are many.
    while (!FItems.empty() && !FItems.back()) {
        FItems.pop_back();
        --FHoles;
    }
    // Compaction rewrites every position in FIndex, so it waits until holes exceed both 32 and
    // half the slots: 33 holes in 60 slots compact (33 > 30), 33 holes in 80 slots do not.
    if (FHoles > 32 && FHoles > FItems.size() / 2) {
        std::erase(FItems, nullptr);
        FHoles = 0;
        for (size_t i = 0; i < FItems.size(); ++i)
            FIndex[FItems[i]] = i;
    }
}

TComponent* TFreeNotifyList::TakeLast()
{
    // Callers check Empty() first; an empty list has no back element.
    TComponent* c = FItems.back();   // never a hole: trailing holes are dropped
    Remove(c);
    return c;
}

// ---- TComponent ------------------------------------------------------------------------

const ClassInfo& TComponent::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TComponent, TPersistent>(QStringLiteral("TComponent"))
                                      .String(QStringLiteral("Name"), &TComponent::Name, &TComponent::SetName)
                                      .Type(QStringLiteral("TComponentName"))
                                      .NotStored()
                                      .Integer(QStringLiteral("Tag"), &TComponent::Tag, &TComponent::SetTag, 0)
                                      .Build();
    return info;
}

TComponent* ComponentFromOwner(TPersistent* owner)
{
    // Yields nullptr both for a null owner and for a TPersistent that is not a TComponent.
    return dynamic_cast<TComponent*>(owner);
}

TComponent::TComponent(TComponent* owner)
{
    // The new component has no name yet, so no name is checked, but the owner's ValidateInsert may
    // still throw here.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Marking first makes every Notification below, and in the owned components, return before
    // passing news to children that are about to be freed.
    Destroying();
    // Tell everyone who asked that this component goes away.
    while (!FFreeNotifies.Empty()) {
        // The other side drops this component before its Notification runs; each pass shrinks this
        // list by one, so the loop ends.
        TComponent* other = FFreeNotifies.TakeLast();
        other->FFreeNotifies.Remove(this);
        other->Notification(this, opRemove);
    }
    // Owned components are detached before deletion, so their destructors do not call back into
    // this one.
    DestroyComponents();
    // The owner's RemoveComponent tells the siblings, which drop any links they still have to this
    // component.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Destroying()
{
    // The guard keeps a subtree that is already marked from being walked again.
    if (FState & csDestroying)
        return;
    FState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

// IsValidIdent (declared in Component.h) is the value layer's (TextUtils.cpp).

void CheckComponentNameText(const QString& name)
{
    // An empty name passes: components may stay unnamed.
    if (!name.isEmpty() && !IsValidIdent(name))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
}

void TComponent::SetName(const QString& name)
{
    if (FName == name)
        return;
    CheckComponentNameText(name);
    // Validation runs before anything changes, so a rejected name leaves the component as it was;
    // an unowned component validates with a null component, which the base ValidateRename accepts.
    if (FOwner)
        FOwner->ValidateRename(this, FName, name);
    else
        ValidateRename(nullptr, FName, name);
    // The index is keyed by the name before the change, so the old text is kept to find that
    // entry.
    const QString old = FName;
    FName = name;
    if (FOwner) {
        FOwner->UnindexName(this, old);
        FOwner->IndexName(this);
    }
}

void TComponent::ValidateRename(TComponent* component, const QString& curName, const QString& newName)
{
    // A change only in letter case cannot clash with a sibling, because the folded lookup would
    // find this component; empty names never clash.
    if (component && curName.compare(newName, Qt::CaseInsensitive) != 0 && !newName.isEmpty()) {
        TComponent* found = FindComponent(newName);
        if (found && found != component)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(newName));
    }
}

int TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    auto it = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
    return it == FOwner->FComponents.end() ? -1 : int(it - FOwner->FComponents.begin());
}

TComponent* TComponent::FindComponent(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // Where two owned components share a folded name, the one indexed first is returned.
    return FNameIndex.value(name.toCaseFolded(), nullptr);
}

void TComponent::IndexName(TComponent* component)
{
    if (component->FName.isEmpty())
        return;
    // The reference creates an empty slot for a new key, filled below; a second component with the
    // same folded name leaves the first in place and sets the clash flag.
    TComponent*& slot = FNameIndex[component->FName.toCaseFolded()];
    if (!slot)
        slot = component;
    else if (slot != component)
        FNamesClash = true;
}

void TComponent::UnindexName(TComponent* component, const QString& name)
{
    if (name.isEmpty())
        return;
    const QString key = name.toCaseFolded();
    const auto it = FNameIndex.find(key);
    // An entry held by another component, the first holder of a shared name, stays untouched.
    if (it == FNameIndex.end() || it.value() != component)
        return;
    FNameIndex.erase(it);
    // Only where names once clashed can another component carry it.
    if (FNamesClash)
        for (TComponent* c : FComponents)
            if (c != component && c->FName.toCaseFolded() == key) {
                // The first remaining component with the same folded name, in FComponents order,
                // takes over the entry.
                FNameIndex.insert(key, c);
                break;
            }
}

void TComponent::InsertComponent(TComponent* component)
{
    // All checks run before anything moves, so a name already taken here throws while the
    // component still sits with its old owner.
    ValidateInsert(component);
    if (!component->FName.isEmpty())
        ValidateRename(component, QString(), component->FName);
    // Leaving the old owner sends opRemove through that owner's components, which drop their links
    // to this one.
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    Insert(component);
    if (FState & csDesigning)
        component->SetDesigning(true);
    // This owner's Notification then tells each of its components except the inserted one.
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    // Notification runs while the component is still listed and indexed; its loop skips the
    // component itself.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component)
{
    FComponents.push_back(component);
    component->FOwner = this;
    IndexName(component);
}

void TComponent::Remove(TComponent* component)
{
    // Components mostly go last first: look from the end.
    const auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    if (it != FComponents.rend())
        FComponents.erase(std::next(it).base());
    component->FOwner = nullptr;
    UnindexName(component, component->FName);
}

void TComponent::DestroyComponents()
{
    // Clearing the index at once spares an UnindexName per child.
    FNameIndex.clear();
    FNamesClash = false;
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        // With FOwner cleared first, the child's destructor does not call RemoveComponent on this
        // owner, whose list no longer holds it.
        c->FOwner = nullptr;
        delete c;
    }
}

void TComponent::SetDesigning(bool value, bool setChildren)
{
    if (value)
        FState |= csDesigning;
    else
        FState &= ~unsigned(csDesigning);
    if (setChildren)
        for (TComponent* c : FComponents)
            c->SetDesigning(value, true);
}

void TComponent::Loaded()
{
    // Only csLoading is cleared; csReading goes through EndReading.
    FState &= ~unsigned(csLoading);
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Each side adds the other, and the recursion stops one level down: A adds B, B adds A, A
    // finds B already listed and returns.
    if (!FFreeNotifies.Contains(component)) {
        FFreeNotifies.Add(component);
        component->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    // Both directions are dropped; an absent entry is ignored.
    RemoveNotification(component);
    if (component)
        component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component)
{
    FFreeNotifies.Remove(component);
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // Every owned component hears what its owner hears, so references between
    // siblings are cleared when one of them leaves. While the owner itself is
    // being destroyed the children go too, and nobody needs to hear it.
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    if (FState & csDestroying)
        return;
    // While a text is read into this component its owned components are
    // made one after another: none needs to hear of the next, and telling
    // each of all the others would make reading a large page quadratic.
    if (operation == opInsert && (FState & csLoading))
        return;
    // Counting down with a bounds check copes with a handler that removes components: an index
    // past the shrunken list is skipped.
    for (size_t i = FComponents.size(); i-- > 0;) {
        if (i >= FComponents.size())
            continue;
        TComponent* c = FComponents[i];
        if (c != component)
            c->Notification(component, operation);
    }
}

// The base component nests no children in component text.
void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const
{
}
