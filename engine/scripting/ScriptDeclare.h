#pragma once
// Declaring what report scripts see, in two modes from the same code: with
// a script compiler the routines declare classes, members, functions and
// types; with a completion table they record the entries the code window
// offers after "Object." instead. Exactly one of the two is given.
//
// The completion table is a string list of upper-case script class names,
// each with its TCompletionObject as object (owned by whoever owns the
// table: free them with FreeCompletionTable). A class starts with a copy of
// its parent's entries and its own members go to the top, so its list
// shows its own members last-declared first, then the inherited ones.

#include "platform/classes/Object.h"
#include "platform/classes/Strings.h"

#include <QString>

#include <initializer_list>
#include <memory>

class TScriptClass;
class TScriptCompiler;

class TCompletionObject : public TObject
{
    LM_CLASS(TCompletionObject)
public:
    explicit TCompletionObject(const QString& parentName);

    // "SetFilter(const s: String);|procedure", "DetailNum: Integer|property".
    TStringList* Entries() const { return FEntries.get(); }
    // Upper-case name of the parent script class.
    const QString& ParentName() const { return FParentName; }

private:
    std::unique_ptr<TStringList> FEntries;
    QString FParentName;
};

// Compile mode: declares ClassName under the class named ParentName and
// returns it (nullptr, with a compiler message, when the parent is unknown).
// Completion mode: ClassName (upper case) becomes the current class and
// gets a new entry list, a copy of the parent's when the table holds the
// parent; returns nullptr.
TScriptClass* AddScriptClass(TScriptCompiler* compiler, const QString& parentName, const QString& className,
                             TStrings* table);
// Compile mode: declares the method on the class. Completion mode: the
// declaration without "function " or "procedure ", followed by "|function"
// or "|procedure", goes to the top of the current class's entries.
void AddScriptMethod(TScriptClass* scriptClass, const QString& declaration, TStrings* table);
// Compile mode: declares the property (read-only when asked). Completion
// mode: Name + ": " + TypeName + "|property" goes to the top of the current
// class's entries.
void AddScriptProperty(TScriptClass* scriptClass, const QString& name, const QString& typeName, TStrings* table,
                       bool readOnly = false);
// A property as a declaration table lists it.
struct TScriptPropertyDecl
{
    const char* Name;
    const char* TypeName;
    bool ReadOnly = false;
};
// AddScriptProperty and AddScriptMethod for each entry, in order.
void AddScriptProperties(TScriptClass* scriptClass, TStrings* table,
                         std::initializer_list<TScriptPropertyDecl> properties);
void AddScriptMethods(TScriptClass* scriptClass, TStrings* table, std::initializer_list<const char*> declarations);
// Compile mode only: a native function, and a named type.
void AddScriptFunction(TScriptCompiler* compiler, const QString& declaration, TStrings* table);
void AddScriptType(TScriptCompiler* compiler, const QString& name, const QString& declaration, TStrings* table);

// The upper-case name of the class last begun in completion mode.
QString CurrentCompletionClass();

// The name the code window inserts for an entry: without a leading
// "function ", "procedure " or "property ", cut before the first "(", ":"
// and "|".
QString ExtractCompletionName(const QString& entry);

// The entries of a script class (any case); nullptr when the table has none.
TStrings* CompletionEntries(const TStrings& table, const QString& className);

// Fills the table from the compile procedure of every report class entry,
// in registry order, as the code window does when it opens.
void BuildCompletionTable(TStrings& table);
// Frees the table's completion objects and empties it.
void FreeCompletionTable(TStrings& table);
