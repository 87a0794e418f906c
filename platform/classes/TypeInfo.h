#pragma once
// Run-time type information of published properties: one metadata source for
// component text, the object inspector and the script engine.
//
// Each class that publishes properties describes them once with ClassBuilder
// (see the bottom of this file). Properties are listed in declaration order,
// inherited ones first; a class may re-declare an inherited property (to
// change its default, say), which keeps the inherited position.

#include "platform/values/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class ClassInfo;

// The collection passed as owner to an item factory (defined with TCollection).
TCollection* CollectionFromOwner(TPersistent* owner);
// The component passed as owner to a component factory (defined with
// TComponent; a cast here would need the complete class, which clang checks
// even in the branch a class does not take).
TComponent* ComponentFromOwner(TPersistent* owner);

enum class TTypeKind {
    Integer,       // 32-bit and smaller integers, TColor, TCursor...
    Int64,
    Char,          // stored as its code
    Enumeration,   // Boolean included
    Set,           // bit mask over an enumeration
    Float,
    String,        // 8-bit text
    WString,       // wide text
    Variant,
    Class,         // nested persistent, string list, collection, or component reference
    Method,        // event: the name of the script procedure it calls
};

enum class TFloatType { Single, Double, Extended, Comp, Currency };

// An enumeration type: the member names in value order from MinValue.
class EnumInfo
{
public:
    EnumInfo(QString typeName, QStringList names, int minValue = 0);

    const QString& TypeName() const { return FTypeName; }
    const QStringList& Names() const { return FNames; }
    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMinValue + int(FNames.size()) - 1; }
    bool IsBoolean() const { return FTypeName.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0; }
    // Member name of a value; empty when out of range.
    QString NameOf(int value) const;
    // Value of a member name (case-insensitive); nullopt when unknown.
    std::optional<int> ValueOf(const QString& name) const;

    // The Boolean type (False, True).
    static const EnumInfo& Boolean();

private:
    QString FTypeName;
    QStringList FNames;
    int FMinValue;
    QHash<QString, int> FIndex;   // lower-case name -> value
};

// Registered enumerations by type name, so the script engine can declare them.
void RegisterEnumType(const EnumInfo& info);
const EnumInfo* FindEnumType(const QString& typeName);
std::vector<const EnumInfo*> RegisteredEnumTypes();

// Identifier constants of an integer type (clWhite for TColor, ANSI_CHARSET
// for TFontCharset...): component text writes the identifier when a value
// has one and reads either form.
struct IdentMapEntry
{
    int64_t value;
    QString name;
};
void RegisterIntegerConsts(const QString& typeName, std::vector<IdentMapEntry> entries);
// Identifier of a value of that type; empty when none.
QString IntToIdent(const QString& typeName, int64_t value);
// Value of an identifier of that type (case-insensitive).
std::optional<int64_t> IdentToInt(const QString& typeName, const QString& ident);
// All identifiers of a type, in registration order (for the inspector's lists).
const std::vector<IdentMapEntry>* IdentMapOf(const QString& typeName);

// Value ranges of the ordinal types that properties declare: Byte 0..255,
// SmallInt -32768..32767, Cardinal 0..4294967295, TColor as Integer... An
// integer property of a type not registered here has the Integer range.
struct TOrdinalRange
{
    int64_t Min = 0;
    int64_t Max = 0;
    // An unsigned 32-bit type (Cardinal): its values are held in an int and
    // shown without sign.
    bool Unsigned32() const { return Min == 0 && Max == 0xFFFFFFFFll; }
};
void RegisterOrdinalType(const QString& typeName, int64_t minValue, int64_t maxValue);
// nullopt when the type is not registered.
std::optional<TOrdinalRange> FindOrdinalType(const QString& typeName);

// Event types and their parameter lists (TNotifyEvent: Sender: TObject), so
// that a designer can write the head of a handler.
enum class TParamFlag { None, Var, Const, Out };
struct TEventParam
{
    QString Name;
    QString TypeName;
    TParamFlag Flag = TParamFlag::None;
};
struct TEventTypeInfo
{
    QString Name;
    std::vector<TEventParam> Params;
};
void RegisterEventType(const TEventTypeInfo& info);
// nullptr when the type is not registered.
const TEventTypeInfo* FindEventType(const QString& typeName);

// One published property.
class PropInfo
{
public:
    QString Name;
    TTypeKind Kind = TTypeKind::Integer;
    QString TypeName;                        // declared type: "Integer", "TColor", "TBandType"...
    const EnumInfo* EnumType = nullptr;      // Enumeration; element type of a Set
    TFloatType FloatType = TFloatType::Double;
    const ClassInfo* ClassType = nullptr;    // Class: the declared class of the value
    std::optional<int64_t> Default;          // the 'default' of an ordinal or set property
    int Index = 0;                           // declaration position (inherited first)
    // A String naming a script procedure (OnPrint of a band...). Written
    // quoted like any string; the bare identifier that older texts hold is
    // read as well.
    bool ScriptEvent = false;

    // Value access for every kind but Class. Ordinals and sets come as
    // integers, Booleans as Boolean, events as the procedure name.
    std::function<Variant(const TObject&)> Get;
    std::function<void(TObject&, const Variant&)> Set;   // empty: read-only
    // The same access without a Variant for the integer, Boolean and
    // enumeration kinds (empty for the others), for callers that read and
    // write a property very often: scripts in loops. The number is the
    // Variant's as an integer (True is -1), both ways.
    std::function<int64_t(const TObject&)> GetOrdinal;
    std::function<void(TObject&, int64_t)> SetOrdinal;
    // Object access for Class properties.
    std::function<TObject*(const TObject&)> GetObject;
    std::function<void(TObject&, TObject*)> SetObject;   // empty: read-only (nested objects are assigned into)
    // Stored predicate; empty means always stored.
    std::function<bool(const TObject&)> Stored;

    bool IsReadOnly() const { return Kind == TTypeKind::Class ? !SetObject : !Set; }
    bool IsStored(const TObject& obj) const { return !Stored || Stored(obj); }
    // The value range of an ordinal property: its enumeration's for
    // enumerations, its declared type's for integers and characters.
    TOrdinalRange OrdinalRange() const;
    bool IsOrdinal() const
    {
        return Kind == TTypeKind::Integer || Kind == TTypeKind::Int64 || Kind == TTypeKind::Char
            || Kind == TTypeKind::Enumeration || Kind == TTypeKind::Set;
    }
};

// Creates an instance of a class. Components get their owner; collection
// items get their collection (passed as the owner argument's persistent).
using ClassFactory = std::function<TObject*(TPersistent* owner)>;

// Class metadata: name, parent, factory and published properties.
class ClassInfo
{
public:
    ClassInfo(QString name, const ClassInfo* parent, ClassFactory factory, std::vector<PropInfo> ownProps);

    const QString& Name() const { return FName; }
    const ClassInfo* Parent() const { return FParent; }
    bool IsAbstract() const { return !FFactory; }
    // New instance; raises EClassNotFound-style error for abstract classes.
    TObject* Create(TPersistent* owner) const;
    bool InheritsFrom(const ClassInfo& other) const;
    bool InheritsFrom(const QString& className) const;

    // Published properties, inherited first, in declaration order.
    const std::vector<const PropInfo*>& Properties() const;
    // Case-insensitive lookup; nullptr when the class has no such property.
    const PropInfo* FindProperty(const QString& name) const;
    // Properties declared by this class itself (re-declarations included).
    const std::vector<PropInfo>& OwnProperties() const { return FOwnProps; }

private:
    QString FName;
    const ClassInfo* FParent;
    ClassFactory FFactory;
    std::vector<PropInfo> FOwnProps;
    mutable std::vector<const PropInfo*> FAll;
    mutable QHash<QString, const PropInfo*> FByName;        // lower-case name
    mutable QHash<QString, const PropInfo*> FByExactName;   // the name as declared
    mutable bool FResolved = false;
    void Resolve() const;
};

// The class registry: component text creates objects by class name.
void RegisterClass(const ClassInfo& info);
void RegisterClassAlias(const ClassInfo& info, const QString& alias);
void UnRegisterClass(const ClassInfo& info);
// nullptr when the class is not registered.
const ClassInfo* GetClass(const QString& name);
// Raises EClassNotFound "Class <name> not found" when not registered.
const ClassInfo& FindClass(const QString& name);
std::vector<const ClassInfo*> RegisteredClasses();

// ---------------------------------------------------------------------------
// ClassBuilder: describes a class's published properties.
//
//   const ClassInfo& TFont::StaticClassInfo() {
//       static const ClassInfo info = ClassBuilder<TFont, TPersistent>("TFont")
//           .Integer("Charset", &TFont::Charset, &TFont::SetCharset).Type("TFontCharset")
//           .Enumeration("Pitch", &TFont::Pitch, &TFont::SetPitch, PitchInfo(), fpDefault)
//           .Build();
//       return info;
//   }
//
// Getters and setters are member functions or callables taking the object.
// Pass nullptr as the setter of a read-only property.

namespace lm::detail {
template <typename T, typename G>
auto CallGet(const G& g, const TObject& o)
{
    return std::invoke(g, static_cast<const T&>(o));
}
template <typename T, typename S, typename V>
void CallSet(const S& s, TObject& o, V&& v)
{
    std::invoke(s, static_cast<T&>(o), std::forward<V>(v));
}
} // namespace lm::detail

template <typename T, typename Base = void>
class ClassBuilder
{
public:
    explicit ClassBuilder(QString name) : FName(std::move(name)) {}

    // Integer kinds.
    template <typename G, typename S>
    ClassBuilder& Integer(const QString& name, G get, S set, std::optional<int64_t> def = std::nullopt)
    {
        PropInfo p = Make(name, TTypeKind::Integer, QStringLiteral("Integer"));
        p.Default = def;
        p.Get = [get](const TObject& o) { return Variant(int(lm::detail::CallGet<T>(get, o))); };
        p.GetOrdinal = [get](const TObject& o) { return int64_t(int(lm::detail::CallGet<T>(get, o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toInt()); };
            p.SetOrdinal = [set](TObject& o, int64_t v) { lm::detail::CallSet<T>(set, o, int(v)); };
        }
        return Add(std::move(p));
    }
    template <typename G, typename S>
    ClassBuilder& Int64(const QString& name, G get, S set)
    {
        PropInfo p = Make(name, TTypeKind::Int64, QStringLiteral("Int64"));
        p.Get = [get](const TObject& o) { return Variant((long long)(lm::detail::CallGet<T>(get, o))); };
        p.GetOrdinal = [get](const TObject& o) { return int64_t(lm::detail::CallGet<T>(get, o)); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toInt64()); };
            p.SetOrdinal = [set](TObject& o, int64_t v) { lm::detail::CallSet<T>(set, o, v); };
        }
        return Add(std::move(p));
    }
    template <typename G, typename S>
    ClassBuilder& Boolean(const QString& name, G get, S set, std::optional<bool> def = std::nullopt)
    {
        PropInfo p = Make(name, TTypeKind::Enumeration, QStringLiteral("Boolean"));
        p.EnumType = &EnumInfo::Boolean();
        if (def)
            p.Default = *def ? 1 : 0;
        p.Get = [get](const TObject& o) { return Variant(bool(lm::detail::CallGet<T>(get, o))); };
        p.GetOrdinal = [get](const TObject& o) { return bool(lm::detail::CallGet<T>(get, o)) ? int64_t(-1) : 0; };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toBool()); };
            p.SetOrdinal = [set](TObject& o, int64_t v) { lm::detail::CallSet<T>(set, o, v != 0); };
        }
        return Add(std::move(p));
    }
    // An enumeration whose C++ type E converts to and from int.
    template <typename G, typename S>
    ClassBuilder& Enumeration(const QString& name, G get, S set, const EnumInfo& type,
                              std::optional<int> def = std::nullopt)
    {
        PropInfo p = Make(name, TTypeKind::Enumeration, type.TypeName());
        p.EnumType = &type;
        if (def)
            p.Default = *def;
        p.Get = [get](const TObject& o) { return Variant(int(lm::detail::CallGet<T>(get, o))); };
        p.GetOrdinal = [get](const TObject& o) { return int64_t(int(lm::detail::CallGet<T>(get, o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            using E = std::decay_t<decltype(lm::detail::CallGet<T>(get, std::declval<const T&>()))>;
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, static_cast<E>(v.toInt())); };
            p.SetOrdinal = [set](TObject& o, int64_t v) { lm::detail::CallSet<T>(set, o, static_cast<E>(int(v))); };
        }
        return Add(std::move(p));
    }
    // A set over an enumeration; the C++ value is a bit mask (bit n = member n).
    template <typename G, typename S>
    ClassBuilder& SetOf(const QString& name, G get, S set, const EnumInfo& element, const QString& typeName,
                        std::optional<int64_t> def = std::nullopt)
    {
        PropInfo p = Make(name, TTypeKind::Set, typeName);
        p.EnumType = &element;
        p.Default = def;
        p.Get = [get](const TObject& o) { return Variant((long long)(lm::detail::CallGet<T>(get, o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            using M = std::decay_t<decltype(lm::detail::CallGet<T>(get, std::declval<const T&>()))>;
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, static_cast<M>(v.toInt64())); };
        }
        return Add(std::move(p));
    }
    template <typename G, typename S>
    ClassBuilder& Float(const QString& name, G get, S set, TFloatType ft = TFloatType::Double,
                        const QString& typeName = QString())
    {
        PropInfo p = Make(name, TTypeKind::Float, typeName.isEmpty() ? FloatTypeName(ft) : typeName);
        p.FloatType = ft;
        const bool isDate = typeName == QLatin1String("TDateTime") || typeName == QLatin1String("TDate")
            || typeName == QLatin1String("TTime");
        using R = std::decay_t<decltype(lm::detail::CallGet<T>(get, std::declval<const T&>()))>;
        if constexpr (std::is_same_v<R, Currency>) {
            // A Currency value is held exactly, scaled by 10000.
            p.Get = [get](const TObject& o) { return Variant(Currency(lm::detail::CallGet<T>(get, o))); };
            if constexpr (!std::is_null_pointer_v<S>)
                p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toCurrency()); };
        } else if (ft == TFloatType::Currency) {
            // A double declared as Currency: rounded to the currency scale.
            p.Get = [get](const TObject& o) {
                return Variant(Currency::fromDouble(double(lm::detail::CallGet<T>(get, o))));
            };
            if constexpr (!std::is_null_pointer_v<S>)
                p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toDouble()); };
        } else {
            const VarType vt = isDate ? VarType::Date : ft == TFloatType::Single ? VarType::Single : VarType::Double;
            p.Get = [get, vt](const TObject& o) { return Variant::fromFloat(vt, double(lm::detail::CallGet<T>(get, o))); };
            if constexpr (!std::is_null_pointer_v<S>)
                p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toDouble()); };
        }
        return Add(std::move(p));
    }
    template <typename G, typename S>
    ClassBuilder& String(const QString& name, G get, S set)
    {
        return Text(name, get, set, TTypeKind::String, QStringLiteral("String"));
    }
    template <typename G, typename S>
    ClassBuilder& WideString(const QString& name, G get, S set)
    {
        return Text(name, get, set, TTypeKind::WString, QStringLiteral("WideString"));
    }
    template <typename G, typename S>
    ClassBuilder& Char(const QString& name, G get, S set)
    {
        PropInfo p = Make(name, TTypeKind::Char, QStringLiteral("Char"));
        p.Get = [get](const TObject& o) { return Variant(int(QChar(lm::detail::CallGet<T>(get, o)).unicode())); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, QChar(char16_t(v.toInt()))); };
        return Add(std::move(p));
    }
    template <typename G, typename S>
    ClassBuilder& VariantProp(const QString& name, G get, S set)
    {
        PropInfo p = Make(name, TTypeKind::Variant, QStringLiteral("Variant"));
        p.Get = [get](const TObject& o) { return Variant(lm::detail::CallGet<T>(get, o)); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v); };
        return Add(std::move(p));
    }
    // A property of class type: a nested persistent (TFont, TStrings, a
    // collection) or a reference to another component. Without a setter a
    // nested persistent is still filled by reading into the object the getter
    // returns.
    template <typename G, typename S>
    ClassBuilder& Object(const QString& name, G get, S set, const ClassInfo& type)
    {
        PropInfo p = Make(name, TTypeKind::Class, type.Name());
        p.ClassType = &type;
        p.GetObject = [get](const TObject& o) -> TObject* { return lm::detail::CallGet<T>(get, o); };
        if constexpr (!std::is_null_pointer_v<S>) {
            using P = std::decay_t<decltype(lm::detail::CallGet<T>(get, std::declval<const T&>()))>;
            p.SetObject = [set](TObject& o, TObject* v) { lm::detail::CallSet<T>(set, o, dynamic_cast<P>(v)); };
        }
        return Add(std::move(p));
    }
    // A script event of a report object: a String property holding the name
    // of the script procedure to run (see PropInfo::ScriptEvent).
    template <typename G, typename S>
    ClassBuilder& ScriptEvent(const QString& name, G get, S set)
    {
        String(name, get, set);
        FProps.back().ScriptEvent = true;
        return *this;
    }
    // A method event (a platform method pointer): component text stores the
    // handler's name as an identifier.
    template <typename G, typename S>
    ClassBuilder& Event(const QString& name, G get, S set, const QString& typeName = QStringLiteral("TNotifyEvent"))
    {
        PropInfo p = Make(name, TTypeKind::Method, typeName);
        p.Get = [get](const TObject& o) { return Variant(QString(lm::detail::CallGet<T>(get, o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toString()); };
        return Add(std::move(p));
    }

    // Modifiers of the property added last.
    ClassBuilder& Type(const QString& typeName)
    {
        FProps.back().TypeName = typeName;
        return *this;
    }
    ClassBuilder& DefaultValue(int64_t value)
    {
        FProps.back().Default = value;
        return *this;
    }
    ClassBuilder& NoDefault()
    {
        FProps.back().Default.reset();
        return *this;
    }
    template <typename P>
    ClassBuilder& StoredIf(P pred)
    {
        FProps.back().Stored = [pred](const TObject& o) { return bool(std::invoke(pred, static_cast<const T&>(o))); };
        return *this;
    }
    ClassBuilder& NotStored()
    {
        FProps.back().Stored = [](const TObject&) { return false; };
        return *this;
    }

    ClassInfo Build() { return ClassInfo(FName, ParentInfo(), Factory(), std::move(FProps)); }
    // For abstract classes: no factory even when T could be constructed.
    ClassInfo BuildAbstract() { return ClassInfo(FName, ParentInfo(), ClassFactory(), std::move(FProps)); }

private:
    QString FName;
    std::vector<PropInfo> FProps;

    static const ClassInfo* ParentInfo()
    {
        if constexpr (std::is_void_v<Base>)
            return nullptr;
        else
            return &Base::StaticClassInfo();
    }
    static ClassFactory Factory()
    {
        if constexpr (std::is_abstract_v<T>)
            return {};
        else if constexpr (std::is_constructible_v<T, TComponent*>)
            return [](TPersistent* owner) -> TObject* { return new T(ComponentFromOwner(owner)); };
        else if constexpr (std::is_constructible_v<T, TCollection*>)
            return [](TPersistent* owner) -> TObject* { return new T(CollectionFromOwner(owner)); };
        else if constexpr (std::is_default_constructible_v<T>)
            return [](TPersistent*) -> TObject* { return new T(); };
        else
            return {};
    }
    static QString FloatTypeName(TFloatType ft)
    {
        switch (ft) {
        case TFloatType::Single: return QStringLiteral("Single");
        case TFloatType::Extended: return QStringLiteral("Extended");
        case TFloatType::Comp: return QStringLiteral("Comp");
        case TFloatType::Currency: return QStringLiteral("Currency");
        default: return QStringLiteral("Double");
        }
    }
    PropInfo Make(const QString& name, TTypeKind kind, const QString& typeName)
    {
        PropInfo p;
        p.Name = name;
        p.Kind = kind;
        p.TypeName = typeName;
        return p;
    }
    template <typename G, typename S>
    ClassBuilder& Text(const QString& name, G get, S set, TTypeKind kind, const QString& typeName)
    {
        PropInfo p = Make(name, kind, typeName);
        const bool wide = kind == TTypeKind::WString;
        p.Get = [get, wide](const TObject& o) {
            return wide ? Variant::fromWideString(lm::detail::CallGet<T>(get, o))
                        : Variant(QString(lm::detail::CallGet<T>(get, o)));
        };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set](TObject& o, const Variant& v) { lm::detail::CallSet<T>(set, o, v.toString()); };
        return Add(std::move(p));
    }
    ClassBuilder& Add(PropInfo p)
    {
        FProps.push_back(std::move(p));
        return *this;
    }
};

// Declares the class metadata accessors inside a class body.
#define LM_CLASS(Cls)                                                                          \
public:                                                                                        \
    static const ClassInfo& StaticClassInfo();                                                 \
    const ClassInfo& ClassType() const override { return StaticClassInfo(); }                  \
                                                                                               \
private:
