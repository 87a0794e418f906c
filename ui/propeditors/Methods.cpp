/*
 * Keeps event bindings as TMethodItem entries in the collection of a single process-wide TMethods,
 * and edits them through TMethodProperty. The editor finds and replaces a binding by component and
 * event name, and asks the designer to create and show new procedures. Each item registers its
 * component for free notification with the owning TMethods, whose Notification then deletes the
 * bindings of a removed component.
 */
#include "ui/propeditors/Methods.h"

#include "platform/core/Exceptions.h"
#include "ui/propeditors/PropEditorDesigner.h"

// ---- TMethodItem ---------------------------------------------------------------------

const ClassInfo& TMethodItem::StaticClassInfo()
{
    // Publishes the four fields; EventName and ScriptMethod are each followed by a type name.
    static const ClassInfo info =
        ClassBuilder<TMethodItem, TCollectionItem>(QStringLiteral("TMethodItem"))
            .Object(QStringLiteral("Component"), &TMethodItem::Component, &TMethodItem::SetComponent,
                    TComponent::StaticClassInfo())
            .String(QStringLiteral("EventName"), &TMethodItem::EventName, &TMethodItem::SetEventName)
            .Type(QStringLiteral("TComponentEvent"))
            .String(QStringLiteral("ScriptMethod"), &TMethodItem::ScriptMethod, &TMethodItem::SetScriptMethod)
            .Type(QStringLiteral("TScriptMethod"))
            .String(QStringLiteral("Parameters"), &TMethodItem::Parameters, &TMethodItem::SetParameters)
            .Build();
    return info;
}

TMethodItem::~TMethodItem() = default;

TMethods* TMethodItem::Bindings() const
{
    // Null when the item is in no collection or the collection's owner is not a TMethods;
    // SetComponent then requests no notification.
    return Collection() ? dynamic_cast<TMethods*>(Collection()->GetOwner()) : nullptr;
}

void TMethodItem::SetComponent(TComponent* value)
{
    FComponent = value;
    // The notification is requested only once the item sits in a TMethods' collection.
    if (value)
        if (TMethods* bindings = Bindings())
            value->FreeNotification(bindings);
}

QString TMethodItem::DisplayName() const
{
    // Plain concatenation: Button1 and OnClick give Button1OnClick; without a component the
    // collection item's default name is used.
    if (FComponent)
        return FComponent->Name() + FEventName;
    return TCollectionItem::DisplayName();
}

// ---- TMethodItems, TMethods -----------------------------------------------------------------

const ClassInfo& TMethodItems::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TMethodItems, TCollection>(QStringLiteral("TMethodItems")).BuildAbstract();
    return info;
}

// TCollection receives TMethodItem's class info, which the static_cast in TMethodItems::Add relies
// on.
TMethodItems::TMethodItems(TMethods* owner) : TCollection(TMethodItem::StaticClassInfo(), owner) {}

const ClassInfo& TMethods::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TMethods, TComponent>(QStringLiteral("TMethods"))
                                      .Object(QStringLiteral("Events"), &TMethods::Events, &TMethods::SetEvents,
                                              TMethodItems::StaticClassInfo())
                                      .Build();
    return info;
}

TMethods::TMethods(TComponent* owner) : TComponent(owner), FEvents(new TMethodItems(this))
{
    FEvents->SetPropName(QStringLiteral("Events"));
}

TMethods::~TMethods()
{
    Destroying();
    delete FEvents;
}

TMethods& TMethods::Instance()
{
    static const bool registered = [] {
        // The lambda runs once, on the first call, so the class is registered before the static
        // instance below is constructed.
        RegisterClass(TMethods::StaticClassInfo());
        return true;
    }();
    (void)registered;
    static TMethods instance;
    return instance;
}

void TMethods::SetEvents(TMethodItems* value)
{
    // Assigning the collection to itself is skipped, but the loop below still runs over all items.
    if (value != FEvents)
        FEvents->Assign(value);
    // Copied bindings need their components' notifications too.
    for (int i = 0; i < FEvents->Count(); ++i)
        if (TComponent* c = FEvents->Items(i)->Component())
            c->FreeNotification(this);
}

TMethodItem* TMethods::FindBinding(const TComponent* component, const QString& eventName) const
{
    for (int i = 0; i < FEvents->Count(); ++i) {
        TMethodItem* item = FEvents->Items(i);
        // Matches the exact component pointer and the event name in any case: onclick matches
        // OnClick.
        if (item->Component() == component && item->EventName().compare(eventName, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

bool TMethods::DeleteBinding(const TComponent* component, const QString& eventName, bool fromLast)
{
    const int count = FEvents->Count();
    for (int n = 0; n < count; ++n) {
        // With fromLast, n = 0 gives index count - 1, so the scan runs from the end; either way
        // only one match is deleted.
        const int i = fromLast ? count - 1 - n : n;
        TMethodItem* item = FEvents->Items(i);
        if (item->Component() == component && item->EventName().compare(eventName, Qt::CaseInsensitive) == 0) {
            FEvents->Delete(i);
            return true;
        }
    }
    return false;
}

void TMethods::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The base notification runs first; only removals of a non-null component delete bindings.
    if (operation != opRemove || !component)
        return;
    // Runs backwards so that deleting at i does not shift items still to be checked.
    for (int i = FEvents->Count() - 1; i >= 0; --i)
        if (FEvents->Items(i)->Component() == component)
            FEvents->Delete(i);
}

// ---- TMethodProperty ----------------------------------------------------------------------

QString MethodParametersText(const TEventTypeInfo* eventType)
{
    if (!eventType)
        return QString();
    QString text;
    for (const TEventParam& p : eventType->Params)
        text += p.Name + QStringLiteral(": ") + p.TypeName + u';';
    // Drops the trailing ';': two parameters give "Sender: TObject;Key: Char"; with none the empty
    // text stays empty.
    text.chop(1);
    return text;
}

TPropertyAttributes TMethodProperty::GetAttributes() const
{
    return Attrs({paValueList, paSortList, paRevertable});
}

TComponent* TMethodProperty::EditedComponent() const
{
    return dynamic_cast<TComponent*>(GetComponent(0));
}

const TEventTypeInfo* TMethodProperty::EventType() const
{
    return FindEventType(GetPropInfo()->TypeName);
}

QString TMethodProperty::GetValue() const
{
    // Only the first edited component's first binding is read; with none the value is empty.
    const TMethodItem* binding = TMethods::Instance().FindBinding(EditedComponent(), GetName());
    return binding ? binding->ScriptMethod() : QString();
}

void TMethodProperty::GetValues(const TGetStrProc& proc) const
{
    if (Designer())
        Designer()->GetMethods(EventType(), proc);
}

void TMethodProperty::SetValue(const QString& value)
{
    IPropEditorDesigner* designer = Designer();
    if (!designer)
        return;
    TComponent* component = EditedComponent();
    if (!component)
        RaiseInvalidPropertyValue();
    TMethods& methods = TMethods::Instance();
    if (value.isEmpty()) {
        // Clearing removes just the last binding of this event and marks the design modified only
        // when there was one.
        if (methods.DeleteBinding(component, GetName(), true))
            Modified();
        return;
    }
    // The first earlier binding is dropped, so the new one takes its place at the end of the
    // collection.
    methods.DeleteBinding(component, GetName());
    // Checked before the binding is added; only a method the designer does not know yet is created
    // and shown.
    const bool isNew = !designer->MethodExists(value);
    // Added to the collection before SetComponent, so the item finds its TMethods and registers
    // the component.
    TMethodItem* binding = methods.Events()->Add();
    binding->SetComponent(component);
    binding->SetEventName(GetName());
    binding->SetScriptMethod(value);
    binding->SetParameters(MethodParametersText(EventType()));
    if (isNew) {
        designer->CreateMethod(value, EventType());
        designer->ShowMethod(value);
    }
    Modified();
}

void TMethodProperty::Edit()
{
    IPropEditorDesigner* designer = Designer();
    if (!designer)
        return;
    QString value = GetValue();
    if (value.isEmpty()) {
        // Builds a default name from the name path with dots and brackets removed and a leading On
        // cut from the event: a path Form1.Button1 and event OnClick give Form1Button1Click.
        QString path = GetComponent(0)->GetNamePath();
        path.remove(u'.').remove(u'[').remove(u']');
        QString event = GetName();
        if (event.startsWith(QLatin1String("On"), Qt::CaseInsensitive))
            event = event.mid(2);
        SetValue(path + event);
        // Read back from the bindings, so the designer is shown the name that was actually bound.
        value = GetValue();
    }
    if (!value.isEmpty())
        designer->ShowMethod(value);
}
