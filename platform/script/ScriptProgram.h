#pragma once
// The compiled form of a script and the machine that runs it. Internal to
// platform/script.
//
// The compiler resolves every name, type and conversion, and builds a tree of
// typed nodes: each expression node evaluates through the accessor of its
// value category (I for ordinals, F for floats, S for strings, V for
// variants, O for objects, R for sets and aggregates), so a statically typed
// Integer expression never touches a Variant. Variables live in slots: the
// globals in one array, each call's parameters and locals in a frame on the
// machine's slot stack.

#include "platform/script/Script.h"
#include "platform/script/ScriptValue.h"

#include "platform/classes/Object.h"
#include "platform/core/Exceptions.h"

#include <QHash>
#include <QSet>

#include <atomic>
#include <unordered_set>

// The overflow of the script's call stack; scripts can catch it by name.
LM_DECLARE_EXCEPTION(EStackOverflow, Exception)

namespace lm::script {

class Machine;
struct Routine;

// ---- signatures and imports ---------------------------------------------------------
enum class ParamMode : uint8_t { Value, Const, Var, Out };

struct ParamDecl
{
    QString Name;
    const Type* T = nullptr;
    ParamMode Mode = ParamMode::Value;
    bool HasDefault = false;
    Variant Default;
    bool ByRef() const { return Mode == ParamMode::Var || Mode == ParamMode::Out; }
};

struct Signature
{
    QString Name;
    std::vector<ParamDecl> Params;
    const Type* Result = nullptr;   // nullptr: a procedure
    bool IsConstructor = false;
    int MinArgs() const
    {
        int n = 0;
        for (const auto& p : Params)
            if (!p.HasDefault)
                ++n;
        return n;
    }
};

// Standard functions the compiler evaluates in place, without the general
// native call (argument cells, a call block, variant conversions).
enum class FastNativeId : uint8_t { None, Copy, Pos, UpperCase, LowerCase, Int, Frac };

// A native routine the program calls; bound when the executor links.
struct ImportDecl
{
    FastNativeId Fast = FastNativeId::None;   // set for the standard library's own
    enum Kind { Function, Method, PropRead, PropWrite };
    Kind K = Function;
    TScriptClass* Class = nullptr;   // methods and property helpers
    QString Name;                    // upper case
    Signature Sig;
    TScriptNative Compiled;          // given at declaration time
};

// ---- script exceptions --------------------------------------------------------------------
// The object a script sees in "on E: Exception do" and raises with
// "raise Exception.Create(...)".
class TScriptException : public TObject
{
public:
    TScriptException(QString className, QString message) : FClass(std::move(className)), FMessage(std::move(message)) {}
    const QString& ExceptionClass() const { return FClass; }
    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& m) { FMessage = m; }

private:
    QString FClass;
    QString FMessage;
};

// Thrown by "raise": carries the exception object.
struct ScriptRaise
{
    TScriptException* Obj;
};
// Ends a run without letting script handlers catch it: a stop, a debugger
// abort, an exceeded limit. Finally blocks still run, once each.
struct ScriptHalt
{
    QString Message;
    QString ClassName;
    TScriptErrorKind Kind = TScriptErrorKind::Stopped;
};

// ---- nodes ----------------------------------------------------------------------------
struct Expr
{
    const Type* T = nullptr;
    int Pos = 0;
    int Depth = 1;
    virtual ~Expr() = default;
    virtual int64_t I(Machine& m);
    virtual double F(Machine& m);
    virtual QString S(Machine& m);
    virtual Variant V(Machine& m);
    virtual TObject* O(Machine& m);
    virtual Ref R(Machine& m);
    // The cell of an addressable expression (variables, elements, fields).
    virtual Slot* Addr(Machine& m) { return nullptr; }
    // The number in an addressable cell of a number type, for reading or
    // writing it; an element of a packed array has no Slot of its own.
    virtual Num* NumAddr(Machine& m) { return &Addr(m)->N; }
    virtual bool IsAddressable() const { return false; }
    virtual bool IsConst() const { return false; }
};
using ExprP = std::unique_ptr<Expr>;

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

struct Stmt
{
    int Line = 0;
    int Col = 0;
    int Pos = 0;
    bool Step = true;   // a line the debugger stops at (compound statements are not)
    virtual ~Stmt() = default;
    virtual Flow Exec(Machine& m) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

// ---- routines and the program ----------------------------------------------------------
struct Routine
{
    Signature Sig;
    int Index = 0;   // 0 = main block
    int Level = 1;   // 0 main block, 1 top-level routine, 2 nested...
    int NumSlots = 0;
    int ResultSlot = -1;
    std::vector<const Type*> SlotTypes;
    std::vector<QString> SlotNames;
    std::vector<int> ManagedInit;   // slots that need InitSlot (aggregates, sets)
    StmtP Body;
    std::vector<Stmt*> Code;   // the statements of Body, run directly by Invoke
    // The routine's closing `end`: a place the debugger stops at after the
    // last statement (or an Exit). Never run; only a debugging run sees it.
    StmtP EndMark;
    bool Defined = false;
    // Every cell of the frame holds only a number, an object reference or
    // a var parameter's address: nothing to initialise, nothing to release,
    // so a call sets up and drops the frame with plain stores.
    bool PlainFrame = false;
    int Line = 0, Col = 0, SourcePos = 0;
    // Called once the body is compiled and every local has its cell.
    void FinishFrame();
};

struct GlobalVar
{
    QString Name;
    const Type* T;
};

struct Program
{
    QString Source;
    std::vector<std::unique_ptr<Type>> Types;
    std::vector<std::unique_ptr<TScriptClass>> Classes;
    std::vector<std::unique_ptr<ImportDecl>> Imports;
    std::vector<std::unique_ptr<Routine>> Routines;   // [0] the main block
    std::vector<GlobalVar> Globals;
    QHash<QString, int> GlobalIndex;    // upper-case name
    QHash<QString, int> RoutineIndex;   // upper-case name
    std::vector<int> LineStarts;        // source offset of each line
    // Built-in types the run time needs.
    const Type* TString = nullptr;
    const Type* TVariant = nullptr;
    const Type* TInteger = nullptr;
    const Type* TBoolean = nullptr;
    const Type* TDouble = nullptr;
    const Type* TObjectType = nullptr;
    TScriptClass* ExceptionClass = nullptr;
    TScriptClass* FindClass(const QString& name) const;
    void PosToLineCol(int pos, int& line, int& col) const;
};

// ---- the machine ----------------------------------------------------------------------------
struct Frame
{
    Slot* Slots = nullptr;
    Frame* Outer = nullptr;    // frame of the enclosing routine (nested routines)
    Frame* Caller = nullptr;
    const Routine* R = nullptr;
    const Stmt* Cur = nullptr;
    int Depth = 0;
};

// Cells for frames: chunks that never move, so a var parameter's address
// stays valid while its frame lives.
class SlotStack
{
public:
    Slot* Push(int n)
    {
        if (reinterpret_cast<char*>(FLimit) - reinterpret_cast<char*>(FTop) >= std::ptrdiff_t(n * sizeof(Slot))) [[likely]] {
            Slot* base = FTop;
            FTop += n;
            return base;
        }
        return PushSlow(n);
    }
    // Cells go back cleared, so every pushed cell starts empty.
    void Pop(Slot* base, int n)
    {
        for (int i = 0; i < n; ++i)
            base[i].Clear();
        Drop(base, n);
    }
    // The same for cells known to hold no text and no box (a PlainFrame):
    // zeroing the number is all the clearing they need.
    void PopPlain(Slot* base, int n)
    {
        for (int i = 0; i < n; ++i)
            base[i].N.i = 0;
        Drop(base, n);
    }

private:
    static constexpr int ChunkSize = 16384;
    struct Chunk
    {
        std::unique_ptr<Slot[]> Cells;
        int Size = 0;
        Slot* SavedTop = nullptr;
    };
    std::vector<Chunk> FChunks;
    size_t FCurrent = 0;
    Slot* FStart = nullptr;
    Slot* FTop = nullptr;
    Slot* FLimit = nullptr;
    Slot* PushSlow(int n);
    void PopChunk();
    void Drop(Slot* base, int n)
    {
        if (n == 0)
            return;   // an empty frame never moved the top
        FTop = base;
        if (FTop == FStart && FCurrent > 0) [[unlikely]]
            PopChunk();
    }
};

class Machine
{
public:
    Machine(TScriptExec* exec, const Program* prog);
    ~Machine();

    TScriptExec* Exec;
    const Program* Prog;
    std::vector<Slot> Globals;
    Frame* FP = nullptr;
    Frame MainFrame;
    SlotStack Stack;
    std::vector<TScriptNative> Natives;   // by import index
    // Imports whose compiled routine a run-time registration replaced.
    std::vector<uint8_t> ReplacedNatives;

    // Attention: the single flag statements test. Set while a stop, a step
    // limit, a breakpoint or a step is pending; everything else is the
    // slow path in Attend.
    std::atomic<bool> Attention{false};
    std::atomic<bool> StopRequested{false};
    void Attend(const Stmt* s);
    // A debugging run reaching a routine's closing `end`.
    void AttendEnd(const Routine* r);
    void HoldAt(const Stmt* s);   // the debugger's part of Attend
    void LoopCheck();   // loops without statements still see stop and limits
    void UpdateAttention();
    // Runs a finally block while a halt passes through it (see the definition).
    void RunFinallyAfterHalt(Stmt* block);

    // Limits.
    int64_t StepLimit = 0;
    int64_t Steps = 0;
    int MaxDepth = 20000;
    // The lowest address script frames may reach on the host's stack; 0
    // while no run is active (nothing to check).
    uintptr_t StackLimit = 0;
    void CheckStack(int depth)
    {
        char probe;
        if (depth > MaxDepth || reinterpret_cast<uintptr_t>(&probe) < StackLimit) [[unlikely]]
            StackOverflow();
    }
    [[noreturn]] static void StackOverflow();

    // Debugger state.
    bool Debugging = false;
    TScriptDebugMode Mode = TScriptDebugMode::Run;
    QSet<int> Breakpoints;
    int LastLine = -1;
    int StepLine = -1;
    int StepDepth = 0;
    const Frame* StepFrame = nullptr;
    int CurrentLine = 0;
    std::atomic<bool> Running{false};   // hosts may ask from another thread
    bool InCallback = false;

    // Error location, captured by the innermost frame an exception leaves.
    bool ErrCaptured = false;
    int ErrProc = 0;
    int ErrPos = 0;
    void CaptureError();

    // Objects: created by the script (freed by it or with the executor),
    // freed (stale references raise instead of crashing), and caught
    // exception objects (kept until the executor goes).
    std::unordered_set<TObject*> Created;
    std::unordered_set<TObject*> Freed;
    // Hears when a created component goes with its owner first.
    std::unique_ptr<class CreatedWatcher> Watcher;
    std::vector<std::unique_ptr<TScriptException>> ExceptionObjects;
    [[gnu::always_inline]] TObject* CheckObject(TObject* o) const
    {
        if (!o || !Freed.empty()) [[unlikely]]
            CheckObjectFully(o);
        return o;
    }
    // Raises for nil and for a freed object.
    void CheckObjectFully(TObject* o) const;
    void TrackCreated(TObject* o);
    void FreeObject(TObject* o);
    TScriptException* MakeException(const QString& className, const QString& message);
    // Classifies the exception being handled; nullptr for a ScriptHalt.
    TScriptException* CurrentException();

    // Calls.
    inline void Invoke(const Routine* r, Slot* base, Frame* outer);
    inline void RunFrame(const Routine* r, Slot* base, Frame* outer);
    void CaptureAndRestore(Frame* caller);
    void CallNative(int importIndex, Slot* args, int argCount, Slot* result, TObject* self,
                    const TScriptClass* ctorClass = nullptr);
    Frame* OuterFor(const Routine* r) const;
};

inline Flow RunStmt(Machine& m, Stmt* s)
{
    m.FP->Cur = s;
    if (m.Attention.load(std::memory_order_relaxed)) [[unlikely]]
        m.Attend(s);
    return s->Exec(m);
}

// Runs a routine's body in a new frame over cells already holding the
// arguments. The body is a statement list, run here directly.
inline void Machine::Invoke(const Routine* r, Slot* base, Frame* outer)
{
    for (int i : r->ManagedInit)
        InitSlot(r->SlotTypes[size_t(i)], base[i]);
    RunFrame(r, base, outer);
}

// The same for a frame whose cells need no set-up (a PlainFrame, or one
// Invoke prepared). Inlined into the call nodes so a script-to-script call
// costs one host frame, not two.
[[gnu::always_inline]] inline void Machine::RunFrame(const Routine* r, Slot* base, Frame* outer)
{
    Frame f;
    f.Slots = base;
    f.Outer = outer;
    f.Caller = FP;
    f.R = r;
    f.Depth = FP->Depth + 1;
    CheckStack(f.Depth);
    FP = &f;
    try {
        for (Stmt* s : r->Code) {
            if (RunStmt(*this, s) != Flow::Normal)
                break;
        }
        if (Attention.load(std::memory_order_relaxed)) [[unlikely]]
            AttendEnd(r);
    } catch (...) {
        CaptureAndRestore(f.Caller);
        throw;
    }
    FP = f.Caller;
}

// Evaluates an expression into a cell according to its category.
void EvalInto(Machine& m, Expr* e, Slot& out);
// Stores a value of the same type into a cell, wrapping ordinals and
// copying value aggregates.
void StoreFrom(Machine& m, const Type* t, Expr* e, Slot& out);

[[noreturn]] void InternalError(const char* what);

} // namespace lm::script
