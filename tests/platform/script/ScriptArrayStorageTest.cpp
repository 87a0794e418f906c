// How arrays keep their elements: an array of numbers holds one packed
// number per element until an element is wanted by reference (a var
// parameter), which turns it into full cells for good with its values
// kept; arrays of other types have full cells from the start.

#include "ScriptTestSupport.h"

#include "platform/script/Script.h"
#include "platform/script/ScriptProgram.h"
#include "platform/values/VariantOps.h"

#include <gtest/gtest.h>

namespace {

using lm::script::ArrayBox;

const ArrayBox* BoxOf(TScriptExec& x, const char* name)
{
    const int idx = x.Program().GlobalIndex.value(QString::fromLatin1(name).toUpper(), -1);
    if (idx < 0)
        return nullptr;
    return x.Machine().Globals[size_t(idx)].H.as<ArrayBox>();
}

TEST(ScriptArrayStorage, NumberArraysStayPackedUntilAnElementIsPassedByReference)
{
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    ASSERT_TRUE(c.Compile(QStringLiteral(
        "var Flags: array of Boolean; Nums, Shared, Copied: array of Integer; Reals: array of Double;\n"
        "  Names: array of String; Fixed: array[1..3] of Integer;\n"
        "procedure Bump(var X: Integer); begin X := X + 1; end;\n"
        "procedure Touch; begin Bump(Nums[2]); Nums[0] := Nums[2] * 2; Inc(Fixed[1]); end;\n"
        "begin\n"
        "  SetLength(Flags, 3); Flags[1] := True;\n"
        "  SetLength(Nums, 3); Nums[2] := 5; Shared := Nums; Copied := Nums; SetLength(Copied, 4);\n"
        "  SetLength(Reals, 2); Reals[1] := 2.5;\n"
        "  SetLength(Names, 1); Names[0] := 'x';\n"
        "  Fixed[2] := 7;\n"
        "end.")));
    TScriptExec x(c.Program());
    ASSERT_TRUE(x.RunMain()) << x.ExceptionText().toStdString();

    for (const char* packed : {"Flags", "Nums", "Copied", "Reals", "Fixed"}) {
        ASSERT_NE(BoxOf(x, packed), nullptr) << packed;
        EXPECT_TRUE(BoxOf(x, packed)->Packed) << packed;
    }
    EXPECT_FALSE(BoxOf(x, "Names")->Packed);
    EXPECT_EQ(BoxOf(x, "Shared"), BoxOf(x, "Nums"));
    EXPECT_EQ(x.GetVarAsText(QStringLiteral("Flags")), "(False, True, False)");
    EXPECT_EQ(x.GetVarAsText(QStringLiteral("Reals")), "(0, 2.5)");
    EXPECT_EQ(x.GetVarAsText(QStringLiteral("Copied")), "(0, 0, 5, 0)");

    // Nums[2] by reference: the array (shared with Shared) has cells now,
    // and stores through either form reach the same elements.
    ASSERT_TRUE(x.CallProc(QStringLiteral("Touch"))) << x.ExceptionText().toStdString();
    EXPECT_FALSE(BoxOf(x, "Nums")->Packed);
    EXPECT_EQ(BoxOf(x, "Shared"), BoxOf(x, "Nums"));
    EXPECT_EQ(x.GetVarAsText(QStringLiteral("Shared")), "(12, 0, 6)");
    EXPECT_TRUE(BoxOf(x, "Fixed")->Packed);   // Inc writes the number in place
    EXPECT_EQ(x.GetVarAsText(QStringLiteral("Fixed")), "(1, 7, 0)");
    EXPECT_TRUE(BoxOf(x, "Copied")->Packed);
    EXPECT_EQ(x.GetVarAsText(QStringLiteral("Copied")), "(0, 0, 5, 0)");
}

// Natives read packed arrays element by element like any other.
TEST(ScriptArrayStorage, NativesReadPackedArrays)
{
    const auto declare = [](TScriptCompiler& c) {
        c.AddFunction(QStringLiteral("function Listed(const A: array of Double): String;"), [](TScriptCall& call) {
            QStringList parts;
            for (const Variant& v : call.ArgArray(0))
                parts << VarToStr(v);
            call.SetResult(parts.join(QLatin1Char(' ')));
        });
        c.AddFunction(QStringLiteral("function Count(const A: array of Boolean): Integer;"), [](TScriptCall& call) {
            int n = 0;
            for (const Variant& v : call.ArgArray(0))
                n += v.toBool() ? 1 : 0;
            call.SetResult(n);
        });
    };
    const ScriptRunResult r = RunScript(QStringLiteral("var D: array of Double; F: array[0..3] of Boolean;\n"
                                                       "begin\n"
                                                       "  SetLength(D, 3); D[0] := 1.5; D[2] := -2;\n"
                                                       "  F[1] := True; F[3] := True;\n"
                                                       "  WriteLn(Listed(D)); WriteLn(Count(F));\n"
                                                       "end."),
                                        declare);
    ASSERT_TRUE(r.Compiled) << r.Error.toStdString();
    EXPECT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "1.5 0 -2\n2\n");
}

} // namespace
