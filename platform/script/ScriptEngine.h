#pragma once
// The script components: TScriptEngine compiles its Script lines and runs
// them; TScriptDebugger adds breakpoints, stepping and variable inspection.
//
//   TScriptEngine engine(owner);
//   engine.OnCompImport = [](TScriptEngine*, TScriptCompiler* c) { ...declare classes, functions... };
//   engine.OnCompile = [](TScriptEngine* e) { e->AddRegisteredVariable("Band1", "TvxrBand"); };
//   engine.OnExecImport = [](TScriptEngine*, TScriptExec* x) { ...register natives... };
//   engine.OnExecute = [&](TScriptEngine* e) { e->SetVarToInstance("Band1", band1); };
//   engine.Script().SetText(source);
//   if (!engine.Compile()) ... engine.CompilerMessages() ...
//   if (!engine.Execute()) ... engine.ExecErrorToString() ...
//   if (engine.FindProc("Band1OnPrint") >= 0) engine.CallProc("Band1OnPrint");
//
// The standard libraries are declared before OnCompImport runs.

#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/script/Script.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>

class TScriptEngine : public TComponent
{
    LM_CLASS(TScriptEngine)
public:
    explicit TScriptEngine(TComponent* owner = nullptr);
    ~TScriptEngine() override;

    TStrings& Script() { return FScript; }
    const TStrings& Script() const { return FScript; }

    std::function<void(TScriptEngine* sender, TScriptCompiler* compiler)> OnCompImport;
    std::function<void(TScriptEngine* sender)> OnCompile;
    std::function<void(TScriptEngine* sender, TScriptExec* exec)> OnExecImport;
    std::function<void(TScriptEngine* sender)> OnExecute;

    // Compiles Script; the previous program and its globals are dropped.
    bool Compile();
    const std::vector<TScriptMessage>& CompilerMessages() const { return FMessages; }
    int CompilerMessageCount() const { return int(FMessages.size()); }
    QString CompilerErrorToStr(int index) const;   // the message as one text
    bool Compiled() const { return bool(FProgram); }

    // Runs the main block of the compiled program with a fresh executor.
    bool Execute();
    // After a failed Execute or CallProc.
    QString ExecErrorToString() const;
    QString ExecErrorClassName() const;
    // Whether the run was stopped, hit the step limit, failed in the script
    // or did not run at all; None after a run that succeeded.
    TScriptErrorKind ExecErrorKind() const;
    int ExecErrorProcNo() const;
    int ExecErrorPosition() const;   // source offset within the script
    int ExecErrorLine() const;
    int ExecErrorCol() const;

    // Procedures by name, for events: -1 when the script has none.
    int FindProc(const QString& name) const;
    bool CallProc(const QString& name);

    // Whether a run is in progress (also from another thread).
    bool Running() const;
    // Ends the run in progress, from any thread: asked while Execute or
    // CallProc is starting (in OnExecImport, say) or running, it ends that
    // run at its next statement, after the enclosing finally blocks ran
    // once; ExecErrorKind then tells Stopped. Asked while nothing runs, it
    // does nothing.
    void Stop();

    // Limits of each run: statements (0, the default, means no limit) and
    // nested calls; both apply from the next Execute or CallProc.
    void SetStepLimit(int64_t steps);
    int64_t StepLimit() const { return FStepLimit; }
    void SetMaxCallDepth(int depth);
    int MaxCallDepth() const { return FMaxCallDepth; }

    // During OnCompile / OnExecute (and after): the current compiler and executor.
    TScriptCompiler* Compiler() const { return FCompiler.get(); }
    TScriptExec* Exec() const { return FExec.get(); }
    bool AddRegisteredVariable(const QString& name, const QString& typeName);
    bool SetVarToInstance(const QString& name, TObject* instance);

protected:
    virtual void PrepareExec(TScriptExec&) {}

private:
    TStringList FScript;
    std::unique_ptr<TScriptCompiler> FCompiler;
    std::vector<TScriptMessage> FMessages;
    std::shared_ptr<const lm::script::Program> FProgram;
    std::unique_ptr<TScriptExec> FExec;
    QString FLocalError;   // errors before anything ran (not compiled...)
    int64_t FStepLimit = 0;
    int FMaxCallDepth = 20000;
    // Stop may come from another thread: it reaches the executor only under
    // this lock, which also guards replacing FExec.
    mutable std::mutex FStopLock;
    bool FRunActive = false;
    bool FStopAsked = false;
    void ReplaceExec(std::unique_ptr<TScriptExec> exec);
    // Marks a run from its start (before the executor exists) to its end:
    // a stop asked in between ends it.
    class TRunScope;
};

class TScriptDebugger : public TScriptEngine
{
    LM_CLASS(TScriptDebugger)
public:
    explicit TScriptDebugger(TComponent* owner = nullptr);

    std::function<void(TScriptDebugger* sender)> OnIdle;
    std::function<void(TScriptDebugger* sender, int line)> OnLineInfo;
    std::function<void(TScriptDebugger* sender, int line)> OnBreakpoint;

    // Breakpoints at lines of Script (1-based); kept across runs.
    bool HasBreakPoint(int line) const;
    void SetBreakPoint(int line);
    void ClearBreakPoint(int line);
    void ClearBreakPoints();
    std::vector<int> BreakPoints() const { return {FBreakpoints.begin(), FBreakpoints.end()}; }

    // While a run is held (from OnIdle, OnLineInfo or OnBreakpoint).
    void StepOver();
    void StepInto();
    void Resume();
    void Pause();
    TScriptDebugMode DebugMode() const;
    int CurrentLine() const;
    // The value of a variable as text; "Unknown Identifier" when none.
    QString GetVarContents(const QString& name) const;

protected:
    void PrepareExec(TScriptExec& exec) override;

private:
    std::set<int> FBreakpoints;
};
