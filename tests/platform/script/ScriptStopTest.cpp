// Ending runs from outside: Stop (also from another thread, also while a
// run is starting), the step limit and the call depth; finally blocks run
// once on the way out, and the host tells a stop or a limit from the
// script's own exception by the error kind.

#include "ScriptTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptHeartbeat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// An engine whose scripts can log text and ask for their own stop.
struct StopRig
{
    TScriptEngine Engine;
    QString Log;
    std::atomic<int> Notes{0};   // read by a stopping thread
    int CleanupCalls = 0;

    explicit StopRig(const QString& source)
    {
        Engine.OnCompImport = [this](TScriptEngine*, TScriptCompiler* c) {
            c->AddFunction(QStringLiteral("procedure Note(const S: String);"),
                           [this](TScriptCall& call) {
                               Log += call.ArgString(0) + u';';
                               ++Notes;
                           });
            c->AddFunction(QStringLiteral("procedure RequestStop;"), [this](TScriptCall&) { Engine.Stop(); });
            c->AddFunction(QStringLiteral("procedure Cleanup;"), [this](TScriptCall&) { ++CleanupCalls; });
        };
        Engine.Script().SetText(source);
        // A stop that gets lost ends at the limit instead of hanging the test.
        Engine.SetStepLimit(20'000'000);
    }
    bool Run()
    {
        EXPECT_TRUE(Engine.Compile()) << (Engine.CompilerMessageCount() ? Engine.CompilerErrorToStr(0).toStdString() : "");
        return Engine.Execute();
    }
};

TEST(ScriptStop, FinallyBlocksRunOnceAfterAStopThenTheRunEndsWhereItStopped)
{
    StopRig rig("var N: Integer;\n"                                                       // 1
                "procedure Work;\n"                                                       // 2
                "begin\n"                                                                 // 3
                "  try\n"                                                                 // 4
                "    while True do begin Inc(N); if N = 5 then RequestStop; end;\n"       // 5
                "  finally\n"                                                             // 6
                "    Note('inner');\n"                                                    // 7
                "    Cleanup;\n"                                                          // 8
                "  end;\n"                                                                // 9
                "end;\n"                                                                  // 10
                "begin\n"                                                                 // 11
                "  try\n"                                                                 // 12
                "    try\n"                                                               // 13
                "      Work;\n"                                                           // 14
                "    finally\n"                                                           // 15
                "      Note('outer');\n"                                                  // 16
                "    end;\n"                                                              // 17
                "  except\n"                                                              // 18
                "    Note('caught');\n"                                                   // 19
                "  end;\n"                                                                // 20
                "  Note('after');\n"                                                      // 21
                "end.");
    EXPECT_FALSE(rig.Run());
    EXPECT_EQ(rig.Log, "inner;outer;");
    EXPECT_EQ(rig.CleanupCalls, 1);
    EXPECT_EQ(rig.Engine.ExecErrorKind(), TScriptErrorKind::Stopped);
    EXPECT_EQ(rig.Engine.ExecErrorClassName(), "EAbort");
    EXPECT_EQ(rig.Engine.ExecErrorLine(), 5);
    EXPECT_EQ(rig.Engine.ExecErrorProcNo(), rig.Engine.FindProc("Work"));
    EXPECT_FALSE(rig.Engine.Running());

    // The next event runs normally: the stop was for the run that ended.
    rig.Log.clear();
    rig.Engine.Script().SetText("procedure Ev; begin Note('event'); end; begin end.");
    ASSERT_TRUE(rig.Engine.Compile());
    ASSERT_TRUE(rig.Engine.Execute());
    EXPECT_TRUE(rig.Engine.CallProc("Ev")) << rig.Engine.ExecErrorToString().toStdString();
    EXPECT_EQ(rig.Log, "event;");
    EXPECT_EQ(rig.Engine.ExecErrorKind(), TScriptErrorKind::None);
}

TEST(ScriptStop, HaltsInsideCleanUpEndOnlyThatBlock)
{
    struct Case
    {
        const char* name;
        const char* source;
        int64_t stepLimit;
        TScriptErrorKind kind;
        const char* log;
    };
    const Case cases[] = {
        // A runaway clean-up under a step limit: it gets an allowance of its
        // own, is ended by it, and the outer finally still runs.
        {"runaway finally", "var N, M: Integer;\nbegin\n  try\n    try\n      while True do Inc(N);\n"
                            "    finally\n      Note('inner');\n      while True do Inc(M);\n    end;\n"
                            "  finally\n    Note('outer');\n  end;\nend.",
         10000, TScriptErrorKind::StepLimit, "inner;outer;"},
        // An exception in the clean-up does not turn the stop into something
        // the script can catch.
        {"raise in finally", "var N: Integer;\nbegin\n  try\n    try\n      RequestStop;\n      Inc(N);\n"
                             "    finally\n      raise Exception.Create('boom');\n    end;\n"
                             "  except\n    Note('caught');\n  end;\n  Note('after');\nend.",
         0, TScriptErrorKind::Stopped, ""},
        // A handler inside the clean-up still works, and the stop goes on.
        {"try inside finally", "var N: Integer;\nbegin\n  try\n    RequestStop;\n    Inc(N);\n  finally\n"
                               "    try\n      raise Exception.Create('x');\n    except\n      Note('handled');\n"
                               "    end;\n    Note('done');\n  end;\n  Note('after');\nend.",
         0, TScriptErrorKind::Stopped, "handled;done;"},
    };
    for (const Case& c : cases) {
        StopRig rig(QString::fromLatin1(c.source));
        if (c.stepLimit)
            rig.Engine.SetStepLimit(c.stepLimit);
        EXPECT_FALSE(rig.Run()) << c.name;
        EXPECT_EQ(rig.Engine.ExecErrorKind(), c.kind) << c.name;
        EXPECT_EQ(rig.Log, QString::fromLatin1(c.log)) << c.name;
    }
}

TEST(ScriptStop, StopFromAnotherThreadWhileTheRunStartsOrRuns)
{
    // Asked while Execute is still importing, before its executor runs.
    StopRig starting("var N: Integer; begin while True do Inc(N); end.");
    starting.Engine.OnExecImport = [&](TScriptEngine* e, TScriptExec*) {
        std::thread stopper([e] { e->Stop(); });
        stopper.join();
    };
    EXPECT_FALSE(starting.Run());
    EXPECT_EQ(starting.Engine.ExecErrorKind(), TScriptErrorKind::Stopped);

    // Asked while the main block runs, and while an event runs.
    StopRig running("var N: Integer;\nprocedure Ev; begin Note('ev'); while True do Inc(N); end;\n"
                    "begin Note('main'); while True do Inc(N); end.");
    for (int round = 0; round < 2; ++round) {
        running.Notes = 0;
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done) {
                if (running.Notes > 0)   // the script is inside its loop (or about to be)
                    running.Engine.Stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const bool ok = round == 0 ? running.Run() : running.Engine.CallProc("Ev");
        done = true;
        stopper.join();
        EXPECT_FALSE(ok) << round;
        EXPECT_EQ(running.Engine.ExecErrorKind(), TScriptErrorKind::Stopped) << round;
    }

    // Asked while nothing runs, a stop does not end the next run.
    StopRig idle("var N: Integer; begin N := 1; end.");
    ASSERT_TRUE(idle.Engine.Compile());
    idle.Engine.Stop();
    EXPECT_TRUE(idle.Engine.Execute()) << idle.Engine.ExecErrorToString().toStdString();
}

TEST(ScriptStop, ErrorKindsTellStopsAndLimitsFromTheScriptsOwnExceptions)
{
    struct Case
    {
        const char* name;
        const char* source;
        TScriptErrorKind kind;
        const char* className;
    };
    const Case cases[] = {
        {"ok", "begin end.", TScriptErrorKind::None, ""},
        {"own exception", "begin raise EConvertError.Create('bad'); end.", TScriptErrorKind::Exception, "EConvertError"},
        // The script's own Abort is its exception, even though its class is
        // the one a stop reports.
        {"own abort", "begin raise EAbort.Create('Operation aborted'); end.", TScriptErrorKind::Exception, "EAbort"},
        {"stop", "begin RequestStop; Note('x'); end.", TScriptErrorKind::Stopped, "EAbort"},
        {"step limit", "var N: Integer; begin while True do Inc(N); end.", TScriptErrorKind::StepLimit, "Exception"},
        {"native failure", "begin StrToInt('x'); end.", TScriptErrorKind::Exception, "EConvertError"},
    };
    for (const Case& c : cases) {
        StopRig rig(QString::fromLatin1(c.source));
        rig.Engine.SetStepLimit(5000);
        EXPECT_EQ(rig.Run(), c.kind == TScriptErrorKind::None) << c.name;
        EXPECT_EQ(rig.Engine.ExecErrorKind(), c.kind) << c.name;
        if (c.kind != TScriptErrorKind::None)
            EXPECT_EQ(rig.Engine.ExecErrorClassName(), c.className) << c.name;
    }

    TScriptEngine engine;
    EXPECT_FALSE(engine.Execute());   // nothing compiled
    EXPECT_EQ(engine.ExecErrorKind(), TScriptErrorKind::NotRun);
    engine.Script().SetText("begin end.");
    ASSERT_TRUE(engine.Compile());
    ASSERT_TRUE(engine.Execute());
    EXPECT_FALSE(engine.CallProc("Missing"));
    EXPECT_EQ(engine.ExecErrorKind(), TScriptErrorKind::NotRun);
}

TEST(ScriptStop, LimitsAreSetOnTheEngineAndStackOverflowIsCatchable)
{
    TScriptEngine engine;
    engine.Script().SetText("var Depth, Reached: Integer; Caught: String;\n"
                            "procedure Down(N: Integer); begin Reached := N; if N < Depth then Down(N + 1); end;\n"
                            "procedure Guarded; begin\n"
                            "  try Down(1); except on E: EStackOverflow do Caught := E.ClassName + ': ' + E.Message; end;\n"
                            "end;\n"
                            "begin Depth := 100; Guarded; end.");
    ASSERT_TRUE(engine.Compile());
    engine.SetMaxCallDepth(50);
    EXPECT_EQ(engine.MaxCallDepth(), 50);
    ASSERT_TRUE(engine.Execute()) << engine.ExecErrorToString().toStdString();
    EXPECT_EQ(engine.Exec()->GetVariable("Caught").toString(), "EStackOverflow: Stack overflow");
    EXPECT_LT(engine.Exec()->GetVariable("Reached").toInt(), 50);

    engine.SetMaxCallDepth(1000);   // the next run may go deeper
    ASSERT_TRUE(engine.Execute());
    EXPECT_EQ(engine.Exec()->GetVariable("Caught").toString(), "");
    EXPECT_EQ(engine.Exec()->GetVariable("Reached").toInt(), 100);

    // An uncaught overflow names its class too.
    engine.Script().SetText("procedure P; begin P; end; begin P; end.");
    ASSERT_TRUE(engine.Compile());
    EXPECT_FALSE(engine.Execute());
    EXPECT_EQ(engine.ExecErrorClassName(), "EStackOverflow");
    EXPECT_EQ(engine.ExecErrorKind(), TScriptErrorKind::Exception);

    engine.Script().SetText("var N: Integer; begin while True do Inc(N); end.");
    ASSERT_TRUE(engine.Compile());
    engine.SetStepLimit(1000);
    EXPECT_EQ(engine.StepLimit(), 1000);
    EXPECT_FALSE(engine.Execute());
    EXPECT_EQ(engine.ExecErrorKind(), TScriptErrorKind::StepLimit);
    EXPECT_EQ(engine.ExecErrorToString(), "Execution limit reached");
}

} // namespace

namespace {
std::atomic<int> gBeats{0};
void CountBeat() { ++gBeats; }
} // namespace

// A program waiting on a run gets its heartbeat now and then while a script
// runs long, also in a loop whose body is an empty block; with none
// installed nothing is called.
TEST(ScriptStop, ALongRunBeatsTheInstalledHeartbeat)
{
    const QString source = QStringLiteral("var N: Integer;\n"
                                          "begin\n"
                                          "  while Beats < 3 do begin end;\n"
                                          "  while Beats < 6 do Inc(N);\n"
                                          "end.\n");
    auto engineFor = [&](TScriptEngine& engine) {
        engine.OnCompImport = [](TScriptEngine*, TScriptCompiler* c) {
            c->AddFunction(QStringLiteral("function Beats: Integer;"),
                           [](TScriptCall& call) { call.SetResult(gBeats.load()); });
        };
        engine.Script().SetText(source);
        EXPECT_TRUE(engine.Compile());
    };
    gBeats = 0;
    {
        // Without a heartbeat the loop ends at its step limit.
        TScriptEngine engine;
        engineFor(engine);
        engine.SetStepLimit(2'000'000);
        EXPECT_FALSE(engine.Execute());
        EXPECT_EQ(gBeats.load(), 0);
    }
    const TScriptHeartbeat saved = SetScriptHeartbeat(CountBeat);
    {
        TScriptEngine engine;
        engineFor(engine);
        EXPECT_TRUE(engine.Execute()) << engine.ExecErrorToString().toStdString();
    }
    SetScriptHeartbeat(saved);
    EXPECT_EQ(gBeats.load(), 6);
}
