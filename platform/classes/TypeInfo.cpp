/*
 * Keeps process-wide tables of runtime type metadata: enumeration names and values, integer
 * constants by identifier, ordinal ranges, event signatures and classes, each looked up by name
 * without regard to case. Two function-local singletons hold the tables, each guarded by its own
 * mutex, so that registration and lookup may run on different threads. A ClassInfo builds its full
 * property list lazily: the first Properties or FindProperty call merges the parent's list with
 * its own and indexes it by name. Registering a name again replaces the lookup entry, while the
 * enumeration and class order lists keep only the first registration.
 */
#include "platform/classes/TypeInfo.h"

#include "platform/core/Exceptions.h"
#include "platform/classes/Object.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>

#include <map>

// ---- EnumInfo --------------------------------------------------------------

EnumInfo::EnumInfo(QString typeName, QStringList names, int minValue)
    : FTypeName(std::move(typeName)), FNames(std::move(names)), FMinValue(minValue)
{
    // The value of name i is FMinValue + i, so minValue 1 with names {A, B} maps "b" to 2; names
    // equal without case keep the later value, since insert overwrites.
    for (int i = 0; i < FNames.size(); ++i)
        FIndex.insert(FNames[i].toLower(), FMinValue + i);
}

QString EnumInfo::NameOf(int value) const
{
    // A value outside the range gives an empty string: with minValue 1 and two names, value 3
    // makes i 2 and falls past the end.
    const int i = value - FMinValue;
    return i >= 0 && i < FNames.size() ? FNames[i] : QString();
}

std::optional<int> EnumInfo::ValueOf(const QString& name) const
{
    auto it = FIndex.constFind(name.toLower());
    if (it == FIndex.constEnd())
        return std::nullopt;
    return it.value();
}

const EnumInfo& EnumInfo::Boolean()
{
    // Built once, on the first call, as a function-local static.
    static const EnumInfo info(QStringLiteral("Boolean"), {QStringLiteral("False"), QStringLiteral("True")});
    return info;
}

// ---- registries ------------------------------------------------------------
// Registration happens during start-up; lookups may come from any thread
// (the log and the version check run beside the main thread), so a mutex
// keeps the tables consistent.

namespace {

// The order vectors keep registration order for listing; the hashes and the map answer lookups by
// name.
struct Registries
{
    QMutex mutex;
    std::vector<const EnumInfo*> enumOrder;
    QHash<QString, const EnumInfo*> enums;
    std::map<QString, std::vector<IdentMapEntry>> identMaps;   // lower-case type name
    // The value of each identifier, by its lower-case name and by its name
    // as registered (the first entry of that name without case wins), under
    // the type's lower-case name and its name as registered.
    QHash<QString, QHash<QString, int64_t>> identValues;
    std::vector<const ClassInfo*> classOrder;
    QHash<QString, const ClassInfo*> classes;                  // lower-case name
};

Registries& registries()
{
    static Registries r;
    return r;
}

} // namespace

void RegisterEnumType(const EnumInfo& info)
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    const QString key = info.TypeName().toLower();
    // Only the first registration of a type name enters enumOrder; a later one replaces just the
    // pointer that FindEnumType returns.
    if (!r.enums.contains(key))
        r.enumOrder.push_back(&info);
    r.enums.insert(key, &info);
}

const EnumInfo* FindEnumType(const QString& typeName)
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    return r.enums.value(typeName.toLower(), nullptr);
}

std::vector<const EnumInfo*> RegisteredEnumTypes()
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    return r.enumOrder;
}

void RegisterIntegerConsts(const QString& typeName, std::vector<IdentMapEntry> entries)
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    // The first entry of each lower-case name wins; the second loop then maps each spelling as
    // registered to that same value, so entries {Red=1, RED=2} give "red", "Red" and "RED" all the
    // value 1.
    QHash<QString, int64_t> values;
    for (const IdentMapEntry& e : entries)
        if (const QString lower = e.name.toLower(); !values.contains(lower))
            values.insert(lower, e.value);
    for (const IdentMapEntry& e : entries)
        if (!values.contains(e.name))
            values.insert(e.name, values.value(e.name.toLower()));
    // A type registered again replaces what any spelling of its name held.
    const QString lowerType = typeName.toLower();
    // Keys differ in case only when typeName was not lower-case, so both spellings of an earlier
    // registration are dropped before the new pair is inserted.
    r.identValues.removeIf([&](const auto& it) { return it.key().toLower() == lowerType; });
    r.identValues.insert(lowerType, values);
    r.identValues.insert(typeName, values);
    // The entries are kept in their order for IntToIdent; std::map nodes do not move, so
    // IdentMapOf can hand out a pointer to the vector.
    r.identMaps[typeName.toLower()] = std::move(entries);
}

const std::vector<IdentMapEntry>* IdentMapOf(const QString& typeName)
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    auto it = r.identMaps.find(typeName.toLower());
    return it == r.identMaps.end() ? nullptr : &it->second;
}

QString IntToIdent(const QString& typeName, int64_t value)
{
    if (const auto* map = IdentMapOf(typeName)) {
        // Linear scan: when several names share a value, the earliest registered name is returned.
        for (const auto& e : *map)
            if (e.value == value)
                return e.name;
    }
    return QString();
}

std::optional<int64_t> IdentToInt(const QString& typeName, const QString& ident)
{
    // Texts nearly always spell names as registered: found so, they need no
    // lower-case copies.
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    // The spelling as given is tried first and the lower-case key second, matching the two keys
    // RegisterIntegerConsts stores; identifiers are looked up the same way.
    auto type = r.identValues.constFind(typeName);
    if (type == r.identValues.cend())
        type = r.identValues.constFind(typeName.toLower());
    if (type == r.identValues.cend())
        return std::nullopt;
    auto value = type->constFind(ident);
    if (value == type->cend())
        value = type->constFind(ident.toLower());
    if (value == type->cend())
        return std::nullopt;
    return *value;
}

// ---- ordinal types and event types ---------------------------------------------

namespace {

struct OrdinalAndEventTypes
{
    QMutex mutex;
    QHash<QString, TOrdinalRange> ordinals;   // lower-case name
    std::map<QString, std::unique_ptr<TEventTypeInfo>> events;   // lower-case name

    OrdinalAndEventTypes()
    {
        // Keys are stored lower-case; unsigned 32-bit bounds such as Cardinal fit because ranges
        // are 64-bit.
        const std::pair<const char*, TOrdinalRange> builtIn[] = {
            {"Byte", {0, 255}},
            {"ShortInt", {-128, 127}},
            {"Word", {0, 65535}},
            {"SmallInt", {-32768, 32767}},
            {"Cardinal", {0, 0xFFFFFFFFll}},
            {"LongWord", {0, 0xFFFFFFFFll}},
            {"Integer", {INT32_MIN, INT32_MAX}},
            {"LongInt", {INT32_MIN, INT32_MAX}},
            {"Int64", {INT64_MIN, INT64_MAX}},
            {"Char", {0, 255}},
            {"AnsiChar", {0, 255}},
            {"WideChar", {0, 65535}},
            {"TColor", {INT32_MIN, INT32_MAX}},
            {"TCursor", {-32768, 32767}},
            {"TFontCharset", {0, 255}},
            {"TModalResult", {INT32_MIN, INT32_MAX}},
            {"TTabOrder", {-1, 32767}},
            {"TShortCut", {0, 65535}},
        };
        for (const auto& [name, range] : builtIn)
            ordinals.insert(QString::fromLatin1(name).toLower(), range);
        auto notify = std::make_unique<TEventTypeInfo>();
        notify->Name = QStringLiteral("TNotifyEvent");
        notify->Params = {{QStringLiteral("Sender"), QStringLiteral("TObject"), TParamFlag::None}};
        // TNotifyEvent is present before any registration, with a single Sender parameter of type
        // TObject.
        events[QStringLiteral("tnotifyevent")] = std::move(notify);
    }
};

OrdinalAndEventTypes& ordinalAndEventTypes()
{
    static OrdinalAndEventTypes t;
    return t;
}

} // namespace

void RegisterOrdinalType(const QString& typeName, int64_t minValue, int64_t maxValue)
{
    auto& t = ordinalAndEventTypes();
    QMutexLocker lock(&t.mutex);
    // A later registration replaces the range, including a built-in one such as "byte".
    t.ordinals.insert(typeName.toLower(), TOrdinalRange{minValue, maxValue});
}

std::optional<TOrdinalRange> FindOrdinalType(const QString& typeName)
{
    auto& t = ordinalAndEventTypes();
    QMutexLocker lock(&t.mutex);
    auto it = t.ordinals.constFind(typeName.toLower());
    if (it == t.ordinals.constEnd())
        return std::nullopt;
    return it.value();
}

void RegisterEventType(const TEventTypeInfo& info)
{
    auto& t = ordinalAndEventTypes();
    QMutexLocker lock(&t.mutex);
    // Kept at a stable address: editors hold the pointer FindEventType gave.
    auto& slot = t.events[info.Name.toLower()];
    // An existing entry is overwritten in place, so pointers already handed out see the new
    // contents.
    if (slot)
        *slot = info;
    else
        slot = std::make_unique<TEventTypeInfo>(info);
}

const TEventTypeInfo* FindEventType(const QString& typeName)
{
    auto& t = ordinalAndEventTypes();
    QMutexLocker lock(&t.mutex);
    auto it = t.events.find(typeName.toLower());
    return it == t.events.end() ? nullptr : it->second.get();
}

TOrdinalRange PropInfo::OrdinalRange() const
{
    // Enumerations and sets use their own bounds; otherwise a registered ordinal name wins, then a
    // default by kind, so a property of type "Byte" gives {0, 255}.
    if ((Kind == TTypeKind::Enumeration || Kind == TTypeKind::Set) && EnumType)
        return {EnumType->MinValue(), EnumType->MaxValue()};
    if (auto range = FindOrdinalType(TypeName))
        return *range;
    switch (Kind) {
    case TTypeKind::Int64: return {INT64_MIN, INT64_MAX};
    case TTypeKind::Char: return {0, 255};
    default: return {INT32_MIN, INT32_MAX};
    }
}

// ---- ClassInfo -------------------------------------------------------------

ClassInfo::ClassInfo(QString name, const ClassInfo* parent, ClassFactory factory, std::vector<PropInfo> ownProps)
    : FName(std::move(name)), FParent(parent), FFactory(std::move(factory)), FOwnProps(std::move(ownProps))
{
}

TObject* ClassInfo::Create(TPersistent* owner) const
{
    // A class without a factory is treated as abstract and cannot be instantiated.
    if (!FFactory)
        throw EClassNotFound(QStringLiteral("Cannot create an instance of abstract class %1").arg(FName));
    return FFactory(owner);
}

bool ClassInfo::InheritsFrom(const ClassInfo& other) const
{
    // Walks the parent chain starting at this class, comparing by address.
    for (const ClassInfo* c = this; c; c = c->FParent)
        if (c == &other)
            return true;
    return false;
}

bool ClassInfo::InheritsFrom(const QString& className) const
{
    // Same walk as above, but matching names without regard to case.
    for (const ClassInfo* c = this; c; c = c->FParent)
        if (c->FName.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ClassInfo::Resolve() const
{
    // Built once, on first use; class metadata is immutable afterwards.
    static QRecursiveMutex resolveMutex;
    QMutexLocker<QRecursiveMutex> lock(&resolveMutex);
    // Checked again under the lock, since another thread may have finished resolving while this
    // one waited.
    if (FResolved)
        return;
    std::vector<const PropInfo*> all;
    if (FParent)
        all = FParent->Properties();
    for (const PropInfo& own : FOwnProps) {
        // A property re-declared here takes the inherited slot: parent [Left, Top] with own [Top,
        // Width] gives [Left, Top (own), Width].
        auto same = std::find_if(all.begin(), all.end(), [&](const PropInfo* p) {
            return p->Name.compare(own.Name, Qt::CaseInsensitive) == 0;
        });
        if (same != all.end())
            *same = &own;   // re-declaration keeps the inherited position
        else
            all.push_back(&own);
    }
    for (size_t i = 0; i < all.size(); ++i) {
        // Inherited entries keep their positions, so writing Index into a parent's PropInfo stores
        // the same value the parent already gave it.
        const_cast<PropInfo*>(all[i])->Index = int(i);
        FByName.insert(all[i]->Name.toLower(), all[i]);
        FByExactName.insert(all[i]->Name, all[i]);
    }
    FAll = std::move(all);
    FResolved = true;
}

const std::vector<const PropInfo*>& ClassInfo::Properties() const
{
    // FResolved is read without the lock; Resolve repeats the check once locked.
    if (!FResolved)
        Resolve();
    return FAll;
}

const PropInfo* ClassInfo::FindProperty(const QString& name) const
{
    if (!FResolved)
        Resolve();
    // Texts nearly always spell a name as it is declared: found so, it needs
    // no lower-case copy.
    if (const PropInfo* exact = FByExactName.value(name, nullptr))
        return exact;
    return FByName.value(name.toLower(), nullptr);
}

// ---- class registry ----------------------------------------------------------

void RegisterClass(const ClassInfo& info)
{
    // A class registered by its own name is an alias equal to that name.
    RegisterClassAlias(info, info.Name());
}

void RegisterClassAlias(const ClassInfo& info, const QString& alias)
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    const QString key = alias.toLower();
    // Only the class's own name, on its first registration, enters classOrder; other aliases add
    // lookups alone.
    if (!r.classes.contains(key) && alias == info.Name())
        r.classOrder.push_back(&info);
    r.classes.insert(key, &info);
}

void UnRegisterClass(const ClassInfo& info)
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    // Every alias pointing at this class is removed, not only its own name.
    for (auto it = r.classes.begin(); it != r.classes.end();) {
        if (it.value() == &info)
            it = r.classes.erase(it);
        else
            ++it;
    }
    std::erase(r.classOrder, &info);
}

const ClassInfo* GetClass(const QString& name)
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    return r.classes.value(name.toLower(), nullptr);
}

const ClassInfo& FindClass(const QString& name)
{
    if (const ClassInfo* info = GetClass(name))
        return *info;
    // Unlike GetClass, which returns null, a missing class is an exception here.
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
}

std::vector<const ClassInfo*> RegisteredClasses()
{
    auto& r = registries();
    QMutexLocker lock(&r.mutex);
    return r.classOrder;
}
