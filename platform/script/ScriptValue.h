#pragma once
// Run-time storage of the script engine: slots, reference-counted boxes for
// arrays, records and sets, and the static types the compiler resolves.
// Internal to platform/script.

#include "platform/values/Variant.h"

#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <vector>

class TObject;
class TScriptClass;

namespace lm::script {

// ---- reference-counted heap values ------------------------------------------------
// Execution is single-threaded, so the count is a plain integer.
struct HeapObj
{
    int refs = 0;
    virtual ~HeapObj() = default;
};

class Ref
{
public:
    Ref() = default;
    explicit Ref(HeapObj* p) : P(p) { if (P) ++P->refs; }
    Ref(const Ref& o) : P(o.P) { if (P) ++P->refs; }
    Ref(Ref&& o) noexcept : P(o.P) { o.P = nullptr; }
    ~Ref() { release(); }
    Ref& operator=(const Ref& o)
    {
        if (o.P)
            ++o.P->refs;
        release();
        P = o.P;
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept
    {
        if (this != &o) {
            release();
            P = o.P;
            o.P = nullptr;
        }
        return *this;
    }
    HeapObj* get() const { return P; }
    explicit operator bool() const { return P != nullptr; }
    void reset() { release(); P = nullptr; }
    template <typename T>
    T* as() const { return static_cast<T*>(P); }

private:
    HeapObj* P = nullptr;
    void release()
    {
        if (P && --P->refs == 0)
            delete P;
    }
};

struct Slot;
// The number part of a cell; a packed array holds only these.
union Num
{
    int64_t i;
    double d;
    TObject* o;
    Slot* ref;   // var parameters: the caller's cell
};

// One storage cell: a variable, a parameter, an array element, a record field.
// Which member is live follows the static type; a Variant uses VT with the
// payload in N (numbers) or S (text).
struct Slot
{
    Num N{0};
    QString S;
    Ref H;       // arrays, records, sets
    uint16_t VT = 0;

    void Clear()
    {
        N.i = 0;
        if (!S.isNull())
            S = QString();
        if (H)
            H.reset();
        VT = 0;
    }
};

// Array cells come from zeroed memory and a new cell is left as it is:
// all-zero bytes are an empty Slot (a zero number, a null string, no box),
// so a large array costs no pass over its cells before the script fills
// them. Memory a vector reuses after shrinking must be zeroed by whoever
// shrinks it (ResizeArray does).
template <typename T>
struct ZeroedCellAllocator
{
    using value_type = T;
    ZeroedCellAllocator() = default;
    template <typename U>
    ZeroedCellAllocator(const ZeroedCellAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = std::calloc(n, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U, typename... A>
    void construct(U* p, A&&... args) { ::new (static_cast<void*>(p)) U(std::forward<A>(args)...); }
    template <typename U>
    void construct(U*) {}
    bool operator==(const ZeroedCellAllocator&) const { return true; }
};

// The cells of an array or the fields of a record. An array of numbers
// (ordinals, floats) starts packed: one Num per element in Nums, which is
// all such a cell holds, so a loop over it touches a sixth of the memory.
// Code that needs an element's Slot (a var parameter) unpacks the array
// into Items for good; readers and number stores work on either form.
struct ArrayBox : HeapObj
{
    // The flag and the numbers first: on the line the count is on.
    bool Packed = false;
    std::vector<Num, ZeroedCellAllocator<Num>> Nums;      // when Packed
    std::vector<Slot, ZeroedCellAllocator<Slot>> Items;   // unless Packed

    size_t Size() const { return Packed ? Nums.size() : Items.size(); }
    // The number in element k (k in range).
    Num& NumAt(size_t k) { return Packed ? Nums[k] : Items[k].N; }
    // Element k (in range) to read: a packed number is copied into spare.
    const Slot& CellAt(size_t k, Slot& spare) const
    {
        if (!Packed)
            return Items[k];
        spare.N = Nums[k];
        return spare;
    }
    // Slot cells from now on.
    void Unpack()
    {
        if (!Packed)
            return;
        Items.resize(Nums.size());
        for (size_t k = 0; k < Nums.size(); ++k)
            Items[k].N = Nums[k];
        Nums = {};
        Packed = false;
    }
    Slot* Cells()
    {
        Unpack();
        return Items.data();
    }
};

struct SetBox : HeapObj
{
    std::bitset<256> Bits;
};

Variant SlotToVariant(const Slot& s);
void VariantToSlot(const Variant& v, Slot& s);

// ---- static types ------------------------------------------------------------------
enum class TypeKind : uint8_t {
    Void,
    Integer,   // every integer type and subranges of them
    Boolean,
    Char,
    Enum,
    Float,
    String,
    Variant,
    Set,
    StaticArray,
    DynArray,
    OpenArray,   // open array parameters and array of const
    Record,
    Class,
    Nil,
    ClassRef,   // a class name used as a value (TStringList in TStringList.Create)
};

// How a value of a type travels through expressions.
enum class Cat : uint8_t { None, Ord, Flt, Str, Var, Obj, Set, Agg };

enum class FloatKind : uint8_t { Single, Double, Extended, Currency, DateTime };

struct RecordField
{
    QString Name;
    const struct Type* FieldType;
};

struct Type
{
    TypeKind Kind = TypeKind::Void;
    QString Name;
    // Ordinals: range and storage width (bits 8/16/32/64, 0 = no wrap).
    int64_t Lo = 0, Hi = 0;
    int Bits = 0;
    bool Signed = true;
    FloatKind FKind = FloatKind::Double;
    bool Wide = false;                    // WideString
    const Type* Base = nullptr;           // subrange base, set element, array element
    QStringList EnumNames;                // enumerations (values from 0)
    const Type* IndexType = nullptr;      // static arrays
    std::vector<RecordField> Fields;      // records
    TScriptClass* Class = nullptr;     // classes and class references

    Cat C = Cat::None;   // set by Finish() from Kind
    Cat Category() const { return C; }
    void Finish();
    bool IsOrdinal() const { return Kind == TypeKind::Integer || Kind == TypeKind::Boolean || Kind == TypeKind::Char || Kind == TypeKind::Enum; }
    bool IsNumeric() const { return Kind == TypeKind::Integer || Kind == TypeKind::Float; }
    bool IsArray() const { return Kind == TypeKind::StaticArray || Kind == TypeKind::DynArray || Kind == TypeKind::OpenArray; }
    // Static arrays and records are copied on assignment.
    bool IsValueAggregate() const { return Kind == TypeKind::StaticArray || Kind == TypeKind::Record; }
    int64_t Length() const { return Hi - Lo + 1; }   // static arrays
    int FieldIndex(const QString& name) const;
    // The 64-bit value stored for an ordinal of this type (wraps like the
    // platform's integer types).
    int64_t Wrap(int64_t v) const
    {
        switch (Bits) {
        case 32: return Signed ? int64_t(int32_t(uint32_t(v))) : int64_t(uint32_t(v));
        case 8: return Signed ? int64_t(int8_t(uint8_t(v))) : int64_t(uint8_t(v));
        case 16: return Signed ? int64_t(int16_t(uint16_t(v))) : int64_t(uint16_t(v));
        case 1: return v != 0;   // Boolean
        default: return v;
        }
    }
};

// Whether arrays of this element type are made packed (numbers).
inline bool PacksElements(const Type* elem)
{
    return elem && (elem->Category() == Cat::Ord || elem->Category() == Cat::Flt);
}

// A fresh value of a type in a cell (empty string, zeroed aggregates).
void InitSlot(const Type* t, Slot& s);
// Deep copy of a value-aggregate (static arrays, records) for assignment.
Ref CloneAggregate(const Type* t, const Ref& r);
// Text of a value for the debugger ("5", "'abc'", "True", "[a, b]"...).
QString SlotToDebugText(const Type* t, const Slot& s);

} // namespace lm::script
