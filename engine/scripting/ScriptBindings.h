#pragma once
// What report scripts see. Every entry of the report class registry gets a
// compile-time procedure (declarations for the compiler, or completion
// entries for the code window) and a run-time procedure (the natives the
// executor binds). The page's entry also declares and binds everything
// shared: the script functions, the progress dialog, the page store, the
// XML classes, variables, datasets, fonts and the page.
//
// The report's import handlers call the procedures in registry order
// (engine/report); nothing here runs until InstallScriptBindings has put
// the procedures into the registry.

#include "engine/report/ReportClasses.h"

#include <QString>

class TScriptCompiler;
class TScriptExec;
class TStrings;

// Fills the script procedures of every report class entry and registers
// the script-side classes. The programs call it once at start-up, beside
// InstallReportOutput; calling it again does nothing more.
void InstallScriptBindings();

// The procedures of a report class entry (any case of the class name);
// nullptr for a class without them.
TReportCompileProc ScriptCompileProcOf(const QString& className);
TReportRunProc ScriptRunProcOf(const QString& className);

// The classes the shared declarations derive from that the engine's
// standard libraries lack (TControl, TWinControl, TForm); compile time only.
void DeclareControlScriptClasses(TScriptCompiler& compiler);

// TXMLNODE and TNATIVEXML: declared straight to the compiler (so they have
// no completion entries) and bound at run time.
void DeclareXmlScriptClasses(TScriptCompiler& compiler);
void BindXmlScriptClasses(TScriptExec& exec);

// The page's entry: the shared declarations in their fixed order.
void DeclareSharedScriptItems(TScriptCompiler* compiler, TStrings* table);
void BindSharedScriptItems(TScriptExec& exec);

// The declaration of "function CalcSidePageAndMMLeft": declared as the
// procedure it is, so that no script fails to compile on a missing result.
extern const char* const kCalcSidePageAndMMLeftDeclaration;
