/*
 * Keeps editor registrations newest first in a function-local static, filling it with the standard
 * editors on first access. GetEditorClass scans every entry, narrows to the most specific
 * applicable one, and falls back to a default per type kind. TPropEditorRegistryScope copies the
 * entries and puts them back on destruction. GetComponentProperties builds a name-sorted property
 * list per selected object, screens the first object's properties with trial editors, and
 * intersects the lists. It then creates one editor per property that every object shares.
 */
#include "ui/propeditors/PropEditorRegistry.h"

#include "platform/classes/Object.h"
#include "ui/propeditors/Methods.h"
#include "ui/propeditors/StandardEditors.h"

#include <algorithm>

// ---- TPropType -----------------------------------------------------------------------

TPropType TPropType::Of(const PropInfo& prop)
{
    // The class pointer is kept only for class kinds, so other types compare by kind and name
    // alone.
    return {prop.Kind, prop.TypeName, prop.Kind == TTypeKind::Class ? prop.ClassType : nullptr};
}

TPropType TPropType::OfClass(const ClassInfo& classInfo)
{
    return {TTypeKind::Class, classInfo.Name(), &classInfo};
}

bool TPropType::operator==(const TPropType& other) const
{
    // Names compare case-insensitively; classes compare by pointer identity, not by inheritance.
    return Kind == other.Kind && Class == other.Class && Name.compare(other.Name, Qt::CaseInsensitive) == 0;
}

// ---- the registry ----------------------------------------------------------------------

namespace lm::propeditors {

struct TRegistration
{
    TPropType Type;
    const ClassInfo* ComponentClass = nullptr;
    QString PropertyName;
    TPropertyEditorClass Editor = nullptr;
};

struct TRegistry
{
    // Because GetEditorClass scans from the front and replaces its best entry only on strictly
    // greater specificity, the newest of equally specific entries wins.
    std::vector<TRegistration> Entries;   // newest first
    bool StandardRegistered = false;
};

} // namespace lm::propeditors

using lm::propeditors::TRegistration;
using lm::propeditors::TRegistry;

namespace {

TRegistry& registryState()
{
    static TRegistry registry;
    return registry;
}

// The registrations, with the standard editors made the first time.
std::vector<TRegistration>& registrations()
{
    TRegistry& r = registryState();
    // The flag is set before the call, so any registrations() call made while the standard editors
    // register returns the vector instead of starting the standard registration again.
    if (!r.StandardRegistered) {
        r.StandardRegistered = true;
        RegisterStandardPropertyEditors();
    }
    return r.Entries;
}

bool typeMatches(const TPropType& entry, const TPropType& own)
{
    if (entry == own)
        return true;
    // When either side is a class type, both must be classes with known ClassInfo. An entry for
    // TControl then matches a property typed TButton when TButton inherits from TControl.
    if (entry.Kind == TTypeKind::Class || own.Kind == TTypeKind::Class)
        return entry.Kind == own.Kind && entry.Class && own.Class && own.Class->InheritsFrom(*entry.Class);
    return entry.Kind == own.Kind && entry.Name.compare(own.Name, Qt::CaseInsensitive) == 0;
}

bool applies(const TRegistration& entry, const TPropType& own, const PropInfo& prop, const TObject& component)
{
    // A null ComponentClass or an empty PropertyName acts as a wildcard for that condition.
    return typeMatches(entry.Type, own) && (!entry.ComponentClass || component.InheritsFrom(*entry.ComponentClass))
        && (entry.PropertyName.isEmpty() || entry.PropertyName.compare(prop.Name, Qt::CaseInsensitive) == 0);
}

// Whether an older applicable entry is more specific than the best so far.
bool moreSpecific(const TRegistration& older, const TRegistration& best, const TPropType& own)
{
    // Any single gain is enough to replace the best entry. For example, a best entry without a
    // component class loses to an older one registered for TForm.
    if (!best.ComponentClass && older.ComponentClass)
        return true;
    if (best.PropertyName.isEmpty() && !older.PropertyName.isEmpty())
        return true;
    if (!(best.Type == own) && older.Type == own)
        return true;
    // Both are class types and the older entry's class derives from the best one's, so it names a
    // narrower type.
    if (best.Type.Class && older.Type.Class && best.Type.Class != older.Type.Class
        && older.Type.Class->InheritsFrom(*best.Type.Class))
        return true;
    return best.ComponentClass && older.ComponentClass && best.ComponentClass != older.ComponentClass
        && older.ComponentClass->InheritsFrom(*best.ComponentClass);
}

} // namespace

void RegisterPropertyEditor(const TPropType& propertyType, const ClassInfo* componentClass,
                            const QString& propertyName, TPropertyEditorClass editorClass)
{
    auto& entries = registrations();
    // Inserting at the front is what keeps the newest entry first.
    entries.insert(entries.begin(), TRegistration{propertyType, componentClass, propertyName, editorClass});
}

TPropertyEditorClass DefaultEditorClass(TTypeKind kind)
{
    switch (kind) {
    case TTypeKind::Integer: return EditorClassOf<TIntegerProperty>();
    case TTypeKind::Char: return EditorClassOf<TCharProperty>();
    case TTypeKind::Enumeration: return EditorClassOf<TEnumProperty>();
    case TTypeKind::Float: return EditorClassOf<TFloatProperty>();
    case TTypeKind::String:
    case TTypeKind::WString: return EditorClassOf<TStringProperty>();
    case TTypeKind::Set: return EditorClassOf<TSetProperty>();
    case TTypeKind::Class: return EditorClassOf<TClassProperty>();
    case TTypeKind::Method: return EditorClassOf<TMethodProperty>();
    case TTypeKind::Variant: return EditorClassOf<TPropertyEditor>();
    case TTypeKind::Int64: return EditorClassOf<TInt64Property>();
    }
    // Kinds not handled in the switch yield nullptr, which GetComponentProperties treats as a
    // property that is not shown.
    return nullptr;
}

TPropertyEditorClass GetEditorClass(const PropInfo& prop, const TObject& component)
{
    const TPropType own = TPropType::Of(prop);
    const TRegistration* best = nullptr;
    // Every entry is visited, so an older but more specific entry can still replace a newer
    // general one.
    for (const TRegistration& entry : registrations()) {
        if (!applies(entry, own, prop, component))
            continue;
        if (!best || moreSpecific(entry, *best, own))
            best = &entry;
    }
    return best ? best->Editor : DefaultEditorClass(prop.Kind);
}

struct TPropEditorRegistryScope::TSaved
{
    std::vector<TRegistration> Entries;
};

TPropEditorRegistryScope::TPropEditorRegistryScope() : FSaved(std::make_unique<TSaved>())
{
    // Calling registrations() first adds the standard editors, so the snapshot holds them and the
    // restore keeps them.
    FSaved->Entries = registrations();
}

TPropEditorRegistryScope::~TPropEditorRegistryScope()
{
    // Registrations made during the scope are discarded; StandardRegistered stays true.
    registryState().Entries = std::move(FSaved->Entries);
}

// ---- TPropInfoList -----------------------------------------------------------------------

TPropInfoList::TPropInfoList(const TObject& object, TTypeKinds kinds)
{
    for (const PropInfo* p : object.ClassType().Properties())
        if (kinds & KindBit(p->Kind))
            FList.push_back(p);
    // A stable sort keeps the class's own order among names that differ only in case.
    std::stable_sort(FList.begin(), FList.end(), [](const PropInfo* a, const PropInfo* b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
}

bool TPropInfoList::Contains(const PropInfo& prop) const
{
    const TPropType type = TPropType::Of(prop);
    return std::any_of(FList.begin(), FList.end(), [&](const PropInfo* p) {
        // A match needs the same name and the same full type, including the class pointer for
        // class kinds.
        return p->Name.compare(prop.Name, Qt::CaseInsensitive) == 0 && TPropType::Of(*p) == type;
    });
}

void TPropInfoList::Intersect(const TPropInfoList& other)
{
    std::erase_if(FList, [&](const PropInfo* p) { return !other.Contains(*p); });
}

// ---- GetComponentProperties ----------------------------------------------------------------

namespace {

const PropInfo* samePropertyIn(const TPropInfoList& list, const PropInfo& prop)
{
    const TPropType type = TPropType::Of(prop);
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->Name.compare(prop.Name, Qt::CaseInsensitive) == 0 && TPropType::Of(*list.Items(i)) == type)
            return list.Items(i);
    return nullptr;
}

bool isReadable(const PropInfo& prop)
{
    // Class properties are read through GetObject; every other kind is read through Get.
    return prop.Kind == TTypeKind::Class ? bool(prop.GetObject) : bool(prop.Get);
}

} // namespace

void GetComponentProperties(const TDesignerSelectionList& components, TTypeKinds filter,
                            IPropEditorDesigner* designer, const TGetPropProc& proc)
{
    // An empty selection yields no editors.
    if (components.Count() == 0)
        return;
    TPersistent* first = components.Items(0);
    const int count = components.Count();

    TPropInfoList candidates(*first, filter);
    // Walking backwards lets Delete(i) remove an entry without shifting indices not yet visited.
    for (int i = candidates.Count() - 1; i >= 0; --i) {
        const PropInfo& prop = *candidates.Items(i);
        TPropertyEditorClass editorClass = GetEditorClass(prop, *first);
        bool keep = editorClass != nullptr;
        if (keep) {
            // A throwaway editor with one entry on the first object is enough to ask for
            // attributes and ValueAvailable.
            TPropertyEditorPtr trial = editorClass->Create(designer, 1);
            trial->SetPropEntry(0, first, &prop);
            trial->Initialize();
            // Class properties are kept even when read-only. With two or more objects selected,
            // the editor must also report paMultiSelect.
            keep = isReadable(prop) && (prop.Kind == TTypeKind::Class || !prop.IsReadOnly())
                && (count == 1 || HasAttr(trial->GetAttributes(), paMultiSelect)) && trial->ValueAvailable();
        }
        if (!keep)
            candidates.Delete(i);
    }

    std::vector<TPropInfoList> lists;
    lists.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        lists.emplace_back(*components.Items(i), filter);
    // The first pass cuts candidates to names and types that every object has. The second cuts
    // each other list to the candidates, so samePropertyIn searches only those.
    for (int i = 1; i < count; ++i)
        candidates.Intersect(lists[size_t(i)]);
    for (int i = 1; i < count; ++i)
        lists[size_t(i)].Intersect(candidates);

    for (int c = 0; c < candidates.Count(); ++c) {
        const PropInfo& prop = *candidates.Items(c);
        TPropertyEditorClass editorClass = GetEditorClass(prop, *first);
        TPropertyEditorPtr editor = editorClass->Create(designer, count);
        bool usable = true;
        for (int i = 0; i < count && usable; ++i) {
            TPersistent* component = components.Items(i);
            // The first object uses the candidate itself; each other object supplies its own
            // PropInfo for the same name and type.
            const PropInfo* own = i == 0 ? &prop : samePropertyIn(lists[size_t(i)], prop);
            if (!own) {
                usable = false;
                break;
            }
            // The editor class is recomputed only for objects whose class differs from the first.
            // For example, if a caption editor is registered for TButton and a TButton and a
            // TLabel are selected, the editors differ and the property is dropped.
            if (&component->ClassType() != &first->ClassType() && GetEditorClass(*own, *component) != editorClass)
                usable = false;
            else
                editor->SetPropEntry(i, component, own);
        }
        if (!usable)
            continue;
        // Initialize runs once all entries are set. The editor is moved to proc only when a value
        // is available, otherwise it is destroyed here.
        editor->Initialize();
        if (editor->ValueAvailable())
            proc(std::move(editor));
    }
}
