// The host API: declaring and binding functions, classes, methods,
// property helpers, published properties and globals, and the component.

#include "ScriptTestSupport.h"

#include "platform/classes/Component.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "platform/script/ScriptEngine.h"
#include "platform/values/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

// A host component with published properties only.
class TTestBand : public TComponent
{
    LM_CLASS(TTestBand)
public:
    explicit TTestBand(TComponent* owner = nullptr) : TComponent(owner) {}
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v) { FCaption = v; }
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* f) { FFont->Assign(f); }
    int DetailNum() const { return 7; }
    QStringList Printed;

private:
    QString FCaption = QStringLiteral("band");
    int FHeight = 10;
    bool FVisible = true;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
};

const ClassInfo& TTestBand::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TTestBand, TComponent>(QStringLiteral("TTestBand"))
                                      .String(QStringLiteral("Caption"), &TTestBand::Caption, &TTestBand::SetCaption)
                                      .Integer(QStringLiteral("Height"), &TTestBand::Height, &TTestBand::SetHeight)
                                      .Boolean(QStringLiteral("Visible"), &TTestBand::Visible, &TTestBand::SetVisible)
                                      .Object(QStringLiteral("Font"), &TTestBand::Font, &TTestBand::SetFont, TFont::StaticClassInfo())
                                      .Build();
    return info;
}

struct Registered
{
    Registered() { RegisterClass(TTestBand::StaticClassInfo()); }
} registered;

TEST(ScriptHostApi, PublishedPropertiesNeedNoRegistration)
{
    TTestBand band;
    const auto r = RunScript(
        "begin\n"
        "  WriteLn(Band1.Caption + ' ' + IntToStr(Band1.Height));\n"
        "  Band1.Caption := 'Header';\n"
        "  Band1.Height := Band1.Height * 3;\n"
        "  Band1.Visible := not Band1.Visible;\n"
        "  Band1.Font.Size := 14;\n"
        "  Band1.Font.Style := [fsBold, fsItalic];\n"
        "  Band1.Font.Color := clRed;\n"
        "  if fsBold in Band1.Font.Style then WriteLn('bold');\n"
        "end.",
        [](TScriptCompiler& c) {
            c.AddClass("TComponent", "TTestBand");
            c.AddVariable("Band1", "TTestBand");
        },
        [&](TScriptExec& x) { x.SetVarToInstance("Band1", &band); });
    ASSERT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "band 10\nbold\n");
    EXPECT_EQ(band.Caption(), "Header");
    EXPECT_EQ(band.Height(), 30);
    EXPECT_FALSE(band.Visible());
    EXPECT_EQ(band.Font()->Size(), 14);
    EXPECT_EQ(band.Font()->Style(), (1 << fsBold) | (1 << fsItalic));
    EXPECT_EQ(band.Font()->Color(), clRed);
}

TEST(ScriptHostApi, DeclaredClassWithMethodsPropertyHelpersAndDefaultProperty)
{
    TTestBand band;
    const char* source =
        "var i: Integer;\n"
        "begin\n"
        "  Band1.Print('a');\n"
        "  Band1.Print('b');\n"
        "  WriteLn(IntToStr(Band1.DetailNum) + ' ' + IntToStr(Band1.Count));\n"
        "  for i := 0 to Band1.Count - 1 do WriteLn(Band1[i]);\n"
        "  Band1.Items[1] := 'B';\n"
        "  WriteLn(Band1.Items[1] + Band1.Describe('x', 2));\n"
        "end.";
    const auto r = RunScript(
        source,
        [](TScriptCompiler& c) {
            TScriptClass* k = c.AddClass("TComponent", "TTestBand");
            k->AddMethod("procedure Print(const S: String);");
            k->AddMethod("function Describe(const Prefix: String; Times: Integer = 1): String;");
            k->AddProperty("DetailNum", "Integer", true);
            k->AddProperty("Count", "Integer", true);
            k->AddProperty("Items", "String Integer");
            k->SetDefaultProperty("Items");
            c.AddVariable("Band1", "TTestBand");
        },
        [&](TScriptExec& x) {
            x.RegisterClass("TTestBand")
                .RegisterMethod("Print", [](TScriptCall& c) { c.SelfAs<TTestBand>()->Printed << c.ArgString(0); })
                .RegisterMethod("Describe",
                                [](TScriptCall& c) {
                                    c.SetResult(QString(c.ArgString(0).repeated(int(c.ArgInt(1))) + c.SelfAs<TTestBand>()->Name()));
                                })
                .RegisterPropertyHelper(
                    "DetailNum", [](TScriptCall& c) { c.SetResult(c.SelfAs<TTestBand>()->DetailNum()); }, nullptr)
                .RegisterPropertyHelper(
                    "Count", [](TScriptCall& c) { c.SetResult(int(c.SelfAs<TTestBand>()->Printed.size())); }, nullptr)
                .RegisterPropertyHelper(
                    "Items", [](TScriptCall& c) { c.SetResult(c.SelfAs<TTestBand>()->Printed.at(c.ArgInt(0))); },
                    [](TScriptCall& c) { c.SelfAs<TTestBand>()->Printed[c.ArgInt(0)] = c.ArgString(1); });
            band.SetName("B1");
            x.SetVarToInstance("Band1", &band);
        });
    ASSERT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "7 2\na\nb\nBxxB1\n");
}

// Another host class with some of the band's published names; its Height
// is read-only.
class TTestMark : public TComponent
{
    LM_CLASS(TTestMark)
public:
    explicit TTestMark(TComponent* owner = nullptr) : TComponent(owner) {}
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v) { FCaption = v; }
    int Height() const { return 99; }

private:
    QString FCaption = QStringLiteral("mark");
};

const ClassInfo& TTestMark::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TTestMark, TComponent>(QStringLiteral("TTestMark"))
                                      .String(QStringLiteral("Caption"), &TTestMark::Caption, &TTestMark::SetCaption)
                                      .Integer(QStringLiteral("Height"), &TTestMark::Height, nullptr)
                                      .Build();
    return info;
}

// A script class declared by name only (as report classes are): its
// declared properties without helpers are the published ones of whatever
// object a variable holds, and one place in the source meets objects of
// several classes in turn.
TEST(ScriptHostApi, DeclaredPropertiesWithoutHelpersFollowTheObjectsClass)
{
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    QStringList out;
    c.AddFunction("procedure WriteLn(const S: String);", [&out](TScriptCall& call) { out << call.ArgString(0); });
    TScriptClass* item = c.AddClass("TComponent", "TScriptItem");
    item->AddProperty("Caption", "String");
    item->AddProperty("Height", "Integer");
    item->AddProperty("Font", "TFont");
    c.AddVariable("Item", "TScriptItem");
    ASSERT_TRUE(c.Compile("procedure Show;\n"
                          "begin\n"
                          "  WriteLn(Item.Caption + ' ' + IntToStr(Item.Height));\n"
                          "end;\n"
                          "procedure Change;\n"
                          "begin\n"
                          "  Item.Caption := Item.Caption + '!';\n"
                          "  Item.Height := Item.Height + 1;\n"
                          "end;\n"
                          "procedure Grow;\n"
                          "begin\n"
                          "  Item.Font.Size := Item.Font.Size + 2;\n"
                          "end;\n"
                          "begin end."))
        << c.Messages().front().MessageToString().toStdString();
    TScriptExec x(c.Program());
    ASSERT_TRUE(x.RunMain());
    TTestBand band;
    band.Font()->SetSize(10);
    TTestMark mark;
    TComponent plain(nullptr);
    auto callOn = [&](TObject* o, const char* proc) {
        x.SetVarToInstance("Item", o);
        return x.CallProc(QString::fromLatin1(proc));
    };
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_TRUE(callOn(&band, "Change")) << x.ExceptionText().toStdString();
        EXPECT_TRUE(callOn(&band, "Show"));
        EXPECT_TRUE(callOn(&mark, "Show"));
        // The site that knew the band's class fails cleanly on a class
        // without the property, then serves the band again.
        EXPECT_FALSE(callOn(&plain, "Show"));
        EXPECT_EQ(x.ExceptionText(), "Unknown property Caption of TComponent");
        EXPECT_EQ(x.ExceptionClassName(), "EPropertyError");
        EXPECT_FALSE(callOn(&mark, "Change"));
        EXPECT_EQ(x.ExceptionText(), "Property Height is read-only");
        EXPECT_TRUE(callOn(&band, "Grow"));
    }
    EXPECT_EQ(out, QStringList({"band! 11", "mark 99", "band!! 12", "mark! 99"}));
    EXPECT_EQ(mark.Caption(), "mark!!");   // the caption was set before Height failed
    EXPECT_EQ(band.Font()->Size(), 14);

    // A helper bound at run time takes the place of the published property.
    TScriptExec helped(c.Program());
    helped.RegisterClass("TScriptItem")
        .RegisterPropertyHelper(
            "Height", [](TScriptCall& call) { call.SetResult(-1); },
            [](TScriptCall& call) { call.SelfAs<TTestBand>()->SetCaption(call.ArgString(0)); });
    ASSERT_TRUE(helped.RunMain());
    out.clear();
    helped.SetVarToInstance("Item", &band);
    EXPECT_TRUE(helped.CallProc("Change")) << helped.ExceptionText().toStdString();
    EXPECT_TRUE(helped.CallProc("Show"));
    EXPECT_EQ(out, QStringList({"0 -1"}));
    EXPECT_EQ(band.Height(), 12);
}

TEST(ScriptHostApi, NativeFunctionsWithVarParametersAndRunTimeBinding)
{
    const auto r = RunScript(
        "var a, b: Integer; s: String;\n"
        "begin\n"
        "  a := 3;\n"
        "  Split('left|right', s, a);\n"
        "  WriteLn(s + ' ' + IntToStr(a) + ' ' + Twice(21));\n"
        "  WriteLn(Join(['x', 1, 2.5, True]));\n"
        "end.",
        [](TScriptCompiler& c) {
            c.AddFunction("procedure Split(const S: String; var Left: String; var Count: Integer);",
                          [](TScriptCall& call) {
                              call.SetArg(1, call.ArgString(0).section('|', 0, 0));
                              call.SetArg(2, call.ArgInt(2) + 1);
                          });
            c.AddFunction("function Twice(X: Integer): String;");
            c.AddFunction("function Join(const Items: array of const): String;", [](TScriptCall& call) {
                QStringList parts;
                for (const Variant& v : call.ArgArray(0))
                    parts << v.toString();
                call.SetResult(parts.join(','));
            });
        },
        [](TScriptExec& x) { x.RegisterFunction("Twice", [](TScriptCall& c) { c.SetResult(QString::number(c.ArgInt(0) * 2)); }); });
    ASSERT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output.section('\n', 0, 0), "left 4 42");
    EXPECT_TRUE(r.Output.section('\n', 1, 1).startsWith("x,1,2.5,"));
}

// A text a native gives goes to the result type it declares, whatever that
// is; chains of concatenations keep their parts' order, empty parts and
// characters included, and a string list's text written whole reads back
// joined with CR LF and gives its lines.
TEST(ScriptHostApi, StringResultsChainsAndStringListText)
{
    const auto r = RunScript(
        "var sl: TStringList; s, e: String; c: Char; v: Variant;\n"
        "begin\n"
        "  v := Word;\n"
        "  WriteLn(IntToStr(Number + 1) + ' ' + v + ' ' + IntToStr(Length(Word)));\n"
        "  e := ''; c := 'c';\n"
        "  s := 'a' + e + IntToStr(1) + c + e + ('x' + 'y') + Word + (e + 'z');\n"
        "  WriteLn(s + '|' + s + '|' + IntToStr(Length(s)));\n"
        "  sl := TStringList.Create;\n"
        "  sl.Text := 'one' + #13 + 'two' + #10 + #10 + 'four' + #13#10 + 'five';\n"
        "  WriteLn(IntToStr(sl.Count) + ':' + sl[0] + ',' + sl[1] + ',' + sl[2] + ',' + sl[3] + ',' + sl[4]);\n"
        "  s := sl.Text;\n"
        "  WriteLn(IntToStr(Length(s)) + ' ' + IntToStr(Pos(#13#10 + #13#10, s)));\n"
        "  sl.Text := 'p' + #13#10;\n"
        "  WriteLn(IntToStr(Length(sl.Text)) + ' ' + IntToStr(sl.Count));\n"
        "  sl.Add('q');\n"
        "  WriteLn(IntToStr(Length(sl.Text)) + ' ' + sl[1]);\n"
        "  sl.Free;\n"
        "end.",
        [](TScriptCompiler& c) {
            c.AddFunction("function Number: Integer;",
                          [](TScriptCall& call) { call.SetResult(QStringLiteral("41")); });
            c.AddFunction("function Word: Variant;",
                          [](TScriptCall& call) { call.SetResult(QString(QStringLiteral("wo")) + QStringLiteral("rd")); });
        });
    ASSERT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output.toStdString(), "42 word 4\n"
                        "a1cxywordz|a1cxywordz|10\n"
                        "5:one,two,,four,five\n"
                        "24 9\n"
                        "3 1\n"
                        "6 q\n");
}

TEST(ScriptHostApi, HostRoutinesReplaceStandardOnesOfTheSameName)
{
    const char* source =
        "begin\n"
        "  WriteLn(Copy('abcdef', 2, 3) + ' ' + UpperCase('ab') + ' ' + IntToStr(Pos('c', 'abc')));\n"
        "end.";
    EXPECT_EQ(RunScript(source).Output, "bcd AB 3\n");
    // Declared again by the host before compiling.
    const auto declared = RunScript(source, [](TScriptCompiler& c) {
        c.AddFunction("function Copy(const S: String; Index, Count: Integer): String;",
                      [](TScriptCall& call) { call.SetResult(QStringLiteral("host")); });
    });
    EXPECT_EQ(declared.Output, "host AB 3\n") << declared.Error.toStdString();
    // Bound by the host at run time.
    const auto bound = RunScript(source, {}, [](TScriptExec& x) {
        x.RegisterFunction("UpperCase", [](TScriptCall& c) { c.SetResult(QStringLiteral("up")); });
        x.RegisterFunction("Pos", [](TScriptCall& c) { c.SetResult(99); });
    });
    EXPECT_EQ(bound.Output, "bcd up 99\n") << bound.Error.toStdString();
}

TEST(ScriptHostApi, UnboundDeclarationsAndNilObjectsFailCleanly)
{
    auto r = RunScript("begin Missing(1); end.", [](TScriptCompiler& c) { c.AddFunction("procedure Missing(X: Integer);"); });
    EXPECT_FALSE(r.Ran);
    EXPECT_TRUE(r.Error.contains("Missing")) << r.Error.toStdString();

    r = RunScript("begin WriteLn(Band1.Caption); end.", [](TScriptCompiler& c) {
        c.AddClass("TComponent", "TTestBand");
        c.AddVariable("Band1", "TTestBand");
    });
    EXPECT_FALSE(r.Ran);
    EXPECT_TRUE(r.Error.contains("nil")) << r.Error.toStdString();
}

TEST(ScriptHostApi, ObjectsCreatedAndFreedByScripts)
{
    TTestBand band;
    auto r = RunScript(
        "var sl: TStringList;\n"
        "begin\n"
        "  sl := TStringList.Create;\n"
        "  sl.Add('x');\n"
        "  sl.Free;\n"
        "  WriteLn(IntToStr(sl.Count));\n"
        "end.");
    EXPECT_FALSE(r.Ran);
    EXPECT_TRUE(r.Error.contains("freed")) << r.Error.toStdString();

    r = RunScript(
        "begin Band1.Free; end.",
        [](TScriptCompiler& c) {
            c.AddClass("TComponent", "TTestBand");
            c.AddVariable("Band1", "TTestBand");
        },
        [&](TScriptExec& x) { x.SetVarToInstance("Band1", &band); });
    EXPECT_FALSE(r.Ran);
    EXPECT_EQ(band.Caption(), "band");   // still alive

    r = RunScript(
        "var f: TFont; o: TObject;\n"
        "begin\n"
        "  f := TFont.Create;\n"
        "  f.Size := 20;\n"
        "  o := f;\n"
        "  if o is TFont then WriteLn(IntToStr(TFont(o).Size) + ' ' + o.ClassName);\n"
        "  if not (o is TPen) then WriteLn('not a pen');\n"
        "  WriteLn(IntToStr((o as TFont).Size));\n"
        "  try\n"
        "    WriteLn(IntToStr(TPen(o).Width));\n"
        "  except\n"
        "    on E: EInvalidCast do WriteLn('invalid cast');\n"
        "  end;\n"
        "  FreeAndNil(f);\n"
        "  if f = nil then WriteLn('nil');\n"
        "end.");
    ASSERT_TRUE(r.Ran) << r.Error.toStdString();
    EXPECT_EQ(r.Output, "20 TFont\nnot a pen\n20\ninvalid cast\nnil\n");
}

TEST(ScriptHostApi, HostExceptionsReachScriptHandlersByClass)
{
    const auto r = RunScript(
        "begin\n"
        "  try Boom; except on E: EConvertError do WriteLn('convert: ' + E.Message); end;\n"
        "  Boom;\n"
        "end.",
        [](TScriptCompiler& c) {
            c.AddFunction("procedure Boom;", [](TScriptCall&) { throw EConvertError("bad value"); });
        });
    EXPECT_EQ(r.Output, "convert: bad value\n");
    EXPECT_FALSE(r.Ran);
    EXPECT_EQ(r.Error, "bad value");
    EXPECT_EQ(r.ErrorClass, "EConvertError");
    EXPECT_EQ(r.ErrorLine, 3);
}

TEST(ScriptHostApi, CompilerMessagesCarryLineAndColumn)
{
    struct Case
    {
        const char* Source;
        int Line;
        const char* Text;
    };
    const Case cases[] = {
        {"begin\n  x := 1;\nend.", 2, "Unknown identifier 'x'"},
        {"var s: String;\nbegin\n  s := 1;\nend.", 3, "Incompatible types"},
        {"begin\n  WriteLn('a')\n  WriteLn('b');\nend.", 3, "';' expected"},
        {"procedure P(X: Integer); begin end;\nbegin\n  P;\nend.", 3, "Not enough actual parameters"},
        {"begin\n  Break;\nend.", 2, "BREAK or CONTINUE outside of loop"},
        {"type T = class end;\nbegin end.", 1, "Scripts cannot declare classes"},
        {"begin\n  WriteLn('unterminated);\nend.", 2, "Unterminated string"},
    };
    for (const auto& k : cases) {
        const auto r = RunScript(QString::fromLatin1(k.Source));
        EXPECT_FALSE(r.Compiled) << k.Source;
        EXPECT_EQ(r.ErrorLine, k.Line) << k.Source << " -> " << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains(QLatin1String(k.Text))) << k.Source << " -> " << r.Error.toStdString();
    }
}

TEST(ScriptHostApi, DeclarationTextsAndTypes)
{
    TScriptCompiler c;
    RegisterScriptStandardLibraries(c);
    EXPECT_TRUE(c.AddType("TShapeType", "(ostRectangle, ostHorizLine, ostVertLine, ostEllipse, ostRoundRect)"));
    EXPECT_TRUE(c.AddType("TNames", "array of String"));
    TScriptClass* page = c.AddClass("TComponent", "TvxrPage");
    ASSERT_TRUE(page);
    // A declaration without result type is accepted as a procedure.
    EXPECT_TRUE(page->AddMethod("function CalcSidePageAndMMLeft(var MMLeft, Sidepage: Integer)"));
    EXPECT_TRUE(page->AddMethod("function FindNode(const NodeName: String): TComponent; virtual;"));
    EXPECT_TRUE(page->AddProperty("ToNewPage", "Boolean", true));
    EXPECT_EQ(c.AddClass("TNoSuchParent", "TOrphan"), nullptr);
    EXPECT_FALSE(page->AddMethod("procedure Broken(;"));
    EXPECT_FALSE(c.Messages().empty());
}

TEST(ScriptEngineComponent, CompileExecuteAndCallByName)
{
    TTestBand band;
    TScriptEngine engine;
    QStringList events;
    engine.OnCompImport = [&](TScriptEngine*, TScriptCompiler* c) {
        events << "CompImport";
        c->AddClass("TComponent", "TTestBand");
    };
    engine.OnCompile = [&](TScriptEngine* e) {
        events << "Compile";
        e->AddRegisteredVariable("Band1", "TTestBand");
    };
    engine.OnExecImport = [&](TScriptEngine*, TScriptExec*) { events << "ExecImport"; };
    engine.OnExecute = [&](TScriptEngine* e) {
        events << "Execute";
        e->SetVarToInstance("Band1", &band);
    };
    engine.Script().SetText(
        "var Count: Integer;\n"
        "procedure Band1OnPrint;\n"
        "begin\n"
        "  Count := Count + 1;\n"
        "  Band1.Caption := 'printed ' + IntToStr(Count);\n"
        "end;\n"
        "procedure Failing;\n"
        "begin\n"
        "  Count := 1 div (Count - Count);\n"
        "end;\n"
        "begin\n"
        "  Count := 10;\n"
        "end.");
    ASSERT_TRUE(engine.Compile()) << engine.CompilerErrorToStr(0).toStdString();
    ASSERT_TRUE(engine.Execute()) << engine.ExecErrorToString().toStdString();
    EXPECT_EQ(events, QStringList({"CompImport", "Compile", "ExecImport", "Execute"}));
    EXPECT_GE(engine.FindProc("band1onprint"), 1);
    EXPECT_EQ(engine.FindProc("NoSuchProc"), -1);
    EXPECT_TRUE(engine.CallProc("Band1OnPrint"));
    EXPECT_TRUE(engine.CallProc("Band1OnPrint"));
    EXPECT_EQ(band.Caption(), "printed 12");
    EXPECT_FALSE(engine.CallProc("Failing"));
    EXPECT_EQ(engine.ExecErrorToString(), "Division by zero");
    EXPECT_EQ(engine.ExecErrorProcNo(), engine.FindProc("Failing"));
    EXPECT_EQ(engine.ExecErrorLine(), 9);
    EXPECT_FALSE(engine.Running());

    engine.Script().SetText("begin\n  Count := ;\nend.");
    EXPECT_FALSE(engine.Compile());
    ASSERT_GE(engine.CompilerMessageCount(), 1);
    EXPECT_TRUE(engine.CompilerErrorToStr(0).startsWith("[Error] (2:")) << engine.CompilerErrorToStr(0).toStdString();
    EXPECT_FALSE(engine.Execute());
}

} // namespace
