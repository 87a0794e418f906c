/*
 * Reads a parsed component text (an ObjectNode tree of properties and child objects) into a live
 * root with ReadRootComponent, or into one new component with ReadComponent. Each entry point
 * resets per-read state, indexes the root's components by lower-cased name, and walks the tree:
 * ReadObject reads properties and then children, ReadChild finds or creates each child, and
 * ReadProperty follows dotted paths to ReadPropValue, ReadClassProperty or a defined property.
 * References to components are queued as fixups and resolved once the whole tree is read, and then
 * EndReading and Loaded run on every loaded component. An error goes to Error, and unless Error
 * returns true, Report throws ReadAbort, which unwinds to the entry point, where AbandonRead
 * deletes the created components. Defined properties are read back through the TReader methods,
 * which walk a stack of cursors over the stored value.
 */
#include "platform/streaming/ComponentReader.h"

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/values/CodePage.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using namespace lm::ctext;

namespace {

// Unwinds a failed strict read to ReadRootComponent, which frees what the
// read created and raises the error it carries.
struct ReadAbort
{
    // Held as an exception_ptr so that the error keeps its own type, EClassNotFound or EReadError,
    // when ReadAbort rethrows it at the entry point.
    std::exception_ptr error;
};

// Callers that know no line pass 0 (SetRootName, CallLoaded), and the suffix is then left out.
QString AtLine(int line)
{
    return line > 0 ? QStringLiteral(" at line %1").arg(line) : QString();
}

QString ObjectMessage(const QString& object, int line, const QString& detail)
{
    return QStringLiteral("Error reading %1%2: %3").arg(object, AtLine(line), detail);
}

QString PropertyMessage(const QString& object, const QString& property, int line, const QString& detail)
{
    return QStringLiteral("Error reading %1.%2%3: %4").arg(object, property, AtLine(line), detail);
}

// A platform Exception gives its QString message. Any other std::exception gives what(), decoded
// as UTF-8.
QString MessageOf(const std::exception& e)
{
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}

// Every value check raises this bare message. ReadProperty and ResolveFixups add the object, the
// property path and the line when they report it.
[[noreturn]] void InvalidValue()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

QString LabelOf(const ObjectNode& node)
{
    return node.name.isEmpty() ? node.className : node.name;
}

// Accepts any numeric kind through AsDouble, and the identifiers INF and NAN in any case. Anything
// else, such as a string, is an invalid value.
double FloatFrom(const Value& v)
{
    if (v.IsNumber())
        return v.AsDouble();
    if (v.kind == ValueKind::Ident) {
        if (v.text.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0)
            return std::numeric_limits<double>::infinity();
        if (v.text.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0)
            return std::numeric_limits<double>::quiet_NaN();
    }
    InvalidValue();
}

// Gives the stream type that NextValue reports to a DefineProperties reader. Integers take the
// narrowest type that fits: 100 is vaInt8, 1000 is vaInt16, 100000 is vaInt32 and 5000000000 is
// vaInt64.
TValueType ValueTypeOf(const Value& v)
{
    switch (v.kind) {
    case ValueKind::Integer:
        if (v.integer >= -128 && v.integer <= 127)
            return TValueType::vaInt8;
        if (v.integer >= -32768 && v.integer <= 32767)
            return TValueType::vaInt16;
        if (v.integer >= std::numeric_limits<int32_t>::min() && v.integer <= std::numeric_limits<int32_t>::max())
            return TValueType::vaInt32;
        return TValueType::vaInt64;
    case ValueKind::Float: return TValueType::vaExtended;
    case ValueKind::Single: return TValueType::vaSingle;
    case ValueKind::Currency: return TValueType::vaCurrency;
    case ValueKind::Date: return TValueType::vaDate;
    // One character outside the ANSI code page makes the string wide. Otherwise the length
    // decides: 255 characters give vaString and 256 give vaLString.
    case ValueKind::String: {
        for (QChar c : v.text)
            if (!IsAnsiEncodable(c))
                return TValueType::vaWString;
        return v.text.size() <= 255 ? TValueType::vaString : TValueType::vaLString;
    }
    case ValueKind::Ident: return TValueType::vaIdent;
    case ValueKind::False: return TValueType::vaFalse;
    case ValueKind::True: return TValueType::vaTrue;
    case ValueKind::Nil: return TValueType::vaNil;
    case ValueKind::Null: return TValueType::vaNull;
    case ValueKind::Set: return TValueType::vaSet;
    case ValueKind::List: return TValueType::vaList;
    case ValueKind::Collection: return TValueType::vaCollection;
    case ValueKind::Binary: return TValueType::vaBinary;
    }
    // Reached only by a kind that the switch does not list.
    return TValueType::vaNull;
}

} // namespace

// A component reference waiting until the whole root is read. It keeps the context for its error
// message and a copy of the enclosing collection items, so that ReadCollection can drop it before
// those items are cleared.
struct TComponentTextReader::Fixup
{
    TObject* instance;
    const PropInfo* prop;
    QString reference;
    QString objectName;
    QString propPath;
    int line;
    std::vector<const TCollectionItem*> items;   // collection items the instance lies in
};

TComponentTextReader::TComponentTextReader() = default;
TComponentTextReader::~TComponentTextReader() = default;

// Returning true lets the read skip the failed object or property and go on. This one returns
// false, so every report aborts the read.
bool TComponentTextReader::Error(const QString&)
{
    return false;
}

// ReadAbort does not derive from std::exception, so the catch(const std::exception&) handlers in
// ReadChild and elsewhere let it pass untouched up to the entry point.
void TComponentTextReader::Report(const QString& message, bool classNotFound)
{
    if (Error(message))
        return;
    if (classNotFound)
        throw ReadAbort{std::make_exception_ptr(EClassNotFound(message))};
    throw ReadAbort{std::make_exception_ptr(EReadError(message))};
}

// Runs at the start and end of each read and from AbandonRead. FRoot and FCreateOnly are not
// touched here.
void TComponentTextReader::Reset()
{
    FLoaded.clear();
    FCreated.clear();
    FFixups.clear();
    FItemStack.clear();
    FCursors.clear();
    FDefinedValue = nullptr;
    FDefinedFound = false;
    FByName.clear();
    FNamedAtLine.clear();
}

// ---- objects ------------------------------------------------------------------------

TComponent* TComponentTextReader::FindOwned(const QString& name) const
{
    // The index, built when the read starts and kept up as components are
    // created, spares a scan of the root's components per object and per
    // reference. An entry whose component was renamed meanwhile falls back
    // to the scan.
    TComponent* c = FByName.value(name.toLower(), nullptr);
    // A name absent from the index counts as not owned, without a scan.
    if (!c)
        return nullptr;
    // An index entry is trusted only while the component is still owned by the root and still has
    // that name, compared case-insensitively. Otherwise the root's own search decides.
    if (c->Owner() == FRoot && c->Name().compare(name, Qt::CaseInsensitive) == 0)
        return c;
    return FRoot->FindComponent(name);
}

// Unnamed components are skipped. When two names differ only in case, the later one replaces the
// earlier entry.
void TComponentTextReader::IndexOwned()
{
    FByName.clear();
    for (int i = 0; i < FRoot->ComponentCount(); ++i) {
        TComponent* c = FRoot->Components(i);
        if (!c->Name().isEmpty())
            FByName.insert(c->Name().toLower(), c);
    }
}

// Checks the root's class, then indexes, then puts the root first into FLoaded, so it leaves the
// loading state before its children. It then names the root, reads the tree and resolves the
// references.
void TComponentTextReader::ReadRootComponent(TComponent* root, const ObjectNode& node)
{
    Reset();
    FRoot = root;
    // The text's name comes first, then the root's current name, then the class name.
    const QString label = node.name.isEmpty() ? (root->Name().isEmpty() ? node.className : root->Name()) : node.name;
    try {
        // Example: the text "object Form1: TForm" read into a root whose class does not inherit
        // from TForm is reported here.
        if (FCheckRootClass && !root->ClassType().InheritsFrom(node.className))
            Report(ObjectMessage(label, node.line,
                                 QStringLiteral("Cannot read a %1 into a %2").arg(node.className, root->ClassName())));
        IndexOwned();
        root->BeginLoading();
        FLoaded.push_back(root);
        SetRootName(root, node.name);
        ReadObject(root, node, label);
        ResolveFixups();
    } catch (const ReadAbort& abort) {
        AbandonRead();
        std::rethrow_exception(abort.error);
    }
    // Outside the try: an error raised by Loaded is rethrown without undoing the read, so the
    // created components stay.
    CallLoaded();
    Reset();
}

// Reads one node under parent, always creating the components. It returns the component made for
// the node itself, which is the first entry pushed onto FCreated. It returns null when the node
// was skipped after Error tolerated its failure.
TComponent* TComponentTextReader::ReadComponent(TComponent* root, TComponent* parent, const ObjectNode& node)
{
    Reset();
    FRoot = root;
    // In create-only mode ReadChild never reuses an owned component by name, and OnSetName may
    // choose the new name. The flag is cleared on both the normal and the failing path.
    FCreateOnly = true;
    TComponent* component = nullptr;
    try {
        IndexOwned();
        const size_t before = FCreated.size();
        ReadChild(parent, node);
        if (FCreated.size() > before)
            component = FCreated[before];
        ResolveFixups();
    } catch (const ReadAbort& abort) {
        FCreateOnly = false;
        AbandonRead();
        std::rethrow_exception(abort.error);
    }
    FCreateOnly = false;
    CallLoaded();
    Reset();
    return component;
}

// Three checks, in this order: the class must be registered, must descend from TComponent, and
// must pass FClassFilter when one is set.
const ClassInfo& TComponentTextReader::CreatableClass(const ObjectNode& node) const
{
    const ClassInfo* info = GetClass(node.className);
    if (!info)
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(node.className));
    if (!info->InheritsFrom(TComponent::StaticClassInfo()))
        throw EReadError(QStringLiteral("Class %1 is not a component class").arg(node.className));
    if (FClassFilter && !FClassFilter(*info))
        throw EReadError(QStringLiteral("Class %1 cannot be inserted here").arg(node.className));
    return *info;
}

// Checks the classes of the whole subtree without creating anything. Errors are thrown directly,
// not through Report, and carry the object's label and line.
void TComponentTextReader::CheckClasses(const ObjectNode& node) const
{
    try {
        CreatableClass(node);
    } catch (const EClassNotFound& e) {
        throw EClassNotFound(ObjectMessage(LabelOf(node), node.line, e.Message()));
    } catch (const Exception& e) {
        throw EReadError(ObjectMessage(LabelOf(node), node.line, e.Message()));
    }
    for (const ObjectNode& child : node.children)
        CheckClasses(child);
}

void TComponentTextReader::SetRootName(TComponent* root, const QString& name)
{
    // A designed root keeps its name. Otherwise the root takes the text's
    // name, made unique among its owner's components as the platform does.
    if (name.isEmpty() || root->HasState(csDesigning) || root->Name() == name)
        return;
    // Example: when the owner already has Form1, the root tries Form1_1, then Form1_2, and stops
    // at the first name that is free or that the root itself holds.
    try {
        QString unique = name;
        if (TComponent* owner = root->Owner()) {
            TComponent* other = owner->FindComponent(unique);
            for (int i = 1; other && other != root; ++i) {
                unique = name + u'_' + QString::number(i);
                other = owner->FindComponent(unique);
            }
        }
        root->SetName(unique);
    } catch (const std::exception& e) {
        // A failure from SetName is reported with no line.
        Report(ObjectMessage(name, 0, MessageOf(e)));
    }
}

// Properties are read before children. At the object level the context path is empty.
void TComponentTextReader::ReadObject(TComponent* component, const ObjectNode& node, const QString& label)
{
    const Context ctx{label, QString()};
    for (const Property& p : node.properties)
        ReadProperty(*component, p, ctx);
    for (const ObjectNode& child : node.children)
        ReadChild(component, child);
}

// A named node first looks for a component the root already owns, and reuses it when the class
// fits. Otherwise a component of the node's class is created, owned by FRoot. On failure, a
// component created here is freed and the node is skipped together with its children.
void TComponentTextReader::ReadChild(TComponent* parent, const ObjectNode& node)
{
    const QString label = LabelOf(node);
    TComponent* component = nullptr;
    bool created = false;
    try {
        if (!node.name.isEmpty() && !FCreateOnly)
            component = FindOwned(node.name);
        if (component) {
            // A second object of one name in the text would merge into the
            // first or be skipped, and a save would keep only one: never
            // tolerated, and both are named.
            if (const auto first = FNamedAtLine.constFind(node.name.toLower()); first != FNamedAtLine.cend())
                throw ReadAbort{std::make_exception_ptr(EReadError(ObjectMessage(
                    label, node.line,
                    QStringLiteral("A component named %1 already exists at line %2").arg(node.name).arg(*first))))};
            // The existing component's class must be the node's class or descend from it.
            if (!component->ClassType().InheritsFrom(node.className))
                throw EReadError(QStringLiteral("A component named %1 already exists").arg(node.name));
        } else {
            const ClassInfo* info = &CreatableClass(node);
            TObject* obj = info->Create(FRoot);
            component = ObjectCast<TComponent>(obj);
            // A class whose Create does not yield a TComponent is freed at once and rejected.
            if (!component) {
                delete obj;
                throw EReadError(QStringLiteral("Class %1 is not a component class").arg(node.className));
            }
            created = true;
            component->BeginLoading();
            QString name = node.name;
            // Name is passed by reference, so OnSetName can replace the text's name before it is
            // set.
            if (FCreateOnly && OnSetName)
                OnSetName(component, name);
            if (!name.isEmpty())
                component->SetName(name);
        }
        component->BeginLoading();
        // A component read again lower in its own subtree would make a cycle.
        int steps = 0;
        // Walks up from the new parent. The cap of 100000 steps bounds a parent chain that loops.
        for (TComponent* p = parent; p && ++steps < 100000; p = p->GetParentComponent())
            if (p == component)
                throw EReadError(QStringLiteral("%1 cannot be placed inside itself").arg(node.name));
        component->SetParentComponent(parent);
        if (node.position)
            parent->SetChildOrder(component, *node.position);
    } catch (const std::exception& e) {
        // Components that existed before the read are left alone. The class-not-found flag is
        // passed on so that Report raises the matching exception type.
        if (created)
            delete component;
        Report(ObjectMessage(label, node.line, MessageOf(e)), dynamic_cast<const EClassNotFound*>(&e) != nullptr);
        return;   // skipped together with its children
    }
    // Recorded only after success, so that AbandonRead frees it. It is indexed so that later
    // references and nodes find it.
    if (created) {
        FCreated.push_back(component);
        if (!component->Name().isEmpty())
            FByName.insert(component->Name().toLower(), component);
    }
    FLoaded.push_back(component);
    // Stores the line of the first node with each name, so a second node with that name is
    // rejected and the message can point at both.
    if (!node.name.isEmpty() && !FCreateOnly)
        FNamedAtLine.insert(node.name.toLower(), node.line);
    ReadObject(component, node, label);
    // Its properties may have renamed it.
    if (!component->Name().isEmpty())
        FByName.insert(component->Name().toLower(), component);
}

// ---- properties ---------------------------------------------------------------------

void TComponentTextReader::ReadProperty(TObject& instance, const Property& property, const Context& ctx)
{
    // The property's own line is preferred. Otherwise the line of its value is used.
    const int line = property.line > 0 ? property.line : property.value.line;
    // ctx.path is empty at object level and, for example, "Columns[2]." inside a collection item,
    // which gives "Columns[2].Width".
    const QString propPath = ctx.path + property.name;
    try {
        // Walk the dotted path through nested persistents; a plain name (most
        // of them) is looked up as it is.
        TObject* target = &instance;
        // Example: for "Font.Style", Font must be a class property whose getter returns a
        // TPersistent, and Style is then looked up on that object.
        qsizetype start = 0;
        for (qsizetype dot = property.name.indexOf(u'.'); dot >= 0;
             dot = property.name.indexOf(u'.', start)) {
            const QString part = property.name.mid(start, dot - start);
            const PropInfo* prop = target->ClassType().FindProperty(part);
            TObject* next = prop && prop->Kind == TTypeKind::Class && prop->GetObject
                ? prop->GetObject(*target)
                : nullptr;
            if (!ObjectCast<TPersistent>(next))
                throw EReadError(QStringLiteral("Property %1 does not exist").arg(part));
            target = next;
            start = dot + 1;
        }
        const QString last = start == 0 ? property.name : property.name.mid(start);
        // Published properties are tried first. Other names go to the object's DefineProperties.
        if (const PropInfo* prop = target->ClassType().FindProperty(last))
            ReadPropValue(*target, *prop, property.value, ctx, propPath, line);
        else
            ReadDefinedProperty(*target, last, property.value);
    } catch (const ReadAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The failure may have come in the middle of a defined property, so its cursors and value
        // are dropped before the report.
        FCursors.clear();
        FDefinedValue = nullptr;
        Report(PropertyMessage(ctx.objectName, propPath, line, MessageOf(e)));
    }
}

// Publishes the wanted name and value, and then lets the object call DefineProperty or
// DefineBinaryProperty for each name it defines. A matching call sets FDefinedFound. An object
// that is not a TPersistent never matches.
void TComponentTextReader::ReadDefinedProperty(TObject& instance, const QString& name, const Value& value)
{
    auto* persistent = ObjectCast<TPersistent>(&instance);
    FDefinedName = name;
    FDefinedValue = &value;
    FDefinedFound = false;
    if (persistent)
        persistent->DefineProperties(*this);
    const bool found = FDefinedFound;
    FDefinedValue = nullptr;
    FCursors.clear();
    if (!found)
        throw EReadError(QStringLiteral("Property %1 does not exist").arg(name));
}

// Converts the parsed value to one Variant according to the property's kind, then makes a single
// Set call. Every mismatch between value and kind raises InvalidValue.
void TComponentTextReader::ReadPropValue(TObject& instance, const PropInfo& prop, const Value& value,
                                         const Context& ctx, const QString& propPath, int line)
{
    if (prop.Kind == TTypeKind::Class) {
        ReadClassProperty(instance, prop, value, ctx, propPath, line);
        return;
    }
    if (!prop.Set)
        throw EReadError(QStringLiteral("Property is read-only"));
    Variant v;
    switch (prop.Kind) {
    case TTypeKind::Integer: {
        // Takes an integer, or an identifier that IdentToInt maps for the property's type name.
        int64_t x = 0;
        if (value.kind == ValueKind::Integer)
            x = value.integer;
        else if (value.kind == ValueKind::Ident) {
            const auto ident = IdentToInt(prop.TypeName, value.text);
            if (!ident)
                InvalidValue();
            x = *ident;
        } else
            InvalidValue();
        // Hex texts such as $80000005 stand for the 32-bit pattern.
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<uint32_t>::max())
            InvalidValue();
        // Values from -2^31 to 2^32-1 are accepted and stored as their 32-bit pattern: $80000005
        // (2147483653) becomes -2147483643.
        v = Variant(int(int32_t(uint32_t(x))));
        break;
    }
    case TTypeKind::Int64:
        if (value.kind != ValueKind::Integer)
            InvalidValue();
        v = Variant((long long)value.integer);
        break;
    case TTypeKind::Char:
        // Accepts a one-character string or a code from 0 to 65535.
        if (value.kind == ValueKind::String && value.text.size() == 1)
            v = Variant(int(value.text[0].unicode()));
        else if (value.kind == ValueKind::Integer && value.integer >= 0 && value.integer <= 0xFFFF)
            v = Variant(int(value.integer));
        else
            InvalidValue();
        break;
    case TTypeKind::Enumeration:
        // Boolean enumerations accept only True and False. Other enumerations accept only one of
        // their own names.
        if (prop.EnumType && prop.EnumType->IsBoolean()) {
            if (value.kind != ValueKind::True && value.kind != ValueKind::False)
                InvalidValue();
            v = Variant(value.kind == ValueKind::True);
        } else {
            if (value.kind != ValueKind::Ident || !prop.EnumType)
                InvalidValue();
            const auto x = prop.EnumType->ValueOf(value.text);
            if (!x)
                InvalidValue();
            v = Variant(*x);
        }
        break;
    case TTypeKind::Set: {
        if (value.kind != ValueKind::Set || !prop.EnumType)
            InvalidValue();
        // Bit n stands for the value MinValue+n. Members may be names or in-range decimal numbers.
        // Example: with MinValue 0, [a, c] where c is 2 gives mask 5. An empty set gives 0. A
        // value beyond bit 63 is invalid.
        uint64_t mask = 0;
        for (const QString& name : value.names) {
            std::optional<int> x = prop.EnumType->ValueOf(name);
            if (!x) {
                bool ok = false;
                const int n = name.toInt(&ok);
                if (ok && n >= prop.EnumType->MinValue() && n <= prop.EnumType->MaxValue())
                    x = n;
            }
            const int bit = x ? *x - prop.EnumType->MinValue() : -1;
            if (bit < 0 || bit >= 64)
                InvalidValue();
            mask |= uint64_t(1) << bit;
        }
        v = Variant((long long)mask);
        break;
    }
    case TTypeKind::Float:
        // A Currency literal keeps its scaled integer exactly. Any other number goes through
        // double.
        if (prop.FloatType == TFloatType::Currency)
            v = value.kind == ValueKind::Currency ? Variant(Currency::fromScaled(value.integer))
                                                  : Variant(Currency::fromDouble(FloatFrom(value)));
        else
            v = Variant(FloatFrom(value));
        break;
    case TTypeKind::String:
        // Script-event properties also take a bare identifier, and nil as an empty string.
        if (value.kind == ValueKind::String || (prop.ScriptEvent && value.kind == ValueKind::Ident))
            v = Variant(value.text);
        else if (prop.ScriptEvent && value.kind == ValueKind::Nil)
            v = Variant(QString());
        else
            InvalidValue();
        break;
    case TTypeKind::WString:
        if (value.kind != ValueKind::String)
            InvalidValue();
        v = Variant::fromWideString(value.text);
        break;
    case TTypeKind::Variant:
        v = ValueToVariant(value);
        break;
    case TTypeKind::Method:
        if (value.kind == ValueKind::Ident || value.kind == ValueKind::String)
            v = Variant(value.text);
        else if (value.kind == ValueKind::Nil)
            v = Variant(QString());
        else
            InvalidValue();
        break;
    // Class properties were dispatched at the top. This case only completes the switch, and it
    // skips Set.
    case TTypeKind::Class:
        return;
    }
    prop.Set(instance, v);
    // For a float literal, the stored double is read back and handed, with the literal's Extended
    // value, to NoteExtendedRead.
    if (value.kind == ValueKind::Float)
        if (auto* persistent = ObjectCast<TPersistent>(&instance)) {
            const Variant stored = prop.Get(instance);
            if (stored.isFloat())
                persistent->NoteExtendedRead(prop, stored.toDouble(), value.Extended());
        }
}

// A collection value is read into the collection object that the property already holds. Otherwise
// only properties of a component class accept an identifier or nil, and a setter is required.
void TComponentTextReader::ReadClassProperty(TObject& instance, const PropInfo& prop, const Value& value,
                                             const Context& ctx, const QString& propPath, int line)
{
    if (value.kind == ValueKind::Collection) {
        auto* collection = ObjectCast<TCollection>(prop.GetObject ? prop.GetObject(instance) : nullptr);
        if (!collection)
            InvalidValue();
        ReadCollection(*collection, value, ctx, propPath);
        return;
    }
    const bool isReference = prop.ClassType && prop.ClassType->InheritsFrom(TComponent::StaticClassInfo());
    if (!isReference || (value.kind != ValueKind::Ident && value.kind != ValueKind::Nil))
        InvalidValue();
    if (!prop.SetObject)
        throw EReadError(QStringLiteral("Property is read-only"));
    if (value.kind == ValueKind::Nil) {
        prop.SetObject(instance, nullptr);
        return;
    }
    // Resolved when the whole root is read: the component may come later.
    FFixups.push_back(Fixup{&instance, &prop, value.text, ctx.objectName, propPath, line, FItemStack});
}

void TComponentTextReader::ReadCollection(TCollection& collection, const Value& value, const Context& ctx,
                                          const QString& propPath)
{
    // References waiting in items that are about to go must not outlive them.
    if (collection.Count() > 0 && !FFixups.empty()) {
        // Any fixup whose item stack contains one of the current items is dropped, at any depth of
        // nesting.
        QSet<const TCollectionItem*> old;
        for (int i = 0; i < collection.Count(); ++i)
            old.insert(collection.Items(i));
        std::erase_if(FFixups, [&](const Fixup& f) {
            return std::any_of(f.items.begin(), f.items.end(), [&](const TCollectionItem* item) { return old.contains(item); });
        });
    }

    collection.BeginUpdate();
    // Guard object: EndUpdate runs even when an item's property read throws.
    struct EndUpdate
    {
        TCollection& c;
        ~EndUpdate() { c.EndUpdate(); }
    } endUpdate{collection};
    collection.Clear();
    for (size_t i = 0; i < value.collection.size(); ++i) {
        TCollectionItem* item = collection.Add();
        // Example: property "Columns" and item 0 give the path "Columns[0].".
        const Context itemCtx{ctx.objectName, propPath + QStringLiteral("[%1].").arg(i)};
        // The stack of enclosing items is copied into each fixup made inside this item. It is
        // popped on both the normal and the failing path.
        FItemStack.push_back(item);
        try {
            for (const Property& p : value.collection[i].properties)
                ReadProperty(*item, p, itemCtx);
        } catch (...) {
            FItemStack.pop_back();
            throw;
        }
        FItemStack.pop_back();
    }
}

// ---- references and the end of the read ------------------------------------------------

TComponent* TComponentTextReader::ResolveReference(const QString& ref) const
{
    // Resolves a dotted name one part at a time. Example: "Form2.Button1" finds Form2 through the
    // first-part lookups, then Button1 among Form2's components. Any part that is not found makes
    // the result null.
    const QStringList parts = ref.split(u'.');
    TComponent* current = nullptr;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool isOwner = part.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0;
        TComponent* found = nullptr;
        // The first part is tried, in order, as a component owned by the root, "Owner" or the
        // root's own name, the global lookup hook, and then a component of the root's owner.
        if (i == 0) {
            found = FindOwned(part);
            if (!found && (isOwner || FRoot->Name().compare(part, Qt::CaseInsensitive) == 0))
                found = FRoot;
            if (!found && FindGlobalComponent)
                found = FindGlobalComponent(part);
            // Roots that share the owner (a report's forms) see each other.
            if (!found && FRoot->Owner())
                found = FRoot->Owner()->FindComponent(part);
        } else {
            found = current->FindComponent(part);
            // "Owner" after the first part leaves the current component in place.
            if (!found && isOwner)
                found = current;
        }
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

void TComponentTextReader::ResolveFixups()
{
    // The queue is moved out and then cleared, so FFixups is empty afterwards whatever the
    // moved-from state. Each failure is reported with the object, path and line of its own
    // reference.
    const std::vector<Fixup> fixups = std::move(FFixups);
    FFixups.clear();
    for (const Fixup& f : fixups) {
        try {
            TComponent* target = ResolveReference(f.reference);
            if (!target)
                throw EReadError(QStringLiteral("Component %1 not found").arg(f.reference));
            f.prop->SetObject(*f.instance, target);
        } catch (const ReadAbort&) {
            throw;
        } catch (const std::exception& e) {
            Report(PropertyMessage(f.objectName, f.propPath, f.line, MessageOf(e)));
        }
    }
}

// Iterates a copy of FLoaded. EndReading runs on every component before any Loaded runs. A failing
// Loaded does not stop the others, and the first error that Error does not take is rethrown after
// all of them have run.
void TComponentTextReader::CallLoaded()
{
    const std::vector<TComponent*> loaded = FLoaded;
    for (TComponent* c : loaded)
        c->EndReading();
    std::exception_ptr first;
    for (TComponent* c : loaded) {
        try {
            c->Loaded();
        } catch (const std::exception& e) {
            const QString message = ObjectMessage(c->Name().isEmpty() ? c->ClassName() : c->Name(), 0, MessageOf(e));
            if (!Error(message) && !first)
                first = std::make_exception_ptr(EReadError(message));
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void TComponentTextReader::AbandonRead()
{
    // Free what this read created, newest first; what existed before leaves
    // the loading state.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) {
        // Removed from FLoaded before it is deleted, so the loop below touches only live
        // components.
        std::erase(FLoaded, *it);
        delete *it;
    }
    FCreated.clear();
    for (TComponent* c : FLoaded) {
        c->EndReading();
        try {
            // Exceptions from Loaded are swallowed here, so the read's own error is the one that
            // propagates.
            c->Loaded();
        } catch (...) {
        }
    }
    Reset();
}

// ---- TFiler and TReader for defined properties -----------------------------------------

void TComponentTextReader::DefineProperty(const QString& name, const std::function<void(TReader&)>& readData,
                                          const std::function<void(TWriter&)>&, bool)
{
    // Only the first define that matches the wanted name, compared case-insensitively, acts. Every
    // other call is ignored.
    if (FDefinedFound || !FDefinedValue || name.compare(FDefinedName, Qt::CaseInsensitive) != 0)
        return;
    FDefinedFound = true;
    if (!readData)
        return;
    // One cursor over the single stored value. readData must consume exactly that value and close
    // every list it opens. Example: for (1, 2) it calls ReadListBegin, ReadInteger twice and
    // ReadListEnd.
    FCursors = {Cursor{FDefinedValue, 1, 0}};
    readData(*this);
    if (FCursors.size() != 1 || FCursors.front().index != 1)
        InvalidValue();
}

void TComponentTextReader::DefineBinaryProperty(const QString& name,
                                                const std::function<void(const QByteArray&)>& readData,
                                                const std::function<QByteArray()>&, bool)
{
    if (FDefinedFound || !FDefinedValue || name.compare(FDefinedName, Qt::CaseInsensitive) != 0)
        return;
    FDefinedFound = true;
    // The stored value must be binary. Its bytes are handed to the callback as they are.
    if (FDefinedValue->kind != ValueKind::Binary)
        InvalidValue();
    if (readData)
        readData(FDefinedValue->bytes);
}

// Returns the next item of the innermost open list and advances past it. Reading beyond the end is
// invalid.
const Value& TComponentTextReader::Take()
{
    if (FCursors.empty() || FCursors.back().index >= FCursors.back().count)
        InvalidValue();
    Cursor& c = FCursors.back();
    return c.items[c.index++];
}

// Peeks without advancing. The end of the list reads as vaNull.
TValueType TComponentTextReader::NextValue()
{
    if (EndOfList())
        return TValueType::vaNull;
    const Cursor& c = FCursors.back();
    return ValueTypeOf(c.items[c.index]);
}

bool TComponentTextReader::EndOfList()
{
    return FCursors.empty() || FCursors.back().index >= FCursors.back().count;
}

// The outer cursor has already moved past the list. A new cursor walks its items.
void TComponentTextReader::ReadListBegin()
{
    const Value& v = Take();
    if (v.kind != ValueKind::List)
        InvalidValue();
    FCursors.push_back(Cursor{v.items.data(), v.items.size(), 0});
}

// Refuses to pop the outermost cursor, and requires every item of the list to be consumed.
void TComponentTextReader::ReadListEnd()
{
    if (FCursors.size() <= 1 || !EndOfList())
        InvalidValue();
    FCursors.pop_back();
}

QString TComponentTextReader::ReadString()
{
    const Value& v = Take();
    if (v.kind != ValueKind::String)
        InvalidValue();
    return v.text;
}

// Keyword values come back as their spelling, for example "nil" and "True".
QString TComponentTextReader::ReadIdent()
{
    const Value& v = Take();
    switch (v.kind) {
    case ValueKind::Ident: return v.text;
    case ValueKind::False: return QStringLiteral("False");
    case ValueKind::True: return QStringLiteral("True");
    case ValueKind::Nil: return QStringLiteral("nil");
    case ValueKind::Null: return QStringLiteral("Null");
    default: InvalidValue();
    }
}

int64_t TComponentTextReader::ReadInteger()
{
    const Value& v = Take();
    if (v.kind != ValueKind::Integer)
        InvalidValue();
    return v.integer;
}

// Accepts any number, and also INF and NAN.
double TComponentTextReader::ReadFloat()
{
    return FloatFrom(Take());
}

bool TComponentTextReader::ReadBoolean()
{
    const Value& v = Take();
    if (v.kind != ValueKind::True && v.kind != ValueKind::False)
        InvalidValue();
    return v.kind == ValueKind::True;
}

Variant TComponentTextReader::ReadVariant()
{
    return ValueToVariant(Take());
}

QByteArray TComponentTextReader::ReadBinary()
{
    const Value& v = Take();
    if (v.kind != ValueKind::Binary)
        InvalidValue();
    return v.bytes;
}

// Integers inside the int32 range become int, and others long long: 3000000000 is stored as long
// long. Nil gives an empty Variant and Null a null Variant. Identifiers, sets, lists, collections
// and binary values are invalid.
Variant TComponentTextReader::ValueToVariant(const Value& value)
{
    switch (value.kind) {
    case ValueKind::Integer:
        if (value.integer >= std::numeric_limits<int32_t>::min() && value.integer <= std::numeric_limits<int32_t>::max())
            return Variant(int(value.integer));
        return Variant((long long)value.integer);
    case ValueKind::Float: return Variant(value.number);
    case ValueKind::Single: return Variant::fromFloat(VarType::Single, value.number);
    case ValueKind::Date: return Variant::fromDate(value.number);
    case ValueKind::Currency: return Variant(Currency::fromScaled(value.integer));
    case ValueKind::String: return Variant(value.text);
    case ValueKind::False: return Variant(false);
    case ValueKind::True: return Variant(true);
    case ValueKind::Null: return Variant::null();
    case ValueKind::Nil: return Variant();
    default: InvalidValue();
    }
}
