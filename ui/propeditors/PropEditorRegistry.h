#pragma once
// The registry of property editors and the enumeration of the properties a
// selection of objects has in common.
//
// A registration names a property type, optionally a component class and a
// property name, and the editor class. For a property of an object the most
// specific applicable registration wins (a component class beats none, a
// property name beats none, the property's own type beats an ancestor class,
// a derived class beats its ancestor); among equally specific ones the
// latest registration wins. Without one, the property's type kind decides
// (TIntegerProperty for integers, TEnumProperty for enumerations...).
//
// The standard editors (colours, fonts, shortcuts, collections, string
// lists, menus, events...) are registered before the first registration of
// anyone else, so later registrations by other units win among equals.

#include "ui/propeditors/PropertyEditor.h"

#include <QString>

#include <vector>

class ClassInfo;
class TPersistent;

// A property type: its kind and declared type name, and its class for class
// types. Two properties have the same type when these are equal.
struct TPropType
{
    TTypeKind Kind = TTypeKind::Integer;
    QString Name;
    const ClassInfo* Class = nullptr;

    static TPropType Of(const PropInfo& prop);
    static TPropType Named(TTypeKind kind, const QString& name) { return {kind, name, nullptr}; }
    // A class type: matches properties of that class and of derived classes.
    static TPropType OfClass(const ClassInfo& classInfo);
    bool operator==(const TPropType& other) const;
};

// Registers an editor class (newest first in the registry).
void RegisterPropertyEditor(const TPropType& propertyType, const ClassInfo* componentClass,
                            const QString& propertyName, TPropertyEditorClass editorClass);
// The editor class for this property of this object; nullptr when the
// property is not shown (unknown kinds).
TPropertyEditorClass GetEditorClass(const PropInfo& prop, const TObject& component);
// The editor class of a type kind when no registration applies.
TPropertyEditorClass DefaultEditorClass(TTypeKind kind);

// Keeps the registry's registrations for the life of a scope (tests that
// register editors of their own).
class TPropEditorRegistryScope
{
public:
    TPropEditorRegistryScope();
    ~TPropEditorRegistryScope();
    TPropEditorRegistryScope(const TPropEditorRegistryScope&) = delete;
    TPropEditorRegistryScope& operator=(const TPropEditorRegistryScope&) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
};

// The objects edited together.
class TDesignerSelectionList
{
public:
    int Add(TPersistent* item)
    {
        FItems.push_back(item);
        return int(FItems.size()) - 1;
    }
    int Count() const { return int(FItems.size()); }
    TPersistent* Items(int index) const { return FItems.at(size_t(index)); }

private:
    std::vector<TPersistent*> FItems;
};

// The published properties of one object whose kinds are in a set, sorted
// by name (case ignored).
class TPropInfoList
{
public:
    TPropInfoList(const TObject& object, TTypeKinds kinds);

    int Count() const { return int(FList.size()); }
    const PropInfo* Items(int index) const { return FList.at(size_t(index)); }
    void Delete(int index) { FList.erase(FList.begin() + index); }
    // Removes every entry for which the other list has no entry of the same
    // type and the same name (case ignored).
    void Intersect(const TPropInfoList& other);
    bool Contains(const PropInfo& prop) const;

private:
    std::vector<const PropInfo*> FList;
};

// Calls proc with an editor for every property that applies to all selected
// objects (same name and type, the same editor class, multi-selectable when
// there are several); proc owns the editor.
void GetComponentProperties(const TDesignerSelectionList& components, TTypeKinds filter,
                            IPropEditorDesigner* designer, const TGetPropProc& proc);
