/*
 * Runs scripts by walking a tree. Expression nodes compute their value through the typed accessors
 * I, F, S, V, O and R, and statement nodes return a Flow from Exec, all against one Machine.
 * Values sit in Slot cells: a number union N, a string S, a shared handle H and a variant tag VT.
 * Arrays, records and sets are reference-counted boxes behind H, and array cells are charged to a
 * per-thread budget. The Machine holds the globals, a chunked SlotStack for frames, debugger
 * state, and the Created and Freed object sets that object checks and frees consult. Calls push
 * cells, bind arguments by parameter mode and pop through a guard even on a throw. Script
 * exceptions travel as ScriptRaise and stops as ScriptHalt, and the try statements treat the two
 * differently.
 */
#include "platform/script/ScriptNodes.h"

#include "platform/script/ScriptHeartbeat.h"

#include "platform/classes/Component.h"
#include "platform/classes/Object.h"
#include "platform/values/FormatSettings.h"
#include "platform/values/TextUtils.h"

#include <pthread.h>

#include <exception>
#include <new>

namespace lm::script {

// ---- limits --------------------------------------------------------------------------------
namespace {
// Cells held by all live arrays of this thread; a script cannot grow them
// past the budget (a run-time "Out of memory" instead of exhausting the host).
thread_local int64_t g_liveCells = 0;
// 4 << 20 is 4,194,304 cells in all the thread's live arrays together, not per array.
constexpr int64_t CellBudget = 4 << 20;
// 64 << 20 is 67,108,864 UTF-16 units, the longest string CheckStringLength lets through.
constexpr qsizetype MaxStringLength = 64 << 20;

// Cells dropped from the end of a vector may be taken again without
// construction, so they go back to zero bytes.
template <typename V>
void ResizeZeroed(V& cells, size_t n)
{
    // The old size is read first because only a shrink needs clearing, over cells [n, old). For
    // example, going from 10 to 4 clears the bytes of cells 4 to 9, and growing clears nothing.
    const size_t old = cells.size();
    cells.resize(n);
    if (n < old)
        std::memset(static_cast<void*>(cells.data() + n), 0, (old - n) * sizeof(cells[0]));
}

// An array box whose cell count is charged to g_liveCells for as long as it lives. FCount
// remembers the charge so the destructor and Resize adjust by exactly what was charged.
struct CountedArray : ArrayBox
{
    explicit CountedArray(size_t n, bool packed = false)
    {
        // The budget is tested before any allocation, so a refused array leaves the count
        // unchanged. If resize itself throws, the constructor never reaches the charge, so nothing
        // needs undoing either.
        if (g_liveCells + int64_t(n) > CellBudget)
            throw EOutOfMemory(QStringLiteral("Out of memory"));
        // Packed arrays keep their numbers in Nums, and all others keep full Slots in Items. Only
        // one of the two vectors is sized.
        Packed = packed;
        if (packed)
            Nums.resize(n);
        else
            Items.resize(n);
        g_liveCells += int64_t(n);
        FCount = n;
    }
    ~CountedArray() override { g_liveCells -= int64_t(FCount); }
    void Resize(size_t n)
    {
        // Only growth is tested, and only for the extra cells, so a shrink can never fail on the
        // budget.
        if (n > FCount && g_liveCells + int64_t(n - FCount) > CellBudget)
            throw EOutOfMemory(QStringLiteral("Out of memory"));
        if (Packed)
            ResizeZeroed(Nums, n);
        else
            ResizeZeroed(Items, n);
        // The difference may be negative. Going from FCount 10 to n 4 subtracts 6 from the
        // thread's count.
        g_liveCells += int64_t(n) - int64_t(FCount);
        FCount = n;
    }
    size_t FCount = 0;
};
} // namespace

// PacksElements decides from the element type whether the cells are stored as bare numbers.
ArrayBox* NewArray(size_t n, const Type* elem)
{
    return new CountedArray(n, PacksElements(elem));
}
void ResizeArray(ArrayBox* box, size_t n)
{
    // The cast requires that the box came from NewArray or another CountedArray constructor.
    static_cast<CountedArray*>(box)->Resize(n);
}

void RangeError()
{
    throw ERangeError(QStringLiteral("Range check error"));
}
void StringTooLong()
{
    throw EOutOfMemory(QStringLiteral("Out of memory"));
}
void CheckStringLength(qsizetype n)
{
    if (n > MaxStringLength)
        StringTooLong();
}
// Negative lengths count as 0, for example -3 gives 0. Anything above the whole cell budget is
// refused here, before any allocation is tried.
int64_t CheckedLength(int64_t n)
{
    if (n < 0)
        return 0;
    if (n > CellBudget)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    return n;
}
QString CharToString(int64_t code)
{
    // Only the low 16 bits are kept, so 0x10041 gives the character 0x0041.
    return QString(QChar(char16_t(code & 0xFFFF)));
}
void InternalError(const char* what)
{
    throw Exception(QStringLiteral("Internal script error: %1").arg(QLatin1String(what)));
}

// A NaN result means an invalid operation, and any other value passed here (an infinity) is
// reported as an overflow.
void FloatFault(double v)
{
    if (std::isnan(v))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    throw EOverflow(QStringLiteral("Floating point overflow"));
}
// The argument is the dividend of a division by zero. 0/0 and NaN/0 are invalid operations, and
// any other dividend over zero is a division by zero.
void FloatDivFault(double a)
{
    if (a == 0 || std::isnan(a))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    throw EZeroDivide(QStringLiteral("Floating point division by zero"));
}

// ---- types ------------------------------------------------------------------------------------
void Type::Finish()
{
    // Maps each kind to its storage category, which EvalInto and StoreFrom use to pick the cell
    // field: Ord uses N.i, Flt uses N.d, Str uses S, Obj uses N.o, and Set and Agg use H. Kinds
    // not listed get Cat::None.
    C = [this] {
    switch (Kind) {
    case TypeKind::Integer:
    case TypeKind::Boolean:
    case TypeKind::Char:
    case TypeKind::Enum:
        return Cat::Ord;
    case TypeKind::Float: return Cat::Flt;
    case TypeKind::String: return Cat::Str;
    case TypeKind::Variant: return Cat::Var;
    case TypeKind::Class:
    case TypeKind::Nil:
    case TypeKind::ClassRef:
        return Cat::Obj;
    case TypeKind::Set: return Cat::Set;
    case TypeKind::StaticArray:
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
    case TypeKind::Record:
        return Cat::Agg;
    default: return Cat::None;
    }
    }();
}

int Type::FieldIndex(const QString& name) const
{
    // A case-insensitive linear search that returns the first matching field, or -1 when none
    // matches.
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void InitSlot(const Type* t, Slot& s)
{
    // The cell is cleared first, so only static arrays and records get a box. Dynamic arrays keep
    // a null handle, and every other kind starts from the cleared value.
    s.Clear();
    if (t->Kind == TypeKind::StaticArray) {
        // The declared length goes through the same clamp and budget test as a run-time SetLength.
        const int64_t n = CheckedLength(t->Length());
        ArrayBox* box = NewArray(size_t(n), t->Base);
        s.H = Ref(box);
        for (auto& item : box->Items)   // none when packed: numbers start at zero
            InitSlot(t->Base, item);
    } else if (t->Kind == TypeKind::Record) {
        ArrayBox* box = NewArray(t->Fields.size());
        s.H = Ref(box);
        for (size_t i = 0; i < t->Fields.size(); ++i)
            InitSlot(t->Fields[i].FieldType, box->Items[i]);
    }
}

namespace {
// A copy of a box's cells, value aggregates among them (static arrays,
// records) copied too; typeOf(i) gives cell i's type. The copy is owned
// from the start, so a failure half-way frees it.
template <typename TypeOf>
Ref CopyCells(const ArrayBox* src, TypeOf typeOf)
{
    // Packed cells hold only numbers, so one byte copy reproduces them and nothing nested needs
    // cloning.
    if (src->Packed) {
        auto* box = new CountedArray(src->Nums.size(), true);
        Ref out(box);
        if (!src->Nums.empty())
            std::memcpy(static_cast<void*>(box->Nums.data()), src->Nums.data(), src->Nums.size() * sizeof(Num));
        return out;
    }
    // The copy is made unpacked, matching the Items layout of the source.
    ArrayBox* box = NewArray(src->Items.size());
    Ref out(box);
    for (size_t i = 0; i < src->Items.size(); ++i) {
        const Slot& from = src->Items[i];
        Slot& to = box->Items[i];
        to.N = from.N;
        to.S = from.S;
        to.VT = from.VT;
        const Type* et = typeOf(i);
        // Nested static arrays and records are cloned so the copy owns its own values. Other
        // handles, such as dynamic arrays and sets, are shared and only gain a reference.
        to.H = et && et->IsValueAggregate() ? CloneAggregate(et, from.H) : from.H;
    }
    return out;
}
} // namespace

Ref CloneAggregate(const Type* t, const Ref& r)
{
    // A null handle has nothing to copy and is returned as it is.
    if (!r)
        return r;
    return CopyCells(r.as<ArrayBox>(),
                     [t](size_t i) { return t->Kind == TypeKind::Record ? t->Fields[i].FieldType : t->Base; });
}

Ref CopyArray(const ArrayBox* src, const Type* et)
{
    return CopyCells(src, [et](size_t) { return et; });
}

Variant SlotToVariant(const Slot& s)
{
    // The variant tag chooses which cell field holds the value. Currency is stored as its scaled
    // integer in N.i.
    const VarType vt = VarType(s.VT);
    switch (vt) {
    case VarType::Empty: return Variant();
    case VarType::Null: return Variant::null();
    case VarType::Boolean: return Variant(s.N.i != 0);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return Variant::fromFloat(vt, s.N.d);
    case VarType::Currency: return Variant(Currency::fromScaled(s.N.i));
    case VarType::String: return Variant(s.S);
    case VarType::OleStr: return Variant::fromWideString(s.S);
    // Every remaining tag, the integer variant types among them, is read from N.i.
    default: return Variant::fromInt(vt, s.N.i);
    }
}

void VariantToSlot(const Variant& v, Slot& s)
{
    // The tag is written first and always. Text then lives in S with N zeroed, and every other
    // value leaves S null.
    s.VT = uint16_t(v.type());
    if (v.isText()) {
        s.S = v.rawText();
        s.N.i = 0;
        return;
    }
    // The string is released only when one is held, so numeric stores into a cell that has no
    // string skip the assignment.
    if (!s.S.isNull())
        s.S = QString();
    if (v.isBoolean())
        s.N.i = v.rawBool();
    else if (v.type() == VarType::Currency)
        s.N.i = v.rawCurrency().scaled;
    else if (v.isFloat())
        s.N.d = v.rawFloat();
    else
        s.N.i = v.rawInt();
}

namespace {
QString QuoteText(const QString& s)
{
    QString q = s;
    // Embedded quotes are doubled as in a source literal, so it's becomes 'it''s'.
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
} // namespace

// Renders a cell as source-like text, choosing the format by the static type, not by the cell's
// contents.
QString SlotToDebugText(const Type* t, const Slot& s)
{
    switch (t->Kind) {
    case TypeKind::Integer: return QString::number(s.N.i);
    case TypeKind::Boolean: return s.N.i ? QStringLiteral("True") : QStringLiteral("False");
    case TypeKind::Char: return QuoteText(CharToString(s.N.i));
    case TypeKind::Enum:
        // An enum value outside its name list falls back to the bare number.
        if (s.N.i >= 0 && s.N.i < t->EnumNames.size())
            return t->EnumNames.at(qsizetype(s.N.i));
        return QString::number(s.N.i);
    case TypeKind::Float: return FloatToStr(s.N.d);
    case TypeKind::String: return QuoteText(s.S);
    case TypeKind::Variant: {
        const Variant v = SlotToVariant(s);
        if (v.isEmpty())
            return QStringLiteral("Unassigned");
        if (v.isNull())
            return QStringLiteral("Null");
        if (v.isText())
            return QuoteText(v.rawText());
        return VarToStr(v);
    }
    case TypeKind::Class:
    case TypeKind::Nil:
        if (!s.N.o)
            return QStringLiteral("nil");
        // An object is shown only as its class name in parentheses, not its contents. A nil-typed
        // or unnamed class shows as TObject.
        return QStringLiteral("(%1)").arg(t->Class ? t->Class->Name() : QStringLiteral("TObject"));
    case TypeKind::Set: {
        QStringList items;
        if (s.H)
            for (int i = 0; i < 256; ++i)
                if (s.H.as<SetBox>()->Bits.test(size_t(i))) {
                    Slot e;
                    e.N.i = i;
                    items << (t->Base ? SlotToDebugText(t->Base, e) : QString::number(i));
                }
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case TypeKind::StaticArray:
    case TypeKind::DynArray:
    case TypeKind::OpenArray: {
        QStringList items;
        const ArrayBox* box = s.H.as<ArrayBox>();
        for (size_t k = 0; box && k < box->Size(); ++k) {
            Slot spare;
            items << SlotToDebugText(t->Base, box->CellAt(k, spare));
            // Once 101 items are listed, "..." is appended and the loop stops, which bounds the
            // text for large arrays.
            if (items.size() > 100) {
                items << QStringLiteral("...");
                break;
            }
        }
        return QLatin1Char('(') + items.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    case TypeKind::Record: {
        QStringList items;
        // A record whose box is null renders as "()".
        if (s.H)
            for (size_t i = 0; i < t->Fields.size(); ++i)
                items << t->Fields[i].Name + QLatin1String(": ")
                        + SlotToDebugText(t->Fields[i].FieldType, s.H.as<ArrayBox>()->Items[i]);
        return QLatin1Char('(') + items.join(QLatin1String("; ")) + QLatin1Char(')');
    }
    default: return QString();
    }
}

// ---- typed conversions between cells and Variants --------------------------------------------
Variant TypedToVariant(const Type* t, const Slot& s)
{
    switch (t->Kind) {
    case TypeKind::Integer:
        // 64-bit integers and unsigned 32-bit integers go out as long long, because a value such
        // as 4,000,000,000 does not fit an int. All other integer types go out as int.
        if (t->Bits == 64 || (t->Bits == 32 && !t->Signed))
            return Variant((long long)s.N.i);
        return Variant(int(s.N.i));
    case TypeKind::Boolean: return Variant(s.N.i != 0);
    // A Char leaves as a one-character string, not a number.
    case TypeKind::Char: return Variant(CharToString(s.N.i));
    case TypeKind::Enum: return Variant(int(s.N.i));
    case TypeKind::Float:
        switch (t->FKind) {
        case FloatKind::DateTime: return Variant::fromDate(s.N.d);
        case FloatKind::Currency: return Variant(Currency::fromDouble(s.N.d));
        case FloatKind::Single: return Variant::fromFloat(VarType::Single, s.N.d);
        default: return Variant(s.N.d);
        }
    case TypeKind::String: return t->Wide ? Variant::fromWideString(s.S) : Variant(s.S);
    case TypeKind::Variant: return SlotToVariant(s);
    case TypeKind::Set: {
        // Only members 0 to 63 fit the integer form: member i becomes bit i, so [0, 3] gives 9.
        // VariantToTyped reads the mask back the same way.
        int64_t mask = 0;
        if (s.H)
            for (int i = 0; i < 64; ++i)
                if (s.H.as<SetBox>()->Bits.test(size_t(i)))
                    mask |= int64_t(1) << i;
        return Variant((long long)mask);
    }
    default: return Variant();
    }
}

void VariantToTyped(const Type* t, const Variant& v, Slot& s)
{
    switch (t->Kind) {
    case TypeKind::Integer:
    case TypeKind::Enum:
        // Incoming integers are brought into the target type's range by its Wrap.
        s.N.i = t->Wrap(v.toInt64());
        break;
    case TypeKind::Boolean: s.N.i = v.toBool() ? 1 : 0; break;
    case TypeKind::Char:
        if (v.isText()) {
            const QString& x = v.rawText();
            // A text variant gives its first UTF-16 unit, or 0 when it is empty. Any other variant
            // gives the low 16 bits of its integer value.
            s.N.i = x.isEmpty() ? 0 : x.at(0).unicode();
        } else {
            s.N.i = v.toInt64() & 0xFFFF;
        }
        break;
    case TypeKind::Float: {
        double d = v.toDouble();
        // A Single is rounded through float so the cell holds only what a Single can hold.
        if (t->FKind == FloatKind::Single)
            d = double(float(d));
        s.N.d = d;
        break;
    }
    case TypeKind::String: s.S = v.toString(); break;
    case TypeKind::Variant: VariantToSlot(v, s); break;
    case TypeKind::Set: {
        // A new box is always made, so a set shared with other holders is never changed in place.
        auto* box = new SetBox;
        const int64_t mask = v.toInt64();
        for (int i = 0; i < 64; ++i)
            if (mask & (int64_t(1) << i))
                box->Bits.set(size_t(i));
        s.H = Ref(box);
        break;
    }
    // Any other kind leaves the cell untouched.
    default: break;
    }
}

void Routine::FinishFrame()
{
    // A frame is plain only when it has no managed initialisation and every cell is a by-reference
    // parameter or holds a number or an object pointer. Such a frame can be released by zeroing,
    // as in PlainStackGuard. The loop stops at the first cell that disqualifies it.
    PlainFrame = ManagedInit.empty();
    for (size_t i = 0; i < SlotTypes.size() && PlainFrame; ++i) {
        const bool byRef = i < Sig.Params.size() && Sig.Params[i].ByRef();
        const Cat c = SlotTypes[i]->Category();
        PlainFrame = byRef || c == Cat::Ord || c == Cat::Flt || c == Cat::Obj;
    }
}

// ---- slot stack ----------------------------------------------------------------------------------
Slot* SlotStack::PushSlow(int n)
{
    // The top of the chunk being left is saved for PopChunk. A frame never straddles two chunks,
    // so its n cells always start a fresh chunk.
    if (!FChunks.empty()) {
        FChunks[FCurrent].SavedTop = FTop;
        ++FCurrent;
    }
    if (FCurrent >= FChunks.size())
        FChunks.emplace_back();
    Chunk& c = FChunks[FCurrent];
    // A chunk that is too small for the frame is replaced by one of max(ChunkSize, n) cells. Its
    // old cells sit above every live frame, so nothing in use is lost.
    if (c.Size < n) {
        c.Size = std::max(ChunkSize, n);
        c.Cells = std::make_unique<Slot[]>(size_t(c.Size));
    }
    FStart = c.Cells.get();
    FTop = FStart;
    FLimit = FStart + c.Size;
    Slot* base = FTop;
    FTop += n;
    return base;
}

void SlotStack::PopChunk()
{
    // Goes back to the previous chunk and restores the top that PushSlow saved there. The current
    // chunk must not be the first.
    --FCurrent;
    Chunk& c = FChunks[FCurrent];
    FStart = c.Cells.get();
    FLimit = FStart + c.Size;
    FTop = c.SavedTop;
}

// ---- program -----------------------------------------------------------------------------------
TScriptClass* Program::FindClass(const QString& name) const
{
    // A case-insensitive search that returns the first class with a matching name, or null.
    for (const auto& c : Classes)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void Program::PosToLineCol(int pos, int& line, int& col) const
{
    // LineStarts must be sorted ascending, and upper_bound finds the first line start after pos.
    // With starts {0, 10, 25} and pos 12 it lands on 25, so idx is 1, line is 2 and col is 12 - 10
    // + 1 = 3.
    auto it = std::upper_bound(LineStarts.begin(), LineStarts.end(), pos);
    const int idx = int(it - LineStarts.begin()) - 1;
    line = idx + 1;
    col = pos - (idx >= 0 ? LineStarts[size_t(idx)] : 0) + 1;
}

// ---- machine ------------------------------------------------------------------------------------
// A component the script created with an owner may go with that owner
// before the executor ends: it is then no longer the script's to free.
class CreatedWatcher : public TComponent
{
public:
    explicit CreatedWatcher(Machine& machine) : TComponent(nullptr), FMachine(machine) {}
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // Only components still in Created are moved to Freed. The destructor then does not delete
        // them a second time, and later use of them is reported as freed.
        if (operation == opRemove && FMachine.Created.erase(component))
            FMachine.Freed.insert(component);
    }

private:
    Machine& FMachine;
};

Machine::Machine(TScriptExec* exec, const Program* prog) : Exec(exec), Prog(prog)
{
    // Each global starts with its type's initial value, so static arrays and records already have
    // their boxes.
    Globals.resize(prog->Globals.size());
    for (size_t i = 0; i < prog->Globals.size(); ++i)
        InitSlot(prog->Globals[i].T, Globals[i]);
    // The main frame runs routine 0 when the program has routines.
    MainFrame.R = prog->Routines.empty() ? nullptr : prog->Routines[0].get();
    FP = &MainFrame;
    // One native entry per import, indexed like Prog->Imports. CallNative and the property nodes
    // test an entry for being bound before calling it.
    Natives.resize(prog->Imports.size());
    ReplacedNatives.resize(prog->Imports.size());
}

Machine::~Machine()
{
    // The globals are released before any created object is deleted.
    Globals.clear();
    // One at a time: freeing one object may free others it owns.
    while (!Created.empty()) {
        // Each object is removed from the set before it is deleted. Objects that the deletion
        // frees as well, and that the watcher removes, are then simply missing on the next pass.
        TObject* o = *Created.begin();
        Created.erase(Created.begin());
        delete o;
    }
    // The watcher goes last, after every deletion that could still notify it.
    Watcher.reset();
}

void Machine::UpdateAttention()
{
    // Attention is the one cheap flag that statement execution can test. It is raised for a stop
    // request, a step limit, or debugging that is stepping, paused or has breakpoints.
    const bool need = StopRequested.load() || StepLimit > 0
        || (Debugging && (Mode != TScriptDebugMode::Run || !Breakpoints.isEmpty()));
    Attention.store(need);
    // A Stop from another thread between the test and the store above must
    // not be lost: it set StopRequested before Attention, so look again.
    if (!need && StopRequested.load())
        Attention.store(true);
}

static ScriptHalt StopHalt()
{
    return ScriptHalt{QStringLiteral("Operation aborted"), QStringLiteral("EAbort"), TScriptErrorKind::Stopped};
}

void Machine::LoopCheck()
{
    // Raised for the heartbeat alone, the flag goes down again after it.
    if (ScriptHeartbeatTick())
        UpdateAttention();
    if (StopRequested.load())
        throw StopHalt();
    // Steps are counted only under a limit. With StepLimit 1000, the 1001st check halts the run.
    if (StepLimit > 0 && ++Steps > StepLimit)
        throw ScriptHalt{QStringLiteral("Execution limit reached"), QStringLiteral("Exception"),
                         TScriptErrorKind::StepLimit};
}

namespace {
void DisposeException(Machine& m, TScriptException* e);
} // namespace

// A finally block on the way out of a halted run. Its clean-up runs once,
// with the halt set aside (the stop flag down, a fresh step allowance), so
// its first statement does not halt again; a new stop, the step limit or an
// exception inside it ends only the block. Then the halt goes on as before:
// the stop flag is up again and the error keeps the place where the run
// halted.
void Machine::RunFinallyAfterHalt(Stmt* block)
{
    // The error place is recorded before the block runs, so the halt still reports where it
    // happened and not where clean-up was.
    CaptureError();
    const bool captured = ErrCaptured;
    const int proc = ErrProc, pos = ErrPos;
    const bool stopped = StopRequested.exchange(false);
    const int64_t steps = Steps;
    Steps = 0;
    UpdateAttention();
    Frame* fp = FP;
    try {
        block->Exec(*this);
    } catch (ScriptRaise& r) {
        DisposeException(*this, r.Obj);
    } catch (...) {
    }
    // The block may have thrown out of nested calls, so the frame pointer is put back to the frame
    // of the try.
    FP = fp;
    if (stopped)
        StopRequested.store(true);
    Steps = steps;
    UpdateAttention();
    ErrCaptured = captured;
    ErrProc = proc;
    ErrPos = pos;
}

// Pauses on a routine's end mark when debugging, outside host callbacks. The frame's current
// statement is pointed at the mark first so the pause reports it.
void Machine::AttendEnd(const Routine* r)
{
    if (!Debugging || !r->EndMark || InCallback)
        return;
    FP->Cur = r->EndMark.get();
    HoldAt(r->EndMark.get());
}

void Machine::Attend(const Stmt* s)
{
    // The stop and step-limit checks run for every attended statement, debugged or not.
    LoopCheck();
    if (!Debugging || !s->Step || InCallback)
        return;
    HoldAt(s);
}

void Machine::HoldAt(const Stmt* s)
{
    const int line = s->Line;
    const int depth = FP->Depth;
    // A breakpoint fires only when the line changes, so several statements on one breakpoint line
    // pause once.
    const bool hitBp = Breakpoints.contains(line) && line != LastLine;
    bool pause = hitBp;
    switch (Mode) {
    // StepInto pauses on any change of depth or line. StepOver pauses when the run has returned to
    // a shallower frame, or on a new line at the same depth, so deeper calls run through.
    case TScriptDebugMode::StepInto: pause |= depth != StepDepth || line != StepLine; break;
    case TScriptDebugMode::StepOver: pause |= depth < StepDepth || (depth == StepDepth && line != StepLine); break;
    case TScriptDebugMode::Paused: pause = true; break;
    default: break;
    }
    LastLine = line;
    if (!pause)
        return;
    CurrentLine = line;
    Mode = TScriptDebugMode::Paused;
    // InCallback keeps the host's callbacks, and any script they run, from pausing again inside
    // this pause.
    InCallback = true;
    try {
        if (hitBp) {
            if (Exec->OnBreakpoint)
                Exec->OnBreakpoint(line);
        } else if (Exec->OnLineInfo) {
            Exec->OnLineInfo(line);
        }
        // The pause lasts until the host changes Mode or requests a stop. Without an OnIdle
        // handler nothing could resume it, so the run continues at once.
        while (Mode == TScriptDebugMode::Paused && !StopRequested.load()) {
            if (!Exec->OnIdle) {
                Mode = TScriptDebugMode::Run;
                break;
            }
            Exec->OnIdle();
        }
    } catch (ScriptHalt&) {
        InCallback = false;
        throw;
    } catch (const Exception& e) {
        InCallback = false;
        throw ScriptHalt{e.Message(), e.ClassName(), TScriptErrorKind::Stopped};
    } catch (const std::exception& e) {
        InCallback = false;
        throw ScriptHalt{QString::fromUtf8(e.what()), QStringLiteral("Exception"), TScriptErrorKind::Stopped};
    }
    InCallback = false;
    if (StopRequested.load())
        throw StopHalt();
    // The pause point becomes the reference that StepInto and StepOver compare against on the next
    // statements.
    StepLine = line;
    StepDepth = depth;
    UpdateAttention();
}

void Machine::StackOverflow()
{
    throw EStackOverflow(QStringLiteral("Stack overflow"));
}

void Machine::CaptureError()
{
    // Only the first capture counts until ErrCaptured is cleared again, as TryExcept does, so
    // unwinding through outer frames keeps the innermost place.
    if (ErrCaptured)
        return;
    ErrCaptured = true;
    ErrProc = FP && FP->R ? FP->R->Index : 0;
    // The place is the current statement's position, else the routine's source position, else 0.
    ErrPos = FP && FP->Cur ? FP->Cur->Pos : (FP && FP->R ? FP->R->SourcePos : 0);
}

// Finds the frame of the routine that lexically encloses r, which nested routines need. Routines
// at level 1 or below have none.
Frame* Machine::OuterFor(const Routine* r) const
{
    if (r->Level <= 1)
        return nullptr;
    Frame* f = FP;
    const int cur = f->R ? f->R->Level : 0;
    // When called from the routine one level out, the current frame is that outer frame.
    if (cur == r->Level - 1)
        return f;
    // Otherwise Outer links are followed, one level out per step. For example, a level-3 frame
    // calling a level-2 routine steps twice, to the level-1 frame that encloses r.
    for (int k = cur; k >= r->Level && f; --k)
        f = f->Outer;
    return f;
}

void Machine::CaptureAndRestore(Frame* caller)
{
    CaptureError();
    FP = caller;
}

void Machine::TrackCreated(TObject* o)
{
    if (!o)
        return;
    // A new object may reuse the address of one freed earlier, so it is taken off Freed and is not
    // reported as freed.
    Created.insert(o);
    Freed.erase(o);
    if (auto* component = dynamic_cast<TComponent*>(o)) {
        // The watcher is created lazily, on the first tracked component.
        if (!Watcher)
            Watcher = std::make_unique<CreatedWatcher>(*this);
        component->FreeNotification(Watcher.get());
    }
}

void Machine::FreeObject(TObject* o)
{
    if (!o)
        return;
    // A nil object is ignored, and a freed object is reported by CheckObject before the Created
    // lookup.
    CheckObject(o);
    auto it = Created.find(o);
    if (it == Created.end())
        throw EInvalidOperation(QStringLiteral("Cannot free an object the script did not create"));
    Created.erase(it);
    // The object goes to Freed before it is deleted, so any later use of the pointer is caught.
    Freed.insert(o);
    delete o;
}

TScriptException* Machine::MakeException(const QString& className, const QString& message)
{
    auto* e = new TScriptException(className, message);
    // Tracked like any object the script created, so the script may free it and DisposeException
    // can find it.
    TrackCreated(e);
    return e;
}

void Machine::CheckObjectFully(TObject* o) const
{
    if (!o)
        throw EInvalidPointer(QStringLiteral("Access violation: the object is nil"));
    if (Freed.count(o))
        throw EInvalidPointer(QStringLiteral("Access violation: the object was freed"));
}

// Must be called inside a catch block: the bare throw rethrows the exception being handled, and
// each kind is mapped to a script exception object. A halt has none and gives null.
TScriptException* Machine::CurrentException()
{
    try {
        throw;
    } catch (ScriptRaise& r) {
        return r.Obj;
    } catch (ScriptHalt&) {
        return nullptr;
    } catch (const Exception& e) {
        return MakeException(e.ClassName(), e.Message());
    } catch (const std::bad_alloc&) {
        return MakeException(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        return MakeException(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    } catch (...) {
        return MakeException(QStringLiteral("Exception"), QStringLiteral("Unknown exception"));
    }
}

void Machine::CallNative(int importIndex, Slot* args, int argCount, Slot* result, TObject* self,
                         const TScriptClass* ctorClass)
{
    const ImportDecl& imp = *Prog->Imports[size_t(importIndex)];
    const TScriptNative& fn = Natives[size_t(importIndex)];
    // A bound native receives a TScriptCall view of the argument cells, the result cell and self.
    if (fn) [[likely]] {
        TScriptCall call(Exec, &imp.Sig, args, argCount, result, self);
        call.FCtorClass = ctorClass;
        fn(call);
        return;
    }
    // Declared properties without helpers use the published property.
    if ((imp.K == ImportDecl::PropRead || imp.K == ImportDecl::PropWrite) && self) {
        PropertySite site;
        site.Resolve(*self, imp.Sig.Name);
        if (imp.K == ImportDecl::PropRead)
            ReadPublished(*site.Prop, imp.Sig.Result, *self, *result);
        else
            WritePublished(*site.Prop, imp.Sig.Params.back().T, *self, args[argCount - 1]);
        return;
    }
    const QString what = imp.Class ? imp.Class->Name() + QLatin1Char('.') + imp.Sig.Name : imp.Sig.Name;
    throw Exception(QStringLiteral("Routine %1 is declared but not bound").arg(what));
}

// ---- evaluation helpers -----------------------------------------------------------------------------
void EvalInto(Machine& m, Expr* e, Slot& out)
{
    // The value is stored by the expression's own category, with no conversion to any target type.
    // StoreFrom does that conversion.
    switch (e->T->Category()) {
    case Cat::Ord: out.N.i = e->I(m); break;
    case Cat::Flt: out.N.d = e->F(m); break;
    case Cat::Str: out.S = e->S(m); break;
    case Cat::Var: VariantToSlot(e->V(m), out); break;
    case Cat::Obj: out.N.o = e->O(m); break;
    case Cat::Set:
    case Cat::Agg:
        out.H = e->R(m);
        break;
    // An expression without a storage category is still evaluated, through I, for its side
    // effects.
    default: e->I(m); break;
    }
}

void StoreFrom(Machine& m, const Type* t, Expr* e, Slot& out)
{
    switch (t->Category()) {
    // Unlike EvalInto, the value is converted to the target type t: ordinals are wrapped into its
    // range, and floats are narrowed to Single or Currency.
    case Cat::Ord: out.N.i = t->Wrap(e->I(m)); break;
    case Cat::Flt: {
        double d = e->F(m);
        if (t->FKind == FloatKind::Single)
            d = double(float(d));
        else if (t->FKind == FloatKind::Currency)
            d = double(Currency::fromDouble(d).scaled) / 10000.0;
        out.N.d = d;
        break;
    }
    case Cat::Str: out.S = e->S(m); break;
    case Cat::Var: VariantToSlot(e->V(m), out); break;
    case Cat::Obj: out.N.o = e->O(m); break;
    case Cat::Set: out.H = e->R(m); break;
    case Cat::Agg: {
        Ref r = e->R(m);
        // A static array or record that other holders share is cloned so the target does not alias
        // them. A temporary with a single reference is moved in as it is.
        if (t->IsValueAggregate() && r && r.get()->refs > 1)
            out.H = CloneAggregate(t, r);
        else
            out.H = std::move(r);
        break;
    }
    default: e->I(m); break;
    }
}

// ---- standard functions in place -------------------------------------------------------------------------
// The same results as the library's natives of these names.
int64_t FastNative::I(Machine& m)
{
    // When the script has replaced the native of this name, the general call runs instead.
    if (Replaced(m)) [[unlikely]]
        return General->I(m);
    const auto& a = General->Args;
    if (Id == FastNativeId::Pos) {
        // The first argument is evaluated on its own line so the arguments are evaluated left to
        // right.
        const QString sub = a[0]->S(m);
        return ::Pos(sub, a[1]->S(m));
    }
    InternalError("fast native ordinal");
}
double FastNative::F(Machine& m)
{
    if (Replaced(m)) [[unlikely]]
        return General->F(m);
    const auto& a = General->Args;
    switch (Id) {
    // Int and Frac truncate toward zero: -2.7 gives -2 and -0.7.
    case FastNativeId::Int: return std::trunc(a[0]->F(m));
    case FastNativeId::Frac: {
        const double v = a[0]->F(m);
        return v - std::trunc(v);
    }
    case FastNativeId::Pos: return double(I(m));
    default: InternalError("fast native float");
    }
}
QString FastNative::S(Machine& m)
{
    if (Replaced(m)) [[unlikely]]
        return General->S(m);
    const auto& a = General->Args;
    switch (Id) {
    case FastNativeId::Copy: {
        const QString s = a[0]->S(m);
        // Evaluated before the third argument so the arguments run left to right.
        const int index = int(a[1]->I(m));
        return ::Copy(s, index, int(a[2]->I(m)));
    }
    case FastNativeId::UpperCase:
    case FastNativeId::LowerCase: {
        // The argument is most often a temporary of its own: changed in
        // place, without the copy the library routine makes.
        QString r = a[0]->S(m);
        const bool up = Id == FastNativeId::UpperCase;
        for (QChar& c : r)
            c = up ? UpCase(c) : LowCase(c);
        return r;
    }
    default: InternalError("fast native string");
    }
}
Variant FastNative::V(Machine& m)
{
    if (Replaced(m)) [[unlikely]]
        return General->V(m);
    // The variant result is built by the node's own result category.
    switch (T->Category()) {
    case Cat::Ord: return Variant((long long)I(m));
    case Cat::Flt: return Variant(F(m));
    default: return Variant(S(m));
    }
}

// ---- default accessors ---------------------------------------------------------------------------------
int64_t Expr::I(Machine&) { InternalError("ordinal access"); }
// Each node implements only the accessors of its own categories, and every other accessor is an
// internal error. Ordinal nodes also answer a float request, by converting their integer.
double Expr::F(Machine& m)
{
    if (T && T->Category() == Cat::Ord)
        return double(I(m));
    InternalError("float access");
}
QString Expr::S(Machine&) { InternalError("string access"); }
Variant Expr::V(Machine&) { InternalError("variant access"); }
TObject* Expr::O(Machine&) { InternalError("object access"); }
Ref Expr::R(Machine&) { InternalError("aggregate access"); }

// ---- conversions ----------------------------------------------------------------------------------------
Variant ToVariant::V(Machine& m)
{
    Slot s;
    EvalInto(m, A.get(), s);
    // An object becomes the pointer's integer value, and nil becomes an empty variant.
    if (A->T->Category() == Cat::Obj)
        return s.N.o ? Variant((long long)(intptr_t)s.N.o) : Variant();
    return TypedToVariant(A->T, s);
}

int64_t FromVariant::I(Machine& m)
{
    const Variant v = A->V(m);
    Slot s;
    // Converted like any typed store, so the integer is wrapped into the target type's range.
    VariantToTyped(T, v, s);
    return s.N.i;
}
QString FromVariant::S(Machine& m)
{
    const Variant v = A->V(m);
    // Null is rejected as a string, while an empty variant converts through toString.
    if (v.isNull())
        throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    return v.toString();
}
TObject* FromVariant::O(Machine& m)
{
    const Variant v = A->V(m);
    // Only an empty or Null variant converts to an object, and it gives nil.
    if (v.isEmptyOrNull())
        return nullptr;
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant into an object"));
}

Variant VarBin::V(Machine& m)
{
    const Variant a = A->V(m), b = B->V(m);
    switch (Oper) {
    case Op::Add: return VarAdd(a, b);
    case Op::Sub: return VarSub(a, b);
    case Op::Mul: return VarMul(a, b);
    case Op::Div: return VarDiv(a, b);
    case Op::IntDiv: return VarIntDiv(a, b);
    case Op::Mod: return VarMod(a, b);
    case Op::And: return VarAnd(a, b);
    case Op::Or: return VarOr(a, b);
    case Op::Xor: return VarXor(a, b);
    case Op::Shl: return VarShl(a, b);
    case Op::Shr: return VarShr(a, b);
    default: return Variant(I(m) != 0);
    }
}

int64_t VarBin::I(Machine& m)
{
    // and, or and xor reuse the variant result and read it as a Boolean.
    if (Oper == Op::And || Oper == Op::Or || Oper == Op::Xor)
        return V(m).toBool();
    const Variant a = A->V(m), b = B->V(m);
    if (Oper == Op::Eq)
        return VarEquals(a, b);
    // Ordering is computed once for the four order tests, while equality and inequality use
    // VarEquals.
    const TVarCompareResult c = VarCompare(a, b);
    switch (Oper) {
    case Op::Ne: return !VarEquals(a, b);
    case Op::Lt: return c == TVarCompareResult::LessThan;
    case Op::Le: return c == TVarCompareResult::LessThan || c == TVarCompareResult::Equal;
    case Op::Gt: return c == TVarCompareResult::GreaterThan;
    case Op::Ge: return c == TVarCompareResult::GreaterThan || c == TVarCompareResult::Equal;
    default: InternalError("variant compare");
    }
}

// ---- sets -------------------------------------------------------------------------------------------------
Ref SetCtor::R(Machine& m)
{
    auto* box = new SetBox;
    Ref r(box);
    // Each item is a single value or a lo..hi range. Only members 0 to 255 are set, so
    // out-of-range parts are dropped.
    for (auto& [lo, hi] : Items) {
        const int64_t a = lo->I(m);
        const int64_t b = hi ? hi->I(m) : a;
        for (int64_t v = std::max<int64_t>(a, 0); v <= std::min<int64_t>(b, 255); ++v)
            box->Bits.set(size_t(v));
        // Only a non-empty range that overlaps 0..255 and runs past it is a range error.
        // [250..300] raises, while [300], [-5..-1] and the empty [5..2] just add nothing. The Ref
        // frees the box when the error is thrown.
        if (a < 0 || a > 255 || (hi && (b < 0 || b > 255)))
            if (a <= b && !(b < 0 || a > 255) && (a < 0 || b > 255))
                RangeError();
    }
    return r;
}

static std::bitset<256> BitsOf(const Ref& r)
{
    // A null handle reads as the empty set.
    return r ? r.as<SetBox>()->Bits : std::bitset<256>();
}

Ref SetBin::R(Machine& m)
{
    const auto a = BitsOf(A->R(m)), b = BitsOf(B->R(m));
    auto* box = new SetBox;
    Ref r(box);
    switch (Oper) {
    // + is union and - is difference, and every other operator gives the intersection.
    case Op::Add: box->Bits = a | b; break;
    case Op::Sub: box->Bits = a & ~b; break;
    default: box->Bits = a & b; break;
    }
    return r;
}

int64_t SetBin::I(Machine& m)
{
    const auto a = BitsOf(A->R(m)), b = BitsOf(B->R(m));
    switch (Oper) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    // a <= b holds when no member of a lies outside b, and >= is the reverse.
    case Op::Le: return (a & ~b).none();
    case Op::Ge: return (b & ~a).none();
    default: InternalError("set compare");
    }
}

// ---- arrays ----------------------------------------------------------------------------------------------
namespace {
// The box of an "array of const" built from a list: its items' VTypes ride along.
struct VarRecArray final : CountedArray
{
    // Types is indexed like the items, one VType per element.
    VarRecArray(size_t n, std::vector<VarRecType> types) : CountedArray(n), Types(std::move(types)) {}
    std::vector<VarRecType> Types;
};

// The VType of an item whose box does not carry it, from its variant.
VarRecType VarRecTypeOf(const Variant& v)
{
    switch (v.type()) {
    case VarType::Boolean: return VarRecType::Boolean;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: return VarRecType::Extended;
    case VarType::Currency: return VarRecType::Currency;
    case VarType::String: return VarRecType::AnsiString;
    case VarType::OleStr: return VarRecType::WideString;
    case VarType::Int64:
    case VarType::LongWord: {
        const int64_t x = v.rawInt();
        // Values that fit 32 bits count as Integer: 5 gives Integer, and 3,000,000,000 gives
        // Int64.
        return x < INT32_MIN || x > INT32_MAX ? VarRecType::Int64 : VarRecType::Integer;
    }
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word: return VarRecType::Integer;
    // Every variant type not listed above, Empty and Null among them, counts as Variant.
    default: return VarRecType::Variant;   // Empty, Null
    }
}
} // namespace

Ref ArrayCtor::R(Machine& m)
{
    // A list with recorded VTypes gets the tagged box, so VarRecField can read each item's VType
    // back.
    ArrayBox* box = VarRecTypes.empty() ? NewArray(Items.size()) : new VarRecArray(Items.size(), VarRecTypes);
    Ref r(box);
    for (size_t i = 0; i < Items.size(); ++i)
        StoreFrom(m, Elem, Items[i].get(), box->Items[i]);
    return r;
}

std::pair<VarRecType, Variant> VarRecField::Item(Machine& m)
{
    const Ref r = Arr->R(m);
    const Slot& cell = *ArrayElem::Cell(r.as<ArrayBox>(), Index->I(m));
    const Variant v = SlotToVariant(cell);
    const auto* tagged = dynamic_cast<const VarRecArray*>(r.get());
    // The cell's offset from the start of Items is its index, used to look up the recorded VType.
    const size_t k = size_t(&cell - r.as<ArrayBox>()->Items.data());   // Cell unpacked the box
    // A recorded VType wins, and otherwise it is derived from the stored variant.
    return {tagged && k < tagged->Types.size() ? tagged->Types[k] : VarRecTypeOf(v), v};
}

int64_t VarRecField::I(Machine& m)
{
    const auto [type, v] = Item(m);
    switch (Field) {
    case VarRecFieldId::VType: return int64_t(type);
    case VarRecFieldId::VBoolean: return v.toBool() ? 1 : 0;
    case VarRecFieldId::VChar:
    case VarRecFieldId::VWideChar:
        if (v.isText())
            return v.rawText().isEmpty() ? 0 : v.rawText().at(0).unicode();
        return v.toInt();
    case VarRecFieldId::VInt64: return v.toInt64();
    default: return v.toInt();
    }
}

double VarRecField::F(Machine& m)
{
    const Variant v = Item(m).second;
    return Field == VarRecFieldId::VCurrency ? v.toCurrency().toDouble() : v.toDouble();
}

QString VarRecField::S(Machine& m)
{
    const Variant v = Item(m).second;
    // Empty and Null read as an empty string.
    return v.isEmptyOrNull() ? QString() : v.toString();
}

Variant VarRecField::V(Machine& m)
{
    return Item(m).second;
}

// ---- calls -----------------------------------------------------------------------------------------------
namespace {
// Pops the frame's cells on every exit from the call, throws included.
struct StackGuard
{
    Machine& M;
    Slot* Base;
    int N;
    ~StackGuard() { M.Stack.Pop(Base, N); }
};

void BindArgs(Machine& m, const std::vector<ParamDecl>& params, std::vector<ExprP>& args, Slot* base)
{
    // The argument list may not be longer than params. By-reference parameters get the argument's
    // address, const parameters get the value as evaluated, and value parameters get it converted
    // to the parameter type.
    for (size_t i = 0; i < args.size(); ++i) {
        const ParamDecl& p = params[i];
        Expr* a = args[i].get();
        if (p.ByRef())
            base[i].N.ref = a->Addr(m);
        else if (p.Mode == ParamMode::Const)
            EvalInto(m, a, base[i]);
        else
            StoreFrom(m, p.T, a, base[i]);
    }
}
} // namespace

// Drops a PlainFrame: its cells need no more than their number zeroed.
struct PlainStackGuard
{
    SlotStack& Stack;
    Slot* Base;
    int N;
    ~PlainStackGuard() { Stack.PopPlain(Base, N); }
};

void RoutineCall::Finish()
{
    const auto& params = Target->Sig.Params;
    Passing.clear();
    for (size_t i = 0; i < Args.size(); ++i) {
        const ParamDecl& p = params[i];
        // The passing mode of each argument is fixed once here, so BindArgs does no per-call
        // lookup of parameter modes or types.
        const Pass how = p.ByRef()                       ? Pass::ByRef
            : p.Mode == ParamMode::Const                 ? Pass::Const
            : p.T->Category() == Cat::Ord                ? Pass::Ordinal
                                                         : Pass::Value;
        const bool int32 = p.T->Kind == TypeKind::Integer && p.T->Bits == 32 && p.T->Signed;
        Passing.push_back(ArgPass{Args[i].get(), p.T, how, int32});
        // OrdinalArgs is and-ed with each argument, so one argument passed in any other way turns
        // off the fast path in I.
        OrdinalArgs = OrdinalArgs && how == Pass::Ordinal;
    }
}

void RoutineCall::BindArgs(Machine& m, Slot* base)
{
    Slot* cell = base;
    for (const ArgPass& a : Passing) {
        switch (a.How) {
        case Pass::Ordinal: cell->N.i = a.Wrap(a.E->I(m)); break;
        case Pass::ByRef: cell->N.ref = a.E->Addr(m); break;
        case Pass::Const: EvalInto(m, a.E, *cell); break;
        case Pass::Value: StoreFrom(m, a.T, a.E, *cell); break;
        }
        ++cell;
    }
}

template <typename Fn>
auto RoutineCall::Call(Machine& m, Fn take)
{
    const Routine* r = Target;
    const int n = r->NumSlots;
    // The enclosing frame is found from the caller's frame pointer before the new cells are
    // pushed.
    Frame* outer = r->Level <= 1 ? nullptr : m.OuterFor(r);
    Slot* base = m.Stack.Push(n);
    StackGuard g{m, base, n};
    // Arguments are evaluated into the pushed cells, in order.
    BindArgs(m, base);
    m.Invoke(r, base, outer);
    if (r->ResultSlot < 0) {
        Slot none;   // a procedure where a value is asked (a call statement)
        return take(none);
    }
    // take reads, or moves out of, the result cell before the guard pops the frame.
    return take(base[r->ResultSlot]);
}

// The common case gets its own path: a function over ordinals whose frame
// holds only numbers (recursive integer functions, small helpers). No
// per-cell set-up or release, no argument dispatch, one host frame.
int64_t RoutineCall::I(Machine& m)
{
    const Routine* r = Target;
    if (OrdinalArgs && r->PlainFrame && r->ResultSlot >= 0) [[likely]] {
        const int n = r->NumSlots;
        // The result is read from base before the guard zeroes the frame.
        Frame* outer = r->Level <= 1 ? nullptr : m.OuterFor(r);
        Slot* base = m.Stack.Push(n);
        PlainStackGuard g{m.Stack, base, n};
        Slot* cell = base;
        for (const ArgPass& a : Passing)
            (cell++)->N.i = a.Wrap(a.E->I(m));
        m.RunFrame(r, base, outer);
        return base[r->ResultSlot].N.i;
    }
    return CallExpr::I(m);
}

template <typename Fn>
auto NativeCall::Call(Machine& m, Fn take)
{
    const int n = int(Args.size());
    // The n argument cells are followed by one result cell at base[n].
    Slot* base = m.Stack.Push(n + 1);
    StackGuard g{m, base, n + 1};
    // Self is checked before any argument runs, so a nil or freed object fails first.
    TObject* self = Self ? m.CheckObject(Self->O(m)) : nullptr;
    BindArgs(m, Sig->Params, Args, base);
    m.CallNative(Import, base, n, &base[n], self, CtorClass);
    if (Sig->IsConstructor)
        m.TrackCreated(base[n].N.o);
    return take(base[n]);
}

// The general path of I stays out of line so RoutineCall's fast path stays lean.
template <typename D>
[[gnu::noinline]] int64_t CallExpr<D>::I(Machine& m)
{
    // Each accessor takes one field of the result cell. Strings and handles are moved out, since
    // the cell is about to be dropped.
    return static_cast<D*>(this)->Call(m, [](Slot& s) { return s.N.i; });
}
template <typename D>
double CallExpr<D>::F(Machine& m)
{
    // Ordinal results are read as integers and then converted.
    if (T->Category() == Cat::Ord)
        return double(I(m));
    return static_cast<D*>(this)->Call(m, [](Slot& s) { return s.N.d; });
}
template <typename D>
QString CallExpr<D>::S(Machine& m)
{
    return static_cast<D*>(this)->Call(m, [](Slot& s) { return std::move(s.S); });
}
template <typename D>
Variant CallExpr<D>::V(Machine& m)
{
    return static_cast<D*>(this)->Call(m, [](Slot& s) { return SlotToVariant(s); });
}
template <typename D>
TObject* CallExpr<D>::O(Machine& m)
{
    return static_cast<D*>(this)->Call(m, [](Slot& s) { return s.N.o; });
}
template <typename D>
Ref CallExpr<D>::R(Machine& m)
{
    return static_cast<D*>(this)->Call(m, [](Slot& s) { return std::move(s.H); });
}
template struct CallExpr<RoutineCall>;
template struct CallExpr<NativeCall>;

// ---- published properties ----------------------------------------------------------------------------
void PropertySite::Resolve(const TObject& o, const QString& name)
{
    const ClassInfo& ci = o.ClassType();
    const PropInfo* p = ci.FindProperty(name);
    if (!p) {
        // Leaving Type null means the next access asks again (and fails again).
        Type = nullptr;   // so the next access asks (and fails) again
        throw EPropertyError(QStringLiteral("Unknown property %1 of %2").arg(name, ci.Name()));
    }
    // The object's dynamic type is recorded together with the property found for it.
    Type = &typeid(o);
    Prop = p;
}

void ReadPublished(const PropInfo& p, const Type* t, const TObject& o, Slot& out)
{
    // The number getter is preferred when the type reads as a number. Class properties use the
    // object getter, and anything else goes through the Variant getter. With no matching getter,
    // out is left as it was.
    if (p.GetOrdinal && ReadsAsNumber(t)) {
        out.N.i = t->Wrap(p.GetOrdinal(o));
    } else if (p.Kind == TTypeKind::Class) {
        if (p.GetObject)
            out.N.o = p.GetObject(o);
    } else if (p.Get) {
        VariantToTyped(t, p.Get(o), out);
    }
}

void WritePublished(const PropInfo& p, const Type* t, TObject& o, const Slot& v)
{
    // A read-only property fails before any setter is looked up. The setter is then chosen in the
    // same order as ReadPublished.
    if (p.IsReadOnly())
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(p.Name));
    if (p.SetOrdinal && WritesAsNumber(t))
        p.SetOrdinal(o, SetterNumber(t, v.N.i));
    else if (p.Kind == TTypeKind::Class)
        p.SetObject(o, v.N.o);
    else
        p.Set(o, TypedToVariant(t, v));
}

template <typename Fn>
auto PublishedGet::Read(Machine& m, Fn take)
{
    // The object is checked for nil or freed before its property is looked up.
    TObject* o = m.CheckObject(Object.O(m));
    return take(Site.Find(*o, Name), *o);
}
int64_t PublishedGet::I(Machine& m)
{
    return Read(m, [this](const PropInfo& p, const TObject& o) {
        Slot s;
        ReadPublished(p, T, o, s);
        return s.N.i;
    });
}
double PublishedGet::F(Machine& m)
{
    return Read(m, [](const PropInfo& p, const TObject& o) { return p.Get(o).toDouble(); });
}
QString PublishedGet::S(Machine& m)
{
    return Read(m, [](const PropInfo& p, const TObject& o) { return p.Get(o).toString(); });
}
Variant PublishedGet::V(Machine& m)
{
    return Read(m, [](const PropInfo& p, const TObject& o) { return p.Get(o); });
}
TObject* PublishedGet::O(Machine& m)
{
    return Read(m, [](const PropInfo& p, const TObject& o) { return p.GetObject ? p.GetObject(o) : nullptr; });
}
Ref PublishedGet::R(Machine& m)
{
    return Read(m, [this](const PropInfo& p, const TObject& o) {
        Slot s;
        VariantToTyped(T, p.Get(o), s);
        return std::move(s.H);
    });
}

template <typename Fn>
auto DeclaredPropGet::Read(Machine& m, TObject* o, Fn take)
{
    Slot s;
    // A bound helper native wins over the published property.
    if (const TScriptNative& helper = m.Natives[size_t(Import)]) [[unlikely]] {
        TScriptCall call(m.Exec, Sig, nullptr, 0, &s, o);
        helper(call);
    } else {
        ReadPublished(Site.Find(*o, Sig->Name), T, *o, s);
    }
    return take(s);
}
// Numbers, the common case in loops, go without a cell.
int64_t DeclaredPropGet::I(Machine& m)
{
    TObject* o = m.CheckObject(Object.O(m));
    // Without a helper, a number property is read straight from its ordinal getter, with no cell
    // in between.
    if (!m.Natives[size_t(Import)]) [[likely]] {
        const PropInfo& p = Site.Find(*o, Sig->Name);
        if (p.GetOrdinal && ReadsAsNumber(T)) [[likely]]
            return T->Wrap(p.GetOrdinal(*o));
    }
    return Read(m, o, [](Slot& s) { return s.N.i; });
}
double DeclaredPropGet::F(Machine& m)
{
    if (T->Category() == Cat::Ord)
        return double(I(m));
    return Read(m, m.CheckObject(Object.O(m)), [](Slot& s) { return s.N.d; });
}
QString DeclaredPropGet::S(Machine& m)
{
    return Read(m, m.CheckObject(Object.O(m)), [](Slot& s) { return std::move(s.S); });
}
Variant DeclaredPropGet::V(Machine& m)
{
    return Read(m, m.CheckObject(Object.O(m)), [](Slot& s) { return SlotToVariant(s); });
}
TObject* DeclaredPropGet::O(Machine& m)
{
    return Read(m, m.CheckObject(Object.O(m)), [](Slot& s) { return s.N.o; });
}
Ref DeclaredPropGet::R(Machine& m)
{
    return Read(m, m.CheckObject(Object.O(m)), [](Slot& s) { return std::move(s.H); });
}

// ---- classes ------------------------------------------------------------------------------------------------
bool ObjectIsA(TObject* o, const TScriptClass* c)
{
    if (!o)
        return false;
    // A script exception is matched by its class name alone. Only TObject or its exact class
    // matches here, which is why the program-aware overload handles such objects first.
    if (auto* e = dynamic_cast<TScriptException*>(o)) {
        // Walk the declared exception classes from the object's class name.
        const QString& name = e->ExceptionClass();
        if (c->Name().compare(QLatin1String("TObject"), Qt::CaseInsensitive) == 0)
            return true;
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
        return false;   // refined by the caller with the program's classes
    }
    // A class with runtime class info is matched by that info or by name, and a class without it
    // by name only.
    if (c->Info())
        return o->ClassType().InheritsFrom(*c->Info()) || o->ClassType().InheritsFrom(c->Name());
    return o->ClassType().InheritsFrom(c->Name());
}

static bool ExceptionIsA(const Program* prog, TScriptException* e, const TScriptClass* c)
{
    // A class name the program does not declare is treated as the program's base exception class.
    TScriptClass* k = prog->FindClass(e->ExceptionClass());
    if (!k)
        k = prog->ExceptionClass;
    return k && k->InheritsFrom(c);
}

bool ObjectIsA(const Program* prog, TObject* o, const TScriptClass* c)
{
    if (auto* e = dynamic_cast<TScriptException*>(o))
        return ExceptionIsA(prog, e, c);
    return ObjectIsA(o, c);
}

int64_t IsExpr::I(Machine& m)
{
    TObject* o = Obj->O(m);
    // nil is never an instance, and the nil case returns before any object check.
    if (!o)
        return 0;
    m.CheckObject(o);
    return ObjectIsA(m.Prog, o, Class);
}

TObject* AsExpr::O(Machine& m)
{
    TObject* o = Obj->O(m);
    // nil passes an as-cast and stays nil.
    if (!o)
        return nullptr;
    m.CheckObject(o);
    if (!ObjectIsA(m.Prog, o, Class))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return o;
}

// ---- statements -----------------------------------------------------------------------------------------------
Flow ExprStmt::Exec(Machine& m)
{
    Slot s;
    // The value is computed and then thrown away.
    EvalInto(m, E.get(), s);
    return Flow::Normal;
}

Flow Assign::Exec(Machine& m)
{
    const Type* t = Target->T;
    switch (t->Category()) {
    case Cat::Ord: {
        // The value is computed before the target's address is taken. Anything the evaluation does
        // to the target's storage therefore happens before the address is used.
        const int64_t v = t->Wrap(Val->I(m));
        Target->NumAddr(m)->i = v;
        break;
    }
    case Cat::Flt: {
        Slot tmp;
        // Going through StoreFrom rounds the value to Single or Currency when the target is one.
        StoreFrom(m, t, Val.get(), tmp);
        Target->NumAddr(m)->d = tmp.N.d;
        break;
    }
    case Cat::Str: {
        QString v = Val->S(m);
        Target->Addr(m)->S = std::move(v);
        break;
    }
    case Cat::Obj: {
        TObject* v = Val->O(m);
        Target->Addr(m)->N.o = v;
        break;
    }
    default: {
        Slot tmp;
        StoreFrom(m, t, Val.get(), tmp);
        Slot* c = Target->Addr(m);
        // The fields are moved in one by one, with the tag last.
        c->N = tmp.N;
        c->S = std::move(tmp.S);
        c->H = std::move(tmp.H);
        c->VT = tmp.VT;
        break;
    }
    }
    return Flow::Normal;
}

Flow StrCharAssign::Exec(Machine& m)
{
    const int64_t ch = Val->I(m);
    const int64_t k = Index->I(m);
    Slot* c = Target->Addr(m);
    // The index is 1-based: in 'abc', k = 3 changes S[2], and 0 or 4 is a range error. The
    // character keeps only its low 16 bits.
    if (k < 1 || k > c->S.size())
        RangeError();
    c->S[qsizetype(k - 1)] = QChar(char16_t(ch));
    return Flow::Normal;
}

Flow PropSet::Exec(Machine& m)
{
    TObject* self = m.CheckObject(Object.O(m));
    // Numbers written to a published property, the common case in loops,
    // go without a cell or a Variant.
    if ((Import < 0 || (Args.size() == 1 && !m.Natives[size_t(Import)])) && WritesAsNumber(ValType)) [[likely]] {
        const int64_t number = ValType->Wrap(Args.back()->I(m));
        const PropInfo& p = Site.Find(*self, Name);
        if (p.SetOrdinal) [[likely]] {
            p.SetOrdinal(*self, SetterNumber(ValType, number));
            return Flow::Normal;
        }
        // A property without a number setter still takes the value through WritePublished.
        Slot value;
        value.N.i = number;
        WritePublished(p, ValType, *self, value);
        return Flow::Normal;
    }
    return ExecGeneral(m, self);
}

Flow PropSet::ExecGeneral(Machine& m, TObject* self)
{
    const int n = int(Args.size());
    // An indexed property or a writer native: the general call.
    if (Import >= 0 && (n > 1 || m.Natives[size_t(Import)])) {
        Slot* base = m.Stack.Push(n);
        StackGuard g{m, base, n};
        BindArgs(m, Sig->Params, Args, base);
        // A write has no result, so no result cell is pushed or passed.
        m.CallNative(Import, base, n, nullptr, self);
        return Flow::Normal;
    }
    Slot value;
    // The value is converted to the property's type before the write.
    StoreFrom(m, ValType, Args.back().get(), value);
    WritePublished(Site.Find(*self, Name), ValType, *self, value);
    return Flow::Normal;
}

Flow CaseStmt::Exec(Machine& m)
{
    if (IsString) {
        const QString s = Sel->S(m);
        // The first branch that has a matching label runs.
        for (auto& b : Branches)
            if (b.Labels.contains(s))
                return RunStmt(m, b.Body.get());
    } else {
        const int64_t v = Sel->I(m);
        // Ranges are inclusive at both ends, and the first branch that has a match runs.
        for (auto& b : Branches)
            for (auto& [lo, hi] : b.Ranges)
                if (v >= lo && v <= hi)
                    return RunStmt(m, b.Body.get());
    }
    // With no match and no else branch, nothing runs.
    return Else ? RunStmt(m, Else.get()) : Flow::Normal;
}

namespace {
void DisposeException(Machine& m, TScriptException* e)
{
    // Only exceptions still in Created are deleted. One the script already freed, or did not
    // create, is left alone.
    auto it = m.Created.find(e);
    if (it == m.Created.end())
        return;
    m.Created.erase(it);
    m.Freed.insert(e);
    delete e;
}
} // namespace

Flow TryExcept::Exec(Machine& m)
{
    Frame* fp = m.FP;
    try {
        return Body->Exec(m);
    } catch (ScriptHalt&) {
        throw;
    } catch (...) {
        // The frame pointer goes back to the frame of the try, since the throw may have come from
        // nested calls.
        m.FP = fp;
        TScriptException* e = m.CurrentException();
        Stmt* handler = nullptr;
        const Handler* chosen = nullptr;
        if (Bare) {
            // A bare except runs its single body for any exception.
            handler = Handlers.empty() ? nullptr : Handlers[0].Body.get();
        } else {
            for (const auto& h : Handlers)
                if (ObjectIsA(m.Prog, e, h.Class)) {
                    chosen = &h;
                    handler = h.Body.get();
                    break;
                }
            if (!chosen) {
                // With no match and no else branch, the original exception goes on outward.
                if (!ElseBody)
                    throw;
                handler = ElseBody.get();
            }
        }
        // Cleared so an error in the handler records its own place.
        m.ErrCaptured = false;
        if (chosen && chosen->VarSlot >= 0)
            (chosen->GlobalVar ? m.Globals[size_t(chosen->VarSlot)] : m.FP->Slots[chosen->VarSlot]).N.o = e;
        Flow f = Flow::Normal;
        try {
            if (handler)
                f = RunStmt(m, handler);
        } catch (ScriptRaise& r) {
            // A handler that re-raises the same object keeps it alive for the outer handler, while
            // raising a different one frees the old one first.
            if (r.Obj != e)
                DisposeException(m, e);
            throw;
        } catch (...) {
            DisposeException(m, e);
            throw;
        }
        DisposeException(m, e);
        return f;
    }
}

Flow TryFinally::Exec(Machine& m)
{
    Frame* fp = m.FP;
    Flow f;
    try {
        f = Body->Exec(m);
    } catch (ScriptHalt&) {
        m.FP = fp;
        // On a halt the finally block runs in its halt-safe form, and the halt then continues.
        m.RunFinallyAfterHalt(Finally.get());
        throw;
    } catch (...) {
        m.FP = fp;
        Finally->Exec(m);
        throw;
    }
    const Flow g = Finally->Exec(m);
    // A flow change inside the finally block, such as an exit, overrides that of the body.
    return g != Flow::Normal ? g : f;
}

Flow RaiseStmt::Exec(Machine& m)
{
    if (!Obj) {
        // A routine with a bare raise called from outside any handler: a
        // rethrow without an exception would end the process.
        if (!std::current_exception())
            throw Exception(QStringLiteral("RAISE without an exception object outside an exception handler"));
        try {
            throw;
        } catch (ScriptHalt&) {
            throw;
        } catch (...) {
            // A platform error is turned into a script exception object so that outer handlers can
            // match it and bind it.
            throw ScriptRaise{m.CurrentException()};
        }
    }
    TObject* o = Obj->O(m);
    auto* e = dynamic_cast<TScriptException*>(o);
    if (!e) {
        // A nil or freed object is reported here. Any other object is wrapped in a new exception
        // named after its class.
        m.CheckObject(o);
        e = m.MakeException(o->ClassName(), QStringLiteral("Exception of class %1").arg(o->ClassName()));
    }
    throw ScriptRaise{e};
}

Flow SetLengthStmt::Exec(Machine& m)
{
    const int64_t n = CheckedLength(Len->I(m));
    Slot* c = Target->Addr(m);
    const Type* et = Target->T->Base;
    // New cells start empty; only elements that hold their own aggregate
    // need one made.
    const bool build = et->Kind == TypeKind::StaticArray || et->Kind == TypeKind::Record;
    if (!c->H) {
        // A nil array resized to 0 stays nil.
        if (n == 0)
            return Flow::Normal;
        ArrayBox* box = NewArray(size_t(n), et);
        c->H = Ref(box);
        if (build)
            for (auto& s : box->Items)
                InitSlot(et, s);
        return Flow::Normal;
    }
    // A shared array is copied first, so other holders keep their contents and length.
    if (c->H.get()->refs > 1)   // copy on resize, as the platform does
        c->H = CopyArray(c->H.as<ArrayBox>(), et);
    ArrayBox* box = c->H.as<ArrayBox>();
    const size_t old = box->Size();
    ResizeArray(box, size_t(n));
    // Only the added cells are built. Going from 3 to 5 builds cells 3 and 4, and a shrink builds
    // none.
    if (build)
        for (size_t i = old; i < size_t(n); ++i)
            InitSlot(et, box->Items[i]);
    return Flow::Normal;
}


Flow StrProcStmt::Exec(Machine& m)
{
    switch (K) {
    case Delete: {
        const int64_t index = A->I(m), count = B->I(m);
        Slot* c = Target->Addr(m);
        const qsizetype len = c->S.size();
        // The index is 1-based, and the count is clipped to the end of the string. Deleting 10
        // from index 4 of 'hello' leaves 'hel'. A bad index or a count of 0 or less changes
        // nothing.
        if (index >= 1 && index <= len && count > 0)
            c->S.remove(qsizetype(index - 1), qsizetype(std::min<int64_t>(count, len - index + 1)));
        break;
    }
    case Insert: {
        const QString src = A->S(m);
        int64_t index = B->I(m);
        Slot* c = Target->Addr(m);
        // The resulting length is checked before any change is made.
        CheckStringLength(c->S.size() + src.size());
        // An index outside the string is clamped, so 0 inserts at the front and 99 at the end.
        index = std::clamp<int64_t>(index, 1, c->S.size() + 1);
        c->S.insert(qsizetype(index - 1), src);
        break;
    }
    case SetLen: {
        const int64_t n = A->I(m);
        CheckStringLength(qsizetype(std::max<int64_t>(n, 0)));
        Slot* c = Target->Addr(m);
        // Lengthening pads with spaces, and a negative or zero length clears the string.
        if (n <= 0)
            c->S.clear();
        else if (n <= c->S.size())
            c->S.truncate(qsizetype(n));
        else
            c->S += QString(qsizetype(n - c->S.size()), QLatin1Char(' '));
        break;
    }
    }
    return Flow::Normal;
}

Flow IncludeStmt::Exec(Machine& m)
{
    const int64_t v = Elem->I(m);
    Slot* c = Target->Addr(m);
    // A fresh box keeps other sets that share the old one unchanged.
    auto* box = new SetBox;
    if (c->H)
        box->Bits = c->H.as<SetBox>()->Bits;
    // Values outside 0..255 are silently ignored, and Exclude clears the member's bit.
    if (v >= 0 && v <= 255)
        box->Bits.set(size_t(v), !Exclude);
    c->H = Ref(box);
    return Flow::Normal;
}

Flow FreeStmt::Exec(Machine& m)
{
    if (Nil) {
        Slot* c = Obj->Addr(m);
        TObject* o = c->N.o;
        // The variable is cleared before freeing, so it is nil even when the free throws.
        c->N.o = nullptr;
        m.FreeObject(o);
    } else {
        m.FreeObject(Obj->O(m));
    }
    return Flow::Normal;
}

} // namespace lm::script
