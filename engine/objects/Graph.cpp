#include "engine/objects/Graph.h"

#include "engine/expressions/RPNExpr.h"
#include "engine/objects/ReportFont.h"
#include "engine/pages/Printer.h"
#include "engine/report/Page.h"
#include "engine/report/Report.h"
#include "engine/report/ReportError.h"
#include "engine/report/ReportExprEnvironment.h"
#include "platform/core/Exceptions.h"
#include "platform/script/ScriptEngine.h"

const EnumInfo& GraphTypeInfo()
{
    static const EnumInfo info(QStringLiteral("TGraphType"),
                               {QStringLiteral("gtLine"), QStringLiteral("gtBar"), QStringLiteral("gtHBar"),
                                QStringLiteral("gtArea"), QStringLiteral("gtPoint"), QStringLiteral("gtPie")});
    return info;
}

const EnumInfo& LegendInfo()
{
    static const EnumInfo info(QStringLiteral("TLegend"),
                               {QStringLiteral("lgNoLegend"), QStringLiteral("lgJustLabels"),
                                QStringLiteral("lgLabelsAndValues"), QStringLiteral("lgProcentsAndLabels")});
    return info;
}

namespace {

// Copies every published value (no nested objects) that both objects' classes have.
void CopyPublishedValues(const TObject& from, TObject& to)
{
    for (const PropInfo* source : from.ClassType().Properties()) {
        const PropInfo* target = to.ClassType().FindProperty(source->Name);
        if (target && target->Kind == source->Kind && source->Get && target->Set)
            target->Set(to, source->Get(from));
    }
}

} // namespace

// ---- TvxrAxe -------------------------------------------------------------------------

const ClassInfo& TvxrAxe::StaticClassInfo()
{
    using T = TvxrAxe;
    static const ClassInfo info = ClassBuilder<T, TPersistent>(QStringLiteral("TvxrAxe"))
                                      .String(QStringLiteral("Caption"), &T::Caption, &T::SetCaption)
                                      .String(QStringLiteral("DateTimeFormat"), &T::DateTimeFormat, &T::SetDateTimeFormat)
                                      .Boolean(QStringLiteral("IsDateTime"), &T::IsDateTime, &T::SetIsDateTime)
                                      .Boolean(QStringLiteral("Visible"), &T::Visible, &T::SetVisible, true)
                                      .Boolean(QStringLiteral("Labels"), &T::Labels, &T::SetLabels, true)
                                      .Integer(QStringLiteral("LabelsAngle"), &T::LabelsAngle, &T::SetLabelsAngle, 0)
                                      .Boolean(QStringLiteral("Automatic"), &T::Automatic, &T::SetAutomatic, true)
                                      .Float(QStringLiteral("Maximum"), &T::Maximum, &T::SetMaximum)
                                      .Float(QStringLiteral("Minimum"), &T::Minimum, &T::SetMinimum)
                                      .Float(QStringLiteral("Increment"), &T::Increment, &T::SetIncrement)
                                      .BuildAbstract();
    return info;
}

TvxrAxe::TvxrAxe(TvxrGraph* graph, TChartAxis* axis, bool isLeft) : FGraph(graph), FAxis(axis), FIsLeft(isLeft) {}

TPersistent* TvxrAxe::GetOwner() const
{
    return FGraph;
}

bool TvxrAxe::GraphReading() const
{
    return FGraph && FGraph->HasState(csReading);
}

void TvxrAxe::SetCaption(const QString& value)
{
    FCaption = value;
    FAxis->Title = value;
}

void TvxrAxe::SetDateTimeFormat(const QString& value)
{
    FDateTimeFormat = value;
    FAxis->DateTimeFormat = value;
}

void TvxrAxe::SetIsDateTime(bool value)
{
    FIsDateTime = value;
    ApplyDateTimeFlag();
}

void TvxrAxe::SetVisible(bool value)
{
    FVisible = value;
    FAxis->Visible = value;
}

void TvxrAxe::SetLabels(bool value)
{
    FLabels = value;
    FAxis->Labels = value;
}

void TvxrAxe::SetLabelsAngle(int value)
{
    FLabelsAngle = value;
    FAxis->LabelsAngle = value;
}

void TvxrAxe::SetAutomatic(bool value)
{
    if (FMaximum < FMinimum)
        return;
    FAutomatic = value;
    FAxis->Automatic = value;
}

void TvxrAxe::SetMaximum(double value)
{
    if (GraphReading()) {
        FAxis->Maximum = FMaximum = value;
        return;
    }
    if (FAxis->Automatic || value == FMaximum || value < FAxis->Minimum)
        return;
    FAxis->Maximum = value;
    FMaximum = FAxis->Maximum;
}

void TvxrAxe::SetMinimum(double value)
{
    if (GraphReading()) {
        FAxis->Minimum = FMinimum = value;
        return;
    }
    if (FAxis->Automatic || value == FMinimum || value > FAxis->Maximum)
        return;
    FAxis->Minimum = value;
    FMinimum = FAxis->Minimum;
}

void TvxrAxe::SetIncrement(double value)
{
    FIncrement = value;
    FAxis->Increment = value;
}

void TvxrAxe::ApplyDateTimeFlag()
{
    if (!FGraph)
        return;
    TChart* chart = FGraph->Chart();
    for (int i = 0; i < chart->SeriesCount(); ++i)
        (FIsLeft ? chart->Series(i)->YDateTime : chart->Series(i)->XDateTime) = FIsDateTime;
}

void TvxrAxe::Apply()
{
    FAxis->Title = FCaption;
    FAxis->DateTimeFormat = FDateTimeFormat;
    FAxis->Visible = FVisible;
    FAxis->Labels = FLabels;
    FAxis->LabelsAngle = FLabelsAngle;
    if (FMaximum > FMinimum) {
        FAxis->Maximum = FMaximum;
        FAxis->Minimum = FMinimum;
    }
    FAxis->Increment = FIncrement;
    FAxis->Automatic = FAutomatic;
    ApplyDateTimeFlag();
}

void TvxrAxe::Assign(const TPersistent* source)
{
    const auto* other = ObjectCast<TvxrAxe>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // A copy of settings, taken as they are (like a report being read).
    SetCaption(other->FCaption);
    SetDateTimeFormat(other->FDateTimeFormat);
    SetVisible(other->FVisible);
    SetLabels(other->FLabels);
    SetLabelsAngle(other->FLabelsAngle);
    SetIncrement(other->FIncrement);
    FAutomatic = other->FAutomatic;
    FMaximum = other->FMaximum;
    FMinimum = other->FMinimum;
    FAxis->Automatic = FAutomatic;
    FAxis->Maximum = FMaximum;
    FAxis->Minimum = FMinimum;
    SetIsDateTime(other->FIsDateTime);
}

// ---- series properties -----------------------------------------------------------------

const ClassInfo& TSerieProperties::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TSerieProperties, TPersistent>(QStringLiteral("TSerieProperties")).Build();
    return info;
}

void TSerieProperties::Assign(const TPersistent* source)
{
    if (!ObjectCast<TSerieProperties>(source)) {
        TPersistent::Assign(source);
        return;
    }
    CopyPublishedValues(*source, *this);
}

TPersistent* TSerieProperties::GetOwner() const
{
    return FSerie;
}

TvxrColoredSerie::TvxrColoredSerie(TvxrGraphSerie* serie)
    : TSerieProperties(serie), FColor(ChartPaletteColor(serie ? serie->Index() : 0))
{
}

void TvxrColoredSerie::ApplyTo(TChartSeries& series) const
{
    series.Color = FColor;
}

const ClassInfo& TvxrLineSerie::StaticClassInfo()
{
    using T = TvxrLineSerie;
    static const ClassInfo info = ClassBuilder<T, TSerieProperties>(QStringLiteral("TvxrLineSerie"))
                                      .Integer(QStringLiteral("Width"), &T::Width, &T::SetWidth)
                                      .Integer(QStringLiteral("Color"), &T::Color, &T::SetColor)
                                      .Type(QStringLiteral("TColor"))
                                      .Build();
    return info;
}

void TvxrLineSerie::ApplyTo(TChartSeries& series) const
{
    series.PenWidth = FWidth;
    TvxrColoredSerie::ApplyTo(series);
}

const ClassInfo& TvxrBarSerie::StaticClassInfo()
{
    using T = TvxrBarSerie;
    static const ClassInfo info = ClassBuilder<T, TSerieProperties>(QStringLiteral("TvxrBarSerie"))
                                      .Integer(QStringLiteral("Width"), &T::Width, &T::SetWidth)
                                      .Integer(QStringLiteral("Color"), &T::Color, &T::SetColor)
                                      .Type(QStringLiteral("TColor"))
                                      .Build();
    return info;
}

void TvxrBarSerie::ApplyTo(TChartSeries& series) const
{
    series.BarWidth = FWidth;
    TvxrColoredSerie::ApplyTo(series);
}

const ClassInfo& TvxrHBarSerie::StaticClassInfo()
{
    using T = TvxrHBarSerie;
    static const ClassInfo info = ClassBuilder<T, TSerieProperties>(QStringLiteral("TvxrHBarSerie"))
                                      .Integer(QStringLiteral("Height"), &T::Height, &T::SetHeight)
                                      .Integer(QStringLiteral("Color"), &T::Color, &T::SetColor)
                                      .Type(QStringLiteral("TColor"))
                                      .Build();
    return info;
}

void TvxrHBarSerie::ApplyTo(TChartSeries& series) const
{
    series.BarWidth = FHeight;
    TvxrColoredSerie::ApplyTo(series);
}

const ClassInfo& TvxrAreaSerie::StaticClassInfo()
{
    using T = TvxrAreaSerie;
    static const ClassInfo info = ClassBuilder<T, TSerieProperties>(QStringLiteral("TvxrAreaSerie"))
                                      .Integer(QStringLiteral("Color"), &T::Color, &T::SetColor)
                                      .Type(QStringLiteral("TColor"))
                                      .Build();
    return info;
}

const ClassInfo& TvxrPointsSerie::StaticClassInfo()
{
    using T = TvxrPointsSerie;
    static const ClassInfo info =
        ClassBuilder<T, TSerieProperties>(QStringLiteral("TvxrPointsSerie"))
            .Enumeration(QStringLiteral("PointerStyle"), &T::PointerStyle, &T::SetPointerStyle, SeriesPointerStyleInfo())
            .Integer(QStringLiteral("Size"), &T::Size, &T::SetSize, 10)
            .Build();
    return info;
}

void TvxrPointsSerie::ApplyTo(TChartSeries& series) const
{
    series.PointerSize = FSize;
    series.PointerStyle = FPointerStyle;
}

const ClassInfo& TvxrPieSerie::StaticClassInfo()
{
    using T = TvxrPieSerie;
    static const ClassInfo info = ClassBuilder<T, TSerieProperties>(QStringLiteral("TvxrPieSerie"))
                                      .Integer(QStringLiteral("Explode"), &T::Explode, &T::SetExplode)
                                      .Build();
    return info;
}

void TvxrPieSerie::ApplyTo(TChartSeries& series) const
{
    series.ExplodeBiggest = FExplode;
}

// ---- TvxrGraphSerie ----------------------------------------------------------------------

const ClassInfo& TvxrGraphSerie::StaticClassInfo()
{
    using T = TvxrGraphSerie;
    static const ClassInfo info =
        ClassBuilder<T, TCollectionItem>(QStringLiteral("TvxrGraphSerie"))
            .String(QStringLiteral("Name"), &T::Name, &T::SetName)
            .String(QStringLiteral("Values"), &T::Values, &T::SetValues)
            .String(QStringLiteral("Labels"), &T::Labels, &T::SetLabels)
            .Object(QStringLiteral("Properties"), &T::Properties, &T::SetProperties,
                    TSerieProperties::StaticClassInfo())
            .Build();
    return info;
}

namespace {

struct TSeriesKindOfType
{
    TChartSeriesKind Kind;
    TSerieProperties* (*MakeProperties)(TvxrGraphSerie*);
};

template <typename P>
TSerieProperties* MakeSerieProperties(TvxrGraphSerie* serie)
{
    return new P(serie);
}

// By graph type, in TGraphType order.
const TSeriesKindOfType kSeriesKinds[] = {
    {skLine, &MakeSerieProperties<TvxrLineSerie>},   {skBar, &MakeSerieProperties<TvxrBarSerie>},
    {skHorizBar, &MakeSerieProperties<TvxrHBarSerie>}, {skArea, &MakeSerieProperties<TvxrAreaSerie>},
    {skPoint, &MakeSerieProperties<TvxrPointsSerie>}, {skPie, &MakeSerieProperties<TvxrPieSerie>},
};

} // namespace

TvxrGraphSerie::TvxrGraphSerie(TCollection* collection)
    : TCollectionItem(collection), FValues(std::make_unique<TvxRPNExpr>()), FLabels(std::make_unique<TvxRPNExpr>())
{
    TvxrGraph* graph = Graph();
    const TSeriesKindOfType& kind = kSeriesKinds[graph ? graph->GraphType() : gtPie];
    FProperties.reset(kind.MakeProperties(this));
    if (graph)
        FChartSeries = graph->Chart()->AddSeries(kind.Kind);
}

TvxrGraphSerie::~TvxrGraphSerie()
{
    // The chart series goes with its report series, so the chart's series
    // keep matching the report series one for one.
    if (TvxrGraph* graph = Graph())
        graph->Chart()->RemoveSeries(FChartSeries);
}

TvxrGraph* TvxrGraphSerie::Graph() const
{
    const auto* series = dynamic_cast<const TvxrGraphSeries*>(Collection());
    return series ? series->Graph() : nullptr;
}

QString TvxrGraphSerie::DisplayName() const
{
    return FName.isEmpty() ? TCollectionItem::DisplayName() : FName;
}

QString TvxrGraphSerie::Values() const
{
    return FValues->Expression();
}

void TvxrGraphSerie::SetValues(const QString& value)
{
    FValues->SetExpression(value);
}

QString TvxrGraphSerie::Labels() const
{
    return FLabels->Expression();
}

void TvxrGraphSerie::SetLabels(const QString& value)
{
    FLabels->SetExpression(value);
}

void TvxrGraphSerie::SetProperties(TSerieProperties* value)
{
    FProperties->Assign(value);
}

void TvxrGraphSerie::Assign(const TPersistent* source)
{
    const auto* other = ObjectCast<TvxrGraphSerie>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    FName = other->FName;
    SetValues(other->Values());
    SetLabels(other->Labels());
    SetProperties(other->Properties());
}

// ---- TvxrGraphSeries ---------------------------------------------------------------------

const ClassInfo& TvxrGraphSeries::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TvxrGraphSeries, TCollection>(QStringLiteral("TvxrGraphSeries")).Build();
    return info;
}

TvxrGraphSeries::TvxrGraphSeries(TvxrGraph* graph)
    : TCollection(TvxrGraphSerie::StaticClassInfo(), graph), FGraph(graph)
{
    SetPropName(QStringLiteral("Series"));
}

void TvxrGraphSeries::Update(TCollectionItem* item)
{
    if (!item && FGraph)
        FGraph->OrderChartSeries();
}

// ---- TvxrGraph ---------------------------------------------------------------------------

const ClassInfo& TvxrGraph::StaticClassInfo()
{
    using T = TvxrGraph;
    static const ClassInfo info =
        ClassBuilder<T, TvxrPrintable>(QStringLiteral("TvxrGraph"))
            .Enumeration(QStringLiteral("GraphType"), &T::GraphType, &T::SetGraphType, GraphTypeInfo(), gtPie)
            .Enumeration(QStringLiteral("Legend"), &T::Legend, &T::SetLegend, LegendInfo(), lgLabelsAndValues)
            .Boolean(QStringLiteral("View3D"), &T::View3D, &T::SetView3D, false)
            .String(QStringLiteral("Title"), &T::Title, &T::SetTitle)
            .Boolean(QStringLiteral("ResetAfterPrint"), &T::ResetAfterPrint, &T::SetResetAfterPrint, false)
            .Object(QStringLiteral("BottomAxe"), &T::BottomAxe, &T::SetBottomAxe, TvxrAxe::StaticClassInfo())
            .Object(QStringLiteral("LeftAxe"), &T::LeftAxe, &T::SetLeftAxe, TvxrAxe::StaticClassInfo())
            .Object(QStringLiteral("Series"), &T::Series, &T::SetSeries, TvxrGraphSeries::StaticClassInfo())
            .Object(QStringLiteral("Font"), &TvxrPrintable::Font, &TvxrPrintable::SetFont, TvxrFont::StaticClassInfo())
            .SetOf(QStringLiteral("Frame"), &TvxrPrintable::Frame, &TvxrPrintable::SetFrame, FrameBorderSideInfo(),
                   QStringLiteral("TFrameBorder"), 0)
            .Integer(QStringLiteral("TabOrder"), &TvxrPrintable::TabOrder, &TvxrPrintable::SetTabOrder)
            .ScriptEvent(QStringLiteral("OnPrint"), &TvxrPrintable::OnPrint, &TvxrPrintable::SetOnPrint)
            .ScriptEvent(QStringLiteral("OnPrinted"), &TvxrPrintable::OnPrinted, &TvxrPrintable::SetOnPrinted)
            .Build();
    return info;
}

TvxrGraph::TvxrGraph(TComponent* owner)
    : TvxrPrintable(owner), FChart(std::make_unique<TChart>()),
      FLeftAxe(std::make_unique<TvxrAxe>(this, &FChart->LeftAxis, true)),
      FBottomAxe(std::make_unique<TvxrAxe>(this, &FChart->BottomAxis, false)),
      FSeries(std::make_unique<TvxrGraphSeries>(this))
{
}

TvxrGraph::~TvxrGraph()
{
    FSeries.reset();
}

void TvxrGraph::SetGraphType(TGraphType value)
{
    if (value == FGraphType)
        return;
    FGraphType = value;
    FSeries->Clear();
    FChart->RemoveAllSeries();
}

QString TvxrGraph::Title() const
{
    return FChart->Title.trimmed();
}

void TvxrGraph::SetTitle(const QString& value)
{
    if (value != Title())
        FChart->Title = value;
}

void TvxrGraph::OrderChartSeries()
{
    std::vector<TChartSeries*> order;
    for (int i = 0; i < FSeries->Count(); ++i)
        order.push_back(FSeries->Items(i)->ChartSeries());
    FChart->OrderSeries(order);
}

void TvxrGraph::ClearSeries()
{
    for (int i = 0; i < FChart->SeriesCount(); ++i)
        FChart->Series(i)->Clear();
}

void TvxrGraph::ApplySettings()
{
    FChart->View3D = FView3D;
    FLeftAxe->Apply();
    FBottomAxe->Apply();
    for (int i = 0; i < FSeries->Count(); ++i) {
        TvxrGraphSerie* serie = FSeries->Items(i);
        serie->Properties()->ApplyTo(*serie->ChartSeries());
        serie->ChartSeries()->Title = serie->Name();
    }
    FChart->Legend.Visible = FLegend != lgNoLegend;
    FChart->Legend.TextStyle = FLegend == lgJustLabels        ? ltsPlain
                             : FLegend == lgProcentsAndLabels ? ltsLeftPercent
                                                              : ltsLeftValue;
}

void TvxrGraph::Add(int seriesIndex, double value, const QString& label, TColor color)
{
    FChart->Series(seriesIndex)->Add(value, label, color);
}

void TvxrGraph::AddXY(int seriesIndex, double x, double y, const QString& label, TColor color)
{
    FChart->Series(seriesIndex)->AddXY(x, y, label, color);
}

// ---- the run -----------------------------------------------------------------------------

void TvxrGraph::Prepare()
{
    TvxrReport* report = Report();
    TvxrPage* page = GetPage();
    const auto compile = [report](TvxRPNExpr& expr) {
        if (report) {
            expr.SetEnvironment(report->ExprEnvironment());
            expr.SetOnGetVariable(report->VariableResolver());
        }
        expr.Compile();
    };
    for (int i = 0; i < FSeries->Count(); ++i) {
        TvxRPNExpr& values = *FSeries->Items(i)->ValuesExpr();
        if (values.Expression().isEmpty())
            continue;
        compile(values);
        for (int n = 0; n < values.NodeCount(); ++n) {
            const TRPNObject* node = values.Node(n);
            if (node->Kind() == TRPNNodeKind::DataField)
                page->RegisterDataPrintable(this, ExtractDatasetName(node->GetText()));
        }
    }
    for (int i = 0; i < FSeries->Count(); ++i) {
        TvxRPNExpr& labels = *FSeries->Items(i)->LabelsExpr();
        if (!labels.Expression().isEmpty())
            compile(labels);
    }
    ClearSeries();
}

void TvxrGraph::Accumulate()
{
    for (int i = 0; i < FSeries->Count(); ++i) {
        TvxrGraphSerie* serie = FSeries->Items(i);
        const Variant value = serie->ValuesExpr()->Evaluate();
        const Variant label =
            serie->Labels().isEmpty() ? Variant(QString()) : serie->LabelsExpr()->Evaluate();
        // A number for a label places the point at that X.
        if (label.isNumeric())
            serie->ChartSeries()->AddXY(label.toDouble(), value.toDouble(), QString());
        else
            serie->ChartSeries()->Add(value.toDouble(), label.toString());
    }
}

void TvxrGraph::TakeObjectFont(TFont& target, int pixelsPerInch) const
{
    target.SetPixelsPerInch(pixelsPerInch);
    target.SetName(Font()->Name());
    target.SetStyle(Font()->Style());
    target.SetSize(Font()->Size());
}

void TvxrGraph::Print(int offsetX, int offsetY)
{
    TvxrPage* page = GetPage();
    TvxPrinter* printer = page->Printer();
    TRect r;
    r.Left = printer->MMToPixH(CalcSidePageLeft(offsetX));
    r.Top = printer->MMToPixV(page->YPos() + offsetY + MMTop());
    r.Right = r.Left + printer->MMToPixH(MMWidth());
    r.Bottom = r.Top + printer->MMToPixV(MMHeight());

    FChart->Width = r.Width();
    FChart->Height = r.Height();
    const int ppi = printer->ReferenceDpiY();
    TakeObjectFont(FChart->TitleFont, ppi);
    TakeObjectFont(FChart->Legend.Font, ppi);
    for (TChartAxis* axis : {&FChart->LeftAxis, &FChart->BottomAxis}) {
        TakeObjectFont(axis->LabelsFont, ppi);
        TakeObjectFont(axis->TitleFont, ppi);
    }
    for (int i = 0; i < FChart->SeriesCount(); ++i)
        TakeObjectFont(FChart->Series(i)->MarksFont, ppi);

    ApplySettings();
    FChart->Draw(printer->Canvas(), r);
    DrawFrame(r);
    if (FResetAfterPrint)
        ClearSeries();
}

// ---- script ------------------------------------------------------------------------------

void TvxrGraph::DeclareScriptVariable(TScriptEngine* script)
{
    if (script)
        script->AddRegisteredVariable(Name(), ClassName());
}

void TvxrGraph::BindScriptVariable(TScriptEngine* script)
{
    if (script)
        script->SetVarToInstance(Name(), this);
}

void RegisterGraphClasses()
{
    for (const EnumInfo* e : {&GraphTypeInfo(), &LegendInfo(), &SeriesPointerStyleInfo()})
        RegisterEnumType(*e);
    for (const ClassInfo* c :
         {&TvxrAxe::StaticClassInfo(), &TvxrGraphSerie::StaticClassInfo(), &TvxrGraphSeries::StaticClassInfo(),
          &TSerieProperties::StaticClassInfo(), &TvxrLineSerie::StaticClassInfo(), &TvxrBarSerie::StaticClassInfo(),
          &TvxrHBarSerie::StaticClassInfo(), &TvxrAreaSerie::StaticClassInfo(), &TvxrPointsSerie::StaticClassInfo(),
          &TvxrPieSerie::StaticClassInfo()})
        RegisterClass(*c);
}
