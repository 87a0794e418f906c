// The declarations and bindings of each report class, and the set-up that
// puts them into the report class registry.

#include "engine/scripting/BindingHelpers.h"
#include "engine/scripting/NativeXml.h"
#include "engine/scripting/ScriptBindings.h"
#include "engine/scripting/ScriptDeclare.h"
#include "engine/scripting/ScriptObjects.h"

#include "engine/objects/Memo.h"
#include "engine/objects/Rich.h"
#include "engine/objects/Graph.h"
#include "engine/objects/TextObjects.h"
#include "engine/report/Band.h"
#include "engine/report/Page.h"
#include "platform/classes/Strings.h"

#include <QMutex>
#include <QMutexLocker>

using namespace lm::scripting;

namespace {

using Call = TScriptCall;

// ---- compile time ------------------------------------------------------------------------

void DeclareBand(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TControl"), QStringLiteral("TVXRBAND"), t);
    AddScriptProperties(k, t, {{"MMHeight", "Integer"},
                               {"MMAdvanceHeight", "Integer"},
                               {"Enabled", "Boolean"},
                               {"FirstLabel", "Integer"},
                               {"DetailNum", "Integer", true},
                               {"Brush", "TBrush"}});
}

void DeclareFrame(TScriptCompiler* c, TStrings* t)
{
    AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrFrame"), t);
}

void DeclareLabel(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrLabel"), t);
    AddScriptProperties(k, t, {{"Caption", "String"},
                               {"Font", "TvxrFont"},
                               {"Color", "TColor"},
                               {"Brush", "TBrush"},
                               {"Pen", "TPen"}});
}

void DeclareExprLabel(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrLabel"), QStringLiteral("TvxrExprLabel"), t);
    AddScriptProperties(k, t, {{"Caption", "String"},
                               {"Font", "TvxrFont"},
                               {"Expression", "String"},
                               {"ResetAfterPrint", "Boolean"}});
    AddScriptMethod(k, QStringLiteral("function Value: Variant"), t);
}

void DeclareSysLabel(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrLabel"), QStringLiteral("TVXRSYSLABEL"), t);
    AddScriptProperties(k, t, {{"MASK", "String"}, {"SYSDATA", "TSYSDATA"}});
}

void DeclareVarLabel(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrLabel"), QStringLiteral("TVXRVARLABEL"), t);
    AddScriptProperty(k, QStringLiteral("Variable"), QStringLiteral("String"), t);
}

void DeclareMemo(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrMemo"), t);
    AddScriptProperties(k, t, {{"Lines", "TStrings"},
                               {"Brush", "TBrush"},
                               {"Pen", "TPen"},
                               {"Alignment", "TAlignment"}});
    AddScriptMethod(k, QStringLiteral("function MMLineHeight: Integer;"), t);
}

void DeclareRich(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrRich"), t);
    AddScriptProperty(k, QStringLiteral("Lines"), QStringLiteral("TStrings"), t);
    AddScriptMethod(k, QStringLiteral("procedure LoadFromFile(const s: String)"), t);
}

void DeclareShape(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrShape"), t);
    AddScriptProperties(k, t, {{"Shape", "TShapeType"}, {"Brush", "TBrush"}, {"Pen", "TPen"}});
}

void DeclarePicture(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrPicture"), t);
    AddScriptProperty(k, QStringLiteral("FileName"), QStringLiteral("String"), t);
}

void DeclareDBText(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrLabel"), QStringLiteral("TVXRDBTEXT"), t);
    AddScriptProperties(k, t, {{"Mask", "String"}, {"Dataset", "String"}, {"DataField", "String"}});
}

// The data-field variants of memo, rich text and picture.
void DeclareDataFields(TScriptCompiler* c, TStrings* t, const QString& parent, const QString& name)
{
    TScriptClass* k = AddScriptClass(c, parent, name, t);
    AddScriptProperties(k, t, {{"Dataset", "String"}, {"DataField", "String"}});
}

void DeclareDBMemo(TScriptCompiler* c, TStrings* t)
{
    DeclareDataFields(c, t, QStringLiteral("TvxrMemo"), QStringLiteral("TvxrDBMemo"));
}

void DeclareDBRich(TScriptCompiler* c, TStrings* t)
{
    DeclareDataFields(c, t, QStringLiteral("TvxrRich"), QStringLiteral("TvxrDBRich"));
}

void DeclareDBPicture(TScriptCompiler* c, TStrings* t)
{
    DeclareDataFields(c, t, QStringLiteral("TvxrPicture"), QStringLiteral("TvxrDBPicture"));
}

void DeclareBarcode(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrBarcode"), t);
    AddScriptProperty(k, QStringLiteral("Code"), QStringLiteral("String"), t);
}

void DeclareGraph(TScriptCompiler* c, TStrings* t)
{
    TScriptClass* k = AddScriptClass(c, QStringLiteral("TvxrPrintable"), QStringLiteral("TvxrGraph"), t);
    AddScriptMethod(k,
                    QStringLiteral("procedure Add(Series: Integer; Value: Double; const ALabel: String; AColor: TColor)"),
                    t);
    AddScriptMethod(k,
                    QStringLiteral("procedure AddXY(Series: Integer; XValue, YValue: Double; const ALabel: String; "
                                   "AColor: TColor)"),
                    t);
}

// ---- run time ----------------------------------------------------------------------------

void BindBand(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrBand"))
        .RegisterPropertyHelper(
            QStringLiteral("MMADVANCEHEIGHT"), [](Call& c) { c.SetResult(SelfOf<TvxrCustomBand>(c).WorkHeight()); },
            [](Call& c) { SelfOf<TvxrCustomBand>(c).SetWorkHeight(int(c.ArgInt(0))); })
        .RegisterPropertyHelper(
            QStringLiteral("DETAILNUM"), [](Call& c) { c.SetResult(SelfOf<TvxrCustomBand>(c).DetailNumber()); },
            nullptr);
}

void BindLabel(TScriptExec& x)
{
    // Color is declared for scripts but not stored with the label: it is
    // the control's colour, reached here rather than through the stored
    // properties.
    x.RegisterClass(QStringLiteral("TvxrLabel"))
        .RegisterPropertyHelper(
            QStringLiteral("COLOR"), [](Call& c) { c.SetResult(int(SelfOf<TvxrLabel>(c).Color())); },
            [](Call& c) { SelfOf<TvxrLabel>(c).SetColor(TColor(c.ArgInt(0))); });
}

void BindExprLabel(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrExprLabel"))
        .RegisterMethod(QStringLiteral("VALUE"), [](Call& c) { c.SetResult(SelfOf<TvxrExprLabel>(c).Value()); });
}

void BindSysLabel(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrSysLabel"));
}

void BindVarLabel(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrVarLabel"));
}

void BindDBText(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrDBText"));
}

void BindMemo(TScriptExec& x)
{
    // A data memo is no TvxrMemo but scripts see it as one: the memo's
    // members serve both, Lines included (the data memo does not publish it).
    x.RegisterClass(QStringLiteral("TvxrMemo"))
        .RegisterMethod(QStringLiteral("MMLINEHEIGHT"),
                        [](Call& c) { c.SetResult(SelfOf<TvxrCustomMemo>(c).MMLineHeight()); })
        .RegisterPropertyHelper(
            QStringLiteral("LINES"), [](Call& c) { c.SetResultObject(SelfOf<TvxrCustomMemo>(c).Lines()); },
            [](Call& c) { SelfOf<TvxrCustomMemo>(c).SetLines(ArgAs<TStrings>(c, 0)); });
}

void BindRich(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrRich"))
        .RegisterMethod(QStringLiteral("LOADFROMFILE"),
                        [](Call& c) { SelfOf<TvxrRich>(c).LoadFromFile(c.ArgString(0)); });
}

void BindDBMemo(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrDBMemo"));
}

void BindDBRich(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrDBRich"));
}

// Pictures, shapes, barcodes and frames: their published properties are all
// that scripts reach.
void BindFrame(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrFrame"));
}

void BindShape(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrShape"));
}

void BindPicture(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrPicture"));
}

void BindDBPicture(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrDBPicture"));
}

void BindBarcode(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrBarcode"));
}

// Add (Series, Value, ALabel, AColor) and AddXY (Series, XValue, YValue, ALabel, AColor).
void BindGraph(TScriptExec& x)
{
    x.RegisterClass(QStringLiteral("TvxrGraph"))
        .RegisterMethod(QStringLiteral("ADD"),
                        [](Call& c) {
                            SelfOf<TvxrGraph>(c).Add(int(c.ArgInt(0)), c.ArgFloat(1), c.ArgString(2),
                                                     TColor(c.ArgInt(3)));
                        })
        .RegisterMethod(QStringLiteral("ADDXY"), [](Call& c) {
            SelfOf<TvxrGraph>(c).AddXY(int(c.ArgInt(0)), c.ArgFloat(1), c.ArgFloat(2), c.ArgString(3),
                                       TColor(c.ArgInt(4)));
        });
}

struct TScriptProcs
{
    const char* ClassName;
    TReportCompileProc Compile;
    // Classes whose objects are not built yet get theirs with them.
    TReportRunProc Run;
};

// In registry order.
const TScriptProcs kScriptProcs[] = {
    {"TvxrPage", &DeclareSharedScriptItems, &BindSharedScriptItems},
    {"TvxrBand", &DeclareBand, &BindBand},
    {"TvxrFrame", &DeclareFrame, &BindFrame},
    {"TvxrLabel", &DeclareLabel, &BindLabel},
    {"TvxrExprLabel", &DeclareExprLabel, &BindExprLabel},
    {"TvxrSysLabel", &DeclareSysLabel, &BindSysLabel},
    {"TvxrVarLabel", &DeclareVarLabel, &BindVarLabel},
    {"TvxrMemo", &DeclareMemo, &BindMemo},
    {"TvxrRich", &DeclareRich, &BindRich},
    {"TvxrShape", &DeclareShape, &BindShape},
    {"TvxrPicture", &DeclarePicture, &BindPicture},
    {"TvxrDBText", &DeclareDBText, &BindDBText},
    {"TvxrDBMemo", &DeclareDBMemo, &BindDBMemo},
    {"TvxrDBRich", &DeclareDBRich, &BindDBRich},
    {"TvxrDBPicture", &DeclareDBPicture, &BindDBPicture},
    {"TvxrBarcode", &DeclareBarcode, &BindBarcode},
    {"TvxrGraph", &DeclareGraph, &BindGraph},
};

const TScriptProcs* ProcsOf(const QString& className)
{
    for (const TScriptProcs& p : kScriptProcs)
        if (className.compare(QLatin1String(p.ClassName), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

TReportCompileProc ScriptCompileProcOf(const QString& className)
{
    const TScriptProcs* p = ProcsOf(className);
    return p ? p->Compile : nullptr;
}

TReportRunProc ScriptRunProcOf(const QString& className)
{
    const TScriptProcs* p = ProcsOf(className);
    return p ? p->Run : nullptr;
}

void InstallScriptBindings()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done)
        return;
    InitReportClasses();
    RegisterXmlClasses();
    RegisterClass(TScriptDevezDialog::StaticClassInfo());
    for (const TScriptProcs& p : kScriptProcs)
        SetReportClassScriptProcs(QLatin1String(p.ClassName), p.Compile, p.Run);
    done = true;
}
