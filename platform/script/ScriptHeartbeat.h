#pragma once
// A hook that a program waiting on a run sets, so that its windows keep
// painting while a long script runs between pages. While it is installed a
// ticker raises the running script's attention flag every few tens of
// milliseconds, and the statement that sees it calls the hook: statements
// pay nothing in between.

#include <atomic>

using TScriptHeartbeat = void (*)();

// Installs the hook (nullptr: none) and returns the one installed before.
TScriptHeartbeat SetScriptHeartbeat(TScriptHeartbeat hook);

// How often the hook is called while a script runs (milliseconds).
inline constexpr int kScriptHeartbeatEvery = 50;

// The outermost run of a script, for its life: the ticker raises its
// attention flag (only while a hook is installed).
class TScriptHeartbeatRun
{
public:
    explicit TScriptHeartbeatRun(std::atomic<bool>& attention);
    ~TScriptHeartbeatRun();
    TScriptHeartbeatRun(const TScriptHeartbeatRun&) = delete;
    TScriptHeartbeatRun& operator=(const TScriptHeartbeatRun&) = delete;

private:
    std::atomic<bool>* FAttention;
    std::atomic<bool>* FSaved;
};

// Called when a statement saw the attention flag: calls the hook when the
// ticker raised it, and returns whether it did.
bool ScriptHeartbeatTick();
