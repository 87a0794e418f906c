#pragma once
// TvxrGraph: a chart whose series collect one point per record. Every series
// has a value expression and an optional label expression, evaluated for each
// record of the bands that iterate the datasets the value expression reads.
// The object keeps a hidden TChart with one chart series per report series,
// hands its settings (axes, legend, series colours and widths, fonts) to the
// chart before drawing, and lets the chart draw into its rectangle.

#include "engine/objects/Chart.h"
#include "engine/objects/Printable.h"
#include "platform/classes/Collection.h"

#include <memory>

class TvxRPNExpr;
class TvxrGraph;
class TvxrGraphSerie;

enum TGraphType { gtLine, gtBar, gtHBar, gtArea, gtPoint, gtPie };
enum TLegend { lgNoLegend, lgJustLabels, lgLabelsAndValues, lgProcentsAndLabels };
const EnumInfo& GraphTypeInfo();
const EnumInfo& LegendInfo();

// The settings of one axis, kept beside the chart axis they control.
class TvxrAxe : public TPersistent
{
    LM_CLASS(TvxrAxe)
public:
    TvxrAxe(TvxrGraph* graph, TChartAxis* axis, bool isLeft);

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    const QString& DateTimeFormat() const { return FDateTimeFormat; }
    void SetDateTimeFormat(const QString& value);
    bool IsDateTime() const { return FIsDateTime; }
    void SetIsDateTime(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Labels() const { return FLabels; }
    void SetLabels(bool value);
    int LabelsAngle() const { return FLabelsAngle; }
    void SetLabelsAngle(int value);
    // Changes only while Maximum >= Minimum.
    bool Automatic() const { return FAutomatic; }
    void SetAutomatic(bool value);
    // Ignored while the axis is automatic, when unchanged, or below the axis
    // minimum; otherwise the axis takes it. (While a report is read the stored
    // value is taken as it is: the other limit may not be read yet.)
    double Maximum() const { return FMaximum; }
    void SetMaximum(double value);
    // Likewise; ignored above the axis maximum.
    double Minimum() const { return FMinimum; }
    void SetMinimum(double value);
    double Increment() const { return FIncrement; }
    void SetIncrement(double value);

    bool IsLeft() const { return FIsLeft; }
    TChartAxis* ChartAxis() const { return FAxis; }
    // Hands every setting to the chart axis and the date flag to the series' values.
    void Apply();

    void Assign(const TPersistent* source) override;
    TPersistent* GetOwner() const override;

private:
    TvxrGraph* FGraph;
    TChartAxis* FAxis;
    bool FIsLeft;
    QString FCaption;
    QString FDateTimeFormat;
    bool FIsDateTime = false;
    bool FVisible = true;
    bool FLabels = true;
    int FLabelsAngle = 0;
    bool FAutomatic = true;
    double FMaximum = 0;
    double FMinimum = 0;
    double FIncrement = 0;

    bool GraphReading() const;
    void ApplyDateTimeFlag();
};

// The series settings of one chart kind; the graph type decides the class.
class TSerieProperties : public TPersistent
{
    LM_CLASS(TSerieProperties)
public:
    explicit TSerieProperties(TvxrGraphSerie* serie = nullptr) : FSerie(serie) {}

    TvxrGraphSerie* Serie() const { return FSerie; }
    // Hands the settings to the chart series.
    virtual void ApplyTo(TChartSeries& series) const {}

    // Copies the published values both classes have.
    void Assign(const TPersistent* source) override;
    TPersistent* GetOwner() const override;

private:
    TvxrGraphSerie* FSerie;
};

// The colour shared by line, bar and area series (each class publishes it).
class TvxrColoredSerie : public TSerieProperties
{
public:
    explicit TvxrColoredSerie(TvxrGraphSerie* serie = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }
    void ApplyTo(TChartSeries& series) const override;

private:
    TColor FColor;
};

class TvxrLineSerie : public TvxrColoredSerie
{
    LM_CLASS(TvxrLineSerie)
public:
    using TvxrColoredSerie::TvxrColoredSerie;
    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }
    void ApplyTo(TChartSeries& series) const override;

private:
    int FWidth = 0;
};

class TvxrBarSerie : public TvxrColoredSerie
{
    LM_CLASS(TvxrBarSerie)
public:
    using TvxrColoredSerie::TvxrColoredSerie;
    int Width() const { return FWidth; }
    void SetWidth(int value) { FWidth = value; }
    void ApplyTo(TChartSeries& series) const override;

private:
    int FWidth = 0;
};

class TvxrHBarSerie : public TvxrColoredSerie
{
    LM_CLASS(TvxrHBarSerie)
public:
    using TvxrColoredSerie::TvxrColoredSerie;
    int Height() const { return FHeight; }
    void SetHeight(int value) { FHeight = value; }
    void ApplyTo(TChartSeries& series) const override;

private:
    int FHeight = 0;
};

class TvxrAreaSerie : public TvxrColoredSerie
{
    LM_CLASS(TvxrAreaSerie)
public:
    using TvxrColoredSerie::TvxrColoredSerie;
};

class TvxrPointsSerie : public TSerieProperties
{
    LM_CLASS(TvxrPointsSerie)
public:
    using TSerieProperties::TSerieProperties;
    TSeriesPointerStyle PointerStyle() const { return FPointerStyle; }
    void SetPointerStyle(TSeriesPointerStyle value) { FPointerStyle = value; }
    int Size() const { return FSize; }
    void SetSize(int value) { FSize = value; }
    void ApplyTo(TChartSeries& series) const override;

private:
    TSeriesPointerStyle FPointerStyle = psRectangle;
    int FSize = 10;
};

class TvxrPieSerie : public TSerieProperties
{
    LM_CLASS(TvxrPieSerie)
public:
    using TSerieProperties::TSerieProperties;
    int Explode() const { return FExplode; }
    void SetExplode(int value) { FExplode = value; }
    void ApplyTo(TChartSeries& series) const override;

private:
    int FExplode = 0;
};

class TvxrGraphSerie : public TCollectionItem
{
    LM_CLASS(TvxrGraphSerie)
public:
    explicit TvxrGraphSerie(TCollection* collection = nullptr);
    ~TvxrGraphSerie() override;

    // Reads as the display name while empty.
    QString Name() const { return DisplayName(); }
    void SetName(const QString& value) { FName = value; }
    QString Values() const;
    void SetValues(const QString& value);
    QString Labels() const;
    void SetLabels(const QString& value);
    TSerieProperties* Properties() const { return FProperties.get(); }
    void SetProperties(TSerieProperties* value);

    QString DisplayName() const override;
    TvxrGraph* Graph() const;
    // The chart series this series fills (removed from the chart with the series).
    TChartSeries* ChartSeries() const { return FChartSeries; }
    TvxRPNExpr* ValuesExpr() const { return FValues.get(); }
    TvxRPNExpr* LabelsExpr() const { return FLabels.get(); }

    void Assign(const TPersistent* source) override;

private:
    QString FName;
    std::unique_ptr<TvxRPNExpr> FValues;
    std::unique_ptr<TvxRPNExpr> FLabels;
    std::unique_ptr<TSerieProperties> FProperties;
    TChartSeries* FChartSeries = nullptr;
};

class TvxrGraphSeries : public TCollection
{
    LM_CLASS(TvxrGraphSeries)
public:
    explicit TvxrGraphSeries(TvxrGraph* graph = nullptr);

    TvxrGraph* Graph() const { return FGraph; }
    TvxrGraphSerie* Add() { return static_cast<TvxrGraphSerie*>(TCollection::Add()); }
    TvxrGraphSerie* Items(int index) const { return CollectionItem<TvxrGraphSerie>(*this, index); }

protected:
    void Update(TCollectionItem* item) override;

private:
    TvxrGraph* FGraph;
};

class TvxrGraph : public TvxrPrintable
{
    LM_CLASS(TvxrGraph)
public:
    explicit TvxrGraph(TComponent* owner);
    ~TvxrGraph() override;

    // Changing the type removes every series.
    TGraphType GraphType() const { return FGraphType; }
    void SetGraphType(TGraphType value);
    TLegend Legend() const { return FLegend; }
    void SetLegend(TLegend value) { FLegend = value; }
    bool View3D() const { return FView3D; }
    void SetView3D(bool value) { FView3D = value; }
    // The chart title's text, trimmed.
    QString Title() const;
    void SetTitle(const QString& value);
    // Clears the series' points after each print; otherwise they grow over the whole run.
    bool ResetAfterPrint() const { return FResetAfterPrint; }
    void SetResetAfterPrint(bool value) { FResetAfterPrint = value; }
    TvxrAxe* BottomAxe() const { return FBottomAxe.get(); }
    void SetBottomAxe(TvxrAxe* value) { FBottomAxe->Assign(value); }
    TvxrAxe* LeftAxe() const { return FLeftAxe.get(); }
    void SetLeftAxe(TvxrAxe* value) { FLeftAxe->Assign(value); }
    TvxrGraphSeries* Series() const { return FSeries.get(); }
    void SetSeries(TvxrGraphSeries* value) { FSeries->Assign(value); }

    TChart* Chart() const { return FChart.get(); }
    // Empties the points of every chart series.
    void ClearSeries();
    // Hands view, axes, series settings and legend to the chart.
    void ApplySettings();
    // Script methods: a point for the chart series with that index.
    void Add(int seriesIndex, double value, const QString& label, TColor color);
    void AddXY(int seriesIndex, double x, double y, const QString& label, TColor color);

    void Prepare() override;
    void Accumulate() override;
    void Print(int offsetX, int offsetY) override;
    void DeclareScriptVariable(TScriptEngine* script) override;
    void BindScriptVariable(TScriptEngine* script) override;

    // The chart series of each report series, in the series' order.
    void OrderChartSeries();

private:
    // Declared first, so it goes last: the series and axes refer to it.
    std::unique_ptr<TChart> FChart;
    std::unique_ptr<TvxrAxe> FLeftAxe;
    std::unique_ptr<TvxrAxe> FBottomAxe;
    std::unique_ptr<TvxrGraphSeries> FSeries;
    TGraphType FGraphType = gtPie;
    TLegend FLegend = lgLabelsAndValues;
    bool FView3D = false;
    bool FResetAfterPrint = false;

    void TakeObjectFont(TFont& target, int pixelsPerInch) const;
};

void RegisterGraphClasses();
