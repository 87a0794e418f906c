#pragma once
// IPropEditorDesigner: what property editors ask of the designer whose
// components they edit (the report designer, the form design surface). Every
// call comes from the main thread while an editor works on the designer's
// components.

#include <QString>

#include <functional>

class ClassInfo;
class QWidget;
class TComponent;
class TPersistent;
struct TEventTypeInfo;

using TGetStrProc = std::function<void(const QString&)>;

class IPropEditorDesigner
{
public:
    virtual ~IPropEditorDesigner() = default;

    // A property of a designed object changed.
    virtual void Modified() = 0;
    // Names of the existing script methods of that event type.
    virtual void GetMethods(const TEventTypeInfo* typeData, const TGetStrProc& proc) = 0;
    // Shows the method in the code.
    virtual void ShowMethod(const QString& name) = 0;
    // Makes the component the selection of the design surface.
    virtual void SelectComponent(TComponent* component) = 0;
    // Names of the designed components of that class (or derived from it).
    virtual void GetComponentNames(const ClassInfo& classType, const TGetStrProc& proc) = 0;
    // The list of designed components changed.
    virtual void RefreshComponentList() = 0;
    // Keeps an editor window that a property editor opened; the designer
    // may close it together with itself.
    virtual void AddEditorForm(QWidget* form) = 0;
    // Selects the designed root (form or page).
    virtual void SelectRoot() = 0;
    // Shows the object in the inspector (for objects that are no controls:
    // collection items, menu items).
    virtual void ShowComponent(TPersistent* object) = 0;
    virtual bool MethodExists(const QString& name) = 0;
    virtual void CreateMethod(const QString& name, const TEventTypeInfo* typeData) = 0;
    // The name shown for a component reference.
    virtual QString GetComponentName(TComponent* component) = 0;
    // The designed component of that name, or nullptr.
    virtual TComponent* GetComponent(const QString& name) = 0;
    // A component name not yet used: the base name and a number.
    virtual QString UniqueName(const QString& baseName) = 0;
};
