/*
 * Turns a live component, with its stored properties and its children, into the ObjectNode tree.
 * WriteComponent fills a node through WriteProperties and recurses into the children that
 * GetChildren reports. Properties are appended to the vector FProps points to, with FPrefix in
 * front of each name for nested persistents; both are saved and restored around each nested
 * WriteProperties. The same object acts as the writer passed to DefineProperties. DefineProperty
 * opens a stack of sinks, FSinks, that the Write calls append to, and each list opens a nested
 * sink. Values equal to their default, or empty or zero, are left out.
 */
#include "platform/streaming/ComponentWriter.h"

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"

using namespace lm::ctext;

namespace {

bool IsDateType(const QString& typeName)
{
    // These three type names, in any letter case, make a floating property write as a Date value.
    return typeName.compare(QLatin1String("TDateTime"), Qt::CaseInsensitive) == 0
        || typeName.compare(QLatin1String("TDate"), Qt::CaseInsensitive) == 0
        || typeName.compare(QLatin1String("TTime"), Qt::CaseInsensitive) == 0;
}

// What a floating property is written with: the extended value it was read
// with while it still holds what was read, else its double.
long double WrittenExtended(const TObject& instance, const PropInfo& prop, double current)
{
    if (const auto* persistent = ObjectCast<TPersistent>(&instance))
        if (const auto read = persistent->ExtendedRead(prop, current))
            return *read;
    // A non-persistent instance never has a remembered extended value, so its double is widened as
    // it is.
    return current;
}

// An identifier that reads back as itself (not one of the reserved values).
bool IsPlainIdent(const QString& s)
{
    // MakeIdent turns names such as True or nil into their own kinds, so those names would read
    // back as different values. They are quoted instead, and so are names that are not
    // identifiers.
    return IsValidIdent(s) && Value::MakeIdent(s).kind == ValueKind::Ident;
}

} // namespace

TComponentTextWriter::TComponentTextWriter(TComponent* component, TComponent* lookupRoot)
    : FComponent(component), FRoot(lookupRoot ? lookupRoot : component)
{
}

ObjectNode TComponentTextWriter::WriteRoot()
{
    // Reset here because a throw partway through leaves the count raised.
    FDepth = 0;
    return WriteComponent(FComponent);
}

ObjectNode TComponentTextWriter::WriteComponent(TComponent* component)
{
    // WriteComponent and WriteProperties each add a level, so a nested component costs two and a
    // nested persistent property costs one. Roughly 50 nested components reach kMaxNesting.
    if (++FDepth > kMaxNesting)
        throw EWriteError(QStringLiteral("Nesting too deep while writing %1").arg(component->Name()));
    ObjectNode node;
    node.className = component->ClassName();
    node.name = component->Name();
    WriteProperties(*component, QString(), node.properties);
    // Children come after the parent's own properties, in the order GetChildren calls back; FRoot
    // is passed as its root argument.
    component->GetChildren([&](TComponent* child) { node.children.push_back(WriteComponent(child)); }, FRoot);
    --FDepth;
    return node;
}

void TComponentTextWriter::WriteProperties(TObject& instance, const QString& prefix, std::vector<Property>& out)
{
    if (++FDepth > kMaxNesting)
        throw EWriteError(QStringLiteral("Nesting too deep while writing %1").arg(prefix));
    // A nested persistent writes into the same list with a longer prefix, and a collection item
    // writes into its own list. Restoring both afterwards lets the caller go on appending where it
    // was.
    auto* savedProps = FProps;
    const QString savedPrefix = FPrefix;
    FProps = &out;
    FPrefix = prefix;
    for (const PropInfo* prop : instance.ClassType().Properties())
        WriteProperty(instance, *prop);
    // What the object stores beyond its published properties comes last.
    if (auto* persistent = dynamic_cast<TPersistent*>(&instance))
        persistent->DefineProperties(*this);
    FProps = savedProps;
    FPrefix = savedPrefix;
    --FDepth;
}

void TComponentTextWriter::WriteProperty(TObject& instance, const PropInfo& prop)
{
    if (!prop.IsStored(instance))
        return;
    if (prop.Kind == TTypeKind::Class) {
        WriteClassProperty(instance, prop);
        return;
    }
    // A property that cannot be read back is not written.
    if (!prop.Get || !prop.Set)
        return;
    const Variant v = prop.Get(instance);
    // With no declared default, isDefault is false, so such a property is written even when it is
    // zero. Int64 instead treats a missing default as 0.
    const auto isDefault = [&](int64_t x) { return prop.Default && x == *prop.Default; };
    switch (prop.Kind) {
    case TTypeKind::Integer: {
        const int64_t x = v.toInt64();
        if (isDefault(x))
            return;
        // An empty name from IntToIdent means the value has no named constant, and the number is
        // written instead.
        const QString ident = IntToIdent(prop.TypeName, x);
        AddProperty(prop.Name, ident.isEmpty() ? Value::MakeInteger(x) : Value::MakeIdent(ident));
        return;
    }
    case TTypeKind::Int64: {
        const int64_t x = v.toInt64();
        if (x == prop.Default.value_or(0))
            return;
        AddProperty(prop.Name, Value::MakeInteger(x));
        return;
    }
    case TTypeKind::Char: {
        const int64_t x = v.toInt64();
        if (isDefault(x))
            return;
        // The code is cut to 16 bits and written as a one-character string.
        AddProperty(prop.Name, Value::MakeString(QString(QChar(char16_t(x)))));
        return;
    }
    case TTypeKind::Enumeration: {
        const bool boolean = prop.EnumType && prop.EnumType->IsBoolean();
        // A Boolean is normalized to 0 or 1 before it is compared with the default.
        const int64_t x = boolean ? (v.toBool() ? 1 : 0) : v.toInt64();
        if (isDefault(x))
            return;
        if (boolean) {
            AddProperty(prop.Name, Value::MakeBoolean(x != 0));
            return;
        }
        const QString name = prop.EnumType ? prop.EnumType->NameOf(int(x)) : QString();
        // A value NameOf cannot name, or one with no enumeration type, falls back to its number.
        AddProperty(prop.Name, name.isEmpty() ? Value::MakeInteger(x) : Value::MakeIdent(name));
        return;
    }
    case TTypeKind::Set: {
        const int64_t mask = v.toInt64();
        if (isDefault(mask))
            return;
        Value set = Value::MakeKind(ValueKind::Set);
        if (prop.EnumType) {
            const QStringList& names = prop.EnumType->Names();
            // Bit i of the mask selects names[i]; bits past the name list or past bit 63 are
            // dropped. Example: mask 5 with names a, b, c gives [a, c]. Without an EnumType the
            // set is written empty.
            for (int i = 0; i < names.size() && i < 64; ++i)
                if ((uint64_t(mask) >> i) & 1u)
                    set.names.append(names[i]);
        }
        AddProperty(prop.Name, set);
        return;
    }
    case TTypeKind::Float: {
        // Floats ignore prop.Default: only exactly zero is left out, and for Currency that means a
        // scaled value of 0.
        if (prop.FloatType == TFloatType::Currency) {
            const Currency c = v.toCurrency();
            if (c.scaled != 0)
                AddProperty(prop.Name, Value::MakeCurrency(c.scaled));
            return;
        }
        const double d = v.toDouble();
        if (d == 0)
            return;
        // Single takes precedence over the date type names. Only a Float carries the extended
        // value; Single and Date keep just the double.
        const ValueKind kind = prop.FloatType == TFloatType::Single ? ValueKind::Single
            : IsDateType(prop.TypeName)                             ? ValueKind::Date
                                                                    : ValueKind::Float;
        AddProperty(prop.Name, Value::MakeFloat(kind, kind == ValueKind::Float ? WrittenExtended(instance, prop, d) : d));
        return;
    }
    case TTypeKind::String:
    case TTypeKind::WString: {
        const QString s = v.toString();
        if (!s.isEmpty())
            AddProperty(prop.Name, Value::MakeString(s));
        return;
    }
    case TTypeKind::Variant:
        if (!v.isEmpty()) {
            Value value = VariantValue(v);
            // A Variant double is rebuilt from the remembered extended value when there is one;
            // the other kinds stay as VariantValue made them.
            if (value.kind == ValueKind::Float)
                value = Value::MakeFloat(ValueKind::Float, WrittenExtended(instance, prop, v.rawFloat()));
            AddProperty(prop.Name, std::move(value));
        }
        return;
    case TTypeKind::Method: {
        // The name of the procedure; one that is no identifier goes quoted.
        const QString s = v.toString();
        if (!s.isEmpty())
            AddProperty(prop.Name, IsPlainIdent(s) ? Value::MakeIdent(s) : Value::MakeString(s));
        return;
    }
    case TTypeKind::Class:
        return;
    }
}

void TComponentTextWriter::WriteClassProperty(TObject& instance, const PropInfo& prop)
{
    TObject* obj = prop.GetObject ? prop.GetObject(instance) : nullptr;
    // No getter or a null object means nothing is written.
    if (!obj)
        return;
    auto* component = ObjectCast<TComponent>(obj);
    // A named component is referenced by name; an unnamed one belongs to the
    // object that publishes it and is written nested like any persistent.
    if (component && (!component->Name().isEmpty() || component == FRoot)) {
        // A reference that has no setter to be read back into is not written.
        if (!prop.SetObject)
            return;
        const QString ref = ReferenceName(component);
        // ReferenceName gives an empty name for an unnamed component outside the root, and the
        // property is then left out.
        if (!ref.isEmpty())
            AddProperty(prop.Name, Value::MakeIdent(ref));
        return;
    }
    if (auto* collection = ObjectCast<TCollection>(obj)) {
        Value value = Value::MakeKind(ValueKind::Collection);
        // Each item writes its properties into its own list with an empty prefix, in index order,
        // and its order field stays unset.
        value.collection.reserve(size_t(collection->Count()));
        for (int i = 0; i < collection->Count(); ++i) {
            lm::ctext::CollectionItem item;
            WriteProperties(*collection->Items(i), QString(), item.properties);
            value.collection.push_back(std::move(item));
        }
        AddProperty(prop.Name, std::move(value));
        return;
    }
    // Any other persistent writes into the current list, with its name and a dot added to the
    // prefix. Example: property Size of Font becomes Font.Size, and deeper nesting adds more
    // parts.
    WriteProperties(*obj, FPrefix + prop.Name + u'.', *FProps);
}

QString TComponentTextWriter::ReferenceName(const TComponent* component) const
{
    // The checks run in order. An object owned by the root gets its plain name, and the root is
    // written as Owner. An object with a named owner becomes Owner.Name, and any other named one
    // becomes Name.Owner. Example: Button1 owned by Form2, which is not the root, gives
    // Form2.Button1.
    if (component->Owner() == FRoot)
        return component->Name();
    if (component == FRoot)
        return QStringLiteral("Owner");
    if (component->Owner() && !component->Owner()->Name().isEmpty() && !component->Name().isEmpty())
        return component->Owner()->Name() + u'.' + component->Name();
    if (!component->Name().isEmpty())
        return component->Name() + QStringLiteral(".Owner");
    return QString();
}

void TComponentTextWriter::AddProperty(const QString& name, Value value)
{
    Property p;
    // The prefix is applied here, so values written by defined properties get dotted names too.
    p.name = FPrefix + name;
    p.value = std::move(value);
    FProps->push_back(std::move(p));
}

Value TComponentTextWriter::VariantValue(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty:
        return Value::MakeKind(ValueKind::Nil);
    case VarType::Null:
        return Value::MakeKind(ValueKind::Null);
    case VarType::Boolean:
        return Value::MakeBoolean(v.rawBool());
    case VarType::Single:
        return Value::MakeFloat(ValueKind::Single, v.rawFloat());
    case VarType::Double:
        return Value::MakeFloat(ValueKind::Float, v.rawFloat());
    case VarType::Date:
        return Value::MakeFloat(ValueKind::Date, v.rawFloat());
    case VarType::Currency:
        return Value::MakeCurrency(v.rawCurrency().scaled);
    case VarType::String:
    case VarType::OleStr:
        return Value::MakeString(v.rawText());
    default:
        // Other variant types become an Integer when they hold one, and otherwise their string
        // form.
        if (v.isInteger())
            return Value::MakeInteger(v.toInt64());
        return Value::MakeString(v.toString());
    }
}

// ---- defined properties ---------------------------------------------------------

void TComponentTextWriter::DefineProperty(const QString& name, const std::function<void(TReader&)>&,
                                          const std::function<void(TWriter&)>& writeData, bool hasData)
{
    // Nothing is written when the object reports no data or gives no writer; the reader callback
    // is not used here.
    if (!hasData || !writeData)
        return;
    std::vector<Value> top;
    // Emit appends to top until a list pushes a sink for its own items; after a balanced run only
    // top's sink is left.
    FSinks = {&top};
    writeData(*this);
    const bool balanced = FSinks.size() == 1;
    FSinks.clear();
    // An unclosed list, or zero or several top-level values, is an error. Example: WriteListBegin,
    // two WriteString calls and WriteListEnd give one List holding two items.
    if (!balanced || top.size() != 1)
        throw EWriteError(QStringLiteral("Property %1%2 wrote no single value").arg(FPrefix, name));
    AddProperty(name, std::move(top.front()));
}

void TComponentTextWriter::DefineBinaryProperty(const QString& name, const std::function<void(const QByteArray&)>&,
                                                const std::function<QByteArray()>& writeData, bool hasData)
{
    if (!hasData || !writeData)
        return;
    AddProperty(name, Value::MakeBinary(writeData()));
}

void TComponentTextWriter::Emit(Value value)
{
    // FSinks is cleared after each DefineProperty, so Write calls made at any other time land
    // here.
    if (FSinks.empty())
        throw EWriteError(QStringLiteral("Value written outside a defined property"));
    FSinks.back()->push_back(std::move(value));
}

void TComponentTextWriter::WriteListBegin()
{
    Emit(Value::MakeKind(ValueKind::List));
    // The new sink points into the List just appended. It stays valid because the outer vector
    // receives nothing more until WriteListEnd pops this sink.
    FSinks.push_back(&FSinks.back()->back().items);
}

void TComponentTextWriter::WriteListEnd()
{
    // The bottom sink belongs to the property itself and cannot be closed by a list end.
    if (FSinks.size() <= 1)
        throw EWriteError(QStringLiteral("List end without a list"));
    FSinks.pop_back();
}

void TComponentTextWriter::WriteString(const QString& value)
{
    Emit(Value::MakeString(value));
}

void TComponentTextWriter::WriteWideString(const QString& value)
{
    // Wide and plain strings give the same String value.
    Emit(Value::MakeString(value));
}

void TComponentTextWriter::WriteIdent(const QString& ident)
{
    Emit(Value::MakeIdent(ident));
}

void TComponentTextWriter::WriteInteger(int64_t value)
{
    Emit(Value::MakeInteger(value));
}

void TComponentTextWriter::WriteFloat(double value)
{
    // A double widens exactly, so numberRest is 0 for values written this way.
    Emit(Value::MakeFloat(ValueKind::Float, value));
}

void TComponentTextWriter::WriteSingle(float value)
{
    Emit(Value::MakeFloat(ValueKind::Single, value));
}

void TComponentTextWriter::WriteCurrency(Currency value)
{
    Emit(Value::MakeCurrency(value.scaled));
}

void TComponentTextWriter::WriteDate(TDateTime value)
{
    Emit(Value::MakeFloat(ValueKind::Date, value));
}

void TComponentTextWriter::WriteBoolean(bool value)
{
    Emit(Value::MakeBoolean(value));
}

void TComponentTextWriter::WriteVariant(const Variant& value)
{
    Emit(VariantValue(value));
}

void TComponentTextWriter::WriteBinary(const QByteArray& data)
{
    Emit(Value::MakeBinary(data));
}
