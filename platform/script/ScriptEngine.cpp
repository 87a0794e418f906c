/*
 * Runs a compile-then-run cycle for a script component. Compile builds a fresh compiler, lets the
 * standard libraries and the host hooks declare into it, and keeps the resulting program. Execute
 * builds a new executor on that program, lets hooks register natives and runs the main block.
 * CallProc then reuses that executor for later calls by name. FStopLock guards FRunActive,
 * FStopAsked and every swap of FExec, so Stop can come from another thread, and TRunScope marks
 * each outer run. Error queries prefer FLocalError, which is set when nothing ran, over the
 * executor's details, and the debugger subclass forwards breakpoints and stepping to the current
 * executor.
 */
#include "platform/script/ScriptEngine.h"

#include "platform/script/ScriptProgram.h"

#include <algorithm>

const ClassInfo& TScriptEngine::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TScriptEngine, TComponent>(QStringLiteral("TScriptEngine")).Build();
    return info;
}

const ClassInfo& TScriptDebugger::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TScriptDebugger, TScriptEngine>(QStringLiteral("TScriptDebugger")).Build();
    return info;
}

TScriptEngine::TScriptEngine(TComponent* owner) : TComponent(owner) {}

TScriptEngine::~TScriptEngine()
{
    // A run in progress is the caller's (it cannot be destroyed from inside).
    ReplaceExec(nullptr);
}

// The limits are copied before the swap, so a new executor never starts with its own defaults. A
// stop asked after TRunScope opened the run, but before this executor existed, only set
// FStopAsked; it is passed on here under the lock so it is not lost.
void TScriptEngine::ReplaceExec(std::unique_ptr<TScriptExec> exec)
{
    if (exec) {
        exec->SetStepLimit(FStepLimit);
        exec->SetMaxCallDepth(FMaxCallDepth);
    }
    {
        std::lock_guard lock(FStopLock);
        std::swap(FExec, exec);
        if (FExec && FStopAsked)
            FExec->Stop();
    }
    // The old executor (and what its script created) goes outside the lock.
}

class TScriptEngine::TRunScope
{
public:
    // Clears any stop left from an earlier run, including the executor's own flag, so each run
    // starts unstopped and only a stop asked from here on ends it.
    explicit TRunScope(TScriptEngine& engine) : FEngine(engine)
    {
        std::lock_guard lock(FEngine.FStopLock);
        FEngine.FRunActive = true;
        FEngine.FStopAsked = false;
        if (FEngine.FExec)
            FEngine.FExec->ResetStop();
    }
    // Closes the run window: a Stop after this returns early because FRunActive is false.
    ~TRunScope()
    {
        std::lock_guard lock(FEngine.FStopLock);
        FEngine.FRunActive = false;
        FEngine.FStopAsked = false;
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    TScriptEngine& FEngine;
};

void TScriptEngine::SetStepLimit(int64_t steps)
{
    // A negative value becomes 0, which means no limit. While the executor is running only the
    // stored value changes; ReplaceExec copies it into each new executor.
    FStepLimit = std::max<int64_t>(steps, 0);
    if (FExec && !FExec->Running())
        FExec->SetStepLimit(FStepLimit);
}

void TScriptEngine::SetMaxCallDepth(int depth)
{
    // A depth below 1 is raised to 1, so at least one call level is always allowed.
    FMaxCallDepth = std::max(depth, 1);
    if (FExec && !FExec->Running())
        FExec->SetMaxCallDepth(FMaxCallDepth);
}

bool TScriptEngine::Compile()
{
    // Compiling drops the executor and program, so it is refused during a run; this single message
    // replaces the previous ones.
    if (Running()) {
        FMessages = {TScriptMessage{TScriptMessage::Error, QStringLiteral("Cannot compile while the script runs"), 0, 0}};
        return false;
    }
    // Everything from the last compile is dropped and a new compiler is built, so earlier
    // declarations do not carry over. The standard libraries come first, then OnCompImport, then
    // OnCompile (where AddRegisteredVariable can reach FCompiler), and the source last.
    ReplaceExec(nullptr);
    FProgram.reset();
    FMessages.clear();
    FCompiler = std::make_unique<TScriptCompiler>();
    RegisterScriptStandardLibraries(*FCompiler);
    if (OnCompImport)
        OnCompImport(this, FCompiler.get());
    if (OnCompile)
        OnCompile(this);
    // The Script lines are joined with '\n', one source line per Script line.
    QString source = FScript.ToStringList().join(QLatin1Char('\n'));
    const bool ok = FCompiler->Compile(source);
    FMessages = FCompiler->Messages();
    if (ok)
        FProgram = FCompiler->Program();
    // Both are needed: the compiler's success and a program to keep.
    return ok && FProgram;
}

QString TScriptEngine::CompilerErrorToStr(int index) const
{
    if (index < 0 || index >= int(FMessages.size()))
        return QString();
    return FMessages[size_t(index)].MessageToString();
}

bool TScriptEngine::Execute()
{
    FLocalError.clear();
    if (!FProgram) {
        FLocalError = QStringLiteral("The script is not compiled");
        return false;
    }
    if (Running()) {
        FLocalError = QStringLiteral("The script is already running");
        return false;
    }
    // The run window opens before the executor is built, so a Stop from OnExecImport or OnExecute
    // already counts. Each Execute uses a fresh executor, so the script's globals start over.
    TRunScope run(*this);
    ReplaceExec(std::make_unique<TScriptExec>(FProgram));
    if (OnExecImport)
        OnExecImport(this, FExec.get());
    if (OnExecute)
        OnExecute(this);
    // PrepareExec runs after both hooks, so a subclass's settings are applied last.
    PrepareExec(*FExec);
    return FExec->RunMain();
}

QString TScriptEngine::ExecErrorToString() const
{
    // FLocalError is checked first because it means nothing ran; the executor may still hold the
    // details of an older run.
    if (!FLocalError.isEmpty() || !FExec)
        return FLocalError;
    return FExec->ExceptionText();
}

QString TScriptEngine::ExecErrorClassName() const
{
    return FExec && FLocalError.isEmpty() ? FExec->ExceptionClassName() : QStringLiteral("Exception");
}

TScriptErrorKind TScriptEngine::ExecErrorKind() const
{
    if (!FLocalError.isEmpty())
        return TScriptErrorKind::NotRun;
    return FExec ? FExec->ExceptionKind() : TScriptErrorKind::None;
}

int TScriptEngine::ExecErrorProcNo() const { return FExec ? FExec->ExceptionProcNo() : 0; }
int TScriptEngine::ExecErrorPosition() const { return FExec ? FExec->ExceptionPos() : 0; }
int TScriptEngine::ExecErrorLine() const { return FExec ? FExec->ExceptionLine() : 0; }
int TScriptEngine::ExecErrorCol() const { return FExec ? FExec->ExceptionCol() : 0; }

int TScriptEngine::FindProc(const QString& name) const
{
    if (FExec)
        return FExec->FindProc(name);
    // Before any Execute there is no executor, so the compiled routine table is searched by the
    // upper-case name.
    return FProgram ? FProgram->RoutineIndex.value(name.toUpper(), -1) : -1;
}

bool TScriptEngine::CallProc(const QString& name)
{
    FLocalError.clear();
    if (!FExec) {
        FLocalError = QStringLiteral("The script has not been executed");
        return false;
    }
    // A call from inside a run (a native calling back) belongs to that run.
    if (FExec->Running())
        return FExec->CallProc(name);
    // A call from outside a run gets its own run window, so Stop can end it.
    TRunScope run(*this);
    return FExec->CallProc(name);
}

bool TScriptEngine::Running() const
{
    // Safe from any thread: a run counts from its start, before its
    // executor exists, to its end.
    std::lock_guard lock(FStopLock);
    return FRunActive || (FExec && FExec->Running());
}

void TScriptEngine::Stop()
{
    std::lock_guard lock(FStopLock);
    // A stop asked while nothing runs is dropped, not kept for the next run.
    if (!FRunActive)
        return;
    FStopAsked = true;
    if (FExec)
        FExec->Stop();
}

bool TScriptEngine::AddRegisteredVariable(const QString& name, const QString& typeName)
{
    // This works only once Compile has created a compiler; otherwise it returns false.
    return FCompiler && FCompiler->AddVariable(name, typeName);
}

bool TScriptEngine::SetVarToInstance(const QString& name, TObject* instance)
{
    // Needs an executor, which exists from OnExecImport/OnExecute onward; otherwise it returns
    // false.
    return FExec && FExec->SetVarToInstance(name, instance);
}

// ---- debugger ----------------------------------------------------------------------------------------
TScriptDebugger::TScriptDebugger(TComponent* owner) : TScriptEngine(owner) {}

void TScriptDebugger::PrepareExec(TScriptExec& exec)
{
    // The breakpoints kept in FBreakpoints are copied into every new executor. The callbacks test
    // the host handler on each call, so a handler set after the run began still fires.
    exec.SetDebugging(true);
    for (int line : FBreakpoints)
        exec.SetBreakpoint(line);
    exec.OnIdle = [this] {
        if (OnIdle)
            OnIdle(this);
    };
    exec.OnLineInfo = [this](int line) {
        if (OnLineInfo)
            OnLineInfo(this, line);
    };
    exec.OnBreakpoint = [this](int line) {
        if (OnBreakpoint)
            OnBreakpoint(this, line);
    };
}

bool TScriptDebugger::HasBreakPoint(int line) const
{
    return FBreakpoints.count(line) > 0;
}

void TScriptDebugger::SetBreakPoint(int line)
{
    FBreakpoints.insert(line);
    // The change is mirrored into the live executor, so it also applies to the current run.
    if (Exec())
        Exec()->SetBreakpoint(line);
}

void TScriptDebugger::ClearBreakPoint(int line)
{
    FBreakpoints.erase(line);
    if (Exec())
        Exec()->ClearBreakpoint(line);
}

void TScriptDebugger::ClearBreakPoints()
{
    FBreakpoints.clear();
    if (Exec())
        Exec()->ClearBreakpoints();
}

void TScriptDebugger::StepOver()
{
    if (Exec())
        Exec()->StepOver();
}

void TScriptDebugger::StepInto()
{
    if (Exec())
        Exec()->StepInto();
}

void TScriptDebugger::Resume()
{
    if (Exec())
        Exec()->Resume();
}

void TScriptDebugger::Pause()
{
    if (Exec())
        Exec()->Pause();
}

TScriptDebugMode TScriptDebugger::DebugMode() const
{
    return Exec() ? Exec()->DebugMode() : TScriptDebugMode::Run;
}

int TScriptDebugger::CurrentLine() const
{
    return Exec() ? Exec()->CurrentLine() : 0;
}

QString TScriptDebugger::GetVarContents(const QString& name) const
{
    // Without an executor this gives the same text GetVarAsText uses for an unknown name.
    if (!Exec())
        return QStringLiteral("Unknown Identifier");
    return Exec()->GetVarAsText(name);
}
