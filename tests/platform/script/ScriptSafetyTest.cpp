// Hostile scripts end as compile or run-time errors: deep nesting, runaway
// recursion, huge allocations, endless loops under a limit.

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptSafety, DeeplyNestedSourceIsACompileError)
{
    const QString parens = "var x: Integer; begin x := " + QString(20000, '(') + "1" + QString(20000, ')') + "; end.";
    auto r = RunScript(parens);
    EXPECT_FALSE(r.Compiled);
    EXPECT_TRUE(r.Error.contains("Nesting too deep")) << r.Error.toStdString();

    QString blocks = "begin ";
    for (int i = 0; i < 5000; ++i)
        blocks += "begin ";
    for (int i = 0; i < 5000; ++i)
        blocks += "end; ";
    blocks += "end.";
    r = RunScript(blocks);
    EXPECT_FALSE(r.Compiled);

    QString chain = "var x: Integer; begin x := 1; x := x";
    for (int i = 0; i < 50000; ++i)
        chain += " + x";
    chain += "; end.";
    r = RunScript(chain);
    EXPECT_FALSE(r.Compiled);
    EXPECT_TRUE(r.Error.contains("too complex")) << r.Error.toStdString();

    QString ifs = "var x: Integer; begin ";
    for (int i = 0; i < 3000; ++i)
        ifs += "if x = 0 then ";
    ifs += "x := 1; end.";
    r = RunScript(ifs);
    EXPECT_FALSE(r.Compiled);
}

TEST(ScriptSafety, RunawayRecursionIsARunTimeError)
{
    const auto r = RunScript("function F(N: Integer): Integer; begin Result := F(N + 1) + 1; end;\n"
                             "begin WriteLn(IntToStr(F(0))); end.");
    ASSERT_TRUE(r.Compiled);
    EXPECT_FALSE(r.Ran);
    EXPECT_EQ(r.Error, "Stack overflow");
}

TEST(ScriptSafety, HugeAllocationsAreRunTimeErrors)
{
    struct Case
    {
        const char* Source;
    };
    const char* sources[] = {
        "var a: array of Integer; begin SetLength(a, 2000000000); end.",
        "var a: array of array of Integer; i: Integer; begin SetLength(a, 1000); for i := 0 to 999 do SetLength(a[i], 1000000); end.",
        "var s: String; i: Integer; begin s := 'x'; for i := 1 to 40 do s := s + s; end.",
        "var s: String; begin s := StringOfChar('x', 2000000000); end.",
        "var s: String; begin SetLength(s, 2000000000); end.",
    };
    for (const char* src : sources) {
        const auto r = RunScript(QString::fromLatin1(src));
        ASSERT_TRUE(r.Compiled) << src << r.Error.toStdString();
        EXPECT_FALSE(r.Ran) << src;
        EXPECT_EQ(r.ErrorClass, "EOutOfMemory") << src << " " << r.Error.toStdString();
    }
    const auto big = RunScript("var a: array[0..100000000] of Integer; begin end.");
    EXPECT_FALSE(big.Compiled);
}

TEST(ScriptSafety, StepLimitEndsEndlessLoops)
{
    for (const char* src : {"begin while True do ; end.", "begin repeat until False; end.",
                            "var i: Integer; begin for i := 0 to MaxInt do begin end; end.",
                            "procedure P; begin P; end; begin P; end."}) {
        TScriptCompiler c;
        RegisterScriptStandardLibraries(c);
        ASSERT_TRUE(c.Compile(QString::fromLatin1(src))) << src;
        TScriptExec x(c.Program());
        x.SetStepLimit(100000);
        EXPECT_FALSE(x.RunMain()) << src;
        EXPECT_FALSE(x.Running());
    }
}

TEST(ScriptSafety, RunTimeErrorsReportTheirPlace)
{
    struct Case
    {
        const char* Source;
        const char* Class;
        int Line;
    };
    const Case cases[] = {
        {"var a: array[1..3] of Integer; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.", "ERangeError", 4},
        {"var s: String;\nbegin\n  s := 'ab';\n  WriteLn(s[3]);\nend.", "ERangeError", 4},
        // Arrays of numbers, read, written, stepped and passed by reference.
        {"var a: array of Boolean; i: Integer;\nbegin\n  SetLength(a, 3); i := 3;\n  if a[i] then i := 0;\nend.", "ERangeError", 4},
        {"var a: array of Double; i: Integer;\nbegin\n  SetLength(a, 3); i := -1;\n  a[i] := 1.5;\nend.", "ERangeError", 4},
        {"var a: array of Byte; i: Integer;\nbegin\n  SetLength(a, 3); i := 3;\n  Inc(a[i]);\nend.", "ERangeError", 4},
        {"procedure P(var X: Integer); begin X := 1; end;\nvar a: array of Integer;\nbegin\n  SetLength(a, 2); P(a[0]);\n  P(a[2]);\nend.", "ERangeError", 5},
        {"var a: array of Integer; i: Integer;\nbegin\n  i := 0;\n  i := a[i];\nend.", "ERangeError", 4},
        {"var x: Double;\nbegin\n  x := 0;\n  x := 1 / x;\nend.", "EZeroDivide", 4},
        {"var o: TStringList;\nbegin\n  o.Add('x');\nend.", "EInvalidPointer", 3},
        {"var v: Variant; s: String;\nbegin\n  v := Null;\n  s := v;\nend.", "EVariantTypeCastError", 4},
        {"begin\n  raise EConvertError.CreateFmt('bad %d', [5]);\nend.", "EConvertError", 2},
    };
    for (const auto& k : cases) {
        const auto r = RunScript(QString::fromLatin1(k.Source));
        ASSERT_TRUE(r.Compiled) << k.Source << r.Error.toStdString();
        EXPECT_FALSE(r.Ran) << k.Source;
        EXPECT_EQ(r.ErrorClass, k.Class) << k.Source << " " << r.Error.toStdString();
        EXPECT_EQ(r.ErrorLine, k.Line) << k.Source;
    }
}

TEST(ScriptSafety, BareRaiseOutsideAHandlerIsAnErrorNotAnAbort)
{
    const QString outside = QStringLiteral("RAISE without an exception object outside an exception handler");
    // The main block runs under no handler: a compile error at the raise.
    for (const char* src : {"begin\n  raise;\nend.",
                            "begin\n  try\n  finally\n    raise;\n  end;\nend.",
                            "begin\n  try\n    raise;\n  except\n  end;\nend."}) {
        const auto r = RunScript(QString::fromLatin1(src));
        EXPECT_FALSE(r.Compiled) << src;
        EXPECT_TRUE(r.Error.contains(outside)) << src << r.Error.toStdString();
        EXPECT_GT(r.ErrorLine, 1) << src;
    }

    // A routine may be called from a handler, so its raise is checked when it
    // runs: outside a handler it is a run-time error at its line, which the
    // script can catch like any other.
    const char* reraise = "procedure Again;\nbegin\n  raise;\nend;\n";
    auto r = RunScript(QString::fromLatin1(reraise) + "begin\n  Again;\nend.");
    ASSERT_TRUE(r.Compiled) << r.Error.toStdString();
    EXPECT_FALSE(r.Ran);
    EXPECT_EQ(r.Error, outside);
    EXPECT_EQ(r.ErrorLine, 3);
    r = RunScript(QString::fromLatin1(reraise)
                  + "begin\n  try Again; except on E: Exception do WriteLn('caught ' + E.Message); end;\nend.");
    EXPECT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "caught " + outside + "\n");

    // Inside handlers, directly or through the routine, it re-raises.
    r = RunScript(QString::fromLatin1(reraise)
                  + "begin\n"
                    "  try\n"
                    "    try raise EConvertError.Create('one'); except Again; end;\n"
                    "  except on E: EConvertError do WriteLn(E.Message); end;\n"
                    "  try\n"
                    "    try raise Exception.Create('two'); except on E: Exception do raise; end;\n"
                    "  except on E: Exception do WriteLn(E.Message); end;\n"
                    "  try\n"
                    "    try raise Exception.Create('three'); except on E: EConvertError do ; else raise; end;\n"
                    "  except on E: Exception do WriteLn(E.Message); end;\n"
                    "end.");
    EXPECT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "one\ntwo\nthree\n");
}

TEST(ScriptSafety, CallingProceduresWithParametersByNameGivesThemEmptyValues)
{
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    ASSERT_TRUE(c.Compile("type TPoint = record X: Integer; Name: String; end;\n"
                          "var Seen: String;\n"
                          "procedure Show(const P: TPoint; var N: Integer; S: String);\n"
                          "begin N := N + 1; Seen := P.Name + IntToStr(P.X) + S + IntToStr(N); end;\n"
                          "begin end."));
    TScriptExec x(c.Program());
    ASSERT_TRUE(x.RunMain());
    EXPECT_TRUE(x.CallProc("Show")) << x.ExceptionText().toStdString();
    EXPECT_EQ(x.GetVariable("Seen").toString(), "01");
}

} // namespace
