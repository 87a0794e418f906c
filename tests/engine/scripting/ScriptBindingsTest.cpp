// Report runs whose scripts reach the report through the bindings: objects,
// memory tables, variables, expressions, the page store, the script
// functions, the progress dialog and XML files.

#include "engine/scripting/ScriptBindings.h"
#include "tests/engine/report/ReportTestSupport.h"

#include "engine/datasets/ReportDataset.h"
#include "engine/datasets/Variables.h"
#include "engine/objects/Memo.h"
#include "engine/objects/Printable.h"
#include "engine/pages/Printer.h"
#include "engine/report/Page.h"
#include "engine/report/PageForm.h"
#include "platform/core/Exceptions.h"
#include "platform/script/ScriptEngine.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Label(const QString& name, const QString& props = QString())
{
    // Builds a label with caption 'x' and AutoSize off, plus any extra property lines the caller
    // appends.
    return ObjectText("TvxrLabel", name, "        Caption = 'x'\n        AutoSize = False\n" + props);
}

void WriteFile(const QString& path, const QByteArray& data)
{
    // Writes the bytes to the path, replacing any file already there. Scripts in these tests then
    // load that file by name.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A report rig with the bindings installed and a memory table "Items"
// with a text field "Name".
class ScriptRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before any script runs, so the script engine knows the report's object types
        // and functions.
        InstallScriptBindings();
        ASSERT_TRUE(FDir.isValid());
        // Besides the Name field, an integer field Qty is added, which
        // DatasetMembersWorkOnAMemoryTable fills and filters on. CreateMemDatasets runs after both
        // fields exist.
        TvxrMemTable* table = Report()->MemTables()->Add();
        table->SetName("Items");
        table->Fields()->AddField("Name", tdtString, 20);
        table->Fields()->AddField("Qty", tdtInteger, 6);
        Report()->CreateMemDatasets();
    }

    TvxrReport* Report() { return FRig.Report(); }
    TRecordingPresenter& Presenter() { return FRig.Presenter(); }
    // Paths in the temporary directory, which is removed together with the fixture.
    QString Path(const QString& name) const { return FDir.filePath(name); }

    // Runs; a failure shows as the boxes it left.
    void Run()
    {
        // A box left without an abort also fails the test. Tests whose scripts show boxes on
        // purpose therefore call FRig.Run directly.
        try {
            FRig.Run();
        } catch (const EAbort&) {
            ADD_FAILURE() << "aborted: " << Presenter().Texts().join(" | ").toStdString();
        }
        EXPECT_TRUE(Presenter().Boxes.empty()) << Presenter().Texts().join(" | ").toStdString();
    }
    QStringList Texts() const
    {
        // Drawn texts of every page, in page order and then in the order each page recorded them.
        QStringList all;
        for (const TInspectedPage& p : FRig.Pages())
            all << p.TextList();
        return all;
    }
    // Reads a global of the last script from the report's executor after the run, so tests can
    // check values the script computed.
    Variant Global(const QString& name) const { return FRig.Report()->ScriptEngine()->Exec()->GetVariable(name); }

    TReportRig FRig;
    QTemporaryDir FDir;
};

} // namespace

TEST_F(ScriptRun, AScriptDrivesTheWholeReport)
{
    WriteFile(Path("settings.xml"), "<?xml version=\"1.0\"?>\n<settings>\n  <report>\n    <title>Stock list</title>\n"
                                    "  </report>\n  <owner>Lumari</owner>\n</settings>\n");
    // An integer report variable that the script writes and then reads back through an expression.
    TvxrVariable* total = Report()->Variables()->Add();
    total->SetName("Total");
    total->SetDataType(itInteger);
    // Three labels in the head band at different lefts, then a loop band over Items whose DBText
    // prints the Name of each row.
    FRig.SetPage(PageText(
        BandText("Head", "      MMHeight = 100", Label("Label1") + Label("Label2", "        Left = 200") +
                                                   Label("Label3", "        Left = 400")) +
        BandText("Rows", "      Top = 200\n      MMHeight = 50\n      BandType = btLoop\n      Dataset = 'Items'",
                 ObjectText("TvxrDBText", "Item", "        Dataset = 'Items'\n        DataField = 'Name'"))));
    // %1 is replaced with the settings path. Nodes[1] is the root's second child element, the
    // owner, because the white space between elements is not kept.
    Report()->Code()->SetText(QStringLiteral(R"(var
  Xml: TNativeXml;
begin
  PRINTER.SwapPages := 500;
  Label1.Caption := 'Set by the script';
  Items.Insert; Items.SetValue('Name', 'bolts'); Items.Post;
  Items.Insert; Items.SetValue('Name', 'nuts'); Items.Post;
  Items.First;
  Total.Value := 41;
  Label2.Caption := 'next ' + VarToStr(vxrPage1.CalculateExpression('VARVALUE(''Total'') + 1'));
  Xml := TNativeXml.Create(nil);
  try
    Xml.LoadFromFile('%1');
    Label3.Caption := Xml.Root.FindNode('title').Value + ' by ' + Xml.Root.Nodes[1].Value;
  finally
    Xml.Free;
  end;
end.
)").arg(Path("settings.xml")));
    Run();
    // The head labels print first, then one row each for the two inserted records. "next 42" shows
    // that CalculateExpression saw the 41 assigned earlier in the same block.
    EXPECT_EQ(Texts(), (QStringList{"Set by the script", "next 42", "Stock list by Lumari", "bolts", "nuts"}));
    // The swap-page count set through PRINTER reached the report's printer.
    EXPECT_EQ(Report()->Printer()->SwapPages(), 500);
    EXPECT_EQ(total->GetValue().toInt(), 41);
}

TEST_F(ScriptRun, DatasetMembersWorkOnAMemoryTable)
{
    FRig.SetPage(PageText(BandText("Head", "      MMHeight = 100", Label("Label1"))));
    Report()->Code()->SetText(R"(var
  s: String;
  found, wasBof: Boolean;
  count: Integer;
procedure Add(const Name: String; Qty: Integer);
begin
  Items.Insert; Items.SetValue('Name', Name); Items.SetValue('Qty', Qty); Items.Post;
end;
begin
  Add('pears', 3); Add('apples', 12); Add('figs', 7);
  Items.Sort('Name');
  Items.First;
  wasBof := Items.Bof;
  while not Items.Eof do
  begin
    s := s + Items.Value('Name') + '=' + Items.DisplayText('Qty', '000') + ';';
    Items.Next;
  end;
  found := Items.Locate('Name', ['figs']);
  Items.Edit; Items.SetValue('Qty', 8); Items.Post;
  Items.Last; Items.Prior;
  s := s + VarToStr(Items.Value('Qty'));
  Items.SetFilter('Qty > 7');
  Items.First;
  while not Items.Eof do begin Inc(count); Items.Next; end;
  Items.Insert; Items.Cancel;
  if not Items.NullValue('Name') then s := s + '!';
end.
)");
    Run();
    EXPECT_EQ(Global("s").toString(), "apples=012;figs=007;pears=003;8!");
    EXPECT_TRUE(Global("found").toBool());
    EXPECT_TRUE(Global("wasBof").toBool());
    EXPECT_EQ(Global("count").toInt(), 2);
}

TEST_F(ScriptRun, EventsReachBandsPageLabelsAndThePageStore)
{
    FRig.SetPage(PageText(
        BandText("Rows",
                 "      MMHeight = 50\n      BandType = btLoop\n      Dataset = 'Items'\n      OnPrint = RowPrint",
                 Label("Cell", "        OnPrint = CellPrint\n        OnPrinted = CellPrinted") +
                     ObjectText("TvxrExprLabel", "Sum", "        Left = 300\n        Expression = '2 * 21'"))));
    // RowPrint runs for each row of the loop band. CellPrint runs before the label draws and
    // CellPrinted after. The main block inserts two rows and goes to the first.
    Report()->Code()->SetText(R"(var
  senders, values: String;
  side, left, page, ypos: Integer;
  drawn: Boolean;
procedure RowPrint;
begin
  Cell.Caption := 'row ' + IntToStr(Rows.DetailNum);
  if Rows.DetailNum = 1 then Rows.MMAdvanceHeight := 300;
  if vxrPage1.Sender = Rows then senders := senders + 'Rows,';
  page := vxrPage1.PageNumber;
  ypos := vxrPage1.YPos;
  left := 2500;   // beyond the first A4 width
  vxrPage1.CalcSidePageAndMMLeft(left, side);
  if not drawn then
  begin
    PRINTER.Canvas.Font.Size := 20;
    PRINTER.Canvas.TextOut(PRINTER.MMToPixH(1000), PRINTER.MMToPixV(2000), 'drawn');
    drawn := True;
  end;
end;
procedure CellPrint;
begin
  Cell.Color := clYellow;
end;
procedure CellPrinted;
begin
  values := values + VarToStr(Sum.Value) + ';';
end;
begin
  Items.Insert; Items.SetValue('Name', 'a'); Items.Post;
  Items.Insert; Items.SetValue('Name', 'b'); Items.Post;
  Items.First;
end.
)");
    Run();
    const auto pages = FRig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    const TDrawnText* first = pages[0].Find("row 1");
    const TDrawnText* second = pages[0].Find("row 2");
    ASSERT_TRUE(first && second) << pages[0].TextList().join(",").toStdString();
    // The first row advanced by the height the script gave it.
    EXPECT_EQ(second->Y - first->Y, 300);
    const TDrawnText* drawn = pages[0].Find("drawn");
    ASSERT_NE(drawn, nullptr);
    // The text drawn straight on the printer canvas reads back at the same 1000 and 2000 that the
    // script passed through MMToPixH and MMToPixV.
    EXPECT_EQ(drawn->X, 1000);
    EXPECT_EQ(drawn->Y, 2000);
    // 20 points is 20/72 inch; at 254 dots per inch that is 70.56, which rounds to 71.
    EXPECT_EQ(drawn->FontHeight, -71);   // 20 pt at 254 dpi
    // The band is the page's Sender on both rows, and Sum evaluates 2 * 21 = 42 on each OnPrinted.
    EXPECT_EQ(Global("senders").toString(), "Rows,Rows,");
    EXPECT_EQ(Global("values").toString(), "42;42;");
    EXPECT_EQ(Global("page").toInt(), 1);
    EXPECT_EQ(Global("side").toInt(), 1);
    // 2500 lies past the 2100 of the first page's width, so CalcSidePageAndMMLeft sets side to 1
    // and left to 2500 - 2100 + 100 = 500.
    EXPECT_EQ(Global("left").toInt(), 2500 - 2100 + 100);   // within the side page, after the margin
    EXPECT_GT(Global("ypos").toInt(), 0);
    // The colour the CellPrint event set stays on the design object after the run.
    auto* cell = ObjectCast<TvxrPrintable>(Report()->PageForm()->FindComponent("Cell"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Color(), clYellow);
}

TEST_F(ScriptRun, AScriptReadsTheSizeAnAutoSizedLabelTakesForTheFontItSets)
{
    // The reference labels were designed in the fonts and captions the
    // script gives A, and measured once when the page was read (the script
    // reads them too: printing gives a label the width of its printed text).
    const auto label = [](const QString& name, const QString& props) {
        return ObjectText("TvxrLabel", name, "        Caption = 'Caption'\n" + props);
    };
    // A is the label the script changes. Each Ref label was designed with the font size and
    // caption A will be given, so their sizes are the expected ones.
    FRig.SetPage(PageText(BandText(
        "Head", "      MMHeight = 500",
        label("A", "        MMLeft = 100")
            + label("Ref20", "        MMLeft = 100\n        MMTop = 100\n        Font.Size = 20")
            + label("Ref8", "        MMLeft = 100\n        MMTop = 200\n        Font.Size = 8")
            + label("RefLonger", "        MMLeft = 100\n        MMTop = 300\n        Font.Size = 20\n"
                                 "        Caption = 'A longer caption'"))));
    Report()->Code()->SetText(R"(var
  Got, Want: String;
procedure Take(L: TvxrLabel; var Sizes: String);
begin
  Sizes := Sizes + IntToStr(L.MMWidth) + 'x' + IntToStr(L.MMHeight) + ' ';
end;
begin
  A.Font.Size := 20; Take(A, Got); Take(Ref20, Want);
  A.Font.Size := 8; Take(A, Got); Take(Ref8, Want);
  A.Font.Size := 20; Take(A, Got); Take(Ref20, Want);
  A.Caption := 'A longer caption'; Take(A, Got); Take(RefLonger, Want);
end.
)");
    Run();
    // Each pair is read right after a change, so A must be remeasured at once whenever Font.Size
    // or Caption is set. The third pair returns to 20 points after 8.
    EXPECT_EQ(Global("Got").toString(), Global("Want").toString());
    const QStringList sizes = Global("Got").toString().split(' ');
    ASSERT_GE(sizes.size(), 2);
    EXPECT_NE(sizes[0], sizes[1]);   // 20 and 8 points measure differently
}

TEST_F(ScriptRun, FontSizesAScriptStepsThroughPrintAsTheLastOneSetInTheDesign)
{
    // A left- and a right-aligned label sized to their text, framed so that
    // the height they took shows on the page.
    const auto page = [](const QString& fontProps) {
        const QString common = "        MMWidth = 600\n        Frame = [fbLeft, fbTop, fbRight, fbBottom]\n" + fontProps;
        return PageText(BandText("Head", "      MMHeight = 1000",
                                 ObjectText("TvxrLabel", "L", "        MMLeft = 100\n        Caption = 'Left'\n" + common)
                                     + ObjectText("TvxrLabel", "R",
                                                  "        MMLeft = 100\n        MMTop = 400\n        Caption = 'Right'\n"
                                                  "        Alignment = taRightJustify\n" + common)));
    };
    // The design has no font size; the script steps both labels through 30, 12 and back to 30.
    FRig.SetPage(page(QString()));
    Report()->Code()->SetText(R"(begin
  L.Font.Size := 30; R.Font.Size := 30;
  L.Font.Size := 12; R.Font.Size := 12;
  L.Font.Size := 30; R.Font.Size := 30;
end.
)");
    Run();
    // A second rig, with 30 points set in the design, serves as the reference run.
    TReportRig designed;
    designed.SetPage(page("        Font.Size = 30\n"));
    designed.Run();
    const auto stepped = FRig.Pages(), expected = designed.Pages();
    ASSERT_EQ(stepped.size(), 1u);
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(stepped[0].TextList(), (QStringList{"Left", "Right"}));
    ASSERT_EQ(expected[0].TextList(), stepped[0].TextList());
    // Positions, font heights and the frame lines must all match the reference. The 12-point size
    // set in between must leave no trace in the printed size or placement of either label.
    for (size_t i = 0; i < stepped[0].Texts.size(); ++i) {
        const TDrawnText &got = stepped[0].Texts[i], &want = expected[0].Texts[i];
        EXPECT_EQ(TPoint(got.X, got.Y), TPoint(want.X, want.Y)) << got.Text.toStdString();
        EXPECT_EQ(got.FontHeight, want.FontHeight) << got.Text.toStdString();
    }
    ASSERT_EQ(stepped[0].Lines.size(), expected[0].Lines.size());
    for (size_t i = 0; i < stepped[0].Lines.size(); ++i) {
        EXPECT_EQ(stepped[0].Lines[i].From, expected[0].Lines[i].From) << "line " << i;
        EXPECT_EQ(stepped[0].Lines[i].To, expected[0].Lines[i].To) << "line " << i;
    }
}

TEST_F(ScriptRun, PrinterCanvasFollowsTheCurrentPage)
{
    FRig.SetPage(PageText(BandText("Rows", "      MMHeight = 50\n      OnPrint = RowPrint", Label("Cell"))));
    Report()->Code()->SetText(R"(var
  C: TCanvas;
  indexBefore: Integer;
procedure RowPrint;
begin
  C.TextOut(10, 10, 'on page ' + IntToStr(vxrPage1.PageNumber));
  PRINTER.NewPage;
  C.TextOut(10, 10, 'on page ' + IntToStr(vxrPage1.PageNumber));
end;
begin
  C := PRINTER.Canvas;   // taken before the pages it draws on exist
  indexBefore := PRINTER.CanvasIndex;
  PRINTER.CanvasIndex := 0;
end.
)");
    // C was taken before any page existed, yet each TextOut lands on the page current at the call.
    // Page 1 gets the text drawn before NewPage and page 2 the text drawn after it.
    Run();
    const auto pages = FRig.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].Find("on page 1"));
    EXPECT_TRUE(pages[1].Find("on page 2"));
    // The canvas index read at the start of the script is 0.
    EXPECT_EQ(Global("indexBefore").toInt(), 0);
}

TEST_F(ScriptRun, ScriptFunctionsAndMessages)
{
    FRig.SetPage(PageText(BandText("Head", "      MMHeight = 100", Label("Label1"))));
    Report()->Code()->SetText(R"(var
  path, name, winPath, replaced, key, rekeyed, formatted, decoded: String;
  num: Extended;
  t: TDateTime;
  ok, yes: Boolean;
  answer: Integer;
begin
  path := ExtractFilePath('/srv/reports/list.rpt');
  name := ExtractFileName('/srv/reports/list.rpt');
  winPath := ExtractFilePath('C:\Reports\list.rpt') + '|' + ExtractFileName('C:\Reports\list.rpt');
  replaced := ReplaceString('a-b-a', 'a', 'X');
  key := NextKey('Dear [Name], see [Page]');
  rekeyed := ReplaceKey('Dear [Name]', 'Name', 'Ana');
  formatted := FormatFloat('0.00', 2.5);
  num := StrToNum('1,234.5');
  t := StrToTime('12:00');
  decoded := UTF8Decode(#$C5#$A1);
  InfoMsg('info'); WarningMsg('warn'); ErrorMsg('error');
  ok := OkCancelMsg('ok?'); yes := YesNoMsg('yes?'); answer := YesNoCancelMsg('which?');
  if AppPath = '' then raise Exception.Create('no path');
end.
)");
    // Not the fixture's Run, because the message functions leave boxes on purpose.
    try {
        FRig.Run();
    } catch (const EAbort&) {
        FAIL() << Presenter().Texts().join(" | ").toStdString();
    }
    // Every message function, the questions included, records its text as one box, in call order.
    EXPECT_EQ(Presenter().Texts(), (QStringList{"info", "warn", "error", "ok?", "yes?", "which?"}));
    EXPECT_EQ(Global("path").toString(), "/srv/reports/");
    EXPECT_EQ(Global("name").toString(), "list.rpt");
    // A path with a drive letter and backslashes is split at its last backslash, the same way as
    // the slash path.
    EXPECT_EQ(Global("winPath").toString(), "C:\\Reports\\|list.rpt");
    EXPECT_EQ(Global("replaced").toString(), "X-b-X");
    // NextKey returns the name inside the first bracket pair of the text.
    EXPECT_EQ(Global("key").toString(), "Name");
    EXPECT_EQ(Global("rekeyed").toString(), "Dear Ana");
    // The thousands comma is dropped: '1,234.5' reads as 1234.5.
    EXPECT_DOUBLE_EQ(Global("num").toDouble(), 1234.5);
    // A TDateTime counts days, so noon is half a day, 0.5.
    EXPECT_DOUBLE_EQ(Global("t").toDouble(), 0.5);
    // The two bytes decode as one UTF-8 character, the one the test expects.
    EXPECT_EQ(Global("decoded").toString(), QString(QChar(0x0161)));
    // The recording presenter answers every question with its default button, so OkCancelMsg and
    // YesNoMsg give True.
    EXPECT_TRUE(Global("ok").toBool());
    EXPECT_TRUE(Global("yes").toBool());
    EXPECT_EQ(Global("answer").toInt(), 6);   // the default button: Yes
}

TEST_F(ScriptRun, AbortMsgEndsTheRunAfterItsBoxOnly)
{
    FRig.SetPage(PageText(BandText("Head", "      MMHeight = 100\n      OnPrint = HeadPrint", Label("Label1"))));
    // From the main block and from an event: one box each, then a silent end.
    for (const char* code : {"begin\n  AbortMsg('No data for this month.');\nend.\n",
                             "procedure HeadPrint;\nbegin\n  AbortMsg('No data for this month.');\nend;\n"
                             "begin\nend.\n"}) {
        // Cleared so each run's boxes are counted on their own.
        Presenter().Boxes.clear();
        Report()->Code()->SetText(QString::fromLatin1(code));
        // AbortMsg shows exactly its own text, with no error box after it, whether it is called
        // from the main block or from HeadPrint during printing.
        EXPECT_THROW(FRig.Run(), EAbort);
        EXPECT_EQ(Presenter().Texts(), QStringList{"No data for this month."}) << code;
        // When the abort comes during printing, the document can still be open. It is closed here
        // before the next run.
        if (Report()->IsDocumentOpen())
            Report()->Printer()->EndDoc();
    }
    // Other failures still name the script error.
    Presenter().Boxes.clear();
    // StrToInt('x') raises inside the script. The run aborts as with AbortMsg, but its single box
    // names the script failure.
    Report()->Code()->SetText("begin\n  Label1.Caption := IntToStr(StrToInt('x'));\nend.\n");
    EXPECT_THROW(FRig.Run(), EAbort);
    ASSERT_EQ(Presenter().Boxes.size(), 1u);
    EXPECT_TRUE(Presenter().Texts()[0].startsWith("Execute failed")) << Presenter().Texts()[0].toStdString();
}

TEST_F(ScriptRun, ProgressDialogFromAScript)
{
    FRig.SetPage(PageText(BandText("Head", "      MMHeight = 100", Label("Label1"))));
    Report()->Code()->SetText(R"(var
  D, Kept: TDevezDialog;
  caption: String;
  maxValue, progress: Integer;
  cancelled, cancelAfterMax: Boolean;
begin
  D := CreateDevezDialog;
  try
    D.LabelCaption := 'Reading';
    D.Max := 10;
    D.Progress := 4;
    caption := D.LabelCaption; maxValue := D.Max; progress := D.Progress;
    cancelled := D.Cancel;
    D.Cancel := True;
    D.Max := 20;   // clears Cancel
    cancelAfterMax := D.Cancel;
  finally
    D.Free;
  end;
  Kept := CreateDevezDialog;   // left for the executor to free
  Kept.Progress := 1;
end.
)");
    // Kept is never freed by the script, and the run still ends without any box.
    Run();
    EXPECT_EQ(Global("caption").toString(), "Reading");
    EXPECT_EQ(Global("maxValue").toInt(), 10);
    EXPECT_EQ(Global("progress").toInt(), 4);
    EXPECT_FALSE(Global("cancelled").toBool());
    EXPECT_FALSE(Global("cancelAfterMax").toBool());
}

TEST_F(ScriptRun, XmlErrorsReachTheScriptAndStaleNodesRaise)
{
    WriteFile(Path("broken.xml"), "<a><b></a>");
    WriteFile(Path("ok.xml"), "<a><b>1</b></a>");
    FRig.SetPage(PageText(BandText("Head", "      MMHeight = 100", Label("Label1"))));
    Report()->Code()->SetText(QStringLiteral(R"(var
  Doc: TNativeXml;
  N: TXmlNode;
  missing, broken, stale, outside: String;
begin
  Doc := TNativeXml.Create(nil);
  try Doc.LoadFromFile('%1'); except on E: Exception do missing := E.Message; end;
  try Doc.LoadFromFile('%2'); except on E: Exception do broken := E.Message; end;
  Doc.LoadFromFile('%3');
  N := Doc.Root.Nodes[0];
  try N := N.Nodes[5]; except on E: Exception do outside := E.Message; end;
  Doc.Free;
  try stale := N.Name; except on E: Exception do stale := E.Message; end;
end.
)")
                                  .arg(Path("missing.xml"), Path("broken.xml"), Path("ok.xml")));
    Run();
    EXPECT_TRUE(Global("missing").toString().startsWith("Cannot open file")) << Global("missing").toString().toStdString();
    EXPECT_TRUE(Global("broken").toString().contains("line 1")) << Global("broken").toString().toStdString();
    // The index check inside Nodes reaches the script with the same text the native EListError
    // carries.
    EXPECT_EQ(Global("outside").toString(), "List index out of bounds (5)");
    // N was taken from the freed document. Reading its Name raises an error saying the node no
    // longer exists, which the script catches.
    EXPECT_TRUE(Global("stale").toString().contains("no longer exists")) << Global("stale").toString().toStdString();
}

TEST_F(ScriptRun, VariablesReadTheirValueEventAndWriteThroughTheSetter)
{
    TvxrVariable* when = Report()->Variables()->Add();
    when->SetName("When");
    // OnGetValue supplies the value each time When is read, so the script's read gets "asked"
    // without any stored value.
    when->OnGetValue = [](TObject*, Variant& value) { value = Variant(QStringLiteral("asked")); };
    TvxrVariable* count = Report()->Variables()->Add();
    count->SetName("Count");
    count->SetDataType(itInteger);
    // Tag 7 is what the script must read back before it writes 9.
    count->SetTag(7);
    FRig.SetPage(PageText(BandText("Head", "      MMHeight = 100",
                                   ObjectText("TvxrVarLabel", "Shown", "        Variable = 'Count'"))));
    Report()->Code()->SetText(R"(var
  s: String;
  tag: Integer;
begin
  s := When.Value;
  Count.Value := '12';
  tag := Count.TAG;
  Count.TAG := 9;
end.
)");
    Run();
    EXPECT_EQ(Global("s").toString(), "asked");
    EXPECT_EQ(Global("tag").toInt(), 7);
    // The TAG write reached the variable object.
    EXPECT_EQ(count->Tag(), 9);
    // The string '12' written by the script is stored as the integer 12, because Count's data type
    // is itInteger.
    EXPECT_EQ(count->GetValue().toInt(), 12);
    // The variable label prints Count's value, the only text on the page.
    EXPECT_EQ(Texts(), QStringList{"12"});
}

TEST_F(ScriptRun, ObjectsCreatedWithAnOwnerGoWithWhicheverGoesFirst)
{
    FRig.SetPage(PageText(BandText("Head", "      MMHeight = 100", Label("Label1"))));
    Report()->Code()->SetText("var X, Y: TNativeXml;\nbegin\n  X := TNativeXml.Create(vxrPage1);\n"
                              "  Y := TNativeXml.Create(vxrPage1);\n  Y.Free;\nend.\n");
    Run();
    // The next run rebuilds the page, and X with it, before the script
    // engine lets go of this run's objects.
    Run();
    // Only the second run's X is left on the page. The script freed Y, and the first run's X went
    // with the rebuilt page.
    EXPECT_EQ(Report()->ReportPage()->ComponentCount(), 1);
    // A new engine while the page stays: the old one frees what its script
    // made, which leaves its owner.
    Report()->SetDebugMode(true);
    EXPECT_EQ(Report()->ReportPage()->ComponentCount(), 0);
}

TEST_F(ScriptRun, MemoAndRichTextMembers)
{
    WriteFile(Path("doc.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 From {\\b the} file\\par}\r\n");
    FRig.SetPage(PageText(BandText(
        "Body", "      MMHeight = 900",
        Label("Label1") + ObjectText("TvxrMemo", "Memo1", "        MMTop = 100\n        MMWidth = 1000\n        OnPrint = 'MemoPrint'")
            + ObjectText("TvxrDBMemo", "DBMemo1", "        MMTop = 300\n        MMWidth = 1000")
            + ObjectText("TvxrRich", "Rich1", "        MMTop = 500\n        MMWidth = 1500"))));
    // The main block fills Memo1 before printing, and MemoPrint adds a third line during Memo1's
    // own OnPrint. Rich1 loads the RTF file written above.
    Report()->Code()->SetText(QStringLiteral(R"(procedure MemoPrint;
begin
  Memo1.Lines.Add('third');
end;

begin
  Memo1.Lines.Add('first');
  Memo1.Lines.Add('second');
  Memo1.Alignment := taRightJustify;
  DBMemo1.Lines.Text := 'data memo';
  Label1.Caption := IntToStr(Memo1.MMLineHeight) + '/' + IntToStr(DBMemo1.MMLineHeight);
  Rich1.LoadFromFile('%1');
end.
)").arg(Path("doc.rtf")));
    Run();
    auto* memo = ObjectCast<TvxrMemo>(Report()->PageForm()->FindComponent("Memo1"));
    ASSERT_NE(memo, nullptr);
    const QString height = QString::number(memo->MMLineHeight());
    // Both memos report Memo1's MMLineHeight. The rich text prints as three runs, split where the
    // bold word starts and ends.
    EXPECT_EQ(Texts(), (QStringList{height + "/" + height, "first", "second", "third", "data memo", "From ", "the", " file"}));
    EXPECT_EQ(memo->Alignment(), taRightJustify);
}

// A memo's text written whole from a script prints as its lines, whatever
// line breaks it came with, and reads back joined with CR LF.
TEST_F(ScriptRun, AMemoTextWrittenWholePrintsItsLinesAndReadsBackJoined)
{
    FRig.SetPage(PageText(BandText(
        "Body", "      MMHeight = 900",
        Label("Label1") + ObjectText("TvxrMemo", "Memo1", "        MMTop = 100\n        MMWidth = 1000\n        MMHeight = 600"))));
    // Each pass replaces the whole text, so only the third pass's lines remain. S is read back
    // after each write.
    Report()->Code()->SetText(QStringLiteral(R"(var I: Integer; S: String;
begin
  for I := 1 to 3 do
  begin
    Memo1.Lines.Text := 'Order ' + IntToStr(I) + #13#10 + 'Shipped' + #10 + #13 + 'Vienna' + #13;
    S := Memo1.Lines.Text;
  end;
  Label1.Caption := IntToStr(Memo1.Lines.Count) + '/' + IntToStr(Length(S)) + '/' + IntToStr(Pos(#13#10#13#10, S));
end.
)"));
    Run();
    // The text "Order 3" CR LF "Shipped" LF CR "Vienna" CR splits into Order 3, Shipped, an empty
    // line and Vienna, giving 4 lines. Read back with CR LF after each line, that is 9+9+2+8 = 28
    // characters. The empty line puts two CR LF pairs together at position 17, and it prints no
    // text.
    EXPECT_EQ(Texts(), (QStringList{"4/28/17", "Order 3", "Shipped", "Vienna"}));
}

// Scripts reach pictures, shapes, barcodes and frames through their
// published properties.
TEST_F(ScriptRun, EventsChangePicturesShapesBarcodesAndFrames)
{
    // An 8 × 4 red image saved as PNG for Pic1 to load when RowPrint gives it the file name.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(Path("red.png")));
    FRig.SetPage(PageText(BandText(
        "Rows", "      MMHeight = 100\n      OnPrint = RowPrint",
        ObjectText("TvxrShape", "Shape1", "        MMWidth = 100\n        MMHeight = 50\n        Shape = ostRectangle")
            + ObjectText("TvxrPicture", "Pic1",
                         "        MMLeft = 200\n        MMWidth = 80\n        MMHeight = 40\n        Stretch = True")
            + ObjectText("TvxrBarcode", "Code1",
                         "        MMLeft = 400\n        MMWidth = 800\n        MMHeight = 80\n"
                         "        BarcodeType = bcCode128B\n        ShowText = bcoCode\n        Code = '''before'''")
            + "object Frame1: TvxrFrame\n        MMLeft = 1300\n        MMWidth = 200\n        MMHeight = 50\n"
            + Label("InFrame") + "end\n")));
    // RowPrint changes each object during the band's OnPrint, so every change shows in what that
    // band prints.
    Report()->Code()->SetText(QStringLiteral(R"(procedure RowPrint;
begin
  Shape1.Shape := ostEllipse;
  Pic1.FileName := '%1';
  Code1.Code := '''after''';
  Frame1.MMLeft := 1400;
  InFrame.Caption := 'in the frame';
end;
begin
end.
)")
                                  .arg(Path("red.png")));
    Run();
    const auto pages = FRig.Pages();
    ASSERT_EQ(pages.size(), 1u);
    // One ellipse shows that the shape switched from its designed rectangle, and one bitmap shows
    // that the picture loaded from the file.
    EXPECT_EQ(pages[0].Ellipses.size(), 1u);
    EXPECT_EQ(pages[0].Bitmaps.size(), 1u);
    EXPECT_NE(pages[0].Find("after"), nullptr) << pages[0].TextList().join(",").toStdString();
    ASSERT_NE(pages[0].Find("in the frame"), nullptr);
    // The label inside the frame moves with it: its X is the frame's new left, 1400, plus 100.
    EXPECT_EQ(pages[0].Find("in the frame")->X, 100 + 1400);
}
