#pragma once
// The script functions every report script gets (the page's registry entry
// declares and binds them).

class TScriptExec;

// Their declarations, in the order they are declared.
extern const char* const kScriptFunctions[];
extern const int kScriptFunctionCount;

void BindScriptFunctions(TScriptExec& exec);
