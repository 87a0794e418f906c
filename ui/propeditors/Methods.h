#pragma once
// Event bindings of designed components: which script procedure handles
// which event of which component (Button1 / OnClick / Button1Click), kept
// in one process-wide TMethods, and the property editor of events that reads
// and writes them through the designer (which creates and shows the
// procedures in the code).

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "ui/propeditors/PropertyEditor.h"

class TMethods;

class TMethodItem : public TCollectionItem
{
    LM_CLASS(TMethodItem)
public:
    explicit TMethodItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    ~TMethodItem() override;

    // The component whose event is bound; setting it asks the component to
    // tell the bindings when it goes.
    TComponent* Component() const { return FComponent; }
    void SetComponent(TComponent* value);
    // The event property's name (OnClick).
    const QString& EventName() const { return FEventName; }
    void SetEventName(const QString& value) { FEventName = value; }
    // The script procedure's name.
    const QString& ScriptMethod() const { return FScriptMethod; }
    void SetScriptMethod(const QString& value) { FScriptMethod = value; }
    // The event's parameters as text: "Sender: TObject".
    const QString& Parameters() const { return FParameters; }
    void SetParameters(const QString& value) { FParameters = value; }

    // The component's name and the event's (Button1OnClick).
    QString DisplayName() const override;

private:
    TComponent* FComponent = nullptr;
    QString FEventName;
    QString FScriptMethod;
    QString FParameters;

    TMethods* Bindings() const;
};

class TMethodItems : public TCollection
{
    LM_CLASS(TMethodItems)
public:
    explicit TMethodItems(TMethods* owner);

    TMethodItem* Add() { return static_cast<TMethodItem*>(TCollection::Add()); }
    TMethodItem* Items(int index) const { return CollectionItem<TMethodItem>(*this, index); }
};

class TMethods : public TComponent
{
    LM_CLASS(TMethods)
public:
    explicit TMethods(TComponent* owner = nullptr);
    ~TMethods() override;

    // The process's bindings (made on first use, freed at exit).
    static TMethods& Instance();

    TMethodItems* Events() const { return FEvents; }
    // Copies the items.
    void SetEvents(TMethodItems* value);

    // The first binding of the component's event (case ignored); nullptr
    // when none.
    TMethodItem* FindBinding(const TComponent* component, const QString& eventName) const;
    // Deletes the first binding of the component's event, or the last one
    // with FromLast; false when there was none.
    bool DeleteBinding(const TComponent* component, const QString& eventName, bool fromLast = false);

    void Notification(TComponent* component, TOperation operation) override;

private:
    TMethodItems* FEvents;
};

// "Sender: TObject" for TNotifyEvent: each parameter's name, ": " and type,
// joined by ";" (var and const are not written).
QString MethodParametersText(const TEventTypeInfo* eventType);

// The editor of event properties: the value is the bound script method.
class TMethodProperty : public TPropertyEditor
{
    LM_PROPERTY_EDITOR(TMethodProperty)
public:
    using TPropertyEditor::TPropertyEditor;
    TPropertyAttributes GetAttributes() const override;
    QString GetValue() const override;
    void GetValues(const TGetStrProc& proc) const override;
    // With a designer: binds the first edited component's event to the
    // named method (created and shown when new), or unbinds it for "".
    void SetValue(const QString& value) override;
    // With a designer: binds a method named after the component and the
    // event (Button1Click) when there is none, then shows it.
    void Edit() override;

private:
    TComponent* EditedComponent() const;
    const TEventTypeInfo* EventType() const;
};
