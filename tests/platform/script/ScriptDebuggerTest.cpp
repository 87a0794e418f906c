// The debugger as the designer drives it: breakpoints, stepping, variable
// values while held, and a stop from the idle callback or another thread.

#include "ScriptTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/script/ScriptEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace {

const char* kScript =
    "var g: Integer;\n"                 // 1
    "procedure Inner(X: Integer);\n"    // 2
    "var L: Integer;\n"                 // 3
    "begin\n"                           // 4
    "  L := X * 2;\n"                   // 5
    "  g := g + L;\n"                   // 6
    "end;\n"                            // 7
    "begin\n"                           // 8
    "  g := 1;\n"                       // 9
    "  Inner(5);\n"                     // 10
    "  g := g + 100;\n"                 // 11
    "end.";                             // 12

// Holds at each reported line and answers with the next queued action.
struct Driver
{
    TScriptDebugger Debugger;
    std::vector<int> Held;
    std::vector<bool> AtBreakpoint;
    std::deque<std::function<void(TScriptDebugger&)>> Actions;
    std::map<QString, QString> Seen;

    Driver()
    {
        Debugger.Script().SetText(QString::fromLatin1(kScript));
        Debugger.OnBreakpoint = [this](TScriptDebugger*, int line) {
            Held.push_back(line);
            AtBreakpoint.push_back(true);
        };
        Debugger.OnLineInfo = [this](TScriptDebugger*, int line) {
            Held.push_back(line);
            AtBreakpoint.push_back(false);
        };
        Debugger.OnIdle = [this](TScriptDebugger* d) {
            if (Actions.empty()) {
                d->Resume();
                return;
            }
            auto a = std::move(Actions.front());
            Actions.pop_front();
            a(*d);
        };
    }
    bool Run()
    {
        EXPECT_TRUE(Debugger.Compile()) << Debugger.CompilerErrorToStr(0).toStdString();
        return Debugger.Execute();
    }
};

TEST(ScriptDebugger, BreakpointHoldsAndShowsVariables)
{
    Driver d;
    d.Debugger.SetBreakPoint(6);
    EXPECT_TRUE(d.Debugger.HasBreakPoint(6));
    d.Actions.push_back([&](TScriptDebugger& dbg) {
        EXPECT_EQ(dbg.DebugMode(), TScriptDebugMode::Paused);
        EXPECT_TRUE(dbg.Running());
        for (const char* name : {"L", "x", "G", "Nope", "Inner"})
            d.Seen[QString::fromLatin1(name)] = dbg.GetVarContents(QString::fromLatin1(name));
        dbg.Resume();
    });
    ASSERT_TRUE(d.Run()) << d.Debugger.ExecErrorToString().toStdString();
    EXPECT_EQ(d.Held, std::vector<int>{6});
    EXPECT_EQ(d.AtBreakpoint, std::vector<bool>{true});
    EXPECT_EQ(d.Seen["L"], "10");
    EXPECT_EQ(d.Seen["x"], "5");
    EXPECT_EQ(d.Seen["G"], "1");
    EXPECT_EQ(d.Seen["Nope"], "Unknown Identifier");
    EXPECT_EQ(d.Seen["Inner"], "Unknown Identifier");
    EXPECT_EQ(d.Debugger.GetVarContents("g"), "111");   // globals stay after the run
    EXPECT_FALSE(d.Debugger.Running());
}

TEST(ScriptDebugger, StepOverStaysInTheRoutineStepIntoEntersCalls)
{
    Driver over;
    over.Debugger.SetBreakPoint(9);
    for (int i = 0; i < 3; ++i)
        over.Actions.push_back([](TScriptDebugger& dbg) { dbg.StepOver(); });
    ASSERT_TRUE(over.Run());
    EXPECT_EQ(over.Held, (std::vector<int>{9, 10, 11}));

    Driver into;
    into.Debugger.SetBreakPoint(10);
    for (int i = 0; i < 4; ++i)
        into.Actions.push_back([](TScriptDebugger& dbg) { dbg.StepInto(); });
    ASSERT_TRUE(into.Run());
    EXPECT_EQ(into.Held, (std::vector<int>{10, 5, 6, 7, 11}));
}

// An event handler the host calls once per record, as a report calls
// OnPrint: a breakpoint on its only statement holds on every call; a step
// from it ends at the handler's `end`, and the next step leaves for the
// host and ends in the next statement that runs, in the next call.
TEST(ScriptDebugger, EventCallsHoldOnEachCallAndAStepGoesOnIntoTheNextCall)
{
    const auto handlerRun = [](Driver& d, int calls) {
        d.Debugger.Script().SetText(QStringLiteral("var n: Integer;\n"   // 1
                                                   "procedure OnRecord;\n" // 2
                                                   "begin\n"               // 3
                                                   "  n := n + 1;\n"       // 4
                                                   "end;\n"                // 5
                                                   "begin\n"               // 6
                                                   "end."));               // 7
        EXPECT_TRUE(d.Debugger.Compile());
        EXPECT_TRUE(d.Debugger.Execute());
        for (int i = 0; i < calls; ++i)
            EXPECT_TRUE(d.Debugger.CallProc(QStringLiteral("OnRecord")));
    };

    Driver held;
    held.Debugger.SetBreakPoint(4);
    handlerRun(held, 3);
    EXPECT_EQ(held.Held, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(held.Debugger.GetVarContents(QStringLiteral("n")), QStringLiteral("3"));

    // Held on the first call, Step Over twice; the breakpoint then goes.
    Driver stepped;
    stepped.Debugger.SetBreakPoint(4);
    stepped.Actions.push_back([](TScriptDebugger& dbg) {
        dbg.ClearBreakPoint(4);
        dbg.StepOver();
    });
    stepped.Actions.push_back([](TScriptDebugger& dbg) {
        EXPECT_EQ(dbg.CurrentLine(), 5);
        dbg.StepOver();
    });
    handlerRun(stepped, 3);
    EXPECT_EQ(stepped.Held, (std::vector<int>{4, 5, 4}));
    EXPECT_EQ(stepped.AtBreakpoint, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(stepped.Debugger.GetVarContents(QStringLiteral("n")), QStringLiteral("3"));
}

// A step from a routine's last statement, or from an Exit, ends at its
// `end` line before going back to the caller; a step over a call does not
// stop at the called routine's `end`.
TEST(ScriptDebugger, AStepEndsAtTheRoutinesEndLineBeforeLeavingIt)
{
    const char* source = "var g: Integer;\n"              // 1
                         "procedure Inner(X: Integer);\n" // 2
                         "begin\n"                        // 3
                         "  if X > 3 then\n"              // 4
                         "    Exit;\n"                    // 5
                         "  g := g + X;\n"                // 6
                         "end;\n"                         // 7
                         "begin\n"                        // 8
                         "  Inner(1);\n"                  // 9
                         "  Inner(5);\n"                  // 10
                         "  g := g + 100;\n"              // 11
                         "end.";                          // 12
    const struct
    {
        int breakpoint;
        bool into;
        std::vector<int> held;   // a step at each stop but the last
    } cases[] = {
        {6, false, {6, 7, 10}},      // last statement, then back to the caller
        {5, false, {5, 7, 11}},      // Exit goes to the end line too
        {9, true, {9, 4, 6, 7, 10}}, // into the call and out through its end
        {9, false, {9, 10, 11}},     // over calls: their ends are not stops
    };
    for (const auto& c : cases) {
        Driver d;
        d.Debugger.Script().SetText(QString::fromLatin1(source));
        d.Debugger.SetBreakPoint(c.breakpoint);
        for (size_t i = 1; i < c.held.size(); ++i)
            d.Actions.push_back([&c](TScriptDebugger& dbg) {
                dbg.ClearBreakPoint(c.breakpoint);
                c.into ? dbg.StepInto() : dbg.StepOver();
            });
        ASSERT_TRUE(d.Run()) << d.Debugger.ExecErrorToString().toStdString();
        EXPECT_EQ(d.Held, c.held) << c.breakpoint << (c.into ? " into" : " over");
        EXPECT_EQ(d.Debugger.GetVarContents(QStringLiteral("g")), QStringLiteral("101")) << c.breakpoint;
    }
}

TEST(ScriptDebugger, ClearedBreakpointsAreNotHit)
{
    Driver d;
    d.Debugger.SetBreakPoint(5);
    d.Debugger.SetBreakPoint(11);
    d.Debugger.ClearBreakPoint(5);
    ASSERT_TRUE(d.Run());
    EXPECT_EQ(d.Held, std::vector<int>{11});
    d.Held.clear();
    d.Debugger.ClearBreakPoints();
    ASSERT_TRUE(d.Debugger.Execute());
    EXPECT_TRUE(d.Held.empty());
}

TEST(ScriptDebugger, AbortFromIdleEndsTheRunAsAFailure)
{
    Driver d;
    d.Debugger.SetBreakPoint(6);
    d.Actions.push_back([](TScriptDebugger&) { throw EAbort(); });
    EXPECT_FALSE(d.Run());
    EXPECT_EQ(d.Debugger.ExecErrorClassName(), "EAbort");
    EXPECT_FALSE(d.Debugger.Running());
    // A script's own handler does not swallow the debugger's abort.
    d.Debugger.Script().SetText(
        "var i: Integer;\nbegin\n  try\n    i := 1;\n  except\n    i := 2;\n  end;\n  i := 3;\nend.");
    d.Debugger.ClearBreakPoints();
    d.Debugger.SetBreakPoint(4);
    d.Held.clear();
    d.Actions.push_back([](TScriptDebugger&) { throw EAbort(); });
    EXPECT_FALSE(d.Run());
    EXPECT_EQ(d.Held, std::vector<int>{4});
    EXPECT_EQ(d.Debugger.GetVarContents("i"), "0");
}

TEST(ScriptDebugger, StopFromIdleAndFromAnotherThread)
{
    Driver d;
    d.Debugger.SetBreakPoint(5);
    d.Actions.push_back([](TScriptDebugger& dbg) { dbg.Stop(); });
    EXPECT_FALSE(d.Run());
    EXPECT_EQ(d.Debugger.ExecErrorClassName(), "EAbort");

    TScriptEngine engine;
    engine.Script().SetText("var n: Integer;\nbegin\n  while True do n := n + 1;\nend.");
    ASSERT_TRUE(engine.Compile());
    std::atomic<bool> started{false};
    engine.OnExecute = [&](TScriptEngine*) { started = true; };
    std::thread stopper([&] {
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.Stop();
    });
    EXPECT_FALSE(engine.Execute());
    stopper.join();
    EXPECT_EQ(engine.ExecErrorClassName(), "EAbort");
}

} // namespace
