// The declarations and bindings every report script gets from the page's
// registry entry: script functions, the progress dialog, the page store,
// enumerations, the printable base, variables, datasets, fonts and the
// page; and the XML classes.

#include "engine/scripting/BindingHelpers.h"
#include "engine/scripting/NativeXml.h"
#include "engine/scripting/ScriptBindings.h"
#include "engine/scripting/ScriptDeclare.h"
#include "engine/scripting/ScriptFunctions.h"
#include "engine/scripting/ScriptObjects.h"

#include "engine/base/DevezDialog.h"
#include "engine/datasets/ReportDataset.h"
#include "engine/datasets/Variables.h"
#include "engine/pages/Printer.h"
#include "engine/pages/SwapFile.h"
#include "engine/report/Page.h"
#include "platform/emf/Canvas.h"
#include "platform/graphics/Graphics.h"
#include "platform/ini/WriteGate.h"
#include "platform/script/Script.h"

#include <QDir>

using namespace lm::scripting;

const char* const kCalcSidePageAndMMLeftDeclaration =
    "procedure CalcSidePageAndMMLeft(var MMLeft, Sidepage: Integer)";

namespace {

using Call = TScriptCall;

// ---- progress dialog ---------------------------------------------------------------------

IDevezDialog& DialogOf(Call& c)
{
    return SelfOf<TScriptDevezDialog>(c).Dialog();
}

void BindDevezDialog(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TDevezDialog"))
        .RegisterPropertyHelper(
            QStringLiteral("LABELCAPTION"), [](Call& c) { c.SetResult(DialogOf(c).LabelCaption()); },
            [](Call& c) { DialogOf(c).SetLabelCaption(c.ArgString(0)); })
        .RegisterPropertyHelper(
            QStringLiteral("MAX"), [](Call& c) { c.SetResult(DialogOf(c).Max()); },
            [](Call& c) { DialogOf(c).SetMax(int(c.ArgInt(0))); })
        .RegisterPropertyHelper(
            QStringLiteral("PROGRESS"), [](Call& c) { c.SetResult(DialogOf(c).Progress()); },
            [](Call& c) { DialogOf(c).SetProgress(int(c.ArgInt(0))); })
        .RegisterPropertyHelper(
            QStringLiteral("CANCEL"), [](Call& c) { c.SetResult(DialogOf(c).Cancel()); },
            [](Call& c) { DialogOf(c).SetCancel(c.ArgBool(0)); });
    x.RegisterFunction(QStringLiteral("CreateDevezDialog"), [](Call& c) {
        auto* dialog = new TScriptDevezDialog(CreateDevezDialog());
        // The script frees it (or it goes with the executor).
        c.Exec().AdoptObject(dialog);
        c.SetResultObject(dialog);
    });
}

// ---- page store --------------------------------------------------------------------------

// The canvas a TCanvas member works on: the page store's current one for
// PRINTER.Canvas, else the canvas object itself.
TCanvas& CanvasOf(Call& c)
{
    if (auto* link = dynamic_cast<TScriptPrinterCanvas*>(c.Self()))
        return *link->Current();
    return SelfOf<TCanvas>(c);
}

int I(const Call& c, int index)
{
    return int(c.ArgInt(index));
}

// The FONT, PEN or BRUSH property of a canvas: for PRINTER.Canvas the
// stand-in's object, which passes changes on to the current canvas.
template <typename T>
void BindCanvasTool(TScriptRuntimeClass& canvas, const QString& name, T* (TScriptPrinterCanvas::*standIn)(),
                    T* (TCanvas::*own)() const)
{
    const auto target = [standIn, own](Call& c) -> T* {
        if (auto* link = dynamic_cast<TScriptPrinterCanvas*>(c.Self()))
            return (link->*standIn)();
        return (CanvasOf(c).*own)();
    };
    canvas.RegisterPropertyHelper(
        name, [target](Call& c) { c.SetResultObject(target(c)); },
        [target](Call& c) { target(c)->Assign(ArgAs<T>(c, 0)); });
}

// TCanvas members of the standard library that its host binds: here the
// page store, whose canvas scripts draw on.
void BindCanvas(TScriptExec& x)
{
    TScriptRuntimeClass& canvas = x.RegisterClass(QStringLiteral("TCanvas"));
    canvas.RegisterMethod(QStringLiteral("TEXTOUT"),
                          [](Call& c) { CanvasOf(c).TextOut(I(c, 0), I(c, 1), c.ArgString(2)); });
    canvas.RegisterMethod(QStringLiteral("MOVETO"), [](Call& c) { CanvasOf(c).MoveTo(I(c, 0), I(c, 1)); });
    canvas.RegisterMethod(QStringLiteral("LINETO"), [](Call& c) { CanvasOf(c).LineTo(I(c, 0), I(c, 1)); });
    canvas.RegisterMethod(QStringLiteral("RECTANGLE"),
                          [](Call& c) { CanvasOf(c).Rectangle(I(c, 0), I(c, 1), I(c, 2), I(c, 3)); });
    canvas.RegisterMethod(QStringLiteral("ELLIPSE"),
                          [](Call& c) { CanvasOf(c).Ellipse(I(c, 0), I(c, 1), I(c, 2), I(c, 3)); });
    canvas.RegisterMethod(QStringLiteral("ROUNDRECT"), [](Call& c) {
        CanvasOf(c).RoundRect(I(c, 0), I(c, 1), I(c, 2), I(c, 3), I(c, 4), I(c, 5));
    });
    canvas.RegisterMethod(QStringLiteral("TEXTWIDTH"),
                          [](Call& c) { c.SetResult(CanvasOf(c).TextWidth(c.ArgString(0))); });
    canvas.RegisterMethod(QStringLiteral("TEXTHEIGHT"),
                          [](Call& c) { c.SetResult(CanvasOf(c).TextHeight(c.ArgString(0))); });
    BindCanvasTool(canvas, QStringLiteral("FONT"), &TScriptPrinterCanvas::Font, &TCanvas::Font);
    BindCanvasTool(canvas, QStringLiteral("PEN"), &TScriptPrinterCanvas::Pen, &TCanvas::Pen);
    BindCanvasTool(canvas, QStringLiteral("BRUSH"), &TScriptPrinterCanvas::Brush, &TCanvas::Brush);
}

// The swap file is a file the run writes where the report says: a folder a
// script names passes the gate as the script's own writes do. Empty keeps
// the temporary folder.
void CheckSwapFolder(const QString& swapPath)
{
    if (swapPath.isEmpty())
        return;
    const QString folder = TvxSwapFile::FolderOf(swapPath);
    const QString swapFile = QDir(folder).filePath(QStringLiteral("vxP0.tmp"));
    if (const QString why = writegate::WriteRefusal(swapFile, TWriteKind::Script); !why.isEmpty())
        throw EWriteRefused(QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(folder), why));
}

void BindPrinter(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxPrinter"))
        .RegisterMethod(QStringLiteral("NEWPAGE"), [](Call& c) { SelfOf<TvxPrinter>(c).NewPage(); })
        .RegisterMethod(QStringLiteral("MMTOPIXH"),
                        [](Call& c) { c.SetResult(SelfOf<TvxPrinter>(c).MMToPixH(I(c, 0))); })
        .RegisterMethod(QStringLiteral("MMTOPIXV"),
                        [](Call& c) { c.SetResult(SelfOf<TvxPrinter>(c).MMToPixV(I(c, 0))); })
        .RegisterPropertyHelper(
            QStringLiteral("CANVAS"),
            [](Call& c) {
                TvxPrinter& printer = SelfOf<TvxPrinter>(c);
                printer.Canvas();   // raises while no document is open
                c.SetResultObject(TScriptPrinterCanvas::For(&printer));
            },
            nullptr)
        .RegisterPropertyHelper(
            QStringLiteral("CANVASINDEX"), [](Call& c) { c.SetResult(SelfOf<TvxPrinter>(c).CanvasIndex()); },
            [](Call& c) { SelfOf<TvxPrinter>(c).SetCanvasIndex(I(c, 0)); })
        .RegisterPropertyHelper(
            QStringLiteral("SWAPPATH"), [](Call& c) { c.SetResult(SelfOf<TvxPrinter>(c).SwapPath()); },
            [](Call& c) {
                const QString swapPath = c.ArgString(0);
                CheckSwapFolder(swapPath);
                SelfOf<TvxPrinter>(c).SetSwapPath(swapPath);
            });
    BindCanvas(x);
}

// ---- variables, datasets, page -----------------------------------------------------------

void BindVariable(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrVariable"))
        .RegisterPropertyHelper(
            QStringLiteral("VALUE"), [](Call& c) { c.SetResult(SelfOf<TvxrVariable>(c).GetValue()); },
            [](Call& c) { SelfOf<TvxrVariable>(c).SetValue(c.Arg(0)); });
}

// The editing and searching members, bound for both dataset classes.
void BindDatasetEditing(TScriptRuntimeClass& k)
{
    k.RegisterMethod(QStringLiteral("INSERT"), [](Call& c) { SelfOf<TvxrDataset>(c).Insert(); })
        .RegisterMethod(QStringLiteral("EDIT"), [](Call& c) { SelfOf<TvxrDataset>(c).Edit(); })
        .RegisterMethod(QStringLiteral("DELETE"), [](Call& c) { SelfOf<TvxrDataset>(c).Delete(); })
        .RegisterMethod(QStringLiteral("POST"), [](Call& c) { SelfOf<TvxrDataset>(c).Post(); })
        .RegisterMethod(QStringLiteral("CANCEL"), [](Call& c) { SelfOf<TvxrDataset>(c).Cancel(); })
        .RegisterMethod(QStringLiteral("SETVALUE"),
                        [](Call& c) { SelfOf<TvxrDataset>(c).SetValue(c.ArgString(0), c.Arg(1)); })
        .RegisterMethod(QStringLiteral("SETFILTER"), [](Call& c) { SelfOf<TvxrDataset>(c).SetFilter(c.ArgString(0)); })
        .RegisterMethod(QStringLiteral("SORT"), [](Call& c) { SelfOf<TvxrDataset>(c).Sort(c.ArgString(0)); })
        .RegisterMethod(QStringLiteral("LOCATE"), [](Call& c) {
            c.SetResult(SelfOf<TvxrDataset>(c).Locate(c.ArgString(0), c.ArgArray(1)));
        });
}

void BindDatasets(TScriptExec& x)
{
    TScriptRuntimeClass& dataset = x.RegisterClass(QStringLiteral("TvxrDataset"));
    dataset.RegisterMethod(QStringLiteral("FIRST"), [](Call& c) { SelfOf<TvxrDataset>(c).First(); })
        .RegisterMethod(QStringLiteral("LAST"), [](Call& c) { SelfOf<TvxrDataset>(c).Last(); })
        .RegisterMethod(QStringLiteral("NEXT"), [](Call& c) { SelfOf<TvxrDataset>(c).Next(); })
        .RegisterMethod(QStringLiteral("PRIOR"), [](Call& c) { SelfOf<TvxrDataset>(c).Prior(); })
        .RegisterMethod(QStringLiteral("EOF"), [](Call& c) { c.SetResult(SelfOf<TvxrDataset>(c).Eof()); })
        .RegisterMethod(QStringLiteral("BOF"), [](Call& c) { c.SetResult(SelfOf<TvxrDataset>(c).Bof()); })
        .RegisterMethod(QStringLiteral("NULLVALUE"),
                        [](Call& c) { c.SetResult(SelfOf<TvxrDataset>(c).NullValue(c.ArgString(0))); })
        .RegisterMethod(QStringLiteral("VALUE"),
                        [](Call& c) { c.SetResult(SelfOf<TvxrDataset>(c).Value(c.ArgString(0))); })
        .RegisterMethod(QStringLiteral("DISPLAYTEXT"), [](Call& c) {
            c.SetResult(SelfOf<TvxrDataset>(c).DisplayText(c.ArgString(0), c.ArgString(1)));
        });
    BindDatasetEditing(dataset);
    BindDatasetEditing(x.RegisterClass(QStringLiteral("TvxrMemDataset")));
}

void BindPage(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrPage"))
        .RegisterMethod(QStringLiteral("NEWPAGE"), [](Call& c) { SelfOf<TvxrPage>(c).NewPage(); })
        .RegisterMethod(QStringLiteral("CALCSIDEPAGEANDMMLEFT"),
                        [](Call& c) {
                            int mmLeft = I(c, 0);
                            int sidePage = I(c, 1);
                            SelfOf<TvxrPage>(c).CalcSidePageAndMMLeft(mmLeft, sidePage);
                            c.SetArg(0, mmLeft);
                            c.SetArg(1, sidePage);
                        })
        .RegisterMethod(QStringLiteral("SENDER"), [](Call& c) { c.SetResultObject(SelfOf<TvxrPage>(c).Sender()); })
        .RegisterMethod(QStringLiteral("CALCULATEEXPRESSION"),
                        [](Call& c) { c.SetResult(SelfOf<TvxrPage>(c).CalculateExpression(c.ArgString(0))); })
        .RegisterMethod(QStringLiteral("PAGENUMBER"), [](Call& c) { c.SetResult(SelfOf<TvxrPage>(c).PageNumber()); })
        .RegisterPropertyHelper(
            QStringLiteral("YPOS"), [](Call& c) { c.SetResult(SelfOf<TvxrPage>(c).YPos()); },
            [](Call& c) { SelfOf<TvxrPage>(c).SetYPos(I(c, 0)); })
        .RegisterPropertyHelper(
            QStringLiteral("TONEWPAGE"), [](Call& c) { c.SetResult(SelfOf<TvxrPage>(c).ToNewPage()); }, nullptr);
}

// ---- XML ---------------------------------------------------------------------------------

// Nodes belong to their document, which the script may have freed or
// reloaded: a node that no longer exists raises instead of being touched.
TXmlNode& NodeOf(Call& c)
{
    if (!TXmlNode::IsLive(c.Self()))
        throw EInvalidPointer(QStringLiteral("Access violation: the XML node no longer exists"));
    return *static_cast<TXmlNode*>(c.Self());
}

} // namespace

void DeclareControlScriptClasses(TScriptCompiler& compiler)
{
    compiler.AddClass(QStringLiteral("TComponent"), QStringLiteral("TControl"));
    compiler.AddClass(QStringLiteral("TControl"), QStringLiteral("TWinControl"));
    compiler.AddClass(QStringLiteral("TWinControl"), QStringLiteral("TForm"));
}

void DeclareXmlScriptClasses(TScriptCompiler& compiler)
{
    if (TScriptClass* node = compiler.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TXMLNODE"))) {
        node->AddProperty(QStringLiteral("Name"), QStringLiteral("String"));
        node->AddProperty(QStringLiteral("Value"), QStringLiteral("String"));
        node->AddProperty(QStringLiteral("NodeCount"), QStringLiteral("Integer"), true);
        node->AddProperty(QStringLiteral("Nodes"), QStringLiteral("TXmlNode Integer"), true);
        node->SetDefaultProperty(QStringLiteral("Nodes"));
        node->AddMethod(QStringLiteral("function FindNode(const NodeName: String): TXmlNode; virtual;"));
    }
    if (TScriptClass* document = compiler.AddClass(QStringLiteral("TComponent"), QStringLiteral("TNATIVEXML"))) {
        document->AddProperty(QStringLiteral("Root"), QStringLiteral("TXmlNode"));
        document->AddProperty(QStringLiteral("PreserveWhiteSpace"), QStringLiteral("Boolean"));
        document->AddMethod(QStringLiteral("procedure LoadFromFile(const AFileName: string); virtual;"));
    }
}

void BindXmlScriptClasses(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TXmlNode"))
        .RegisterPropertyHelper(
            QStringLiteral("NAME"), [](Call& c) { c.SetResult(NodeOf(c).Name()); },
            [](Call& c) { NodeOf(c).SetName(c.ArgString(0)); })
        .RegisterPropertyHelper(
            QStringLiteral("VALUE"), [](Call& c) { c.SetResult(NodeOf(c).Value()); },
            [](Call& c) { NodeOf(c).SetValue(c.ArgString(0)); })
        .RegisterPropertyHelper(
            QStringLiteral("NODECOUNT"), [](Call& c) { c.SetResult(NodeOf(c).NodeCount()); }, nullptr)
        .RegisterPropertyHelper(
            QStringLiteral("NODES"), [](Call& c) { c.SetResultObject(NodeOf(c).Nodes(I(c, 0))); }, nullptr)
        .RegisterMethod(QStringLiteral("FINDNODE"),
                        [](Call& c) { c.SetResultObject(NodeOf(c).FindNode(c.ArgString(0))); });
    x.RegisterClass(QStringLiteral("TNativeXml"))
        .RegisterPropertyHelper(
            QStringLiteral("ROOT"), [](Call& c) { c.SetResultObject(SelfOf<TNativeXml>(c).Root()); },
            // The root belongs to the document; a script cannot replace it.
            [](Call&) { throw EPropertyError(QStringLiteral("The root of an XML document cannot be replaced")); })
        .RegisterPropertyHelper(
            QStringLiteral("PRESERVEWHITESPACE"),
            [](Call& c) { c.SetResult(SelfOf<TNativeXml>(c).PreserveWhiteSpace()); },
            [](Call& c) { SelfOf<TNativeXml>(c).SetPreserveWhiteSpace(c.ArgBool(0)); })
        .RegisterMethod(QStringLiteral("LOADFROMFILE"),
                        [](Call& c) { SelfOf<TNativeXml>(c).LoadFromFile(c.ArgString(0)); });
}

void DeclareSharedScriptItems(TScriptCompiler* c, TStrings* t)
{
    if (c && !t) {
        // The import handler's own declarations, before every entry.
        DeclareControlScriptClasses(*c);
        DeclareXmlScriptClasses(*c);
    }

    // 1. Script functions and the progress dialog.
    for (int i = 0; i < kScriptFunctionCount; ++i)
        AddScriptFunction(c, QString::fromLatin1(kScriptFunctions[i]), t);
    TScriptClass* dialog = AddScriptClass(c, QStringLiteral("TForm"), QStringLiteral("TDevezDialog"), t);
    AddScriptProperties(dialog, t, {{"LabelCaption", "STRING"},
                                    {"Max", "LONGINT"},
                                    {"Progress", "LONGINT"},
                                    {"Cancel", "BOOLEAN"}});
    AddScriptFunction(c, QStringLiteral("function CreateDevezDialog: TDevezDialog;"), t);

    // 2. The page store.
    TScriptClass* printer = AddScriptClass(c, QStringLiteral("TComponent"), QStringLiteral("TvxPrinter"), t);
    AddScriptMethods(printer, t, {"procedure NewPage",
                                  "function MMToPixH(Value: Integer): Integer",
                                  "function MMToPixV(Value: Integer): Integer"});
    AddScriptProperties(printer, t, {{"Canvas", "TCANVAS", true},
                                     {"CanvasIndex", "INTEGER"},
                                     {"Font", "TFONT"},
                                     {"Pen", "TPEN"},
                                     {"Brush", "TBRUSH"},
                                     {"FontEscapement", "INTEGER"},
                                     {"FontWidth", "INTEGER"},
                                     {"SwapPages", "INTEGER"},
                                     {"SwapPath", "STRING"}});

    // 3. Types.
    AddScriptType(c, QStringLiteral("TShapeType"),
                  QStringLiteral("(ostRectangle, ostHorizLine, ostVertLine, ostEllipse, ostRoundRect)"), t);
    AddScriptType(c, QStringLiteral("TSysData"), QStringLiteral("(sdDate, sdTime, sdPageNumber)"), t);

    // 4. The printable base.
    TScriptClass* printable = AddScriptClass(c, QStringLiteral("TControl"), QStringLiteral("TvxrPrintable"), t);
    AddScriptProperties(printable, t, {{"MMLeft", "Integer"},
                                       {"MMTop", "Integer"},
                                       {"MMWidth", "Integer"},
                                       {"MMHeight", "Integer"},
                                       {"Enabled", "Boolean"}});

    // 5. Variables.
    TScriptClass* variable = AddScriptClass(c, QStringLiteral("TControl"), QStringLiteral("TvxrVariable"), t);
    AddScriptProperties(variable, t, {{"Value", "Variant"}, {"TAG", "Integer"}});

    // 6. Datasets.
    TScriptClass* dataset = AddScriptClass(c, QStringLiteral("TComponent"), QStringLiteral("TvxrDataset"), t);
    AddScriptMethods(dataset, t, {
             "procedure First",
             "procedure Last",
             "procedure Next",
             "procedure Prior",
             "procedure Insert",
             "procedure Edit",
             "procedure Delete",
             "procedure Post",
             "procedure Cancel",
             "procedure SetValue(const FieldName: String; Value: Variant);",
             "procedure SetFilter(const s: String);",
             "procedure Sort(const KeyFields: String);",
             "function Eof: Boolean",
             "function Bof: Boolean",
             "function NullValue(const Name: String): Boolean",
             "function Value(const Name: String): Variant",
             "function DisplayText(const Name, Mask: String): String",
             "function Locate(const KeyFields: String; KeyValues: array of Variant): Boolean;",
         });
    AddScriptClass(c, QStringLiteral("TvxrDataset"), QStringLiteral("TvxrMemDataset"), t);

    // 7. Fonts.
    TScriptClass* font = AddScriptClass(c, QStringLiteral("TGraphicsObject"), QStringLiteral("TvxrFont"), t);
    AddScriptProperties(font, t, {{"Color", "TColor"},
                                  {"Size", "Integer"},
                                  {"Name", "string"},
                                  {"Style", "TFontStyles"}});

    // 8. The page.
    TScriptClass* page = AddScriptClass(c, QStringLiteral("TControl"), QStringLiteral("TvxrPage"), t);
    AddScriptMethods(page, t, {"procedure NewPage",
                               kCalcSidePageAndMMLeftDeclaration,
                               "function Sender: TObject",
                               "function CalculateExpression(const expression: String): Variant",
                               "function PageNumber: Integer"});
    AddScriptProperties(page, t, {{"YPos", "Integer"},
                                  {"ToNewPage", "Boolean", true},
                                  {"background", "String"}});
}

void BindSharedScriptItems(TScriptExec& x)
{
    BindScriptFunctions(x);
    BindDevezDialog(x);
    BindPrinter(x);
    BindXmlScriptClasses(x);
    BindVariable(x);
    BindDatasets(x);
    x.RegisterClass(QStringLiteral("TvxrPrintable"));
    x.RegisterClass(QStringLiteral("TvxrFont"));
    BindPage(x);
}
