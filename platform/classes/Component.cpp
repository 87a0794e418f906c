#include "platform/classes/Component.h"

#include "platform/core/Exceptions.h"

#include <algorithm>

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
    return dynamic_cast<TComponent*>(owner);
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    Destroying();
    // Tell everyone who asked that this component goes away.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        std::erase(other->FFreeNotifies, this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Destroying()
{
    if (FState & csDestroying)
        return;
    FState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

// IsValidIdent (declared in Component.h) is the value layer's (TextUtils.cpp).

void TComponent::SetName(const QString& name)
{
    if (FName == name)
        return;
    if (!name.isEmpty() && !IsValidIdent(name))
        throw EComponentError(QStringLiteral("''%1'' is not a valid component name").arg(name));
    if (FOwner)
        FOwner->ValidateRename(this, FName, name);
    else
        ValidateRename(nullptr, FName, name);
    FName = name;
}

void TComponent::ValidateRename(TComponent* component, const QString& curName, const QString& newName)
{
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
    for (TComponent* c : FComponents)
        if (c->FName.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    ValidateInsert(component);
    if (!component->FName.isEmpty())
        ValidateRename(component, QString(), component->FName);
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    Insert(component);
    if (FState & csDesigning)
        component->SetDesigning(true);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component)
{
    FComponents.push_back(component);
    component->FOwner = this;
}

void TComponent::Remove(TComponent* component)
{
    std::erase(FComponents, component);
    component->FOwner = nullptr;
}

void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        Remove(c);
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
    FState &= ~unsigned(csLoading);
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(component);
        component->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    RemoveNotification(component);
    if (component)
        component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component)
{
    std::erase(FFreeNotifies, component);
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
    for (size_t i = FComponents.size(); i-- > 0;) {
        if (i >= FComponents.size())
            continue;
        TComponent* c = FComponents[i];
        if (c != component)
            c->Notification(component, operation);
    }
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const
{
}
