#include "engine/base/ExceptionBoundary.h"
#include "engine/base/MessageBox.h"
#include "engine/base/Timers.h"

#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records the boxes shown (text of each), answering with the default button.
class BoxRecorder : public IMessagePresenter
{
public:
    QStringList texts;
    QStringList captions;
    TModalResult ShowMessage(const QString& text, const QString& caption, int buttons, int) override
    {
        texts << text;
        captions << caption;
        return DefaultMessageResult(buttons);
    }
};

TEST(TimersTest, AutoRepeatPatternFiresAfterTheFirstWaitThenAtTheShorterInterval)
{
    TManualClock clock(1000);
    TvxTimer timer;
    std::vector<int64_t> ticks;
    timer.OnTimer = [&] {
        ticks.push_back(GetTickCount());
        timer.SetInterval(100);
    };
    timer.SetInterval(500);
    timer.SetEnabled(true);

    clock.Advance(499);
    EXPECT_TRUE(ticks.empty());
    clock.Advance(1);
    EXPECT_EQ(ticks, std::vector<int64_t>({1500}));
    clock.Advance(350);
    EXPECT_EQ(ticks, std::vector<int64_t>({1500, 1600, 1700, 1800}));
    EXPECT_EQ(GetTickCount(), 1850);

    timer.SetEnabled(false);
    clock.Advance(1000);
    EXPECT_EQ(ticks.size(), 4u);
    EXPECT_EQ(clock.ActiveTimers(), 0);

    // Enabling again waits a whole interval from now.
    timer.SetEnabled(true);
    clock.Advance(99);
    EXPECT_EQ(ticks.size(), 4u);
    clock.Advance(1);
    EXPECT_EQ(ticks.back(), 2950);
}

TEST(TimersTest, TimersFireInDueOrderAndMayStopOrFreeThemselves)
{
    TManualClock clock;
    QStringList order;
    TvxTimer slow;
    auto fast = std::make_unique<TvxTimer>();
    slow.SetInterval(250);
    fast->SetInterval(100);
    slow.OnTimer = [&] { order << QStringLiteral("slow@%1").arg(GetTickCount()); };
    fast->OnTimer = [&] {
        order << QStringLiteral("fast@%1").arg(GetTickCount());
        if (GetTickCount() >= 300)
            fast.reset();   // freed by its own handler
    };
    slow.SetEnabled(true);
    fast->SetEnabled(true);
    clock.Advance(600);
    EXPECT_EQ(order, QStringList({"fast@100", "fast@200", "slow@250", "fast@300", "slow@500"}));
    EXPECT_EQ(clock.ActiveTimers(), 1);
}

TEST(TimersTest, AClockInstalledInsideAnotherRestoresItAndReleasesItsTimers)
{
    TManualClock outer(10);
    TvxTimer timer;
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };
    {
        TManualClock inner(500);
        EXPECT_EQ(GetTickCount(), 500);
        timer.SetInterval(10);
        timer.SetEnabled(true);
        EXPECT_EQ(inner.ActiveTimers(), 1);
    }
    EXPECT_EQ(GetTickCount(), 10);
    // The timer waited on the clock that is gone: nothing fires until it
    // is started again.
    outer.Advance(100);
    EXPECT_EQ(fired, 0);
    timer.SetEnabled(true);
    outer.Advance(10);
    EXPECT_EQ(fired, 1);
}

TEST(TimersTest, WithoutAManualClockTimersRunOnTheEventLoop)
{
    TvxTimer timer;
    int fired = 0;
    timer.OnTimer = [&] {
        if (++fired == 2)
            timer.SetEnabled(false);
    };
    timer.SetInterval(0);
    timer.SetEnabled(true);
    QElapsedTimer guard;
    guard.start();
    while (fired < 2 && guard.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(fired, 2);
}

TEST(ExceptionBoundaryTest, SilentAbortIsSwallowedOtherFailuresReachTheErrorBox)
{
    BoxRecorder boxes;
    MessagePresenterScope scope(&boxes);

    EXPECT_TRUE(Guarded([] {}));
    EXPECT_FALSE(Guarded([] { throw EAbort(); }));
    EXPECT_FALSE(Guarded([] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); }));
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("disk full"); }));
    EXPECT_FALSE(Guarded([] { throw 42; }));
    EXPECT_EQ(boxes.texts, QStringList({"'x' is not a valid integer value", "disk full", "Unknown error"}));
    EXPECT_EQ(boxes.captions, QStringList({"Error", "Error", "Error"}));
}

TEST(ExceptionBoundaryTest, ATimerHandlerThatFailsKeepsItsTimerRunning)
{
    BoxRecorder boxes;
    MessagePresenterScope scope(&boxes);
    TManualClock clock;
    TvxTimer timer;
    int calls = 0;
    timer.OnTimer = [&] {
        ++calls;
        if (calls == 1)
            throw Exception(QStringLiteral("Printer not assigned"));
        if (calls == 2)
            throw EAbort();
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    clock.Advance(30);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(boxes.texts, QStringList({"Printer not assigned"}));
}

TEST(ExceptionBoundaryTest, ABoxThatFailsItselfDoesNotEscapeTheBoundary)
{
    class Throwing : public IMessagePresenter
    {
        TModalResult ShowMessage(const QString&, const QString&, int, int) override { throw std::runtime_error("no"); }
    } throwing;
    MessagePresenterScope scope(&throwing);
    EXPECT_FALSE(Guarded([] { throw Exception(QStringLiteral("first")); }));
}

} // namespace
