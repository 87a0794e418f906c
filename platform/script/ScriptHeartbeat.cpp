#include "platform/script/ScriptHeartbeat.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::atomic<TScriptHeartbeat> gHeartbeat{nullptr};
std::atomic<bool> gDue{false};

// The ticker and the attention flag of the run it raises.
std::mutex gLock;
std::condition_variable gWake;
std::atomic<bool>* gRunAttention = nullptr;
bool gTickerStop = false;
std::thread gTicker;

void Tick()
{
    std::unique_lock lock(gLock);
    while (!gWake.wait_for(lock, std::chrono::milliseconds(kScriptHeartbeatEvery), [] { return gTickerStop; })) {
        if (gRunAttention) {
            gDue.store(true);
            gRunAttention->store(true);
        }
    }
}

} // namespace

TScriptHeartbeat SetScriptHeartbeat(TScriptHeartbeat hook)
{
    const TScriptHeartbeat before = gHeartbeat.exchange(hook);
    if (hook && !gTicker.joinable()) {
        const std::lock_guard lock(gLock);
        gTickerStop = false;
        gTicker = std::thread(Tick);
    } else if (!hook && gTicker.joinable()) {
        {
            const std::lock_guard lock(gLock);
            gTickerStop = true;
        }
        gWake.notify_all();
        gTicker.join();
    }
    return before;
}

TScriptHeartbeatRun::TScriptHeartbeatRun(std::atomic<bool>& attention) : FAttention(&attention)
{
    const std::lock_guard lock(gLock);
    FSaved = gRunAttention;
    gRunAttention = FAttention;
}

TScriptHeartbeatRun::~TScriptHeartbeatRun()
{
    const std::lock_guard lock(gLock);
    if (gRunAttention == FAttention)
        gRunAttention = FSaved;
}

bool ScriptHeartbeatTick()
{
    if (!gDue.exchange(false))
        return false;
    if (const TScriptHeartbeat hook = gHeartbeat.load())
        hook();
    return true;
}
