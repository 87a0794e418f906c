// Calls between script routines: frames start empty whatever ran before,
// arguments wrap to their parameter types, deep recursion and errors leave
// the frame stack sound, and the limits and the debugger still see every
// call (integer functions take a faster path than the others).

#include "ScriptTestSupport.h"

#include "platform/script/ScriptEngine.h"

#include <gtest/gtest.h>

namespace {

void ExpectOutput(const char* source, const char* expected)
{
    const ScriptRunResult r = RunScript(QString::fromLatin1(source));
    ASSERT_TRUE(r.Compiled) << r.Error.toStdString();
    EXPECT_TRUE(r.Ran) << r.Error.toStdString() << " line " << r.ErrorLine;
    EXPECT_EQ(r.Output.toStdString(), expected);
}

TEST(ScriptCalls, FramesStartEmptyAfterCallsAndErrors)
{
    ExpectOutput("function Leave(N: Integer): Integer;\n"
                 "var A, B, C: Integer;\n"
                 "begin A := N; B := N * 2; C := N * 3; Result := A + B + C; end;\n"
                 "function Fresh: Integer;\n"
                 "var A, B, C, D: Integer;\n"
                 "begin Result := A + B + C + D; end;\n"
                 "function Unset(N: Integer): Integer;\n"
                 "begin if N < 0 then Result := 1; end;\n"
                 "function Boom(N: Integer): Integer;\n"
                 "var A: Integer;\n"
                 "begin A := 99; if N = 0 then raise Exception.Create('deep'); Result := Boom(N - 1) + A; end;\n"
                 "function Text(N: Integer): String;\n"
                 "var S: String;\n"
                 "begin if N > 0 then S := 'x' + Text(N - 1); Result := S; end;\n"
                 "begin\n"
                 "  WriteLn(Leave(7));\n"
                 "  WriteLn(Fresh);\n"
                 "  WriteLn(Unset(5));\n"
                 "  try WriteLn(Boom(50)); except on E: Exception do WriteLn(E.Message); end;\n"
                 "  WriteLn(Fresh);\n"
                 "  WriteLn(Text(3));\n"
                 "  WriteLn(Fresh + Length(Text(0)));\n"
                 "end.",
                 "42\n0\n0\ndeep\n0\nxxx\n0\n");
}

TEST(ScriptCalls, ArgumentsWrapToTheirParameterTypes)
{
    ExpectOutput("function AsByte(B: Byte): Integer; begin Result := B; end;\n"
                 "function AsShort(S: ShortInt): Integer; begin Result := S; end;\n"
                 "function AsInt(I: Integer): Int64; begin Result := I; end;\n"
                 "function AsInt64(I: Int64): Int64; begin Result := I; end;\n"
                 "function AsCardinal(C: Cardinal): Int64; begin Result := C; end;\n"
                 "function AsBool(B: Boolean): Integer; begin if B then Result := 1 else Result := 2; end;\n"
                 "var Big: Int64;\n"
                 "begin\n"
                 "  Big := 5000000000;\n"
                 "  WriteLn(AsByte(300));\n"
                 "  WriteLn(AsShort(-129));\n"
                 "  WriteLn(AsInt(Big));\n"
                 "  WriteLn(AsInt64(Big));\n"
                 "  WriteLn(AsCardinal(-1));\n"
                 "  WriteLn(AsBool(True));\n"
                 "end.",
                 "44\n127\n705032704\n5000000000\n4294967295\n1\n");
}

TEST(ScriptCalls, VarParametersAndNestedRoutinesReachTheRightFrames)
{
    ExpectOutput("procedure Swap(var A, B: Integer);\n"
                 "var T: Integer;\n"
                 "begin T := A; A := B; B := T; end;\n"
                 "function SumTo(N: Integer): Integer;\n"
                 "var Acc: Integer;\n"
                 "  procedure AddAll(K: Integer);\n"
                 "  begin if K > 0 then begin Acc := Acc + K; AddAll(K - 1); end; end;\n"
                 "begin Acc := 0; AddAll(N); Result := Acc; end;\n"
                 "function Twice(N: Integer): Integer;\n"
                 "  function Inner(K: Integer): Integer; begin Result := K + N; end;\n"
                 "begin Result := Inner(N); end;\n"
                 "var X, Y: Integer;\n"
                 "begin\n"
                 "  X := 1; Y := 2;\n"
                 "  Swap(X, Y);\n"
                 "  WriteLn(IntToStr(X) + ',' + IntToStr(Y));\n"
                 "  WriteLn(SumTo(100));\n"
                 "  WriteLn(Twice(21));\n"
                 "end.",
                 "2,1\n5050\n42\n");
}

// Thousands of nested frames outgrow one block of cells; both kinds of
// frame must come back across the boundary.
TEST(ScriptCalls, DeepRecursionCrossesCellBlocks)
{
    ExpectOutput("function Depth(N: Integer): Integer;\n"
                 "var Spare: Integer;\n"
                 "begin Spare := N; if N = 0 then Result := 0 else Result := Depth(N - 1) + 1; end;\n"
                 "function Down(N: Integer; const S: String): Integer;\n"
                 "var T: String;\n"
                 "begin T := S; if N = 0 then Result := Length(T) else Result := Down(N - 1, T) + 1; end;\n"
                 "begin\n"
                 "  WriteLn(Depth(6000));\n"
                 "  WriteLn(Down(4000, 'ab'));\n"
                 "  WriteLn(Depth(6000));\n"
                 "end.",
                 "6000\n4002\n6000\n");
}

TEST(ScriptCalls, LimitsStopRunawayCallsAndTheProgramRunsAgain)
{
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    ASSERT_TRUE(c.Compile("var G: Integer;\n"
                          "function Depth(N: Integer): Integer;\n"
                          "begin if N = 0 then Result := 0 else Result := Depth(N - 1) + 1; end;\n"
                          "function Forever(N: Integer): Integer;\n"
                          "begin Result := Forever(N + 1) + 1; end;\n"
                          "procedure Shallow; begin G := Depth(40); end;\n"
                          "procedure Deep; begin G := Depth(100); end;\n"
                          "begin G := Forever(0); end."));
    TScriptExec x(c.Program());
    EXPECT_FALSE(x.RunMain());
    EXPECT_EQ(x.ExceptionText(), "Stack overflow");
    EXPECT_TRUE(x.CallProc("Deep")) << x.ExceptionText().toStdString();
    EXPECT_EQ(x.GetVariable("G").toInt(), 100);

    x.SetMaxCallDepth(50);
    EXPECT_FALSE(x.CallProc("Deep"));
    EXPECT_EQ(x.ExceptionText(), "Stack overflow");
    EXPECT_TRUE(x.CallProc("Shallow")) << x.ExceptionText().toStdString();
    EXPECT_EQ(x.GetVariable("G").toInt(), 40);

    // A step limit ends a runaway recursion before the stack runs out; a
    // run within it still finishes.
    x.SetMaxCallDepth(100000);
    x.SetStepLimit(1000);
    EXPECT_FALSE(x.RunMain());
    EXPECT_EQ(x.ExceptionText(), "Execution limit reached");
    EXPECT_TRUE(x.CallProc("Deep")) << x.ExceptionText().toStdString();
    EXPECT_EQ(x.GetVariable("G").toInt(), 100);
}

TEST(ScriptCalls, TheDebuggerHoldsInsideRecursiveFunctions)
{
    TScriptDebugger d;
    d.Script().SetText("var R: Integer;\n"                                   // 1
                       "function Fib(N: Integer): Integer;\n"                // 2
                       "begin\n"                                             // 3
                       "  if N < 2 then\n"                                   // 4
                       "    Result := N\n"                                   // 5
                       "  else\n"                                            // 6
                       "    Result := Fib(N - 1) + Fib(N - 2);\n"            // 7
                       "end;\n"                                              // 8
                       "begin\n"                                             // 9
                       "  R := Fib(6);\n"                                    // 10
                       "end.");                                              // 11
    ASSERT_TRUE(d.Compile()) << d.CompilerErrorToStr(0).toStdString();
    int baseCases = 0;
    d.OnBreakpoint = [&](TScriptDebugger*, int line) {
        if (line == 5)
            ++baseCases;
    };
    d.OnIdle = [](TScriptDebugger* dbg) { dbg->Resume(); };
    d.SetBreakPoint(5);
    EXPECT_TRUE(d.Execute()) << d.ExecErrorToString().toStdString();
    EXPECT_EQ(baseCases, 13);   // Fib(6) reaches N < 2 thirteen times

    // Without breakpoints the same engine runs through.
    d.ClearBreakPoints();
    baseCases = 0;
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(baseCases, 0);
}

} // namespace
