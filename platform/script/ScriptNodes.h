#pragma once
// Executable nodes of the compiled tree. Internal to platform/script; built
// by the compiler only.

#include "platform/script/ScriptProgram.h"

#include "platform/values/VariantOps.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <typeinfo>

namespace lm::script {

[[noreturn]] void RangeError();
[[noreturn]] void StringTooLong();
int64_t CheckedLength(int64_t n);   // array lengths within the cell budget
QString CharToString(int64_t code);
void CheckStringLength(qsizetype n);
// Counted against the cell budget; packed when elem is a number type.
ArrayBox* NewArray(size_t n, const Type* elem = nullptr);
void ResizeArray(ArrayBox* box, size_t n);
Ref CopyArray(const ArrayBox* src, const Type* elem);   // a dynamic array copied on resize
Variant TypedToVariant(const Type* t, const Slot& s);
void VariantToTyped(const Type* t, const Variant& v, Slot& s);

// ---- constants -----------------------------------------------------------------------------
template <typename ValueT>
struct ConstOf : Expr
{
    ValueT Val;
    explicit ConstOf(ValueT v) : Val(std::move(v)) {}
    bool IsConst() const override { return true; }
};
struct IntConst : ConstOf<int64_t>
{
    using ConstOf::ConstOf;
    int64_t I(Machine&) override { return Val; }
    double F(Machine&) override { return double(Val); }
};
struct FltConst : ConstOf<double>
{
    using ConstOf::ConstOf;
    double F(Machine&) override { return Val; }
};
struct StrConst : ConstOf<QString>
{
    using ConstOf::ConstOf;
    QString S(Machine&) override { return Val; }
};
struct VarConst : ConstOf<Variant>
{
    using ConstOf::ConstOf;
    Variant V(Machine&) override { return Val; }
};
struct NilConst : Expr
{
    TObject* O(Machine&) override { return nullptr; }
    Variant V(Machine&) override { return Variant(); }
    bool IsConst() const override { return true; }
};
struct RefConst : ConstOf<Ref>
{
    using ConstOf::ConstOf;
    Ref R(Machine&) override { return Val; }
};

// ---- variables ------------------------------------------------------------------------------
// Reads through Addr; subclasses give the cell.
struct CellExpr : Expr
{
    int64_t I(Machine& m) override { return Addr(m)->N.i; }
    double F(Machine& m) override { return Addr(m)->N.d; }
    QString S(Machine& m) override { return Addr(m)->S; }
    Variant V(Machine& m) override { return SlotToVariant(*Addr(m)); }
    TObject* O(Machine& m) override { return Addr(m)->N.o; }
    Ref R(Machine& m) override { return Addr(m)->H; }
    bool IsAddressable() const override { return true; }
};

struct LocalVar final : CellExpr
{
    int Idx;
    explicit LocalVar(int i) : Idx(i) {}
    Slot* Addr(Machine& m) override { return &m.FP->Slots[Idx]; }
    int64_t I(Machine& m) override { return m.FP->Slots[Idx].N.i; }
    double F(Machine& m) override { return m.FP->Slots[Idx].N.d; }
    QString S(Machine& m) override { return m.FP->Slots[Idx].S; }
    TObject* O(Machine& m) override { return m.FP->Slots[Idx].N.o; }
};
struct GlobalVarExpr final : CellExpr
{
    int Idx;
    explicit GlobalVarExpr(int i) : Idx(i) {}
    Slot* Addr(Machine& m) override { return &m.Globals[size_t(Idx)]; }
    int64_t I(Machine& m) override { return m.Globals[size_t(Idx)].N.i; }
    double F(Machine& m) override { return m.Globals[size_t(Idx)].N.d; }
    QString S(Machine& m) override { return m.Globals[size_t(Idx)].S; }
    TObject* O(Machine& m) override { return m.Globals[size_t(Idx)].N.o; }
};
struct OuterVar final : CellExpr
{
    int Up, Idx;
    OuterVar(int up, int i) : Up(up), Idx(i) {}
    Slot* Addr(Machine& m) override
    {
        Frame* f = m.FP;
        for (int k = 0; k < Up; ++k)
            f = f->Outer;
        return &f->Slots[Idx];
    }
};
// A var/out parameter: the cell holds the address of the caller's cell.
struct ByRefVar final : CellExpr
{
    ExprP Holder;   // LocalVar or OuterVar of the parameter
    explicit ByRefVar(ExprP h) : Holder(std::move(h)) {}
    Slot* Addr(Machine& m) override { return Holder->Addr(m)->N.ref; }
};

// An operand read without a virtual call when it is a plain local or
// global cell or a constant (the common case in loops); any other
// expression is asked as usual.
struct FastOperand
{
    enum Kind : uint8_t { Other, Local, Global, Const };
    Kind K = Other;
    int Idx = 0;
    int64_t C = 0;
    double D = 0;
    Expr* E = nullptr;
    // Cat is the category the operand is read in: only cells that hold
    // that category directly are read in place.
    void Bind(Expr* e, Cat cat)
    {
        E = e;
        if (!e || !e->T)
            return;
        if (auto* k = dynamic_cast<IntConst*>(e)) {
            K = Const;
            C = k->Val;
            D = double(k->Val);
        } else if (auto* f = dynamic_cast<FltConst*>(e); f && cat == Cat::Flt) {
            K = Const;
            D = f->Val;
        } else if (e->T->Category() != cat) {
            return;
        } else if (auto* l = dynamic_cast<LocalVar*>(e)) {
            K = Local;
            Idx = l->Idx;
        } else if (auto* g = dynamic_cast<GlobalVarExpr*>(e)) {
            K = Global;
            Idx = g->Idx;
        }
    }
    // Binds an operand that is written or addressed: a constant is never a cell.
    void BindCell(Expr* e, Cat cat)
    {
        Bind(e, cat);
        if (K == Const)
            K = Other;
    }
    Slot* Cell(Machine& m) const { return K == Local ? &m.FP->Slots[Idx] : &m.Globals[size_t(Idx)]; }
    // The number in the cell of an operand bound with BindCell.
    Num* NumAddr(Machine& m) const { return K != Other ? &Cell(m)->N : E->NumAddr(m); }
    [[gnu::always_inline]] int64_t I(Machine& m) const
    {
        switch (K) {
        case Local: return m.FP->Slots[Idx].N.i;
        case Global: return m.Globals[size_t(Idx)].N.i;
        case Const: return C;
        default: return E->I(m);
        }
    }
    [[gnu::always_inline]] double F(Machine& m) const
    {
        switch (K) {
        case Local: return m.FP->Slots[Idx].N.d;
        case Global: return m.Globals[size_t(Idx)].N.d;
        case Const: return D;
        default: return E->F(m);
        }
    }
    // Operands bound in the object category (no constants there).
    [[gnu::always_inline]] TObject* O(Machine& m) const
    {
        switch (K) {
        case Local: return m.FP->Slots[Idx].N.o;
        case Global: return m.Globals[size_t(Idx)].N.o;
        default: return E->O(m);
        }
    }
};

// A cell inside an array or record. Derived gives Read(m, f), which
// applies f to the cell, keeping a temporary array or record alive.
template <typename Derived>
struct InnerCellExpr : CellExpr
{
    template <typename Fn>
    auto Take(Machine& m, Fn f) { return static_cast<Derived*>(this)->Read(m, f); }
    int64_t I(Machine& m) override { return Take(m, [](Slot& s) { return s.N.i; }); }
    double F(Machine& m) override { return Take(m, [](Slot& s) { return s.N.d; }); }
    QString S(Machine& m) override { return Take(m, [](Slot& s) { return s.S; }); }
    Variant V(Machine& m) override { return Take(m, [](Slot& s) { return SlotToVariant(s); }); }
    TObject* O(Machine& m) override { return Take(m, [](Slot& s) { return s.N.o; }); }
    Ref R(Machine& m) override { return Take(m, [](Slot& s) { return s.H; }); }
};

// Element of an array; Lo is the index of the first element. Numbers are
// read and written in place in either form of the array; only Addr, which
// hands out the element's Slot, unpacks a packed one.
struct ArrayElem final : InnerCellExpr<ArrayElem>
{
    ExprP Arr, Index;
    int64_t Lo;
    // The array and the index as operands: an array in a plain variable
    // indexed by a plain variable costs no virtual call.
    FastOperand ArrCell, IndexOp;
    bool ArrAddressable;
    ArrayElem(ExprP a, ExprP i, int64_t lo) : Arr(std::move(a)), Index(std::move(i)), Lo(lo)
    {
        ArrAddressable = Arr->IsAddressable();
        ArrCell.BindCell(Arr.get(), Arr->T ? Arr->T->Category() : Cat::None);
        IndexOp.Bind(Index.get(), Cat::Ord);
    }
    static void CheckIndex(const ArrayBox* box, int64_t k)
    {
        if (!box || k < 0 || k >= int64_t(box->Size())) [[unlikely]]
            RangeError();
    }
    static Slot* Cell(ArrayBox* box, int64_t k)
    {
        CheckIndex(box, k);
        return &box->Cells()[size_t(k)];
    }
    ArrayBox* Box(Machine& m)
    {
        if (ArrCell.K != FastOperand::Other)
            return ArrCell.Cell(m)->H.as<ArrayBox>();
        if (ArrAddressable)
            return Arr->Addr(m)->H.as<ArrayBox>();
        InternalError("element of a temporary array");
    }
    Slot* Addr(Machine& m) override
    {
        const int64_t k = IndexOp.I(m) - Lo;
        return Cell(Box(m), k);
    }
    // The packed form first: the case of loops over arrays of numbers.
    [[gnu::always_inline]] Num* ElemNum(Machine& m)
    {
        const int64_t k = IndexOp.I(m) - Lo;
        ArrayBox* box = Box(m);
        if (box && box->Packed) [[likely]] {
            if (uint64_t(k) >= box->Nums.size()) [[unlikely]]
                RangeError();
            return &box->Nums[size_t(k)];
        }
        CheckIndex(box, k);
        return &box->Items[size_t(k)].N;
    }
    Num* NumAddr(Machine& m) override { return ElemNum(m); }
    bool IsAddressable() const override { return ArrAddressable; }
    template <typename Fn>
    static auto ReadAt(ArrayBox* box, int64_t k, Fn f)
    {
        CheckIndex(box, k);
        if (box->Packed) {
            Slot number;
            number.N = box->Nums[size_t(k)];
            return f(number);
        }
        return f(box->Items[size_t(k)]);
    }
    // Reads from temporaries keep the box alive while reading.
    template <typename Fn>
    auto Read(Machine& m, Fn f)
    {
        if (ArrAddressable) {
            const int64_t k = IndexOp.I(m) - Lo;
            return ReadAt(Box(m), k, f);
        }
        Ref r = Arr->R(m);
        return ReadAt(r.as<ArrayBox>(), IndexOp.I(m) - Lo, f);
    }
    int64_t I(Machine& m) override { return ArrAddressable ? ElemNum(m)->i : Take(m, [](Slot& s) { return s.N.i; }); }
    double F(Machine& m) override { return ArrAddressable ? ElemNum(m)->d : Take(m, [](Slot& s) { return s.N.d; }); }
};

inline ArrayBox* RecordOf(const Ref& r)
{
    if (!r) [[unlikely]]
        InternalError("record without storage");
    return r.as<ArrayBox>();
}

struct FieldExpr final : InnerCellExpr<FieldExpr>
{
    ExprP Rec;
    int Field;
    FieldExpr(ExprP r, int f) : Rec(std::move(r)), Field(f) {}
    Slot* Addr(Machine& m) override
    {
        if (!Rec->IsAddressable())
            InternalError("field of a temporary record");
        return &RecordOf(Rec->Addr(m)->H)->Items[size_t(Field)];
    }
    bool IsAddressable() const override { return Rec->IsAddressable(); }
    template <typename Fn>
    auto Read(Machine& m, Fn f)
    {
        if (Rec->IsAddressable())
            return f(*Addr(m));
        Ref r = Rec->R(m);
        return f(RecordOf(r)->Items[size_t(Field)]);
    }
};

// s[i] of a string: a Char.
struct StrIndex final : Expr
{
    ExprP Str, Index;
    // A string variable indexed by a variable or a constant (S[I] in a
    // scan) is read in its cell, without a copy of the string: reading the
    // index changes nothing.
    FastOperand OS, OI;
    StrIndex(ExprP s, ExprP i) : Str(std::move(s)), Index(std::move(i))
    {
        OS.Bind(Str.get(), Cat::Str);
        OI.Bind(Index.get(), Cat::Ord);
    }
    int64_t I(Machine& m) override
    {
        if (OS.K != FastOperand::Other && OI.K != FastOperand::Other) [[likely]]
            return CharAt(OS.Cell(m)->S, OI.I(m));
        const QString s = Str->S(m);
        return CharAt(s, Index->I(m));
    }
    static int64_t CharAt(const QString& s, int64_t k)
    {
        if (k < 1 || k > s.size())
            RangeError();
        return s.at(qsizetype(k - 1)).unicode();
    }
};

// ---- conversions ----------------------------------------------------------------------------
struct OrdToFlt final : Expr
{
    ExprP A;
    explicit OrdToFlt(ExprP a) : A(std::move(a)) {}
    double F(Machine& m) override { return double(A->I(m)); }
    bool IsConst() const override { return A->IsConst(); }
};
struct CharToStr final : Expr
{
    ExprP A;
    explicit CharToStr(ExprP a) : A(std::move(a)) {}
    QString S(Machine& m) override { return CharToString(A->I(m)); }
    bool IsConst() const override { return A->IsConst(); }
};
// Wraps an ordinal to the range of a narrower type (typecasts).
struct OrdWrap final : Expr
{
    ExprP A;
    explicit OrdWrap(ExprP a) : A(std::move(a)) {}
    int64_t I(Machine& m) override { return T->Wrap(A->I(m)); }
    bool IsConst() const override { return A->IsConst(); }
};
struct ToVariant final : Expr
{
    ExprP A;
    explicit ToVariant(ExprP a) : A(std::move(a)) {}
    Variant V(Machine& m) override;
    bool IsConst() const override { return A->IsConst(); }
};
struct FromVariant final : Expr
{
    ExprP A;
    explicit FromVariant(ExprP a) : A(std::move(a)) {}
    int64_t I(Machine& m) override;
    double F(Machine& m) override { return A->V(m).toDouble(); }
    QString S(Machine& m) override;
    TObject* O(Machine& m) override;
    bool IsConst() const override { return A->IsConst(); }
};


// ---- arithmetic -----------------------------------------------------------------------------
enum class Op : uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge };

inline int64_t WrapBits(int64_t v, bool wide) { return wide ? v : int64_t(int32_t(uint32_t(uint64_t(v)))); }

constexpr bool IsComparison(Op k) { return k >= Op::Eq; }
template <Op K, typename T>
inline bool Compare(const T& a, const T& b)
{
    static_assert(IsComparison(K));
    if constexpr (K == Op::Eq)
        return a == b;
    else if constexpr (K == Op::Ne)
        return a != b;
    else if constexpr (K == Op::Lt)
        return a < b;
    else if constexpr (K == Op::Le)
        return a <= b;
    else if constexpr (K == Op::Gt)
        return a > b;
    else
        return a >= b;
}

template <Op K>
inline int64_t IntOp(int64_t a, int64_t b, bool wide)
{
    const uint64_t ua = uint64_t(a), ub = uint64_t(b);
    if constexpr (K == Op::Add)
        return WrapBits(int64_t(ua + ub), wide);
    else if constexpr (K == Op::Sub)
        return WrapBits(int64_t(ua - ub), wide);
    else if constexpr (K == Op::Mul)
        return WrapBits(int64_t(ua * ub), wide);
    else if constexpr (K == Op::IntDiv) {
        if (b == 0)
            throw EDivByZero(QStringLiteral("Division by zero"));
        if (b == -1)
            return WrapBits(int64_t(0 - ua), wide);
        return WrapBits(a / b, wide);
    } else if constexpr (K == Op::Mod) {
        if (b == 0)
            throw EDivByZero(QStringLiteral("Division by zero"));
        if (b == -1)
            return 0;
        return a % b;
    } else if constexpr (K == Op::And)
        return a & b;
    else if constexpr (K == Op::Or)
        return a | b;
    else if constexpr (K == Op::Xor)
        return a ^ b;
    else if constexpr (K == Op::Shl)
        return WrapBits(int64_t(ua << (b & (wide ? 63 : 31))), wide);
    else if constexpr (K == Op::Shr)
        return wide ? int64_t(ua >> (b & 63)) : int64_t(uint32_t(ua) >> (b & 31));
    else
        return Compare<K>(a, b);
}

template <Op K>
struct IntBin final : Expr
{
    ExprP A, B;
    bool Wide;   // Int64 arithmetic; otherwise 32-bit
    FastOperand OA, OB;
    IntBin(ExprP a, ExprP b, bool wide) : A(std::move(a)), B(std::move(b)), Wide(wide)
    {
        OA.Bind(A.get(), Cat::Ord);
        OB.Bind(B.get(), Cat::Ord);
    }
    int64_t I(Machine& m) override
    {
        const int64_t a = OA.I(m);
        return IntOp<K>(a, OB.I(m), Wide);
    }
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};

// The same with a constant right operand (i + 1, n < 2): one call less.
template <Op K>
struct IntBinC final : Expr
{
    ExprP A;
    int64_t C;
    bool Wide;
    FastOperand OA;
    IntBinC(ExprP a, int64_t c, bool wide) : A(std::move(a)), C(c), Wide(wide) { OA.Bind(A.get(), Cat::Ord); }
    int64_t I(Machine& m) override { return IntOp<K>(OA.I(m), C, Wide); }
    bool IsConst() const override { return A->IsConst(); }
};

// div or mod by a constant power of two (n div 2, i mod 4): a shift and a
// mask instead of a division, rounding toward zero as the division does.
template <Op K>
struct IntPow2 final : Expr
{
    static_assert(K == Op::IntDiv || K == Op::Mod);
    ExprP A;
    int Shift;
    bool Wide;
    FastOperand OA;
    IntPow2(ExprP a, int shift, bool wide) : A(std::move(a)), Shift(shift), Wide(wide) { OA.Bind(A.get(), Cat::Ord); }
    int64_t I(Machine& m) override
    {
        const uint64_t a = uint64_t(OA.I(m));
        const uint64_t mask = (uint64_t(1) << Shift) - 1;
        // A negative dividend is moved up by the mask so that the shift
        // truncates toward zero.
        const uint64_t biased = a + (uint64_t(int64_t(a) >> 63) & mask);
        if constexpr (K == Op::IntDiv)
            return WrapBits(int64_t(biased) >> Shift, Wide);
        else
            return int64_t(a - (biased & ~mask));
    }
    bool IsConst() const override { return A->IsConst(); }
};
// The exponent of a positive power of two; -1 for any other number.
inline int PowerOfTwoShift(int64_t v)
{
    return v > 0 && (v & (v - 1)) == 0 ? std::countr_zero(uint64_t(v)) : -1;
}

// A local variable and a constant (n < 2, i + 1).
template <Op K>
struct IntBinLC final : Expr
{
    int Idx;
    int64_t C;
    bool Wide;
    IntBinLC(int idx, int64_t c, bool wide) : Idx(idx), C(c), Wide(wide) {}
    int64_t I(Machine& m) override { return IntOp<K>(m.FP->Slots[Idx].N.i, C, Wide); }
};

[[noreturn]] void FloatFault(double v);
[[noreturn]] void FloatDivFault(double a);
inline double CheckFloat(double v)
{
    if (std::isfinite(v)) [[likely]]
        return v;
    FloatFault(v);
}
inline double FloatDiv(double a, double b)
{
    if (b == 0) [[unlikely]]
        FloatDivFault(a);
    return CheckFloat(a / b);
}

template <Op K>
struct FltBin final : Expr
{
    ExprP A, B;
    FastOperand OA, OB;
    FltBin(ExprP a, ExprP b) : A(std::move(a)), B(std::move(b))
    {
        OA.Bind(A.get(), Cat::Flt);
        OB.Bind(B.get(), Cat::Flt);
    }
    double F(Machine& m) override
    {
        const double a = OA.F(m), b = OB.F(m);
        if constexpr (K == Op::Add)
            return CheckFloat(a + b);
        else if constexpr (K == Op::Sub)
            return CheckFloat(a - b);
        else if constexpr (K == Op::Mul)
            return CheckFloat(a * b);
        else
            return FloatDiv(a, b);
    }
    int64_t I(Machine& m) override
    {
        if constexpr (IsComparison(K)) {
            const double a = OA.F(m), b = OB.F(m);
            return Compare<K>(a, b);
        } else {
            InternalError("float op");
        }
    }
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};

template <Op K>
struct StrCmp final : Expr
{
    ExprP A, B;
    StrCmp(ExprP a, ExprP b) : A(std::move(a)), B(std::move(b)) {}
    int64_t I(Machine& m) override
    {
        const int c = QString::compare(A->S(m), B->S(m), Qt::CaseSensitive);
        return Compare<K>(c, 0);
    }
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};

// a + b + c ... parses as ((a + b) + c): a chain of them evaluates its parts
// left to right and joins them in one string of the whole length, instead
// of growing the left part once a step.
struct StrConcat final : Expr
{
    ExprP A, B;
    StrConcat* Left;   // A when it is a concatenation too
    StrConcat(ExprP a, ExprP b) : A(std::move(a)), B(std::move(b)), Left(dynamic_cast<StrConcat*>(A.get())) {}
    QString S(Machine& m) override
    {
        if (!Left || Left != A.get()) {
            QString a = A->S(m);
            const QString b = B->S(m);
            CheckStringLength(a.size() + b.size());
            a += b;
            return a;
        }
        QVarLengthArray<QString, 8> parts;
        const qsizetype size = Gather(m, parts);
        QString out(size, Qt::Uninitialized);
        QChar* at = out.data();
        for (const QString& part : parts) {
            std::copy_n(part.constData(), part.size(), at);
            at += part.size();
        }
        return out;
    }
    // The parts of the chain in order; their length together.
    qsizetype Gather(Machine& m, QVarLengthArray<QString, 8>& parts)
    {
        qsizetype size = 0;
        if (Left && Left == A.get()) {
            size = Left->Gather(m, parts);
        } else {
            parts.push_back(A->S(m));
            size = parts.back().size();
        }
        parts.push_back(B->S(m));
        size += parts.back().size();
        CheckStringLength(size);
        return size;
    }
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};

struct VarBin final : Expr
{
    ExprP A, B;
    Op Oper;
    VarBin(ExprP a, ExprP b, Op o) : A(std::move(a)), B(std::move(b)), Oper(o) {}
    Variant V(Machine& m) override;
    int64_t I(Machine& m) override;   // comparisons
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};

struct ObjCmp final : Expr
{
    ExprP A, B;
    bool Eq;
    ObjCmp(ExprP a, ExprP b, bool eq) : A(std::move(a)), B(std::move(b)), Eq(eq) {}
    int64_t I(Machine& m) override { return (A->O(m) == B->O(m)) == Eq; }
};

struct BoolAnd final : Expr
{
    ExprP A, B;
    BoolAnd(ExprP a, ExprP b) : A(std::move(a)), B(std::move(b)) {}
    int64_t I(Machine& m) override { return A->I(m) && B->I(m); }
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};
struct BoolOr final : Expr
{
    ExprP A, B;
    BoolOr(ExprP a, ExprP b) : A(std::move(a)), B(std::move(b)) {}
    int64_t I(Machine& m) override { return A->I(m) || B->I(m); }
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};
struct BoolXor final : Expr
{
    ExprP A, B;
    BoolXor(ExprP a, ExprP b) : A(std::move(a)), B(std::move(b)) {}
    int64_t I(Machine& m) override { return (A->I(m) != 0) != (B->I(m) != 0); }
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};
struct BoolNot final : Expr
{
    ExprP A;
    explicit BoolNot(ExprP a) : A(std::move(a)) {}
    int64_t I(Machine& m) override { return !A->I(m); }
    bool IsConst() const override { return A->IsConst(); }
};
struct IntNot final : Expr
{
    ExprP A;
    explicit IntNot(ExprP a) : A(std::move(a)) {}
    int64_t I(Machine& m) override { return T->Wrap(~A->I(m)); }
    bool IsConst() const override { return A->IsConst(); }
};
struct IntNeg final : Expr
{
    ExprP A;
    bool Wide;
    IntNeg(ExprP a, bool wide) : A(std::move(a)), Wide(wide) {}
    int64_t I(Machine& m) override { return WrapBits(int64_t(0 - uint64_t(A->I(m))), Wide); }
    bool IsConst() const override { return A->IsConst(); }
};
struct FltNeg final : Expr
{
    ExprP A;
    explicit FltNeg(ExprP a) : A(std::move(a)) {}
    double F(Machine& m) override { return -A->F(m); }
    bool IsConst() const override { return A->IsConst(); }
};
struct VarUnary final : Expr
{
    ExprP A;
    bool IsNot;
    VarUnary(ExprP a, bool isNot) : A(std::move(a)), IsNot(isNot) {}
    Variant V(Machine& m) override { return IsNot ? VarNot(A->V(m)) : VarNeg(A->V(m)); }
    int64_t I(Machine& m) override { return A->V(m).toBool() ? 0 : 1; }   // "not" in a condition
    bool IsConst() const override { return A->IsConst(); }
};

// ---- sets -----------------------------------------------------------------------------------------
struct SetCtor final : Expr
{
    std::vector<std::pair<ExprP, ExprP>> Items;   // second null: single element
    Ref R(Machine& m) override;
    bool IsConst() const override
    {
        for (auto& it : Items)
            if (!it.first->IsConst() || (it.second && !it.second->IsConst()))
                return false;
        return true;
    }
};
struct InSet final : Expr
{
    ExprP Elem, Set;
    InSet(ExprP e, ExprP s) : Elem(std::move(e)), Set(std::move(s)) {}
    int64_t I(Machine& m) override
    {
        const int64_t v = Elem->I(m);
        if (v < 0 || v > 255)
            return 0;
        Ref r = Set->R(m);
        return r ? int64_t(r.as<SetBox>()->Bits.test(size_t(v))) : 0;
    }
};
struct InConstSet final : Expr
{
    ExprP Elem;
    std::bitset<256> Bits;
    int64_t I(Machine& m) override
    {
        const int64_t v = Elem->I(m);
        return v >= 0 && v <= 255 && Bits.test(size_t(v));
    }
};
struct SetBin final : Expr
{
    ExprP A, B;
    Op Oper;   // Add union, Sub difference, Mul intersection, Eq/Ne/Le/Ge comparisons
    SetBin(ExprP a, ExprP b, Op o) : A(std::move(a)), B(std::move(b)), Oper(o) {}
    Ref R(Machine& m) override;
    int64_t I(Machine& m) override;
    bool IsConst() const override { return A->IsConst() && B->IsConst(); }
};

// ---- arrays and calls ------------------------------------------------------------------------
// The kind of an "array of const" item as Pascal code reads it in the
// item's VType (the codes of the platform's vt* constants).
enum class VarRecType : uint8_t {
    Integer, Boolean, Char, Extended, String, Pointer, PChar, Object, Class, WideChar, PWideChar, AnsiString,
    Currency, Variant, Interface, WideString, Int64, UnicodeString
};
// The field of an item that VType and the V* names read.
enum class VarRecFieldId : uint8_t {
    VType, VInteger, VBoolean, VChar, VWideChar, VExtended, VString, VPChar, VObject, VClass, VPointer,
    VAnsiString, VCurrency, VVariant, VInterface, VWideString, VInt64, VUnicodeString
};

struct ArrayCtor final : Expr
{
    std::vector<ExprP> Items;
    const Type* Elem;
    // For an "array of const": the VType of each item, from its static
    // type (a Char and a one-letter string are both text at run time).
    std::vector<VarRecType> VarRecTypes;
    Ref R(Machine& m) override;
};

// A field of an "array of const" item: A[i].VType, A[i].VInteger...
// Items hold variants; this gives them the record view Pascal code expects.
// Objects cannot be passed in such an array, so the object fields are nil.
struct VarRecField final : Expr
{
    ExprP Arr, Index;
    VarRecFieldId Field;
    VarRecField(ExprP a, ExprP i, VarRecFieldId f) : Arr(std::move(a)), Index(std::move(i)), Field(f) {}
    int64_t I(Machine& m) override;
    double F(Machine& m) override;
    QString S(Machine& m) override;
    Variant V(Machine& m) override;
    TObject* O(Machine&) override { return nullptr; }

private:
    // The item's VType and value.
    std::pair<VarRecType, Variant> Item(Machine& m);
};

// A call whose value is read from the cell its callee filled: Derived
// supplies Call(m, take), this the accessors that take the value.
template <typename Derived>
struct CallExpr : Expr
{
    int64_t I(Machine& m) override;
    double F(Machine& m) override;
    QString S(Machine& m) override;
    Variant V(Machine& m) override;
    TObject* O(Machine& m) override;
    Ref R(Machine& m) override;
};
struct RoutineCall;
struct NativeCall;
extern template struct CallExpr<RoutineCall>;
extern template struct CallExpr<NativeCall>;

struct RoutineCall final : CallExpr<RoutineCall>
{
    const Routine* Target;
    std::vector<ExprP> Args;   // by-ref arguments are addressable expressions
    // How each argument reaches its parameter's cell, fixed by Finish().
    enum class Pass : uint8_t { Ordinal, Value, ByRef, Const };
    struct ArgPass
    {
        Expr* E;
        const Type* T;   // the parameter's type
        Pass How;
        bool Int32;      // an Integer: wraps without looking at T
        int64_t Wrap(int64_t v) const { return Int32 ? int64_t(int32_t(uint32_t(v))) : T->Wrap(v); }
    };
    std::vector<ArgPass> Passing;
    bool OrdinalArgs = true;   // every argument an ordinal by value
    void Finish();   // after Args are parsed
    void BindArgs(Machine& m, Slot* base);
    template <typename Fn>
    auto Call(Machine& m, Fn take);
    int64_t I(Machine& m) override;   // with a fast path for ordinal functions
};

// A native function, method, property read or constructor.
struct NativeCall final : CallExpr<NativeCall>
{
    int Import;
    const Signature* Sig;
    ExprP Self;   // methods and property helpers; null for functions
    std::vector<ExprP> Args;
    const TScriptClass* CtorClass = nullptr;
    template <typename Fn>
    auto Call(Machine& m, Fn take);
};

// The published property that a property access in the source reaches:
// looked up by name once for the class of the object met there and kept
// for the next object of that class, so a loop over one object pays no
// name lookup per access.
// The C++ type stands for the class: objects of one C++ type have one
// class, and telling it costs no call.
struct PropertySite
{
    const std::type_info* Type = nullptr;
    const PropInfo* Prop = nullptr;
    const PropInfo& Find(const TObject& o, const QString& name)
    {
        if (&typeid(o) != Type) [[unlikely]]
            Resolve(o, name);
        return *Prop;
    }
    // Raises EPropertyError when the object's class has no such property.
    void Resolve(const TObject& o, const QString& name);
};
// Whether a value of a script type goes to and from an ordinal property as
// a plain number (PropInfo::GetOrdinal, SetOrdinal) with the result that
// the Variant between them would give.
inline bool ReadsAsNumber(const Type* t)
{
    return t->Kind == TypeKind::Integer || t->Kind == TypeKind::Enum || t->Kind == TypeKind::Boolean;
}
inline bool WritesAsNumber(const Type* t)
{
    if (t->Kind == TypeKind::Integer)   // the integer types a Variant holds as an Integer
        return t->Bits == 8 || t->Bits == 16 || (t->Bits == 32 && t->Signed);
    return t->Kind == TypeKind::Enum || t->Kind == TypeKind::Boolean;
}
// The number a setter takes for a value of such a type: True is -1.
inline int64_t SetterNumber(const Type* t, int64_t v)
{
    return t->Kind == TypeKind::Boolean ? -v : v;
}
// A published property's value into a cell of the type the script sees.
void ReadPublished(const PropInfo& p, const Type* t, const TObject& o, Slot& out);
// A cell of that type into a published property; read-only ones raise.
void WritePublished(const PropInfo& p, const Type* t, TObject& o, const Slot& v);

// Published property of a component-model object, read through PropInfo.
struct PublishedGet final : Expr
{
    ExprP Obj;
    FastOperand Object;   // Obj, read in place when it is a variable
    QString Name;
    PropertySite Site;
    void Bind() { Object.Bind(Obj.get(), Cat::Obj); }
    template <typename Fn>
    auto Read(Machine& m, Fn take);
    int64_t I(Machine& m) override;
    double F(Machine& m) override;
    QString S(Machine& m) override;
    Variant V(Machine& m) override;
    TObject* O(Machine& m) override;
    Ref R(Machine& m) override;   // sets
};

// A declared property without index arguments (Label1.MMLeft, Label1.Font).
// A helper native bound for it at run time does the reading; without one
// it is the published property of the same name, through the site.
struct DeclaredPropGet final : Expr
{
    ExprP Obj;
    FastOperand Object;   // Obj, read in place when it is a variable
    int Import;
    const Signature* Sig;
    PropertySite Site;
    void Bind() { Object.Bind(Obj.get(), Cat::Obj); }
    template <typename Fn>
    auto Read(Machine& m, TObject* o, Fn take);
    int64_t I(Machine& m) override;
    double F(Machine& m) override;
    QString S(Machine& m) override;
    Variant V(Machine& m) override;
    TObject* O(Machine& m) override;
    Ref R(Machine& m) override;
};

struct IsExpr final : Expr
{
    ExprP Obj;
    TScriptClass* Class;
    int64_t I(Machine& m) override;
};
struct AsExpr final : Expr
{
    ExprP Obj;
    TScriptClass* Class;
    TObject* O(Machine& m) override;
};
bool ObjectIsA(TObject* o, const TScriptClass* c);
bool ObjectIsA(const Program* prog, TObject* o, const TScriptClass* c);

// A built-in with a small job: each gets a lambda-free switch in the .cpp.
enum class BuiltinId : uint8_t {
    LengthStr, LengthArr, HighArr, LowArr, Assigned, Ord, Chr, Succ, Pred, AbsInt, AbsFlt, SqrInt, SqrFlt,
    Odd, VarIsNull, VarIsEmpty, VarType, MaxInt, MinInt, MaxFlt, MinFlt, Random
};
struct Builtin final : Expr
{
    BuiltinId Id;
    std::vector<ExprP> Args;
    int64_t I(Machine& m) override;
    double F(Machine& m) override;
    QString S(Machine& m) override;
    Variant V(Machine& m) override;
    bool IsConst() const override;
};

// A standard function evaluated in place (see FastNativeId). A host that
// binds its own routine to the name at run time gets the general call.
struct FastNative final : Expr
{
    FastNativeId Id = FastNativeId::None;
    std::unique_ptr<NativeCall> General;   // holds the arguments
    bool Replaced(Machine& m) const { return m.ReplacedNatives[size_t(General->Import)] != 0; }
    int64_t I(Machine& m) override;
    double F(Machine& m) override;
    QString S(Machine& m) override;
    Variant V(Machine& m) override;
};

// ---- statements ----------------------------------------------------------------------------------
struct EmptyStmt final : Stmt
{
    Flow Exec(Machine&) override { return Flow::Normal; }
};
struct Block final : Stmt
{
    std::vector<StmtP> Body;
    Block() { Step = false; }
    Flow Exec(Machine& m) override
    {
        for (auto& s : Body) {
            const Flow f = RunStmt(m, s.get());
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
};
struct ExprStmt final : Stmt
{
    ExprP E;
    Flow Exec(Machine& m) override;
};
// An integer local: Int32 for the 32-bit signed Integer, whose wrap needs
// no look at the type.
template <bool Int32>
struct AssignLocalInt final : Stmt
{
    int Idx;
    const Type* VT;
    ExprP Val;
    Flow Exec(Machine& m) override
    {
        const int64_t v = Val->I(m);
        m.FP->Slots[Idx].N.i = Int32 ? int64_t(int32_t(uint32_t(v))) : VT->Wrap(v);
        return Flow::Normal;
    }
};
struct Assign final : Stmt
{
    ExprP Target, Val;
    Flow Exec(Machine& m) override;
};
// Numbers into any cell without the type switch of Assign: ordinals (Int32
// for the 32-bit signed Integer) and doubles that need no rounding. A
// target in a plain variable is written in place.
template <bool Int32>
struct AssignOrd final : Stmt
{
    ExprP Target, Val;
    const Type* VT;
    FastOperand Cell, Value;
    ArrayElem* Elem = nullptr;   // an array element target, called directly
    // A sum as the value (j := j + i, i := i + 1), computed in place.
    IntBin<Op::Add>* Sum = nullptr;
    IntBinC<Op::Add>* SumC = nullptr;
    void Bind()
    {
        Cell.BindCell(Target.get(), Cat::Ord);
        Value.Bind(Val.get(), Cat::Ord);
        Elem = dynamic_cast<ArrayElem*>(Target.get());
        Sum = dynamic_cast<IntBin<Op::Add>*>(Val.get());
        SumC = dynamic_cast<IntBinC<Op::Add>*>(Val.get());
    }
    Flow Exec(Machine& m) override
    {
        const int64_t v = Sum ? Sum->I(m) : SumC ? SumC->I(m) : Value.I(m);
        Num* c = Elem ? Elem->ElemNum(m) : Cell.NumAddr(m);
        c->i = Int32 ? int64_t(int32_t(uint32_t(v))) : VT->Wrap(v);
        return Flow::Normal;
    }
};
struct AssignFlt final : Stmt
{
    ExprP Target, Val;
    FastOperand Cell, Value;
    ArrayElem* Elem = nullptr;
    void Bind()
    {
        Cell.BindCell(Target.get(), Cat::Flt);
        Value.Bind(Val.get(), Cat::Flt);
        Elem = dynamic_cast<ArrayElem*>(Target.get());
    }
    Flow Exec(Machine& m) override
    {
        const double v = Value.F(m);
        Num* c = Elem ? Elem->ElemNum(m) : Cell.NumAddr(m);
        c->d = v;
        return Flow::Normal;
    }
};
// s := s + x on a string variable: appends in place.
struct AppendStr final : Stmt
{
    ExprP Target, Val;
    Flow Exec(Machine& m) override
    {
        const QString v = Val->S(m);
        Slot* c = Target->Addr(m);
        CheckStringLength(c->S.size() + v.size());
        c->S += v;
        return Flow::Normal;
    }
};
struct StrCharAssign final : Stmt
{
    ExprP Target, Index, Val;
    Flow Exec(Machine& m) override;
};
struct PropSet final : Stmt
{
    int Import = -1;                 // writer native, or -1 for a published property
    const Signature* Sig = nullptr;
    ExprP Obj;
    FastOperand Object;              // Obj, read in place when it is a variable
    std::vector<ExprP> Args;         // index arguments, then the value
    QString Name;
    const Type* ValType = nullptr;
    PropertySite Site;               // without index and writer native
    void Bind() { Object.Bind(Obj.get(), Cat::Obj); }
    Flow Exec(Machine& m) override;
    // Everything but a number written to a published property.
    [[gnu::noinline]] Flow ExecGeneral(Machine& m, TObject* self);
};
struct IfStmt final : Stmt
{
    ExprP Cond;
    StmtP Then, Else;
    Flow Exec(Machine& m) override
    {
        if (Cond->I(m))
            return Then ? RunStmt(m, Then.get()) : Flow::Normal;
        return Else ? RunStmt(m, Else.get()) : Flow::Normal;
    }
};
// "if Local <comparison> Constant then": the test inline, one call less
// than IfStmt over an IntBinLC (the base case of most recursions).
template <Op K>
struct IfLocalCmp final : Stmt
{
    int Idx;
    int64_t C;
    StmtP Then, Else;
    Flow Exec(Machine& m) override
    {
        if (IntOp<K>(m.FP->Slots[Idx].N.i, C, true))
            return Then ? RunStmt(m, Then.get()) : Flow::Normal;
        return Else ? RunStmt(m, Else.get()) : Flow::Normal;
    }
};
// "if A <comparison> B" on ordinals: the test inline, the operands read in
// place when they are variables or constants (if N mod 2 = 0, if A > B).
template <Op K>
struct IfCmp final : Stmt
{
    ExprP A, B;
    FastOperand OA, OB;
    StmtP Then, Else;
    Flow Exec(Machine& m) override
    {
        const int64_t a = OA.I(m);
        if (Compare<K>(a, OB.I(m)))
            return Then ? RunStmt(m, Then.get()) : Flow::Normal;
        return Else ? RunStmt(m, Else.get()) : Flow::Normal;
    }
};
// One turn of a loop body. Stops and step limits are seen first, so even
// a loop with an empty body ends on them. A body that is a begin-end
// block runs its statements in place (a block is no line of its own):
// one call less per turn.
inline Flow LoopTurn(Machine& m, Stmt* body, Block* block)
{
    if (m.Attention.load(std::memory_order_relaxed)) [[unlikely]]
        m.LoopCheck();
    return block ? block->Exec(m) : RunStmt(m, body);
}
// The body of a loop and, when it is one, the same as a block.
struct LoopBody
{
    StmtP S;
    Block* B = nullptr;
    LoopBody& operator=(StmtP body)
    {
        S = std::move(body);
        B = dynamic_cast<Block*>(S.get());
        return *this;
    }
    Stmt* get() const { return S.get(); }
    explicit operator bool() const { return S != nullptr; }
    Flow Turn(Machine& m) const { return LoopTurn(m, S.get(), B); }
};
struct WhileStmt final : Stmt
{
    ExprP Cond;
    LoopBody Body;
    Flow Exec(Machine& m) override
    {
        while (Cond->I(m)) {
            const Flow f = Body.Turn(m);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        return Flow::Normal;
    }
};
// "while A <comparison> B do" on ordinals: the test inline.
template <Op K>
struct WhileCmp final : Stmt
{
    ExprP A, B;
    FastOperand OA, OB;
    LoopBody Body;
    Flow Exec(Machine& m) override
    {
        for (;;) {
            const int64_t a = OA.I(m);
            if (!Compare<K>(a, OB.I(m)))
                break;
            const Flow f = Body.Turn(m);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        }
        return Flow::Normal;
    }
};
struct RepeatStmt final : Stmt
{
    ExprP Cond;
    std::unique_ptr<Block> Body;
    Flow Exec(Machine& m) override
    {
        do {
            if (m.Attention.load(std::memory_order_relaxed)) [[unlikely]]
                m.LoopCheck();
            const Flow f = Body->Exec(m);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
        } while (!Cond->I(m));
        return Flow::Normal;
    }
};
struct ForStmt final : Stmt
{
    ExprP Var;   // addressable ordinal
    ExprP From, To;
    bool Down = false;
    LoopBody Body;
    Flow Exec(Machine& m) override
    {
        const int64_t from = From->I(m), to = To->I(m);
        Slot* v = Var->Addr(m);
        if (Down ? from < to : from > to)
            return Flow::Normal;
        for (int64_t i = from;; Down ? --i : ++i) {
            v->N.i = i;
            const Flow f = Body.Turn(m);
            if (f == Flow::Break)
                break;
            if (f == Flow::Exit)
                return f;
            if (i == to)
                break;
        }
        return Flow::Normal;
    }
};
struct CaseStmt final : Stmt
{
    ExprP Sel;
    bool IsString = false;
    struct Branch
    {
        std::vector<std::pair<int64_t, int64_t>> Ranges;
        QStringList Labels;
        StmtP Body;
    };
    std::vector<Branch> Branches;
    StmtP Else;
    Flow Exec(Machine& m) override;
};
struct TryExcept final : Stmt
{
    std::unique_ptr<Block> Body;
    struct Handler
    {
        TScriptClass* Class = nullptr;   // "on E: X do"; null for a bare except block
        int VarSlot = -1;                // local or global cell of E
        bool GlobalVar = false;
        StmtP Body;
    };
    std::vector<Handler> Handlers;
    StmtP ElseBody;     // "else" after the "on" handlers
    bool Bare = false;  // except ... end without "on"
    Flow Exec(Machine& m) override;
};
struct TryFinally final : Stmt
{
    std::unique_ptr<Block> Body, Finally;
    Flow Exec(Machine& m) override;
};
struct RaiseStmt final : Stmt
{
    ExprP Obj;   // null: re-raise the exception being handled
    Flow Exec(Machine& m) override;
};
struct FlowStmt final : Stmt
{
    Flow F;
    explicit FlowStmt(Flow f) : F(f) {}
    Flow Exec(Machine&) override { return F; }
};
struct WithStmt final : Stmt
{
    ExprP Init;   // Assign of the subject into a hidden cell
    StmtP Store;
    StmtP Body;
    WithStmt() { Step = false; }
    Flow Exec(Machine& m) override
    {
        Store->Exec(m);
        return RunStmt(m, Body.get());
    }
};
struct IncStmt final : Stmt
{
    ExprP Target, Delta;
    bool Dec = false;
    Flow Exec(Machine& m) override
    {
        const int64_t d = Delta ? Delta->I(m) : 1;
        Num* c = Target->NumAddr(m);
        c->i = Target->T->Wrap(int64_t(Dec ? uint64_t(c->i) - uint64_t(d) : uint64_t(c->i) + uint64_t(d)));
        return Flow::Normal;
    }
};
struct SetLengthStmt final : Stmt
{
    ExprP Target, Len;
    Flow Exec(Machine& m) override;
};
struct StrProcStmt final : Stmt   // Delete / Insert / SetLength on strings
{
    enum Kind { Delete, Insert, SetLen } K;
    ExprP Target, A, B;
    Flow Exec(Machine& m) override;
};
struct IncludeStmt final : Stmt
{
    ExprP Target, Elem;
    bool Exclude = false;
    Flow Exec(Machine& m) override;
};
struct FreeStmt final : Stmt   // Obj.Free and FreeAndNil(Obj)
{
    ExprP Obj;
    bool Nil = false;
    Flow Exec(Machine& m) override;
};

} // namespace lm::script
