#include "platform/script/ScriptEngine.h"

#include "platform/script/ScriptProgram.h"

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
    FExec.reset();
}

bool TScriptEngine::Compile()
{
    if (Running()) {
        FMessages = {TScriptMessage{TScriptMessage::Error, QStringLiteral("Cannot compile while the script runs"), 0, 0}};
        return false;
    }
    FExec.reset();
    FProgram.reset();
    FMessages.clear();
    FCompiler = std::make_unique<TScriptCompiler>();
    RegisterScriptStandardLibraries(*FCompiler);
    if (OnCompImport)
        OnCompImport(this, FCompiler.get());
    if (OnCompile)
        OnCompile(this);
    QString source = FScript.ToStringList().join(QLatin1Char('\n'));
    const bool ok = FCompiler->Compile(source);
    FMessages = FCompiler->Messages();
    if (ok)
        FProgram = FCompiler->Program();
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
    FExec = std::make_unique<TScriptExec>(FProgram);
    if (OnExecImport)
        OnExecImport(this, FExec.get());
    if (OnExecute)
        OnExecute(this);
    PrepareExec(*FExec);
    return FExec->RunMain();
}

QString TScriptEngine::ExecErrorToString() const
{
    if (!FLocalError.isEmpty() || !FExec)
        return FLocalError;
    return FExec->ExceptionText();
}

QString TScriptEngine::ExecErrorClassName() const
{
    return FExec && FLocalError.isEmpty() ? FExec->ExceptionClassName() : QStringLiteral("Exception");
}

int TScriptEngine::ExecErrorProcNo() const { return FExec ? FExec->ExceptionProcNo() : 0; }
int TScriptEngine::ExecErrorPosition() const { return FExec ? FExec->ExceptionPos() : 0; }
int TScriptEngine::ExecErrorLine() const { return FExec ? FExec->ExceptionLine() : 0; }
int TScriptEngine::ExecErrorCol() const { return FExec ? FExec->ExceptionCol() : 0; }

int TScriptEngine::FindProc(const QString& name) const
{
    if (FExec)
        return FExec->FindProc(name);
    return FProgram ? FProgram->RoutineIndex.value(name.toUpper(), -1) : -1;
}

bool TScriptEngine::CallProc(const QString& name)
{
    FLocalError.clear();
    if (!FExec) {
        FLocalError = QStringLiteral("The script has not been executed");
        return false;
    }
    return FExec->CallProc(name);
}

bool TScriptEngine::Running() const
{
    return FExec && FExec->Running();
}

void TScriptEngine::Stop()
{
    if (FExec)
        FExec->Stop();
}

bool TScriptEngine::AddRegisteredVariable(const QString& name, const QString& typeName)
{
    return FCompiler && FCompiler->AddVariable(name, typeName);
}

bool TScriptEngine::SetVarToInstance(const QString& name, TObject* instance)
{
    return FExec && FExec->SetVarToInstance(name, instance);
}

// ---- debugger ----------------------------------------------------------------------------------------
TScriptDebugger::TScriptDebugger(TComponent* owner) : TScriptEngine(owner) {}

void TScriptDebugger::PrepareExec(TScriptExec& exec)
{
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
    if (!Exec())
        return QStringLiteral("Unknown Identifier");
    return Exec()->GetVarAsText(name);
}
