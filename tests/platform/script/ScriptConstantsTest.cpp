// Typed array and record constants stay as declared whatever the script
// does with them; "array of const" items read through the record view.
// (The ordinary uses run as programs/typed_consts.pas and array_of_const.pas.)

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* kDeclarations = "type TPoint = record X, Y: Integer; end;\n"
                            "  TNames = array[0..1] of String;\n"
                            "const Origin: TPoint = (X: 1; Y: 2);\n"
                            "  Names: TNames = ('a', 'b');\n"
                            "  Nested: array[0..1] of TPoint = ((X: 1; Y: 1), (X: 2; Y: 2));\n"
                            "procedure Bump(var N: Integer); begin Inc(N); end;\n"
                            "procedure Move(var P: TPoint); begin P.X := 0; end;\n";

TEST(ScriptConstants, TypedConstantsCannotBeChanged)
{
    const char* writes[] = {
        "Origin.X := 5;",        "Names[0] := 'z';",      "Nested[1].Y := 0;", "Origin := Origin;",
        "Bump(Origin.X);",       "Move(Nested[0]);",      "Inc(Nested[0].X);", "Names[1][1] := 'q';",
    };
    for (const char* w : writes) {
        const auto r = RunScript(QString::fromLatin1(kDeclarations) + "begin " + w + " end.");
        EXPECT_FALSE(r.Compiled) << w;
        EXPECT_FALSE(r.Error.isEmpty()) << w;
    }
    // Changing a copy, a value parameter or a with-subject leaves the constant alone.
    const auto r = RunScript(QString::fromLatin1(kDeclarations)
                             + "procedure Change(P: TPoint); begin P.X := 99; end;\n"
                               "var P: TPoint; L: TNames;\n"
                               "begin\n"
                               "  P := Origin; P.X := 10; L := Names; L[0] := 'z';\n"
                               "  Change(Origin); Change(Nested[1]);\n"
                               "  with Origin do begin X := 77; WriteLn(X); end;\n"
                               "  WriteLn(Origin.X); WriteLn(Names[0]); WriteLn(Nested[1].X); WriteLn(P.X); WriteLn(L[0]);\n"
                               "end.");
    ASSERT_TRUE(r.Compiled) << r.Error.toStdString();
    ASSERT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "77\n1\na\n2\n10\nz\n");
}

TEST(ScriptConstants, MalformedTypedConstantsAreCompileErrors)
{
    struct Case
    {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"const A: array[0..2] of Integer = (1, 2);", "Number of elements"},
        {"const A: array[0..1] of Integer = (1, 2, 3);", "Number of elements"},
        {"const A: array[0..2] of Char = 'ab';", "Number of elements"},
        {"type R = record X: Integer; end; const C: R = (Z: 1);", "Unknown identifier 'Z'"},
        {"type R = record X: Integer; end; const C: R = (X: 1; X: 2);", "Duplicate identifier 'X'"},
        {"var V: Integer; const A: array[0..0] of Integer = (V);", "Constant expression expected"},
        {"const A: array of Integer = (1, 2);", "Dynamic array constants are not supported"},
        {"const A: array[0..1] of Integer = ('x', 2);", ""},
    };
    for (const Case& c : cases) {
        const auto r = RunScript(QString::fromLatin1(c.source) + "\nbegin end.");
        EXPECT_FALSE(r.Compiled) << c.source;
        EXPECT_TRUE(r.Error.contains(QLatin1String(c.message))) << c.source << ": " << r.Error.toStdString();
    }
}

TEST(ScriptConstants, ArrayOfConstItemsHaveTheRecordView)
{
    const auto r = RunScript(
        "function Show(const A: array of const): String;\n"
        "var i: Integer;\n"
        "begin\n"
        "  Result := '';\n"
        "  for i := 0 to High(A) do\n"
        "    case A[i].VType of\n"
        "      vtAnsiString: Result := Result + 'a:' + A[i].VString + '/' + A[i].VString^ + '/' + A[i].VPChar + ' ';\n"
        "      vtWideString: Result := Result + 'w:' + A[i].VWideString + '/' + A[i].VUnicodeString + ' ';\n"
        "      vtChar: Result := Result + 'c:' + A[i].VChar + IntToStr(Ord(A[i].VWideChar)) + ' ';\n"
        "      vtVariant: Result := Result + 'v:' + VarToStr(A[i].VVariant) + ' ';\n"
        "      vtBoolean: if A[i].VObject = nil then Result := Result + 'b:nil ';\n"
        "    else Result := Result + IntToStr(A[i].VType) + ' ';\n"
        "    end;\n"
        "end;\n"
        "var W: WideString; V: Variant; E: Extended;\n"
        "begin\n"
        "  W := 'wide'; V := Null; E := 1.5;\n"
        "  WriteLn(Show(['text', W, 'Z', V, True, E, 7]));\n"
        "  WriteLn(IntToStr(vtPWideChar) + ' ' + IntToStr(vtInterface) + ' ' + IntToStr(vtUnicodeString));\n"
        "end.");
    ASSERT_TRUE(r.Compiled) << r.Error.toStdString();
    ASSERT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "a:text/text/text w:wide/wide c:Z90 v: b:nil 3 0 \n10 14 17\n");

    // "^" reads only the pointer fields of such items.
    for (const char* src : {"procedure P(const A: array of const); begin WriteLn(A[0].VInteger^); end; begin end.",
                            "var I: Integer; begin WriteLn(I^); end.",
                            "procedure P(const A: array of Variant); begin WriteLn(A[0].VType); end; begin end."}) {
        const auto bad = RunScript(QString::fromLatin1(src));
        EXPECT_FALSE(bad.Compiled) << src;
    }
}

} // namespace
