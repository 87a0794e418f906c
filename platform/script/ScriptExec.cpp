// The executor: binding natives by name, running the main block and
// procedures by name, failure details, limits and the debugger interface.

#include "platform/script/ScriptCompilerState.h"

#include "platform/classes/Object.h"
#include "platform/ini/WriteGate.h"
#include "platform/script/ScriptHeartbeat.h"

#include <limits>
#include <optional>
#include <pthread.h>

using namespace lm::script;

// ---- TScriptCall -----------------------------------------------------------------------------------------
const Slot& TScriptCall::ArgSlot(int index) const
{
    // Throws for an index outside this call's arguments. A var parameter's slot holds a pointer to
    // the caller's cell, so its value is read through that pointer.
    if (index < 0 || index >= FArgCount)
        throw Exception(QStringLiteral("%1: argument %2 out of range").arg(FSig->Name).arg(index));
    const Slot& s = FArgs[index];
    return FSig->Params[size_t(index)].ByRef() ? *s.N.ref : s;
}

Slot& TScriptCall::ArgTarget(int index) const
{
    // Only var parameters can be written, and always through the caller's cell; a value parameter,
    // or a bad index, throws.
    if (index < 0 || index >= FArgCount || !FSig->Params[size_t(index)].ByRef())
        throw Exception(QStringLiteral("%1: argument %2 is not a var parameter").arg(FSig->Name).arg(index));
    return *FArgs[index].N.ref;
}

const Type* TScriptCall::ArgType(int index) const
{
    // Unchecked: every Arg* reader calls ArgSlot first, which throws for a bad index.
    return FSig->Params[size_t(index)].T;
}

Variant TScriptCall::Arg(int index) const
{
    const Slot& s = ArgSlot(index);
    const Type* t = ArgType(index);
    // Objects come back as their address in an integer Variant, and nil comes back as an empty
    // Variant.
    if (t->Category() == Cat::Obj)
        return s.N.o ? Variant((long long)(intptr_t)s.N.o) : Variant();
    return TypedToVariant(t, s);
}

QString TScriptCall::ArgString(int index) const
{
    const Slot& s = ArgSlot(index);
    const Type* t = ArgType(index);
    if (t->Category() == Cat::Str)
        return s.S;
    return TypedToVariant(t, s).toString();
}

int64_t TScriptCall::ArgInt(int index) const
{
    const Slot& s = ArgSlot(index);
    const Type* t = ArgType(index);
    // Each typed reader takes the slot field directly when the category matches and otherwise
    // converts through a Variant; for example, ArgInt on a Double parameter goes through toInt64.
    if (t->Category() == Cat::Ord)
        return s.N.i;
    return TypedToVariant(t, s).toInt64();
}

double TScriptCall::ArgFloat(int index) const
{
    const Slot& s = ArgSlot(index);
    const Type* t = ArgType(index);
    if (t->Category() == Cat::Flt)
        return s.N.d;
    // Ordinals are widened to double directly, without a Variant.
    if (t->Category() == Cat::Ord)
        return double(s.N.i);
    return TypedToVariant(t, s).toDouble();
}

bool TScriptCall::ArgBool(int index) const
{
    const Slot& s = ArgSlot(index);
    const Type* t = ArgType(index);
    if (t->Category() == Cat::Ord)
        return s.N.i != 0;
    return TypedToVariant(t, s).toBool();
}

TObject* TScriptCall::ArgObject(int index) const
{
    const Slot& s = ArgSlot(index);
    // A parameter that is not an object gives null rather than throwing; a non-null object goes
    // through CheckObject before it is returned.
    if (ArgType(index)->Category() != Cat::Obj)
        return nullptr;
    if (s.N.o)
        FExec->Machine().CheckObject(s.N.o);
    return s.N.o;
}

std::vector<Variant> TScriptCall::ArgArray(int index) const
{
    const Slot& s = ArgSlot(index);
    const Type* t = ArgType(index);
    std::vector<Variant> out;
    // Gives an empty vector for a parameter that is not an array, or for an array slot with no
    // box.
    if (!t->IsArray() || !s.H)
        return out;
    const ArrayBox* box = s.H.as<ArrayBox>();
    for (size_t k = 0; k < box->Size(); ++k) {
        // A fresh spare slot is used for each element, because CellAt may fill it. Object elements
        // become empty Variants.
        Slot spare;
        out.push_back(t->Base->Category() == Cat::Obj ? Variant() : TypedToVariant(t->Base, box->CellAt(k, spare)));
    }
    return out;
}

void TScriptCall::SetArg(int index, const Variant& value)
{
    Slot& s = ArgTarget(index);
    VariantToTyped(ArgType(index), value, s);
}

void TScriptCall::SetArgObject(int index, TObject* value)
{
    Slot& s = ArgTarget(index);
    // For a var parameter that is not an object, nothing is written.
    if (ArgType(index)->Category() == Cat::Obj)
        s.N.o = value;
}

void TScriptCall::SetResult(const Variant& value)
{
    if (!FResult || !FSig->Result)
        return;
    VariantToTyped(FSig->Result, value, *FResult);
    // For a result that is not a Variant, VT is set to 1; a Variant result keeps the VT that
    // VariantToTyped wrote.
    FResult->VT = FSig->Result->Category() == Cat::Var ? FResult->VT : 1;
}

void TScriptCall::SetResult(const QString& value)
{
    if (!FResult || !FSig->Result)
        return;
    // A result that is not a string goes through the Variant overload and its conversion.
    if (FSig->Result->Kind != TypeKind::String) {
        SetResult(Variant(value));
        return;
    }
    FResult->S = value;
    FResult->VT = 1;
}

void TScriptCall::SetResult(QString&& value)
{
    if (!FResult || !FSig->Result)
        return;
    if (FSig->Result->Kind != TypeKind::String) {
        SetResult(Variant(std::move(value)));
        return;
    }
    FResult->S = std::move(value);
    FResult->VT = 1;
}

void TScriptCall::SetResultObject(TObject* value)
{
    // Only FResult is checked here, not whether the signature has a result.
    if (!FResult)
        return;
    FResult->N.o = value;
}

bool TScriptCall::HasResult() const
{
    return FResult && FSig->Result;
}

QString TScriptCall::Name() const
{
    return FSig->Name;
}

// ---- run-time classes --------------------------------------------------------------------------------------
TScriptRuntimeClass& TScriptRuntimeClass::RegisterMethod(const QString& name, TScriptNative native)
{
    // Names are stored in upper case so that lookups by name ignore case; a second registration of
    // a name replaces the first.
    FMethods[name.toUpper()] = std::move(native);
    return *this;
}

TScriptRuntimeClass& TScriptRuntimeClass::RegisterPropertyHelper(const QString& name, TScriptNative reader,
                                                                 TScriptNative writer)
{
    FProps[name.toUpper()] = {std::move(reader), std::move(writer)};
    return *this;
}

// ---- TScriptExec -----------------------------------------------------------------------------------------------

TScriptExec::TScriptExec(std::shared_ptr<const lm::script::Program> program)
    : FProgram(std::move(program)), FMachine(std::make_unique<lm::script::Machine>(this, FProgram.get()))
{
}

TScriptExec::~TScriptExec()
{
    FMachine.reset();
}

void TScriptExec::RegisterFunction(const QString& name, TScriptNative native)
{
    FFunctions[name.toUpper()] = std::move(native);
    // Clears FLinked, so the next Run relinks and binds the new native.
    FLinked = false;
}

TScriptRuntimeClass& TScriptExec::RegisterClass(const QString& name)
{
    // Registering the same class again returns the existing entry with its methods; the spelling
    // from the first registration is kept as FName.
    auto& slot = FClasses[name.toUpper()];
    if (!slot) {
        slot = std::make_unique<TScriptRuntimeClass>();
        slot->FName = name;
    }
    FLinked = false;
    return *slot;
}

// Binds every import of the program once per link. A registered native wins, and without one the
// import falls back to imp.Compiled. ReplacedNatives records, per import, which of the two was
// chosen.
void TScriptExec::Link()
{
    auto& natives = FMachine->Natives;
    for (size_t i = 0; i < FProgram->Imports.size(); ++i) {
        const ImportDecl& imp = *FProgram->Imports[i];
        TScriptNative fn;
        if (imp.K == ImportDecl::Function) {
            auto it = FFunctions.find(imp.Name);
            if (it != FFunctions.end())
                fn = it->second;
        } else {
            // The registration of the declaring class or of an ancestor.
            for (const TScriptClass* c = imp.Class; c && !fn; c = c->Parent()) {
                auto cit = FClasses.find(c->Name().toUpper());
                if (cit == FClasses.end())
                    continue;
                const TScriptRuntimeClass& rc = *cit->second;
                if (imp.K == ImportDecl::Method) {
                    auto it = rc.FMethods.find(imp.Name);
                    if (it != rc.FMethods.end())
                        fn = it->second;
                } else {
                    auto it = rc.FProps.find(imp.Name);
                    if (it != rc.FProps.end())
                        fn = imp.K == ImportDecl::PropRead ? it->second.first : it->second.second;
                }
            }
        }
        FMachine->ReplacedNatives[i] = fn ? 1 : 0;
        natives[i] = fn ? std::move(fn) : imp.Compiled;
    }
    FLinked = true;
}

void TScriptExec::AdoptObject(TObject* object)
{
    FMachine->TrackCreated(object);
}

bool TScriptExec::SetVarToInstance(const QString& name, TObject* instance)
{
    // Only object-typed globals take an instance; false means there is no such global or it has
    // the wrong type.
    const int idx = FProgram->GlobalIndex.value(name.toUpper(), -1);
    if (idx < 0 || FProgram->Globals[size_t(idx)].T->Category() != Cat::Obj)
        return false;
    FMachine->Globals[size_t(idx)].N.o = instance;
    return true;
}

bool TScriptExec::SetVariable(const QString& name, const Variant& value)
{
    const int idx = FProgram->GlobalIndex.value(name.toUpper(), -1);
    if (idx < 0)
        return false;
    const Type* t = FProgram->Globals[size_t(idx)].T;
    const Cat c = t->Category();
    // Only ordinal, float, string, variant and set globals can be set from a Variant. A failed
    // conversion returns false instead of throwing to the host.
    if (c != Cat::Ord && c != Cat::Flt && c != Cat::Str && c != Cat::Var && c != Cat::Set)
        return false;
    try {
        VariantToTyped(t, value, FMachine->Globals[size_t(idx)]);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

Variant TScriptExec::GetVariable(const QString& name) const
{
    const int idx = FProgram->GlobalIndex.value(name.toUpper(), -1);
    if (idx < 0)
        return Variant();
    // An unknown name gives an empty Variant, which looks the same as a global holding one.
    return TypedToVariant(FProgram->Globals[size_t(idx)].T, FMachine->Globals[size_t(idx)]);
}

TObject* TScriptExec::GetVariableObject(const QString& name) const
{
    const int idx = FProgram->GlobalIndex.value(name.toUpper(), -1);
    if (idx < 0 || FProgram->Globals[size_t(idx)].T->Category() != Cat::Obj)
        return nullptr;
    return FMachine->Globals[size_t(idx)].N.o;
}

int TScriptExec::FindProc(const QString& name) const
{
    return FProgram->RoutineIndex.value(name.toUpper(), -1);
}

QString TScriptExec::ProcName(int index) const
{
    if (index < 0 || index >= int(FProgram->Routines.size()))
        return QString();
    return FProgram->Routines[size_t(index)]->Sig.Name;
}

bool TScriptExec::RunMain()
{
    // Routine 0 is the main block.
    return Run(0);
}

bool TScriptExec::CallProc(const QString& name)
{
    const int idx = FindProc(name);
    if (idx < 0) {
        SetNotRun(QStringLiteral("Unknown procedure '%1'").arg(name));
        return false;
    }
    return Run(idx);
}

bool TScriptExec::CallProc(int index)
{
    // Index 0 is refused, so the main block runs only through RunMain.
    if (index <= 0 || index >= int(FProgram->Routines.size())) {
        SetNotRun(QStringLiteral("Unknown procedure %1").arg(index));
        return false;
    }
    return Run(index);
}

void TScriptExec::SetNotRun(const QString& text)
{
    // All error details are reset, so ProcNo, Pos, Line and Col read as defaults after a not-run
    // failure.
    FError = ErrorInfo{};
    FError.Text = text;
    FError.ClassName = QStringLiteral("Exception");
    FError.Kind = TScriptErrorKind::NotRun;
}

bool TScriptExec::Running() const
{
    return FMachine->Running;
}

void TScriptExec::Stop()
{
    // StopRequested first: UpdateAttention relies on this order.
    FMachine->StopRequested.store(true);
    FMachine->Attention.store(true);
}

void TScriptExec::ResetStop()
{
    FMachine->StopRequested.store(false);
    // Attention is recomputed here only when no run is in progress.
    if (!FMachine->Running)
        FMachine->UpdateAttention();
}

namespace {
// This thread's stack (lowest address and size; null when unknown). Asking
// the system reads /proc on the main thread, far too slow for every event a
// report runs, so each thread asks once.
std::pair<char*, size_t> ThreadStack()
{
    // Evaluated once per thread. If pthread_getattr_np or pthread_attr_getstack fails, or the
    // address is null, the pair stays null with size 0.
    thread_local const std::pair<char*, size_t> stack = [] {
        std::pair<char*, size_t> result{nullptr, 0};
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr)
                result = {static_cast<char*>(addr), size};
            pthread_attr_destroy(&attr);
        }
        return result;
    }();
    return stack;
}

size_t StackRoom(char* here)
{
    // Room is 512 KiB when the stack is unknown or when here lies outside it. Otherwise used is
    // the distance from the lowest stack address up to here, which is the space left below this
    // frame.
    size_t room = 512 * 1024;
    const auto [addr, size] = ThreadStack();
    if (addr) {
        const size_t used = size_t(here - addr);
        if (used < size)
            room = used;
    }
    // Leave room for natives and the host below the deepest script frame.
    const size_t reserve = 256 * 1024;
    // Example: with 8 MiB left, the usable room is 8 MiB minus 256 KiB. With 400 KiB left, which
    // is not above 512 KiB, half of it (200 KiB) is usable.
    return room > 2 * reserve ? room - reserve : room / 2;
}
} // namespace

bool TScriptExec::Run(int procIndex)
{
    lm::script::Machine& m = *FMachine;
    // Relinks lazily when something was registered since the last link.
    if (!FLinked)
        Link();
    // What the script changes in tables is saved as its own write.
    const writegate::TScriptRun scriptRun;
    ErrorInfo& st = FError;
    st = ErrorInfo{};
    // A nested Run, such as a native calling back into the script, shares the outer run's step
    // count, stack limit, frames and heartbeat; only the outermost Run sets these up and tears
    // them down.
    const bool outermost = !m.Running;
    std::optional<TScriptHeartbeatRun> heartbeat;
    char here;
    if (outermost) {
        heartbeat.emplace(m.Attention);
        m.Running = true;
        m.Steps = 0;
        m.LastLine = -1;
        // StackLimit is an address StackRoom bytes below this local variable, which assumes the
        // stack grows downward.
        m.StackLimit = reinterpret_cast<uintptr_t>(&here) - StackRoom(&here);
        m.FP = &m.MainFrame;
        m.MainFrame.Cur = nullptr;
        m.UpdateAttention();
    }
    // Cleared on every call, so a position captured by an earlier failure is not reused.
    m.ErrCaptured = false;
    Frame* savedFP = m.FP;
    bool ok = true;
    QString text, cls;
    TScriptErrorKind kind = TScriptErrorKind::None;
    try {
        // The main block runs on MainFrame. FP is restored on both paths, and CaptureError records
        // the failure before the exception is rethrown.
        if (procIndex == 0) {
            Frame* prev = m.FP;
            m.FP = &m.MainFrame;
            try {
                FProgram->Routines[0]->Body->Exec(m);
            } catch (...) {
                m.CaptureError();
                m.FP = prev;
                throw;
            }
            m.FP = prev;
        } else {
            const Routine* r = FProgram->Routines[size_t(procIndex)].get();
            // Parameters of an event procedure get empty values; var
            // parameters refer to cells of their own after the frame.
            const int params = int(r->Sig.Params.size());
            // Example: a routine with NumSlots 5 and two parameters, the second being var, pushes
            // 7 cells. That parameter's value lives in base[6], and base[1] points to it.
            const int cells = r->NumSlots + params;
            Slot* base = m.Stack.Push(cells);
            struct Pop
            {
                lm::script::Machine& M;
                Slot* B;
                int N;
                // The guard pops the pushed cells on every exit, including an exception.
                ~Pop() { M.Stack.Pop(B, N); }
            } pop{m, base, cells};
            for (int i = 0; i < params; ++i) {
                const ParamDecl& p = r->Sig.Params[size_t(i)];
                Slot& cell = p.ByRef() ? base[r->NumSlots + i] : base[i];
                InitSlot(p.T, cell);
                if (p.ByRef())
                    base[i].N.ref = &cell;
            }
            m.Invoke(r, base, nullptr);
        }
    } catch (const ScriptHalt& h) {
        ok = false;
        text = h.Message;
        cls = h.ClassName;
        kind = h.Kind;
    } catch (...) {
        ok = false;
        kind = TScriptErrorKind::Exception;
        m.FP = savedFP;
        TScriptException* e = nullptr;
        try {
            e = m.CurrentException();
        } catch (...) {
        }
        if (e) {
            text = e->Message();
            cls = e->ExceptionClass();
            // An exception object the script created is moved from Created to Freed before it is
            // deleted.
            if (m.Created.count(e)) {
                m.Created.erase(e);
                m.Freed.insert(e);
                delete e;
            }
        } else {
            text = QStringLiteral("Unknown exception");
            cls = QStringLiteral("Exception");
        }
    }
    m.FP = savedFP;
    if (!ok) {
        st.Text = text;
        st.ClassName = cls;
        st.Kind = kind;
        // The captured failure gives the routine and position; without one, the failure is
        // reported against procIndex at position 0.
        st.ProcNo = m.ErrCaptured ? m.ErrProc : procIndex;
        st.Pos = m.ErrCaptured ? m.ErrPos : 0;
        FProgram->PosToLineCol(st.Pos, st.Line, st.Col);
    }
    if (outermost) {
        m.Running = false;
        // A stop is for the run it was asked in.
        m.StopRequested.store(false);
        // The host calls again (an event per record): a breakpoint holds on
        // each call, and a step that left the routine for its caller ends at
        // the next statement that runs.
        m.LastLine = -1;
        // A step that ended cleanly keeps its mode, with StepDepth set to the largest int. Any
        // other ending, a failure included, returns the mode to Run, which also clears Paused.
        if (ok && (m.Mode == TScriptDebugMode::StepOver || m.Mode == TScriptDebugMode::StepInto))
            m.StepDepth = std::numeric_limits<int>::max();
        else
            m.Mode = TScriptDebugMode::Run;
        // A zero StackLimit marks that no run is in progress.
        m.StackLimit = 0;
        m.UpdateAttention();
    }
    return ok;
}

const QString& TScriptExec::ExceptionText() const { return FError.Text; }
const QString& TScriptExec::ExceptionClassName() const { return FError.ClassName; }
TScriptErrorKind TScriptExec::ExceptionKind() const { return FError.Kind; }
int TScriptExec::ExceptionProcNo() const { return FError.ProcNo; }
int TScriptExec::ExceptionPos() const { return FError.Pos; }
int TScriptExec::ExceptionLine() const { return FError.Line; }
int TScriptExec::ExceptionCol() const { return FError.Col; }

void TScriptExec::SetStepLimit(int64_t steps)
{
    FMachine->StepLimit = steps;
    // Attention is recomputed after each change to a setting, here and in the debugger setters
    // below.
    FMachine->UpdateAttention();
}

void TScriptExec::SetMaxCallDepth(int depth)
{
    FMachine->MaxDepth = depth;
}

// ---- debugger ------------------------------------------------------------------------------------------------
void TScriptExec::SetDebugging(bool on)
{
    FMachine->Debugging = on;
    FMachine->UpdateAttention();
}
bool TScriptExec::Debugging() const { return FMachine->Debugging; }
bool TScriptExec::HasBreakpoint(int line) const { return FMachine->Breakpoints.contains(line); }
void TScriptExec::SetBreakpoint(int line)
{
    FMachine->Breakpoints.insert(line);
    FMachine->UpdateAttention();
}
void TScriptExec::ClearBreakpoint(int line)
{
    FMachine->Breakpoints.remove(line);
    FMachine->UpdateAttention();
}
void TScriptExec::ClearBreakpoints()
{
    FMachine->Breakpoints.clear();
    FMachine->UpdateAttention();
}
std::vector<int> TScriptExec::Breakpoints() const
{
    // Sorted ascending, because the set's iteration order is arbitrary.
    std::vector<int> out(FMachine->Breakpoints.begin(), FMachine->Breakpoints.end());
    std::sort(out.begin(), out.end());
    return out;
}
void TScriptExec::StepOver()
{
    // Stepping is ignored outside a run, while Resume and Pause set the mode at any time.
    if (!FMachine->Running)
        return;
    FMachine->Mode = TScriptDebugMode::StepOver;
    FMachine->UpdateAttention();
}
void TScriptExec::StepInto()
{
    if (!FMachine->Running)
        return;
    FMachine->Mode = TScriptDebugMode::StepInto;
    FMachine->UpdateAttention();
}
void TScriptExec::Resume()
{
    FMachine->Mode = TScriptDebugMode::Run;
    FMachine->UpdateAttention();
}
void TScriptExec::Pause()
{
    FMachine->Mode = TScriptDebugMode::Paused;
    FMachine->UpdateAttention();
}
TScriptDebugMode TScriptExec::DebugMode() const { return FMachine->Mode; }
int TScriptExec::CurrentLine() const { return FMachine->CurrentLine; }

QString TScriptExec::GetVarAsText(const QString& name) const
{
    static const QString unknown = QStringLiteral("Unknown Identifier");
    // The name is a dotted path, such as "Rec.Field" or "Band1.Name": the head names a variable,
    // and each further part names a record field or a published property.
    const QStringList path = name.trimmed().split(QLatin1Char('.'));
    if (path.isEmpty() || path.at(0).isEmpty())
        return unknown;
    const QString head = path.at(0).trimmed();
    const Type* t = nullptr;
    const Slot* cell = nullptr;
    // Locals of the held routine, then of the routines around it, then globals.
    for (const Frame* f = FMachine->FP; f && !cell; f = f->Outer) {
        // Frames without a routine or without slots are skipped.
        if (!f->R || !f->Slots)
            continue;
        for (size_t i = 0; i < f->R->SlotNames.size(); ++i)
            if (f->R->SlotNames[i].compare(head, Qt::CaseInsensitive) == 0) {
                t = f->R->SlotTypes[i];
                cell = &f->Slots[i];
                // A var parameter's cell holds a pointer to the caller's cell, so that pointer is
                // followed.
                const bool byRef = i < f->R->Sig.Params.size() && f->R->Sig.Params[i].ByRef();
                if (byRef)
                    cell = cell->N.ref;
                break;
            }
    }
    if (!cell) {
        const int idx = FProgram->GlobalIndex.value(head.toUpper(), -1);
        if (idx < 0)
            return unknown;
        t = FProgram->Globals[size_t(idx)].T;
        cell = &FMachine->Globals[size_t(idx)];
    }
    if (!cell)
        return unknown;
    Slot tmp;
    for (qsizetype k = 1; k < path.size(); ++k) {
        const QString member = path.at(k).trimmed();
        // A record's fields live in its ArrayBox items in field order; a record with no box reads
        // as unknown.
        if (t->Kind == TypeKind::Record) {
            const int f = t->FieldIndex(member);
            if (f < 0 || !cell->H)
                return unknown;
            cell = &cell->H.as<ArrayBox>()->Items[size_t(f)];
            t = t->Fields[size_t(f)].FieldType;
        } else if (t->Category() == Cat::Obj) {
            TObject* o = cell->N.o;
            // A nil object, or one already in Freed, reads as unknown and is never dereferenced.
            if (!o || FMachine->Freed.count(o))
                return unknown;
            const PropInfo* p = o->ClassType().FindProperty(member);
            if (!p)
                return unknown;
            try {
                // A class-valued property is typed as the matching script class when the program
                // knows it, and as TObject otherwise.
                if (p->Kind == TTypeKind::Class) {
                    tmp.N.o = p->GetObject ? p->GetObject(*o) : nullptr;
                    t = FProgram->TObjectType;
                    if (p->ClassType)
                        if (TScriptClass* c = FProgram->FindClass(p->ClassType->Name()))
                            t = c->ObjType();
                } else {
                    // Any other property is read as a Variant into tmp. tmp is reused, so each
                    // step overwrites the value read by the previous one.
                    VariantToSlot(p->Get(*o), tmp);
                    t = FProgram->TVariant;
                }
            } catch (const Exception&) {
                return unknown;
            }
            cell = &tmp;
        } else {
            return unknown;
        }
    }
    // The final cell is formatted according to the type reached at the end of the path.
    return SlotToDebugText(t, *cell);
}
