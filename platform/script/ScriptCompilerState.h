#pragma once
// Compiler internals shared by the compiler, the declaration API and the
// standard libraries. Internal to platform/script.

#include "platform/script/ScriptNodes.h"

#include <deque>

namespace lm::script {

struct TypeHolder;

struct TScriptClassMethod
{
    Signature Sig;
    int Import = -1;
};

struct TScriptClassProperty
{
    QString Name;
    const Type* T = nullptr;
    std::vector<const Type*> IndexTypes;
    bool ReadOnly = false;
    int ReadImport = -1;
    int WriteImport = -1;
    bool Published = false;              // reached through PropInfo
};

enum class Intrinsic : uint8_t {
    Length, High, Low, SetLength, Inc, Dec, Ord, Chr, Succ, Pred, Assigned, Abs, Sqr, Odd, Include, Exclude,
    Delete, Insert, FreeAndNil, Exit, Break, Continue, VarIsNull, VarIsEmpty, VarType, Max, Min, SizeOf
};

struct Symbol
{
    enum Kind { Var, Const, TypeSym, RoutineSym, ImportSym, IntrinsicSym } K = Var;
    QString Name;
    const Type* T = nullptr;
    // Var
    int Level = 0;
    int SlotIdx = -1;
    bool ByRef = false;
    bool LoopVar = false;
    // Const
    Variant CVal;
    Ref CRef;   // set constants
    // RoutineSym / ImportSym / IntrinsicSym
    Routine* R = nullptr;
    int Import = -1;
    Intrinsic Intr = Intrinsic::Length;
};

struct Scope
{
    QHash<QString, Symbol*> Syms;   // upper-case names
    Scope* Parent = nullptr;
    int Level = 0;
    Routine* R = nullptr;
    // A with-scope: members of the subject held in a hidden variable.
    bool IsWith = false;
    Symbol* WithVar = nullptr;
};

struct CompilerState
{
    TScriptCompiler* Owner = nullptr;
    std::shared_ptr<Program> Prog;
    std::vector<TScriptMessage> Messages;
    std::deque<Symbol> Symbols;
    std::deque<Scope> Scopes;
    Scope* System = nullptr;
    bool Compiled = false;
    bool HasErrors = false;

    // Built-in types.
    Type *TVoid, *TInteger, *TInt64, *TCardinal, *TByte, *TShortInt, *TWord, *TSmallInt, *TBoolean, *TChar,
        *TString, *TWideString, *TSingle, *TDouble, *TExtended, *TCurrency, *TDateTime, *TVariant, *TNil,
        *TArrayOfConst, *TArrayOfVariant, *TEmptySet;
    TScriptClass* TObjectClass = nullptr;

    explicit CompilerState(TScriptCompiler* owner);
    Type* NewType(TypeKind k, const QString& name);
    Symbol* NewSymbol(Scope* scope, Symbol::Kind k, const QString& name);
    // The system scope's symbol of this name, made when missing, now a k
    // of type t (hosts may declare a type or constant again).
    Symbol* RedeclareSystem(Symbol::Kind k, const QString& name, const Type* t);
    // A cell for a global variable; named ones can be found by the host.
    int AddGlobal(const QString& name, const Type* t, bool named);
    Scope* NewScope(Scope* parent, int level, Routine* r);
    const Type* FindTypeName(const QString& name) const;   // in the system scope
    TScriptClass* DeclareClass(const QString& parentName, const QString& name, const ClassInfo* info);
    TScriptClass* ClassFromInfo(const ClassInfo* info);
    const Type* TypeOfProp(const PropInfo& p);
    int AddImport(ImportDecl::Kind k, TScriptClass* cls, const Signature& sig, TScriptNative native);
    void DeclError(const QString& text);
};

// Parses declaration texts against the system scope.
bool ParseSignatureText(CompilerState& c, const QString& text, Signature& sig, QString& error);
const Type* ParseTypeText(CompilerState& c, const QString& name, const QString& text, QString& error);

} // namespace lm::script
