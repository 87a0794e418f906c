// The declarations report scripts get: the completion table the code
// window builds from them, the entry formats, and what the compiler
// accepts and refuses.

#include "engine/scripting/ScriptBindings.h"
#include "engine/scripting/ScriptDeclare.h"
#include "tests/engine/scripting/ScriptTestSupport.h"

#include "platform/classes/Strings.h"

#include <gtest/gtest.h>

namespace {

// The code window's table, freed with the test.
class CompletionTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallScriptBindings();
        BuildCompletionTable(FTable);
    }
    void TearDown() override { FreeCompletionTable(FTable); }

    QStringList Entries(const QString& className) const
    {
        TStrings* entries = CompletionEntries(FTable, className);
        return entries ? entries->ToStringList() : QStringList{QStringLiteral("<no class>")};
    }

    TStringList FTable;
};

} // namespace

TEST_F(CompletionTable, HoldsTheClassesInDeclarationOrderAndNothingElse)
{
    // Functions, types and the XML classes give no entries.
    EXPECT_EQ(FTable.ToStringList(),
              (QStringList{"TDEVEZDIALOG", "TVXPRINTER",     "TVXRPRINTABLE", "TVXRVARIABLE",  "TVXRDATASET",
                           "TVXRMEMDATASET", "TVXRFONT",     "TVXRPAGE",      "TVXRBAND",      "TVXRFRAME",
                           "TVXRLABEL",    "TVXREXPRLABEL",  "TVXRSYSLABEL",  "TVXRVARLABEL",  "TVXRMEMO",
                           "TVXRRICH",     "TVXRSHAPE",      "TVXRPICTURE",   "TVXRDBTEXT",    "TVXRDBMEMO",
                           "TVXRDBRICH",   "TVXRDBPICTURE",  "TVXRBARCODE",   "TVXRGRAPH"}));
    for (int i = 0; i < FTable.Count(); ++i) {
        auto* object = dynamic_cast<TCompletionObject*>(FTable.Objects(i));
        ASSERT_NE(object, nullptr) << i;
        for (const QString& entry : object->Entries()->ToStringList())
            EXPECT_FALSE(entry.contains("FormatFloat") || entry.contains("ostRectangle")) << entry.toStdString();
    }
    EXPECT_EQ(dynamic_cast<TCompletionObject*>(FTable.Objects(FTable.IndexOf("TVXRDBTEXT")))->ParentName(),
              "TVXRLABEL");
}

TEST_F(CompletionTable, OwnEntriesComeFirstThenEachInheritedOnce)
{
    EXPECT_EQ(Entries("TvxrDBText"),
              (QStringList{"DataField: String|property", "Dataset: String|property", "Mask: String|property",
                           "Pen: TPen|property", "Brush: TBrush|property", "Color: TColor|property",
                           "Font: TvxrFont|property", "Caption: String|property", "Enabled: Boolean|property",
                           "MMHeight: Integer|property", "MMWidth: Integer|property", "MMTop: Integer|property",
                           "MMLeft: Integer|property"}));
    // The page's parent is not in the table: its own members only, and
    // its method declared as the procedure it is.
    EXPECT_EQ(Entries("TVXRPAGE"),
              (QStringList{"background: String|property", "ToNewPage: Boolean|property", "YPos: Integer|property",
                           "PageNumber: Integer|function",
                           "CalculateExpression(const expression: String): Variant|function",
                           "Sender: TObject|function", "CalcSidePageAndMMLeft(var MMLeft, Sidepage: Integer)|procedure",
                           "NewPage|procedure"}));
    EXPECT_EQ(Entries("TvxrBand").at(1), "DetailNum: Integer|property");
    const QStringList datasets = Entries("TvxrDataset");
    ASSERT_EQ(datasets.size(), 18);
    EXPECT_EQ(datasets.first(), "Locate(const KeyFields: String; KeyValues: array of Variant): Boolean;|function");
    EXPECT_EQ(datasets.last(), "First|procedure");
    EXPECT_TRUE(datasets.contains("SetFilter(const s: String);|procedure"));
    EXPECT_EQ(Entries("TvxrMemDataset"), datasets);
    EXPECT_EQ(Entries("TDevezDialog"), (QStringList{"Cancel: BOOLEAN|property", "Progress: LONGINT|property",
                                                    "Max: LONGINT|property", "LabelCaption: STRING|property"}));
}

TEST_F(CompletionTable, BuildingAgainInANewTableGivesTheSameLists)
{
    TStringList second;
    BuildCompletionTable(second);
    ASSERT_EQ(second.ToStringList(), FTable.ToStringList());
    for (int i = 0; i < FTable.Count(); ++i)
        EXPECT_EQ(CompletionEntries(second, FTable.Get(i))->ToStringList(),
                  CompletionEntries(FTable, FTable.Get(i))->ToStringList());
    FreeCompletionTable(second);
    EXPECT_EQ(second.Count(), 0);
}

TEST(CompletionEntriesTest, FormatsAndInsertedNames)
{
    TStringList table;
    AddScriptClass(nullptr, "TControl", "TThing", &table);
    EXPECT_EQ(CurrentCompletionClass(), "TTHING");
    AddScriptMethod(nullptr, "procedure SetFilter(const s: String);", &table);
    AddScriptMethod(nullptr, "function Eof: Boolean", &table);
    AddScriptMethod(nullptr, "Strange(X: Integer)", &table);   // neither prefix: taken as it is
    AddScriptProperty(nullptr, "DetailNum", "Integer", &table, true);
    AddScriptFunction(nullptr, "function Lost: Integer;", &table);
    AddScriptType(nullptr, "TLost", "(lA, lB)", &table);
    AddScriptClass(nullptr, "TThing", "TChild", &table);
    AddScriptProperty(nullptr, "Extra", "String", &table);

    EXPECT_EQ(table.ToStringList(), (QStringList{"TTHING", "TCHILD"}));
    EXPECT_EQ(CompletionEntries(table, "tthing")->ToStringList(),
              (QStringList{"DetailNum: Integer|property", "Strange(X: Integer)", "Eof: Boolean|function",
                           "SetFilter(const s: String);|procedure"}));
    EXPECT_EQ(CompletionEntries(table, "TChild")->ToStringList().first(), "Extra: String|property");
    EXPECT_EQ(CompletionEntries(table, "TChild")->Count(), 5);
    EXPECT_EQ(CompletionEntries(table, "TNone"), nullptr);

    const struct
    {
        const char* entry;
        const char* name;
    } cases[] = {
        {"SetFilter(const s: String);|procedure", "SetFilter"},
        {"DetailNum: Integer|property", "DetailNum"},
        {"Eof: Boolean|function", "Eof"},
        {"NewPage|procedure", "NewPage"},
        {"function Value(const Name: String): Variant", "Value"},
        {"procedure Post", "Post"},
        {"property Caption: String", "Caption"},
        {"Strange(X: Integer)", "Strange"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractCompletionName(c.entry), c.name) << c.entry;
    FreeCompletionTable(table);
}

// ---- compile mode ----------------------------------------------------------------------

namespace {
const QStringList kGlobals = {"Band1: TvxrBand",     "Page1: TvxrPage",       "PRINTER: TvxPrinter",
                              "Label1: TvxrLabel",   "Expr1: TvxrExprLabel",  "Sys1: TvxrSysLabel",
                              "Var1: TvxrVarLabel",  "Text1: TvxrDBText",     "Memo1: TvxrMemo",
                              "Rich1: TvxrRich",     "Shape1: TvxrShape",     "Pic1: TvxrPicture",
                              "DBMemo1: TvxrDBMemo", "DBRich1: TvxrDBRich",   "DBPic1: TvxrDBPicture",
                              "Code1: TvxrBarcode",  "Graph1: TvxrGraph",     "Frame1: TvxrFrame",
                              "Data: TvxrDataset",   "Mem: TvxrMemDataset",   "Total: TvxrVariable",
                              "Doc: TNativeXml",     "Dlg: TDevezDialog"};
QString Program(const QString& body)
{
    return QStringLiteral("var a, b: Integer; v: Variant; s: String; n: TXmlNode; o: TObject;\nbegin\n") + body
        + QStringLiteral("\nend.\n");
}
} // namespace

TEST(ScriptDeclarationsTest, EveryDeclaredMemberCompiles)
{
    const QString body = R"(
  Band1.MMHeight := 10; Band1.MMAdvanceHeight := 5; Band1.Enabled := False; Band1.FirstLabel := 2;
  a := Band1.DetailNum; Band1.Brush.Color := clRed;
  Page1.NewPage; Page1.CalcSidePageAndMMLeft(a, b); o := Page1.Sender;
  v := Page1.CalculateExpression('1 + 1'); a := Page1.PageNumber; Page1.YPos := 100;
  if Page1.ToNewPage then Page1.background := 'x.jpg';
  PRINTER.NewPage; a := PRINTER.MMToPixH(10) + PRINTER.MMToPixV(10); PRINTER.CanvasIndex := 0;
  PRINTER.Canvas.TextOut(1, 2, 'x'); PRINTER.Canvas.Font.Size := 12; PRINTER.Font.Name := 'Arial';
  PRINTER.Pen.Width := 2; PRINTER.Brush.Color := clBlue; PRINTER.FontEscapement := 900;
  PRINTER.FontWidth := 3; PRINTER.SwapPages := 500;
  Label1.Caption := 'x'; Label1.Font.Size := 10; Label1.Font.Style := [fsBold]; Label1.Font.Name := 'Arial';
  Label1.Font.Color := clRed; Label1.Color := clWhite; Label1.Pen.Width := 1; Label1.MMLeft := 1;
  Label1.MMTop := 1; Label1.MMWidth := 1; Label1.MMHeight := 1; Label1.Enabled := True;
  Expr1.Expression := '1'; Expr1.ResetAfterPrint := True; v := Expr1.Value;
  Sys1.MASK := 'dd'; Sys1.SYSDATA := sdPageNumber; Var1.Variable := 'Total';
  Text1.Mask := ''; Text1.Dataset := 'Data'; Text1.DataField := 'Name';
  Memo1.Lines.Add('x'); Memo1.Alignment := taCenter; a := Memo1.MMLineHeight;
  Rich1.LoadFromFile('x.rtf'); Shape1.Shape := ostEllipse; Pic1.FileName := 'x.png';
  DBMemo1.DataField := 'x'; DBRich1.Dataset := 'x'; DBPic1.DataField := 'x'; Code1.Code := '123';
  Graph1.Add(0, 1.5, 'a', clRed); Graph1.AddXY(0, 1, 2, 'b', clBlue); Frame1.MMLeft := 0;
  Data.First; Data.Last; Data.Next; Data.Prior; Data.Insert; Data.Edit; Data.Delete; Data.Post;
  Data.Cancel; Data.SetValue('Name', 1); Data.SetFilter('x'); Data.Sort('Name');
  if Data.Eof or Data.Bof or Data.NullValue('x') then v := Data.Value('x');
  s := Data.DisplayText('x', '0.00'); if Mem.Locate('Name', ['a']) then Mem.Post;
  Total.Value := 1; Total.TAG := 2;
  Doc := TNativeXml.Create(nil); Doc.PreserveWhiteSpace := True; Doc.LoadFromFile('x.xml');
  n := Doc.Root.FindNode('a'); n.Name := 'b'; n.Value := 'c'; a := n.NodeCount; n := n.Nodes[0]; n := n[0];
  Dlg := CreateDevezDialog; Dlg.LabelCaption := 'x'; Dlg.Max := 10; Dlg.Progress := 1;
  if Dlg.Cancel then Dlg.Free;
  s := FormatFloat('0.00', 1.5) + ExtractFilePath('a/b') + ExtractFileName('a/b') + AppPath;
  s := ReplaceString(s, 'a', 'b') + NextKey('[a]') + ReplaceKey('[a]', 'a', 'b') + UTF8Decode('x');
  v := StrToTime('10:00') + StrToNum('1,5');
  InfoMsg('x'); ErrorMsg('x'); WarningMsg('x'); AbortMsg('x');
  if OkCancelMsg('x') and YesNoMsg('x') then a := YesNoCancelMsg('x');)";
    EXPECT_EQ(CompileErrors(Program(body), kGlobals), QStringList{});
}

TEST(ScriptDeclarationsTest, ReadOnlyPropertiesRefuseAssignment)
{
    for (const char* statement : {"Band1.DetailNum := 1;", "Page1.ToNewPage := True;", "PRINTER.Canvas := nil;",
                                  "Doc.Root.NodeCount := 2;", "Doc.Root.Nodes[0] := nil;"}) {
        const QStringList errors = CompileErrors(Program(QString::fromLatin1(statement)), kGlobals);
        ASSERT_EQ(errors.size(), 1) << statement;
        EXPECT_TRUE(errors[0].contains("read-only")) << errors[0].toStdString();
    }
}

TEST(ScriptDeclarationsTest, CalcSidePageAndMMLeftIsAProcedure)
{
    EXPECT_EQ(CompileErrors(Program("Page1.CalcSidePageAndMMLeft(a, b);"), kGlobals), QStringList{});
    EXPECT_FALSE(CompileErrors(Program("a := Page1.CalcSidePageAndMMLeft(a, b);"), kGlobals).isEmpty());
    EXPECT_EQ(QString::fromLatin1(kCalcSidePageAndMMLeftDeclaration),
              "procedure CalcSidePageAndMMLeft(var MMLeft, Sidepage: Integer)");
}

TEST(ScriptDeclarationsTest, UndeclaredMembersDoNotCompile)
{
    // Members the scripts are not given stay out of reach.
    for (const char* statement : {"Dlg.Caption := 'x';", "TDevezDialog.Create;", "n := TXmlNode.Create;"}) {
        const QStringList errors = CompileErrors(Program(QString::fromLatin1(statement)), kGlobals);
        EXPECT_FALSE(errors.isEmpty()) << statement;
    }
}
