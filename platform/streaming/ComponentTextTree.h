#pragma once
// The parsed tree of one component text: objects with their properties and
// nested objects, and the property values. Both text forms (the text syntax
// and the binary component resource) are converted to and from this tree,
// and the component reader and writer work on it, so every path shares one
// set of checks and limits.

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A text that does not follow the component text syntax.
LM_DECLARE_EXCEPTION(EParserError, EReadError)

namespace lm::ctext {

// Nesting of objects, lists and collections is bounded, so a hostile text
// cannot exhaust the stack; real report files nest fewer than ten levels.
constexpr int kMaxNesting = 100;

enum class ValueKind : uint8_t {
    Integer,     // 64-bit integer
    Float,       // plain floating value (extended in the binary form)
    Single,      // suffix s
    Currency,    // suffix c; held scaled by 10000
    Date,        // suffix d
    String,
    Ident,       // identifier, possibly dotted (component references)
    False,
    True,
    Nil,
    Null,
    Set,         // [a, b]
    List,        // ( ... )
    Collection,  // < item ... end >
    Binary,      // { ... }
};

struct Property;
struct CollectionItem;

struct Value
{
    ValueKind kind = ValueKind::Nil;
    int line = 0;                            // 1-based line in the text; 0 when not from text
    int64_t integer = 0;                     // Integer; Currency scaled by 10000
    double number = 0;                       // Float, Single, Date
    // A Float keeps the platform's extended precision (80-bit long double
    // on x86-64), so that a value read from text or from the binary form is
    // written back with the same digits: Extended() = number + numberRest
    // (the part a double cannot hold; two doubles keep the tree small).
    double numberRest = 0;
    QString text;                            // String, Ident
    QStringList names;                       // Set elements
    std::vector<Value> items;                // List
    std::vector<CollectionItem> collection;  // Collection
    QByteArray bytes;                        // Binary

    static Value MakeInteger(int64_t v);
    static Value MakeFloat(ValueKind floatKind, long double v);   // Float, Single or Date
    long double Extended() const { return (long double)number + numberRest; }
    static Value MakeCurrency(int64_t scaled);
    static Value MakeString(const QString& s);
    static Value MakeIdent(const QString& ident);   // False/True/nil/Null become their kinds
    static Value MakeBoolean(bool v);
    static Value MakeKind(ValueKind kind);
    static Value MakeBinary(const QByteArray& bytes);

    bool IsNumber() const;   // Integer or any float kind
    // The value as a double (Currency unscaled); the caller checked IsNumber().
    double AsDouble() const;
};

struct Property
{
    QString name;   // dotted for nested persistents: Font.Name, Lines.Strings
    Value value;
    int line = 0;
};

struct CollectionItem
{
    std::optional<int64_t> order;   // item [n]
    std::vector<Property> properties;
    int line = 0;
};

enum class ObjectKind : uint8_t { Object, Inherited, Inline };

struct ObjectNode
{
    ObjectKind kind = ObjectKind::Object;
    QString name;        // empty for an unnamed component
    QString className;
    std::optional<int> position;   // object Name: TClass [n]
    std::vector<Property> properties;
    std::vector<ObjectNode> children;
    int line = 0;
};

// Readable name of a value kind, for messages.
QString ValueKindName(ValueKind kind);

} // namespace lm::ctext
