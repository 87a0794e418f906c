#include "engine/base/Timers.h"

#include "engine/base/ExceptionBoundary.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

TManualClock*& installedClock()
{
    static TManualClock* clock = nullptr;
    return clock;
}

int64_t systemMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

int64_t GetTickCount()
{
    if (const TManualClock* clock = installedClock())
        return clock->Now();
    return systemMilliseconds();
}

// ---- TvxTimer ----------------------------------------------------------------------------------

TvxTimer::TvxTimer() = default;

TvxTimer::~TvxTimer()
{
    *FAlive = false;
    Detach();
    // Freed by its own handler: the Qt timer is still delivering its signal.
    if (FFiring && FQtTimer)
        FQtTimer.release()->deleteLater();
}

void TvxTimer::SetInterval(int milliseconds)
{
    milliseconds = std::max(0, milliseconds);
    if (milliseconds == FInterval)
        return;
    FInterval = milliseconds;
    if (FEnabled)
        Restart();
}

void TvxTimer::SetEnabled(bool value)
{
    FEnabled = value;
    if (value)
        Restart();
    else
        Detach();
}

void TvxTimer::Restart()
{
    Detach();
    if (TManualClock* clock = installedClock()) {
        FClock = clock;
        FDue = clock->Now() + FInterval;
        clock->Add(this);
        return;
    }
    if (!FQtTimer) {
        FQtTimer = std::make_unique<QTimer>();
        QObject::connect(FQtTimer.get(), &QTimer::timeout, [this] { Fire(); });
    }
    FQtTimer->start(FInterval);
}

void TvxTimer::Detach()
{
    if (FClock) {
        FClock->Remove(this);
        FClock = nullptr;
    }
    if (FQtTimer)
        FQtTimer->stop();
}

void TvxTimer::Fire()
{
    if (!FEnabled || !OnTimer)
        return;
    // The handler may free the timer with its owner: nothing of this
    // object is touched once it has run.
    const std::function<void()> handler = OnTimer;
    const std::shared_ptr<bool> alive = FAlive;
    FFiring = true;
    Guarded(handler);
    if (*alive)
        FFiring = false;
}

// ---- TManualClock ------------------------------------------------------------------------------

TManualClock::TManualClock(int64_t start) : FNow(start), FPrevious(installedClock())
{
    installedClock() = this;
}

TManualClock::~TManualClock()
{
    for (TvxTimer* timer : FTimers)
        timer->FClock = nullptr;
    installedClock() = FPrevious;
}

void TManualClock::Add(TvxTimer* timer)
{
    FTimers.push_back(timer);
}

void TManualClock::Remove(TvxTimer* timer)
{
    FTimers.erase(std::remove(FTimers.begin(), FTimers.end(), timer), FTimers.end());
}

void TManualClock::Advance(int64_t milliseconds)
{
    const int64_t target = FNow + std::max<int64_t>(0, milliseconds);
    for (;;) {
        // The earliest due timer; among equals the one enabled first.
        TvxTimer* next = nullptr;
        for (TvxTimer* timer : FTimers)
            if (timer->FDue <= target && (!next || timer->FDue < next->FDue))
                next = timer;
        if (!next)
            break;
        FNow = next->FDue;
        // A zero interval would fire forever within one instant: it fires
        // once per millisecond instead.
        next->FDue = FNow + std::max(1, next->FInterval);
        next->Fire();
    }
    FNow = target;
}
