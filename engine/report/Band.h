#pragma once
// Bands: horizontal sections stacked from the top of a report page. A band
// holds either printable objects or child bands and iterates once, over the
// records of a report dataset, over the records of one group, or over
// groups. TvxrCustomBand keeps the layout and the engine's shared steps;
// TvxrBand (the class reports use) adds the group expression and the
// print passes of every band type.

#include "engine/report/ReportTypes.h"
#include "platform/classes/Controls.h"

#include <memory>
#include <vector>

class TvxrPage;
class TvxrReport;
class TvxrPrintable;
class TvxRPNExpr;
class TScriptEngine;
class TBrush;
class TPen;

class TvxrCustomBand : public TWinControl
{
    LM_CLASS(TvxrCustomBand)
public:
    explicit TvxrCustomBand(TComponent* owner);
    ~TvxrCustomBand() override;

    // ---- published ----
    // Height in 0.1 mm; also sets the design Height in screen pixels.
    int MMHeight() const { return FMMHeight; }
    void SetMMHeight(int value);
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* value);
    TPen* Pen() const { return FPen.get(); }
    void SetPen(TPen* value);
    TSortOrder Sort() const { return FSort; }
    void SetSort(TSortOrder value) { FSort = value; }
    TBandType BandType() const { return FBandType; }
    void SetBandType(TBandType value) { FBandType = value; }
    bool ZeroHeight() const { return FZeroHeight; }
    void SetZeroHeight(bool value) { FZeroHeight = value; }
    // Records side by side; 0 and values beyond a word are ignored.
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    TFrameBorder Frame() const { return FFrame; }
    void SetFrame(TFrameBorder value)
    {
        FFrame = value;
        Invalidate();
    }
    bool PrintOnEveryPage() const { return FPrintOnEveryPage; }
    void SetPrintOnEveryPage(bool value) { FPrintOnEveryPage = value; }
    bool AlignToBottom() const { return FAlignToBottom; }
    void SetAlignToBottom(bool value) { FAlignToBottom = value; }
    const QString& Dataset() const { return FDataset; }
    void SetDataset(const QString& value) { FDataset = value; }
    bool BreakPage() const { return FBreakPage; }
    void SetBreakPage(bool value) { FBreakPage = value; }
    // 1-based position of the first label on a sheet of labels.
    int FirstLabel() const { return FFirstLabel; }
    void SetFirstLabel(int value) { FFirstLabel = value; }
    bool FirstLabelQuestion() const { return FFirstLabelQuestion; }
    void SetFirstLabelQuestion(bool value) { FFirstLabelQuestion = value; }
    // Design only: the band is shown 40 pixels high.
    bool Collapsed() const { return FCollapsed; }
    void SetCollapsed(bool value);
    const QString& OnBeforePrint() const { return FOnBeforePrint; }
    void SetOnBeforePrint(const QString& value) { FOnBeforePrint = value; }
    const QString& OnPrint() const { return FOnPrint; }
    void SetOnPrint(const QString& value) { FOnPrint = value; }
    const QString& OnPrinted() const { return FOnPrinted; }
    void SetOnPrinted(const QString& value) { FOnPrinted = value; }

    // ---- run time ----
    // The height by which the band advances YPos (script MMADVANCEHEIGHT).
    int WorkHeight() const { return FWorkHeight; }
    void SetWorkHeight(int value) { FWorkHeight = value; }
    // Design level: 1 on a page, the parent band's level + 1 inside a band.
    int Level() const { return FLevel; }
    bool HasChildBands() const { return FHasChildBands; }
    TvxrCustomBand* HeaderBand() const { return FHeaderBand; }
    TvxrCustomBand* FooterBand() const { return FFooterBand; }
    // Child bands, or printable objects when the band has no child bands.
    const std::vector<TControl*>& Children() const { return FChildren; }
    int PrintCount() const { return FPrintCount; }
    // 1-based number of the record being printed (script DETAILNUM).
    int DetailNumber() const { return FDetailNumber; }
    bool FirstLabelAsked() const { return FFirstLabelAsked; }
    const std::vector<TvxrPrintable*>& Registered() const { return FRegistered; }

    // ---- engine ----
    virtual void CheckStructure();
    virtual void Prepare();
    virtual void DeclareScriptVariable(TScriptEngine* script);
    virtual void BindScriptVariable(TScriptEngine* script);
    virtual void DoPrint(int offsetX, int offsetY) = 0;
    virtual void DoOnPrinted();

    void Print(int offsetX, int offsetY);
    // Runs OnPrint; returns Enabled as the script left it.
    bool DoOnPrint();
    void CheckPageBreak(int extraHeight);
    void AdvanceY();
    void PrintContent(int offsetX, int offsetY);
    void AccumulateRegistered();
    void DrawBackground();
    void DrawFrame();
    void DrawFrameToPageBottom();
    // How wide the band's background and frame are: the width of the frame
    // object that holds the band, else the page's printable width.
    int PrintWidth() const;
    int TotalHeight() const;
    bool MaxPagesReached() const;
    // Nearest page among the parents; raises "<name> is not on a page.".
    TvxrPage* GetPage() const;
    TvxrReport* Report() const;

    // Builds the band's tree: child bands (header and footer split off) or
    // printable objects in the band's sort order.
    void BuildBandTree(int depth = 0);
    // Registers an object with this band or its innermost child bands that
    // iterate datasetName; true when some band took it.
    bool RegisterPrintable(TvxrPrintable* printable, const QString& datasetName);

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void RunEvent(const QString& procName);
    // The dataset the band iterates (the report's DatasetByName).
    class TvxrDataset* BandDataset() const;
    void ResetRunState();

    int FDetailNumber = 0;
    bool FFirstLabelAsked = false;
    int FPrintCount = 0;

private:
    int FMMHeight = 0;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    TSortOrder FSort = soTopLeft;
    TBandType FBandType = btOnce;
    bool FZeroHeight = false;
    int FColumns = 1;
    TFrameBorder FFrame = 0;
    bool FPrintOnEveryPage = false;
    bool FAlignToBottom = false;
    QString FDataset;
    bool FBreakPage = false;
    int FFirstLabel = 0;
    bool FFirstLabelQuestion = false;
    bool FCollapsed = false;
    QString FOnBeforePrint;
    QString FOnPrint;
    QString FOnPrinted;

    int FWorkHeight = 0;
    int FLevel = 0;
    bool FHasChildBands = false;
    TvxrCustomBand* FHeaderBand = nullptr;
    TvxrCustomBand* FFooterBand = nullptr;
    std::vector<TControl*> FChildren;
    std::vector<TvxrPrintable*> FRegistered;
    bool FInMMHeightSetter = false;
    // Where the band prints now: inside a frame its background and rules
    // move with its contents.
    int FPrintOffsetX = 0;
    int FPrintOffsetY = 0;

    friend class TvxrBand;
    void DrawBandRect(int bottom, bool frame);
    bool InsideRepeatingFooter() const;
};

class TvxrBand : public TvxrCustomBand
{
    LM_CLASS(TvxrBand)
public:
    explicit TvxrBand(TComponent* owner);
    ~TvxrBand() override;

    // The group expression's text.
    QString GroupExpr() const;
    void SetGroupExpr(const QString& value);
    TvxRPNExpr* GroupExpression() const { return FGroupExpr.get(); }

    void Prepare() override;
    void CheckStructure() override;
    void DoPrint(int offsetX, int offsetY) override;

private:
    std::unique_ptr<TvxRPNExpr> FGroupExpr;

    QString GroupValueText();
    void PrintBandsPass(int offsetX, int offsetY);
    void PrintObjectsPass(int offsetX, int offsetY);
    void PrintRows(int offsetX, int offsetY, bool group);
};

// ---- helpers of the band engine ----

// True when any control of control is a band.
bool HasChildBands(const TWinControl* control);
// The band children of control in ascending Top; equal Top keeps control order.
void SortBandsByTop(const TWinControl* control, std::vector<TControl*>& list);
void SortBandsByTop(const TWinControl* control, std::vector<TvxrCustomBand*>& list);
// The printable children of control in the given order; ties keep control order.
void SortPrintables(const TWinControl* control, std::vector<TControl*>& list, TSortOrder order);
// Takes the header and the footer band out of list. A second header raises
// "Več headerjev na enem bandu.", a second footer "Več footerjev na enem bandu.".
void SplitHeaderFooterBands(std::vector<TControl*>& list, TvxrCustomBand*& header, TvxrCustomBand*& footer);
void SplitHeaderFooterBands(std::vector<TvxrCustomBand*>& list, TvxrCustomBand*& header, TvxrCustomBand*& footer);
