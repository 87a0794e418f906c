#pragma once
// The Pascal script engine: declaration and binding API.
//
// A script goes through two phases.
//
// 1. Compile time. A TScriptCompiler receives declarations, then the source:
//
//      TScriptCompiler c;
//      RegisterScriptStandardLibraries(c);                 // Copy, Format, TStringList...
//      c.AddFunction("function Twice(X: Integer): Integer;");
//      TScriptClass* band = c.AddClass("TComponent", "TvxrBand");
//      band->AddProperty("DetailNum", "Integer", /*readOnly*/ true);
//      band->AddMethod("procedure Print(const S: String);");
//      c.AddVariable("Band1", "TvxrBand");
//      c.Compile(source);   // messages in c.Messages()
//
//    Classes whose name matches a class of the component model's registry
//    (GetClass) see that class's published properties without declaration.
//
// 2. Run time. A TScriptExec runs the compiled program; natives are bound by
//    name (or were given to the compiler directly):
//
//      TScriptExec x(c.Program());
//      x.RegisterFunction("Twice", [](TScriptCall& call) { call.SetResult(call.ArgInt(0) * 2); });
//      x.RegisterClass("TvxrBand")
//          .RegisterPropertyHelper("DetailNum", [](TScriptCall& call) {
//              call.SetResult(call.SelfAs<TvxrBand>()->DetailNum()); }, nullptr)
//          .RegisterMethod("Print", [](TScriptCall& call) { ... call.ArgString(0) ... });
//      x.SetVarToInstance("Band1", band1);
//      if (!x.RunMain()) qDebug() << x.ExceptionText();
//      x.CallProc("Band1OnPrint");   // globals keep their values between calls
//
// Native calling convention (TScriptNative): one callable receives a
// TScriptCall. Arguments come in declaration order, already converted to the
// declared parameter types; read them with ArgInt/ArgFloat/ArgString/
// ArgBool/ArgObject or as a Variant with Arg. Open arrays and "array of
// const" arrive as ArgArray (a vector of Variants). var and out parameters
// are written back with SetArg/SetArgObject. A function sets its result
// with SetResult/SetResultObject (converted to the declared result type; an
// unset result is the type's empty value). Methods and property helpers get
// the object in Self(). A property reader gets the index arguments of an
// indexed property; a writer gets the index arguments and then the new
// value as its last argument. A constructor (declared "constructor
// Create(...)") returns the new object with SetResultObject; Self() is nil.
// Natives report failures by throwing an Exception (platform/core/
// Exceptions.h): the script can catch it by class name ("on E:
// EConvertError do") and an uncaught one ends the run with its message.

#include "platform/values/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TObject;
class ClassInfo;
class TScriptExec;
class TScriptCompiler;
class TScriptClass;

namespace lm::script {
struct Slot;
struct Type;
struct Program;
class Machine;
struct Signature;
struct ImportDecl;
struct CompilerState;
struct TScriptClassMethod;
struct TScriptClassProperty;
} // namespace lm::script

// ---- natives -----------------------------------------------------------------------
class TScriptCall
{
public:
    int ArgCount() const { return FArgCount; }
    Variant Arg(int index) const;
    QString ArgString(int index) const;
    int64_t ArgInt(int index) const;
    double ArgFloat(int index) const;
    bool ArgBool(int index) const;
    TObject* ArgObject(int index) const;
    std::vector<Variant> ArgArray(int index) const;
    // var and out parameters.
    void SetArg(int index, const Variant& value);
    void SetArgObject(int index, TObject* value);

    void SetResult(const Variant& value);
    // A String result goes to its cell as it is, without a Variant between.
    void SetResult(const QString& value);
    void SetResult(QString&& value);
    void SetResult(const char* value) { SetResult(Variant(value)); }
    void SetResultObject(TObject* value);
    bool HasResult() const;

    TObject* Self() const { return FSelf; }
    // Constructors: the script class being created ("EConvertError" in
    // EConvertError.Create(...)).
    const TScriptClass* ConstructedClass() const { return FCtorClass; }
    template <typename T>
    T* SelfAs() const { return dynamic_cast<T*>(FSelf); }
    TScriptExec& Exec() const { return *FExec; }
    // The script-side name of the routine being called.
    QString Name() const;

    // Internal: built by the executor.
    TScriptCall(TScriptExec* exec, const lm::script::Signature* sig, lm::script::Slot* args, int argCount,
                lm::script::Slot* result, TObject* self)
        : FExec(exec), FSig(sig), FArgs(args), FArgCount(argCount), FResult(result), FSelf(self)
    {
    }

private:
    TScriptExec* FExec;
    const lm::script::Signature* FSig;
    lm::script::Slot* FArgs;
    int FArgCount;
    lm::script::Slot* FResult;
    TObject* FSelf;
    const TScriptClass* FCtorClass = nullptr;
    friend class lm::script::Machine;
    const lm::script::Slot& ArgSlot(int index) const;
    lm::script::Slot& ArgTarget(int index) const;
    const lm::script::Type* ArgType(int index) const;
};

using TScriptNative = std::function<void(TScriptCall& call)>;

// Why the last run failed, so a host need not compare message texts.
enum class TScriptErrorKind {
    None,        // the run succeeded
    Exception,   // an exception the script raised, or a failure of a routine it called, that it did not handle
    Stopped,     // Stop was asked (or the debugger's host ended the run)
    StepLimit,   // the step limit was reached
    NotRun,      // nothing ran: not compiled, not executed yet, unknown procedure, already running
};

// ---- compiler messages --------------------------------------------------------------
struct TScriptMessage
{
    enum TKind { Error, Warning, Hint };
    TKind Kind = Error;
    QString Text;
    int Line = 0;   // 1-based; 0 for messages about declarations
    int Col = 0;
    // One line of text: "[Error] (12:5): Unknown identifier 'Foo'".
    QString MessageToString() const;
};

// ---- compile-time class declaration ------------------------------------------------
// Handles stay valid for the life of the compiler and of the program built from it.
class TScriptClass
{
public:
    const QString& Name() const { return FName; }
    TScriptClass* Parent() const { return FParent; }
    // The component model's class of the same name, when there is one.
    const ClassInfo* Info() const { return FInfo; }
    bool InheritsFrom(const TScriptClass* other) const;

    // "procedure Next;", "function Value(const Name: String): Variant;",
    // "constructor Create(AOwner: TComponent);". False (and a compiler
    // message) when the declaration does not parse.
    bool AddMethod(const QString& declaration, TScriptNative native = {});
    // TypeName is a type name, optionally followed by the index types of an
    // indexed property ("TXmlNode Integer"). Reader and writer may be bound
    // here or at run time with RegisterPropertyHelper; without either the
    // published property of the same name is used.
    bool AddProperty(const QString& name, const QString& typeName, bool readOnly = false, TScriptNative reader = {},
                     TScriptNative writer = {});
    // Makes an indexed property the default one (Obj[i]).
    bool SetDefaultProperty(const QString& name);

    // Internal.
    using Method = lm::script::TScriptClassMethod;
    using Property = lm::script::TScriptClassProperty;
    TScriptClass(TScriptCompiler* owner, QString name, TScriptClass* parent, const ClassInfo* info);
    ~TScriptClass();
    const Method* FindMethod(const QString& name) const;           // own and inherited
    const Property* FindProperty(const QString& name) const;       // declared, own and inherited
    const Property* DefaultProperty() const;
    lm::script::Type* ObjType() const { return FType; }
    lm::script::Type* RefType() const { return FRefType; }
    void SetTypes(lm::script::Type* obj, lm::script::Type* ref) { FType = obj; FRefType = ref; }
    const Property* PublishedProperty(const QString& name);    // from the class information, cached

private:
    TScriptCompiler* FOwner;
    QString FName;
    TScriptClass* FParent;
    const ClassInfo* FInfo;
    lm::script::Type* FType = nullptr;
    lm::script::Type* FRefType = nullptr;
    std::vector<std::unique_ptr<Method>> FMethods;
    std::vector<std::unique_ptr<Property>> FProps;
    std::vector<std::unique_ptr<Property>> FPublished;   // cache of PublishedProperty
    QString FDefaultProp;
    friend class TScriptCompiler;
};

// The parser's message when the text is no expression ("Expression expected
// but end of file found" for "x * 10 +"); empty when it reads as one. Its
// names stand for variables of any type: only the form is checked.
QString ScriptExpressionSyntaxError(const QString& text);

// ---- compiler ------------------------------------------------------------------------
class TScriptCompiler
{
public:
    TScriptCompiler();
    ~TScriptCompiler();
    TScriptCompiler(const TScriptCompiler&) = delete;
    TScriptCompiler& operator=(const TScriptCompiler&) = delete;

    // "function FormatFloat(const Format: String; Value: Extended): String;".
    // The native may be given here or registered at run time by name.
    bool AddFunction(const QString& declaration, TScriptNative native = {});
    // A named type from its declaration text: "(ostRectangle, ostEllipse)",
    // "set of TFontStyle", "Integer", "array of String", "record X, Y: Integer; end".
    bool AddType(const QString& name, const QString& declaration);
    // A class under a parent found by name (nullptr, with a message, when the
    // parent is unknown). Declaring a class again returns the existing one.
    TScriptClass* AddClass(const QString& parentName, const QString& name);
    TScriptClass* FindClass(const QString& name) const;
    // A global of any type, typically a class type bound at run time with
    // SetVarToInstance.
    bool AddVariable(const QString& name, const QString& typeName);
    bool AddConstant(const QString& name, const QString& typeName, const Variant& value);

    // Compiles a whole program; declarations made before stay valid.
    bool Compile(const QString& source);
    const std::vector<TScriptMessage>& Messages() const;
    void AddMessage(TScriptMessage::TKind kind, const QString& text, int line = 0, int col = 0);

    // The compiled program (nullptr before a successful Compile).
    std::shared_ptr<const lm::script::Program> Program() const;

    // Limits against hostile sources.
    static constexpr int MaxNesting = 400;         // nested expressions and statements
    static constexpr int MaxSourceLength = 8 << 20;

    lm::script::CompilerState& State() { return *FState; }

private:
    std::unique_ptr<lm::script::CompilerState> FState;
};

// ---- executor ------------------------------------------------------------------------
class TScriptRuntimeClass
{
public:
    TScriptRuntimeClass& RegisterMethod(const QString& name, TScriptNative native);
    // Reader or writer may be null (read-only or write-only helpers).
    TScriptRuntimeClass& RegisterPropertyHelper(const QString& name, TScriptNative reader, TScriptNative writer);
    TScriptRuntimeClass& RegisterConstructor(const QString& name, TScriptNative native) { return RegisterMethod(name, std::move(native)); }

    QString FName;
    std::unordered_map<QString, TScriptNative> FMethods;   // upper-case names
    std::unordered_map<QString, std::pair<TScriptNative, TScriptNative>> FProps;
};

enum class TScriptDebugMode { Run, StepOver, StepInto, Paused };

class TScriptExec
{
public:
    explicit TScriptExec(std::shared_ptr<const lm::script::Program> program);
    ~TScriptExec();
    TScriptExec(const TScriptExec&) = delete;
    TScriptExec& operator=(const TScriptExec&) = delete;

    // ---- binding (before RunMain or CallProc) ----
    void RegisterFunction(const QString& name, TScriptNative native);
    TScriptRuntimeClass& RegisterClass(const QString& name);
    // Binds a declared global to an object; false when there is no such global.
    bool SetVarToInstance(const QString& name, TObject* instance);
    bool SetVariable(const QString& name, const Variant& value);
    Variant GetVariable(const QString& name) const;
    TObject* GetVariableObject(const QString& name) const;
    // Hands an object a native made (a factory function's result) to the
    // script: the script may Free it, and what it leaves is freed with the
    // executor.
    void AdoptObject(TObject* object);

    // ---- running ----
    // Runs the main block; false after an uncaught exception or a stop.
    bool RunMain();
    // Index of a script procedure by name (case-insensitive), -1 when none.
    int FindProc(const QString& name) const;
    // Calls a script procedure without arguments; a function's result is dropped.
    bool CallProc(const QString& name);
    bool CallProc(int index);
    bool Running() const;
    // Ends the run at the next statement (also from another thread); the
    // finally blocks it is inside of still run, once. The request ends with
    // the run; one made while no run is in progress holds for the next run
    // unless ResetStop drops it.
    void Stop();
    void ResetStop();

    // After a failed run: the message, the exception class, the number of the
    // procedure where it stopped (0 = main block, as FindProc numbers them
    // from 1), its source position (offset in the script) and line/column.
    const QString& ExceptionText() const;
    const QString& ExceptionClassName() const;
    TScriptErrorKind ExceptionKind() const;
    int ExceptionProcNo() const;
    int ExceptionPos() const;
    int ExceptionLine() const;
    int ExceptionCol() const;
    QString ProcName(int index) const;

    // Safety limits; a step limit of 0 means none (fuzzing sets one).
    void SetStepLimit(int64_t steps);
    void SetMaxCallDepth(int depth);

    // ---- debugger ----
    // Breakpoints and stepping work only when debugging is enabled; a plain
    // engine pays nothing for the hooks.
    void SetDebugging(bool on);
    bool Debugging() const;
    bool HasBreakpoint(int line) const;
    void SetBreakpoint(int line);
    void ClearBreakpoint(int line);
    void ClearBreakpoints();
    std::vector<int> Breakpoints() const;
    void StepOver();
    void StepInto();
    void Resume();
    void Pause();   // hold at the next line
    TScriptDebugMode DebugMode() const;
    int CurrentLine() const;
    // The value of a named variable (local of the held routine, then global),
    // with an optional member path ("Band1.Caption"); "Unknown Identifier"
    // when there is none.
    QString GetVarAsText(const QString& name) const;

    std::function<void()> OnIdle;                // while held, over and over
    std::function<void(int line)> OnLineInfo;    // each line while stepping or held
    std::function<void(int line)> OnBreakpoint;  // a breakpoint line was reached

    lm::script::Machine& Machine() { return *FMachine; }
    const lm::script::Program& Program() const { return *FProgram; }

private:
    std::shared_ptr<const lm::script::Program> FProgram;
    std::unique_ptr<lm::script::Machine> FMachine;
    std::unordered_map<QString, TScriptNative> FFunctions;   // upper-case names
    std::unordered_map<QString, std::unique_ptr<TScriptRuntimeClass>> FClasses;
    bool FLinked = false;
    struct ErrorInfo
    {
        QString Text;
        QString ClassName;
        TScriptErrorKind Kind = TScriptErrorKind::None;
        int ProcNo = 0, Pos = 0, Line = 0, Col = 0;
    } FError;
    void SetNotRun(const QString& text);
    void Link();
    bool Run(int procIndex);
    friend class lm::script::Machine;
};

// Standard libraries: system routines, strings, math, date-time, classes
// (TObject, TPersistent, TComponent, TStrings, TStringList, exceptions) and
// graphics (TFont, TPen, TBrush, TCanvas, TGraphic, TPicture, TBitmap,
// colour, font style and alignment constants). Natives are bound here.
void RegisterScriptStandardLibraries(TScriptCompiler& compiler);
