#pragma once
// Runs small scripts with a bound output procedure (WriteLn) and returns
// what they printed, or the compile / run-time error.

#include "platform/script/Script.h"

#include <QString>

#include <functional>

struct ScriptRunResult
{
    bool Compiled = false;
    bool Ran = false;
    QString Output;     // one line per WriteLn, each ended by "\n"
    QString Error;      // compiler messages or the run-time error text
    QString ErrorClass;
    int ErrorLine = 0;
};

// Declares the standard libraries and WriteLn(const S: Variant); the hooks
// add declarations and bindings of their own.
ScriptRunResult RunScript(const QString& source,
                          const std::function<void(TScriptCompiler&)>& declare = {},
                          const std::function<void(TScriptExec&)>& bind = {});
