#pragma once
// Time as windows see it: a millisecond tick count and timers that fire on
// the main thread. Both run on the system's monotonic clock, unless a test
// installs a TManualClock: then the tick count stands still and timers fire
// only when the test advances the clock, so no test sleeps or waits on the
// event loop for time to pass.
//
//     TvxTimer repeat;
//     repeat.OnTimer = [&] { TurnPage(); };
//     repeat.SetInterval(500);
//     repeat.SetEnabled(true);
//
// A handler that raises goes through the exception boundary: the silent
// abort ends it quietly, any other failure shows in the error box, and the
// timer keeps running.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TManualClock;

// Milliseconds since an arbitrary start (monotonic); the installed manual
// clock's time while one is installed.
int64_t GetTickCount();

class TvxTimer
{
public:
    TvxTimer();
    ~TvxTimer();
    TvxTimer(const TvxTimer&) = delete;
    TvxTimer& operator=(const TvxTimer&) = delete;

    // Milliseconds between ticks (1000 at creation). Changing it while the
    // timer runs starts the wait again with the new interval.
    int Interval() const { return FInterval; }
    void SetInterval(int milliseconds);
    // A running timer ticks every Interval until it is disabled. Enabling it
    // (again) starts the wait from now.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    std::function<void()> OnTimer;

private:
    friend class TManualClock;
    int FInterval = 1000;
    bool FEnabled = false;
    std::unique_ptr<QTimer> FQtTimer;
    TManualClock* FClock = nullptr;   // the manual clock it waits on, if any
    int64_t FDue = 0;
    bool FFiring = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    void Restart();
    void Detach();
    void Fire();
};

// A clock a test moves by hand. It installs itself for its life (the one
// installed before comes back afterwards); timers enabled meanwhile wait on
// it instead of the system's clock.
class TManualClock
{
public:
    explicit TManualClock(int64_t start = 0);
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;

    int64_t Now() const { return FNow; }
    // Moves time forward, firing every timer that falls due on the way, in
    // order of their due times (a timer due twice in the span fires twice).
    void Advance(int64_t milliseconds);
    // Timers waiting on this clock.
    int ActiveTimers() const { return int(FTimers.size()); }

private:
    friend class TvxTimer;
    int64_t FNow;
    TManualClock* FPrevious;
    std::vector<TvxTimer*> FTimers;

    void Add(TvxTimer* timer);
    void Remove(TvxTimer* timer);
};
